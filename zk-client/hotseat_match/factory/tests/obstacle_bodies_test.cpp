// The bodies the tick services keep from obstacle table to obstacle table: after every build, and
// whichever table they are handed, they are the bodies derived afresh from the table's rows.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "factory_test_support.h"
#include "tick_services_detail.h"
#include "zk/engine/obstacle_table.h"
#include "zk/sim/actor_slot.h"

namespace zk::factory {
namespace {

using tick_services_detail::ObstacleBodies;

constexpr engine::ObstacleContext kContext{{1, 2, 3, 4, 5, 6, 7}, 9};

void expect_same_movers(std::span<const sim::MoverBody> kept, const std::vector<sim::MoverBody>& fresh,
                        const std::string& what) {
  ASSERT_EQ(kept.size(), fresh.size()) << what;
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    const sim::MoverBody& a = kept[i];
    const sim::MoverBody& b = fresh[i];
    EXPECT_EQ(a.kind, b.kind) << what << " body " << i;
    EXPECT_EQ(a.slot, b.slot) << what << " body " << i;
    EXPECT_EQ(a.footprint.plane.data, b.footprint.plane.data) << what << " body " << i;
    EXPECT_EQ(a.footprint.plane.data_len, b.footprint.plane.data_len) << what << " body " << i;
    EXPECT_EQ(a.footprint.width, b.footprint.width) << what << " body " << i;
    EXPECT_EQ(a.footprint.height, b.footprint.height) << what << " body " << i;
    EXPECT_EQ(a.x, b.x) << what << " body " << i;
    EXPECT_EQ(a.y, b.y) << what << " body " << i;
    EXPECT_EQ(a.offset_x, b.offset_x) << what << " body " << i;
    EXPECT_EQ(a.offset_y, b.offset_y) << what << " body " << i;
    EXPECT_EQ(a.active, b.active) << what << " body " << i;
    EXPECT_EQ(a.category, b.category) << what << " body " << i;
  }
}

void expect_same_contacted(std::span<const sim::ContactedRegistryBody> kept,
                           const std::vector<sim::ContactedRegistryBody>& fresh, const std::string& what) {
  ASSERT_EQ(kept.size(), fresh.size()) << what;
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    EXPECT_EQ(kept[i].identity, fresh[i].identity) << what << " body " << i;
    EXPECT_EQ(kept[i].responds, fresh[i].responds) << what << " body " << i;
    EXPECT_EQ(kept[i].body, fresh[i].body) << what << " body " << i;
  }
}

