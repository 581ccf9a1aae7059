// The melee hits of a running match on its projectile records: a crate or a mine takes the blow
// through the world objects' receiver, a weapon body in flight has no receiver and is left as it
// was, and a grave or a record beyond the table is refused with the contact's sentence.
#include "terrain_tool_work.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "zk/engine/blast_sparks.h"
#include "zk/engine/firearms.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/projectile_record.h"
#include "zk/world_objects/receivers.h"

namespace zk::factory {
namespace {

constexpr std::uint64_t kHitsFirstRecord = 48;
constexpr std::uint64_t kHitsFirstGrave = 560;

struct HitsWorld {
  HitsWorld() {
    table.resize(2);
    for (engine::ProjectileRecord& record : table) record.body.contact.present = 1;
    table[1].world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
    melee.projectiles = &table;
  }
  engine::ProjectileTable table{};
  engine::MeleeWorld melee{};
  engine::ActorContactContext contact{};
  world_objects::WorldObjectContactReceiver objects{};
  MatchMeleeHits hits{contact, &objects};
};

const engine::MeleeHit kHitsBlow{0, 0, 0x20000, -0x10000, 7, 15};

TEST(MatchMeleeHits, ACrateTakesTheBlowAndABodyInFlightIsLeftAsItWas) {
  HitsWorld w;
  ASSERT_FALSE(w.table[0].vacant());
  const engine::ProjectileRecord flying = w.table[0];
  ASSERT_TRUE(w.hits.apply_melee_hit(w.melee, kHitsFirstRecord, kHitsBlow).has_value());
  EXPECT_EQ(w.table[0], flying);
  ASSERT_TRUE(w.hits.apply_melee_hit(w.melee, kHitsFirstRecord + 1, kHitsBlow).has_value());
  EXPECT_EQ(w.table[1].crate_state, engine::kCrateCollected);
}

TEST(MatchMeleeHits, AGraveAVacantRecordOrOneBeyondTheTableIsRefused) {
  HitsWorld w;
  w.table[1].body.contact.present = engine::kVacantRecordTag;
  for (const std::uint64_t entity :
       {kHitsFirstGrave, kHitsFirstRecord + 1, kHitsFirstRecord + 2, std::uint64_t{608}}) {
    SCOPED_TRACE(entity);
    const auto refused = w.hits.apply_melee_hit(w.melee, entity, kHitsBlow);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), engine::kContactedEntityUnavailable);
  }
}

}  // namespace
}  // namespace zk::factory
