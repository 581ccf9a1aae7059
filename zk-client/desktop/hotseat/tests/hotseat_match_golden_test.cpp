// A whole local match: started through the local setup's start on the fixture game folder with the
// stored seed 0, one tumbet per team and a low starting health, and played headless on a fake 60 Hz
// clock by a fixed script of gameplay actions, the same in every turn (aim up twice, charge and let
// go), until a team has won. The digest of the match's state projection at the end must be the
// committed value in every build type, whether the match was prepared on the UI thread or on the
// worker; and the draw tasks must match their owners in every frame, since the match view draws
// from them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hotseat_fixture.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/preparation_poll.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/runtime/round_outcome.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::hotseat {
namespace {

constexpr std::string_view kFinishedMatchDigest =
    "34aefbb6ba7bc0b6d5289f5fe216100ad5671b6eb7f81d4a2ed43db6148dbfd2";
constexpr std::int32_t kStartingHealth = 20;
constexpr int kFrameLimit = 40'000;

// The script of every turn: at these frames after the turn's tumbet took the keys, these actions.
struct TurnAction {
  int frame = 0;
  runtime::GameplayKind kind = runtime::GameplayKind::kSkipTurn;
};
constexpr TurnAction kTurnScript[] = {
    {30, runtime::GameplayKind::kAimUp},
    {40, runtime::GameplayKind::kAimUp},
    {60, runtime::GameplayKind::kStartCharge},
    {85, runtime::GameplayKind::kReleaseCharge},
};

struct FinishedMatch {
  std::string digest;
  std::optional<std::uint64_t> winner;
  int frames = 0;
  int turns = 0;
  std::optional<std::string> stop_error;
  std::vector<std::string> failures;
};

// A desktop on the local setup whose two teams of one tumbet start with little health.
struct QuickDesktop : test::HotseatDesktop {
  QuickDesktop() : test::HotseatDesktop(2, 1) {
    const std::vector<std::uint8_t> options = testkit::write_quick_ending_option_scheme(kStartingHealth);
    EXPECT_TRUE(desktop->choose_setup_options(base::Bytes(options)));
    store_seed(0);
  }
};

[[nodiscard]] bool turn_owned(const engine::MatchEngine& engine) {
  return engine.turn.owner_present != 0 && engine.turn.phase == sim::TurnPhase::Active;
}

// Plays the desktop's running match by the turn script until it has a winner.
FinishedMatch play_to_the_win(test::HotseatDesktop& d, test::FakeClock& clock) {
  FinishedMatch run;
  auto* match = dynamic_cast<runtime::LocalMatchRuntime*>(d.desktop->match_runtime());
  EXPECT_NE(match, nullptr);
  if (match == nullptr) return run;
  const engine::MatchEngine& engine = *match->state().engine;
  runtime::RepaintDeadline deadline;
  std::optional<std::uint64_t> epoch;
  int turn_frame = 0;
  for (; run.frames < kFrameLimit; ++run.frames) {
    if (turn_owned(engine) && epoch != match->state().epoch) {
      epoch = match->state().epoch;
      turn_frame = 0;
      ++run.turns;
    }
    ++turn_frame;
    for (const TurnAction& step : kTurnScript) {
      if (!turn_owned(engine) || step.frame != turn_frame) continue;
      // A refused action is part of the script's outcome like an accepted one.
      if (auto submitted = match->submit_gameplay_action(runtime::GameplayAction{step.kind, 0, 0, {}});
          !submitted)
        run.failures.push_back(std::to_string(run.frames) + ": " + submitted.error().message());
    }
    clock.advance_frame();
    match->advance(deadline);
    match->drain_cue_events([](const runtime::CueRecord&) {});
    if (auto observed = engine::collect_observed_events(engine); !observed && run.failures.size() < 8)
      run.failures.push_back(std::to_string(run.frames) + ": " + observed.error().message());
    if (const auto outcome = match->winning_team();
        outcome && outcome->kind != runtime::OutcomeKind::kNotSettled) {
      run.winner = outcome->winning_team;
      break;
    }
  }
  run.stop_error = match->state().pacing.stop_error;
  auto projected = replay::project_runtime_state(match->state(), nullptr);
  EXPECT_TRUE(projected.has_value()) << projected.error();
  if (projected) run.digest = base::lower_hex_digest(replay::projection_digest(projected->buffer));
  return run;
}

void expect_finished(const FinishedMatch& run) {
  for (const std::string& failure : run.failures) ADD_FAILURE() << failure;
  EXPECT_FALSE(run.stop_error.has_value()) << *run.stop_error;
  ASSERT_TRUE(run.winner.has_value())
      << "no winner after " << run.frames << " frames, " << run.turns << " turns";
  EXPECT_GT(run.turns, 2);
  EXPECT_EQ(run.digest, kFinishedMatchDigest)
      << " after " << run.frames << " frames, " << run.turns << " turns";
}

TEST(HotseatMatchGolden, AMatchPlayedTurnByTurnEndsAtItsCommittedDigest) {
  test::FakeClock clock;
  QuickDesktop d;
  d.services.clock = &clock;
  ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  EXPECT_EQ(d.services.installed_session->resolved_seed, 1013904223u);
  expect_finished(play_to_the_win(d, clock));
}

TEST(HotseatMatchGolden, TheSameMatchPreparedOnTheWorker) {
  test::FakeClock clock;
  QuickDesktop d;
  d.services.clock = &clock;
  d.hotseat.background_preparation = true;
  ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (d.hotseat.preparation && std::chrono::steady_clock::now() < deadline) {
    poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
    if (d.hotseat.preparation) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(d.desktop->page(), shell::ShellPage::Match) << d.desktop->page_fields().status_line;
  expect_finished(play_to_the_win(d, clock));
}

}  // namespace
}  // namespace zk::hotseat
