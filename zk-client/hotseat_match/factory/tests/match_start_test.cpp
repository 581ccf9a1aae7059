// A started match: its engine holds the control block of its configuration before the first tick,
// for the members of each team's roster and for the slots that no tumbet fills.
#include "zk/factory/match_start.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "zk/controls/initial_control_state.h"
#include "zk/engine/principal_visits.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory {
namespace {

constexpr std::uint8_t kStartBazooka = 1;
constexpr std::uint8_t kStartGrenade = 5;
constexpr std::uint8_t kUnlimitedByte = 255;
constexpr std::size_t kStartMembers = 3;
constexpr std::uint8_t kStartFuseSeconds = 3;

std::optional<std::size_t> row_of(const engine::MatchEngine& engine, std::uint32_t code) {
  const auto& weapons = engine.configuration.weapons;
  for (std::size_t row = 0; row < weapons.size(); ++row) {
    if (weapons[row].id == code) return row;
  }
  return std::nullopt;
}

TEST(MatchStart, TheStartedEngineHoldsTheInitialControlBlock) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, kStartMembers);
  recipe.starting_inventory[kStartBazooka] = 3;
  recipe.starting_inventory[kStartGrenade] = kUnlimitedByte;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  prepared->configuration.initial_fuse = kStartFuseSeconds;
  const std::unique_ptr<engine::MatchEngine> engine = start_match_engine(std::move(*prepared));
  ASSERT_NE(engine, nullptr);

  // The Bazooka, with the smallest code of the stocked weapons that may be remembered, is every
  // team's first weapon; the Grenade's unlimited byte is an unlimited count.
  ASSERT_NE(engine->configuration.selection_words[kStartBazooka], 0u);
  const std::optional<std::size_t> bazooka = row_of(*engine, kStartBazooka);
  const std::optional<std::size_t> grenade = row_of(*engine, kStartGrenade);
  ASSERT_TRUE(bazooka.has_value());
  ASSERT_TRUE(grenade.has_value());
  for (std::size_t team = 0; team < 2; ++team) {
    EXPECT_EQ(engine->inventory.ammo[*bazooka][team], 3);
    EXPECT_EQ(engine->inventory.ammo[*grenade][team], -1);
  }

  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    SCOPED_TRACE(slot);
    const engine::ActorControls& c = engine->inventory.actor_controls[slot];
    const bool member = slot / 8 < 2 && slot % 8 < kStartMembers;
    EXPECT_EQ(c.selected_weapon, *bazooka);
    EXPECT_EQ(c.selection_present, member ? 1 : 0);
    EXPECT_EQ(engine->inventory.remembered_present[slot], member ? 1 : 0);
    EXPECT_EQ(engine->inventory.remembered[slot], member ? kStartBazooka : 0);
    EXPECT_EQ(c.shooting.aim, controls::kInitialAim);
    EXPECT_EQ(c.shooting.fuse, kStartFuseSeconds - 1);
    EXPECT_EQ(c.shooting.phase, 0);
    EXPECT_EQ(c.shooting.charge, 0);
    EXPECT_EQ(c.shooting.bounce, 0);
    EXPECT_EQ(c.control_record, controls::kInitialControlRecord);
    EXPECT_EQ(c.actor_draw, controls::kInitialActorDraw);
    EXPECT_EQ(engine::read_inventory_rope_record(engine->inventory.rope[slot]).limit,
              controls::kInitialRopeLimit);
  }
  EXPECT_EQ(engine->inventory.active_tumbet, decltype(engine->inventory.active_tumbet){});
  EXPECT_EQ(engine->inventory.team_weapon, decltype(engine->inventory.team_weapon){});
}

}  // namespace
}  // namespace zk::factory
