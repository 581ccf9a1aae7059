// The production rebuild of a network match's setup draft: the host's Setup through the shell's
// session-setup rebuild, prepared and started as every machine of a network match starts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network_start_fixture.h"
#include "zk/engine/match_engine.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/view_assembly/running_match.h"

namespace zk::hotseat {
namespace {

// The preparation tests' Setup with a team pool of two teams, their options and their weapons.
network_lobby::NetworkSetup pooled_setup(const preparation::test::PreparationFolder& folder) {
  network_lobby::NetworkSetup setup = network_start::test::host_setup(folder);
  std::vector<testkit::TeamRecordContent> teams;
  for (int t = 1; t <= 2; ++t) {
    testkit::TeamRecordContent team;
    team.name = "Team " + std::to_string(t);
    team.speech_bank = "Bank" + std::to_string(t);
    for (std::size_t m = 0; m < team.tumbets.size(); ++m)
      team.tumbets[m] = "T" + std::to_string(t) + "-" + std::to_string(m + 1);
    teams.push_back(team);
  }
  setup.team_pool = testkit::write_team_pool(teams);
  setup.options_file = testkit::write_default_option_scheme();
  setup.weapons_file = testkit::write_playable_weapon_scheme();
  return setup;
}

TEST(ShellSessionSetupRebuild, TheHostsSetupStartsAMatchOfItsTeamsAndSeed) {
  const preparation::test::PreparationFolder folder;
  const network_lobby::NetworkSetup setup = pooled_setup(folder);
  const ShellSessionSetupRebuild rebuild;
  const auto draft = rebuild.rebuild_session_setup(setup);
  ASSERT_TRUE(draft.has_value()) << draft.error();
  EXPECT_EQ(draft->fixed_seed, std::optional<std::uint32_t>{network_start::test::kHostSeed});
  EXPECT_EQ(draft->setup.team_selection[0], 0);
  EXPECT_EQ(draft->setup.team_selection[1], 1);
  EXPECT_EQ(draft->setup.team_selection[2], -1);
  ASSERT_NE(draft->setup_services, nullptr);

  const network_start::test::FixedTerrain terrain;
  auto started = network_start::start_network_match(setup, folder.store, {rebuild, terrain});
  ASSERT_TRUE(started.has_value()) << started.error();
  const engine::MatchEngine& engine = *started->runtime->state().engine;
  EXPECT_EQ(engine.configuration.teams.size(), 2u);
  EXPECT_EQ(engine.seed, network_start::test::kHostSeed);
}

TEST(ShellSessionSetupRebuild, TheSettingsComeFromTheSetupAndARefusalIsTheShellsSentence) {
  const preparation::test::PreparationFolder folder;
  network_lobby::NetworkSetup setup = pooled_setup(folder);
  setup.team_settings = {3, 2, 0, 0, 0, 0, 1, 7, 4};
  const LocalMatchSettings settings = network_match_settings(setup);
  EXPECT_EQ(settings.landscape_path, setup.landscape_path);
  EXPECT_EQ(settings.tumbet_archive_path, setup.sprite_archive_path);
  EXPECT_EQ(settings.tumbet_counts, (std::array<std::uint8_t, kSetupTeamSlots>{3, 2, 0, 0, 0, 0}));
  EXPECT_EQ(settings.starting_team, 1);
  EXPECT_EQ(settings.initial_grenade_fuse, 4);

  // Team slots without a pool to choose from are the shell's refusal.
  setup.team_pool.reset();
  const auto refused = ShellSessionSetupRebuild{}.rebuild_session_setup(setup);
  ASSERT_FALSE(refused.has_value());
  EXPECT_FALSE(refused.error().empty());
  // Without a seed the draft has none of its own.
  setup = pooled_setup(folder);
  setup.seed_present = false;
  const auto unseeded = ShellSessionSetupRebuild{}.rebuild_session_setup(setup);
  ASSERT_TRUE(unseeded.has_value()) << unseeded.error();
  EXPECT_EQ(unseeded->fixed_seed, std::nullopt);
}

}  // namespace
}  // namespace zk::hotseat
