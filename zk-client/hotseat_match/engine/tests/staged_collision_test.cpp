// The staged collision probes: which contact wins where several things overlap, what the initial
// overlaps hide, the footprint failures, and the bound of the pending velocity list.
#include "zk/engine/staged_collision.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

#include "staged_collision_fixture.h"

namespace zk::engine {
namespace {

using test_doubles::staged_body;
using test_doubles::staged_mid;
using test_doubles::staged_px;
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

// The terrain test reads a footprint lying inside the terrain row by row, and hands the rest to
// mask_overlaps_plane: at every placement, inside, at the edges and outside, and under a narrowed
// clip, the probe answers as mask_overlaps_plane does.
TEST(StagedCollisionOverlap, TerrainAnswersAsTheMaskTestAtEveryPlacement) {
  struct Case {
    std::uint16_t width;
    std::uint16_t height;
    std::int32_t offset_x;
    std::int32_t offset_y;
  };
  const Case cases[] = {{1, 1, 0, 0},    {7, 5, -3, -2},   {10, 16, -4, -9}, {17, 3, 0, -1},
                        {33, 2, -16, 0}, {56, 4, -20, -2}, {57, 3, -28, -1}};
  StagedWorld w;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      if ((x * 7 + y * 13) % 11 == 0) w.solid(x, y);
    }
  }
  sim::BitPlane narrowed = w.staged.terrain;
  narrowed.clip_x0 = 5;
  narrowed.clip_y0 = 3;
  narrowed.clip_x1 = 50;
  narrowed.clip_y1 = 60;
  const sim::BitPlane terrains[] = {w.staged.terrain, narrowed};
  ProjectileRecord r = staged_body(0, 0);
  for (const Case& c : cases) {
    sim::test::OwnedPlane mover = sim::test::blank_plane(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if ((x * 3 + y * 5) % 7 == 0) mover.set(x, y);
      }
    }
    w.staged.body_footprint = HolderFootprint{mover.view(), c.offset_x, c.offset_y};
    for (const sim::BitPlane& terrain : terrains) {
      w.staged.terrain = terrain;
      // The plan taken once answers as the probe that takes its own.
      const StagedTerrainPlan plan = staged_terrain_plan(w.staged);
      int hits = 0;
      for (int y = -24; y < 88; ++y) {
        for (int x = -64; x < 88; ++x) {
          const bool expected = sim::mask_overlaps_plane(terrain, sim::BodyMask::of(mover.view()),
                                                         x + c.offset_x, y + c.offset_y);
          const auto probed = staged_collision_overlap(w.staged, r.body, staged_mid(x), staged_mid(y));
          ASSERT_TRUE(probed.has_value());
          ASSERT_EQ(probed->has_value(), expected)
              << c.width << " x " << c.height << " at " << x << ", " << y;
          const auto planned =
              staged_collision_overlap(w.staged, r.body, staged_mid(x), staged_mid(y), std::nullopt, plan);
          ASSERT_TRUE(planned.has_value());
          ASSERT_EQ(*planned, *probed) << c.width << " x " << c.height << " at " << x << ", " << y;
          hits += expected ? 1 : 0;
        }
      }
      EXPECT_GT(hits, 0);
    }
  }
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

TEST(MarkInitialOverlaps, GivesTheCandidateRowsAsTheMarksLeaveThem) {
  // Row 1 overlaps the body, row 2 is empty, row 3 has a category outside the mask, row 4 was
  // flagged by the previous body, rows 5 and 40 are plain candidates.
  StagedWorld w;
  w.tumbet(1, 20, 20, 9);
  w.tumbet(2, 30, 30, 9).state = kActorRowEmpty;
  w.tumbet(3, 40, 40, 11);
  w.tumbet(4, 50, 50, 10);
  w.staged.initial_overlaps[4] = 1;
  w.tumbet(5, 10, 50, 10);
  w.tumbet(40, 60, 10, 9);
  ProjectileRecord r = staged_body(20, 20);
  r.collision_mask() = kMask9_10_18;
  const auto rows = mark_initial_overlaps_with_rows(w.staged, r.body);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(*rows, (std::uint64_t{1} << 4) | (std::uint64_t{1} << 5) | (std::uint64_t{1} << 40));
  EXPECT_EQ(*rows, staged_row_candidates(w.staged, static_cast<std::uint32_t>(r.body.mask)));
  EXPECT_EQ(w.staged.initial_overlaps[1], 1);
  EXPECT_EQ(w.staged.initial_overlaps[4], 0);
  // No active row: no candidates, and no actor footprint is needed.
  StagedWorld empty;
  empty.footprints.has_actor = false;
  const auto none = mark_initial_overlaps_with_rows(empty.staged, r.body);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, 0u);
  // The failures are those of mark_initial_overlaps.
  w.footprints.has_actor = false;
  EXPECT_EQ(mark_initial_overlaps_with_rows(w.staged, r.body).error().cause,
            StagedCollisionError::Cause::MissingActorFootprint);
}

