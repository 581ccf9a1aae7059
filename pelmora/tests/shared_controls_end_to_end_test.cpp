// The shared original-style controls end to end, headless: the test page driven by keys, the pointer
// and accessibility requests through the desktop's root frame, with each node's label,
// value, position in its set and enabled state read from the accessibility tree.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "root_frame_host.h"
#include "shared_controls_page.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_shared_controls {
namespace {

namespace fc = frontend_controls;
using ui::Key;
using ui::Role;

// Input goes in through the harness, a host frame then redraws the page, and the tests read the
// outcome in two places: the page's own fields and the accessibility tree.
class SharedControlsEndToEnd : public ::testing::Test {
 protected:
  // The callback captures this, so the fixture must stay at the same address for as long as host
  // can draw.
  SharedControlsEndToEnd()
      : host([this](ui::Ui& ui, const frontend_root::testing::PassInfo&) { page.draw(ui); }) {
    // One frame is drawn before the test body, so that its first lookup finds a filled tree.
    host.frame();
  }
  [[nodiscard]] ui_testkit::UiHarness& harness() { return host.harness(); }
  // Gives null when no node matches, hence the ASSERT_NE before a result is read through. Tests
  // look a node up again after input to see its new state.
  [[nodiscard]] const ui::AccessNode* node(Role role, std::string_view name) {
    return harness().find_node(role, name);
  }
  // Finds the hint footer by its traits, a label that is a polite live region, because its text
  // changes with the focus. The first match wins, so a second polite label on the page could be
  // taken for the footer.
  [[nodiscard]] std::optional<std::string> footer() {
    for (const auto& [id, n] : harness().tree().nodes)
      if (n.live == ui::LiveRegion::Polite && n.role == Role::Label) return n.value;
    return std::nullopt;
  }
  // An ASSERT failing in here leaves this helper and not the calling test, which goes on with the
  // failure recorded.
  void focus(Role role, std::string_view name) {
    const std::optional<ui::WidgetId> id = harness().find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name;
    ui::request_focus(harness().context(), *id);
    // The request is made outside drawing, so a frame is run before the caller sends keys to the
    // widget.
    host.frame();
  }
  // The whole list is sent before the host is asked for a frame. The second frame redraws the page
  // from the state the keys changed.
  void keys(std::initializer_list<Key> list) {
    for (const Key key : list) harness().key(key);
    host.frames(2);
  }

  // Must stay declared before host: members are built in this order and destroyed in reverse, so
  // the page outlives the host whose callback draws it.
  SharedControlsPage page;
  frontend_root::testing::RootFrameHost host;
};

TEST_F(SharedControlsEndToEnd, TabsAreATabListDrivenByTheArrowKeys) {
  const ui::AccessNode* list = node(Role::TabList, "Settings pages");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size_of_set, std::optional<std::uint64_t>(3));
  const ui::AccessNode* audio = node(Role::Tab, "Audio");
  ASSERT_NE(audio, nullptr);
  // Positions in a set count from 1 while page.tab counts from 0: Audio is position 2 here and tab
  // 1 below.
  EXPECT_EQ(audio->position_in_set, std::optional<std::uint64_t>(2));
  EXPECT_EQ(audio->selected, std::optional<bool>(false));
  focus(Role::Tab, "Video");
  keys({Key::ArrowRight});
  EXPECT_EQ(page.tab, 1U);
  EXPECT_EQ(node(Role::Tab, "Audio")->selected, std::optional<bool>(true));
  EXPECT_EQ(footer(), std::optional<std::string>("Shows the Audio options."));
  // End goes to the last of the three tabs, index 2.
  keys({Key::End});
  EXPECT_EQ(page.tab, 2U);
}

TEST_F(SharedControlsEndToEnd, TheFileListFollowsTheKeysAndThePointer) {
  const ui::AccessNode* list = node(Role::ListBox, "Landscape files");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size_of_set, std::optional<std::uint64_t>(5));
  EXPECT_EQ(node(Role::ListBoxOption, "Caves.lnd")->selected, std::optional<bool>(true));
  EXPECT_EQ(node(Role::ListBoxOption, "Snow.lnd")->position_in_set, std::optional<std::uint64_t>(5));
  focus(Role::ListBoxOption, "Caves.lnd");
  keys({Key::ArrowDown});
  EXPECT_EQ(page.chosen_file, std::optional<std::string>("Desert.lnd"));
  // From Desert.lnd a page down lands on Snow.lnd, the fifth of five entries, so the end of the
  // list is reached.
  keys({Key::PageDown});
  EXPECT_EQ(page.chosen_file, std::optional<std::string>("Snow.lnd"));
  EXPECT_EQ(node(Role::ListBoxOption, "Snow.lnd")->selected, std::optional<bool>(true));
  EXPECT_EQ(node(Role::ListBoxOption, "Caves.lnd")->selected, std::optional<bool>(false));
}

