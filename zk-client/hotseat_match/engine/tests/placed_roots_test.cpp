// Placed weapons over the production explosion roots and deployment: a standing actor's Dynamite
// use from its start to the root body in the projectile table, and a Mine dropped from the rope.
// Only the match sprites and the explosion's closures are doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "homing_fixture.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/explosion_roots.h"
#include "zk/engine/placed_weapons.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"
#include "sprite_mode_services.h"

namespace zk::engine::placed_roots_test {
namespace {

using base::TextError;
using homing_test::px;
using sim::MovementMode;
using sim::ProviderEntry;

// With eight slots to a team this is (2 - 1) * 8 + (3 - 1) = 10.
constexpr std::uint64_t kSlot = 10;  // team 2, member 3

using PoseSprites = test_doubles::SpriteModeServices;

weapons::ConfiguredWeapon placed(std::uint8_t id, std::int32_t tag, std::int32_t kind) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  w.placed.fixed_tag = tag;
  w.placed.id = kind;
  return w;
}

// The actor of slot 10 with Dynamite (descriptor 1) and a Mine (descriptor 2), armed for one use, in
// a small open world whose constructor builds plain bodies.
struct PlacedRootWorld : homing_test::ExplosionFixture {
  std::unique_ptr<EngineInventory> inventory = std::make_unique<EngineInventory>();
  std::array<std::uint8_t, sim::kActorSlots> root_emitted{};
  sim::TurnRecord turn{};
  TerrainChangeLog changes;
  std::vector<EmittedRoot> emitted;
  // The emitter works through roots, whose pointers the constructor fills in afterwards. Members
  // are built in declaration order, so roots has to stay ahead of it.
  ExplosionRootWorld roots;
  ActorExplosionRoots emitter{roots};
  ActorPlacedDeployment deployment;
  PoseSprites sprites;
  ModeContext modes;
  // Entry 0 is an empty weapon, so that a descriptor number is also the index here and in counts.
  // The ids 17 and 18 match the two explosion profiles added in the constructor.
  std::vector<weapons::ConfiguredWeapon> weapons{weapons::ConfiguredWeapon{}, placed(17, 1, kPlacedDynamite),
                                                 placed(18, 0, kPlacedMine)};
  std::vector<std::int32_t> counts{0, 5, 0};
  PlacedContext context;

  PlacedRootWorld() {
    slot_table->edit(kSlot) = sim::new_actor_slot(2, 3, 100, px(40), px(30));
    profiles.push_back(homing_test::plain_weapon(17, 40));
    profiles.push_back(homing_test::plain_weapon(18, 30));
    bind();
    // The base's context has to be named in full, because this struct's own context member hides
    // it.
    roots.explosion = &this->ExplosionFixture::context;
    roots.inventory = inventory.get();
    roots.root_emitted = &root_emitted;
    roots.turn = &turn;
    roots.changes = &changes;
    roots.terrain = &terrain;
    roots.emitted = &emitted;
    this->ExplosionFixture::context.actors = nullptr;  // each emission lends its own actor table
    modes.services = &sprites;
    modes.inventory = inventory.get();
    modes.journal = &journal;
    ActorControls& a = inventory->actor_controls[kSlot];
    // Dynamite is the default choice, and the Mine test overrides it. The exit limit of one allows
    // a single use.
    a.selected_weapon = 1;
    a.exit.exit_flag = 1;
    a.exit.exit_limit = 1;
    a.shooting.aim = 0x8000;
    a.shooting.fuse = 2;
    context.weapons = weapons;
    context.placed_counts = counts;
    // The roots, the modes and this context share one inventory, so what one of them writes there
    // the others see.
    context.inventory = inventory.get();
    context.actors = &actors;
    context.journal = &journal;
    context.modes = &modes;
    context.roots = &emitter;
    context.deployment = &deployment;
    context.slot = kSlot;
  }
  // Counts the index entries of kind 1060 for this actor. The tests expect exactly one for a
  // weapon use.
  std::size_t uses() const {
    return static_cast<std::size_t>(std::ranges::count_if(
        journal.index, [](const JournalIndexEntry& e) { return e.kind == 1060 && e.entity == kSlot; }));
  }
};

TEST(PlacedRoots, ADynamiteUseBuildsItsRootBodyWhereTheActorStands) {
  PlacedRootWorld w;
  ASSERT_EQ(run_placed_actor(w.context, kSlot), true);
  // Both steps return the same value, so the emitted list has to show the difference: the first
  // step emits nothing and the second emits the root.
  ASSERT_EQ(placed_actor_step(w.context, kSlot), (PlacedStep{false, true}));
  EXPECT_TRUE(w.emitted.empty());
  ASSERT_EQ(placed_actor_step(w.context, kSlot), (PlacedStep{false, true}));
  ASSERT_EQ(w.emitted.size(), 1u);
  EXPECT_EQ(w.uses(), 1u);
  EXPECT_EQ(w.root_emitted[kSlot], 1);
  const EmittedRoot& root = w.emitted[0];
  EXPECT_EQ(root.launch.owner.x, px(40));
  EXPECT_EQ(root.launch.owner.y, px(30));
  EXPECT_EQ(root.launch.owner.vx, 0);
  // The fuse setting 2 from the constructor appears here as 3000.
  EXPECT_EQ(root.launch.owner.default_fuse, 3000);
  EXPECT_EQ(root.launch.team, 2u);
  EXPECT_EQ(root.launch.member, 3u);
  // Stops the test before a bad index reaches the table. The body's weapon is descriptor 1, not
  // the weapon id 17.
  ASSERT_LT(root.index, w.table.size());
  EXPECT_FALSE(w.table[root.index].vacant());
  EXPECT_EQ(w.table[root.index].weapon, 1u);
  EXPECT_EQ((*w.slot_table)[kSlot].movement.mode, MovementMode::kToolSecondStage);
}

TEST(PlacedRoots, AMineDroppedFromTheRopeIsDeployedOnce) {
  PlacedRootWorld w;
  w.inventory->actor_controls[kSlot].selected_weapon = 2;
  w.slot_table->edit(kSlot).movement.mode = MovementMode::kMobilityPose;
  // On the rope a single call deploys the Mine, without the start and the two steps that Dynamite
  // takes, and the actor's mode stays as it was.
  ASSERT_EQ(deploy_placed_explosive(w.context, kSlot), true);
  ASSERT_EQ(w.emitted.size(), 1u);
  EXPECT_EQ(w.uses(), 1u);
  EXPECT_EQ(w.table[w.emitted[0].index].weapon, 2u);
  const ActorControls& a = w.inventory->actor_controls[kSlot];
  // The exit record takes the weapon's id, 18, while the body in the table holds descriptor 2.
  // This one use brings exit_count up to the limit of 1.
  EXPECT_EQ(a.exit.exit_word, 18u);
  EXPECT_EQ(a.exit.exit_count, 1);
  EXPECT_EQ(a.exit.word2, 2u);
  EXPECT_EQ(a.exit.word6, 500u);
  EXPECT_EQ((*w.slot_table)[kSlot].movement.mode, MovementMode::kMobilityPose);
}

}  // namespace
}  // namespace zk::engine::placed_roots_test
