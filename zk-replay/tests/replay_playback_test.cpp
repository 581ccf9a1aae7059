// A scripted hotseat match recorded through the runtime, written to the replay byte form, read back
// and played on a second runtime built from the same recipe: every recorded snapshot must be
// reproduced byte for byte, and a changed command must be found at the first tick it shows.
#include "zk/replay/replay_playback.h"

#include <gtest/gtest.h>

#include "recorded_match.h"
#include "zk/replay/recorded_inputs.h"

namespace zk::replay {
namespace {

using testing::flip_first_aim_press;
using testing::play_back;
using testing::Played;
using testing::recorded;
using testing::Recorded;

TEST(ReplayPlayback, RecordedMatchSurvivesTheFileAndReplaysEverySnapshot) {
  const Recorded& r = recorded();
  ASSERT_GT(r.replay.commands.size(), 10u);
  ASSERT_GT(r.replay.snapshots.size(), 1u);
  const std::vector<std::uint8_t> bytes = write_replay(r.replay, kReplayCeilings).value();
  const Replay loaded = read_replay(bytes, r.header, kReplayCeilings).value();
  ASSERT_EQ(loaded, r.replay);
  const Played played = play_back(loaded);
  EXPECT_EQ(played.status, PlaybackStatus::kFinished)
      << (played.divergence ? fmt::format("{}: {}", played.divergence->tick, played.divergence->reason) : "");
}

TEST(ReplayPlayback, AChangedCommandIsFoundAtTheFirstDivergentTick) {
  const Recorded& r = recorded();
  std::vector<std::uint8_t> bytes = write_replay(r.replay, kReplayCeilings).value();
  const std::optional<std::uint64_t> changed_tick = flip_first_aim_press(bytes, r.replay);
  ASSERT_TRUE(changed_tick.has_value());
  const Replay loaded = read_replay(bytes, r.header, kReplayCeilings).value();
  const Played played = play_back(loaded);
  ASSERT_EQ(played.status, PlaybackStatus::kDiffers);
  std::uint64_t first_snapshot = 0;
  for (const ReplaySnapshot& s : r.replay.snapshots) {
    if (s.tick >= *changed_tick) {
      first_snapshot = s.tick;
      break;
    }
  }
  EXPECT_EQ(played.divergence->tick, first_snapshot) << played.divergence->reason;
  EXPECT_NE(played.divergence->reason.find("The replay snapshot differs at byte"), std::string::npos);
}

}  // namespace
}  // namespace zk::replay