// The bodies of a run of builds into one table, as the actor step makes them for every actor in
// turn, with the slots and the world rows changing between builds; now and then the keeper is
// handed another table (a second build target, a copy, a table made by hand) or other footprints.
TEST(FactoryObstacleBodies, KeptBodiesEqualFreshOnesThroughEveryChange) {
  masks::MatchFootprints footprints = test::world_footprints();
  const masks::MatchFootprints other_footprints = test::world_footprints();
  sim::ActorSlotArray slots;
  slots.fill(sim::vacant_actor_slot());
  for (std::size_t n = 0; n < 18; ++n) {
    slots[n] =
        sim::new_actor_slot(static_cast<std::uint32_t>(n / 6 + 1), static_cast<std::uint32_t>(n % 6 + 1), 100,
                            static_cast<std::int32_t>(n * 30) << 16, 200 << 16);
  }
  std::vector<engine::ObstacleEntry> world;
  // Movers that the reach test asks about: near a row, just within and just out of a reach, fast,
  // and near only a world row.
  std::vector<sim::MatchActorSlot> movers(6, sim::new_actor_slot(1, 1, 100, 0, 200 << 16));
  movers[0].movement.x = 61 << 16;
  movers[1].movement.x = (17 * 30 + 96) << 16;
  movers[2].movement.x = (17 * 30 + 97) << 16;
  movers[3].movement.x = (17 * 30 + 120) << 16;
  movers[3].movement.vx = -(30 << 16);
  movers[4].movement.x = 7;
  movers[4].movement.y = 0;
  movers[5].movement.x = -(2000 << 16);
  movers[5].movement.vy = std::numeric_limits<std::int32_t>::min();
  engine::ObstacleTable table;
  engine::ObstacleTable second;
  ObstacleBodies kept;

  using Change = void (*)(sim::ActorSlotArray&, std::vector<engine::ObstacleEntry>&);
  struct Step {
    const char* what;
    std::uint64_t moving;
    Change change;
    int target;  // 0: the table, 1: the second table, 2: a copy of the table, 3: rows by hand
    bool other_footprints = false;
    bool changed_footprints = false;  // the footprints changed in place, and the keeper told so
  };
  const auto none = [](sim::ActorSlotArray&, std::vector<engine::ObstacleEntry>&) {};
  const Step steps[] = {
      {"first", 0, none, 0},
      {"next mover", 1, none, 0},
      {"a walk", 2, [](auto& s, auto&) { s[5].movement.x += 1 << 16; }, 0},
      {"a contact word", 3, [](auto& s, auto&) { s[0].movement.context_flag = 1; }, 0},
      {"a crate", 4,
       [](auto&, auto& w) {
         w.push_back(engine::ObstacleEntry{.kind = 14, .slot = 4, .x = 7, .contact = 1});
       },
       0},
      {"a second world row", 5,
       [](auto&, auto& w) {
         w.push_back(
             engine::ObstacleEntry{.kind = 23, .slot = 6, .velocity = {3, -4}, .contact = 0, .category = 23});
       },
       0},
      {"a moving crate", 6,
       [](auto&, auto& w) {
         w[0].velocity = {1 << 16, 2};
       },
       0},
      {"another table", 7, none, 1},
      {"back to the table", 8, [](auto& s, auto&) { s[9].movement.y -= 3; }, 0},
      {"a copy", 9, none, 2},
      {"the table after the copy", 10, none, 0},
      {"a vacated slot", 11, [](auto& s, auto&) { s[3] = sim::vacant_actor_slot(); }, 0},
      {"a new slot", 12, [](auto& s, auto&) { s[30] = sim::new_actor_slot(3, 7, 100, 9, 9); }, 0},
      {"rows by hand", 13, none, 3},
      {"after the hand", 14, [](auto& s, auto&) { s[14].movement.category = 23; }, 0},
      {"other footprints", 15, none, 0, true},
      {"a world row gone", 16, [](auto&, auto& w) { w.erase(w.begin()); }, 0, true},
      {"the first footprints again", 17, none, 0},
      {"the footprints changed in place", 16, none, 0, false, true},
      {"fewer rows", 0,
       [](auto& s, auto& w) {
         for (std::size_t n = 6; n < 48; ++n) s[n] = sim::vacant_actor_slot();
         w.clear();
       },
       0},
      {"more rows again", 1,
       [](auto& s, auto& w) {
         for (std::size_t n = 20; n < 26; ++n) s[n] = sim::new_actor_slot(2, 1, 100, 5, 5);
         w.push_back(engine::ObstacleEntry{.kind = 14, .slot = 2, .contact = 1});
       },
       0},
  };
  for (const Step& step : steps) {
    step.change(slots, world);
    engine::ObstacleTable copy;
    engine::ObstacleTable* target = &table;
    if (step.target == 1) target = &second;
    ASSERT_TRUE(build_obstacle_table_into(*target, kContext, slots, true, step.moving, world).has_value());
    if (step.target == 2) {
      copy = table;
      target = &copy;
    } else if (step.target == 3) {
      copy.rows = table.rows;
      copy.count = table.count;
      copy.rows[0].x += 1;
      target = &copy;
    }
    if (step.changed_footprints) {
      footprints.tumbet = test::solid_footprint(5, 7);
      footprints.world_objects->front() = test::solid_footprint(3, 3);
      kept.forget();
    }
    const masks::MatchFootprints& used = step.other_footprints ? other_footprints : footprints;
    std::vector<sim::MoverBody> fresh_movers;
    std::vector<sim::ContactedRegistryBody> fresh_contacted;
    tick_services_detail::mover_bodies(fresh_movers, *target, used);
    tick_services_detail::contacted_bodies(fresh_contacted, *target);
    kept.follow(*target, used);
    expect_same_movers(kept.movers(), fresh_movers, step.what);
    expect_same_contacted(kept.contacted(), fresh_contacted, step.what);
    for (const sim::MatchActorSlot& mover : movers) {
      EXPECT_EQ(kept.actor_within_reach(mover), tick_services_detail::actor_within_reach(*target, mover))
          << step.what << " mover at " << (mover.movement.x >> 16) << ", " << (mover.movement.y >> 16);
    }
    // Following the same table again changes nothing.
    kept.follow(*target, used);
    expect_same_movers(kept.movers(), fresh_movers, step.what);
  }
}

}  // namespace
}  // namespace zk::factory
