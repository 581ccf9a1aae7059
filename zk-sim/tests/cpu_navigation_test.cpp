// The computer players' route search: footing, level ground, hazards, jump directions, the
// exploration on small hand-drawn terrains, route compaction and the pool, crate points, route
// selection and following.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "sim_test_support.h"
#include "zk/sim/cpu_navigation.h"
#include "zk/sim/fixed_point.h"

namespace zk::sim::cpu_navigation_test {
namespace {

using test::px;

// A terrain of solid pixels; the tumbet's footprint is the single pixel under its position, so
// blocked(x, y) is the pixel (x >> 16, y >> 16). Outside the grid is free. Counts its calls and can
// fail the n-th one.
class GridProbe final : public NavigationProbe {
 public:
  // The grid is stored row by row, pixel (x, y) at y * width + x, and starts out free everywhere.
  GridProbe(int width, int height) : width_(width), height_(height), solid_(width * height, 0) {}

  // The coordinates go into the index unchecked, so a rectangle has to lie inside the grid: on the
  // 500 x 300 scene the last pixel is (499, 299).
  void fill(int x0, int x1, int y0, int y1) {  // inclusive
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) solid_[y * width_ + x] = 1;
  }
  // Counting from the current call lets a probe that has already been used be given a failure:
  // after 10 calls, fail_at(2) fails the 12th.
  void fail_at(std::uint64_t call) { fail_at_ = calls_ + call; }  // counted from now
  [[nodiscard]] std::uint64_t calls() const { return calls_; }
  [[nodiscard]] const std::vector<std::pair<std::int32_t, std::int32_t>>& log() const { return log_; }

  std::expected<bool, base::TextError> blocked(std::int32_t x, std::int32_t y) override {
    // The call is counted and logged before the failure check, so a failed call is included in
    // calls() and log().
    ++calls_;
    log_.emplace_back(x, y);
    if (calls_ == fail_at_) return std::unexpected(base::TextError("probe failed"));
    // The right shift rounds down, so a position just left of the grid gives column -1 and counts
    // as outside. A division would round it towards zero, into column 0.
    const int cx = x >> 16;
    const int cy = y >> 16;
    if (cx < 0 || cy < 0 || cx >= width_ || cy >= height_) return false;
    return solid_[cy * width_ + cx] != 0;
  }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> solid_;
  std::uint64_t calls_ = 0;
  // 0 means that no call fails, because calls_ is already at least 1 when the two are compared.
  std::uint64_t fail_at_ = 0;
  // Exact fixed-point positions in call order; the jump tests look for the first position of an
  // arc here, fraction included.
  std::vector<std::pair<std::int32_t, std::int32_t>> log_;
};

struct NavScene {
  GridProbe probe{500, 300};
  std::vector<NavBody> bodies;
  // A quarter of a pixel per tick each tick, 16384 in raw units.
  std::int32_t gravity = (0.25_fx).raw();
  std::int32_t max_drop = 40;
  // Built anew for each search, so that a change to bodies or max_drop between two searches is
  // picked up. The water value 290 puts the guard row 16 higher, at 274, well below the standing
  // rows 199 and 229 of these scenes.
  NavigationWorld world() { return NavigationWorld{probe, gravity, 290, max_drop, bodies}; }
};

std::unique_ptr<NavigationRecord> fresh_record() {
  return std::make_unique<NavigationRecord>();
}

// Decodes one route from the pool, its end point included. Routes lie one after another in the
// pool, so without the stop at kPathEnd the loop would run on into the next route. A read past the
// used part also ends it, which keeps a route without an end from looping for ever.
std::vector<PathStep> route_points(const NavigationRecord& record, std::size_t index) {
  std::vector<PathStep> points;
  std::uint64_t offset = record.routes[index].offset;
  for (;;) {
    auto p = read_route_point(record, offset);
    if (!p) break;
    points.push_back(*p);
    offset += kRoutePointBytes;
    if (p->kind == kPathEnd) break;
  }
  return points;
}

// Only the first visited_count entries belong to the current search; whatever lies after them must
// not be matched.
bool visited(const NavigationRecord& r, int x, int y) {
  return std::find(r.visited.begin(), r.visited.begin() + r.visited_count,
                   NavPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}) !=
         r.visited.begin() + r.visited_count;
}

// ---------------------------------------------------------------------------------------------

TEST(JumpDirection, GivesTheTwoUnitVectorsAndRefusesOtherAngles) {
  // A full turn is 65536 units, so 60 degrees is 10922 and 80 degrees is 14563, both cut to whole
  // units. The pairs are cosine and sine in 16.16: 32771 / 65536 is about 0.5 and 56753 / 65536
  // about 0.866.
  EXPECT_EQ(jump_direction(10922), (FixedPair{32771, 56753}));
  EXPECT_EQ(jump_direction(14563), (FixedPair{11383, 64539}));
  // 10923 is one unit from an accepted angle and is still refused: the angles are matched exactly,
  // not by range.
  for (BinaryAngle angle : {BinaryAngle{12000}, BinaryAngle{0}, BinaryAngle{10923}}) {
    auto r = jump_direction(angle);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "CPU navigation requested an unrecovered jump angle.");
  }
}

