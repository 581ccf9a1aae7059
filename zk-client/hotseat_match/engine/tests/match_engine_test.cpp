/*
 * Checks the starting state that build_match_engine derives from a prepared match. A recipe
 * becomes a PreparedMatch through the testkit, a test may then alter that match by hand to reach
 * states the recipe does not express, and finally it is moved into the build. From then on the
 * tests read the engine, or a copy taken before the move. Broken preconditions of the build end
 * the process and are covered by death tests, while a roster refused during preparation comes back
 * as an error value.
 */
#include "zk/engine/match_engine.h"

#include <gtest/gtest.h>

#include <utility>

#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::engine {
namespace {

using match_testkit::build_prepared_match;
using match_testkit::even_recipe;
using match_testkit::PreparedMatchRecipe;

// One pixel in 16.16 fixed point; shifting a coordinate right by 16 gives the whole pixel again.
constexpr std::int32_t kPixel = 65536;

// The streamed error is evaluated only when the check fails, so a successful match never has
// error() called on it.
PreparedMatch prepared(const PreparedMatchRecipe& recipe) {
  auto match = build_prepared_match(recipe);
  EXPECT_TRUE(match.has_value()) << match.error();
  return std::move(*match);
}

// Two to six teams on a generated landscape: every tumbet stands on the ground in its slot
// ((team - 1) × 8 + member - 1) with its health bound, and the bars and totals follow the teams.
TEST(BuildMatchEngine, PlacesEveryTumbetOnGroundInSlotOrder) {
  // Indexed by the number of teams, so the first two entries are fillers. Two teams get 8 members
  // each, three get 6, four get 4, and five or six get 3.
  const std::size_t members_for[] = {0, 0, 8, 6, 4, 3, 3};
  for (std::size_t teams = 2; teams <= 6; ++teams) {
    SCOPED_TRACE(teams);
    PreparedMatchRecipe recipe = even_recipe(teams, members_for[teams]);
    recipe.teams[0][0] = 60;  // the largest total is still a full team of 100s
    const auto engine = build_match_engine(prepared(recipe));
    std::size_t placed = 0;
    for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
      const sim::MatchActorSlot& actor = engine->actors[slot];
      // Eight slots belong to each team whatever its size, so a smaller team leaves a gap. With
      // three members, slots 3 to 7 are empty and team 2 starts at slot 8.
      const std::size_t team = slot / 8;
      const std::size_t member = slot % 8;
      const bool expected = team < teams && member < members_for[teams];
      ASSERT_EQ(actor.occupied(), expected) << "slot " << slot;
      if (!expected) continue;
      ++placed;
      // Slots count from 0, but the team and member numbers stored in an actor count from 1.
      EXPECT_EQ(actor.movement.team, team + 1);
      EXPECT_EQ(actor.movement.member, member + 1);
      EXPECT_EQ(actor.health.bound, 1u);
      EXPECT_EQ(actor.health.record.health, recipe.teams[team][member]);
      // Standing means free at its own position and blocked one pixel further down, since y grows
      // downward. Checking only one of the two would let a buried or a floating tumbet pass.
      EXPECT_FALSE(match_testkit::tumbet_blocked_at(engine->terrain, actor.movement.x, actor.movement.y));
      EXPECT_TRUE(
          match_testkit::tumbet_blocked_at(engine->terrain, actor.movement.x, actor.movement.y + kPixel))
          << "slot " << slot << " hangs in the air at y " << (actor.movement.y >> 16);
    }
    EXPECT_EQ(placed, teams * members_for[teams]);
    EXPECT_EQ(engine->environment.health_bars.maximum, static_cast<std::int32_t>(members_for[teams] * 100));
    for (std::size_t t = 0; t < kEngineTeams; ++t) {
      // A full bar is 65536, measured against the team's own start. With two teams, team 1 begins
      // with 760 of the 800 maximum and its bar is full all the same; teams not in the match have
      // 0.
      const std::int32_t bar = t < teams ? 65536 : 0;
      EXPECT_EQ(engine->environment.health_bars.displayed[t], bar);
      EXPECT_EQ(engine->environment.health_bars.target[t], bar);
    }
    ASSERT_EQ(engine->root_hud.teams.size(), teams);
    for (std::size_t t = 0; t < teams; ++t) EXPECT_EQ(engine->root_hud.teams[t], t + 1);
  }
}

