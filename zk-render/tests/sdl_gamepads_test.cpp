// SDL's game controllers behind the gamepad seam, driven headless by SDL's virtual joysticks: a pad
// attached before and after the backend opens, every mapped button, the left stick with its
// vertical axis turned, the triggers as buttons, the buttons and axes that give nothing, a
// detachment, rumble on a pad with and without force feedback, and a plain joystick that becomes a
// game controller through a mapping of SDL's mapping database.
#include "zk/render/sdl_gamepads.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zk::render {
namespace {

using platform::GamepadAxis;
using platform::GamepadButton;
using platform::GamepadEvent;
using platform::GamepadEventKind;

struct RumbleLog {
  int calls = 0;
  Uint16 low = 0;
  Uint16 high = 0;
};

int SDLCALL log_rumble(void* userdata, Uint16 low, Uint16 high) {
  auto& log = *static_cast<RumbleLog*>(userdata);
  ++log.calls;
  log.low = low;
  log.high = high;
  return 0;
}

// A virtual game controller with every standard button and axis.
class VirtualPad {
 public:
  explicit VirtualPad(const char* name, Uint16 vendor, RumbleLog* rumble = nullptr) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = 0x0CE6;
    desc.name = name;
    if (rumble != nullptr) {
      desc.userdata = rumble;
      desc.Rumble = &log_rumble;
    }
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index_, 0) << SDL_GetError();
    // The backend opens the controller; the test drives it through its own joystick handle.
    joystick_ = SDL_JoystickOpen(index_);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    id_ = SDL_JoystickInstanceID(joystick_);
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;
  ~VirtualPad() { detach(); }

  void button(SDL_GameControllerButton b, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0), 0) << SDL_GetError();
  }
  void axis(SDL_GameControllerAxis a, Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, a, value), 0) << SDL_GetError();
  }
  void detach() {
    if (joystick_ == nullptr) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id_) SDL_JoystickDetachVirtual(index);
    }
  }
  [[nodiscard]] std::uint64_t id() const { return static_cast<std::uint64_t>(id_); }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

class SdlGamepadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // An SDL built without its virtual joystick driver cannot stand in for a pad.
    SDL_VirtualJoystickDesc probe;
    SDL_zero(probe);
    probe.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    probe.nbuttons = 1;
    const int index = SDL_JoystickAttachVirtualEx(&probe);
    if (index < 0) GTEST_SKIP() << "this SDL has no virtual joysticks: " << SDL_GetError();
    SDL_JoystickDetachVirtual(index);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    gamepads_.reset();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  platform::Gamepads& open() {
    auto opened = open_sdl_gamepads();
    EXPECT_TRUE(opened.has_value()) << opened.error();
    gamepads_ = std::move(*opened);
    return *gamepads_;
  }
  // The events of one update, without the stick's resting positions that attachment and
  // detachment report.
  std::vector<GamepadEvent> take(std::size_t limit = 64) {
    std::vector<GamepadEvent> events = gamepads_->take_events(limit);
    std::erase_if(events, [](const GamepadEvent& e) {
      return e.kind == GamepadEventKind::kAxis && e.position == 0.0F;
    });
    return events;
  }

  std::unique_ptr<platform::Gamepads> gamepads_;
};

[[nodiscard]] GamepadEvent button_event(GamepadButton b, bool pressed, std::uint64_t pad) {
  return GamepadEvent{GamepadEventKind::kButton, static_cast<std::uint8_t>(b), pressed, 0.0F, pad, 0};
}

[[nodiscard]] std::vector<GamepadEvent> without_times(std::vector<GamepadEvent> events) {
  for (GamepadEvent& e : events) e.time_ms = 0;
  return events;
}