TEST(NearHazard, CountsEnabledCategory13BodiesWithinTheWholePixelManhattanDistance) {
  struct Case {
    NavBody body;
    bool near;
  };
  // The query point is (100.6, 100): 100 in whole pixels.
  const Case cases[] = {
      {{px(156), px(100), 13, false}, true},          // 56 away: inside
      {{px(157), px(100), 13, false}, false},         // 57 away
      {{px(156) + 65535, px(100), 13, false}, true},  // the fraction is dropped
      {{px(130), px(126), 13, false}, true},          // 30 + 26
      {{px(130), px(127), 13, false}, false},         // 30 + 27
      {{px(44), px(100), 13, false}, true},           // 56 to the left
      {{px(100), px(100), 13, true}, false},          // disabled
      {{px(100), px(100), 12, false}, false},         // another category
  };
  // The query carries a fraction of 40000 / 65536, about 0.61 of a pixel, which must be dropped
  // before the subtraction. If it were kept, the body at x 44 would be 56.61 away and fall outside
  // the limit of 56.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(near_hazard(std::span(&cases[i].body, 1), px(100) + 40000, px(100)), cases[i].near) << i;
  EXPECT_FALSE(near_hazard({}, px(100), px(100)));
}

TEST(FootingStep, MovesClimbsDescendsOrReportsAWallOrNoGround) {
  // A tumbet stands in the free pixel above the ground, so ground that begins at row 50 gives
  // standing row 49, and the step that begins at row 46 gives 45.
  GridProbe probe(100, 100);
  probe.fill(0, 59, 50, 99);   // ground: standing row 49
  probe.fill(20, 20, 46, 49);  // a 4-pixel step at x = 20
  probe.fill(40, 40, 41, 49);  // a 9-pixel wall at x = 40
  probe.fill(60, 99, 57, 99);  // ground 7 lower from x = 60 (row 56 to stand)
  probe.fill(80, 80, 0, 99);   // unchanged wall column
  GridProbe hole(100, 100);
  hole.fill(0, 10, 50, 99);

  struct Case {
    GridProbe* probe;
    int x, y, dx;
    Footing expected;
  };
  // The position in the result depends on the status. Moved gives the new standing place, Wall
  // gives the start unchanged, and NoGround gives the next column at the old row.
  const Case cases[] = {
      {&probe, 10, 49, 1, {FootingStatus::Moved, px(11), px(49)}},
      {&probe, 19, 49, 1, {FootingStatus::Moved, px(20), px(45)}},  // climbs 4
      {&probe, 39, 49, 1, {FootingStatus::Wall, px(39), px(49)}},   // 9 high: a wall
      {&probe, 59, 49, 1, {FootingStatus::Moved, px(60), px(56)}},  // descends 7
      {&probe, 11, 49, -1, {FootingStatus::Moved, px(10), px(49)}},
      {&hole, 10, 49, 1, {FootingStatus::NoGround, px(11), px(49)}},
  };
  for (const Case& c : cases) {
    auto r = ai_find_footing(*c.probe, px(c.x), px(c.y), px(c.dx));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.expected) << c.x << "," << c.dx;
  }
  // From row 49 the eight rows below are 50 to 57. Ground that begins at 58 is just missed, while
  // the ground at 57 in the table above was still found by the last of them.
  GridProbe deeper(100, 100);
  deeper.fill(0, 10, 50, 99);
  deeper.fill(11, 99, 58, 99);  // 8 lower: beyond the 8 probes below
  auto r = ai_find_footing(deeper, px(10), px(49), px(1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, FootingStatus::NoGround);

  // The table has already used this probe, so the failure is counted from here: the second call of
  // the next search.
  probe.fail_at(2);
  auto failed = ai_find_footing(probe, px(10), px(49), px(1));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "probe failed");
}

TEST(LevelGround, NeedsThreeMovedStepsEachWayWithinFourPixels) {
  // Ground from row 46 at x 50 and beyond; to the left of x 50 from row `left_row`.
  const auto step_down = [](int left_row) {
    // Each call builds its own grid and returns it by value, so the cases share neither terrain
    // nor call counts.
    GridProbe probe(100, 100);
    probe.fill(50, 99, 46, 99);
    probe.fill(0, 49, left_row, 99);
    return probe;
  };
  GridProbe flat = step_down(46);
  // The result is an expected, and one that holds an error equals neither true nor false. A probe
  // error would therefore fail these comparisons instead of passing as "not level".
  EXPECT_EQ(check_level_ground(flat, px(30), px(45)), true);
  // Ground at row 50 is stood on at row 49, which is 49 - 45 = 4 below the start. With ground at
  // row 51 the difference is 5 and the place is no longer level.
  GridProbe four = step_down(50);
  EXPECT_EQ(check_level_ground(four, px(51), px(45)), true);  // 4 below: inclusive
  GridProbe five = step_down(51);
  EXPECT_EQ(check_level_ground(five, px(51), px(45)), false);
  EXPECT_EQ(check_level_ground(five, px(53), px(45)), true);  // the step lies beyond three pixels
  GridProbe wall = step_down(46);
  // From x 58 the first step to the right reaches 59 and the second meets this wall, 16 pixels
  // high, so three moved steps are not possible.
  wall.fill(60, 60, 30, 45);
  EXPECT_EQ(check_level_ground(wall, px(58), px(45)), false);
  GridProbe edge(100, 100);
  edge.fill(0, 20, 50, 99);
  EXPECT_EQ(check_level_ground(edge, px(19), px(49)), false);  // no ground on the right
  flat.fail_at(4);
  auto failed = check_level_ground(flat, px(30), px(45));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "probe failed");
}

