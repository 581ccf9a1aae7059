// A local match started through the local setup's start on the fixture game folder with the stored
// seed 0, driven headless by a fixed script of gameplay actions on a fake 60 Hz clock until the
// runtime reports its winner: the digest of the match's state projection at the end must be the
// committed value in every build type, whether the match was prepared on the UI thread or on the worker and
// collected by the poll.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hotseat_fixture.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/preparation_poll.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/runtime/round_outcome.h"

namespace zk::hotseat {
namespace {

constexpr std::string_view kStartedMatchDigest =
    "41483a0a8dabb718532e2c1412a94c2dab63782c12f652d77ce79df9433b6dc0";
constexpr runtime::Duration kGoldenFrame{0, 16'666'667};
constexpr int kGoldenFrameLimit = 20'000;

// The script: at these frames the turn's team gives these actions.
struct ScriptedAction {
  int frame = 0;
  runtime::GameplayAction action;
};
const std::vector<ScriptedAction>& golden_script() {
  static const std::vector<ScriptedAction> script{
      {240, {runtime::GameplayKind::kAimUp, 0, 0, {}}},
      {260, {runtime::GameplayKind::kAimUp, 0, 0, {}}},
      {300, {runtime::GameplayKind::kSkipTurn, 0, 0, {}}},
      {900, {runtime::GameplayKind::kAimDown, 0, 0, {}}},
      {960, {runtime::GameplayKind::kSkipTurn, 0, 0, {}}},
      {1500, {runtime::GameplayKind::kSurrender, 0, 0, {}}},
  };
  return script;
}

class GoldenClock final : public runtime::MonotonicClock {
 public:
  [[nodiscard]] std::optional<runtime::Duration> now() const override { return reading; }
  runtime::Duration reading{};
};

struct GoldenRun {
  std::string digest;
  std::optional<std::uint64_t> winner;
  int frames = 0;
  std::optional<std::string> stop_error;
  std::vector<std::string> refusals;
};

// Plays the desktop's running match by the script until it has a winner.
GoldenRun play_to_the_end(test::HotseatDesktop& d, GoldenClock& clock) {
  GoldenRun run;
  auto* match = dynamic_cast<runtime::LocalMatchRuntime*>(d.desktop->match_runtime());
  EXPECT_NE(match, nullptr);
  if (match == nullptr) return run;
  runtime::RepaintDeadline deadline;
  std::size_t next = 0;
  const auto& script = golden_script();
  for (; run.frames < kGoldenFrameLimit; ++run.frames) {
    while (next < script.size() && script[next].frame == run.frames) {
      // A refused action is part of the script's outcome like an accepted one.
      if (auto submitted = match->submit_gameplay_action(script[next].action); !submitted)
        run.refusals.push_back(std::to_string(run.frames) + ": " + submitted.error().message());
      ++next;
    }
    clock.reading = runtime::saturating_add(clock.reading, kGoldenFrame);
    match->advance(deadline);
    match->drain_cue_events([](const runtime::CueRecord&) {});
    if (const auto outcome = match->winning_team();
        outcome && outcome->kind != runtime::OutcomeKind::kNotSettled) {
      run.winner = outcome->winning_team;
      run.stop_error = match->state().pacing.stop_error;
      break;
    }
  }
  auto projected = replay::project_runtime_state(match->state(), nullptr);
  EXPECT_TRUE(projected.has_value()) << projected.error();
  if (projected) run.digest = base::lower_hex_digest(replay::projection_digest(projected->buffer));
  return run;
}

TEST(HotseatStartGolden, AStartedMatchPlaysToItsCommittedDigest) {
  GoldenClock clock;
  test::HotseatDesktop d;
  d.services.clock = &clock;
  d.store_seed(0);
  ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  EXPECT_EQ(d.services.installed_session->resolved_seed, 1013904223u);
  const GoldenRun run = play_to_the_end(d, clock);
  for (const std::string& refusal : run.refusals) ADD_FAILURE() << refusal;
  ASSERT_TRUE(run.winner.has_value()) << "no winner after " << run.frames << " frames";
  EXPECT_EQ(*run.winner, d.services.installed_session->setup.teams[1].team_id.value);
  EXPECT_EQ(run.digest, kStartedMatchDigest) << " after " << run.frames << " frames";
}

TEST(HotseatStartGolden, TheSameMatchPreparedOnTheWorker) {
  GoldenClock clock;
  test::HotseatDesktop d;
  d.services.clock = &clock;
  d.hotseat.background_preparation = true;
  d.store_seed(0);
  ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (d.hotseat.preparation && std::chrono::steady_clock::now() < deadline) {
    poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
    if (d.hotseat.preparation) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(d.desktop->page(), shell::ShellPage::Match) << d.desktop->page_fields().status_line;
  const GoldenRun run = play_to_the_end(d, clock);
  ASSERT_TRUE(run.winner.has_value());
  EXPECT_EQ(run.digest, kStartedMatchDigest);
}

}  // namespace
}  // namespace zk::hotseat