TEST(StagedCollisionOverlap, ProbesWithTheMarkedRowsAnswerAsThePlainOnes) {
  // Tumbets of two categories side by side and overlapping, a body entry, the terrain, and a moving
  // footprint with an offset: every probe over the area gives the same contact with the candidate
  // rows the marks gave.
  StagedWorld w;
  w.solid_row(30);
  w.tumbet(3, 20, 20, 10);
  w.tumbet(4, 21, 21, 9);
  w.tumbet(12, 26, 28, 10);
  w.tumbet(13, 8, 8, 9).state = kActorRowEmpty;
  w.other(7, 24, 24, 9);
  w.staged.body_footprint = HolderFootprint{w.square.view(), -2, -1};
  ProjectileRecord r = staged_body(2, 2);
  r.collision_mask() = kMask9_10_18;
  const auto rows = mark_initial_overlaps_with_rows(w.staged, r.body);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(*rows, (std::uint64_t{1} << 3) | (std::uint64_t{1} << 4) | (std::uint64_t{1} << 12));
  // Around pixel (15, 15), within 4 pixels, only tumbet 3 can be met; the probes there give the same
  // answers with it alone.
  const std::uint64_t near = staged_rows_within(w.staged, *rows, staged_mid(15), staged_mid(15), 4);
  EXPECT_EQ(near, std::uint64_t{1} << 3);
  int contacts = 0;
  for (std::int32_t y = staged_px(10); y < staged_px(34); y += 0x6000) {
    for (std::int32_t x = staged_px(10); x < staged_px(34); x += 0x6000) {
      const auto plain = staged_collision_overlap(w.staged, r.body, x, y);
      const auto marked = staged_collision_overlap(w.staged, r.body, x, y, *rows);
      ASSERT_TRUE(plain.has_value() && marked.has_value());
      ASSERT_EQ(*plain, *marked) << x << " " << y;
      if (std::abs((x >> 16) - 15) <= 4 && std::abs((y >> 16) - 15) <= 4) {
        const auto within = staged_collision_overlap(w.staged, r.body, x, y, near);
        ASSERT_TRUE(within.has_value());
        ASSERT_EQ(*plain, *within) << x << " " << y;
      }
      contacts += plain->has_value() ? 1 : 0;
    }
  }
  EXPECT_GT(contacts, 100);
}