TEST(StartRouteSearch, SearchesOnlyStandingIdleOrAimingTumbets) {
  NavScene s;
  s.probe.fill(0, 499, 200, 299);
  auto record = fresh_record();
  // The counters start with leftovers of an earlier search, so that the checks below can tell
  // which of them each form of the call clears.
  record->route_count = 9;
  record->alternate_route_count = 4;
  record->pool_used = 100;
  record->visited_count = 7;
  record->hazard_latch = 1;
  record->backtrack_count = 3;

  auto walking = start_route_search(*record, s.world(), 102, px(200), px(199), 1, true, false);
  ASSERT_TRUE(walking);
  EXPECT_FALSE(*walking);
  // The mode is checked before the terrain: a refused mode costs no probe, yet the old routes and
  // the hazard latch are already gone.
  EXPECT_EQ(s.probe.calls(), 0u);
  EXPECT_EQ(record->route_count, 0u);
  EXPECT_EQ(record->visited_count, 0u);
  EXPECT_EQ(record->hazard_latch, 0);
  EXPECT_EQ(record->backtrack_count, 0u);
  EXPECT_EQ(record->alternate_route_count, 4u);  // only the tick's form clears these
  EXPECT_EQ(record->pool_used, 100u);

  // Mode 101 is accepted here, but row 150 is 49 rows above the standing row 199, so there is no
  // footing. The last argument selects the tick's form, which empties the pool and the alternate
  // table even though the search is refused.
  auto in_air = start_route_search(*record, s.world(), 101, px(200), px(150), 1, true, true);
  ASSERT_TRUE(in_air);
  EXPECT_FALSE(*in_air);
  EXPECT_EQ(record->alternate_route_count, 0u);
  EXPECT_EQ(record->pool_used, 0u);
  EXPECT_EQ(record->route_count, 0u);

  // With exploration switched off, the call records just the start, a route of a single end point
  // of 5 bytes.
  auto standing = start_route_search(*record, s.world(), 103, px(200), px(199), 1, false, true);
  ASSERT_TRUE(standing);
  EXPECT_TRUE(*standing);
  ASSERT_EQ(record->route_count, 1u);
  EXPECT_EQ(record->routes[0], (RouteEntry{0, 200, 199}));
  EXPECT_EQ(record->pool_used, 5u);
  EXPECT_EQ(route_points(*record, 0), (std::vector<PathStep>{{200, 199, kPathEnd}}));
  EXPECT_EQ(record->visited_count, 0u);  // not explored
}

// Flat ground from x = 100 to 300 (standing row 199) with walls 10 pixels high at both ends.
NavScene walled_floor() {
  NavScene s;
  s.probe.fill(90, 310, 200, 210);
  // Nine pixels already count as a wall in the footing test, so these ten cannot be climbed and a
  // walk ends at x 100 or x 300.
  s.probe.fill(99, 99, 190, 199);
  s.probe.fill(301, 301, 190, 199);
  return s;
}

// The first probe of a jump from (x0, y0): the arc's first step, by the rule in whole pixels.
std::pair<std::int32_t, std::int32_t> first_arc_probe(std::int32_t x0, std::int32_t y0, FixedPair unit,
                                                      std::int32_t direction, std::int32_t gravity) {
  // The speed is 4.5 times the unit vector. At 60 degrees vx is (32771 * 9) >> 1 = 147469, about
  // 2.25 pixels. The shift is applied before the direction: shifting the negative odd product
  // would give -147470, and the left arc would no longer mirror the right one.
  const std::int32_t vx = direction * ((unit.x * 9) >> 1);
  const std::int32_t vy = -((unit.y * 9) >> 1);
  // At 60 degrees the first step rises by 255388 - 16384 = 239004 raw units, about 3.65 pixels.
  return {x0 + vx, y0 + vy + gravity};  // k = 1: g x 1 x 2 / 2
}

