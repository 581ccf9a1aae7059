// Raw input to gameplay commands: presses and releases of bound keys in both schemes, inputs that
// share a control, repeats and modifiers, restricted control, the stick with its thresholds, the
// active controller and its loss, the world pointer's walk, aim, click walk and wheel, the ends of
// held controls (focus lost, new controls, a new view), the events the match takes from the frame,
// the command limit and the stamping.
#include "zk/controller_input/gameplay_input.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "zk/controller_input/controls_page_state.h"
#include "zk/ui/input.h"

namespace zk::controller_input {
namespace {

using ui::InputEvent;
using ui::Key;

constexpr std::uint8_t gi_key(Key k) {
  return static_cast<std::uint8_t>(k);
}

InputCommand cmd(InputKind kind, std::uint8_t value) {
  return InputCommand{kind, value};
}

ui::Modifiers gi_ctrl() {
  ui::Modifiers m;
  m.ctrl = true;
  return m;
}

ui::Modifiers gi_shift() {
  ui::Modifiers m;
  m.shift = true;
  return m;
}

// A mapper with the modern controls, the classic scheme off unless a test turns it on, no mouse
// play unless a test turns it on, and a running view; `frame` runs one mapping call and keeps what
// it gave and what stayed in the frame.
struct GiMapper {
  GameplayInputState state;
  GameplayControlsPage page;
  std::optional<ControlView> view = ControlView{100, 7, 0};
  std::vector<InputEvent> stayed;

  GiMapper() {
    page.applied.classic = 0;
    page.applied.mouse_play = {0, 0, 0};
    (void)frame({});  // the view appears: this call produces nothing
  }

  std::vector<InputCommand> frame(std::vector<InputEvent> events, bool focused = true,
                                  bool per_frame = true) {
    ui::FrameInput input;
    input.events = std::move(events);
    input.focused = focused;
    std::vector<InputCommand> commands;
    for (const StampedInput& s : map_gameplay_input(state, page, input, view, per_frame))
      commands.push_back(s.command);
    stayed = std::move(input.events);
    return commands;
  }
  std::vector<InputCommand> tap(Key k, bool pressed, ui::Modifiers modifiers = {}, bool repeat = false) {
    return frame({InputEvent::key_event(k, pressed, modifiers, repeat)});
  }
  void pads(std::vector<ControllerEvent> events) {
    for (const ControllerEvent& e : events) queue_controller_event(state, e);
  }
};

TEST(GameplayInput, SpacePressedAndReleasedInOneFrame) {
  GiMapper modern;
  EXPECT_EQ(modern.frame({InputEvent::key_event(Key::Space, true), InputEvent::key_event(Key::Space, false)}),
            (std::vector{cmd(InputKind::kPress, 9), cmd(InputKind::kRelease, 9)}));
  // The classic scheme: Charge / fire is the classic fire key and Jump shortcut 18.
  GiMapper classic;
  classic.page.applied.classic = 1;
  EXPECT_EQ(
      classic.frame({InputEvent::key_event(Key::Space, true), InputEvent::key_event(Key::Space, false),
                     InputEvent::key_event(Key::W, true)}),
      (std::vector{cmd(InputKind::kFireKey, 1), cmd(InputKind::kFireKey, 0), cmd(InputKind::kShortcut, 18)}));
}

TEST(GameplayInput, TheFirstCallOfANewViewProducesNothing) {
  GiMapper m;
  m.view = ControlView{100, 8, 0};
  // The match is told that the inputs of the old view ended; the press itself is not sent.
  EXPECT_EQ(m.tap(Key::Space, true), (std::vector{cmd(InputKind::kCancel, 0)}));
  // Its release therefore ends nothing that the match knows of.
  EXPECT_TRUE(m.tap(Key::Space, false).empty());
}

TEST(GameplayInput, TwoKeysOfOneControlReleaseOnlyWithTheLast) {
  GiMapper m;
  EXPECT_EQ(m.tap(Key::A, true), (std::vector{cmd(InputKind::kPress, 0)}));
  EXPECT_TRUE(m.tap(Key::ArrowLeft, true).empty());
  EXPECT_TRUE(m.tap(Key::A, false).empty());
  EXPECT_EQ(m.tap(Key::ArrowLeft, false), (std::vector{cmd(InputKind::kRelease, 0)}));
}

TEST(GameplayInput, NewControlsEndTheWalkWithACancelAndTheLaterReleaseSendsNothing) {
  GiMapper m;
  EXPECT_EQ(m.tap(Key::A, true), (std::vector{cmd(InputKind::kPress, 0)}));
  m.page.applied_flag = true;
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kCancel, 0)}));
  EXPECT_FALSE(m.page.applied_flag);
  EXPECT_TRUE(m.tap(Key::A, false).empty());
  // A release requested with nothing held still tells the match, which had a view.
  m.page.applied_flag = true;
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kCancel, 0)}));
}

