// The fixture's three-team match played to its end by the committed gameplay scripts: a host, two
// members and a watcher over the in-memory network with a varying delay, each participant submitting
// its own team's inputs on that team's turns. Every machine has the same snapshot and chained
// digests on every tick, no tracker records a mismatch, and every machine ends the session with the
// match over and the same result. Golden: the host's chained digest of the last tick.
#include <gtest/gtest.h>

#include <string_view>

#include "fixture_game.h"

namespace zk::session_testkit {
namespace {

using test::FixtureGame;
using test::hex_of;

// The scripts end the match well within this many ticks.
constexpr std::uint64_t kTickBound = 3000;

struct ScriptedGolden {
  std::uint8_t input_delay;
  std::string_view final_chained_digest;
};

class FixtureScriptedPlayGolden : public testing::TestWithParam<ScriptedGolden> {};

TEST_P(FixtureScriptedPlayGolden, TheMatchIsPlayedToItsEndAlikeEverywhere) {
  FixtureGame game;
  RigSettings settings;
  settings.network =
      net_testkit::SimulatedSettings{99, std::chrono::milliseconds(40), std::chrono::milliseconds(30)};
  settings.input_delay = GetParam().input_delay;
  settings.scripts = fixture_gameplay_scripts();
  auto rig = SessionRig::open(game.factory(), settings);
  ASSERT_TRUE(rig.has_value()) << rig.error();
  auto played = (*rig)->play(kTickBound * 8);
  ASSERT_TRUE(played.has_value()) << played.error();
  ASSERT_TRUE(*played);

  std::vector<RigMachine>& machines = (*rig)->machines();
  EXPECT_EQ(first_disagreeing_tick(machines), std::nullopt);
  const auto* hosted = std::get_if<network_session::Concluded>(&machines[0].session->stage);
  ASSERT_TRUE(hosted != nullptr && hosted->core.has_value());
  const std::uint8_t result = hosted->core->match->outcome();
  EXPECT_NE(result, network_session::kOutcomePlaying);
  const std::size_t ticks = machines[0].ticks.size();
  EXPECT_LT(ticks, kTickBound);
  for (std::size_t i = 0; i < machines.size(); ++i) {
    const RigMachine& machine = machines[i];
    ASSERT_EQ(machine.ticks.size(), ticks) << i;
    EXPECT_TRUE(machine.ticks.back().match_over) << i;
    const auto& concluded = std::get<network_session::Concluded>(machine.session->stage);
    EXPECT_EQ(concluded.end_reason, net::kEndMatchOver) << i;
    ASSERT_TRUE(concluded.core.has_value()) << i;
    EXPECT_EQ(concluded.core->match->outcome(), result) << i;
    EXPECT_EQ(machine.ticks.back().chained_digest, machines[0].ticks.back().chained_digest) << i;
    for (const auto& [peer, digests] : concluded.core->records.tracker.peers)
      EXPECT_FALSE(digests.mismatch.has_value()) << i << " about " << peer;
    ASSERT_FALSE(machine.events.empty()) << i;
    EXPECT_EQ(std::get<network_session::session_event::SessionEnded>(machine.events.back()).reason,
              net::kEndMatchOver)
        << i;
  }
  EXPECT_EQ(hex_of(machines[0].ticks.back().chained_digest), GetParam().final_chained_digest);
}

INSTANTIATE_TEST_SUITE_P(
    InputDelay, FixtureScriptedPlayGolden,
    testing::Values(ScriptedGolden{0, "cb434887e0bbc551e9d430a110d79ae43a30100f1e59f0a2b45d935f338b3db9"},
                    ScriptedGolden{2, "34ddd391665f9097fd81059527a6bed406e3561f12ed6160ca15b426c3a5799e"}));

}  // namespace
}  // namespace zk::session_testkit