TEST(ExploreRoutes, FlatFloorRecordsEvery16NodesAndJumps16NodesBeforeEachWall) {
  NavScene s = walled_floor();
  auto record = fresh_record();
  auto r = start_route_search(*record, s.world(), 101, px(200), px(199), 1, true, true);
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_TRUE(*r);

  // Nodes 200..300 to the right, then 200 again and 199..100 to the left: a route every 16 nodes.
  std::vector<std::int16_t> ends;
  for (std::size_t i = 0; i < record->route_count; ++i) {
    EXPECT_EQ(record->routes[i].end_y, 199);
    ends.push_back(record->routes[i].end_x);
  }
  // The node count runs on from one side to the other. The 101 nodes from 200 to 300 give six
  // routes and leave 5 over; entering 200 again makes 6, so the sixteenth is 190, not 185. Entry 0
  // is the start's own route.
  EXPECT_EQ(ends,
            (std::vector<std::int16_t>{200, 215, 231, 247, 263, 279, 295, 190, 174, 158, 142, 126, 110}));
  // Columns 100 to 300 make 201 nodes: the start is entered twice but marked once.
  EXPECT_EQ(record->visited_count, 201u);
  // Each step is taken off the path again when the search backs out, so a finished search leaves
  // it empty.
  EXPECT_EQ(record->path_length, 0u);
  for (int x = 100; x <= 300; ++x) EXPECT_TRUE(visited(*record, x, 199)) << x;

  // The route to 295 keeps a step every 16 pixels.
  EXPECT_EQ(route_points(*record, 6), (std::vector<PathStep>{{200, 199, 1},
                                                             {216, 199, 1},
                                                             {232, 199, 1},
                                                             {248, 199, 1},
                                                             {264, 199, 1},
                                                             {280, 199, 1},
                                                             {295, 199, 0}}));
  // The route to 190 starts with the step that turned left at the start.
  EXPECT_EQ(route_points(*record, 7), (std::vector<PathStep>{{200, 199, -1}, {190, 199, 0}}));

  // The four jumps leave from the footing target 16 nodes back from each wall: (286, 199) towards
  // the right wall, (114, 199) towards the left one.
  const auto& log = s.probe.log();
  // The exact comparison is enough to tell jumps from walking: a walk from a whole-pixel start
  // probes whole pixels, while the first position of either arc has a fraction.
  const auto probed = [&](std::pair<std::int32_t, std::int32_t> p) {
    return std::find(log.begin(), log.end(), p) != log.end();
  };
  const FixedPair j60{32771, 56753};
  const FixedPair j80{11383, 64539};
  // Both angles are tried towards the wall and away from it, which gives four arcs at each place.
  for (auto [x0, d] : {std::pair{286, 1}, std::pair{114, -1}}) {
    for (const FixedPair& unit : {j60, j80}) {
      EXPECT_TRUE(probed(first_arc_probe(px(x0), px(199), unit, d, s.gravity))) << x0;
      EXPECT_TRUE(probed(first_arc_probe(px(x0), px(199), unit, -d, s.gravity))) << x0;
    }
    // The columns on either side must show no such arc; otherwise the jumps would have started one
    // node too early or too late.
    for (int other : {x0 - 1, x0 + 1})
      EXPECT_FALSE(probed(first_arc_probe(px(other), px(199), j60, d, s.gravity))) << other;
  }
}

TEST(ExploreRoutes, TheSecondDirectionFromTheSamePointIsEnteredAgain) {
  NavScene s = walled_floor();
  auto record = fresh_record();
  ASSERT_TRUE(explore_routes(*record, s.world(), px(200), px(199), 1));
  // Columns 200 to 300, the start included.
  EXPECT_EQ(record->visited_count, 101u);
  // Entered fresh, the point's own mark stops the opposite direction at once.
  ASSERT_TRUE(explore_routes(*record, s.world(), px(200), px(199), -1));
  EXPECT_EQ(record->visited_count, 101u);
  // Again lets the search pass the mark that its own first direction left on the start. It adds
  // the 100 columns from 199 to 100, and 101 + 100 = 201.
  ASSERT_TRUE(explore_routes(*record, s.world(), px(200), px(199), -1, ExploreEntry::Again));
  EXPECT_EQ(record->visited_count, 201u);

  // explore_routes_both does the two entries in one call and ends with the same 201 nodes.
  auto both = fresh_record();
  ASSERT_TRUE(explore_routes_both(*both, s.world(), px(200), px(199), 1));
  EXPECT_EQ(both->visited_count, 201u);
  EXPECT_EQ(both->route_count, 12u);  // no start route: only the every-16-nodes ones
}

TEST(StartRouteSearch, AHazardNearTheStartSetsTheLatch) {
  NavScene s = walled_floor();
  s.bodies = {{px(250), px(199), 13, false}};
  auto record = fresh_record();
  ASSERT_EQ(start_route_search(*record, s.world(), 101, px(200), px(199), 1, false, true), true);
  EXPECT_EQ(record->hazard_latch, 1);
  // 57 pixels away is one beyond the limit. The same record is used again, so this also shows that
  // a new search clears the latch left by the previous one.
  s.bodies = {{px(257), px(199), 13, false}};
  ASSERT_EQ(start_route_search(*record, s.world(), 101, px(200), px(199), 1, false, true), true);
  EXPECT_EQ(record->hazard_latch, 0);
}

TEST(ExploreRoutes, AJumpOverAWallLandsAndIsRecordedWithItsKind) {
  NavScene s;
  s.probe.fill(90, 400, 200, 210);
  s.probe.fill(201, 201, 190, 199);  // a wall in the middle, too high to climb
  auto record = fresh_record();
  ASSERT_TRUE(start_route_search(*record, s.world(), 101, px(150), px(199), 1, true, true));
  // Walking right from 150 meets the wall at 200; 16 nodes back, at (186, 199), the jumps start and
  // one lands beyond the wall.
  bool beyond = false;
  // The wall at 201 cannot be climbed, so a node at the standing row beyond it can only come from
  // a landing.
  for (int x = 202; x <= 400; ++x) beyond = beyond || visited(*record, x, 199);
  EXPECT_TRUE(beyond);
  bool jump_step = false;
  // It is not enough that the far side was visited: a stored route must contain the jump as well,
  // or a follower would walk into the wall. Kinds 2 and 3 are the two jumps to the right; those to
  // the left are negative.
  for (std::size_t i = 0; i < record->route_count; ++i)
    for (const PathStep& p : route_points(*record, i))
      if (p.x == 186 && p.y == 199 && (p.kind == 2 || p.kind == 3)) jump_step = true;
  EXPECT_TRUE(jump_step);
}