TEST_F(SharedControlsEndToEnd, SlidersMoveByKeysAndAccessibilityAndShowTheirHelp) {
  const ui::AccessNode* volume = node(Role::Slider, "Volume");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->numeric_value, std::optional<double>(40.0));
  EXPECT_FALSE(volume->disabled);
  focus(Role::Slider, "Volume");
  // The volume starts at 40 and both presses go in as one batch, after which 41 is expected, not
  // 42.
  keys({Key::ArrowRight, Key::ArrowRight});
  EXPECT_EQ(page.volume, 41);
  EXPECT_EQ(footer(), std::optional<std::string>("Sets the loudness of the front end."));
  // No focus is given to this slider first: the increment is addressed to its node, while the
  // volume slider was the last one focused.
  ASSERT_TRUE(harness().act_on_node(Role::Slider, "Victories", ui::kActionIncrement));
  host.frame();
  EXPECT_EQ(page.victories, 3);
  EXPECT_EQ(node(Role::Slider, "Victories")->numeric_value, std::optional<double>(3.0));
  // Shift+F10 on the focused slider asks for its context menu; the accessibility action does too.
  focus(Role::Slider, "Victories");
  // Cleared after focusing, so that requests counted in earlier frames cannot satisfy the check
  // below.
  page.context_menus = 0;
  harness().key(Key::F10, ui::Modifiers{.shift = true});
  host.frame();
  EXPECT_GE(page.context_menus, 1);
  EXPECT_TRUE(node(Role::Slider, "Victories")->action_show_context_menu);
}

TEST_F(SharedControlsEndToEnd, TheLabelledFieldEditsItsText) {
  // The id is fetched before typing and kept, since the edit changes the text the field is looked
  // up by here.
  const std::optional<ui::WidgetId> field = harness().find_node_id(Role::TextInput, "My bank");
  ASSERT_TRUE(field.has_value());
  EXPECT_EQ(harness().node(*field)->labelled_by.size(), 1U);
  ui::request_focus(harness().context(), *field);
  host.frame();
  // The expected "My bank!" also pins the caret: after a focus request, typed text goes in at the
  // end.
  harness().push(ui::InputEvent::text_event("!"));
  host.frames(2);
  EXPECT_EQ(page.bank_name, "My bank!");
  EXPECT_TRUE(page.bank_name_changed);
}

TEST_F(SharedControlsEndToEnd, EachPageDropDownShowsItsValueAndTakesAChoice) {
  // These starting values have to be read before the choices below, which change Friction, Nation
  // and Water.
  EXPECT_EQ(node(Role::ComboBox, "Presentation language")->value,
            std::optional<std::string>("Supplied LANGID 1033"));
  EXPECT_EQ(node(Role::ComboBox, "Nation")->value, std::optional<std::string>("\u2014"));
  EXPECT_EQ(node(Role::ComboBox, "Friction")->value, std::optional<std::string>("9 (custom)"));
  EXPECT_EQ(node(Role::ComboBox, "Import format")->value,
            std::optional<std::string>("Complete landscape (LND)"));
  EXPECT_EQ(node(Role::ComboBox, "Water")->value, std::optional<std::string>("Water/Blue"));
  EXPECT_EQ(node(Role::ComboBox, "Legacy team file")->value, std::optional<std::string>("teams/old.st1"));
  EXPECT_NE(node(Role::ComboBox, "Add supported gameplay effect"), nullptr);

  // The list is opened by a click on its combo box first, then the option is chosen by an
  // accessibility action. The result is read from the page's field, so it shows that the choice
  // reached the page's state.
  ASSERT_TRUE(harness().click_node(Role::ComboBox, "Friction"));
  ASSERT_TRUE(harness().act_on_node(Role::ListBoxOption, "Medium", ui::kActionClick));
  EXPECT_EQ(page.friction.value, 3);
  ASSERT_TRUE(harness().click_node(Role::ComboBox, "Nation"));
  ASSERT_TRUE(harness().act_on_node(Role::ListBoxOption, "Nation 12", ui::kActionClick));
  EXPECT_EQ(page.nation.nation, 12);
  ASSERT_TRUE(harness().click_node(Role::ComboBox, "Water"));
  ASSERT_TRUE(harness().act_on_node(Role::ListBoxOption, "Water/Green", ui::kActionClick));
  EXPECT_EQ(page.water, "Water/Green");
  ASSERT_TRUE(harness().click_node(Role::ComboBox, "Add supported gameplay effect"));
  ASSERT_TRUE(harness().act_on_node(Role::ListBoxOption, "Splish.wav", ui::kActionClick));
  // Choosing an effect leaves a pending import on the page, checked before its file name is read
  // because reading an empty optional is undefined.
  ASSERT_TRUE(page.effect.pending_import.has_value());
  EXPECT_EQ(page.effect.pending_import->file_name, "Splish.wav");
  // The team slot's anchor is labelled by its caption.
  bool slot = false;
  // The slot is searched for by the value it shows, as node() matches on a name. One match among
  // all nodes is enough.
  for (const auto& [id, n] : harness().tree().nodes)
    slot = slot || (n.role == Role::ComboBox && n.value == std::optional<std::string>("No team"));
  EXPECT_TRUE(slot);
}

}  // namespace
}  // namespace zk::pelmora_shared_controls
