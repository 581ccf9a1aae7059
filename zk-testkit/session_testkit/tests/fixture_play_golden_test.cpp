// A host, two members and a watcher play the fixture's three-team match over the in-memory network
// with a varying delay, each machine preparing its own match from the host's Setup: for 2,000 ticks
// every machine has the same snapshot and chained digests on every tick and no tracker records a
// mismatch. Golden: the host's chained digest of the last tick.
#include <gtest/gtest.h>

#include <string_view>

#include "fixture_game.h"

namespace zk::session_testkit {
namespace {

using test::FixtureGame;
using test::hex_of;

constexpr std::uint64_t kPlayedTicks = 2000;

struct GoldenPlay {
  std::uint8_t input_delay;
  std::string_view final_chained_digest;
};

class FixturePlayGolden : public testing::TestWithParam<GoldenPlay> {};

TEST_P(FixturePlayGolden, EveryMachineAgreesOnEveryTick) {
  FixtureGame game;
  RigSettings settings;
  settings.network =
      net_testkit::SimulatedSettings{99, std::chrono::milliseconds(40), std::chrono::milliseconds(30)};
  settings.input_delay = GetParam().input_delay;
  auto rig = SessionRig::open(game.factory(), settings);
  ASSERT_TRUE(rig.has_value()) << rig.error();
  auto played = (*rig)->play_ticks(kPlayedTicks, kPlayedTicks * 8);
  ASSERT_TRUE(played.has_value()) << played.error();
  ASSERT_TRUE(*played);

  std::vector<RigMachine>& machines = (*rig)->machines();
  EXPECT_EQ(first_disagreeing_tick(machines), std::nullopt);
  for (std::size_t i = 0; i < machines.size(); ++i) {
    const network_session::LockstepCore* core = network_session::session_core(*machines[i].session);
    ASSERT_NE(core, nullptr) << i;
    for (const auto& [peer, digests] : core->records.tracker.peers)
      EXPECT_FALSE(digests.mismatch.has_value()) << i << " about " << peer;
  }
  const network_session::AppliedTick& last = machines[0].ticks.at(kPlayedTicks - 1);
  EXPECT_EQ(last.tick, kPlayedTicks - 1);
  EXPECT_EQ(hex_of(last.chained_digest), GetParam().final_chained_digest);
}

INSTANTIATE_TEST_SUITE_P(
    InputDelay, FixturePlayGolden,
    testing::Values(GoldenPlay{0, "18c67c2c11c0daf7c57d0af6fccff706b680842608c51aee39c5c1ad232f8f78"},
                    GoldenPlay{2, "984ef64e836d2c32a402c59b8404eda017a3edf99c15529f4cf501ebf984fdae"}));

}  // namespace
}  // namespace zk::session_testkit
