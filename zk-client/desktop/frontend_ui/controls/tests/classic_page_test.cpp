// The classic controls end to end: a page laid out from dialog template 102 places its controls at
// the template's rectangles, the keyboard moves and activates in template order, every control's
// node carries its label, description, enabled and toggled states, and broken templates or any key
// and pointer sequence leave the page drawn and usable with nothing disabled focused.
#include "support/classic_page.h"

#include <gtest/gtest.h>

#include <random>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/ui/context.h"

namespace zk::frontend_controls {
namespace {

using testing::ClassicPage;
using testing::PassInfo;
using testing::TestRootFrame;

// Drives a whole dialog page through keyboard, pointer and tree clicks, and checks the focus, the
// recorded activations and the nodes that result. Host ties a ClassicPage to the TestRootFrame
// that draws it: input is queued on the harness, frame() draws the page with it, and the page then
// holds the responses by control id, the list of activated captions and the edited values. A first
// frame has to run before responses, row ids or nodes are read. The last test repeats this with
// damaged and absent templates under random input.
struct Host {
  ClassicPage page;
  // The closure keeps a pointer to this Host, so a Host must stay where it was built. `page` is
  // declared first so that it exists before the frame that draws it and is destroyed after it.
  TestRootFrame frame{[this](ui::Ui& ui, const PassInfo& pass) { page.draw(ui, pass); }};
  // The id of a row by its name in the last frame's tree.
  ui::WidgetId page_row(std::string_view name) {
    // A name that is not in the tree gives a default id, so a comparison with a real control's id
    // fails rather than the lookup.
    return frame.harness().find_node_id(ui::Role::ListBoxOption, name).value_or(ui::WidgetId{});
  }
};

// Returns a default id when nothing holds the focus, which lets the tests compare ids directly.
ui::WidgetId focused(const TestRootFrame& host) {
  return ui::focused_widget(host.context()).value_or(ui::WidgetId{});
}

// The height leaves (480 - 325) / 2 = 77.5 points above the dialog, taken down to 77. Play then
// lies 30 points right of and 33 below the origin, and Cancel shares its left edge 130 points
// lower.
TEST(ClassicPage, ControlsSitAtTheirTemplateRectangles) {
  Host host;
  host.frame.frame();
  // A 300 x 200 unit dialog is 450 x 325 points, centred in 640 x 480: origin (95, 77).
  EXPECT_EQ(host.page.responses.at(testing::kPlayId).rect, (ui::Rect{{125, 110}, {245, 133}}));
  EXPECT_EQ(host.page.responses.at(testing::kNameFieldId).rect.min, (ui::Vec2{275, 126}));
  EXPECT_EQ(host.page.responses.at(testing::kCancelId).rect, (ui::Rect{{125, 240}, {245, 263}}));
  EXPECT_EQ(host.frame.duties_run(), 1) << "the per-frame duties ran once for the frame";
}

TEST(ClassicPage, TheKeyboardMovesAndActsInTemplateOrder) {
  Host host;
  host.frame.frame();
  // Reads the responses of the latest draw on each call; a control that was not drawn makes `at`
  // throw.
  const auto id = [&](std::uint32_t control) { return host.page.responses.at(control).id; };
  EXPECT_EQ(focused(host.frame), id(testing::kPlayId)) << "the default button takes the initial focus";
  std::vector<ui::WidgetId> walk;
  // A list row is found by its name in the tree, which exists because a frame has already been
  // drawn.
  const ui::WidgetId blue = host.page_row("Blue Team");
  // Six Tabs make a full round from Play back to Play. The disabled Settings button and the
  // disabled Green Team row are stepped over, and so do not appear in the expected walk.
  for (int i = 0; i < 6; ++i) {
    host.frame.harness().key(ui::Key::Tab);
    host.frame.frame();
    walk.push_back(focused(host.frame));
  }
  EXPECT_EQ(walk, (std::vector<ui::WidgetId>{id(testing::kMultiplayerId), id(testing::kSoundId),
                                             id(testing::kNameFieldId), blue, id(testing::kCancelId),
                                             id(testing::kPlayId)}));
  host.frame.harness().key(ui::Key::Tab, ui::Modifiers{.shift = true});
  host.frame.frame();
  EXPECT_EQ(focused(host.frame), id(testing::kCancelId)) << "Shift+Tab goes back";
  host.frame.harness().key(ui::Key::Enter);
  host.frame.frame();
  EXPECT_EQ(host.page.activated, std::vector<std::string>{"Cancel"});

  // From Cancel, three Tabs wrap round through Play and Multiplayer to Sound.
  for (int i = 0; i < 3; ++i) {
    host.frame.harness().key(ui::Key::Tab);
    host.frame.frame();
  }
  ASSERT_EQ(focused(host.frame), id(testing::kSoundId));
  host.frame.harness().key(ui::Key::Space);
  host.frame.frame();
  EXPECT_TRUE(host.page.sound) << "Space flips the toggle";
  // A further frame draws the toggle with the flipped value from the start, so the node read below
  // cannot show the state before Space.
  host.frame.frame();
  const ui::AccessNode* sound = host.frame.harness().find_node(ui::Role::Button, "Sound");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->toggled, true);
}

TEST(ClassicPage, NodesCarryLabelsDescriptionsAndStates) {
  Host host;
  host.frame.frame();
  const ui::Rect settings = host.page.responses.at(testing::kSettingsId).rect;
  // The pointer rests on the disabled button, so its description is checked while it is pointed
  // at.
  host.frame.harness().move_to(settings.center());
  host.frame.frame();
  ui_testkit::UiHarness& harness = host.frame.harness();
  const ui::AccessNode* disabled = harness.find_node(ui::Role::Button, "Settings");
  ASSERT_NE(disabled, nullptr);
  EXPECT_TRUE(disabled->disabled);
  EXPECT_EQ(disabled->description, "Settings");
  const ui::AccessNode* play = harness.find_node(ui::Role::Button, "Play");
  ASSERT_NE(play, nullptr);
  EXPECT_FALSE(play->disabled);
  // A push button has no toggled state at all, which differs from the `false` of a toggle that is
  // off, as Sound shows below.
  EXPECT_EQ(play->toggled, std::nullopt);
  const ui::AccessNode* sound = harness.find_node(ui::Role::Button, "Sound");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->toggled, false);
  const ui::AccessNode* field = harness.node(host.page.responses.at(testing::kNameFieldId).id);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->role, ui::Role::TextInput);
  EXPECT_EQ(field->label, "Team name");
  EXPECT_EQ(field->value, "Red Team");
  EXPECT_NE(harness.find_node(ui::Role::Label, "Team name"), nullptr);
  EXPECT_NE(harness.find_node(ui::Role::Label, "Pelmora"), nullptr);
  const ui::AccessNode* teams = harness.find_node(ui::Role::ListBox, "Teams");
  ASSERT_NE(teams, nullptr);
  EXPECT_EQ(teams->size_of_set, 2U);
  const ui::AccessNode* green = harness.find_node(ui::Role::ListBoxOption, "Green Team");
  ASSERT_NE(green, nullptr);
  EXPECT_TRUE(green->disabled);
  EXPECT_EQ(green->position_in_set, 2U);
  EXPECT_EQ(green->selected, false);
  // Clicking a button through the tree activates it.
  EXPECT_TRUE(harness.click_node(ui::Role::Button, "Multiplayer"));
  EXPECT_EQ(host.page.activated, std::vector<std::string>{"Multiplayer"});
}

