// The gamepad input and the controller service over scripted platform gamepads: opening, old input
// while not listening (a held press is dropped, its release still arrives), the reset mark, the poll
// limit, the PlayStation family by name and vendor, rumble's strength and whole periods, pads
// attached and detached while the program runs, the navigation of one owning pad with its stick
// hysteresis, hold-to-repeat and queue limit frame by frame, and the service driving the dispatch's
// navigation.
#include "zk/controller_input/gamepad_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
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
  // Starts at 10 rather than 0, so that a test can stamp an event before the clock's first
  // reading, as the first test does with 8.
  std::uint64_t now = 10;
  std::vector<GamepadInfo> pads{};
  // Every limit that was asked for, in order, so a test can check how many events the code under
  // test wants at most per poll.
  std::vector<std::size_t> limits{};
  std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint32_t>> rumbles{};

  [[nodiscard]] std::vector<GamepadEvent> take_events(std::size_t limit) override {
    limits.push_back(limit);
    std::vector<GamepadEvent> out;
    // Hands out events oldest first and leaves those beyond the limit queued for the next call.
    // Their times are not looked at: dropping old input is up to the code under test.
    while (!pending.empty() && out.size() < limit) {
      out.push_back(pending.front());
      pending.pop_front();
    }
    return out;
  }
  [[nodiscard]] std::uint64_t now_ms() const override { return now; }
  [[nodiscard]] std::vector<GamepadInfo> connected_pads() const override { return pads; }
  bool rumble(std::uint64_t pad, std::uint16_t strength, std::uint32_t duration_ms) override {
    // Records the call and reports success, whatever the pad. Whether a pad can rumble has to be
    // decided before this call, from `pads`.
    rumbles.emplace_back(pad, strength, duration_ms);
    return true;
  }

  // Only queues the event; it arrives with the next poll. The time is free and may lie before or
  // after `now`.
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
    // The address is taken before ownership moves to the service. The object itself does not move,
    // so `pads` stays valid for as long as the service lives, even when the service pointer is
    // handed on to another owner.
    pads = scripted.get();
    service = std::make_unique<GamepadControllerService>(std::move(scripted));
  }
};

// An event in the form the navigation gets it, without a time: old input has been sorted out
// before this stage.
[[nodiscard]] ControllerEvent button(std::uint8_t code, bool pressed, std::uint64_t pad = 4) {
  return ControllerEvent{ControllerEventKind::kButton, code, pressed, 0.0F, pad};
}
// Positive values of the vertical axis mean up and negative ones down.
[[nodiscard]] ControllerEvent stick(float value, std::uint64_t pad = 4) {
  return ControllerEvent{ControllerEventKind::kAxis, kVerticalAxis, false, value, pad};
}

