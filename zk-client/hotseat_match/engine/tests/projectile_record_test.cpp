// The projectile table's records: entity ids, the vacant forms, slot taking up to the capacity, the
// names the steps use for the words of the shared physics, and the table's undo.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>

#include "zk/engine/projectile_record.h"

namespace zk::engine {
namespace {

using Kind = EntityTarget::Kind;

// A record starts with the whole launched body, whose builder fills the first 168 bytes of a record;
// the named words above map onto its fields, so its shape is pinned here.
static_assert(sizeof(sim::PhysicalBody) == 168, "the body part of a record is the launched body");

TEST(ProjectileRecord, EntityIdsOfProjectilesSkipTheGravesAndTheTerrain) {
  struct Case {
    std::size_t index;
    std::uint16_t entity;
  };
  for (const Case c : {Case{0, 48}, Case{511, 559}, Case{512, 609}, Case{63'763, 63'860}}) {
    EXPECT_EQ(projectile_entity_id(c.index), c.entity) << c.index;
    EXPECT_EQ(entity_target(c.entity), (EntityTarget{Kind::kProjectile, c.index})) << c.index;
  }
  EXPECT_EQ(grave_entity_id(0), 560);
  EXPECT_EQ(grave_entity_id(47), 607);
}

TEST(ProjectileRecord, EveryEntityIdNamesOneThing) {
  for (std::uint32_t id = 560; id <= 607; ++id) {
    EXPECT_EQ(entity_target(id), (EntityTarget{Kind::kGrave, id - 560})) << id;
  }
  EXPECT_EQ(entity_target(608), (EntityTarget{Kind::kTerrain, 0}));
  EXPECT_EQ(entity_target(0), (EntityTarget{Kind::kTumbet, 0}));
  EXPECT_EQ(entity_target(47), (EntityTarget{Kind::kTumbet, 47}));
  EXPECT_EQ(entity_target(63'861), std::nullopt);
  // Every projectile index maps to an id and back.
  for (std::size_t i = 0; i < kProjectileTableCapacity; ++i) {
    ASSERT_EQ(entity_target(projectile_entity_id(i)), (EntityTarget{Kind::kProjectile, i})) << i;
  }
}

TEST(ProjectileRecord, FirstWordTwoMarksTheSlotVacantWhateverElseItHolds) {
  ProjectileRecord r = vacant_projectile_record();
  EXPECT_TRUE(r.vacant());
  r.body.x = 5 << 16;
  r.flame.present = 1;
  r.world.present = 2;
  r.mine.present = 0;
  EXPECT_TRUE(r.vacant());
  r.ricochet() = 0;
  EXPECT_FALSE(r.vacant());
  r.ricochet() = kRicochetPresent;
  EXPECT_FALSE(r.vacant());

  GraveRecord g = vacant_grave_record();
  EXPECT_TRUE(g.vacant());
  g.damage = 30;
  EXPECT_TRUE(g.vacant());
  g.body.contact.present = 0;
  EXPECT_FALSE(g.vacant());
}

TEST(ProjectileRecord, PartsAreAbsentInANewRecord) {
  const ProjectileRecord r = vacant_projectile_record();
  EXPECT_EQ(r.world.present, -1);
  EXPECT_EQ(r.animal.present, kAbsentPartTag);
  EXPECT_EQ(r.mine.present, kAbsentPartTag);
  EXPECT_EQ(r.strike.carrier.present, kAbsentPartTag);
  EXPECT_EQ(r.strike.payload.present, 0);
  EXPECT_EQ(r.flame.present, 0u);
  EXPECT_EQ(r.dragon_ball.present, 0u);
  EXPECT_EQ(r.fire_spark.present, 0u);
  EXPECT_EQ(r.common_debris.present, 0u);
}

TEST(ProjectileRecord, NamedWordsAreTheWordsOfTheBody) {
  ProjectileRecord r{};
  r.ricochet_directions() = 1;
  r.ricochet_percent() = 2;
  r.ricochet_count() = 3;
  r.behaviour() = 4;
  r.trigger_mask() = 5;
  r.collision_mask() = 6;
  r.air_damping() = 7;
  r.wind_factor() = 8;
  r.gravity_factor() = 9;
  r.wall_bounce() = 10;
  r.floor_bounce() = 11;
  r.friction() = 12;
  r.spin() = 13;
  r.angle() = 14;
  r.airborne() = 15;
  r.at_rest() = 16;
  r.suspended() = 17;
  r.submerged() = 18;
  r.weight() = 19;
  r.in_water() = 20;
  r.physics_active() = 21;
  r.triggered() = 22;
  r.removed() = 23;
  const sim::PhysicalBody& b = r.body;
  EXPECT_EQ(b.contact.edge_mask, 1);
  EXPECT_EQ(b.contact.reverse_percent, 2);
  EXPECT_EQ(b.contact.remaining, 3);
  EXPECT_EQ(b.profile.collision_mask, 4);
  EXPECT_EQ(b.profile.impact_mask, 5);
  EXPECT_EQ(b.mask, 6);
  EXPECT_EQ(b.motion.a0, 7);
  EXPECT_EQ(b.motion.a4, 8);
  EXPECT_EQ(b.motion.a8, 9);
  EXPECT_EQ(b.motion.b4, 10);
  EXPECT_EQ(b.motion.b8, 11);
  EXPECT_EQ(b.motion.bc, 12);
  EXPECT_EQ(b.angular_velocity, 13);
  EXPECT_EQ(b.angular_phase, 14);
  EXPECT_EQ(b.force, 15);
  EXPECT_EQ(b.sleeping, 16);
  EXPECT_EQ(b.held90, 17);
  EXPECT_EQ(b.guard_ec, 18);
  EXPECT_EQ(b.impulse94, 19);
  EXPECT_EQ(b.wet, 20);
  EXPECT_EQ(b.enabled, 21);
  EXPECT_EQ(b.detonating, 22);
  EXPECT_EQ(b.removed, 23);
  // The const forms read the same words.
  const ProjectileRecord& c = r;
  EXPECT_EQ(c.friction(), 12);
  EXPECT_EQ(c.removed(), 23);
}

TEST(ProjectileRecord, TablesStartVacant) {
  const ProjectileTable table = initial_projectile_table();
  ASSERT_EQ(table.size(), kInitialProjectileRecords);
  for (const ProjectileRecord& r : table) EXPECT_TRUE(r.vacant());
  for (const GraveRecord& g : vacant_grave_table()) EXPECT_TRUE(g.vacant());
}

TEST(ProjectileRecord, TakingASlotReusesTheFirstVacantOneElseAppends) {
  ProjectileTable table(3, ProjectileRecord{});  // three live records
  table[1] = vacant_projectile_record();
  table[2] = vacant_projectile_record();
  EXPECT_EQ(take_projectile_slot(table), 1u);
  EXPECT_EQ(table.size(), 3u);
  table[1].ricochet() = 0;
  table[2].ricochet() = 0;
  EXPECT_EQ(take_projectile_slot(table), 3u);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_TRUE(table[3].vacant());
}

TEST(ProjectileRecord, AFullTableRefusesAndStaysAsItWas) {
  ProjectileTable table(kProjectileTableCapacity, ProjectileRecord{});
  EXPECT_EQ(take_projectile_slot(table), std::nullopt);
  EXPECT_EQ(table.size(), kProjectileTableCapacity);
  table.back() = vacant_projectile_record();
  EXPECT_EQ(take_projectile_slot(table), kProjectileTableCapacity - 1);
}

// A table of never-used records with a live record, a vacated one with leftover bytes, and a
// never-used tail.
ProjectileTable undo_table() {
  ProjectileTable table = initial_projectile_table();
  table[2] = ProjectileRecord{};
  table[2].body.x = 7 << 16;
  table[2].order = 3;
  table[5].body.vx = 0x2345;
  table[5].mine.fuse_ms = 77;
  return table;
}

// The occupied records, looked up one by one and through next_occupied().
std::vector<std::size_t> occupied(const ProjectileTable& table) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!table[i].vacant()) found.push_back(i);
  }
  return found;
}
std::vector<std::size_t> scanned(const ProjectileTable& table) {
  std::vector<std::size_t> found;
  for (std::size_t i = table.next_occupied(0); i < table.size(); i = table.next_occupied(i + 1)) {
    found.push_back(i);
  }
  EXPECT_EQ(table.next_occupied(table.size()), table.size());
  return found;
}

// The tables hold the same records, byte for byte.
bool same_bytes(const ProjectileTable& a, const ProjectileTable& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ProjectileRecord)) == 0;
}

