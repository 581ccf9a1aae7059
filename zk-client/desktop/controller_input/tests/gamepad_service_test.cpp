// The controller service over scripted platform gamepads: old input while not listening (a held
// press is dropped, its release still arrives), the reset mark, the poll limit, the PlayStation
// family by name and vendor, rumble's strength and whole periods, the navigation of one owning pad
// with its stick hysteresis and its queue limit, and the service driving the dispatch's navigation.
#include "zk/controller_input/gamepad_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "match_input_fakes.h"
#include "zk/ui_testkit/harness.h"

namespace zk::controller_input {
namespace {

using platform::GamepadEvent;
using platform::GamepadEventKind;
using platform::GamepadInfo;

// Gamepads whose events, clock and pads a test sets.
class ScriptedGamepads final : public platform::Gamepads {
 public:
  std::deque<GamepadEvent> pending{};
  std::uint64_t now = 10;
  std::vector<GamepadInfo> pads{};
  std::vector<std::size_t> limits{};
  std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint32_t>> rumbles{};

  [[nodiscard]] std::vector<GamepadEvent> take_events(std::size_t limit) override {
    limits.push_back(limit);
    std::vector<GamepadEvent> out;
    while (!pending.empty() && out.size() < limit) {
      out.push_back(pending.front());
      pending.pop_front();
    }
    return out;
  }
  [[nodiscard]] std::uint64_t now_ms() const override { return now; }
  [[nodiscard]] std::vector<GamepadInfo> connected_pads() const override { return pads; }
  bool rumble(std::uint64_t pad, std::uint16_t strength, std::uint32_t duration_ms) override {
    rumbles.emplace_back(pad, strength, duration_ms);
    return true;
  }