TEST(ExploreRoutes, DropsNoDeeperThanMaxDrop) {
  const auto gap_world = [](std::int32_t max_drop) {
    NavScene s;
    s.max_drop = max_drop;
    s.probe.fill(100, 200, 200, 210);
    // The drop from standing row 199 to 229 is 30 pixels, between the two limits tried below, 20
    // and 40.
    s.probe.fill(201, 400, 230, 240);  // 30 pixels lower: standing row 229
    return s;
  };
  {
    NavScene s = gap_world(20);
    auto record = fresh_record();
    ASSERT_TRUE(start_route_search(*record, s.world(), 101, px(150), px(199), 1, true, true));
    // Every node must be on the upper floor, so this rules out a landing below by a jump as well
    // as by a plain drop.
    for (std::uint64_t i = 0; i < record->visited_count; ++i) EXPECT_EQ(record->visited[i].y, 199);
  }
  {
    NavScene s = gap_world(40);
    auto record = fresh_record();
    ASSERT_TRUE(start_route_search(*record, s.world(), 101, px(150), px(199), 1, true, true));
    // The drop lands straight below the first column past the edge, and the walk then goes on
    // along the lower floor.
    EXPECT_TRUE(visited(*record, 201, 229));
    EXPECT_TRUE(visited(*record, 300, 229));
    bool drop_step = false;
    // The drop step is stored at the column past the edge but at the old row, 199: the place where
    // the fall starts, not where it ends.
    for (std::size_t i = 0; i < record->route_count; ++i)
      for (const PathStep& p : route_points(*record, i))
        if (p == PathStep{201, 199, kPathDrop}) drop_step = true;
    EXPECT_TRUE(drop_step);
  }
}

TEST(ExploreRoutes, StopsAboveTheWaterGuard) {
  NavScene s;
  s.probe.fill(0, 499, 200, 299);
  auto record = fresh_record();
  // Made by hand because NavScene::world() has a fixed water value. 215 - 16 gives guard row 199,
  // which is the standing row itself, so the first node is already refused.
  NavigationWorld world{s.probe, s.gravity, 215, s.max_drop, s.bodies};  // guard row 199
  ASSERT_TRUE(start_route_search(*record, world, 101, px(200), px(199), 1, true, true));
  EXPECT_EQ(record->route_count, 1u);  // only the start
  EXPECT_EQ(record->visited_count, 0u);
}

TEST(ExploreRoutes, AHazardLatchedAtTheStartIsLeftAndTheNextOneTurnsTheSearchBack) {
  NavScene s;
  s.probe.fill(50, 450, 200, 210);
  s.bodies = {{px(60), px(199), 13, false}, {px(300), px(199), 13, false}};
  auto record = fresh_record();
  // Starting within 56 pixels of the first hazard latches it, so the search walks towards it.
  ASSERT_TRUE(start_route_search(*record, s.world(), 101, px(100), px(199), -1, true, true));
  // Column 50 is the left end of the ground, so the walk went right past the hazard at 60.
  EXPECT_TRUE(visited(*record, 50, 199));
  // To the right the latch is cleared once no hazard is near, and the second hazard turns the
  // search back before it comes within 56 pixels (the check runs every fourth step).
  std::int32_t rightmost = 0;
  for (std::uint64_t i = 0; i < record->visited_count; ++i)
    rightmost = std::max<std::int32_t>(rightmost, record->visited[i].x);
  // Column 244 is the first one 56 pixels from the hazard at 300. A check on every fourth step can
  // come up to three columns late, so the last node marked lies between 243 and 246.
  EXPECT_GE(rightmost, 243);
  EXPECT_LE(rightmost, 246);
  EXPECT_EQ(record->hazard_latch, 0);
}

TEST(ExploreRoutes, AProbeErrorStopsTheSearchAndIsReturnedUnchanged) {
  std::uint64_t total = 0;
  {
    NavScene s = walled_floor();
    auto record = fresh_record();
    ASSERT_TRUE(start_route_search(*record, s.world(), 101, px(200), px(199), 1, true, true));
    // A full run without failures gives the number of its last probe, so the loop below can fail
    // the first, the second, a middle and the very last call.
    total = s.probe.calls();
  }
  for (std::uint64_t at : {std::uint64_t{1}, std::uint64_t{2}, total / 2, total}) {
    NavScene s = walled_floor();
    s.probe.fail_at(at);
    auto record = fresh_record();
    auto r = start_route_search(*record, s.world(), 101, px(200), px(199), 1, true, true);
    ASSERT_FALSE(r) << at;
    EXPECT_EQ(r.error().message(), "probe failed");
    // The failing call is the last one made: no level of the search goes on probing after the
    // error.
    EXPECT_EQ(s.probe.calls(), at);
  }
}

// ---------------------------------------------------------------------------------------------
// Recording.

void set_path(NavigationRecord& record, const std::vector<PathStep>& steps) {
  // Only path_length steps are read, so whatever a longer path left behind them does not matter.
  record.path_length = steps.size();
  std::copy(steps.begin(), steps.end(), record.path.begin());
}

