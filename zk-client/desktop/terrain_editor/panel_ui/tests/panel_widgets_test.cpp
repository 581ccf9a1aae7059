// The panel's widgets: a button's enabled flag kept to itself, ids by label and by key, the field's
// character limit, a focused button brought into view, and theme rows with and without a colour.
#include "zk/terrain_editor_panel/panel_widgets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_editor_panel {
namespace {

using ui::Role;
using ui_testkit::UiHarness;

// Each case draws two buttons in one region and looks for a leak of the first button's flag in two
// places: the region's flag read straight after it, and the state of the second button.
TEST(TerrainButton, TheCallersFlagHoldsForTheButtonOnly) {
  struct Case {
    bool region_enabled;
    bool button_enabled;
    bool drawn_disabled;
  };
  // A button is drawn enabled only when both flags are true. The row {false, true, true} shows
  // that a caller's true cannot switch a button on inside a disabled region.
  const std::vector<Case> cases = {
      {true, false, true},
      {true, true, false},
      {false, true, true},
      {false, false, true},
  };
  for (const Case& c : cases) {
    bool after = false;
    UiHarness harness([&](ui::Ui& ui) {
      ui.set_enabled(c.region_enabled);
      (void)terrain_button(ui, "Invert", c.button_enabled);
      // Read between the two buttons, so a flag left changed by the first shows before the second
      // is drawn.
      after = ui.enabled();
      (void)terrain_button(ui, "Next", true);
    });
    (void)harness.frame();
    const ui::AccessNode* button = harness.find_node(Role::Button, "Invert");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->disabled, c.drawn_disabled) << c.region_enabled << c.button_enabled;
    EXPECT_EQ(after, c.region_enabled);
    EXPECT_EQ(harness.find_node(Role::Button, "Next")->disabled, !c.region_enabled)
        << "the next widget has the region's own flag";
  }
}

TEST(TerrainButton, ADisabledButtonTakesNoClick) {
  bool enabled = false;
  std::optional<ui::Response> button;
  // The lambda holds references: a change to enabled takes effect at the next draw, and button
  // holds the response of the latest one.
  UiHarness harness([&](ui::Ui& ui) { button = terrain_button(ui, "Apply", enabled); });
  (void)harness.frame();
  // The frame before is needed for a rectangle to aim at; the frame after is the one whose
  // response tells whether the click was taken.
  harness.click_at(button->rect.center());
  (void)harness.frame();
  EXPECT_FALSE(button->clicked);
  // The same click on the same button now succeeds, which proves that the earlier false came from
  // the flag and not from a click that missed.
  enabled = true;
  (void)harness.frame();
  harness.click_at(button->rect.center());
  (void)harness.frame();
  EXPECT_TRUE(button->clicked);
}

TEST(TerrainButton, ItsIdIsTheRegionAndTheLabel) {
  std::vector<ui::WidgetId> ids;
  ui::WidgetId region{};
  UiHarness harness([&](ui::Ui& ui) {
    // Emptied at each draw, so the vector holds the four ids of the latest draw however often the
    // closure runs.
    ids.clear();
    region = ui.id();
    ids.push_back(terrain_button(ui, "Preview", true).id);
    ids.push_back(terrain_button(ui, "Preview", true).id);
    // The salt gives the child region an id of its own, so the third Preview differs from the
    // first two in its region alone.
    ui::UiBuilder other;
    other.id_salt = 7;
    ui::Ui child = ui::ui_new_child(ui, other);
    ids.push_back(terrain_button(child, "Preview", true).id);
    ids.push_back(terrain_button(ui, "Generate", true).id);
  });
  (void)harness.frame();
  ASSERT_EQ(ids.size(), 4U);
  EXPECT_EQ(ids[0], ids[1]) << "one label twice in one region is one id";
  EXPECT_NE(ids[0], ids[2]) << "the same label in two regions is two ids";
  EXPECT_NE(ids[0], ids[3]);
  // Pins the derivation: the region's id is combined with "terrain-button" and the label, then
  // with index 0. Repeated labels are not counted, so the second Preview has index 0 too.
  EXPECT_EQ(ids[0],
            ui::widget_id_with_index(ui::widget_id_with_key_pair(region, "terrain-button", "Preview"), 0));
}

