// The terrain screens' drop-downs: disabled while busy or not ready, their rows and texts with and
// without the front-end strings, a choice written into the lent value with the closed control one
// frame behind, the current row changing nothing, and saved names compared byte for byte.
#include "zk/terrain_editor/terrain_choice_popups.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/platform/one_message_channel.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_editor {
namespace {

using ui::Role;
using ui_testkit::UiHarness;

// Tests that draw a single popup share this place; the one that draws three gives the other two
// their own rectangles.
const ui::Rect kAnchor{{40, 40}, {200, 63}};

// Builds a slot in the running state without any job behind it. The channel's other end is dropped
// at once, so no message can arrive and the slot stays busy for as long as a test needs it.
data_source::DataJobSlot busy_slot() {
  data_source::DataJobSlot slot;
  slot.state = data_source::SlotRunning{platform::one_message_channel<data_source::DataJobMessage>().second};
  return slot;
}

// The landscape kind as the drawing tab lends it: the flag, and a copy of it as the shown kind.
struct KindPage {
  // The callback captures this object and uses the fields above the harness, so the harness is
  // declared last: the others exist before it and are destroyed after it. A page must not be
  // copied or moved, as the callback would still point to the old one.
  frontend_menu::FrontendStringTables texts;
  data_source::DataJobSlot slot;
  std::uint8_t cavern = 0;
  std::uint8_t after_call = 0;
  UiHarness harness{[this](ui::Ui& ui) {
    // The copy is taken before the popup runs. When a row is chosen, the popup changes the flag
    // but the closed control was given the old kind, which is why it catches up one frame later.
    const std::uint8_t shown = cavern;
    drawing_landscape_kind_popup(ui, kAnchor, texts, cavern, slot, shown);
    // Read directly after the popup returns, this shows that the choice was written during the
    // call and not at some later point.
    after_call = cavern;
  }};
};

TEST(DrawingLandscapeKindPopup, ChoosingCavernWritesOneAndTheControlFollowsNextFrame) {
  KindPage page;
  (void)page.harness.frame();
  // A frame has to run first, since nodes are looked up in what the last frame produced.
  const ui::AccessNode* control = page.harness.find_node(Role::ComboBox, "Drawing landscape type");
  ASSERT_NE(control, nullptr);
  // Without front-end strings the control falls back on the built-in English names.
  EXPECT_EQ(control->value, std::optional<std::string>("Open terrain"));
  EXPECT_FALSE(control->description.has_value()) << "no text 613, no help";
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Drawing landscape type"));
  ASSERT_NE(page.harness.find_node(Role::ListBoxOption, "Open terrain"), nullptr);
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "Cavern terrain", ui::kActionClick));
  EXPECT_EQ(page.cavern, 1);
  // The flag changed within the same call, although the control still has to wait for the next
  // frame to show it.
  EXPECT_EQ(page.after_call, 1);
  (void)page.harness.frame();
  EXPECT_EQ(page.harness.find_node(Role::ComboBox, "Drawing landscape type")->value,
            std::optional<std::string>("Cavern terrain"));
  // The row that is already current changes nothing.
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Drawing landscape type"));
  // The popup is opened again and the current row chosen, which must leave the flag at 1 and not
  // toggle it back to 0.
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "Cavern terrain", ui::kActionClick));
  EXPECT_EQ(page.cavern, 1);
}

// The closed control shows the kind lent as shown, the rows the flag being edited.
TEST(DrawingLandscapeKindPopup, TheControlFollowsTheShownKindAndTheRowsTheFlag) {
  const frontend_menu::FrontendStringTables texts;
  const data_source::DataJobSlot idle;
  std::uint8_t cavern = 1;
  // The flag says cavern while the shown kind is fixed at 0, a disagreement that the page above
  // has for one frame only. Here it lasts, so each source can be checked by itself.
  UiHarness harness([&](ui::Ui& ui) { drawing_landscape_kind_popup(ui, kAnchor, texts, cavern, idle, 0); });
  (void)harness.frame();
  EXPECT_EQ(harness.find_node(Role::ComboBox, "Drawing landscape type")->value,
            std::optional<std::string>("Open terrain"));
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Drawing landscape type"));
  // The highlighted row comes from the flag, 1, even though the control reads as open terrain.
  EXPECT_TRUE(harness.find_node(Role::ListBoxOption, "Cavern terrain")->toggled.value_or(false));
  EXPECT_FALSE(harness.find_node(Role::ListBoxOption, "Open terrain")->toggled.value_or(false));
}