TEST_F(SdlGamepadsTest, EveryStandardButtonReachesItsNumber) {
  VirtualPad pad("Test Pad", 0x045E);
  platform::Gamepads& gamepads = open();
  (void)take();
  const std::pair<SDL_GameControllerButton, GamepadButton> mapped[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, GamepadButton::kDpadDown},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, GamepadButton::kDpadUp},
      {SDL_CONTROLLER_BUTTON_A, GamepadButton::kSouth},
      {SDL_CONTROLLER_BUTTON_B, GamepadButton::kEast},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, GamepadButton::kDpadLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GamepadButton::kDpadRight},
      {SDL_CONTROLLER_BUTTON_Y, GamepadButton::kNorth},
      {SDL_CONTROLLER_BUTTON_X, GamepadButton::kWest},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GamepadButton::kLeftShoulder},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, GamepadButton::kRightShoulder},
      {SDL_CONTROLLER_BUTTON_START, GamepadButton::kStart},
      {SDL_CONTROLLER_BUTTON_BACK, GamepadButton::kSelect},
  };
  for (const auto& [sdl, standard] : mapped) {
    pad.button(sdl, true);
    EXPECT_EQ(without_times(take()), std::vector{button_event(standard, true, pad.id())}) << int{sdl};
    pad.button(sdl, false);
    EXPECT_EQ(without_times(take()), std::vector{button_event(standard, false, pad.id())}) << int{sdl};
  }
  // The guide button and the stick presses give nothing.
  for (const SDL_GameControllerButton sdl :
       {SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK}) {
    pad.button(sdl, true);
    pad.button(sdl, false);
    EXPECT_TRUE(take().empty()) << int{sdl};
  }
  EXPECT_EQ(gamepads.connected_pads().size(), 1u);
}

TEST_F(SdlGamepadsTest, TheLeftStickGivesItsTwoAxesWithUpPositive) {
  VirtualPad pad("Test Pad", 0x045E);
  open();
  (void)take();
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32'768);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 16'384);
  // SDL reports the axes of one update in its own order; each is told by its code.
  std::vector<GamepadEvent> events = take();
  ASSERT_EQ(events.size(), 2u);
  std::ranges::sort(events, {}, &GamepadEvent::code);
  EXPECT_EQ(events[0].kind, GamepadEventKind::kAxis);
  EXPECT_EQ(events[0].code, static_cast<std::uint8_t>(GamepadAxis::kLeftVertical));
  EXPECT_FLOAT_EQ(events[0].position, 1.0F);  // pushed fully up, clamped
  EXPECT_EQ(events[1].code, static_cast<std::uint8_t>(GamepadAxis::kLeftHorizontal));
  EXPECT_NEAR(events[1].position, 0.5F, 1e-4F);
  EXPECT_EQ(events[1].pad, pad.id());
  // The right stick gives nothing.
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 30'000);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, -30'000);
  EXPECT_TRUE(take().empty());
}

// The raw value of a virtual joystick axis that SDL's default virtual mapping reads as the trigger
// pull `value` (0 to 32767): the mapping spreads the joystick's whole range over the trigger's,
// (raw + 32768) / 2 rounded down.
[[nodiscard]] Sint16 trigger_raw(int value) {
  return static_cast<Sint16>(std::clamp(2 * value - 32'767, -32'768, 32'767));
}

TEST_F(SdlGamepadsTest, TheTriggersAreButtonsWithTwoThresholds) {
  VirtualPad pad("Test Pad", 0x045E);
  open();
  // The triggers rest at 0.
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, trigger_raw(0));
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, trigger_raw(0));
  (void)take();
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, trigger_raw(kTriggerPressValue - 1));
  EXPECT_TRUE(take().empty());
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, trigger_raw(kTriggerPressValue));
  EXPECT_EQ(without_times(take()), std::vector{button_event(GamepadButton::kRightTrigger, true, pad.id())});
  // Easing between the thresholds keeps it held.
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, trigger_raw(kTriggerReleaseValue));
  EXPECT_TRUE(take().empty());
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, trigger_raw(kTriggerReleaseValue - 1));
  EXPECT_EQ(without_times(take()), std::vector{button_event(GamepadButton::kRightTrigger, false, pad.id())});
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, trigger_raw(32'767));
  EXPECT_EQ(without_times(take()), std::vector{button_event(GamepadButton::kLeftTrigger, true, pad.id())});
}