TEST(GameplayInput, TheAimingKeysRuleHoldsUntilTheKeyIsReleased) {
  GiMapper m;
  m.page.applied.mouse_play[0] = 1;
  m.state.world_pointer.state = 0;
  m.state.world_pointer.keys_aim = true;
  // W is Jump in these controls; while the pointer aims it aims up.
  EXPECT_EQ(m.tap(Key::W, true), (std::vector{cmd(InputKind::kPress, 4)}));
  m.state.world_pointer.keys_aim = false;
  EXPECT_EQ(m.tap(Key::W, false), (std::vector{cmd(InputKind::kRelease, 4)}));
  EXPECT_TRUE(m.state.press_bindings.empty());
  EXPECT_EQ(m.tap(Key::W, true), (std::vector{cmd(InputKind::kPress, 2)}));
}

TEST(GameplayInput, ARepeatNeverSendsASecondPress) {
  GiMapper m;
  EXPECT_EQ(m.tap(Key::ArrowUp, true), (std::vector{cmd(InputKind::kPress, 4)}));
  EXPECT_TRUE(m.tap(Key::ArrowUp, true, {}, true).empty());
  EXPECT_TRUE(m.tap(Key::ArrowUp, true).empty());
}

TEST(GameplayInput, AModifiedReleaseCancelsOnlyItsOwnControl) {
  GiMapper m;
  EXPECT_TRUE(m.tap(Key::Space, true, gi_ctrl()).empty());
  (void)m.tap(Key::Space, false, gi_ctrl());
  (void)m.tap(Key::D, true);
  (void)m.tap(Key::ArrowUp, true);
  // Released with Ctrl held: a cancel of Walk right alone; the aim stays held.
  EXPECT_EQ(m.tap(Key::D, false, gi_ctrl()), (std::vector{cmd(InputKind::kCancel, 1)}));
  EXPECT_EQ(m.state.control_held[1], 0);
  EXPECT_EQ(m.state.control_held[4], 1);
  EXPECT_EQ(m.tap(Key::ArrowUp, false), (std::vector{cmd(InputKind::kRelease, 4)}));
}

TEST(GameplayInput, AShiftedEqualsIsPlus) {
  GiMapper m;
  // High bounce is bound to Plus; a keyboard that shifts to reach it delivers Shift and Equals.
  EXPECT_EQ(m.tap(Key::Equals, true, gi_shift()), (std::vector{cmd(InputKind::kPress, 13)}));
  EXPECT_TRUE(m.stayed.empty());
  EXPECT_EQ(m.state.held_inputs.front(), (std::pair{InputDevice::kKeyboard, gi_key(Key::Plus)}));
  // Its release with Ctrl while Plus is held is Plus's release.
  (void)m.tap(Key::Equals, false, gi_ctrl());
  EXPECT_TRUE(m.state.held_inputs.empty());
}