TEST(DrawingLandscapeKindPopup, FrontEndTextsNameTheRowsAndGiveTheHelp) {
  KindPage page;
  // Text 501 names the open row, 502 the cavern row, and 613 is the help shown as the control's
  // description.
  page.texts.base = {{501, "Land"}, {502, "Cave"}, {613, "Choose the landscape type."}};
  page.cavern = 1;
  (void)page.harness.frame();
  const ui::AccessNode* control = page.harness.find_node(Role::ComboBox, "Drawing landscape type");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->value, std::optional<std::string>("Cave"));
  EXPECT_EQ(control->description, std::optional<std::string>("Choose the landscape type."));
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Drawing landscape type"));
  EXPECT_NE(page.harness.find_node(Role::ListBoxOption, "Land"), nullptr);
  // An empty help text is no help.
  page.texts.base[613] = "";
  // The list is still open from the click above. Escape closes it, and the frames that follow
  // redraw the control with the emptied text, which the callback reads afresh from the page.
  page.harness.key(ui::Key::Escape);
  page.harness.frames(2);
  EXPECT_FALSE(page.harness.find_node(Role::ComboBox, "Drawing landscape type")->description.has_value());
}

TEST(TerrainChoicePopups, DisabledControlsCannotOpenAndKeepTheirValues) {
  const data_source::DataJobSlot idle;
  const data_source::DataJobSlot busy = busy_slot();
  struct Case {
    // These are the inputs that decide whether a control is enabled; the last line holds the
    // expected result for each of the three popups.
    const data_source::DataJobSlot* slot;
    std::uint8_t family_ready;
    // Not a plain flag: only 1 means ready, and the cases try both 0 and 2 as values that disable
    // the list.
    std::uint8_t names_ready;
    bool with_names;
    bool kind_enabled, family_enabled, saved_enabled;
  };
  // The first case enables everything, and each of the others changes one input from it. A busy
  // slot disables the kind and family popups but not the saved names, which take no slot. An empty
  // list of names disables only the saved popup.
  const std::vector<Case> cases = {
      {&idle, 1, 1, true, true, true, true},  {&busy, 1, 1, true, false, false, true},
      {&idle, 0, 1, true, true, false, true}, {&idle, 1, 1, false, true, true, false},
      {&idle, 1, 2, true, true, true, false}, {&idle, 1, 0, true, true, true, false},
  };
  const frontend_menu::FrontendStringTables texts;
  for (const Case& c : cases) {
    // The values are set anew for each case, so the checks at the end show that this case alone
    // left them untouched.
    std::uint8_t cavern = 0;
    std::uint8_t type = 1;
    std::optional<std::string> saved;
    const std::vector<std::string> names =
        c.with_names ? std::vector<std::string>{"Hills"} : std::vector<std::string>{};
    UiHarness harness([&](ui::Ui& ui) {
      drawing_landscape_kind_popup(ui, kAnchor, texts, cavern, *c.slot, cavern);
      // The rectangles do not overlap, so a click on one control cannot land on another.
      terrain_family_type_popup(ui, ui::Rect{{40, 80}, {200, 103}}, *c.slot, c.family_ready, type);
      saved_terrain_choice_popup(ui, ui::Rect{{40, 120}, {200, 143}}, c.names_ready, names, saved);
    });
    (void)harness.frame();
    const std::vector<std::pair<std::string, bool>> controls = {{"Drawing landscape type", c.kind_enabled},
                                                                {"Landscape type", c.family_enabled},
                                                                {"Current saved terrain", c.saved_enabled}};
    for (const auto& [label, enabled] : controls) {
      const ui::AccessNode* node = harness.find_node(Role::ComboBox, label);
      ASSERT_NE(node, nullptr) << label;
      EXPECT_EQ(node->disabled, !enabled) << label;
      // Only disabled controls are clicked. An enabled one would open its list, and its rows would
      // then be found by the checks for the next control.
      if (enabled) continue;
      (void)harness.click_node(Role::ComboBox, label);
      // The kind and family lists both have a cavern row and the saved list has the name, so these
      // two lookups cover all three popups.
      EXPECT_EQ(harness.find_node(Role::ListBoxOption, "Cavern terrain"), nullptr) << label;
      EXPECT_EQ(harness.find_node(Role::ListBoxOption, "Hills"), nullptr) << label;
    }
    EXPECT_EQ(cavern, 0);
    EXPECT_EQ(type, 1);
    EXPECT_FALSE(saved.has_value());
  }
}

