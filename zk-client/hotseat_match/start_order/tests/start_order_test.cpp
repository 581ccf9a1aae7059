/*
 * Pins the start-order shuffle and its random generator to fixed numbers, then checks how a match
 * configuration is reordered with them. The table tests call the shuffle directly, and the later
 * ones build a configuration whose values reveal the setup position they came from, so a misplaced
 * entry shows up as a wrong number. Refused inputs must come back as error values with exact
 * texts, whereas a team index out of range in the permutation itself must end the process.
 */
#include "zk/start_order/start_order.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/configuration/configuration_setup.h"
#include "zk/configuration/match_configuration.h"

namespace zk::start_order {
namespace {

using configuration::MatchConfiguration;

// The order lists setup positions by their new place: {1, 2, 0} puts setup team 1 first, team 2
// second and team 0 last.
struct ShuffleCase {
  std::size_t teams;
  std::uint32_t seed;
  std::vector<std::uint8_t> order;
};

TEST(ShuffleStartOrder, GivesTheWorkedOrders) {
  const ShuffleCase cases[] = {
      {2, 0, {1, 0}},
      {3, 0, {1, 2, 0}},
      {4, 1, {0, 1, 2, 3}},  // the swaps cancel
      {6, 5, {5, 4, 0, 2, 3, 1}},
  };
  for (const ShuffleCase& c : cases) {
    const auto shuffle = shuffle_start_order(c.teams, c.seed);
    ASSERT_TRUE(shuffle.has_value()) << c.teams;
    // The comparison stops after the first c.teams entries, because the order array can be longer
    // than the number of teams in play.
    EXPECT_EQ(std::vector<std::uint8_t>(shuffle->order.begin(), shuffle->order.begin() + c.teams), c.order)
        << c.teams << " teams, seed " << c.seed;
    EXPECT_EQ(shuffle->team_count, c.teams);
  }
}

TEST(ShuffleStartOrder, AlwaysDrawsTwentyFourTimes) {
  // The state after the shuffle depends on the seed only: every round draws twice, swap or not.
  FrontendRandom random{0};
  for (int i = 0; i < 24; ++i) (void)random.next();
  // Twelve rounds of two draws make the 24 steps above, so every allowed team count must leave the
  // generator in this same state.
  for (std::size_t n = 2; n <= 6; ++n) EXPECT_EQ(shuffle_start_order(n, 0)->state, random.state) << n;
  EXPECT_EQ(random.state, 3'845'303'128u);
}

TEST(ShuffleStartOrder, RefusesTeamCountsOutsideTwoToSix) {
  // These are the values just outside both ends of the range, plus zero; the error text has to end
  // with the refused count.
  for (const std::size_t n : {0u, 1u, 7u}) {
    const auto shuffle = shuffle_start_order(n, 0);
    ASSERT_FALSE(shuffle.has_value());
    EXPECT_EQ(shuffle.error(), "The frontend roster order is unavailable: " + std::to_string(n));
  }
}

TEST(FrontendRandom, StepsTheEarlierGamesGenerator) {
  FrontendRandom random{0};
  // The output matches the state shifted right by 16 bits: 2531011 / 65536 is 38.6, which gives
  // 38.
  EXPECT_EQ(random.next(), 38u);  // state 2531011
  EXPECT_EQ(random.state, 2'531'011u);
  EXPECT_EQ(random.next(), 7719u);
}

TEST(MatchSeeds, MissionSeedsFollowTheMissionNumber) {
  EXPECT_EQ(mission_seed(1), 4'171'510'507u);  // -123,456,789 as a 32-bit value
  // One mission further adds 14,627,238: 4,171,510,507 + 14,627,238 = 4,186,137,745.
  EXPECT_EQ(mission_seed(2), 4'186'137'745u);
  EXPECT_EQ(mission_seed(0), 255u * 14'627'238u - 123'456'789u);  // number - 1 is taken as a byte
  EXPECT_EQ(effective_match_seed(77u, 5), 77u);
  EXPECT_EQ(effective_match_seed(std::nullopt, 5), 5u);
  // An absent seed and a seed of zero are different cases: only the absent one gives origin 2, so
  // zero must not be used to mean "none".
  EXPECT_EQ(seed_origin(std::nullopt), 2);
  EXPECT_EQ(seed_origin(0u), 0);
}

TEST(SupportedMatchOptionsText, NamesTheTypeAndEveryFieldInOrder) {
  configuration::SupportedMatchOptions options;
  options.tumbets_per_team = {4, 3, 0, 0, 0, 0};
  options.first_team = 2;
  options.gravity_percent = 150;
  options.fuse_seconds = 5;
  EXPECT_EQ(
      supported_match_options_text(options),
      "SupportedMatchOptions { tumbets_per_team: [4, 3, 0, 0, 0, 0], first_team: 2, gravity_percent: 150, "
      "fuse_seconds: 5 }");
}

// A configuration of `teams` teams whose per-team entries all name their setup position.
MatchConfiguration numbered_configuration(std::size_t teams, bool computer_players = true) {
  MatchConfiguration config;
  for (std::size_t t = 0; t < teams; ++t) {
    configuration::ConfigTeam team;
    const std::string name = "Team " + std::to_string(t);
    team.name.assign(name.begin(), name.end());
    team.app_id = 100 + t;
    team.selected_slot = t;
    // Numbered from 1, unlike app_id and selected_slot, which count from the zero-based position.
    team.raw_team = static_cast<std::uint8_t>(t + 1);
    config.teams.push_back(team);
    config.roster[t].count = static_cast<std::uint8_t>(t + 1);
    config.roster[t].health.fill(static_cast<std::uint16_t>(10 * (t + 1)));
    config.initial_inventory[t].fill(static_cast<std::uint8_t>(t + 1));
  }
  // Ammo is filled for every position, also those without a team: weapon 1 holds 10, 11, 12 and so
  // on, weapon 5 holds 50, 51, 52. That lets a test see whether entries past the last team were
  // moved.
  for (const int slot : {1, 5}) {
    configuration::ConfiguredWeapon weapon;
    weapon.id = static_cast<std::uint8_t>(slot);
    for (std::size_t t = 0; t < weapon.ammo.size(); ++t)
      weapon.ammo[t] = static_cast<std::uint8_t>(slot * 10 + static_cast<int>(t));
    config.weapons.push_back(weapon);
  }
  if (computer_players) {
    configuration::CpuSettings cpu;
    for (std::size_t t = 0; t < teams; ++t) {
      cpu.teams[t] =
          configuration::CpuTeamEntry{static_cast<std::uint8_t>(t % 2), static_cast<std::uint8_t>(t * 7)};
      cpu.raw_difficulty[t] = static_cast<std::uint8_t>(200 + t);
    }
    // The settings are held as a shared const object, so a reorder has to build a new one; copies
    // of the configuration point to the same object.
    config.cpu = std::make_shared<const configuration::CpuSettings>(cpu);
  }
  config.previous_team = static_cast<std::uint8_t>(teams);
  return config;
}

TEST(ApplyStartOrder, ShufflesEveryPerTeamEntry) {
  MatchConfiguration config = numbered_configuration(3);
  // This second pointer keeps the original settings alive, so they can still be inspected after
  // the call.
  const auto before_cpu = config.cpu;
  ASSERT_TRUE(apply_start_order(config, {}, 0).has_value());

  const std::array<std::uint8_t, 3> order{1, 2, 0};
  EXPECT_EQ(config.frontend_seed, 0u);
  EXPECT_EQ(config.frontend_state, 3'845'303'128u);
  EXPECT_EQ(config.starting_index, 0);
  EXPECT_EQ(config.previous_team, 3);
  EXPECT_EQ(config.start_order_constructor, (std::array<std::uint8_t, 6>{1, 2, 0, 0, 0, 0}));
  ASSERT_EQ(config.teams.size(), 3u);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t t = order[k];
    EXPECT_EQ(config.teams[k].app_id, 100 + t);
    // The raw team number belongs to the place and does not travel with the team: setup team 1
    // carried 2, yet in first place it must read 1.
    EXPECT_EQ(config.teams[k].raw_team, k + 1);
    EXPECT_EQ(config.roster[k].count, t + 1);
    EXPECT_EQ(config.roster[k].health[7], 10 * (t + 1));
    EXPECT_EQ(config.initial_inventory[k][48], t + 1);
    EXPECT_EQ(config.weapons[0].ammo[k], 10 + t);
    EXPECT_EQ(config.weapons[1].ammo[k], 50 + t);
    EXPECT_EQ(config.cpu->teams[k].is_computer, t % 2);
    EXPECT_EQ(config.cpu->teams[k].skill, t * 7);
    EXPECT_EQ(config.cpu->raw_difficulty[k], 200 + t);
  }
  // Positions without a team keep their entries.
  EXPECT_EQ(config.weapons[0].ammo[3], 13);
  EXPECT_EQ(config.roster[3].count, 0);
  // The shared computer settings are replaced, not changed in place.
  EXPECT_EQ(before_cpu->raw_difficulty[0], 200);
}

TEST(ApplyStartOrder, ExplicitFirstTeamKeepsTheSetupOrder) {
  MatchConfiguration config = numbered_configuration(3);
  config.explicit_first_team = 2;
  config.previous_team = 1;  // first team - 1, as the configuration wrote it
  const MatchConfiguration before = config;
  ASSERT_TRUE(apply_start_order(config, {}, 0).has_value());
  EXPECT_FALSE(config.frontend_seed.has_value());
  EXPECT_FALSE(config.frontend_state.has_value());
  EXPECT_EQ(config.previous_team, 1);
  // With an explicit first team the recorded order is the identity, and the unused places stay
  // zero. No seed or state is recorded, since nothing was drawn.
  EXPECT_EQ(config.start_order_constructor, (std::array<std::uint8_t, 6>{0, 1, 2, 0, 0, 0}));
  EXPECT_EQ(config.teams, before.teams);
  EXPECT_EQ(config.roster, before.roster);
  // Compares the contents behind the pointers, so it holds whether the settings object was kept or
  // copied.
  EXPECT_EQ(*config.cpu, *before.cpu);
}

TEST(ApplyStartOrder, OverrideGivesSeedAndStartingIndex) {
  MatchConfiguration config = numbered_configuration(6, false);
  // The override's seed 5 wins over the fallback 1234, which gives the six-team order from the
  // table above. Starting index 2 also becomes the previous team, which counts from 1 and so names
  // the place just before the starter.
  ASSERT_TRUE(apply_start_order(config, StartOrderOverride{1, 5, 2}, 1234).has_value());
  EXPECT_EQ(config.frontend_seed, 5u);
  EXPECT_EQ(config.starting_index, 2);
  EXPECT_EQ(config.previous_team, 2);
  EXPECT_EQ(config.start_order_constructor, (std::array<std::uint8_t, 6>{5, 4, 0, 2, 3, 1}));
  EXPECT_EQ(config.teams[0].app_id, 105u);
}

TEST(ApplyStartOrder, AnOverrideWithoutItsPresentBitIsIgnored) {
  MatchConfiguration config = numbered_configuration(2, false);
  // The first field is 2, so its lowest bit is clear and both seed 99 and index 1 are dropped.
  // Seed 0 then swaps the two teams, and starting index 0 makes the last team, number 2, the
  // previous one.
  ASSERT_TRUE(apply_start_order(config, StartOrderOverride{2, 99, 1}, 0).has_value());
  EXPECT_EQ(config.frontend_seed, 0u);
  EXPECT_EQ(config.starting_index, 0);
  EXPECT_EQ(config.previous_team, 2);
  EXPECT_EQ(config.start_order_constructor[0], 1);
}

TEST(ApplyStartOrder, StartingIndexOfTheTeamCountIsRefusedBeforeAnyShuffle) {
  MatchConfiguration config = numbered_configuration(3);
  const MatchConfiguration before = config;
  // Three teams allow indexes 0 to 2, so 3 is the first refused value. Comparing the whole
  // configuration afterwards shows that a refusal leaves no partial changes.
  const auto applied = apply_start_order(config, StartOrderOverride{1, 0, 3}, 0);
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error(), "The retained starting-team index exceeds the registered roster.");
  EXPECT_EQ(config, before);
}

TEST(ApplyStartOrder, ATeamCountOutsideTheShuffleIsRefused) {
  MatchConfiguration config = numbered_configuration(1);
  const auto applied = apply_start_order(config, {}, 0);
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error(), "The frontend roster order is unavailable: 1");
}

TEST(PermuteTeamsDeathTest, ATeamIndexAboveFiveEndsTheProgram) {
  MatchConfiguration config = numbered_configuration(2);
  // Valid positions are 0 to 5, so 6 is the first one out of range. The death test runs the call
  // in a child process and matches "team index" against its error output.
  const std::array<std::uint8_t, 2> order{0, 6};
  EXPECT_DEATH(permute_teams(config, order), "team index");
}

}  // namespace
}  // namespace zk::start_order
