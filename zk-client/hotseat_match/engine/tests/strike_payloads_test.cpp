// The production services of the strikes: the payload services over the constructor and the
// explosion roots (a dropped payload is built by the weapon constructor with the drop's owner,
// position and velocity; the flagged bodies go off; the terrain copy follows the change log), and
// the launching actor's recovery on the staged terrain.
#include <gtest/gtest.h>

#include "homing_fixture.h"
#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/explosion_roots.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/roster.h"

namespace zk::engine {
namespace {

using namespace homing_test;

struct PayloadFixture : ExplosionFixture {
  std::unique_ptr<EngineInventory> inventory = std::make_unique<EngineInventory>();
  std::array<std::uint8_t, sim::kActorSlots> root_emitted{};
  sim::TurnRecord turn{};
  TerrainChangeLog changes;
  std::vector<EmittedRoot> emitted;
  std::optional<terrain_source::TerrainCheckpoint> terrain_copy;
  ExplosionRootWorld roots;
  ConstructedStrikePayloads payloads{roots};

  PayloadFixture() {
    roots.explosion = &context;
    roots.inventory = inventory.get();
    roots.root_emitted = &root_emitted;
    roots.turn = &turn;
    roots.changes = &changes;
    roots.terrain = &terrain;
    roots.emitted = &emitted;
    roots.terrain_copy = &terrain_copy;
  }
};

TEST(ConstructedStrikePayloads, BuildsThePayloadFromTheDrop) {
  PayloadFixture f;
  const StrikePayloadDrop drop{2, 3, px(40), px(20), px(2), 0, px(60), px(90), 0, 60, 3000};
  const auto built = f.payloads.construct_payload(f.table, 0, drop);
  ASSERT_TRUE(built.has_value()) << built.error().message();
  const ProjectileRecord& r = f.table[*built];
  EXPECT_FALSE(r.vacant());
  EXPECT_EQ(r.owner_team, 2u);
  EXPECT_EQ(r.owner_member, 3u);
  EXPECT_EQ(r.owner_tag, (std::array<std::uint32_t, 2>{2, 3}));
  EXPECT_EQ(r.order, 10u);
  EXPECT_EQ(f.sequence, 11u);
  EXPECT_EQ(r.weapon, 0u);
}

TEST(ConstructedStrikePayloads, DropsThroughTheCarrierAndRefreshesTheTerrainCopy) {
  PayloadFixture f;
  weapons::ConfiguredWeapon air;
  air.id = 21;
  air.strike.payload.tag = 0;
  air.strike.carrier = weapons::StrikeCarrier{1, 1, 12, 300, 0, 0};
  const std::vector<weapons::ConfiguredWeapon> weapons{air};
  bool activity = false;
  CameraRegionBox box;
  StrikeCarrierContext c;
  c.weapons = weapons;
  c.journal = &f.journal;
  c.actors = &f.actors;
  c.projectiles = &f.table;
  c.activity_box = &box;
  c.activity_marked = &activity;
  c.payloads = &f.payloads;
  const auto dropped =
      drop_strike_payload(c, 0, StrikePayloadDrop{2, 3, px(40), px(20), 0, 0, 0, 0, 0, 30, 0});
  ASSERT_TRUE(dropped.has_value()) << dropped.error().message();
  EXPECT_TRUE(*dropped);
  ASSERT_EQ(f.table.size(), 1u);
  EXPECT_EQ(f.table[0].strike.payload.present, 1);
  EXPECT_FALSE(f.terrain_copy.has_value());  // nothing changed the terrain yet
}

// The exit count and limit are the two halves of the recovery's stamp pair, the attack flag its
// marker: an actor that has uses left is recovered (here: only marked, as nothing holds it).
TEST(StagedStrikeRecovery, HandsTheExitWordsAndTheAttackFlagToTheRecovery) {
  struct Case {
    std::int32_t count, limit;
    bool attack;
    TerrainStagingState state;
  };
  const Case cases[] = {
      {1, 2, true, TerrainStagingState{0, 1, {1, 1}}},
      {1, 2, false, TerrainStagingState{0, 1, {0, 0}}},
      {2, 2, true, TerrainStagingState{}},
  };
  for (const Case& k : cases) {
    std::unique_ptr<SlotTable> slots = new_slot_table();
    slots->edit(4) = sim::new_actor_slot(1, 5, 100, px(50), px(20));
    SlotTerrainWordTable words{};
    TerrainStagingState state{};
    TerrainSource staged = open_terrain(200, 100);
    sim::test::OwnedPlane footprint = sim::test::filled_plane(4, 4);
    StagedRecovery recovery{slots.get(), &words, &state, &staged, staged.row_extent(), {}};
    recovery.view.footprint = footprint.view();
    ActorTable actors{{}, slots.get()};
    StagedStrikeRecovery strike(recovery);
    ASSERT_TRUE(strike.recover_launching_actor(actors, 4, k.count, k.limit, k.attack).has_value());
    EXPECT_EQ(state, k.state) << k.count << "/" << k.limit;
  }
}

}  // namespace
}  // namespace zk::engine
