// A watcher that joins the fixture's running match over the in-memory network: it takes the host's
// catch-up, keeps the commits that reach it while its recovery record is still arriving and while it
// rebuilds on the recovery worker, and then agrees with every machine on every tick to the end.
#include <gtest/gtest.h>

#include <variant>

#include "fixture_game.h"

namespace zk::session_testkit {
namespace {

using test::FixtureGame;
namespace event = network_session::session_event;

TEST(FixtureWatcherJoin, AWatcherJoiningMidMatchKeepsTheCommitsThatArriveWhileItRebuilds) {
  FixtureGame game;
  RigSettings settings;
  settings.network =
      net_testkit::SimulatedSettings{41, std::chrono::milliseconds(40), std::chrono::milliseconds(30)};
  settings.input_delay = 2;
  settings.scripts = fixture_gameplay_scripts();
  auto rig = SessionRig::open(game.factory(), settings);
  ASSERT_TRUE(rig.has_value()) << rig.error();
  auto played = (*rig)->play_ticks(600, 600 * 8);
  ASSERT_TRUE(played.has_value()) << played.error();
  ASSERT_TRUE(*played);

  // The watcher is admitted; then it stalls while the host sends its catch-up and plays 20 ticks.
  std::vector<RigMachine>& machines = (*rig)->machines();
  const std::size_t watcher = (*rig)->join_watcher();
  for (int i = 0; i < 50 && !machines[watcher].session; ++i) ASSERT_TRUE((*rig)->frame().has_value());
  ASSERT_TRUE(machines[watcher].session.has_value());
  (*rig)->hold(watcher, true);
  for (int i = 0; i < 50 && machines[watcher].awaits_catch_up; ++i) ASSERT_TRUE((*rig)->frame().has_value());
  ASSERT_FALSE(machines[watcher].awaits_catch_up);
  const std::size_t caught_up_at = machines[0].ticks.size();
  for (int i = 0; i < 400 && machines[0].ticks.size() < caught_up_at + 20; ++i)
    ASSERT_TRUE((*rig)->frame().has_value());
  ASSERT_GE(machines[0].ticks.size(), caught_up_at + 20);

  // One pump takes the catch-up and the commits behind it: the record starts the rebuild and the
  // commits are held back until it is done.
  (*rig)->hold(watcher, false);
  ASSERT_TRUE((*rig)->frame().has_value());
  network_session::NetworkSession& watching = *machines[watcher].session;
  EXPECT_TRUE(watching.recovery_job.active());
  // The newest commits may still be on their way.
  EXPECT_GE(watching.held_back_commits.size(), 10u);

  auto ended = (*rig)->play(3000 * 8);
  ASSERT_TRUE(ended.has_value()) << ended.error();
  ASSERT_TRUE(*ended);
  EXPECT_EQ(first_disagreeing_tick(machines), std::nullopt);
  const RigMachine& joined = machines[watcher];
  ASSERT_FALSE(joined.ticks.empty());
  // From the first tick after its rebuilt one, the watcher applied every tick to the end.
  EXPECT_LE(joined.ticks.front().tick, caught_up_at + 1);
  for (std::size_t t = 1; t < joined.ticks.size(); ++t)
    ASSERT_EQ(joined.ticks[t].tick, joined.ticks[t - 1].tick + 1) << t;
  EXPECT_EQ(joined.ticks.back().tick, machines[0].ticks.back().tick);
  EXPECT_TRUE(joined.ticks.back().match_over);
  ASSERT_GE(joined.events.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<event::RebuildStarted>(joined.events[0]));
  EXPECT_EQ(std::get<event::PeerRejoined>(joined.events[1]).peer, watching.local_peer);
  EXPECT_EQ(std::get<event::SessionEnded>(joined.events.back()).reason, net::kEndMatchOver);
}

}  // namespace
}  // namespace zk::session_testkit