TEST(RecordRoute, AStraightWalkKeepsAStepEvery16Pixels) {
  auto record = fresh_record();
  std::vector<PathStep> steps;
  for (int i = 0; i < 200; ++i) steps.push_back({static_cast<std::int16_t>(i), 50, 1});
  set_path(*record, steps);
  record_navigation_route(*record, px(200), px(50));
  ASSERT_EQ(record->route_count, 1u);
  std::vector<PathStep> expected;
  for (int x = 0; x < 200; x += 16) expected.push_back({static_cast<std::int16_t>(x), 50, 1});
  expected.push_back({200, 50, kPathEnd});
  EXPECT_EQ(route_points(*record, 0), expected);
  // The kept steps are at 0, 16, ..., 192, which is 13 points, and the end makes 14.
  EXPECT_EQ(record->pool_used, 14u * 5u);
  // Points are little-endian: x, y, kind.
  EXPECT_EQ(record->pool[5], 16);
  EXPECT_EQ(record->pool[6], 0);
  EXPECT_EQ(record->pool[7], 50);
}

// The kind changes at every step, so none can be left out as part of a straight walk. The negative
// coordinates also check that the sign survives storage.
std::vector<PathStep> alternating(int count) {
  std::vector<PathStep> steps;
  for (int i = 0; i < count; ++i)
    steps.push_back({static_cast<std::int16_t>(-(i % 2)), static_cast<std::int16_t>(-3),
                     static_cast<std::int8_t>(i % 2 ? -1 : 1)});
  return steps;
}

TEST(RecordRoute, AlternatingKindsAreKeptInFullUpTo203PointsAndDroppedBeyond) {
  auto record = fresh_record();
  set_path(*record, alternating(202));
  record_navigation_route(*record, px(-7), px(-3));
  ASSERT_EQ(record->route_count, 1u);
  const auto points = route_points(*record, 0);
  ASSERT_EQ(points.size(), 203u);
  EXPECT_EQ(points[1], (PathStep{-1, -3, -1}));
  EXPECT_EQ(points.back(), (PathStep{-7, -3, kPathEnd}));
  EXPECT_EQ(record->pool_used, 1015u);

  // A further step that is not kept does not matter; one that must be kept drops the route.
  auto longer = alternating(202);
  // This step repeats the kind and place of the one before it, so it is left out and the route
  // stays at 203 points.
  longer.push_back({-1, -3, -1});
  set_path(*record, longer);
  record_navigation_route(*record, px(0), px(0));
  EXPECT_EQ(record->route_count, 2u);
  // The 203rd step now has a new kind and must be kept. With the end that makes 204 points, and
  // the whole route is dropped rather than cut short.
  set_path(*record, alternating(203));
  record_navigation_route(*record, px(0), px(0));
  EXPECT_EQ(record->route_count, 2u);
  EXPECT_EQ(record->pool_used, 2030u);
}

TEST(RecordRoute, ThePoolClosesAtTheFirstRouteThatWouldPassItsEnd) {
  auto record = fresh_record();
  set_path(*record, alternating(202));
  for (int i = 0; i < 8; ++i) record_navigation_route(*record, 0, 0);
  EXPECT_EQ(record->route_count, 8u);
  EXPECT_EQ(record->pool_used, 8120u);
  // 9,135 would pass the end at 8,192. The route is not stored and pool_used is set to the full
  // size, which is what marks the pool as closed.
  record_navigation_route(*record, 0, 0);  // would take 8,120 + 1,015
  EXPECT_EQ(record->pool_used, 8192u);
  EXPECT_EQ(record->route_count, 8u);
  // An empty path stores just its end point. The 72 bytes above 8,120 had room for it, so the
  // refusal comes from the closing and not from the size.
  set_path(*record, {});
  record_navigation_route(*record, 0, 0);  // 5 bytes would fit, but the pool is closed
  EXPECT_EQ(record->route_count, 8u);
  EXPECT_EQ(record->pool_used, 8192u);
}

TEST(RecordRoute, AFullTableRecordsNothing) {
  auto record = fresh_record();
  // With no path each route is one point, so the table of 128 fills long before the pool: 128 * 5
  // = 640 bytes. The last entry starts at 127 * 5 = 635.
  for (int i = 0; i < 130; ++i) record_navigation_route(*record, px(i), px(1));
  EXPECT_EQ(record->route_count, 128u);
  EXPECT_EQ(record->pool_used, 640u);
  EXPECT_EQ(record->routes[127], (RouteEntry{635, 127, 1}));
}