// The field's id is its key's alone: the text edit keeps its cursor when the field moves to another
// page under another region, so typing goes on in the field on the new page.
TEST(TerrainTextField, OneKeyOnTwoPagesIsOneField) {
  // Each page edits its own string, so the text shows which page's field received the typing.
  std::string first = "abc";
  std::string second = "xyz";
  bool on_second_page = false;
  UiHarness harness([&](ui::Ui& ui) {
    // One of the two fields is drawn per frame, so the id they share is never on two widgets at
    // once.
    if (!on_second_page) {
      terrain_text_field(ui, "Import file", "terrain-import-file", first);
      return;
    }
    ui::UiBuilder page;
    page.id_salt = 42;
    ui::Ui other = ui::ui_new_child(ui, page);
    terrain_text_field(other, "Import file", "terrain-import-file", second);
  });
  (void)harness.frame();
  const ui::WidgetId id = ui::widget_id_from_key("terrain-import-file");
  ASSERT_NE(harness.node(id), nullptr);
  EXPECT_EQ(harness.node(id)->labelled_by.size(), 1U) << "the label names the field";
  // The frame after the request lets the field take the focus before any text arrives.
  ui::request_focus(harness.context(), id);
  (void)harness.frame();
  harness.push(ui::InputEvent::text_event("1"));
  (void)harness.frame();
  EXPECT_EQ(first, "abc1");
  on_second_page = true;
  (void)harness.frame();
  // No second focus request is made. The 2 reaches the other string only because focus and edit
  // state follow the id, and it lands at the end of xyz although the text before it was one
  // character longer.
  harness.push(ui::InputEvent::text_event("2"));
  (void)harness.frame();
  EXPECT_EQ(second, "xyz2");
  EXPECT_EQ(ui::focused_widget(harness.context()), std::optional<ui::WidgetId>(id));
}

TEST(TerrainTextField, TheFourThousandAndNinetySeventhCharacterIsNotInserted) {
  // Starts one character below the limit: b fills the last place and c is dropped. The three
  // different letters let text.back() tell which was kept last.
  std::string text(kTerrainFieldCharLimit - 1, 'a');
  UiHarness harness([&](ui::Ui& ui) { terrain_text_field(ui, "Decoration seed", "terrain-seed", text); });
  (void)harness.frame();
  ui::request_focus(harness.context(), ui::widget_id_from_key("terrain-seed"));
  (void)harness.frame();
  harness.push(ui::InputEvent::text_event("b"));
  (void)harness.frame();
  ASSERT_EQ(text.size(), kTerrainFieldCharLimit);
  EXPECT_EQ(text.back(), 'b');
  harness.push(ui::InputEvent::text_event("c"));
  (void)harness.frame();
  EXPECT_EQ(text.size(), kTerrainFieldCharLimit);
  EXPECT_EQ(text.back(), 'b');
}

// The height of 100 puts the centre at 50, the value the focused button's centre is compared with.
constexpr ui::Vec2 kViewport{300.0F, 100.0F};

// A scroll area 100 points high holding twelve buttons.
struct ScrolledButtons {
  ui::Vec2 offset{};
  std::vector<ui::Response> buttons;
  // Declared last because its closure writes to the two members above, which must exist before it
  // and outlive it. The closure captures this, so the struct must stay where it was built.
  UiHarness harness{[this](ui::Ui& ui) {
    buttons.clear();
    offset = ui_testkit::test_scroll_area(ui, "panel", kViewport, [this](ui::Ui& content) {
      for (int i = 0; i < 12; ++i)
        buttons.push_back(terrain_button(content, "Button " + std::to_string(i), true));
    });
  }};
  // Elements 1 and 3 of the bounds are the top and bottom edges: 40 and 60 give 50. A missing node
  // or missing bounds give -1, which fails every check made on the result. A frame must have been
  // drawn first, or buttons is empty.
  [[nodiscard]] double centre_of(std::size_t index) const {
    const ui::AccessNode* node = harness.node(buttons[index].id);
    return node != nullptr && node->bounds ? ((*node->bounds)[1] + (*node->bounds)[3]) * 0.5 : -1.0;
  }
};

TEST(TerrainButton, AButtonGainingTheFocusIsCentredEvenWhenVisible) {
  ScrolledButtons page;
  (void)page.harness.frame();
  // These two conditions make the scroll below attributable to gaining the focus, not to a hidden
  // button. The margin of 2 is wider than the final tolerance of 1, so a page that never scrolled
  // cannot pass.
  ASSERT_GT(page.centre_of(2), kViewport.y * 0.5 + 2.0) << "the third button starts below the centre";
  ASSERT_LT((*page.harness.node(page.buttons[2].id)->bounds)[3], kViewport.y) << "and wholly visible";
  // Tab moves the focus from button to button; the third press reaches the third button.
  for (int i = 0; i < 3; ++i) {
    page.harness.key(ui::Key::Tab);
    (void)page.harness.frame();
  }
  ASSERT_EQ(ui::focused_widget(page.harness.context()), std::optional<ui::WidgetId>(page.buttons[2].id));
  (void)page.harness.frame();
  EXPECT_GT(page.offset.y, 0.0F);
  EXPECT_NEAR(page.centre_of(2), kViewport.y * 0.5, 1.0);
}