TEST(TerrainFamilyTypePopup, RowsAndTexts) {
  const data_source::DataJobSlot idle;
  // 7 matches none of the rows, which tests the fallback for an unexpected value.
  std::uint8_t type = 7;
  UiHarness harness([&](ui::Ui& ui) { terrain_family_type_popup(ui, kAnchor, idle, 1, type); });
  (void)harness.frame();
  EXPECT_EQ(harness.find_node(Role::ComboBox, "Landscape type")->value,
            std::optional<std::string>("Open terrain"))
      << "any other value reads as open terrain";
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Landscape type"));
  // The control reads as open terrain, but no row is marked, not even that one: the fallback
  // affects the text and not the selection.
  for (const char* row : {"Random type", "Open terrain", "Cavern terrain"})
    EXPECT_FALSE(harness.find_node(Role::ListBoxOption, row)->toggled.value_or(false)) << row;
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Random type", ui::kActionClick));
  // Random type is stored as 0 and, further down, cavern as 2. These differ from the drawing tab's
  // flag, where 1 stands for cavern.
  EXPECT_EQ(type, 0);
  (void)harness.frame();
  EXPECT_EQ(harness.find_node(Role::ComboBox, "Landscape type")->value,
            std::optional<std::string>("Random type"));
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Landscape type"));
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Cavern terrain", ui::kActionClick));
  EXPECT_EQ(type, 2);
}

TEST(SavedTerrainChoicePopup, NamesCompareByteForByte) {
  struct Case {
    std::optional<std::string> current;
    std::string shown;
    // Empty when no row may be marked, since an empty optional never equals a name.
    std::optional<std::string> highlighted;
  };
  const std::vector<std::string> names = {"Hills", "Valley"};
  // A name that is not listed is still shown in the control but marks no row. "hills" differs from
  // "Hills" in one letter's case, which is enough to count as not listed.
  const std::vector<Case> cases = {
      {std::nullopt, "", std::nullopt},
      {"Hills", "Hills", "Hills"},
      {"Elsewhere", "Elsewhere", std::nullopt},
      {"hills", "hills", std::nullopt},
  };
  for (const Case& c : cases) {
    // The popup writes into the value it is lent, so each case works on a copy.
    std::optional<std::string> current = c.current;
    UiHarness harness([&](ui::Ui& ui) { saved_terrain_choice_popup(ui, kAnchor, 1, names, current); });
    (void)harness.frame();
    EXPECT_EQ(harness.find_node(Role::ComboBox, "Current saved terrain")->value,
              std::optional<std::string>(c.shown));
    ASSERT_TRUE(harness.click_node(Role::ComboBox, "Current saved terrain"));
    for (const std::string& name : names) {
      const ui::AccessNode* row = harness.find_node(Role::ListBoxOption, name);
      ASSERT_NE(row, nullptr) << name;
      EXPECT_EQ(row->toggled.value_or(false), c.highlighted == name) << name;
    }
    // Whatever the starting value, choosing the row must give the listed spelling: "hills" becomes
    // "Hills", and an empty value is filled.
    ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Hills", ui::kActionClick));
    EXPECT_EQ(current, std::optional<std::string>("Hills")) << "the name as listed";
  }
}

}  // namespace
}  // namespace zk::terrain_editor