TEST(MarkInitialOverlaps, TheIndexOfActiveRowsGivesTheMarksNearRowsAndProbesOfTheScan) {
  // Rows of three categories, overlapping and apart, an empty row between them and one at the end
  // of the table; the body is marked at every position of a table, with and without the index.
  StagedWorld w;
  w.solid_row(40);
  w.tumbet(0, 12, 12, 9);
  w.tumbet(1, 13, 13, 10);
  w.tumbet(2, 30, 20, 9).state = kActorRowEmpty;
  w.tumbet(5, 30, 22, 11);
  w.tumbet(17, 50, 38, 9);
  w.tumbet(47, 20, 30, 10);
  w.other(3, 14, 14, 9);
  w.staged.body_footprint = HolderFootprint{w.square.view(), -2, -1};
  const std::uint64_t active = (std::uint64_t{1} << 0) | (std::uint64_t{1} << 1) | (std::uint64_t{1} << 5) |
                               (std::uint64_t{1} << 17) | (std::uint64_t{1} << 47);
  EXPECT_EQ(staged_active_rows(w.staged), active);
  constexpr std::int32_t kReach = 6;
  struct Position {
    int x;
    int y;
  };
  const Position positions[] = {{12, 12}, {13, 14}, {30, 22}, {2, 2}, {50, 37}, {20, 30}, {40, 10}, {25, 25}};
  ProjectileRecord r = staged_body(0, 0);
  r.collision_mask() = kMask9_10_18;
  int met = 0;
  for (const Position& p : positions) {
    r.body.x = staged_mid(p.x);
    r.body.y = staged_mid(p.y);
    StagedCollisionContext scanned = w.staged;
    StagedCollisionContext indexed = w.staged;
    indexed.active_rows = staged_active_rows(w.staged);
    const auto plain = mark_initial_overlaps_near(scanned, r.body, kReach);
    const auto quick = mark_initial_overlaps_near(indexed, r.body, kReach);
    ASSERT_TRUE(plain.has_value() && quick.has_value());
    EXPECT_EQ(plain->candidates, quick->candidates) << p.x << ", " << p.y;
    EXPECT_EQ(plain->near, quick->near) << p.x << ", " << p.y;
    EXPECT_EQ(scanned.initial_overlaps, indexed.initial_overlaps) << p.x << ", " << p.y;
    EXPECT_EQ(scanned.bodies, indexed.bodies) << p.x << ", " << p.y;
    // The pass gives what the separate steps give.
    EXPECT_EQ(plain->candidates, staged_row_candidates(scanned, static_cast<std::uint32_t>(r.body.mask)));
    EXPECT_EQ(quick->candidates, staged_row_candidates(indexed, static_cast<std::uint32_t>(r.body.mask)));
    EXPECT_EQ(plain->near, staged_rows_within(scanned, plain->candidates, r.body.x, r.body.y, kReach));
    StagedCollisionContext again = w.staged;
    const auto rows = mark_initial_overlaps_with_rows(again, r.body);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, plain->candidates);
    // Every probe within reach answers the same with the scanned rows, the index, or the near rows.
    for (int dy = -kReach; dy <= kReach; ++dy) {
      for (int dx = -kReach; dx <= kReach; ++dx) {
        const std::int32_t x = r.body.x + dx * 0x10000;
        const std::int32_t y = r.body.y + dy * 0x10000;
        const auto a = staged_collision_overlap(scanned, r.body, x, y);
        const auto b = staged_collision_overlap(indexed, r.body, x, y);
        const auto c = staged_collision_overlap(indexed, r.body, x, y, quick->near);
        ASSERT_TRUE(a.has_value() && b.has_value() && c.has_value());
        ASSERT_EQ(*a, *b) << x << " " << y;
        ASSERT_EQ(*a, *c) << x << " " << y;
        met += a->has_value() && (*a)->partner < kStagedActorRows ? 1 : 0;
      }
    }
  }
  EXPECT_GE(met, 20);
  // A negative reach keeps every candidate as near.
  const auto all = mark_initial_overlaps_near(w.staged, r.body, -1);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->near, all->candidates);
}

TEST(StagedRowsWithin, LeavesOutTheRowsNoPlacementInReachTouches) {
  // A one-pixel body around pixel (10, 10) with a reach of 5 is placed on pixels 5..15; the 3 x 3
  // tumbets cover their pixel and the ring around it.
  struct Case {
    int x;
    int y;
    bool kept;
  };
  const Case cases[] = {
      {16, 10, true}, {17, 10, false}, {4, 10, true},  {3, 10, false},
      {10, 4, true},  {10, 3, false},  {16, 16, true}, {17, 16, false},
  };
  StagedWorld w;
  std::uint64_t rows = 0;
  std::uint64_t expected = 0;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    w.tumbet(k, cases[k].x, cases[k].y, 9);
    rows |= std::uint64_t{1} << k;
    if (cases[k].kept) expected |= std::uint64_t{1} << k;
  }
  EXPECT_EQ(staged_rows_within(w.staged, rows, staged_mid(10), staged_mid(10), 5), expected);
  // Only the rows handed in are looked at.
  EXPECT_EQ(staged_rows_within(w.staged, rows & 0b11, staged_mid(10), staged_mid(10), 5), 0b01u);
  // Without an actor footprint, or with a negative reach, every row stays.
  EXPECT_EQ(staged_rows_within(w.staged, rows, staged_mid(10), staged_mid(10), -1), rows);
  w.footprints.has_actor = false;
  EXPECT_EQ(staged_rows_within(w.staged, rows, staged_mid(10), staged_mid(10), 5), rows);
  w.staged.footprints = nullptr;
  EXPECT_EQ(staged_rows_within(w.staged, rows, staged_mid(10), staged_mid(10), 5), rows);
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