// A template that lacks controls, has zero-size rectangles and an id 0xFFFF button.
frontend_menu::DialogTemplate broken_template() {
  frontend_menu::DialogTemplate dialog = testing::dialog_template_102();
  // Needs at least two controls in the template. The changes are made to a local copy, so other
  // tests still get the intact one.
  dialog.controls.erase(dialog.controls.begin() + 1);
  dialog.control_rects.erase(testing::kMultiplayerId);
  dialog.control_rects[testing::kPlayId] = {20, 20, 0, 0};
  dialog.control_rects[testing::kCancelId] = {-400, -400, 0, 14};
  dialog.controls.front().id = 0xFFFF;
  return dialog;
}

// Feeds 300 random events, one per frame, and checks the focus after each. Presses and releases
// are drawn independently, so repeated presses and stray releases occur too. A failed ASSERT
// leaves this function only, and the caller's own checks still run.
void random_input(TestRootFrame& host, std::mt19937& random) {
  ui_testkit::UiHarness& harness = host.harness();
  const ui::Key keys[] = {ui::Key::Tab,       ui::Key::Enter, ui::Key::Space,    ui::Key::Escape,
                          ui::Key::ArrowDown, ui::Key::Home,  ui::Key::Backspace};
  for (int i = 0; i < 300; ++i) {
    switch (random() % 5) {
      case 0:
        harness.key(keys[random() % std::size(keys)], ui::Modifiers{.shift = random() % 2 == 0});
        break;
      case 1:
        harness.move_to({static_cast<float>(random() % 640), static_cast<float>(random() % 480)});
        break;
      case 2:
        harness.press();
        break;
      case 3:
        harness.release();
        break;
      default:
        harness.push(ui::InputEvent::text_event("z"));
        break;
    }
    host.frame();
    const std::optional<ui::WidgetId> focus = ui::focused_widget(host.context());
    if (focus) {
      const std::optional<ui::Response> holder = ui::lookup_widget_rect(host.context(), *focus);
      // A focused id with no response on record is accepted; what must not happen is a recorded
      // holder that is not interactive.
      ASSERT_TRUE(!holder || holder->interactive) << "a disabled widget holds the focus at step " << i;
    }
  }
}

TEST(ClassicPage, BrokenTemplatesAndAnyInputLeaveAUsablePage) {
  std::mt19937 random(55);
  // Variant 0 keeps the intact template, 1 uses the broken one and 2 has none. The fixed seed is
  // shared, so each variant goes on with the sequence where the previous one stopped.
  for (int variant = 0; variant < 3; ++variant) {
    Host host;
    if (variant == 1) host.page.dialog = broken_template();
    if (variant == 2) host.page.dialog.reset();
    host.frame.frame();
    random_input(host.frame, random);
    host.frame.frame();
    EXPECT_FALSE(host.frame.harness().output().shapes.empty()) << "variant " << variant;
    EXPECT_NE(host.frame.harness().find_node(ui::Role::Button, "Cancel"), nullptr);
    // The name starts as the 8 characters of "Red Team", so eight typed "z" fill the field and
    // further ones must be refused.
    EXPECT_LE(host.page.name.size(), 16U) << "the field's limit held";
  }
}

}  // namespace
}  // namespace zk::frontend_controls