TEST(TerrainButton, LaterFramesScrollOnlyWhileTheFocusedButtonIsPartlyHidden) {
  ScrolledButtons page;
  (void)page.harness.frame();
  ui::request_focus(page.harness.context(), page.buttons[4].id);
  // Several frames let the focus request and the scroll it causes settle before the offset is
  // recorded.
  page.harness.frames(3);
  const float centred = page.offset.y;
  // A small wheel step leaves the button wholly visible: it stays where the wheel put it.
  page.harness.move_to({10.0F, 50.0F});
  page.harness.wheel({0.0F, -6.0F});
  page.harness.frames(3);
  // The button still has the focus three frames later, yet the offset has not gone back: keeping
  // the focus does not centre a visible button again.
  EXPECT_NE(page.offset.y, centred);
  const float moved = page.offset.y;
  // A long one hides it: it is brought back to the centre.
  page.harness.wheel({0.0F, -90.0F});
  page.harness.frames(3);
  EXPECT_NE(page.offset.y, moved);
  EXPECT_NEAR(page.centre_of(4), kViewport.y * 0.5, 1.0);
}

const ThemeColourTable kColours = {{"Data/LEVEL/DESERT", ui::Color32::rgba(200, 180, 40, 255)}};

TEST(ThemeChoiceRow, TheSwatchShowsTheTablesColourOrItsAbsence) {
  struct Case {
    std::string theme;
    std::string text;
    std::string swatch;
  };
  // Backslashes still find the colour, but a trailing slash or a ".." part does not, although the
  // row's text is the same. Alpha is left out of the swatch's description.
  const std::vector<Case> cases = {
      {"Data/LEVEL/DESERT", "DESERT", "DESERT colour: 200, 180, 40"},
      {"Data\\LEVEL\\DESERT", "DESERT", "DESERT colour: 200, 180, 40"},
      {"Data/LEVEL/DESERT/", "DESERT", "DESERT colour unavailable"},
      {"Data/LEVEL/FOREST", "FOREST", "FOREST colour unavailable"},
      {"Data/../LEVEL/DESERT", "DESERT", "DESERT colour unavailable"},
  };
  for (const Case& c : cases) {
    // A name that no case uses, so the row drawn is never the current one.
    std::string current = "Data/LEVEL/OTHER";
    UiHarness harness([&](ui::Ui& ui) { (void)theme_choice_row(ui, current, c.theme, kColours); });
    (void)harness.frame();
    EXPECT_NE(harness.find_node(Role::Image, c.swatch), nullptr) << c.theme;
    EXPECT_EQ(theme_row_text(c.theme), c.text);
  }
  // The text is the last part of the path, with either slash as separator and a trailing one
  // skipped. A path that ends in ".." has no name to show.
  EXPECT_EQ(theme_row_text(""), "");
  EXPECT_EQ(theme_row_text("a\\b/"), "b");
  EXPECT_EQ(theme_row_text("a/.."), "");
}

TEST(ThemeChoiceRow, AClickOnAnotherRowSetsTheWholeName) {
  std::string current = "Data/LEVEL/DESERT";
  // Sized in advance because the closure writes by index; each draw overwrites both answers.
  std::vector<bool> changed(2, false);
  UiHarness harness([&](ui::Ui& ui) {
    changed[0] = theme_choice_row(ui, current, "Data/LEVEL/DESERT", kColours);
    changed[1] = theme_choice_row(ui, current, "Data/LEVEL/FOREST", kColours);
  });
  (void)harness.frame();
  const ui::AccessNode* desert = harness.find_node(Role::Button, "DESERT");
  ASSERT_NE(desert, nullptr);
  // The click is asserted to have found its node, so the false below cannot come from a click that
  // missed. The answers are read with no further frame() call, as click_node draws the frame that
  // sees the click.
  ASSERT_TRUE(harness.click_node(Role::Button, "DESERT"));
  EXPECT_FALSE(changed[0]) << "the current row changes nothing";
  EXPECT_EQ(current, "Data/LEVEL/DESERT");
  ASSERT_TRUE(harness.click_node(Role::Button, "FOREST"));
  EXPECT_TRUE(changed[1]);
  EXPECT_EQ(current, "Data/LEVEL/FOREST");
  (void)harness.frame();
  EXPECT_FALSE(changed[1]) << "only in the frame of the click";
}

}  // namespace
}  // namespace zk::terrain_editor_panel