TEST(GameplayInput, RestrictedControlLetsOnlyPauseAndPresentationShortcutsThrough) {
  GiMapper m;
  m.view->pause = 1;
  (void)m.frame({});
  EXPECT_EQ(m.frame({InputEvent::key_event(Key::Space, true), InputEvent::key_event(Key::F1, true),
                     InputEvent::key_event(Key::Home, true), InputEvent::key_event(Key::P, true)}),
            (std::vector{cmd(InputKind::kShortcut, 22), cmd(InputKind::kPress, 11)}));
}

TEST(GameplayInput, LosingFocusWhileWalkingCancelsInTheSameFrame) {
  GiMapper m;
  (void)m.tap(Key::ArrowLeft, true);
  EXPECT_EQ(m.frame({InputEvent::window_focus(false)}, false), (std::vector{cmd(InputKind::kCancel, 0)}));
  EXPECT_EQ(m.state.control_held[0], 0);
  // Focus lost with nothing held still tells the match once.
  GiMapper idle;
  EXPECT_EQ(idle.frame({}, false), (std::vector{cmd(InputKind::kCancel, 0)}));
  EXPECT_TRUE(idle.frame({}, false).empty());
}

TEST(GameplayInput, TheMatchTakesBoundKeysOnlyWhileItConsumes) {
  GiMapper m;
  (void)m.frame({InputEvent::key_event(Key::Space, true), InputEvent::key_event(Key::B, true)});
  ASSERT_EQ(m.stayed.size(), 1u);
  EXPECT_EQ(m.stayed[0].key, Key::B);
  // Not consuming: everything stays for the interface, and the held fire ends with a cancel.
  EXPECT_EQ(m.frame({InputEvent::key_event(Key::Space, false)}, true, false),
            (std::vector{cmd(InputKind::kCancel, 0)}));
  EXPECT_EQ(m.stayed.size(), 1u);
}

TEST(GameplayInput, TheStickWalksWithItsThresholds) {
  GiMapper m;
  m.pads({{ControllerEventKind::kAxis, kHorizontalAxis, false, 0.7F, 1}});
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kPress, 1)}));
  m.pads({{ControllerEventKind::kAxis, kHorizontalAxis, false, 0.4F, 1}});
  EXPECT_TRUE(m.frame({}).empty());
  m.pads({{ControllerEventKind::kAxis, kHorizontalAxis, false, 0.25F, 1}});
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kRelease, 1)}));
  // Up on the vertical axis aims up; values outside -1 to 1 are ignored.
  m.pads({{ControllerEventKind::kAxis, kVerticalAxis, false, 1.5F, 1},
          {ControllerEventKind::kAxis, kVerticalAxis, false, 0.9F, 1}});
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kPress, 4)}));
}

TEST(GameplayInput, OneControllerAtATimeUntilItDisconnects) {
  GiMapper m;
  m.page.applied.classic = 1;
  m.pads({{ControllerEventKind::kButton, 11, true, 0.0F, 1},   // RightTrigger: Charge / fire
          {ControllerEventKind::kButton, 2, true, 0.0F, 2}});  // another controller's South
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kFireKey, 1)}));
  m.pads({{ControllerEventKind::kDisconnected, 0, false, 0.0F, 1}});
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kCancel, 0)}));
  EXPECT_EQ(m.page.status, kDisconnectedText);
  m.pads({{ControllerEventKind::kButton, 2, true, 0.0F, 2}});
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kShortcut, 18)}));
  EXPECT_EQ(m.state.active_controller, 2u);
}