TEST_F(SdlGamepadsTest, PadsAreOpenedAsTheyAttachAndReportedAsTheyDetach) {
  platform::Gamepads& gamepads = open();
  EXPECT_TRUE(gamepads.connected_pads().empty());
  VirtualPad first("First Pad", 0x045E);
  VirtualPad second("DualSense Wireless Controller", 1356);
  (void)take();
  const std::vector<platform::GamepadInfo> pads = gamepads.connected_pads();
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[0].pad, first.id());
  EXPECT_EQ(pads[0].name, "First Pad");
  EXPECT_EQ(pads[1].vendor, std::optional<std::uint16_t>{1356});
  second.button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(without_times(take()), std::vector{button_event(GamepadButton::kSouth, true, second.id())});
  second.detach();
  // The held button is let go before the pad goes.
  const std::vector<GamepadEvent> events = without_times(take());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], button_event(GamepadButton::kSouth, false, second.id()));
  EXPECT_EQ(events[1], (GamepadEvent{GamepadEventKind::kDisconnected, 2, false, 0.0F, second.id(), 0}));
  ASSERT_EQ(gamepads.connected_pads().size(), 1u);
  EXPECT_EQ(gamepads.connected_pads()[0].pad, first.id());
}

TEST_F(SdlGamepadsTest, EventsBeyondTheLimitWaitForTheNextCall) {
  VirtualPad pad("Test Pad", 0x045E);
  open();
  (void)take();
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  pad.button(SDL_CONTROLLER_BUTTON_B, true);
  pad.button(SDL_CONTROLLER_BUTTON_X, true);
  SDL_GameControllerUpdate();
  EXPECT_EQ(without_times(take(2)), (std::vector{button_event(GamepadButton::kSouth, true, pad.id()),
                                                 button_event(GamepadButton::kEast, true, pad.id())}));
  EXPECT_EQ(without_times(take(2)), std::vector{button_event(GamepadButton::kWest, true, pad.id())});
}

// More motion than the backend keeps between two polls, as a pad gives while the program is busy:
// the stick still ends where the pad left it, and a release that comes after the storm still ends
// the press.
TEST_F(SdlGamepadsTest, AStormOfMotionKeepsTheLatestPositionAndEveryRelease) {
  VirtualPad pad("Test Pad", 0x045E);
  platform::Gamepads& gamepads = open();
  (void)take();
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  SDL_GameControllerUpdate();
  for (int i = 0; i < 5'000; ++i) {
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(i % 2 == 0 ? 1'000 : 2'000));
    SDL_GameControllerUpdate();
  }
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 16'384);
  SDL_GameControllerUpdate();
  std::vector<GamepadEvent> events;
  for (int poll = 0; poll < 200; ++poll) {
    const std::vector<GamepadEvent> taken = gamepads.take_events(64);
    if (taken.empty()) break;
    events.insert(events.end(), taken.begin(), taken.end());
  }
  ASSERT_FALSE(events.empty());
  EXPECT_LE(events.size(), 4'096u + 256u);
  EXPECT_EQ(without_times({events.front()}),
            std::vector{button_event(GamepadButton::kSouth, true, pad.id())});
  const auto release = std::ranges::find_if(
      events, [](const GamepadEvent& e) { return e.kind == GamepadEventKind::kButton && !e.pressed; });
  ASSERT_NE(release, events.end()) << "the release was lost";
  EXPECT_EQ(release->code, static_cast<std::uint8_t>(GamepadButton::kSouth));
  const auto last_motion = std::ranges::find_if(events.rbegin(), events.rend(), [](const GamepadEvent& e) {
    return e.kind == GamepadEventKind::kAxis &&
           e.code == static_cast<std::uint8_t>(GamepadAxis::kLeftHorizontal);
  });
  ASSERT_NE(last_motion, events.rend());
  EXPECT_NEAR(last_motion->position, 0.5F, 1e-4F);
}

