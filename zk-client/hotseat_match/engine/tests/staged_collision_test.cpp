// The staged collision probes: which contact wins where several things overlap, what the initial
// overlaps hide, the footprint failures, and the bound of the pending velocity list.
#include "zk/engine/staged_collision.h"

#include <gtest/gtest.h>

#include "staged_collision_fixture.h"

namespace zk::engine {
namespace {

using test_doubles::staged_body;
using test_doubles::staged_mid;
using test_doubles::StagedWorld;

constexpr std::int32_t kMask9_10_18 = (1 << 9) | (1 << 10) | (1 << 18);

std::optional<StagedContact> sct_probe(const StagedWorld& w, const ProjectileRecord& r, int x, int y) {
  auto result = staged_collision_overlap(w.staged, r.body, staged_mid(x), staged_mid(y));
  EXPECT_TRUE(result.has_value());
  return result.value_or(std::nullopt);
}

TEST(StagedCollisionOverlap, TerrainIsEntity608WithoutVelocityAndOnlyWithItsCategory) {
  StagedWorld w;
  w.solid(20, 20);
  ProjectileRecord r = staged_body(5, 5);
  EXPECT_EQ(sct_probe(w, r, 19, 20), std::nullopt);
  EXPECT_EQ(sct_probe(w, r, 20, 20), (StagedContact{608, 0, 0, 18}));
  r.collision_mask() = 1 << 9;
  EXPECT_EQ(sct_probe(w, r, 20, 20), std::nullopt);
}

TEST(StagedCollisionOverlap, TumbetRowsReportTheirSlotVelocityAndCategory) {
  StagedWorld w;
  StagedActorRow& row = w.tumbet(7, 30, 30, 9);
  row.vx = 0x20000;
  row.vy = -0x10000;
  ProjectileRecord r = staged_body(5, 5);
  r.collision_mask() = kMask9_10_18;
  // The 3 x 3 actor footprint covers pixels 29..31.
  EXPECT_EQ(sct_probe(w, r, 31, 29), (StagedContact{7, 0x20000, -0x10000, 9}));
  EXPECT_EQ(sct_probe(w, r, 32, 30), std::nullopt);
  // An empty row, a row whose category is not in the mask, and an initially overlapping row are
  // not tested.
  w.staged.initial_overlaps[7] = 1;
  EXPECT_EQ(sct_probe(w, r, 30, 30), std::nullopt);
  w.staged.initial_overlaps[7] = 0;
  row.category = 11;
  EXPECT_EQ(sct_probe(w, r, 30, 30), std::nullopt);
  row.category = 9;
  row.state = kActorRowEmpty;
  EXPECT_EQ(sct_probe(w, r, 30, 30), std::nullopt);
}

TEST(StagedCollisionOverlap, LowestCategoryWinsThenLowestEntity) {
  StagedWorld w;
  w.solid(40, 40);
  w.tumbet(3, 40, 40, 10);
  w.other(600, 40, 40, 10);  // entity 697
  w.other(5, 40, 40, 10);    // entity 53
  ProjectileRecord r = staged_body(5, 5);
  r.collision_mask() = kMask9_10_18;

  // Category 10: the tumbet (entity 3) beats both bodies of the same category.
  EXPECT_EQ(sct_probe(w, r, 40, 40)->partner, 3u);
  // Without the tumbet, the lower entity id of the two bodies wins although it is listed second.
  w.staged.actor_rows[3].state = kActorRowEmpty;
  EXPECT_EQ(sct_probe(w, r, 40, 40), (StagedContact{53, 0, 0, 10}));
  // A body of a lower category than the terrain replaces the terrain contact.
  w.staged.bodies.clear();
  EXPECT_EQ(sct_probe(w, r, 40, 40)->partner, 608u);
  w.other(9, 40, 40, 9);
  EXPECT_EQ(sct_probe(w, r, 40, 40), (StagedContact{57, 0, 0, 9}));
}

TEST(StagedCollisionOverlap, InactiveAndInitiallyOverlappingBodiesAreIgnored) {
  StagedWorld w;
  w.other(1, 12, 12, 9).active = 0;
  w.other(2, 14, 14, 9).initially_overlapping = 1;
  ProjectileRecord r = staged_body(5, 5);
  r.collision_mask() = kMask9_10_18;
  EXPECT_EQ(sct_probe(w, r, 12, 12), std::nullopt);
  EXPECT_EQ(sct_probe(w, r, 14, 14), std::nullopt);
}

TEST(StagedCollisionOverlap, FootprintFailuresAreErrors) {
  StagedWorld w;
  w.tumbet(0, 30, 30, 9);
  ProjectileRecord r = staged_body(5, 5);
  r.collision_mask() = kMask9_10_18;
  w.footprints.has_actor = false;
  EXPECT_EQ(staged_collision_overlap(w.staged, r.body, 0, 0).error().cause,
            StagedCollisionError::Cause::MissingActorFootprint);
  w.footprints.has_actor = true;
  w.other(4, 50, 50, 9).footprint_selector = 9;
  const auto refused = staged_collision_overlap(w.staged, r.body, staged_mid(50), staged_mid(50));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().cause, StagedCollisionError::Cause::StampFootprint);
  EXPECT_EQ(refused.error().message(),
            "The staged collision context could not select footprint 9: no such footprint");
  w.staged.footprints = nullptr;
  EXPECT_EQ(mark_initial_overlaps(w.staged, r.body).error().cause,
            StagedCollisionError::Cause::MissingFootprints);
}

TEST(MarkInitialOverlaps, FlagsWhatTheBodyStartsInAndClearsTheRest) {
  StagedWorld w;
  w.tumbet(2, 10, 10, 9);
  w.tumbet(4, 30, 30, 9);
  w.staged.initial_overlaps[4] = 1;  // stale from the previous body
  w.other(1, 11, 11, 9);
  w.other(2, 40, 40, 9).initially_overlapping = 1;
  ProjectileRecord r = staged_body(11, 11);
  ASSERT_TRUE(mark_initial_overlaps(w.staged, r.body).has_value());
  EXPECT_EQ(w.staged.initial_overlaps[2], 1);
  EXPECT_EQ(w.staged.initial_overlaps[4], 0);
  EXPECT_EQ(w.staged.bodies[0].initially_overlapping, 1);
  EXPECT_EQ(w.staged.bodies[1].initially_overlapping, 0);
  // The probes now pass through the tumbet and the body the record started in.
  r.collision_mask() = kMask9_10_18;
  EXPECT_EQ(sct_probe(w, r, 11, 11), std::nullopt);
}

TEST(MarkInitialOverlaps, ARefusedFootprintChangesNoFlag) {
  StagedWorld w;
  w.tumbet(2, 10, 10, 9);
  w.other(1, 10, 10, 9);
  w.other(2, 40, 40, 9).footprint_selector = 12;
  const ProjectileRecord r = staged_body(10, 10);
  ASSERT_FALSE(mark_initial_overlaps(w.staged, r.body).has_value());
  EXPECT_EQ(w.staged.initial_overlaps[2], 0);
  EXPECT_EQ(w.staged.bodies[0].initially_overlapping, 0);
}

TEST(PendingVelocityList, HoldsNinetySixEntriesInOrder) {
  PendingVelocityList list;
  for (std::uint64_t i = 0; i < kPendingVelocityLimit; ++i) {
    ASSERT_TRUE(list.push(PendingVelocity{i, static_cast<std::int32_t>(i), -1}));
  }
  EXPECT_TRUE(list.full());
  EXPECT_FALSE(list.push(PendingVelocity{500, 0, 0}));
  ASSERT_EQ(list.entries().size(), kPendingVelocityLimit);
  EXPECT_EQ(list.entries().front().index, 0u);
  EXPECT_EQ(list.entries().back().index, 95u);
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(list, PendingVelocityList{});
}

}  // namespace
}  // namespace zk::engine