TEST(ReadRoutePoint, ReadsOnlyPointsWhollyInsideTheUsedPool) {
  auto record = fresh_record();
  record_navigation_route(*record, px(-2), px(300));
  EXPECT_EQ(read_route_point(*record, 0), (PathStep{-2, 300, 0}));
  // The one stored point takes bytes 0 to 4. Reading at 1 would need byte 5, which is not in use.
  EXPECT_EQ(read_route_point(*record, 1), std::nullopt);
  EXPECT_EQ(read_route_point(*record, 5), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Crate points.

TEST(CratePoints, ATumbetInAGraveIsRefused) {
  NavScene s = walled_floor();
  auto record = std::make_unique<CratePointRecord>();
  auto r = search_crate_points(*record, s.world(), px(200), px(199), 1, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Crate point query requires an admitted grave holder.");
  // The refusal comes before the first look at the terrain.
  EXPECT_EQ(s.probe.calls(), 0u);
}

TEST(CratePoints, TheFlatFloorGivesTheRouteEndsAndCountsTheirBytes) {
  NavScene s = walled_floor();
  auto record = std::make_unique<CratePointRecord>();
  ASSERT_TRUE(search_crate_points(*record, s.world(), px(200), px(199), 1, false));
  std::vector<std::int16_t> ends;
  for (std::uint64_t i = 0; i < record->point_count; ++i) ends.push_back(record->points[i].x);
  EXPECT_EQ(ends,
            (std::vector<std::int16_t>{200, 215, 231, 247, 263, 279, 295, 190, 174, 158, 142, 126, 110}));
  // Costs: 5 for the start, then 10, 15, ..., 35 on each side (1 to 6 kept steps and the end).
  EXPECT_EQ(record->budget_used, 5u + 2 * (10 + 15 + 20 + 25 + 30 + 35));
}

TEST(CratePoints, JumpsOverAWallAsTheRouteSearchDoes) {
  NavScene s;
  s.probe.fill(90, 400, 200, 210);
  s.probe.fill(201, 201, 190, 199);
  auto record = std::make_unique<CratePointRecord>();
  ASSERT_TRUE(search_crate_points(*record, s.world(), px(150), px(199), 1, false));
  bool beyond = false;
  for (std::uint64_t i = 0; i < record->point_count; ++i) beyond = beyond || record->points[i].x > 201;
  EXPECT_TRUE(beyond);
  EXPECT_EQ(record->path_length, 0u);
}

TEST(CratePoints, KeepsAtMost64Points) {
  auto record = std::make_unique<CratePointRecord>();
  for (int i = 0; i < 70; ++i) record_crate_point(*record, px(i), px(0));
  EXPECT_EQ(record->point_count, 64u);
  // The six points refused by the full table are not charged either.
  EXPECT_EQ(record->budget_used, 64u * 5u);
  EXPECT_EQ(record->points[63], (NavPoint{63, 0}));
}

TEST(CratePoints, LongRoutesAreNotCountedAndThePassingOneClosesTheBudget) {
  auto record = std::make_unique<CratePointRecord>();
  const auto steps = alternating(201);  // 201 kept steps: 1,010 bytes with the end, leaving 14
  record->path_length = steps.size();
  std::copy(steps.begin(), steps.end(), record->path.begin());
  record_crate_point(*record, 0, 0);
  EXPECT_EQ(record->point_count, 0u);
  EXPECT_EQ(record->budget_used, 0u);

  // 200 kept steps and the end are 201 points. The limit is lower than the one in
  // record_navigation_route, which still keeps 203.
  record->path_length = 200;  // 1,005 bytes: recorded
  for (int i = 0; i < 8; ++i) record_crate_point(*record, 0, 0);
  EXPECT_EQ(record->point_count, 8u);
  EXPECT_EQ(record->budget_used, 8040u);
  // 8,040 + 155 = 8,195 is three bytes too many, so the budget is set to its full size and stays
  // closed, even for the single point tried next.
  record->path_length = 30;  // 155 bytes would pass 8,192
  record_crate_point(*record, 0, 0);
  EXPECT_EQ(record->budget_used, 8192u);
  EXPECT_EQ(record->point_count, 8u);
  record->path_length = 0;
  record_crate_point(*record, 0, 0);
  EXPECT_EQ(record->point_count, 8u);
}

// ---------------------------------------------------------------------------------------------
// Selection and following.

TEST(SelectRoute, FollowsAnEntryOfEitherTableAndRefusesAMissingOne) {
  auto record = fresh_record();
  record->route_count = 2;
  record->routes[1] = RouteEntry{40, 7, 8};
  record->alternate_route_count = 1;
  record->alternate_routes[0] = RouteEntry{90, -5, 6};
  RouteFollowing following;
  following.failure_count = 3;
  following.point = PathStep{1, 2, 4};
  following.stall_count = 9;
  std::uint8_t mode = 'd';
  std::uint8_t countdown = 0;

  const RouteFollowing before = following;
  // The index must be below the count of the chosen table: 2 is refused with two routes, and 1
  // with one alternate route.
  EXPECT_EQ(select_route(*record, RouteTable::Routes, 2, 'x', following, mode, countdown),
            RouteSelectResult::MissingRoute);
  EXPECT_EQ(select_route(*record, RouteTable::AlternateRoutes, 1, 'x', following, mode, countdown),
            RouteSelectResult::MissingRoute);
  // A refused selection leaves the current following untouched, so the caller can go on with the
  // route it had.
  EXPECT_EQ(following, before);
  EXPECT_EQ(mode, 'd');

  EXPECT_EQ(select_route(*record, RouteTable::Routes, 1, 'd', following, mode, countdown),
            RouteSelectResult::Selected);
  EXPECT_EQ(following.offset, 40u);
  // The old point is cleared, so the first point of the new route still has to be begun from the
  // offset.
  EXPECT_EQ(following.point, PathStep{});
  EXPECT_EQ(following.end_x, 7);
  EXPECT_EQ(following.end_y, 8);
  // The failures are kept over a new selection, while the stall count starts again from 0.
  EXPECT_EQ(following.failure_count, 3u);
  EXPECT_EQ(following.marker, 'd');
  EXPECT_EQ(following.stall_count, 0u);
  EXPECT_EQ(mode, 'f');
  EXPECT_EQ(countdown, 10);

  EXPECT_EQ(select_route(*record, RouteTable::AlternateRoutes, 0, '~', following, mode, countdown),
            RouteSelectResult::Selected);
  EXPECT_EQ(following.offset, 90u);
  EXPECT_EQ(following.end_x, -5);
}

// Short of a walk point, 3 pixels are close enough and 4 are not. Past it the limit is 5, across
// and down added together: (104, 51) is 4 + 1 and reached, (104, 52) is 4 + 2 and not. Kind -1 is
// the mirror image, coming from the right.
TEST(FollowRouteStep, WalkPointsAreReachedFromTheirSideWithinFivePixels) {
  struct Case {
    std::int8_t kind;
    int x, y;
    FollowStep expected;
  };
  // The point is (100, 50).
  const Case cases[] = {
      {1, 96, 50, {FollowOutcome::Control, 1}},  // 4 short of the point
      {1, 97, 50, {FollowOutcome::Reached, 0}},  // within 3 on the way
      {1, 104, 51, {FollowOutcome::Reached, 0}},  {1, 104, 52, {FollowOutcome::Control, 1}},  // 6 away
      {-1, 103, 50, {FollowOutcome::Reached, 0}}, {-1, 104, 50, {FollowOutcome::Control, -1}},
      {1, 68, 50, {FollowOutcome::Control, 1}},  // 32: still on the way
      {1, 67, 50, {FollowOutcome::Failed, 0}},   // 33: lost
      {4, 103, 52, {FollowOutcome::Reached, 0}},  {4, 103, 53, {FollowOutcome::Nothing, 0}},
      {0, 100, 50, {FollowOutcome::Nothing, 0}},  {5, 100, 50, {FollowOutcome::Nothing, 0}},
      {-4, 100, 50, {FollowOutcome::Nothing, 0}},
  };
  for (const Case& c : cases) {
    RouteFollowing following;
    begin_route_point(following, PathStep{100, 50, c.kind});
    // The added fraction, just under half a pixel, must not change a result, as the distances are
    // taken in whole pixels.
    const FollowStep step = follow_route_step(following, 'f', px(c.x) + 30000, px(c.y));
    EXPECT_EQ(step, c.expected) << int(c.kind) << " at " << c.x << "," << c.y;
    // Reaching a point sets its kind to 0, which gives Nothing until another point is begun. After
    // any other outcome, failure included, the point stays as it was.
    EXPECT_EQ(following.point.kind, step.outcome == FollowOutcome::Reached ? 0 : c.kind);
    EXPECT_EQ(following.failure_count, step.outcome == FollowOutcome::Failed ? 1u : 0u);
  }
}

TEST(FollowRouteStep, StallsFailOnThe51stTick) {
  RouteFollowing walk;
  begin_route_point(walk, PathStep{100, 50, 1});
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(follow_route_step(walk, 'f', px(90), px(50)).outcome, FollowOutcome::Control);  // 'f': no stall
  // The 200 ticks in 'f' were not counted, so exactly 50 ticks in 'd' still pass before the next
  // one fails.
  for (int i = 1; i <= 50; ++i)
    EXPECT_EQ(follow_route_step(walk, 'd', px(90), px(50)).outcome, FollowOutcome::Control) << i;
  EXPECT_EQ(follow_route_step(walk, 'd', px(90), px(50)).outcome, FollowOutcome::Failed);
  EXPECT_EQ(walk.failure_count, 1u);

  RouteFollowing drop;
  // A drop point counts its stalls in 'f' as well. The position used is 10 pixels above the point,
  // outside the limit of 5, so the point is never reached.
  begin_route_point(drop, PathStep{100, 50, 4});
  for (int i = 1; i <= 50; ++i)
    EXPECT_EQ(follow_route_step(drop, 'f', px(100), px(40)).outcome, FollowOutcome::Nothing) << i;
  EXPECT_EQ(follow_route_step(drop, 'f', px(100), px(40)).outcome, FollowOutcome::Failed);
}

TEST(FollowRouteStep, AJumpIsIssuedOnceThenMustLandNearThePoint) {
  for (std::int8_t kind : {std::int8_t{2}, std::int8_t{-2}, std::int8_t{3}, std::int8_t{-3}}) {
    RouteFollowing following;
    begin_route_point(following, PathStep{100, 50, kind});
    // The first call gives out the jump whatever the distance, here 40 pixels; the kind itself is
    // the control value.
    EXPECT_EQ(follow_route_step(following, 'f', px(60), px(50)), (FollowStep{FollowOutcome::Control, kind}));
    // From the second call on, the landing is judged: 2 + 3 = 5 pixels is reached, while the 6
    // pixels tried below fail at once, without waiting for a stall.
    EXPECT_EQ(follow_route_step(following, 'f', px(102), px(47)).outcome, FollowOutcome::Reached);
    // Beginning the point again is what allows the jump to be given out a second time.
    begin_route_point(following, PathStep{100, 50, kind});
    EXPECT_EQ(follow_route_step(following, 'f', px(60), px(50)).outcome, FollowOutcome::Control);
    EXPECT_EQ(follow_route_step(following, 'f', px(106), px(50)).outcome, FollowOutcome::Failed);
  }
}

}  // namespace
}  // namespace zk::sim::cpu_navigation_test