TEST_F(SdlGamepadsTest, RumblePlaysOnPadsWithForceFeedbackOnly) {
  RumbleLog log;
  VirtualPad felt("Rumble Pad", 0x045E, &log);
  VirtualPad plain("Plain Pad", 0x045E);
  platform::Gamepads& gamepads = open();
  (void)take();
  const std::vector<platform::GamepadInfo> pads = gamepads.connected_pads();
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_TRUE(pads[0].rumble);
  EXPECT_FALSE(pads[1].rumble);
  EXPECT_TRUE(gamepads.rumble(felt.id(), 40'000, 150));
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.low, 40'000);
  EXPECT_EQ(log.high, 40'000);
  EXPECT_FALSE(gamepads.rumble(plain.id(), 40'000, 150));
  EXPECT_FALSE(gamepads.rumble(9'999, 40'000, 150));
}

// A joystick that is no game controller of its own: four buttons and two axes in an order of its
// maker's, which a mapping string gives the standard layout.
TEST_F(SdlGamepadsTest, APlainJoystickIsReadThroughItsMapping) {
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  desc.naxes = 2;
  desc.nbuttons = 4;
  desc.vendor_id = 0x1234;
  desc.product_id = 0x0042;
  desc.name = "Plain Stick";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  char guid[64] = {};
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
  // Raw button 2 is South, 0 East, 3 the D-pad's down and 1 its up; raw axis 0 is the stick's
  // vertical axis (growing downwards, as SDL's do) and raw axis 1 its horizontal one.
  const std::string mapping =
      std::string(guid) + ",Mapped Stick,a:b2,b:b0,dpdown:b3,dpup:b1,lefty:a0,leftx:a1,";
  ASSERT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
  ASSERT_EQ(SDL_IsGameController(index), SDL_TRUE);
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  const auto id = static_cast<std::uint64_t>(SDL_JoystickInstanceID(joystick));

  platform::Gamepads& gamepads = open();
  (void)take();
  ASSERT_EQ(gamepads.connected_pads().size(), 1u);
  EXPECT_EQ(gamepads.connected_pads()[0].name, "Mapped Stick");
  EXPECT_EQ(gamepads.connected_pads()[0].vendor, std::optional<std::uint16_t>{0x1234});
  const std::pair<int, GamepadButton> raw_buttons[] = {{2, GamepadButton::kSouth},
                                                       {0, GamepadButton::kEast},
                                                       {3, GamepadButton::kDpadDown},
                                                       {1, GamepadButton::kDpadUp}};
  for (const auto& [raw, standard] : raw_buttons) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, raw, 1), 0) << SDL_GetError();
    EXPECT_EQ(without_times(take()), std::vector{button_event(standard, true, id)}) << raw;
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, raw, 0), 0) << SDL_GetError();
    EXPECT_EQ(without_times(take()), std::vector{button_event(standard, false, id)}) << raw;
  }
  // Pushed away from the player the stick reads up, which is positive.
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, 0, -32'768), 0) << SDL_GetError();
  const std::vector<GamepadEvent> pushed = take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].code, static_cast<std::uint8_t>(GamepadAxis::kLeftVertical));
  EXPECT_FLOAT_EQ(pushed[0].position, 1.0F);
  EXPECT_EQ(pushed[0].pad, id);
  // Events carry SDL's clock, which is also the backend's.
  EXPECT_LE(pushed[0].time_ms, gamepads.now_ms());
  SDL_JoystickClose(joystick);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == static_cast<SDL_JoystickID>(id)) SDL_JoystickDetachVirtual(i);
  }
  const std::vector<GamepadEvent> gone = without_times(take());
  ASSERT_FALSE(gone.empty());
  EXPECT_EQ(gone.back(), (GamepadEvent{GamepadEventKind::kDisconnected, 2, false, 0.0F, id, 0}));
  EXPECT_TRUE(gamepads.connected_pads().empty());
}

TEST(SdlGamepadMapping, TheTableOfButtonsAndAxes) {
  EXPECT_EQ(standard_button(SDL_CONTROLLER_BUTTON_BACK), GamepadButton::kSelect);
  EXPECT_EQ(standard_button(SDL_CONTROLLER_BUTTON_PADDLE1), std::nullopt);
  EXPECT_EQ(standard_button(SDL_CONTROLLER_BUTTON_MISC1), std::nullopt);
  EXPECT_EQ(standard_button(SDL_CONTROLLER_BUTTON_TOUCHPAD), std::nullopt);
  EXPECT_EQ(standard_axis(SDL_CONTROLLER_AXIS_LEFTY), GamepadAxis::kLeftVertical);
  EXPECT_EQ(standard_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), std::nullopt);
  EXPECT_FLOAT_EQ(standard_axis_position(GamepadAxis::kLeftVertical, 32'767), -1.0F);
  EXPECT_FLOAT_EQ(standard_axis_position(GamepadAxis::kLeftHorizontal, -32'768), -1.0F);
  EXPECT_FLOAT_EQ(standard_axis_position(GamepadAxis::kLeftHorizontal, 0), 0.0F);
}

}  // namespace
}  // namespace zk::render
