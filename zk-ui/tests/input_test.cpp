// Keys and their names, shortcut matching with consume_key, and the input state that a frame's
// events build.
#include <gtest/gtest.h>

#include <string>

#include "zk/ui/input.h"

namespace {

using namespace zk::ui;

constexpr std::uint8_t k(Key key) {
  return static_cast<std::uint8_t>(key);
}

TEST(Keys, NamesCoverTheTable) {
  EXPECT_EQ(key_name(Key::ArrowDown), "ArrowDown");
  EXPECT_EQ(key_name(Key::Quote), "Quote");
  EXPECT_EQ(key_name(Key::Num0), "0");
  EXPECT_EQ(key_name(Key::A), "A");
  EXPECT_EQ(key_name(Key::F20), "F20");
  EXPECT_EQ(k(Key::F20), 88);
  for (std::uint8_t i = 0; i < kKeyCount; ++i) {
    EXPECT_EQ(key_from_name(key_name(static_cast<Key>(i))), i) << int(i);
  }
}

TEST(Keys, NamesFoldAsciiCaseAndAliasesAreExact) {
  struct Case {
    std::string name;
    std::uint8_t key;
  };
  const Case cases[] = {
      {"escape", 4},
      {"ESCAPE", 4},
      {"Escape", 4},
      {"f12", 80},
      {"a", 43},
      {"up", kNoKey},
      {"Up", 3},
      {"arrowup", 3},
      {"Down", 0},
      {"Left", 1},
      {"Right", 2},
      {"+", 29},
      {"Plus", 29},
      {"Return", 7},
      {"return", kNoKey},
      {"", kNoKey},
      {"'", 32},
      {",", 19},
      {"-", 27},
      {".", 28},
      {"/", 21},
      {":", 18},
      {";", 31},
      {"=", 30},
      {"?", 23},
      {"[", 24},
      {"]", 25},
      {"\\", 20},
      {"`", 26},
      {"|", 22},
      {"questionmark", 23},
      {"ArrowDownArrowDown", kNoKey},
      {"0123456789abcdef", kNoKey},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_name(c.name), c.key) << c.name;
}

InputState with_events(std::vector<InputEvent> events) {
  InputState input;
  FrameInput frame;
  frame.events = std::move(events);
  begin_input_frame(input, std::move(frame));
  return input;
}

Modifiers mods(bool alt, bool ctrl, bool shift, bool mac_cmd, bool command) {
  return Modifiers{alt, ctrl, shift, mac_cmd, command};
}

TEST(ConsumeKey, ShiftMustMatch) {
  Modifiers ctrl{};
  ctrl.ctrl = true;
  Modifiers ctrl_shift = ctrl;
  ctrl_shift.shift = true;
  InputState input = with_events(
      {InputEvent::key_event(Key::S, true, ctrl), InputEvent::key_event(Key::S, true, ctrl_shift)});
  EXPECT_EQ(consume_key(input, ctrl, Key::S), 1U);
  ASSERT_EQ(input.events.size(), 1U);
  EXPECT_TRUE(input.events[0].modifiers.shift);
}

TEST(ConsumeKey, NoModifiersRefusesCtrl) {
  Modifiers ctrl{};
  ctrl.ctrl = true;
  InputState input = with_events({InputEvent::key_event(Key::S, true, ctrl)});
  EXPECT_EQ(consume_key(input, Modifiers{}, Key::S), 0U);
  EXPECT_EQ(input.events.size(), 1U);
}

TEST(ConsumeKey, RepeatsCountReleasesDoNot) {
  InputState input =
      with_events({InputEvent::key_event(Key::F1, true), InputEvent::key_event(Key::F1, true, {}, true),
                   InputEvent::key_event(Key::F1, false), InputEvent::key_event(Key::F2, true)});
  EXPECT_EQ(consume_key(input, Modifiers{}, Key::F1), 2U);
  ASSERT_EQ(input.events.size(), 2U);
  EXPECT_FALSE(input.events[0].pressed);
  EXPECT_EQ(input.events[1].key, Key::F2);
  InputState empty;
  EXPECT_EQ(consume_key(empty, Modifiers{}, Key::F1), 0U);
}

TEST(ConsumeKey, CommandFlagRules) {
  struct Case {
    Modifiers wanted;
    Modifiers held;
    bool matches;
  };
  const Case cases[] = {
      {mods(0, 1, 0, 0, 1), mods(0, 1, 0, 0, 1), true},  {mods(0, 1, 0, 0, 1), mods(0, 1, 0, 0, 0), false},
      {mods(0, 1, 0, 1, 1), mods(0, 1, 0, 0, 1), false}, {mods(0, 1, 0, 1, 1), mods(0, 1, 0, 1, 1), true},
      {mods(0, 1, 0, 1, 0), mods(0, 1, 0, 1, 0), true},  {mods(0, 1, 0, 1, 0), mods(0, 1, 0, 0, 1), false},
      {mods(0, 1, 0, 0, 0), mods(0, 1, 0, 1, 1), true},  {mods(0, 1, 0, 0, 0), mods(0, 0, 0, 0, 1), false},
      {mods(0, 0, 0, 0, 1), mods(0, 1, 0, 0, 1), true},  {mods(0, 0, 0, 1, 1), mods(0, 0, 0, 0, 1), false},
      {mods(0, 0, 0, 1, 0), mods(0, 1, 0, 1, 1), true},  {mods(0, 0, 0, 1, 0), mods(0, 1, 0, 0, 0), false},
      {mods(0, 0, 0, 0, 0), mods(0, 0, 0, 1, 0), false}, {mods(1, 0, 0, 0, 0), mods(0, 0, 0, 0, 0), false},
      {mods(1, 0, 1, 0, 0), mods(1, 0, 1, 0, 0), true},
  };
  int row = 0;
  for (const Case& c : cases) {
    InputState input = with_events({InputEvent::key_event(Key::Z, true, c.held)});
    EXPECT_EQ(consume_key(input, c.wanted, Key::Z), c.matches ? 1U : 0U) << "row " << row;
    ++row;
  }
}

TEST(InputFrame, EventsBuildThePointerButtonsKeysAndWheel) {
  InputState input;
  FrameInput first;
  first.screen_rect = Rect{{0, 0}, {800, 600}};
  first.time = 2.0;
  first.events = {InputEvent::pointer_moved({10, 20}),
                  InputEvent::pointer_button({11, 21}, PointerButton::Primary, true),
                  InputEvent::pointer_button({11, 21}, PointerButton::Secondary, true),
                  InputEvent::pointer_button({11, 21}, PointerButton::Secondary, false),
                  InputEvent::key_event(Key::A, true),
                  InputEvent::wheel({0, 2}, WheelUnit::Line),
                  InputEvent::wheel({0, 1}, WheelUnit::Page),
                  InputEvent::wheel({3, 0}, WheelUnit::Point)};
  begin_input_frame(input, std::move(first));
  EXPECT_EQ(input.pointer, (Vec2{11, 21}));
  EXPECT_EQ(input.press_origin, (Vec2{11, 21}));
  EXPECT_EQ(input.buttons_down, 0b01);
  EXPECT_EQ(input.buttons_pressed, 0b11);
  EXPECT_EQ(input.buttons_released, 0b10);
  EXPECT_TRUE(input.keys_down.contains(Key::A));
  EXPECT_EQ(input.raw_scroll, (Vec2{3, 48 + 600}));
  EXPECT_EQ(input.smooth_scroll, input.raw_scroll);
  EXPECT_EQ(input.time, 2.0);
  EXPECT_EQ(input.events.size(), 8U);
  EXPECT_EQ(input.frame.events.size(), 8U);

  FrameInput second;
  second.time_step = 0.5F;
  second.events = {InputEvent::key_event(Key::A, false), InputEvent::pointer_gone()};
  begin_input_frame(input, std::move(second));
  EXPECT_EQ(input.previous_pointer, (Vec2{11, 21}));
  EXPECT_FALSE(input.pointer);
  EXPECT_EQ(input.buttons_down, 0b01);  // still held
  EXPECT_EQ(input.buttons_pressed, 0);
  EXPECT_FALSE(input.keys_down.contains(Key::A));
  EXPECT_EQ(input.raw_scroll, (Vec2{0, 0}));
  EXPECT_EQ(input.time, 2.5);
  EXPECT_EQ(input.screen_rect, (Rect{{0, 0}, {800, 600}}));  // kept without a new one
}

TEST(InputFrame, FocusLossReleasesKeysAndButtons) {
  InputState input;
  FrameInput first;
  first.events = {InputEvent::key_event(Key::B, true),
                  InputEvent::pointer_button({1, 1}, PointerButton::Primary, true)};
  begin_input_frame(input, std::move(first));
  FrameInput second;
  second.events = {InputEvent::window_focus(false)};
  begin_input_frame(input, std::move(second));
  EXPECT_FALSE(input.focused);
  EXPECT_TRUE(input.keys_down.empty());
  EXPECT_EQ(input.buttons_down, 0);
}

}  // namespace