// Codes that name no button or key of their device are ignored: the unbound value 255 would
// otherwise match the first unbound shortcut (Number 1) or a control without a second key.
TEST(GameplayInput, UnknownButtonsAndKeysAreIgnored) {
  GiMapper m;
  m.page.applied.classic = 1;
  struct Unknown {
    std::uint8_t button;
    std::uint8_t key;
  };
  for (const Unknown u : {Unknown{kControllerButtons, ui::kKeyCount}, Unknown{200, 200}, Unknown{255, 255}}) {
    SCOPED_TRACE(static_cast<int>(u.button));
    m.pads({{ControllerEventKind::kButton, u.button, true, 0.0F, 1},
            {ControllerEventKind::kButton, u.button, false, 0.0F, 1}});
    EXPECT_TRUE(m.frame({}).empty());
    EXPECT_EQ(m.frame({InputEvent::key_event(static_cast<Key>(u.key), true),
                       InputEvent::key_event(static_cast<Key>(u.key), false)}),
              std::vector<InputCommand>{});
    EXPECT_EQ(m.stayed.size(), 2u);  // not the match's: they stay for the interface
    EXPECT_TRUE(m.state.held_inputs.empty());
  }
  // An unknown button made no controller the active one: the next known press still counts.
  EXPECT_FALSE(m.state.active_controller.has_value());
  m.pads({{ControllerEventKind::kButton, 2, true, 0.0F, 1}});  // South: Jump, shortcut 18 when classic
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kShortcut, 18)}));
}

TEST(GameplayInput, ThePointerWalksAndAims) {
  GiMapper m;
  m.page.applied.mouse_play[0] = 1;
  WorldPointer& wp = m.state.world_pointer;
  wp.state = WorldPointer::kAiming;
  wp.drives_aiming = true;
  wp.aim_offset = 3;
  // Nothing until the pointer moves.
  EXPECT_TRUE(m.frame({}).empty());
  EXPECT_EQ(m.frame({InputEvent::pointer_moved({5.0F, 5.0F})}),
            (std::vector{cmd(InputKind::kPointerAim, 1)}));
  EXPECT_EQ(m.stayed.size(), 1u);
  wp.aim_offset = -2;
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kPointerAim, 255)}));
  // A walk direction walks instead of aiming.
  wp.walk = 1;
  EXPECT_EQ(m.frame({}), (std::vector{cmd(InputKind::kPress, 1), cmd(InputKind::kPointerAim, 0)}));
  // A key walk takes over: the pointer stops engaging until it moves again.
  EXPECT_EQ(m.tap(Key::ArrowLeft, true),
            (std::vector{cmd(InputKind::kPress, 0), cmd(InputKind::kRelease, 1)}));
  EXPECT_FALSE(m.state.pointer_engaged);
}

TEST(GameplayInput, APrimaryClickStartsAHeldPointerWalk) {
  GiMapper m;
  m.page.applied.mouse_play[0] = 1;
  WorldPointer& wp = m.state.world_pointer;
  wp.state = 0;
  wp.drives_aiming = true;
  wp.hold_walk = true;
  wp.walk = -1;
  EXPECT_TRUE(m.frame({InputEvent::pointer_moved({1.0F, 1.0F})}).empty());
  EXPECT_EQ(m.frame({InputEvent::pointer_button({}, ui::PointerButton::Primary, true)}),
            (std::vector{cmd(InputKind::kPress, 0)}));
  EXPECT_TRUE(m.stayed.empty());
  EXPECT_TRUE(m.state.click_walk);
  // The click's release is swallowed and does not fire (Primary is Charge / fire).
  EXPECT_TRUE(m.frame({InputEvent::pointer_button({}, ui::PointerButton::Primary, false)}).empty());
  EXPECT_TRUE(m.stayed.empty());
  // Once the pointer stops driving the match its walk ends, and a button stays with the interface,
  // release included.
  wp.drives_aiming = false;
  EXPECT_EQ(m.frame({InputEvent::pointer_button({}, ui::PointerButton::Secondary, true),
                     InputEvent::pointer_button({}, ui::PointerButton::Secondary, false)}),
            (std::vector{cmd(InputKind::kRelease, 0)}));
  EXPECT_EQ(m.stayed.size(), 2u);
}

