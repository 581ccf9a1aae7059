// Mission 1 opened with the setup's human team, prepared on the data job from the fixture folder
// and started through the mission start, driven headless on a fake 60 Hz clock by the desktop's
// match drive with a fixed script until the runtime reports its winner: the digest of the match's
// state projection at the end must be the committed value in every build type. The human side's
// win is then settled and saved: the progress file on disk has mission 1 completed and mission 2
// next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "mission_start_fixture.h"
#include "zk/base/sha256.h"
#include "zk/data_source/data_source_state.h"
#include "zk/match_hosting/running_match.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/mission_progress/progress_save.h"
#include "zk/missions/mission_result.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/round_outcome.h"
#include "zk/ui/ui_context.h"

namespace zk::mission_start {
namespace {

constexpr std::string_view kMissionOneDigest =
    "59298a58cc7de3f498c84df957d431b05cb67382c6b73c17414ce00417f55097";
// The same match after its first 500 ticks: 600 frames of the 60 Hz clock are 10 s of 20 ms ticks.
constexpr std::string_view kFirstTicksDigest =
    "14ec34a6401c5ca0a172c5181f7df4d87c45215d6cd177dc8a0045704f6c8efc";
constexpr int kFirstTicksFrames = 600;
constexpr int kGoldenFrameLimit = 40'000;

struct ScriptedAction {
  int frame = 0;
  runtime::GameplayAction action;
};
const std::vector<ScriptedAction>& golden_script() {
  static const std::vector<ScriptedAction> script{};
  return script;
}

// The match end as the local match flow gives it for a mission: the round is the mission's, and
// its settlement goes to the desk.
class MissionMatchEnd final : public match_hosting::MatchEndServices {
 public:
  explicit MissionMatchEnd(missions::MissionDesk& desk) : desk_(desk) {}
  [[nodiscard]] bool mission_running(const shell::DesktopState& /*desktop*/) const override {
    return desk_.mission_running();
  }
  std::optional<shell::EndMusicRequest> settle_mission_result(shell::DesktopState& desktop) override {
    desk_.poll_mission_result(desktop);
    return std::nullopt;
  }

