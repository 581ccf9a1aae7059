// Raw input to gameplay commands: presses and releases of bound keys in both schemes, inputs that
// share a control, repeats, restricted control, the stick with its thresholds, the active
// controller and its loss, the command limit and the stamping.
#include "zk/controller_input/gameplay_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/ui/input.h"

namespace zk::controller_input {
namespace {

using ui::Key;

constexpr std::uint8_t key(Key k) {
  return static_cast<std::uint8_t>(k);
}

struct Mapper {
  GameplayInputState state;
  GameplayControls controls = modern_preset();
  std::vector<InputCommand> commands;

  void press(Key k, bool active = true, bool restricted = false) {
    input_transition(state, controls, InputDevice::kKeyboard, key(k), true, active, restricted, commands);
  }
  void release(Key k, bool active = true, bool restricted = false) {
    input_transition(state, controls, InputDevice::kKeyboard, key(k), false, active, restricted, commands);
  }
  void controller(ControllerEvent event) {
    queue_controller_event(state, event);
    map_controller_events(state, controls, true, false, commands);
  }
};

InputCommand cmd(InputKind kind, std::uint8_t value) {
  return InputCommand{kind, value};
}

TEST(GameplayInput, SpacePressedAndReleasedInOneFrame) {
  Mapper modern;
  modern.controls.classic = 0;
  modern.press(Key::Space);
  modern.release(Key::Space);
  EXPECT_EQ(modern.commands, (std::vector{cmd(InputKind::kPress, 9), cmd(InputKind::kRelease, 9)}));
  // With the classic scheme on, Charge / fire is the classic fire key and Jump shortcut 18.
  Mapper classic;
  classic.press(Key::Space);
  classic.release(Key::Space);
  classic.press(Key::W);
  EXPECT_EQ(classic.commands, (std::vector{cmd(InputKind::kFireKey, 1), cmd(InputKind::kFireKey, 0),
                                           cmd(InputKind::kShortcut, 18)}));
}

TEST(GameplayInput, TwoKeysOfOneControlReleaseOnlyWithTheLast) {
  Mapper m;
  m.press(Key::A);
  m.press(Key::ArrowLeft);
  m.release(Key::A);
  EXPECT_EQ(m.commands, (std::vector{cmd(InputKind::kPress, 0)}));
  m.release(Key::ArrowLeft);
  EXPECT_EQ(m.commands.back(), cmd(InputKind::kRelease, 0));
}

TEST(GameplayInput, ARepeatNeverSendsASecondPress) {
  Mapper m;
  m.press(Key::ArrowUp);
  m.press(Key::ArrowUp, false);
  m.press(Key::ArrowUp);
  EXPECT_EQ(m.commands, (std::vector{cmd(InputKind::kPress, 4)}));
}

TEST(GameplayInput, AModifiedReleaseCancelsOnlyItsOwnControl) {
  Mapper m;
  m.press(Key::A);
  m.press(Key::ArrowUp);
  // Released while not active (a modifier held): a cancel of that one control; the aim stays held.
  m.release(Key::A, false);
  EXPECT_EQ(m.commands.back(), cmd(InputKind::kCancel, 0));
  EXPECT_EQ(m.state.control_held[0], 0);
  EXPECT_EQ(m.state.control_held[4], 1);
  m.release(Key::ArrowUp);
  EXPECT_EQ(m.commands.back(), cmd(InputKind::kRelease, 4));
}

TEST(GameplayInput, RestrictedControlLetsOnlyPauseAndPresentationShortcutsThrough) {
  Mapper m;
  m.press(Key::Space, true, true);
  m.press(Key::F1, true, true);
  m.press(Key::Home, true, true);  // shortcut 22, centre the active tumbet
  m.press(Key::P, true, true);
  EXPECT_EQ(m.commands, (std::vector{cmd(InputKind::kShortcut, 22), cmd(InputKind::kPress, 11)}));
}

TEST(GameplayInput, EndingHeldControlsCancelsThemAllAtOnce) {
  Mapper m;
  m.press(Key::A);
  m.commands.clear();
  end_held_controls(m.state, false, m.commands);
  EXPECT_EQ(m.commands, (std::vector{cmd(InputKind::kCancel, 0)}));
  // The later release of A sends nothing.
  m.release(Key::A);
  EXPECT_EQ(m.commands.size(), 1u);
  std::vector<InputCommand> none;
  end_held_controls(m.state, false, none);
  EXPECT_TRUE(none.empty());
}

TEST(GameplayInput, TheStickWalksWithItsThresholds) {
  Mapper m;
  m.controller({ControllerEventKind::kAxis, kHorizontalAxis, false, 0.7F, 1});
  EXPECT_EQ(m.commands, (std::vector{cmd(InputKind::kPress, 1)}));
  m.controller({ControllerEventKind::kAxis, kHorizontalAxis, false, 0.4F, 1});
  EXPECT_EQ(m.commands.size(), 1u);
  m.controller({ControllerEventKind::kAxis, kHorizontalAxis, false, 0.25F, 1});
  EXPECT_EQ(m.commands.back(), cmd(InputKind::kRelease, 1));
  // Up on the vertical axis aims up; values outside -1 to 1 are ignored.
  m.controller({ControllerEventKind::kAxis, kVerticalAxis, false, 1.5F, 1});
  m.controller({ControllerEventKind::kAxis, kVerticalAxis, false, 0.9F, 1});
  EXPECT_EQ(m.commands.back(), cmd(InputKind::kPress, 4));
}

TEST(GameplayInput, OneControllerAtATimeUntilItDisconnects) {
  Mapper m;
  m.controller({ControllerEventKind::kButton, 11, true, 0.0F, 1});  // RightTrigger: Charge / fire
  m.controller({ControllerEventKind::kButton, 2, true, 0.0F, 2});   // another controller's South
  EXPECT_EQ(m.commands, (std::vector{cmd(InputKind::kFireKey, 1)}));
  m.controller({ControllerEventKind::kDisconnected, 0, false, 0.0F, 1});
  EXPECT_EQ(m.commands.back(), cmd(InputKind::kCancel, 0));
  EXPECT_EQ(m.state.status, kDisconnectedText);
  m.controller({ControllerEventKind::kButton, 2, true, 0.0F, 2});
  EXPECT_EQ(m.commands.back(), cmd(InputKind::kShortcut, 18));
  EXPECT_EQ(m.state.active_controller, 2u);
}

TEST(GameplayInput, SeventyInputsGiveOneCancelAndTheBurstMessage) {
  Mapper m;
  for (int i = 0; i < 35; ++i) {
    m.press(Key::ArrowUp);
    m.release(Key::ArrowUp);
  }
  const std::vector<StampedInput> stamped = stamp_commands(m.state, m.commands, ControlView{12, 3, 0});
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_EQ(stamped[0], (StampedInput{12, 3, 1, cmd(InputKind::kCancel, 0)}));
  EXPECT_EQ(m.state.status, kBurstText);
}

TEST(GameplayInput, StampingNumbersTheCommandsAndNeedsAView) {
  Mapper m;
  m.press(Key::Space);
  EXPECT_TRUE(stamp_commands(m.state, m.commands, std::nullopt).empty());
  const std::vector<StampedInput> stamped = stamp_commands(m.state, m.commands, ControlView{40, 0, 0});
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_EQ(stamped[0].order, 1u);
  EXPECT_EQ(stamped[0].tick, 40u);
  m.state.command_order = std::numeric_limits<std::uint64_t>::max();
  EXPECT_TRUE(stamp_commands(m.state, m.commands, ControlView{40, 0, 0}).empty());
  EXPECT_EQ(m.state.status, kOrderExhaustedText);
}

}  // namespace
}  // namespace zk::controller_input
