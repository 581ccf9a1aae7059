/*
 * Builds contact registries from a bound set of actor slots, world objects and graves and checks
 * which bodies become holders. The fixture clears the actor slots and binds the record tables
 * once; a test then edits those tables in place and calls build with a bit mask of categories, bit
 * n selecting category n. The result is either a whole registry or an error.
 */
#include "zk/ai/holder_constraints.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai_test_support.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/actor_slot.h"

namespace zk::ai {
namespace {

using namespace test_support;

constexpr std::uint32_t kTerrainCategory = 18;
constexpr std::uint32_t kGraveCategory = 15;

// The bound records are raw pointers into this fixture, and build passes none of them again. Edits
// made after construction are therefore seen by the next build, and the fixture has to outlive its
// use of holders. The member footprints stands before holders because the initializer of holders
// reads it.
struct HolderFixture {
  terrain_source::TerrainSource terrain = empty_terrain();
  masks::MatchFootprints footprints = make_footprints();
  std::unique_ptr<sim::ActorSlotArray> actors = std::make_unique<sim::ActorSlotArray>();
  std::unique_ptr<engine::ProjectileTable> objects =
      std::make_unique<engine::ProjectileTable>(engine::initial_projectile_table());
  engine::GraveTable graves = engine::vacant_grave_table();
  MatchHolderConstraints holders{footprints};
  HolderFixture() {
    actors->fill(sim::vacant_actor_slot());
    holders.bind(MatchHolderRecords{actors.get(), objects.get(), &graves});
  }
  auto build(std::uint32_t selected) {
    const auto layout = terrain_source::terrain_layout_view(terrain);
    return holders.build_holder_constraints(layout, terrain.plane(), 48, selected);
  }
};

TEST(AiHolderConstraints, NoSelectedCategoryHasNoHolders) {
  HolderFixture h;
  (*h.actors)[0] = sim::new_actor_slot(1, 1, 100, fx(10), fx(10));
  const auto registry = h.build(0);
  ASSERT_TRUE(registry) << registry.error().message();
  EXPECT_TRUE(registry->bodies.empty());
}

TEST(AiHolderConstraints, TheTerrainIsOneHolderOfItsOwnIdentity) {
  HolderFixture h;
  const auto registry = h.build(1u << kTerrainCategory);
  ASSERT_TRUE(registry) << registry.error().message();
  ASSERT_EQ(registry->bodies.size(), 1u);
  EXPECT_EQ(registry->bodies[0].identity, static_cast<std::uint32_t>(kTerrainHolderIdentity));
  EXPECT_EQ(registry->categories[kTerrainCategory].size(), 1u);
}

// The identity is the index in the slot array, 5 here, and not the 6 handed to new_actor_slot.
TEST(AiHolderConstraints, ActorsAreHoldersOfTheirCategory) {
  HolderFixture h;
  (*h.actors)[5] = sim::new_actor_slot(1, 6, 100, fx(30), fx(40));
  const auto registry = h.build(1u << 9);
  ASSERT_TRUE(registry) << registry.error().message();
  ASSERT_EQ(registry->bodies.size(), 1u);
  EXPECT_EQ(registry->bodies[0].identity, 5u);
  EXPECT_EQ(registry->categories[9].size(), 1u);
}

// Up to index 511 the identity is 48 plus the index, so 511 gives 559. Index 512 gives 609 instead
// of 560, which leaves out the 49 identities 560 to 608.
TEST(AiHolderConstraints, WorldObjectIdentitiesSkipTheActorBlockAboveIndex511) {
  EXPECT_EQ(world_object_holder_identity(0), 48u);
  EXPECT_EQ(world_object_holder_identity(511), 559u);
  EXPECT_EQ(world_object_holder_identity(512), 609u);
}

// One standing grave fails the whole build, even with the terrain also selected. With slots 3 and
// 7 both standing, the text names the lower one. The last build succeeds with the same graves
// because their category is not selected.
TEST(AiHolderConstraints, ASelectedGraveCategoryIsRefusedAtTheFirstStandingGrave) {
  HolderFixture h;
  h.graves[3].body.contact.present = 1;
  h.graves[7].body.contact.present = 1;
  const auto refused = h.build((1u << kGraveCategory) | (1u << kTerrainCategory));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "FC requires the registered grave holder at physical slot 3.");
  EXPECT_TRUE(h.build(1u << kTerrainCategory).has_value());
}

TEST(AiHolderConstraints, AnActorOfAnInvalidCategoryIsRefused) {
  HolderFixture h;
  (*h.actors)[0] = sim::new_actor_slot(1, 1, 100, fx(10), fx(10));
  (*h.actors)[0].movement.category = 40;
  const auto refused = h.build(1u << 9);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), kInvalidCategoryText);
}

}  // namespace
}  // namespace zk::ai