// Every way of changing the table under an undo is taken back by the rollback, whatever it did to
// the records and the length.
TEST(ProjectileTableUndo, RollbackPutsBackEveryChange) {
  struct Case {
    const char* name;
    std::function<void(ProjectileTable&)> change;
  };
  const Case cases[] = {
      {"subscript writes, a never-used record included",
       [](ProjectileTable& t) {
         t[2].body.y = 5;
         t[300].body.y = 99;
         t[5].mine.fuse_ms = 1;
       }},
      {"front and back",
       [](ProjectileTable& t) {
         t.front().crate_state = 4;
         t.back().crate_state = 3;
       }},
      {"at", [](ProjectileTable& t) { t.at(9).order = 12; }},
      {"iterators",
       [](ProjectileTable& t) {
         for (ProjectileRecord& r : t) r.body.vy = -5;
       }},
      {"data", [](ProjectileTable& t) { t.data()[7].order = 8; }},
      {"appended past the length, with the storage moved",
       [](ProjectileTable& t) {
         t[1].order = 2;
         for (int i = 0; i < 600; ++i) t.push_back(ProjectileRecord{});
         t.emplace_back().order = 1;
       }},
      {"shortened and lengthened again",
       [](ProjectileTable& t) {
         t.pop_back();
         t.resize(3);
         t.resize(kInitialProjectileRecords + 4, ProjectileRecord{});
         t.resize(kInitialProjectileRecords + 5);
       }},
      {"cleared and refilled",
       [](ProjectileTable& t) {
         t.clear();
         t.push_back(ProjectileRecord{});
       }},
      {"assigned", [](ProjectileTable& t) { t.assign(4, ProjectileRecord{}); }},
      {"assigned from a range",
       [](ProjectileTable& t) {
         const ProjectileTable other(3, ProjectileRecord{});
         t.assign(other.begin(), other.end());
       }},
      {"erased and inserted",
       [](ProjectileTable& t) {
         t.erase(t.cbegin() + 1);
         t.insert(t.cbegin() + 3, ProjectileRecord{});
         t.erase(t.cbegin() + 4, t.cbegin() + 40);
       }},
      {"copied over", [](ProjectileTable& t) { t = ProjectileTable(2, ProjectileRecord{}); }},
      {"moved out, changed and moved back",
       [](ProjectileTable& t) {
         ProjectileTable away = std::move(t);
         away[2].order = 40;
         away.push_back(ProjectileRecord{});
         t = std::move(away);
         t[6].order = 41;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProjectileTable before = undo_table();
    ProjectileTable table = before;
    table.open_undo();
    c.change(table);
    EXPECT_FALSE(table == before);
    EXPECT_EQ(scanned(table), occupied(table));
    table.rollback_undo();
    EXPECT_FALSE(table.undo_open());
    EXPECT_TRUE(same_bytes(table, before));
    EXPECT_EQ(scanned(table), occupied(table));
    // The same change without an undo, and the records it left occupied.
    ProjectileTable plain = before;
    c.change(plain);
    EXPECT_EQ(scanned(plain), occupied(plain));
  }
}

// next_occupied() visits the occupied records in order and passes over only vacant ones: records
// across the bit words, records made occupied through a reference handed out before a scan, and
// records vacated since.
TEST(ProjectileTableUndo, NextOccupiedVisitsEveryOccupiedRecord) {
  ProjectileTable table = initial_projectile_table();
  EXPECT_EQ(table.next_occupied(0), table.size());
  for (const std::size_t i : {0u, 63u, 64u, 127u, 300u, 511u}) table[i] = ProjectileRecord{};
  table.push_back(ProjectileRecord{});
  table.push_back(vacant_projectile_record());
  EXPECT_EQ(scanned(table), (std::vector<std::size_t>{0, 63, 64, 127, 300, 511, 512}));
  EXPECT_EQ(table.next_occupied(65), 127u);
  // Taken for change while vacant, scanned, then made occupied.
  ProjectileRecord& held = table[200];
  EXPECT_EQ(table.next_occupied(128), 300u);
  held = ProjectileRecord{};
  EXPECT_EQ(table.next_occupied(128), 200u);
  table[63] = vacant_projectile_record();
  EXPECT_EQ(scanned(table), occupied(table));
  // A copy and a table opened under an undo look at their records afresh.
  const ProjectileTable copy = table;
  EXPECT_EQ(scanned(copy), occupied(copy));
  table.open_undo();
  EXPECT_EQ(scanned(table), occupied(table));
  table.close_undo();
}

// Opening the undo looks again only at the records that were handed out for change since the last
// look, and finds exactly the occupied ones: records vacated again, a shortened and regrown table,
// and a last bit word that is only partly used.
TEST(ProjectileTableUndo, OpeningLooksAgainAtTheRecordsReachedSince) {
  ProjectileTable table(130, vacant_projectile_record());
  for (const std::size_t i : {5u, 70u, 129u}) table[i] = ProjectileRecord{};
  table[70] = vacant_projectile_record();
  table.pop_back();
  table.push_back(vacant_projectile_record());
  table.open_undo();
  EXPECT_EQ(scanned(table), (std::vector<std::size_t>{5}));
  EXPECT_EQ(scanned(table), occupied(table));
  table[70] = ProjectileRecord{};
  table[129] = ProjectileRecord{};
  EXPECT_EQ(scanned(table), (std::vector<std::size_t>{5, 70, 129}));
  table.rollback_undo();
  EXPECT_EQ(scanned(table), (std::vector<std::size_t>{5}));
  table.open_undo();
  EXPECT_EQ(scanned(table), occupied(table));
  table.close_undo();
}

// The undo copies a record once, the first time it is reached for change, and never a record that
// is only read or that lies past the length it opened with; closing it keeps every change.
TEST(ProjectileTableUndo, OnlyRecordsReachedForChangeAreCopied) {
  ProjectileTable table = undo_table();
  table.open_undo();
  const ProjectileTable& view = table;
  std::uint64_t read = 0;
  for (const ProjectileRecord& r : view) read += r.order;
  for (std::size_t i = 0; i < view.size(); ++i) read += view[i].order;
  EXPECT_EQ(read, 6u);
  EXPECT_EQ(table.logged_records(), 0u);
  table[2].order = 9;
  table[2].body.x = 0;
  table[4].order = 1;
  table.push_back(ProjectileRecord{});
  table.back().order = 2;
  EXPECT_EQ(take_projectile_slot(table), 0u);
  EXPECT_EQ(table.logged_records(), 2u);
  // A copy carries the records, never the undo.
  const ProjectileTable copy = table;
  EXPECT_FALSE(copy.undo_open());
  table.close_undo();
  EXPECT_FALSE(table.undo_open());
  EXPECT_EQ(table.logged_records(), 0u);
  EXPECT_EQ(table.size(), kInitialProjectileRecords + 1);
  EXPECT_EQ(table[2].order, 9u);
  EXPECT_EQ(table[4].order, 1u);
  EXPECT_TRUE(table == copy);
}

// The engine moves its table into every tick and back. The room of the undo log goes along with
// the records when neither table has an undo open, so that a tick that reaches as many records as
// the last one finds the room there; every tick still rolls back byte for byte, and the table left
// behind by a move keeps working.
TEST(ProjectileTableUndo, MovesHandOverTheRoomOfTheLog) {
  constexpr std::size_t kReached = 40;
  ProjectileTable home = undo_table();
  for (std::uint64_t tick = 0; tick < 4; ++tick) {
    SCOPED_TRACE(tick);
    const ProjectileTable before = home;
    ProjectileTable worked;
    worked = std::move(home);
    if (tick > 0) {
      EXPECT_GE(worked.log_capacity(), kReached);
    }
    worked.open_undo();
    for (std::size_t i = 0; i < kReached; ++i) worked[i * 3].order = 100 + tick;
    worked.push_back(ProjectileRecord{});
    EXPECT_EQ(worked.logged_records(), kReached);
    const bool fails = tick % 2 == 1;
    if (fails) {
      worked.rollback_undo();
      EXPECT_TRUE(same_bytes(worked, before));
    } else {
      worked.close_undo();
      EXPECT_EQ(worked[3].order, 100 + tick);
    }
    EXPECT_EQ(worked.logged_records(), 0u);
    home = std::move(worked);
    EXPECT_GE(home.log_capacity(), kReached);
    EXPECT_EQ(home.size(), before.size() + (fails ? 0 : 1));
    EXPECT_EQ(scanned(home), occupied(home));
    // The table the records left is empty and takes an undo of its own.
    EXPECT_TRUE(worked.empty());
    worked.open_undo();
    worked.push_back(ProjectileRecord{});
    worked.rollback_undo();
    EXPECT_TRUE(worked.empty());
  }
  // A new table made from a moved one takes the room as well.
  const ProjectileTable copy = home;
  const ProjectileTable moved(std::move(home));
  EXPECT_GE(moved.log_capacity(), kReached);
  EXPECT_TRUE(same_bytes(moved, copy));
  EXPECT_FALSE(moved.undo_open());
}

}  // namespace
}  // namespace zk::engine