TEST(GamepadService, AButtonHeldWhileNotListeningGivesNoPressButItsRelease) {
  ServiceUnderTest s;
  s.pads->button(2, true, 8);
  // Polling while not listening returns nothing and still takes the press out of the queue, so it
  // cannot turn up later.
  EXPECT_TRUE(s.service->poll(false).empty());
  // Listening resumes: what happened up to now is old, so only the release arrives.
  s.pads->now = 20;
  s.pads->button(2, false, 15);
  s.pads->axis(kVerticalAxis, 0.9F, 16);
  // This poll follows one that was not listening, so everything up to the clock's 20 counts as
  // old. The axis at 16 is dropped, but the release at 15 passes: a receiver that had seen the
  // press earlier would otherwise hold the button forever.
  const std::vector<ControllerEvent> resumed = s.service->poll(true);
  ASSERT_EQ(resumed.size(), 1u);
  EXPECT_EQ(resumed[0].code, 2);
  EXPECT_FALSE(resumed[0].pressed);
  // From then on fresh input arrives whole.
  s.pads->now = 30;
  s.pads->button(2, true, 25);
  s.pads->axis(kVerticalAxis, -0.7F, 26);
  s.pads->pending.push_back(GamepadEvent{GamepadEventKind::kDisconnected, 2, false, 0.0F, 4, 27});
  // The previous poll was listening, so the mark stays at 20 and the events at 25, 26 and 27 all
  // pass, though the clock already reads 30.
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
  // Sets the mark to the clock's 50. The press at 40 is old and dropped, the release at 45 is old
  // but passes as a release, and the press at 55 is fresh. That leaves two of the three events.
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
  // Either sign is enough: vendor 1356 with a neutral name, or a telling name with no vendor or
  // with a different one, as in the DUALSHOCK row. With neither sign the answer is no.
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
  // `family` looks a pad up by its id, not by its place in the list. An id that is not connected
  // gives 0, the same as a pad of no known family.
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
  // The first argument is a place in the list of pads: 1 is the second pad, whose id is 4.
  // Strength 1.5 is capped to 1 and gives 65535, and 120 ms is rounded up to three periods of 50
  // ms, 150 ms.
  s.service->rumble(1, 1.5F, 120);
  s.service->rumble(1, 0.5F, 100);
  ASSERT_EQ(s.pads->rumbles.size(), 2u);
  EXPECT_EQ(s.pads->rumbles[0], std::make_tuple(std::uint64_t{4}, std::uint16_t{65'535}, std::uint32_t{150}));
  // Half strength is 0.5 * 65535 = 32767.5, cut to 32767. A duration of 100 ms is already two
  // whole periods and stays as it is.
  EXPECT_EQ(s.pads->rumbles[1], std::make_tuple(std::uint64_t{4}, std::uint16_t{32'767}, std::uint32_t{100}));
  // Nothing plays for no strength, no time, a pad without force feedback or no pad at all.
  s.service->rumble(1, 0.0F, 120);
  s.service->rumble(1, std::numeric_limits<float>::quiet_NaN(), 120);
  s.service->rumble(1, 1.0F, 0);
  // Place 0 is the pad without force feedback, and place 2 lies past the end of the two pads.
  // Neither request is passed to another pad.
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
  // There is nothing to look at afterwards; the call must simply return with no pad at place 0.
  service.rumble(0, 1.0F, 100);
}

TEST(GamepadNavigation, TheStickStepsOnceUntilItRestsAgain) {
  NavigationInput nav;
  // The first 0.7 steps up and holds the direction. At 0.4 the stick has not come back far enough
  // to release it, so the second 0.7 counts as the same push. Without that gap a stick trembling
  // around one threshold would step again and again.
  for (const float v : {0.7F, 0.4F, 0.7F}) navigation_event(nav, stick(v), true);
  EXPECT_EQ(nav.pending, std::vector<NavigationStep>{NavigationStep::kUp});
  EXPECT_EQ(nav.direction, static_cast<std::uint8_t>(NavigationStep::kUp));
  // At 0.2 the stick counts as at rest and the direction is let go, so the next push steps again.
  navigation_event(nav, stick(0.2F), true);
  EXPECT_EQ(nav.direction, kNoNavigationDirection);
  navigation_event(nav, stick(0.7F), true);
  // Crossing from up straight to down steps at once: the opposite direction needs no rest in
  // between.
  navigation_event(nav, stick(-0.65F), true);
  EXPECT_EQ(nav.pending,
            (std::vector<NavigationStep>{NavigationStep::kUp, NavigationStep::kUp, NavigationStep::kDown}));
  // Values outside the stick's range are ignored.
  navigation_event(nav, stick(std::numeric_limits<float>::infinity()), true);
  // Down is held at this point, so if 1.5 were cut to 1 it would count as a push up and add a
  // fourth step.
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
  // Puts the hold counter in the middle of a hold by hand, so that the release can be seen setting
  // it back to 0. A count left over would make the next hold repeat too early.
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
  // Any button press takes the navigation for its pad, here pad 4. The press of pad 5 that follows
  // is ignored entirely and does not queue for later.
  navigation_event(nav, button(1, true, 4), true);
  navigation_event(nav, button(0, true, 5), true);
  EXPECT_EQ(nav.pending, std::vector<NavigationStep>{NavigationStep::kUp});
  // A pad that does not own the navigation may go without changing anything. When the owner goes,
  // the waiting steps and the held buttons go with it, because its releases will never arrive.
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
    // The release between the presses is needed: a second press of a button noted as held is
    // ignored, and the queue would never fill.
    navigation_event(nav, button(3, false), true);
  }
  EXPECT_EQ(nav.pending.size(), kNavigationPendingLimit);
  // Not listening empties the queue, including the steps that were already waiting, yet the button
  // is still noted as held and sets the direction.
  navigation_event(nav, button(1, true), false);
  EXPECT_TRUE(nav.pending.empty());
  EXPECT_EQ(nav.direction, static_cast<std::uint8_t>(NavigationStep::kUp));
  // The press was noted, so listening again does not make a held button step twice.
  navigation_event(nav, button(1, true), true);
  EXPECT_TRUE(nav.pending.empty());
}

// One frame of a scripted pad: the events it raises (stamped in this frame) and whether the program
// listens.
struct ScriptFrame {
  // Counted from 0. Frames with no entry in the script raise no events and listen.
  int frame = 0;
  std::vector<GamepadEvent> events{};
  // Holds for this frame only. To stay deaf for several frames a script needs an entry for each of
  // them.
  bool listening = true;
};

[[nodiscard]] GamepadEvent pad_button(std::uint8_t code, bool pressed, std::uint64_t pad = 4) {
  // The last 0 is the time, which `run_navigation` overwrites with one that fits the frame the
  // event is raised in.
  return GamepadEvent{GamepadEventKind::kButton, code, pressed, 0.0F, pad, 0};
}
[[nodiscard]] GamepadEvent pad_stick(float v, std::uint64_t pad = 4) {
  return GamepadEvent{GamepadEventKind::kAxis, kVerticalAxis, false, v, pad, 0};
}
[[nodiscard]] GamepadEvent pad_gone(std::uint64_t pad) {
  return GamepadEvent{
      GamepadEventKind::kDisconnected, platform::kGamepadDisconnectedCode, false, 0.0F, pad, 0};
}

// Runs the script frame by frame as the desktop does (poll, every event to the navigation, the
// repeat, one command taken) and gives the frames with the command each one took.
[[nodiscard]] std::vector<std::pair<int, std::uint8_t>> run_navigation(const std::vector<ScriptFrame>& script,
                                                                       int frames) {
  auto scripted = std::make_unique<ScriptedGamepads>();
  // Taken before the opener moves the pointer away. The object stays where it is, so the reference
  // can go on scripting it after the input has become its owner.
  ScriptedGamepads& pads = *scripted;
  auto opened = open_gamepad_input([&]() -> std::expected<std::unique_ptr<platform::Gamepads>, std::string> {
    return std::move(scripted);
  });
  EXPECT_TRUE(opened.has_value());
  GamepadInput input = std::move(*opened);
  // The program has been listening for a frame before the script starts.
  EXPECT_TRUE(poll_gamepad_events(input, true).empty());
  NavigationInput nav;
  std::vector<std::pair<int, std::uint8_t>> taken;
  for (int f = 0; f < frames; ++f) {
    pads.now += 16;
    bool listening = true;
    for (const ScriptFrame& step : script) {
      if (step.frame != f) continue;
      listening = step.listening;
      for (GamepadEvent e : step.events) {
        // Stamped on a copy, so the script stays as it was. One millisecond before this poll is
        // still 15 after the previous one, which makes the event fresh when the program listens.
        e.time_ms = pads.now - 1;
        pads.pending.push_back(e);
      }
    }
    for (const GamepadEvent& e : poll_gamepad_events(input, listening)) {
      // The event kind is converted by its number, so the platform's kinds and the controller's
      // kinds must keep the same order.
      navigation_event(
          nav,
          ControllerEvent{static_cast<ControllerEventKind>(e.kind), e.code, e.pressed, e.position, e.pad},
          listening);
    }
    // Runs after the events, so that a release in this frame stops the repeat first, and before
    // the command is taken, so that a repeated step can be used in the same frame.
    navigation_repeat(nav, listening);
    const std::uint8_t command = next_navigation_command(nav, listening);
    // At most one command is taken per frame; further ones wait in the queue for the following
    // frames.
    if (command != kNoNavigationCommand) taken.emplace_back(f, command);
  }
  return taken;
}

TEST(GamepadNavigation, TheWorkedExamplesFrameByFrame) {
  // The three numbers serve twice: as button codes in the scripts and as commands in the expected
  // lists, where the same values stand for the matching steps.
  constexpr std::uint8_t kDown = 0;
  constexpr std::uint8_t kUp = 1;
  constexpr std::uint8_t kSouth = 2;
  using Taken = std::vector<std::pair<int, std::uint8_t>>;
  struct Case {
    std::string name;
    std::vector<ScriptFrame> script;
    int frames;
    Taken expected;
  };
  std::vector<GamepadEvent> seventeen;
  // All seventeen presses fall into one frame. Sixteen fill the queue and one is taken in each of
  // the frames 0 to 15. The script runs for 20 frames, so a seventeenth command would show at
  // frame 16.
  for (int i = 0; i < 17; ++i) {
    seventeen.push_back(pad_button(kSouth, true));
    seventeen.push_back(pad_button(kSouth, false));
  }
  Taken sixteen;
  for (int f = 0; f < 16; ++f) sixteen.emplace_back(f, kSouth);
  // Holds are counted from the frame of the press. A press in frame 0 makes frame 19 the 20th of
  // the hold, and a repeat every fifth frame then gives 24, 29 and 34.
  const Case cases[] = {
      {"a held D-pad down steps at once, at the 20th frame of the hold and every 5th after",
       {{0, {pad_button(kDown, true)}}},
       35,
       {{0, kDown}, {19, kDown}, {24, kDown}, {29, kDown}, {34, kDown}}},
      {"letting go ends the repeat",
       {{0, {pad_button(kDown, true)}}, {10, {pad_button(kDown, false)}}},
       40,
       {{0, kDown}}},
      {"the stick at 0.7, 0.4 and 0.7 steps once",
       {{0, {pad_stick(0.7F)}}, {1, {pad_stick(0.4F)}}, {2, {pad_stick(0.7F)}}},
       6,
       {{0, kUp}}},
      {"eased to 0.2 and pushed again it steps a second time",
       {{0, {pad_stick(0.7F)}},
        {1, {pad_stick(0.4F)}},
        {2, {pad_stick(0.7F)}},
        {3, {pad_stick(0.2F)}},
        {4, {pad_stick(0.7F)}}},
       8,
       {{0, kUp}, {4, kUp}}},
      {"the stick at rest forgets the held command",
       {{0, {pad_stick(-0.9F)}}, {5, {pad_stick(0.0F)}}},
       40,
       {{0, kDown}}},
      {"a seventeenth command is dropped while sixteen wait", {{0, seventeen}}, 20, sixteen},
      {"a second pad is ignored until the first disconnects",
       {{0, {pad_button(kUp, true, 4), pad_button(kUp, false, 4)}},
        {1, {pad_button(kDown, true, 5), pad_button(kDown, false, 5)}},
        {2, {pad_gone(4)}},
        {3, {pad_button(kSouth, true, 5)}}},
       6,
       {{0, kUp}, {3, kSouth}}},
      {"a press held while not listening gives nothing when listening resumes",
       {{0, {pad_button(kDown, true)}, false}, {1, {}, false}, {4, {pad_button(kDown, false)}}},
       30,
       {}},
      {"nothing is taken while not listening and the held command is forgotten",
       {{0, {pad_button(kDown, true)}}, {1, {}, false}},
       30,
       {{0, kDown}}},
  };
  for (const Case& c : cases) EXPECT_EQ(run_navigation(c.script, c.frames), c.expected) << c.name;
}

TEST(GamepadInputTest, OpeningPassesTheFacilitysFailureOnAndTreatsEarlierInputAsOld) {
  const auto failed =
      open_gamepad_input([]() -> std::expected<std::unique_ptr<platform::Gamepads>, std::string> {
        return std::unexpected(std::string("No game controller support"));
      });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "No game controller support");

  auto scripted = std::make_unique<ScriptedGamepads>();
  ScriptedGamepads& pads = *scripted;
  pads.now = 100;
  pads.button(2, true, 90);
  // Stamped exactly at the opening time of 100. The first poll drops it together with the one at
  // 90.
  pads.button(3, true, 100);
  auto opened = open_gamepad_input([&]() -> std::expected<std::unique_ptr<platform::Gamepads>, std::string> {
    return std::move(scripted);
  });
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->not_before_ms, 100u);
  EXPECT_FALSE(opened->listening_before);
  // The clock moves on before the first poll. That poll sets the mark to 120, so the press at 110
  // is old even though it came after the opening at 100. The press at 121 then passes.
  pads.now = 120;
  pads.button(6, true, 110);
  // The first poll does not follow a listening one: all that came before it is old.
  EXPECT_TRUE(poll_gamepad_events(*opened, true).empty());
  pads.button(7, true, 121);
  const std::vector<GamepadEvent> fresh = poll_gamepad_events(*opened, true);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].code, 7);
  // An opener that hands back nothing leaves the input without pads rather than broken.
  auto empty = open_gamepad_input([]() -> std::expected<std::unique_ptr<platform::Gamepads>, std::string> {
    return std::unique_ptr<platform::Gamepads>{};
  });
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(poll_gamepad_events(*empty, true).empty());
  EXPECT_FALSE(any_pad_connected(*empty));
}

TEST(GamepadInputTest, ThePlayStationLayoutOfAConnectedPad) {
  GamepadInput input = gamepad_input_over(std::make_unique<ScriptedGamepads>());
  // The input holds its facility by the base type. The cast is right because the line above put a
  // ScriptedGamepads there.
  auto& pads = static_cast<ScriptedGamepads&>(*input.facility);
  pads.pads = {GamepadInfo{3, "Game Pad", 1356, 0, false}, GamepadInfo{4, "dUaLsEnSe Edge", 0x045E, 0, false},
               GamepadInfo{5, "Game Pad", 0x045E, 0, false},
               GamepadInfo{6, "Game Pad", std::nullopt, 0, false}};
  EXPECT_TRUE(pad_uses_playstation_layout(input, 3));  // a neutral name and vendor 1356
  EXPECT_TRUE(pad_uses_playstation_layout(input, 4));  // the name, whatever the vendor
  EXPECT_FALSE(pad_uses_playstation_layout(input, 5));
  EXPECT_FALSE(pad_uses_playstation_layout(input, 6));  // no vendor read: the name alone decides
  EXPECT_FALSE(pad_uses_playstation_layout(input, 9));  // not connected
}

TEST(GamepadInputTest, RumbleStrengthsAndPeriods) {
  struct Case {
    float strength;
    std::uint32_t duration_ms;
    std::optional<std::pair<std::uint16_t, std::uint32_t>> played;
  };
  // Rounding the longest duration up to a whole period would pass the 32-bit range. The expected
  // value is the largest multiple of the period that fits: with 50 ms, 4294967295 / 50 * 50 =
  // 4294967250.
  constexpr std::uint32_t kLongest = 0xFFFF'FFFFu / kRumblePeriodMs * kRumblePeriodMs;
  // Durations round up, so 1 ms plays one period of 50 and 70 ms plays 100. Strengths round down:
  // 0.25 * 65535 = 16383.75 gives 16383. An empty `played` means that the pad must not be called
  // at all.
  const Case cases[] = {
      {1.5F, 120, std::pair<std::uint16_t, std::uint32_t>{65'535, 150}},  // three periods, full strength
      {1.0F, 1, std::pair<std::uint16_t, std::uint32_t>{65'535, 50}},
      {0.5F, 100, std::pair<std::uint16_t, std::uint32_t>{32'767, 100}},
      {0.25F, 70, std::pair<std::uint16_t, std::uint32_t>{16'383, 100}},
      // The longest duration does not wrap around to a short buzz.
      {1.0F, 0xFFFF'FFFFu, std::pair<std::uint16_t, std::uint32_t>{65'535, kLongest}},
      {0.0F, 120, std::nullopt},
      {-1.0F, 120, std::nullopt},
      {std::numeric_limits<float>::infinity(), 120, std::nullopt},
      {std::numeric_limits<float>::quiet_NaN(), 120, std::nullopt},
      {1.0F, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new input for each case, so that the recorded rumbles belong to that case alone.
    GamepadInput input = gamepad_input_over(std::make_unique<ScriptedGamepads>());
    auto& pads = static_cast<ScriptedGamepads&>(*input.facility);
    pads.pads = {GamepadInfo{8, "Felt", std::nullopt, 0, true}};
    rumble(input, 0, c.strength, c.duration_ms);
    if (!c.played) {
      EXPECT_TRUE(pads.rumbles.empty()) << c.strength << " " << c.duration_ms;
      continue;
    }
    ASSERT_EQ(pads.rumbles.size(), 1u) << c.strength << " " << c.duration_ms;
    EXPECT_EQ(pads.rumbles[0], std::make_tuple(std::uint64_t{8}, c.played->first, c.played->second))
        << c.strength << " " << c.duration_ms;
  }
}

TEST(GamepadInputTest, PadsComeAndGoWhileTheProgramRuns) {
  GamepadInput input = gamepad_input_over(std::make_unique<ScriptedGamepads>());
  auto& pads = static_cast<ScriptedGamepads&>(*input.facility);
  NavigationInput nav;
  // One frame of the desktop without the repeat and without taking a command, so steps stay in the
  // queue. The clock moves 16 ms first: an event stamped `now + 1` before the call is newer than
  // the last poll and older than this one.
  const auto feed = [&](bool listening = true) {
    pads.now += 16;
    for (const GamepadEvent& e : poll_gamepad_events(input, listening))
      navigation_event(
          nav,
          ControllerEvent{static_cast<ControllerEventKind>(e.kind), e.code, e.pressed, e.position, e.pad},
          listening);
  };
  // The first poll treats all before it as old, so it is spent here, before any pad sends
  // something that matters.
  feed();
  EXPECT_FALSE(any_pad_connected(input));
  EXPECT_FALSE(any_pad_supports_rumble(input));
  // A pad is plugged in and takes the navigation.
  pads.pads = {GamepadInfo{4, "First", std::nullopt, 0, false}};
  pads.button(1, true, pads.now + 1);
  feed();
  EXPECT_TRUE(any_pad_connected(input));
  EXPECT_EQ(nav.controller, std::optional<std::uint64_t>{4});
  // A second one with force feedback joins; rumble finds it by its place in the attachment order.
  pads.pads.push_back(GamepadInfo{5, "Second", 1356, 0, true});
  EXPECT_TRUE(any_pad_supports_rumble(input));
  // Place 1 in the list is the pad with id 5, so the platform must be called with 5 and not with
  // 1.
  rumble(input, 1, 1.0F, 50);
  rumble(input, 0, 1.0F, 50);  // the first has none
  ASSERT_EQ(pads.rumbles.size(), 1u);
  EXPECT_EQ(std::get<0>(pads.rumbles[0]), 5u);
  // The first is pulled out while it holds Up: the navigation lets go of it, and the second takes
  // over with its next press.
  pads.pads.erase(pads.pads.begin());
  // The script has to do both: take the pad off the list, which the questions about connected pads
  // read, and raise the disconnect event, which is what frees the navigation. Neither follows from
  // the other in this fake.
  pads.pending.push_back(GamepadEvent{GamepadEventKind::kDisconnected, 2, false, 0.0F, 4, pads.now + 1});
  feed();
  EXPECT_FALSE(nav.controller.has_value());
  EXPECT_EQ(nav.direction, kNoNavigationDirection);
  EXPECT_EQ(nav.pressed, 0);
  EXPECT_TRUE(pad_uses_playstation_layout(input, 5));
  pads.button(2, true, pads.now + 1, 5);
  feed();
  EXPECT_EQ(nav.controller, std::optional<std::uint64_t>{5});
  // With the first pad gone the second has moved up to place 0, so the request that did nothing
  // before now plays.
  rumble(input, 0, 1.0F, 50);
  EXPECT_EQ(pads.rumbles.size(), 2u);
}

TEST(GamepadService, AHeldDPadDrivesTheDispatchsNavigation) {
  ui_testkit::UiHarness harness{[](ui::Ui&) {}};
  testing::DispatchRuntime runtime;
  testing::FakeMatchInputDesktop desktop;
  desktop.runtime = &runtime;
  desktop.shell = kShellSettingsPage;
  ServiceUnderTest s;
  // Fetched before the service moves into the desktop. The fake lives inside the service and keeps
  // its address.
  ScriptedGamepads& pads = *s.pads;
  desktop.fields.controller = std::move(s.service);
  std::vector<int> tabs;
  for (int f = 0; f <= 31; ++f) {
    pads.now += 16;
    // The press comes in frame 1, not 0, because the first poll drops presses raised before it.
    // One press without a release is enough for the whole hold.
    if (f == 1) pads.button(0, true, pads.now - 1);
    // New for each frame, so the events found in it were added by this frame's dispatch and not by
    // an earlier one.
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