TEST(GameplayInput, TheWheelSelectsTheNextTumbet) {
  GiMapper m;
  m.page.applied.mouse_play[1] = 1;
  m.state.world_pointer.state = 0;
  m.state.world_pointer.drives_aiming = true;
  EXPECT_TRUE(m.frame({InputEvent::wheel({0.0F, 30.0F}, ui::WheelUnit::Point)}).empty());
  EXPECT_TRUE(m.stayed.empty());
  EXPECT_EQ(m.frame({InputEvent::wheel({0.0F, -30.0F}, ui::WheelUnit::Point)}),
            (std::vector{cmd(InputKind::kShortcut, 17)}));
  EXPECT_EQ(m.frame({InputEvent::wheel({0.0F, 1.0F}, ui::WheelUnit::Line)}),
            (std::vector{cmd(InputKind::kShortcut, 17)}));
  // With Ctrl the wheel is the interface's.
  EXPECT_TRUE(m.frame({InputEvent::wheel({0.0F, 1.0F}, ui::WheelUnit::Line, gi_ctrl())}).empty());
  EXPECT_EQ(m.stayed.size(), 1u);
}

// Away from the match's picture, or while the pointer does not drive the aim, the wheel selects
// nothing and stays with the interface, so that the page under the pointer scrolls.
TEST(GameplayInput, TheWheelThatSelectsNoTumbetStaysWithTheInterface) {
  struct Case {
    const char* what;
    bool present;
    bool drives_aiming;
  };
  for (const Case& c :
       {Case{"no world pointer", false, false}, Case{"a pointer that does not aim", true, false}}) {
    GiMapper m;
    m.page.applied.mouse_play[1] = 1;
    if (c.present) m.state.world_pointer.state = 0;
    m.state.world_pointer.drives_aiming = c.drives_aiming;
    EXPECT_TRUE(m.frame({InputEvent::wheel({0.0F, 1.0F}, ui::WheelUnit::Line),
                         InputEvent::wheel({0.0F, -1.0F}, ui::WheelUnit::Line)})
                    .empty())
        << c.what;
    EXPECT_EQ(m.stayed.size(), 2u) << c.what;
    EXPECT_EQ(m.state.wheel_total, 0.0F) << c.what;
  }
}

TEST(GameplayInput, SeventyInputsGiveOneCancelAndTheBurstMessage) {
  GiMapper m;
  std::vector<InputEvent> events;
  for (int i = 0; i < 35; ++i) {
    events.push_back(InputEvent::key_event(Key::ArrowUp, true));
    events.push_back(InputEvent::key_event(Key::ArrowUp, false));
  }
  ui::FrameInput input;
  input.events = std::move(events);
  const std::vector<StampedInput> stamped = map_gameplay_input(m.state, m.page, input, m.view, true);
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_EQ(stamped[0], (StampedInput{100, 7, 1, cmd(InputKind::kCancel, 0)}));
  EXPECT_EQ(m.page.status, kBurstText);
}

TEST(GameplayInput, StampingNumbersTheCommandsAndNeedsAView) {
  GiMapper m;
  ui::FrameInput input;
  input.events = {InputEvent::key_event(Key::Space, true), InputEvent::key_event(Key::Space, false)};
  const std::vector<StampedInput> stamped = map_gameplay_input(m.state, m.page, input, m.view, true);
  ASSERT_EQ(stamped.size(), 2u);
  EXPECT_EQ(stamped[0], (StampedInput{100, 7, 1, cmd(InputKind::kPress, 9)}));
  EXPECT_EQ(stamped[1], (StampedInput{100, 7, 2, cmd(InputKind::kRelease, 9)}));
  std::string status;
  EXPECT_TRUE(stamp_commands(m.state, {cmd(InputKind::kPress, 9)}, std::nullopt, status).empty());
  m.state.command_order = std::numeric_limits<std::uint64_t>::max();
  EXPECT_TRUE(stamp_commands(m.state, {cmd(InputKind::kPress, 9)}, ControlView{40, 0, 0}, status).empty());
  EXPECT_EQ(status, kOrderExhaustedText);
}

}  // namespace
}  // namespace zk::controller_input