// The free list is consumed from its end: with k actors the entries are 255, 254, ..., 256 - k in
// slot order, each promoted to the front, and the world identities continue downward.
TEST(BuildMatchEngine, ActorsTakeRegistryEntriesDownwardFrom255) {
  // Three teams of two take slots 0, 1, 8, 9, 16 and 17, and so the six entries 255 to 250.
  PreparedMatch match = prepared(even_recipe(3, 2));
  const PhysicalIdentity crate = PhysicalIdentity::world_object(0, 7);
  match.registrations.push_back(
      ConstructorTaskEvent{0, crate, TaskParent::world(), ConstructorTaskEvent::kRegister});
  match.registrations.push_back(ConstructorTaskEvent{3, PhysicalIdentity::world_object(1, 8), std::nullopt,
                                                     ConstructorTaskEvent::kRegister});  // not live
  const auto engine = build_match_engine(std::move(match));
  const auto& index = engine->common_registry.index();
  std::uint16_t expected = 255;
  for (std::size_t slot : {0, 1, 8, 9, 16, 17}) {
    const auto it = index.find(PhysicalIdentity::actor(static_cast<std::uint8_t>(slot)));
    ASSERT_NE(it, index.end()) << "slot " << slot;
    EXPECT_EQ(it->second, expected--) << "slot " << slot;
  }
  ASSERT_TRUE(index.contains(crate));
  // The first entry after the six actors is 255 - 6 = 249.
  EXPECT_EQ(index.at(crate), 249);
  EXPECT_FALSE(index.contains(PhysicalIdentity::world_object(1, 8)));
  // Six actors and the crate make seven. The event without a parent must not use up an entry
  // either, or the count would be eight.
  EXPECT_EQ(engine->common_registry.order_count(), 7u);
  // Promoted in slot order, so the last actor is at the front.
  EXPECT_EQ(physical_identity_rank(engine->common_registry, PhysicalIdentity::actor(17)), 0u);
  EXPECT_EQ(engine->draw_tasks.teams[0].size(), 2u);
  EXPECT_EQ(engine->draw_tasks.teams[2].size(), 2u);
  EXPECT_EQ(engine->draw_tasks.world.size(), 1u);
}

// Each row gives the inputs first and then the expected values. The round time is converted from
// seconds to milliseconds, so 90 becomes 90'000, and a round time of 0 starts with a transition
// delay of 1 where the others have 0.
TEST(BuildMatchEngine, RoundTimeAndBoundsFollowTheConfiguration) {
  struct Case {
    std::uint16_t round_seconds;
    bool force_borders;
    bool roof;
    std::uint32_t round_ms;
    std::int32_t transition_delay;
    std::int32_t bound;
  };
  const Case cases[] = {
      {0, false, false, 0, 1, -134'086'656},
      {90, false, false, 90'000, 0, -134'086'656},
      {90, true, false, 90'000, 0, 131'072},
      {90, false, true, 90'000, 0, 131'072},
  };
  for (const Case& c : cases) {
    PreparedMatchRecipe recipe = even_recipe(2, 1);
    recipe.round_seconds = c.round_seconds;
    recipe.force_borders = c.force_borders;
    recipe.roof = c.roof;
    const auto engine = build_match_engine(prepared(recipe));
    EXPECT_EQ(engine->sudden_death.round_ms, c.round_ms);
    EXPECT_EQ(engine->sudden_death.transition_delay, c.transition_delay);
    // In whole pixels the bound is -2046 for an open landscape and 2 when closed. Either forced
    // borders or a roof is enough to move both the left and the top bound.
    EXPECT_EQ(engine->environment.controller.left_fixed, c.bound);
    EXPECT_EQ(engine->environment.controller.top_fixed, c.bound);
    EXPECT_EQ(engine->environment.controller.lower_fixed, 856 * 65536);
    // removal_y is in whole pixels, unlike the fixed-point bound above it, which is 856 pixels.
    EXPECT_EQ(engine->environment.controller.removal_y, 896);
  }
}

TEST(BuildMatchEngine, FixedStartingValues) {
  const auto engine = build_match_engine(prepared(even_recipe(2, 2)));
  EXPECT_EQ(engine->mine_deck.available_len, 6);
  EXPECT_EQ(engine->mine_deck.available[5], 1u);
  EXPECT_EQ(engine->mine_deck.dealt_len, 0);
  EXPECT_EQ(engine->environment.water_start, 696 * 65536);
  EXPECT_EQ(engine->environment.water_target, 696 * 65536);
  EXPECT_EQ(engine->environment.water_progress, -1);
  EXPECT_EQ(engine->environment.environmental_progress, -1);
  EXPECT_EQ(engine->cpu.decision_tag, kNoCpuDecision);
  EXPECT_FALSE(engine->death_requested.has_value());
  // No grave and no scene task may be taken at the start, so every entry is checked and not just
  // the first.
  for (const GraveRecord& grave : engine->grave) EXPECT_TRUE(grave.vacant());
  for (const auto& slot : engine->environment.scene_tasks) {
    for (const SceneTaskEntry& entry : slot) EXPECT_EQ(entry.kind, kSceneTaskFree);
  }
  EXPECT_EQ(engine->statistics.member_counts[0], 2);
  EXPECT_EQ(engine->statistics.starting[1], 100);
  // These entries go by slot: index 1 is the second tumbet of team 1 with 100 health, and index 2
  // is empty because the team has two members.
  EXPECT_EQ(engine->statistics.starting[2], 0);
  EXPECT_TRUE(engine->root_hud.ring_empty());
}

// Negative health never lowers a team's total; a team of dead tumbets contributes 0.
TEST(BuildMatchEngine, HealthBarMaximumIgnoresNegativeHealth) {
  // Negative values count as 0 for each tumbet before adding. Team 1 has -40 and 0, giving 0, and
  // team 2 has 30 and -5, giving 30 where a plain sum would give 25. The maximum is the larger
  // total.
  PreparedMatch match = prepared(even_recipe(2, 2));
  match.actors->slots[0].health.record.health = -40;
  match.actors->slots[1].health.record.health = 0;
  match.actors->slots[8].health.record.health = 30;
  match.actors->slots[9].health.record.health = -5;
  const auto engine = build_match_engine(std::move(match));
  EXPECT_EQ(engine->environment.health_bars.maximum, 30);
}

// Six teams are built in the test process first, so the limit is shown from both sides. The
// seventh exists only as a raised team_count, and EXPECT_DEATH runs that build in a child process.
TEST(BuildMatchEngineDeathTest, SevenTeamsBreakTheRootHudInvariantSixAreAccepted) {
  PreparedMatch six = prepared(even_recipe(6, 3));
  EXPECT_EQ(build_match_engine(std::move(six))->root_hud.teams.size(), 6u);
  EXPECT_DEATH(
      {
        PreparedMatch seven = prepared(even_recipe(6, 3));
        seven.team_count = 7;
        (void)build_match_engine(std::move(seven));
      },
      "checked registered root HUD team capacity");
}

// Slot 8 is the only member of team 2. It stays occupied while its health is unbound, a
// combination the build does not accept.
TEST(BuildMatchEngineDeathTest, AnOccupiedSlotWithoutHealthEndsTheProgram) {
  EXPECT_DEATH(
      {
        PreparedMatch match = prepared(even_recipe(2, 1));
        match.actors->slots[8].health.bound = 0;
        (void)build_match_engine(std::move(match));
      },
      "match actors have bound health");
}

TEST(BuildMatchEngine, TestkitRefusesARosterTheSetupRulesRefuse) {
  PreparedMatchRecipe recipe;
  // The total of 18 also occurs in accepted matches, such as three teams of six, so the refusal is
  // about the 7 members in one team.
  recipe.teams = {std::vector<std::uint16_t>(7, 100), std::vector<std::uint16_t>(7, 100),
                  std::vector<std::uint16_t>(4, 100)};
  const auto match = build_prepared_match(recipe);
  ASSERT_FALSE(match.has_value());
  EXPECT_EQ(match.error(), "roster: InvalidCount { team: 1, count: 7 }");
}

}  // namespace
}  // namespace zk::engine