 private:
  missions::MissionDesk& desk_;
};

std::string digest_of(const runtime::LocalMatchRuntime& match) {
  auto projected = replay::project_runtime_state(match.state(), nullptr);
  EXPECT_TRUE(projected.has_value()) << projected.error();
  return projected ? base::lower_hex_digest(replay::projection_digest(projected->buffer)) : std::string();
}

struct GoldenRun {
  std::string first_ticks_digest;
  std::string digest;
  std::optional<std::uint64_t> winner;
  int frames = 0;
  std::vector<std::string> refusals;
};

GoldenRun play_to_the_end(test::MissionDesktop& d, hotseat::test::FakeClock& clock, MissionMatchEnd& end) {
  GoldenRun run;
  auto* match = dynamic_cast<runtime::LocalMatchRuntime*>(d.desktop->match_runtime());
  EXPECT_NE(match, nullptr);
  if (match == nullptr) return run;
  const ui::UiContext context;
  std::size_t next = 0;
  const auto& script = golden_script();
  for (; run.frames < kGoldenFrameLimit; ++run.frames) {
    while (next < script.size() && script[next].frame == run.frames) {
      if (auto submitted = match->submit_gameplay_action(script[next].action); !submitted)
        run.refusals.push_back(std::to_string(run.frames) + ": " + submitted.error().message());
      ++next;
    }
    clock.advance_frame();
    match_hosting::drive_running_match(*d.desktop, context, end);
    if (run.frames + 1 == kFirstTicksFrames) run.first_ticks_digest = digest_of(*match);
    if (const auto outcome = match->winning_team();
        outcome && outcome->kind != runtime::OutcomeKind::kNotSettled) {
      run.winner = outcome->winning_team;
      break;
    }
  }
  run.digest = digest_of(*match);
  return run;
}

// The result dialog of mission 1 won: the completed picture with `line` among its lines.
void expect_result_line(test::MissionDesktop& d, std::string_view line, bool retry) {
  d.desk.follow_job_markers(d.desktop->edit_data_source());
  const auto content = missions::mission_result_content(d.desk.state(), {});
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->picture, missions::kCompletedPicture);
  EXPECT_EQ(content->offer_retry, retry);
  EXPECT_TRUE(std::any_of(content->lines.begin(), content->lines.end(),
                          [&](const missions::MissionResultLine& l) { return l.text == line; }))
      << "no line " << line;
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(MissionStartGolden, MissionOnePlaysToItsCommittedDigestAndIsSaved) {
  hotseat::test::FakeClock clock;
  test::MissionDesktop d;
  d.services.clock = &clock;
  d.services.mission = true;
  auto started = d.open_prepare_and_start();
  ASSERT_TRUE(started.has_value()) << started.error();
  ASSERT_EQ(d.desktop->page(), shell::ShellPage::Match);
  EXPECT_EQ(d.services.installed_session->resolved_seed, 4'171'510'507u);
  MissionMatchEnd end(d.desk);
  const GoldenRun run = play_to_the_end(d, clock, end);
  for (const std::string& refusal : run.refusals) ADD_FAILURE() << refusal;
  ASSERT_TRUE(run.winner.has_value()) << "no winner after " << run.frames << " frames";
  const std::uint64_t human = d.desk.state().mission_run->human_team_id;
  EXPECT_EQ(*run.winner, human) << " after " << run.frames << " frames";
  EXPECT_EQ(run.first_ticks_digest, kFirstTicksDigest);
  EXPECT_EQ(run.digest, kMissionOneDigest) << " after " << run.frames << " frames";

  // The round was recorded and settled as the mission's win, whose save runs on the data job; the
  // result dialog says so until the save answers.
  ASSERT_TRUE(d.desk.state().pending_mission_outcome.has_value()) << d.desktop->data().mission_status();
  expect_result_line(d, missions::kProgressSavingLine, false);
  d.settle_jobs();
  expect_result_line(d, missions::kProgressSavedLine, false);
  EXPECT_FALSE(d.desk.state().pending_mission_outcome.has_value()) << d.desktop->data().mission_status();
  EXPECT_EQ(d.desktop->data().mission_status(), "Mission progress saved.");
  const std::vector<std::uint8_t> bytes = file_bytes(d.progress_path());
  const auto saved = mission_progress::decode_mission_progress(bytes);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->completed, 1u);
  EXPECT_EQ(saved->generation, 1u);
  EXPECT_EQ(saved->next.value(), 2);
  EXPECT_EQ(d.desk.state().mission_progress, *saved);
}

// The user folder cannot take the record (a folder stands where the file goes, which no permission
// lets a writer replace): the dialog shows the failure with the retry, the won outcome stays
// pending, and the retry succeeds once the file can be written.
TEST(MissionStartGolden, AFailedSaveIsShownAndItsRetrySucceedsOnceWritable) {
  hotseat::test::FakeClock clock;
  test::MissionDesktop d;
  d.services.clock = &clock;
  d.services.mission = true;
  ASSERT_TRUE(d.open_prepare_and_start().has_value());
  std::filesystem::create_directories(d.progress_path() + "/blocked");
  MissionMatchEnd end(d.desk);
  const GoldenRun run = play_to_the_end(d, clock, end);
  ASSERT_TRUE(run.winner.has_value());
  d.settle_jobs();
  ASSERT_TRUE(d.desk.state().pending_mission_outcome.has_value());
  const std::string failure = d.desktop->data().mission_status();
  EXPECT_FALSE(failure.empty());
  expect_result_line(d, failure, true);
  EXPECT_EQ(d.desk.state().mission_progress, mission_progress::MissionProgress{});

  std::filesystem::remove_all(d.progress_path());
  d.desk.save_won_mission_progress(*d.desktop);
  d.settle_jobs();
  EXPECT_FALSE(d.desk.state().pending_mission_outcome.has_value()) << d.desktop->data().mission_status();
  expect_result_line(d, missions::kProgressSavedLine, false);
  const auto saved = mission_progress::decode_mission_progress(file_bytes(d.progress_path()));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->next.value(), 2);
}

}  // namespace
}  // namespace zk::mission_start
