// Determinism goldens of two things a player sees in a running match, played through the runtime's
// own inputs: the backflip, which the vertical jump key pressed a second time during the wind-up makes
// (the tumbet leaves steeper and faster than from a vertical jump, horizontally against its facing),
// and the announcements over the match, which the engine's queue takes from the root HUD's captions
// as the events raise them (here the activation of each turn with its tumbet's selected weapon),
// shows one after the other and then takes from the ring. The engine's digest at the end must match
// the committed value in every build type, and two runs must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/team_bars.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

using testing::kGrenadeCode;

constexpr std::uint64_t kBackflipDigest = 0x491cde2c4d535d84ull;
constexpr std::uint64_t kCaptionsDigest = 0x9f1eb3ea012092d6ull;
// The vertical jump key among the control presses.
constexpr std::uint8_t kVerticalJumpKey = 3;
constexpr int kStepLimit = 3000;

// Two human teams of one tumbet each, stepped one tick at a time.
struct PlayedMatch : testing::TestMatch {
  PlayedMatch() : TestMatch(testing::armed_recipe(1)) {}

  void step() {
    const auto stepped = run_match_step(state());
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
    ASSERT_FALSE(state().pacing.stop_error.has_value()) << *state().pacing.stop_error;
  }
  void press(std::uint8_t code) {
    const std::optional<LocalControlView> view = runtime->local_control_view();
    ASSERT_TRUE(view.has_value());
    const auto accepted = runtime->submit_control_input(ControlInput{
        view->tick, view->epoch, ++ordinal, static_cast<std::uint8_t>(ControlSubKind::kPress), code});
    ASSERT_TRUE(accepted.has_value()) << accepted.error().message();
  }
  void route(GameplayKind kind, std::uint8_t byte = 0) {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{kind, byte, 0});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }
  // Steps until the turn belongs to `slot` and its tumbet may act.
  void step_until_turn_of(std::uint64_t slot) {
    for (int t = 0; t < kStepLimit && !owns_turn(slot); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(owns_turn(slot));
  }
  [[nodiscard]] bool owns_turn(std::uint64_t slot) {
    return active_slot(engine()) == slot && engine().turn.owner_present != 0 &&
           engine().turn.phase == sim::TurnPhase::Active;
  }
  [[nodiscard]] const sim::MovementRecord& movement(std::uint64_t slot) {
    return engine().actors[slot].movement;
  }

  std::uint64_t ordinal = 0;
};

struct Jumped {
  std::uint64_t digest = 0;
  std::int32_t backflip = 0;
  std::int32_t facing = 0;
  std::int32_t launch_vx = 0;
  std::int32_t launch_vy = 0;
  int wind_up_ticks = 0;
};

// The vertical jump, and the same key again on the first tick of the wind-up.
void jump(Jumped& run) {
  PlayedMatch m;
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0));
  ASSERT_NO_FATAL_FAILURE(m.press(kVerticalJumpKey));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.movement(0).mode, sim::MovementMode::kJumpWindUp);
  ASSERT_EQ(m.movement(0).jump_kind, 0);
  ASSERT_EQ(m.movement(0).backflip, 0);
  ASSERT_NO_FATAL_FAILURE(m.press(kVerticalJumpKey));
  while (m.movement(0).mode == sim::MovementMode::kJumpWindUp && run.wind_up_ticks < kStepLimit) {
    run.backflip = m.movement(0).backflip;
    ASSERT_NO_FATAL_FAILURE(m.step());
    ++run.wind_up_ticks;
  }
  run.facing = m.movement(0).facing;
  run.launch_vx = m.movement(0).vx;
  run.launch_vy = m.movement(0).vy;
  for (int t = 0; t < 200; ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  run.digest = match_testkit::engine_digest(m.engine()).whole;
}

TEST(BackflipGolden, TheVerticalJumpKeyPressedAgainDuringTheWindUpMakesTheBackflip) {
  Jumped first;
  ASSERT_NO_FATAL_FAILURE(jump(first));
  Jumped second;
  ASSERT_NO_FATAL_FAILURE(jump(second));
  EXPECT_EQ(first.digest, second.digest);
  // The second press was passed on and asked for the backflip before the wind-up ended.
  EXPECT_EQ(first.backflip, 1);
  // The backflip leaves against the tumbet's facing and upward.
  EXPECT_LT(static_cast<std::int64_t>(first.launch_vx) * first.facing, 0);
  EXPECT_LT(first.launch_vy, 0);
  EXPECT_EQ(first.digest, kBackflipDigest)
      << std::hex << "0x" << first.digest << std::dec << " wind-up " << first.wind_up_ticks << " ticks";
}

struct Announced {
  std::uint64_t digest = 0;
  std::vector<std::uint32_t> heads{};          // the queue's head each time an announcement started
  std::vector<std::uint64_t> taken{};          // the ring's read position each time it moved on
  std::vector<std::uint32_t> caption_words{};  // of the entries the queue started
  int longest_shown = 0;                       // ticks one announcement stayed in the queue's phases
};

// Three turns: the first team's tumbet selects the Grenade and ends its turn, the second team's
// ends its own, and the first team's comes back with its Grenade; every turn's activation is
// announced, and the queue shows each in turn.
void announce(Announced& run) {
  PlayedMatch m;
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(8));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  for (int t = 0; t < kStepLimit && m.owns_turn(8); ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0));
  std::uint32_t phase = m.engine().announcements.phase;
  std::uint64_t read = m.engine().root_hud.read;
  int shown = static_cast<int>(m.engine().root_hud.timer);
  for (int t = 0; t < 600; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    const engine::AnnouncementQueue& q = m.engine().announcements;
    const engine::RootHud& hud = m.engine().root_hud;
    if (phase == 0 && q.phase != 0) {
      run.heads.push_back(q.head);
      run.caption_words.push_back(hud.entries[q.head].caption_word);
    }
    shown = q.phase != 0 ? shown + 1 : 0;
    run.longest_shown = std::max(run.longest_shown, shown);
    if (hud.read != read) run.taken.push_back(hud.read);
    // The ring's timer counts the ticks the running announcement has been shown.
    ASSERT_EQ(hud.timer, static_cast<std::uint32_t>(shown));
    phase = q.phase;
    read = hud.read;
  }
  run.digest = match_testkit::engine_digest(m.engine()).whole;
}

TEST(AnnouncementGolden, EachTurnsActivationIsShownAndThenTakenFromTheRing) {
  Announced first;
  ASSERT_NO_FATAL_FAILURE(announce(first));
  Announced second;
  ASSERT_NO_FATAL_FAILURE(announce(second));
  EXPECT_EQ(first.digest, second.digest);
  EXPECT_EQ(first.heads, second.heads);
  // The three turns' activations were shown one after the other, each taken from the ring once it
  // had faded out: the first was running when the third turn began, the other two followed.
  EXPECT_EQ(first.heads, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(first.taken, (std::vector<std::uint64_t>{1, 2, 3}));
  for (const std::uint32_t word : first.caption_words) EXPECT_EQ(word, engine::kTurnActivationCaptionWord);
  // One announcement is shown for at most its fade in, its 2,000 ms hold and its fade out.
  EXPECT_LE(first.longest_shown, 1 + 15 + 101 + 15);
  EXPECT_EQ(first.digest, kCaptionsDigest)
      << std::hex << "0x" << first.digest << std::dec << " heads " << ::testing::PrintToString(first.heads)
      << " taken " << ::testing::PrintToString(first.taken) << " longest " << first.longest_shown;
}

}  // namespace
}  // namespace zk::runtime