namespace zk::engine {
namespace {

TEST(BuildMatchEngine, AmmunitionIsAddressedByTheWeaponsRowAndDelaysByItsNumber) {
  PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 1);
  recipe.starting_inventory[12] = 3;   // a weapon after Bazooka and Grenade in the list
  recipe.starting_inventory[9] = 255;  // unlimited
  PreparedMatch match = prepared(recipe);
  // The second team starts without the weapon of slot 12.
  match.configuration.initial_inventory[1][12] = 0;
  match.configuration.initial_delay[12] = 2;
  // The copy is needed because the match is moved into the build, while the loop below still reads
  // the weapon list.
  const configuration::MatchConfiguration configuration = match.configuration;
  const auto engine = build_match_engine(std::move(match));
  for (std::size_t row = 0; row < configuration.weapons.size(); ++row) {
    const std::uint8_t id = configuration.weapons[row].id;
    // weapon_index leads from a weapon's number to its row. Ammunition is looked up by that row
    // and delay by the number itself, so mixing the two would read another weapon's entry.
    ASSERT_EQ(engine->inventory.weapons[id].weapon_index, row);
    if (id == 12) {
      EXPECT_EQ(engine->inventory.ammo[row][0], 3);
      EXPECT_EQ(engine->inventory.ammo[row][1], 0);
      EXPECT_EQ(engine->inventory.delay[12][0], 2);
      // The configured delay of 2 is one value for the weapon, yet the team that starts without it
      // gets 0.
      EXPECT_EQ(engine->inventory.delay[12][1], 0);
    }
    if (id == 9) {
      // The configured 255 for unlimited is stored as -1, so code that uses ammo must not treat it
      // as a count.
      EXPECT_EQ(engine->inventory.ammo[row][0], -1);
    }
  }
}

}  // namespace
}  // namespace zk::engine