  void button(std::uint8_t code, bool pressed, std::uint64_t time, std::uint64_t pad = 4) {
    pending.push_back(GamepadEvent{GamepadEventKind::kButton, code, pressed, 0.0F, pad, time});
  }
  void axis(std::uint8_t code, float position, std::uint64_t time, std::uint64_t pad = 4) {
    pending.push_back(GamepadEvent{GamepadEventKind::kAxis, code, false, position, pad, time});
  }
};

struct ServiceUnderTest {
  ScriptedGamepads* pads = nullptr;
  std::unique_ptr<GamepadControllerService> service{};
  ServiceUnderTest() {
    auto scripted = std::make_unique<ScriptedGamepads>();
    pads = scripted.get();
    service = std::make_unique<GamepadControllerService>(std::move(scripted));
  }
};

[[nodiscard]] ControllerEvent button(std::uint8_t code, bool pressed, std::uint64_t pad = 4) {
  return ControllerEvent{ControllerEventKind::kButton, code, pressed, 0.0F, pad};
}
[[nodiscard]] ControllerEvent stick(float value, std::uint64_t pad = 4) {
  return ControllerEvent{ControllerEventKind::kAxis, kVerticalAxis, false, value, pad};
}

TEST(GamepadService, AButtonHeldWhileNotListeningGivesNoPressButItsRelease) {
  ServiceUnderTest s;
  s.pads->button(2, true, 8);
  EXPECT_TRUE(s.service->poll(false).empty());
  // Listening resumes: what happened up to now is old, so only the release arrives.
  s.pads->now = 20;
  s.pads->button(2, false, 15);
  s.pads->axis(kVerticalAxis, 0.9F, 16);
  const std::vector<ControllerEvent> resumed = s.service->poll(true);
  ASSERT_EQ(resumed.size(), 1u);
  EXPECT_EQ(resumed[0].code, 2);
  EXPECT_FALSE(resumed[0].pressed);
  // From then on fresh input arrives whole.
  s.pads->now = 30;
  s.pads->button(2, true, 25);
  s.pads->axis(kVerticalAxis, -0.7F, 26);
  s.pads->pending.push_back(GamepadEvent{GamepadEventKind::kDisconnected, 2, false, 0.0F, 4, 27});
  const std::vector<ControllerEvent> fresh = s.service->poll(true);
  ASSERT_EQ(fresh.size(), 3u);
  EXPECT_TRUE(fresh[0].pressed);
  EXPECT_EQ(fresh[0].controller, 4u);
  EXPECT_EQ(fresh[1].kind, ControllerEventKind::kAxis);
  EXPECT_FLOAT_EQ(fresh[1].axis, -0.7F);
  EXPECT_EQ(fresh[2].kind, ControllerEventKind::kDisconnected);
  EXPECT_EQ(s.pads->limits.back(), kGamepadPollLimit);
}

TEST(GamepadService, AResetMakesEarlierInputOld) {
  ServiceUnderTest s;
  (void)s.service->poll(true);
  (void)s.service->poll(true);
  s.pads->now = 50;
  s.pads->button(6, true, 40);
  s.service->mark_reset();
  s.pads->button(6, false, 45);
  s.pads->button(7, true, 55);
  const std::vector<ControllerEvent> events = s.service->poll(true);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, 6);
  EXPECT_FALSE(events[0].pressed);
  EXPECT_EQ(events[1].code, 7);
  EXPECT_TRUE(events[1].pressed);
}

TEST(GamepadService, ThePlayStationFamilyByNameOrVendor) {
  struct Case {
    std::string name;
    std::optional<std::uint16_t> vendor;
    bool playstation;
  };
  const Case cases[] = {
      {"Wireless Controller", 1356, true},
      {"Sony DualSense Wireless Controller", std::nullopt, true},
      {"DUALSHOCK 4", 0x045E, true},
      {"PS3 Controller", std::nullopt, true},
      {"Xbox Series X Controller", 0x045E, false},
      {"Generic Pad", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pad_uses_playstation_layout(GamepadInfo{7, c.name, c.vendor, 0, false}), c.playstation)
        << c.name;
  }
  ServiceUnderTest s;
  s.pads->pads = {GamepadInfo{3, "Pad", std::nullopt, 0, false},
                  GamepadInfo{4, "Wireless Controller", 1356, 0, false}};
  EXPECT_EQ(s.service->family(4), kPlayStationFamily);
  EXPECT_EQ(s.service->family(3), 0);
  EXPECT_EQ(s.service->family(99), 0);
}

TEST(GamepadService, RumblePlaysWholePeriodsAtACappedStrength) {
  ServiceUnderTest s;
  EXPECT_FALSE(s.service->any_pad_connected());
  EXPECT_FALSE(s.service->any_pad_supports_rumble());
  s.pads->pads = {GamepadInfo{3, "Plain", std::nullopt, 0, false},
                  GamepadInfo{4, "Felt", std::nullopt, 0, true}};
  EXPECT_TRUE(s.service->any_pad_connected());
  EXPECT_TRUE(s.service->any_pad_supports_rumble());
  s.service->rumble(1, 1.5F, 120);
  s.service->rumble(1, 0.5F, 100);
  ASSERT_EQ(s.pads->rumbles.size(), 2u);
  EXPECT_EQ(s.pads->rumbles[0], std::make_tuple(std::uint64_t{4}, std::uint16_t{65'535}, std::uint32_t{150}));
  EXPECT_EQ(s.pads->rumbles[1], std::make_tuple(std::uint64_t{4}, std::uint16_t{32'767}, std::uint32_t{100}));
  // Nothing plays for no strength, no time, a pad without force feedback or no pad at all.
  s.service->rumble(1, 0.0F, 120);
  s.service->rumble(1, std::numeric_limits<float>::quiet_NaN(), 120);
  s.service->rumble(1, 1.0F, 0);
  s.service->rumble(0, 1.0F, 120);
  s.service->rumble(2, 1.0F, 120);
  EXPECT_EQ(s.pads->rumbles.size(), 2u);
}

TEST(GamepadService, OverTheNullGamepadsNothingHappens) {
  GamepadControllerService service(std::make_unique<platform::NullGamepads>());
  EXPECT_TRUE(service.poll(true).empty());
  EXPECT_TRUE(service.poll(false).empty());
  EXPECT_EQ(service.family(1), 0);
  EXPECT_FALSE(service.any_pad_connected());
  EXPECT_FALSE(service.any_pad_supports_rumble());
  service.rumble(0, 1.0F, 100);
}

TEST(GamepadNavigation, TheStickStepsOnceUntilItRestsAgain) {
  NavigationInput nav;
  for (const float v : {0.7F, 0.4F, 0.7F}) navigation_event(nav, stick(v), true);
  EXPECT_EQ(nav.pending, std::vector<NavigationStep>{NavigationStep::kUp});
  EXPECT_EQ(nav.direction, static_cast<std::uint8_t>(NavigationStep::kUp));
  navigation_event(nav, stick(0.2F), true);
  EXPECT_EQ(nav.direction, kNoNavigationDirection);
  navigation_event(nav, stick(0.7F), true);
  navigation_event(nav, stick(-0.65F), true);
  EXPECT_EQ(nav.pending,
            (std::vector<NavigationStep>{NavigationStep::kUp, NavigationStep::kUp, NavigationStep::kDown}));
  // Values outside the stick's range are ignored.
  navigation_event(nav, stick(std::numeric_limits<float>::infinity()), true);
  navigation_event(nav, stick(1.5F), true);
  EXPECT_EQ(nav.pending.size(), 3u);
}

TEST(GamepadNavigation, ButtonsStepAndTheDirectionsHold) {
  NavigationInput nav;
  navigation_event(nav, button(2, true), true);  // South activates without holding
  EXPECT_EQ(nav.direction, kNoNavigationDirection);
  navigation_event(nav, button(0, true), true);  // D-pad down holds
  navigation_event(nav, button(0, true), true);  // a second press while held is ignored
  EXPECT_EQ(nav.pending, (std::vector<NavigationStep>{NavigationStep::kActivate, NavigationStep::kDown}));
  EXPECT_EQ(nav.direction, static_cast<std::uint8_t>(NavigationStep::kDown));
  nav.hold = 12;
  navigation_event(nav, button(0, false), true);
  EXPECT_EQ(nav.direction, kNoNavigationDirection);
  EXPECT_EQ(nav.hold, 0);
  // A button that is no navigation step does nothing but take the owner.
  NavigationInput other;
  navigation_event(other, button(12, true, 9), true);
  EXPECT_EQ(other.controller, std::optional<std::uint64_t>{9});
  EXPECT_TRUE(other.pending.empty());
}

TEST(GamepadNavigation, OnePadOwnsTheNavigationUntilItDisconnects) {
  NavigationInput nav;
  navigation_event(nav, stick(0.3F, 5), true);  // not far enough to take the navigation
  EXPECT_FALSE(nav.controller.has_value());
  navigation_event(nav, button(1, true, 4), true);
  navigation_event(nav, button(0, true, 5), true);
  EXPECT_EQ(nav.pending, std::vector<NavigationStep>{NavigationStep::kUp});
  navigation_event(nav, ControllerEvent{ControllerEventKind::kDisconnected, 2, false, 0.0F, 5}, true);
  EXPECT_EQ(nav.controller, std::optional<std::uint64_t>{4});
  navigation_event(nav, ControllerEvent{ControllerEventKind::kDisconnected, 2, false, 0.0F, 4}, true);
  EXPECT_FALSE(nav.controller.has_value());
  EXPECT_TRUE(nav.pending.empty());
  EXPECT_EQ(nav.pressed, 0);
  navigation_event(nav, button(0, true, 5), true);
  EXPECT_EQ(nav.controller, std::optional<std::uint64_t>{5});
  EXPECT_EQ(nav.pending, std::vector<NavigationStep>{NavigationStep::kDown});
}

TEST(GamepadNavigation, TheSeventeenthStepIsDroppedAndNothingQueuesWhileNotListening) {
  NavigationInput nav;
  for (int i = 0; i < 17; ++i) {
    navigation_event(nav, button(3, true), true);
    navigation_event(nav, button(3, false), true);
  }
  EXPECT_EQ(nav.pending.size(), kNavigationPendingLimit);
  navigation_event(nav, button(1, true), false);
  EXPECT_TRUE(nav.pending.empty());
  EXPECT_EQ(nav.direction, static_cast<std::uint8_t>(NavigationStep::kUp));
  // The press was noted, so listening again does not make a held button step twice.
  navigation_event(nav, button(1, true), true);
  EXPECT_TRUE(nav.pending.empty());
}

TEST(GamepadService, AHeldDPadDrivesTheDispatchsNavigation) {
  ui_testkit::UiHarness harness{[](ui::Ui&) {}};
  testing::DispatchRuntime runtime;
  testing::FakeMatchInputDesktop desktop;
  desktop.runtime = &runtime;
  desktop.shell = kShellSettingsPage;
  ServiceUnderTest s;
  ScriptedGamepads& pads = *s.pads;
  desktop.fields.controller = std::move(s.service);
  std::vector<int> tabs;
  for (int f = 0; f <= 31; ++f) {
    pads.now += 16;
    if (f == 1) pads.button(0, true, pads.now - 1);
    ui::FrameInput input;
    dispatch_desktop_input(desktop, harness.context(), input);
    if (!input.events.empty() && input.events[0].key == ui::Key::Tab && input.events[0].pressed)
      tabs.push_back(f);
  }
  // Off the modern menu a step down is Tab: at once, then at the 20th frame of the hold and every fifth.
  EXPECT_EQ(tabs, (std::vector<int>{1, 20, 25, 30}));
  EXPECT_EQ(desktop.fields.navigation.controller, std::optional<std::uint64_t>{4});
}

}  // namespace
}  // namespace zk::controller_input
