// The capture step: a table of armed captures and the frame's input, each with the binding it leaves
// and its status; the cancellations; the events it takes from the frame and the inputs it only
// holds; and whole captures armed on the game controls page and on the menu's binding row, completed
// and then applied.
#include "zk/controller_input/binding_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/controller_input/game_controls_page.h"
#include "zk/controller_input/menu_binding_row.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::controller_input {
namespace {

using ui::InputEvent;
using ui::Key;
using ui::Modifiers;
using ui::PointerButton;

// Stands for the button that armed the capture. Tests pass the same id as the focused widget to
// keep a capture alive, and another id to cancel it.
const ui::WidgetId kBcButton = ui::widget_id_from_key("bc-arming-button");

// Bindings store keys as single bytes, so expected values go through the same conversion.
[[nodiscard]] std::uint8_t bc_k(Key key) {
  return static_cast<std::uint8_t>(key);
}
// A first press, not a repeat; the repeat flag is a further argument that one test below sets by
// hand.
[[nodiscard]] InputEvent bc_press(Key key, Modifiers modifiers = {}) {
  return InputEvent::key_event(key, true, modifiers);
}
[[nodiscard]] InputEvent bc_click(PointerButton button, Modifiers modifiers = {}) {
  return InputEvent::pointer_button({}, button, true, modifiers);
}
// Builds a button press; the case for a disconnection writes its event out in full because it
// needs another kind.
[[nodiscard]] ControllerEvent bc_pad(std::uint8_t button) {
  return {ControllerEventKind::kButton, button, true, 0.0F, 1};
}

// One row of the table. The rows are filled by position, so a new field in the middle would shift
// all of them; the two functions come last so that refusals and cancellations can leave them out.
struct BcCase {
  std::string name;
  // Chooses the capture slot and also what the index means: 9 is a gameplay control when false and
  // a classic shortcut when true.
  bool shortcut = false;
  BindingKind kind = BindingKind::Key;
  std::uint8_t index = 0;
  std::vector<InputEvent> events;
  std::vector<ControllerEvent> pad;
  // Compared word for word with the page's status, so it tells one reason for a refusal from
  // another.
  std::string status;
  // The working copy before the capture, and the change the capture makes to it.
  void (*before)(GameplayControls&) = nullptr;
  // Left null when the capture must not change the working copy.
  void (*change)(GameplayControls&) = nullptr;
};

// Runs each case as a single capture step on a fresh page. Every case ends its capture, whether by
// a new binding, a refusal or a cancellation, and none of them may touch the applied controls.
TEST(BindingCapture, CompletesOrRefusesTheCapturedInput) {
  const std::string selected(kBindingSelectedText);
  const std::string shortcut_selected(kShortcutSelectedText);
  // The cases start from the modern preset, where many inputs are already taken. Enter belongs to
  // shortcut 18, for instance, so jump can only take it once the setup function has cleared that
  // shortcut, and the next case shows the refusal without that step. The shifted equals case
  // starts from Y so that storing Plus is a visible change.
  const std::vector<BcCase> cases = {
      {"enter for jump once no shortcut has it",
       false,
       BindingKind::Key,
       2,
       {bc_press(Key::Enter)},
       {},
       selected,
       [](GameplayControls& c) { c.shortcut_key[18] = kNoInput; },
       [](GameplayControls& c) { c.key[2] = bc_k(Key::Enter); }},
      {"enter for jump beside the attached-use shortcut",
       false,
       BindingKind::Key,
       2,
       {bc_press(Key::Enter)},
       {},
       "That input is assigned to a classic shortcut."},
      {"enter for walk left",
       false,
       BindingKind::Key,
       0,
       {bc_press(Key::Enter)},
       {},
       "Escape, Tab and Enter are reserved for navigation."},
      {"tab for pause",
       false,
       BindingKind::Key,
       11,
       {bc_press(Key::Tab)},
       {},
       "Escape, Tab and Enter are reserved for navigation."},
      {"second key for fire",
       false,
       BindingKind::AltKey,
       9,
       {bc_press(Key::K)},
       {},
       selected,
       {},
       [](GameplayControls& c) { c.second_key[9] = bc_k(Key::K); }},
      {"second key of another control",
       false,
       BindingKind::AltKey,
       9,
       {bc_press(Key::A)},
       {},
       "That input is assigned to another action."},
      {"key of a classic shortcut",
       false,
       BindingKind::Key,
       9,
       {bc_press(Key::F1)},
       {},
       "That input is assigned to a classic shortcut."},
      {"extra mouse button",
       false,
       BindingKind::Mouse,
       0,
       {bc_click(PointerButton::Back)},
       {},
       selected,
       {},
       [](GameplayControls& c) { c.mouse[0] = 3; }},
      {"controller button back in use",
       false,
       BindingKind::Pad,
       12,
       {},
       {bc_pad(7)},
       selected,
       [](GameplayControls& c) { c.pad_bound[12] = 0; },
       [](GameplayControls& c) {
         // Both the button and its flag must be written; a capture that stored only the button
         // would leave the control unbound.
         c.pad[12] = 7;
         c.pad_bound[12] = 1;
       }},
      {"shifted equals counts as plus",
       false,
       BindingKind::Key,
       13,
       {bc_press(Key::Equals, {.shift = true})},
       {},
       selected,
       [](GameplayControls& c) { c.key[13] = bc_k(Key::Y); },
       [](GameplayControls& c) { c.key[13] = bc_k(Key::Plus); }},
      {"two keys",
       false,
       BindingKind::Key,
       9,
       {bc_press(Key::K), bc_press(Key::L)},
       {},
       std::string(kOneInputText)},
      {"escape",
       false,
       BindingKind::Mouse,
       9,
       {bc_press(Key::Escape)},
       {},
       std::string(kBindingCanceledText)},
      {"controller select",
       false,
       BindingKind::Pad,
       9,
       {},
       {bc_pad(kControllerSelect)},
       std::string(kBindingCanceledText)},
      {"disconnection",
       false,
       BindingKind::Pad,
       9,
       {},
       {{ControllerEventKind::kDisconnected, 0, false, 0.0F, 1}},
       std::string(kBindingCanceledText)},
      {"tab for select next tumbet",
       true,
       BindingKind::Key,
       17,
       {bc_press(Key::Tab)},
       {},
       shortcut_selected,
       [](GameplayControls& c) { c.shortcut_key[17] = kNoInput; },
       [](GameplayControls& c) { c.shortcut_key[17] = bc_k(Key::Tab); }},
      {"enter for attached use",
       true,
       BindingKind::Key,
       18,
       {bc_press(Key::Enter)},
       {},
       shortcut_selected,
       [](GameplayControls& c) { c.shortcut_key[18] = kNoInput; },
       [](GameplayControls& c) { c.shortcut_key[18] = bc_k(Key::Enter); }},
      {"tab for a number key",
       true,
       BindingKind::Key,
       0,
       {bc_press(Key::Tab)},
       {},
       "Tab is reserved for navigation or selecting a tumbet."},
      {"enter for a number key",
       true,
       BindingKind::Key,
       0,
       {bc_press(Key::Enter)},
       {},
       "Return is reserved for jump, attached use or navigation."},
      {"gameplay key for a shortcut",
       true,
       BindingKind::Key,
       0,
       {bc_press(Key::W)},
       {},
       "That input is assigned to a gameplay control."},
      {"key of another shortcut",
       true,
       BindingKind::Key,
       0,
       {bc_press(Key::F2)},
       {},
       "That input is assigned to another shortcut."},
      {"visual detail",
       true,
       BindingKind::Key,
       25,
       {bc_press(Key::K)},
       {},
       "Visual detail is fixed at the maximum."},
      {"controller button of a control",
       true,
       BindingKind::Pad,
       21,
       {},
       {bc_pad(6)},
       "That input is assigned to a gameplay control."},
      {"free controller button",
       true,
       BindingKind::Pad,
       21,
       {},
       {bc_pad(9)},
       shortcut_selected,
       [](GameplayControls& c) { c.pad_bound[7] = 0; },
       [](GameplayControls& c) { c.shortcut_pad[21] = 9; }},
      {"mouse for a shortcut",
       true,
       BindingKind::Mouse,
       22,
       {bc_click(PointerButton::Forward)},
       {},
       shortcut_selected,
       {},
       [](GameplayControls& c) { c.shortcut_mouse[22] = 4; }},
      {"escape in a shortcut capture",
       true,
       BindingKind::Key,
       22,
       {bc_press(Key::Escape)},
       {},
       std::string(kShortcutCanceledText)},
  };
  for (const BcCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so a binding or status from one case cannot reach the next.
    GameplayControlsPage page;
    if (c.before != nullptr) c.before(page.working);
    // Copied after the setup and before the capture, so the expected record holds the setup plus
    // the one listed change.
    GameplayControls expected = page.working;
    if (c.change != nullptr) c.change(expected);
    const ControlCapture capture{c.kind, c.index, kBcButton};
    if (c.shortcut) {
      page.shortcut_capture = capture;
    } else {
      page.control_capture = capture;
    }
    GameplayInputState input;
    // The capture step removes events from the list it is given, so it works on a copy of the
    // constant case.
    std::vector<InputEvent> events = c.events;
    // The window is active and the arming button has the focus, so a cancellation here can only
    // come from the input.
    capture_binding_input(page, input, events, c.pad, true, kBcButton);
    EXPECT_EQ(page.status, c.status);
    // Compares the whole record, which also catches a write to some other control or to a
    // shortcut.
    EXPECT_EQ(page.working, expected);
    // Both slots must be empty, including after a refusal: a refused input does not leave the
    // capture waiting for another try.
    EXPECT_FALSE(page.control_capture.has_value());
    EXPECT_FALSE(page.shortcut_capture.has_value());
    // The capture edits the working copy alone; applying it is a separate step.
    EXPECT_EQ(page.applied, modern_preset());
  }
}

// Each pass has exactly one reason to cancel: first the focus is on another widget in an active
// window, then the window is inactive while the button keeps the focus.
TEST(BindingCapture, CancelsWhenTheButtonLosesFocusOrTheWindowGoesInactive) {
  for (const bool window_active : {true, false}) {
    GameplayControlsPage page;
    page.control_capture = ControlCapture{BindingKind::Key, 4, kBcButton};
    GameplayInputState input;
    // K would be accepted for this control, as the next test shows, so an unchanged record proves
    // that the cancellation goes before the input.
    std::vector<InputEvent> events = {bc_press(Key::K)};
    const std::optional<ui::WidgetId> focused =
        window_active ? std::optional(ui::widget_id_from_key("elsewhere")) : std::optional(kBcButton);
    capture_binding_input(page, input, events, {}, window_active, focused);
    EXPECT_EQ(page.status, kBindingCanceledText);
    EXPECT_FALSE(page.control_capture.has_value());
    EXPECT_EQ(page.working, modern_preset());
  }
}

// Presses, typed text and pasted text are taken so that the captured key does not also act on the
// interface. Pointer moves and releases stay in the list in their old order.
TEST(BindingCapture, TakesPressesAndTextFromTheFrameAndLeavesReleases) {
  GameplayControlsPage page;
  page.control_capture = ControlCapture{BindingKind::Key, 4, kBcButton};
  GameplayInputState input;
  std::vector<InputEvent> events = {InputEvent::pointer_moved({3.0F, 4.0F}), bc_press(Key::K),
                                    InputEvent::text_event("k"), InputEvent::key_event(Key::K, false),
                                    InputEvent::paste_event("x")};
  capture_binding_input(page, input, events, {}, true, kBcButton);
  EXPECT_EQ(page.working.key[4], bc_k(Key::K));
  // Of the five events, the press, the text and the paste are gone.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, ui::EventKind::PointerMoved);
  EXPECT_EQ(events[1].kind, ui::EventKind::Key);
  // Tells the release from the press of the same key, which has the same event kind.
  EXPECT_FALSE(events[1].pressed);
}

// Covers the inputs a waiting capture ignores. They are still removed from the frame, and new
// presses join the held inputs, but the binding, the status and the armed slot stay as they were.
TEST(BindingCapture, InputsThatDoNotCountKeepTheCaptureWaiting) {
  GameplayControlsPage page;
  page.control_capture = ControlCapture{BindingKind::Mouse, 4, kBcButton};
  GameplayInputState input;
  // Mouse code 1 is the secondary button, so the plain secondary click below counts as already
  // held and does not complete the capture.
  input.held_inputs.emplace_back(InputDevice::kMouse, 1);
  // A key for a mouse capture, a click with a modifier, a button held since before, a key repeat.
  std::vector<InputEvent> events = {bc_press(Key::K), bc_click(PointerButton::Primary, {.ctrl = true}),
                                    bc_click(PointerButton::Secondary),
                                    InputEvent::key_event(Key::L, true, {}, true)};
  // A controller press is the wrong device for a mouse capture too.
  const std::vector<ControllerEvent> pad = {bc_pad(2)};
  capture_binding_input(page, input, events, pad, true, kBcButton);
  EXPECT_TRUE(page.control_capture.has_value());
  EXPECT_TRUE(page.status.empty());
  EXPECT_EQ(page.working, modern_preset());
  // Ignored presses are removed as well, the key repeat included.
  EXPECT_TRUE(events.empty());
  // The order matters in this comparison: the earlier entry first, then the events in sequence,
  // then the controller. The secondary button is not listed twice and the repeated L is not added.
  const std::vector<std::pair<InputDevice, std::uint8_t>> held = {{InputDevice::kMouse, 1},
                                                                  {InputDevice::kKeyboard, bc_k(Key::K)},
                                                                  {InputDevice::kMouse, 0},
                                                                  {InputDevice::kController, 2}};
  EXPECT_EQ(input.held_inputs, held);
  // A key with a modifier does not count for a key capture either.
  page.control_capture = ControlCapture{BindingKind::Key, 4, kBcButton};
  // J is not among the inputs held from the first half, so the modifier is what keeps it from
  // counting.
  events = {bc_press(Key::J, {.ctrl = true})};
  capture_binding_input(page, input, events, {}, true, kBcButton);
  EXPECT_TRUE(page.control_capture.has_value());
  EXPECT_EQ(page.working, modern_preset());
}

// A controller button or key that names nothing of its device neither completes a capture nor
// joins the held inputs: written into the record it would make the saved file unreadable.
TEST(BindingCapture, UnknownButtonsAndKeysKeepTheCaptureWaiting) {
  GameplayControlsPage page;
  GameplayInputState input;
  page.control_capture = ControlCapture{BindingKind::Pad, 4, kBcButton};
  // Valid controller codes end at 13, so 14 is the first one past the range and 255 the largest a
  // byte can hold.
  const std::vector<ControllerEvent> pad = {bc_pad(14), bc_pad(255)};
  std::vector<InputEvent> events;
  capture_binding_input(page, input, events, pad, true, kBcButton);
  EXPECT_TRUE(page.control_capture.has_value());
  EXPECT_TRUE(page.status.empty());
  // Replaces the controller capture that is still waiting, so the same page can be tried with
  // unknown keys.
  page.control_capture = ControlCapture{BindingKind::Key, 4, kBcButton};
  // ui::kKeyCount is the first value past the known keys.
  events = {bc_press(static_cast<Key>(ui::kKeyCount)), bc_press(static_cast<Key>(255))};
  capture_binding_input(page, input, events, {}, true, kBcButton);
  EXPECT_TRUE(page.control_capture.has_value());
  EXPECT_TRUE(page.status.empty());
  EXPECT_EQ(page.working, modern_preset());
  // An unknown code kept here could never be matched to a real button or key, so neither device
  // may add one.
  EXPECT_TRUE(input.held_inputs.empty());
  // The next known button completes it.
  page.control_capture = ControlCapture{BindingKind::Pad, 4, kBcButton};
  const std::vector<ControllerEvent> west = {bc_pad(7)};
  capture_binding_input(page, input, events, west, true, kBcButton);
  EXPECT_FALSE(page.control_capture.has_value());
  // The same page and input state accept a known button right after the unknown ones, and both the
  // byte and its flag are set.
  EXPECT_EQ(page.working.pad[4], 7);
  EXPECT_EQ(page.working.pad_bound[4], 1);
}

// With both slots empty the step must leave the frame to the interface: events stay, nothing is
// recorded as held and no status appears.
TEST(BindingCapture, WithoutAnArmedCaptureNothingIsTaken) {
  GameplayControlsPage page;
  GameplayInputState input;
  std::vector<InputEvent> events = {bc_press(Key::K), InputEvent::text_event("k")};
  capture_binding_input(page, input, events, {}, true, kBcButton);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_TRUE(input.held_inputs.empty());
  EXPECT_TRUE(page.status.empty());
}

// Follows one binding through the real page: a click arms the capture, the capture step fills the
// working copy, and the apply button copies it to the applied controls.
TEST(BindingCapture, APageCaptureBecomesTheAppliedBinding) {
  GameplayControlsPage page;
  GameplayInputState input;
  bool applied = false;
  // The page call stands before the || so that it runs on every frame; with the operands swapped,
  // a true flag would skip drawing the page. The flag stays true once any frame has applied.
  ui_testkit::UiHarness harness{[&](ui::Ui& ui) { applied = game_controls_page(page, ui) || applied; },
                                {1600.0F, 3200.0F}};
  // Draws the page once so that there is a button to find and click.
  static_cast<void>(harness.frame());
  // The button's name contains its current binding, so this also checks that Pause starts on P.
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "Pause Keyboard: P"));
  static_cast<void>(harness.frame());
  std::vector<InputEvent> events = {bc_press(Key::K), InputEvent::key_event(Key::K, false)};
  // Uses the focus of the real interface, so the test fails if the click did not leave it on the
  // button that armed the capture.
  capture_binding_input(page, input, events, {}, true, ui::focused_widget(harness.context()));
  EXPECT_EQ(page.status, kBindingSelectedText);
  // The page is drawn again so that the button's name and the status label show the captured key.
  static_cast<void>(harness.frame());
  EXPECT_NE(harness.find_node(ui::Role::Button, "Pause Keyboard: K"), nullptr);
  EXPECT_NE(harness.find_node(ui::Role::Label, "Binding selected. Apply controls to use it."), nullptr);
  // Still P although the button already reads K, since the applied controls change only with the
  // click below.
  EXPECT_EQ(page.applied.key[11], bc_k(Key::P));
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "Apply game controls"));
  EXPECT_TRUE(applied);
  EXPECT_EQ(page.applied.key[11], bc_k(Key::K));
}

// Arms a capture on the real page and then clicks a check box, which takes the focus away from the
// arming button.
TEST(BindingCapture, MovingTheFocusAwayCancelsAPageCapture) {
  GameplayControlsPage page;
  GameplayInputState input;
  ui_testkit::UiHarness harness{[&](ui::Ui& ui) { static_cast<void>(game_controls_page(page, ui)); },
                                {1600.0F, 3200.0F}};
  static_cast<void>(harness.frame());
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "Pause Keyboard: P"));
  ASSERT_TRUE(harness.click_node(ui::Role::CheckBox, "Mouse aims the crosshair"));
  // Left empty, so the lost focus alone has to cancel the capture, without waiting for another
  // press.
  std::vector<InputEvent> events;
  capture_binding_input(page, input, events, {}, true, ui::focused_widget(harness.context()));
  EXPECT_EQ(page.status, kBindingCanceledText);
  EXPECT_FALSE(page.control_capture.has_value());
}

}  // namespace
}  // namespace zk::controller_input
