/*
 * Checks where world objects start out: how drums and mines settle, which ground angle is
 * measured, how far the nearest body of a category is, and which point an intelligence crate gets.
 * Each test builds its own fixture, shapes the terrain through the `blocked` function, makes the
 * call, and then reads the result together with what the doubles recorded. The recorded queries,
 * the appearance counter and the random state matter as much as the returned value, because they
 * show which steps ran and in what order. The fixtures wire their contexts to their own members,
 * so terrain, table entries and slots must be set before the call under test.
 */
#include "zk/world_objects/points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "fake_effects.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/random.h"
#include "zk/sim/trig.h"
#include "zk/world_objects/events.h"

namespace zk::world_objects {
namespace {

using engine::ProjectileRecord;
using engine::ProjectileTable;
using testing::FakeEffects;
using testing::FitCall;
using testing::ground_from;
using testing::px;

// Last row a falling object can reach when no ground stops it; drums end on it, mines one row
// higher at 695.
constexpr std::int32_t kBottomRow = 696;

// A row of 100'000 serves as "no ground": 16.16 coordinates end at row 32767, so no query can
// reach it.
FakeEffects::BlockedFn flat_ground(std::int32_t row) {
  return ground_from([row](std::int32_t) { return row; });
}

// The context points at the sibling members, so a fixture has to stay where it was built: a copy
// would still refer to the table, counter and effects of the source.
struct Initial {
  ProjectileTable table = engine::initial_projectile_table();
  std::uint64_t appearance = 40;
  FakeEffects effects;
  std::vector<InitialTaskParent> parents;
  InitialWorldContext context;

  Initial() {
    context.table = &table;
    context.appearance = &appearance;
    context.effects = &effects;
    context.bottom_row = kBottomRow;
    context.friction_percent = 80;
    context.parents = &parents;
  }
};

// Differs from a mine request in the last two fields and carries a fuse of 0, as a drum has none.
InitialObjectRequest drum_at(std::int32_t x, std::int32_t y) {
  return InitialObjectRequest{x, y, 0, 1, false};
}
InitialObjectRequest mine_at(std::int32_t x, std::int32_t y, std::uint32_t fuse) {
  return InitialObjectRequest{x, y, fuse, 0, true};
}

// ---------------------------------------------------------------------------------------------
// Oil drums.

TEST(InitialOilDrum, MidAirDrumComesToRestOnTheFirstGroundBelow) {
  Initial w;
  w.effects.blocked = flat_ground(400);
  w.table[0] = ProjectileRecord{};
  // Slot 0 must be occupied for the index check to mean anything: the new object has to take the
  // next vacant slot, 1.
  w.table[0].world.present = 2;  // one live object before it
  const std::size_t index = construct_initial_world_object(w.context, drum_at(px(100), px(50))).value();
  EXPECT_EQ(index, 1u);
  const ProjectileRecord& r = w.table[1];
  EXPECT_EQ(r.world.present, 3);
  EXPECT_EQ(r.body.x, px(100));
  EXPECT_EQ(r.body.y, px(399));
  EXPECT_EQ(r.world.contents, 0);
  EXPECT_EQ(r.world.amount, 50);
  EXPECT_EQ(r.world.oil_event, 0);
  EXPECT_EQ(r.world.settle, 0);
  EXPECT_EQ(r.collision_mask(), 0x444600);
  // Percent becomes a 16.16 fraction with integer division: 80 * 65536 / 100 gives 52428, the
  // remainder being cut off.
  EXPECT_EQ(r.friction(), 80 * 65'536 / 100);
  EXPECT_EQ(r.mine.present, engine::kAbsentPartTag);
  EXPECT_EQ(r.physical_rank, 1);
  EXPECT_EQ(r.order, 40u);
  // The object takes the counter's value 40 as its order, and the counter then moves on to 41 for
  // the next one.
  EXPECT_EQ(w.appearance, 41u);
  EXPECT_EQ(w.parents, (std::vector<InitialTaskParent>{{0, 1, 1, 40, 1, 6, 1}}));
  // The first fit asks for the terrain only, with the oil drum's footprint.
  EXPECT_EQ(w.effects.fits.front().selector, 6u);
  EXPECT_EQ(w.effects.fits.front().mask, 1u << 18);
  // The settling mask holds bits 9, 10, 14, 18 and 22, so terrain is included and bodies can stop
  // the fall too.
  EXPECT_EQ(w.effects.fits.back().mask, 0x444600u);
}

TEST(InitialOilDrum, DrumWithoutGroundStopsAtTheWorldBottomRow) {
  Initial w;
  w.effects.blocked = flat_ground(100'000);
  const std::size_t index = construct_initial_world_object(w.context, drum_at(px(100), px(650))).value();
  // The limit is inclusive for a drum: it ends on row 696 itself, not on the row above.
  EXPECT_EQ(w.table[index].body.y, px(kBottomRow));
}

TEST(InitialOilDrum, DrumBlockedByABodyStaysWhereItIs) {
  // The mask is compared as a whole, so the opening terrain query (bit 18 alone) passes and the
  // drum is not moved elsewhere. The settling query is then blocked at once, which leaves y at 50.
  Initial w;
  // Free for the terrain, blocked by a body of the settling mask.
  w.effects.blocked = [](const FitCall& call) { return call.mask == 0x444600u; };
  const std::size_t index = construct_initial_world_object(w.context, drum_at(px(100), px(50))).value();
  EXPECT_EQ(w.table[index].body.y, px(50));
}

TEST(InitialOilDrum, BlockedDrumIsParkedAboveTheWorldAndSettlesFromThere) {
  Initial w;
  w.effects.blocked = [](const FitCall& call) {
    // Just the terrain query in the requested column fails. That forces the move to x = 0, where
    // the second condition acts as ground at row 300 and the drum settles at 299.
    if (call.mask == (1u << 18) && call.x == px(100)) return true;
    return (call.y >> 16) >= 300;
  };
  const std::size_t index = construct_initial_world_object(w.context, drum_at(px(100), px(50))).value();
  EXPECT_EQ(w.table[index].body.x, 0);
  EXPECT_EQ(w.table[index].body.y, px(299));
}

TEST(InitialOilDrum, GroundSearchPastSignedCoordinatesIsRefused) {
  Initial w;
  // The bottom row lies beyond 32767, the last row a 16.16 value can hold. Starting at 32760
  // without ground, the search would run out of coordinates long before row 40000, so it has to
  // report an error rather than wrap around.
  w.context.bottom_row = 40'000;
  w.effects.blocked = flat_ground(100'000);
  const auto refused = construct_initial_world_object(w.context, drum_at(px(100), px(32'760)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "World-object ground search exceeds signed coordinates.");
  // A refused construction leaves no trace: no parent is registered and the appearance number 40
  // is not used up.
  EXPECT_TRUE(w.parents.empty());
  EXPECT_EQ(w.appearance, 40u);
}

TEST(InitialWorldObject, FailedQueryNamesTheConstruction) {
  Initial w;
  // With this set, the first fit query already fails. The text must come through behind the
  // construction prefix, and slot 0 must remain vacant.
  w.effects.fit_failure = "stamp extent exceeds the pixel-query limit";
  const auto refused = construct_initial_world_object(w.context, mine_at(px(100), px(50), 3000));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "World-object construction query failed: stamp extent exceeds the pixel-query limit");
  EXPECT_TRUE(w.table[0].vacant());
}

TEST(InitialWorldObject, ExhaustedAppearanceOrder) {
  Initial w;
  // At the largest 64-bit value there is no next number to advance to, so construction is refused
  // instead of letting the order wrap to 0.
  w.appearance = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(construct_initial_world_object(w.context, drum_at(px(1), px(1))).error().message(),
            "World appearance order is exhausted.");
}

// ---------------------------------------------------------------------------------------------
// Mines.

TEST(InitialMine, MineOnFlatGroundRestsLevel) {
  Initial w;
  w.effects.blocked = flat_ground(400);
  const std::size_t index =
      construct_initial_world_object(w.context, mine_at(px(200), px(100), 3000)).value();
  const ProjectileRecord& r = w.table[index];
  EXPECT_EQ(r.world.present, 0);
  EXPECT_EQ(r.body.x, px(200));
  EXPECT_EQ(r.body.y, px(399));
  EXPECT_EQ(r.angle(), sim::slope_angle(0));
  // Compared with the drum's mask this one adds bits 21 and 23 and lacks bit 10. Bit 23 is the oil
  // drum category, so drums count as obstacles for a mine.
  EXPECT_EQ(r.collision_mask(), 0xE44200);
  const engine::MinePart& mine = r.mine;
  EXPECT_EQ(mine.present, 0);
  EXPECT_EQ(mine.profile, (engine::MinePart::Profile{48, 0, 5632, 3000, 0, 100, 50, 0}));
  EXPECT_EQ(mine.fuse_ms, 3000);
  EXPECT_EQ(mine.radius, 48);
  EXPECT_EQ(mine.response88, 1);
  EXPECT_EQ(mine.triggered, 0);
  EXPECT_EQ(mine.beep, 12);
  EXPECT_EQ(mine.protected_, 1);
  EXPECT_EQ(w.parents.size(), 1u);
  // Mines use one footprint for every query, the terrain check and the settling alike.
  for (const FitCall& call : w.effects.fits) EXPECT_EQ(call.selector, 3u);
}

TEST(InitialMine, MineOnASlopeTakesTheSlopeAngle) {
  Initial w;
  // The ground falls one pixel per column toward the right.
  w.effects.blocked = ground_from([](std::int32_t column) { return 300 + column; });
  const std::size_t index = construct_initial_world_object(w.context, mine_at(px(100), px(10), 1000)).value();
  const ProjectileRecord& r = w.table[index];
  EXPECT_EQ(r.body.y, px(399));
  EXPECT_EQ(r.angle(), sim::slope_angle(0x10000));
}

TEST(InitialMine, MineWithoutGroundStopsAboveTheBottomRow) {
  Initial w;
  w.effects.blocked = flat_ground(100'000);
  const std::size_t index = construct_initial_world_object(w.context, mine_at(px(200), px(600), 500)).value();
  EXPECT_EQ(w.table[index].body.y, px(kBottomRow - 1));
  EXPECT_EQ(w.table[index].angle(), 0);  // not resting: no angle
}

// ---------------------------------------------------------------------------------------------
// The ground angle.

class GroundProbe final : public FootprintProbe {
 public:
  explicit GroundProbe(std::function<std::int32_t(std::int32_t)> ground) : ground_(std::move(ground)) {}
  std::expected<bool, base::TextError> blocked(std::int32_t x, std::int32_t y) override {
    ++calls;
    return (y >> 16) >= ground_(x >> 16);
  }
  int calls = 0;

 private:
  std::function<std::int32_t(std::int32_t)> ground_;
};

TEST(GroundAngle, FlatGroundGivesSlopeZero) {
  GroundProbe probe([](std::int32_t) { return 50; });
  EXPECT_EQ(measure_initial_ground_angle(probe, px(10), px(49), 4).value(), std::optional<std::int32_t>(0));
}

TEST(GroundAngle, ObjectThatDoesNotRestHasNoAngle) {
  GroundProbe probe([](std::int32_t) { return 50; });
  // Row 41 under the object is free with ground at 50, so one query settles that it does not rest,
  // and the neighbouring columns are not examined.
  EXPECT_EQ(measure_initial_ground_angle(probe, px(10), px(40), 4).value(), std::nullopt);
  EXPECT_EQ(probe.calls, 1);
}

TEST(GroundAngle, RisingGroundCountsNegative) {
  // Ground two pixels higher per column toward the right.
  GroundProbe probe([](std::int32_t column) { return 100 - 2 * column; });
  EXPECT_EQ(measure_initial_ground_angle(probe, px(10), px(79), 4).value(),
            std::optional<std::int32_t>(-px(2)));
}

TEST(GroundAngle, StepBeyondTheClimbLimitEndsThatSide) {
  // A wall right of column 10; the left side is flat: only the left steps count.
  GroundProbe probe([](std::int32_t column) { return column > 10 ? 20 : 50; });
  EXPECT_EQ(measure_initial_ground_angle(probe, px(10), px(49), 4).value(), std::optional<std::int32_t>(0));
  // With no climb at all, the first step right finds no resting height within its one test, so
  // only the flat left side counts.
  GroundProbe lone([](std::int32_t column) { return column == 10 ? 50 : 51; });
  // Columns 9 and 11 both have their ground at 51, a row lower than under the object. With a limit
  // of 0 neither side yields a height, so the result is empty instead of a slope of 0.
  EXPECT_EQ(measure_initial_ground_angle(lone, px(10), px(49), 0).value(), std::nullopt);
}

TEST(GroundAngle, LimitAboveSixtyFourIsRefused) {
  GroundProbe probe([](std::int32_t) { return 50; });
  EXPECT_EQ(measure_initial_ground_angle(probe, px(10), px(49), 65).error().message(),
            "Ground search limit 65 exceeds the supported maximum 64");
  // The limit is checked before any query is made; 64 itself is still accepted.
  EXPECT_EQ(probe.calls, 0);
  EXPECT_TRUE(measure_initial_ground_angle(probe, px(10), px(49), 64));
}

TEST(GroundAngle, TestedPositionsAreAskedOnce) {
  GroundProbe probe([](std::int32_t) { return 50; });
  ASSERT_TRUE(measure_initial_ground_angle(probe, px(10), px(49), 4));
  // The centre (1), then per step the column at the old height and one below: 3 x 2 x 2.
  EXPECT_EQ(probe.calls, 13);
}

// ---------------------------------------------------------------------------------------------
// Nearest bodies.

struct Slots {
  std::unique_ptr<engine::SlotTable> table = engine::new_slot_table();
  void put(std::uint32_t team, std::uint32_t member, std::int32_t health, std::int32_t x, std::int32_t y,
           std::uint32_t category = 9) {
    sim::MatchActorSlot slot = sim::new_actor_slot(team, member, health, x, y);
    slot.movement.category = category;
    slot.movement.mode = sim::MovementMode::kIdle;
    // Team and member count from 1, with eight slots per team: team 2, member 1 is slot 8. A
    // member number of 9 would land in the next team's first slot.
    table->edit((team - 1) * 8 + (member - 1)) = slot;
  }
};

TEST(NearestCategoryDistance, LeastManhattanDistanceOverActorsAndObjects) {
  Slots slots;
  slots.put(1, 1, 100, px(100), px(100));
  slots.put(2, 1, 100, px(130), px(100), 10);
  ProjectileTable table = engine::initial_projectile_table();
  table[0] = ProjectileRecord{};
  table[0].world.present = 2;  // a crate, category 14
  table[0].body.x = px(120);
  table[0].body.y = px(95);
  table[1] = ProjectileRecord{};
  table[1].world.present = 3;  // an oil drum, category 23
  table[1].body.x = px(101);
  table[1].body.y = px(100);
  table[2] = ProjectileRecord{};
  table[2].world.present = 2;  // a crate that is leaving
  table[2].body.x = px(100);
  table[2].body.y = px(100);
  table[2].removed() = 1;

  // The drum is closer, at 9 px, but its category is not in the mask, so the actor at 10 px is the
  // answer.
  EXPECT_EQ(nearest_category_distance(*slots.table, table, px(110), px(100), 1u << 9),
            (NearestBody{true, px(10)}));
  EXPECT_EQ(nearest_category_distance(*slots.table, table, px(110), px(100), (1u << 9) | (1u << 14)),
            (NearestBody{true, px(10)}));
  // The crate at (120, 95) is 2 + 5 = 7 px from (118, 100). A straight-line distance would be
  // about 5.4, so this value pins down the Manhattan measure.
  EXPECT_EQ(nearest_category_distance(*slots.table, table, px(118), px(100), 1u << 14),
            (NearestBody{true, px(7)}));
  EXPECT_EQ(nearest_category_distance(*slots.table, table, px(110), px(100), 1u << 23),
            (NearestBody{true, px(9)}));
  // No body has category 13, so the result is the default NearestBody and not an error.
  EXPECT_EQ(nearest_category_distance(*slots.table, table, px(110), px(100), 1u << 13), (NearestBody{}));
}

TEST(NearestCategoryDistance, CategoriesOfWeaponTasks) {
  // A default record is not vacant and counts as category 20; marking one of its parts present
  // changes the category. Just the vacant record has none.
  ProjectileRecord mine;  // a weapon task with a mine state
  mine.mine.present = 0;
  EXPECT_EQ(world_object_category(mine)->category, 13u);
  ProjectileRecord animal;
  animal.animal.present = 0;
  EXPECT_EQ(world_object_category(animal)->category, 17u);
  ProjectileRecord plain;
  EXPECT_EQ(world_object_category(plain)->category, 20u);
  ProjectileRecord flame;
  flame.flame.present = 1;
  flame.flame.live.x = px(3);
  EXPECT_EQ(world_object_category(flame)->category, 19u);
  // A flame is located by its own live position, not by the body coordinates that the other
  // objects in these tests use.
  EXPECT_EQ(world_object_category(flame)->x, px(3));
  EXPECT_EQ(world_object_category(engine::vacant_projectile_record()), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Intelligence crates.

class FakeSearch final : public ReachablePointSearch {
 public:
  MemberSearchWords words{};
  bool origin = true;
  std::vector<std::pair<std::int32_t, std::int32_t>> points{};
  std::vector<std::pair<std::int32_t, std::int32_t>> searches{};  // (facing, fall)

  MemberSearchWords member_words(std::size_t) override { return words; }
  base::TextError gravity_refusal(std::int32_t) override { return base::TextError("gravity refused"); }
  std::expected<bool, base::TextError> drop_point_origin(std::size_t, std::int32_t, std::int32_t) override {
    return origin;
  }
  std::expected<std::vector<std::pair<std::int32_t, std::int32_t>>, base::TextError> reachable_points(
      std::size_t, std::int32_t facing, std::int32_t fall) override {
    searches.emplace_back(facing, fall);
    // The search runs once per facing. Giving the points to the first call alone keeps each
    // candidate from being offered twice.
    if (searches.size() == 1) return points;
    return std::vector<std::pair<std::int32_t, std::int32_t>>{};
  }
};

// The default scene has one team with one member standing at (500, 399) on ground at row 400, with
// 50 of its 100 roster health left. Candidate points are therefore measured from column 500. The
// context holds pointers into this object, so it must not be copied.
struct Intel {
  Slots slots;
  ProjectileTable table = engine::initial_projectile_table();
  FakeEffects effects;
  FakeSearch search;
  sim::EngineRandom random{99};
  IntelligenceContext context;

  Intel() {
    effects.blocked = flat_ground(400);
    context.slots = slots.table.get();
    context.table = &table;
    context.effects = &effects;
    context.search = &search;
    context.random = &random;
    context.roster_counts = {1, 0, 0, 0, 0, 0};
    context.roster_health[0] = {100, 100, 100, 100, 100, 100, 100, 100};
    context.gravity = 0x10000;
    context.bottom_row = kBottomRow;
    slots.put(1, 1, 50, px(500), px(399));
  }

  bool probed_column(std::int32_t column) const {
    // Shows which columns were examined, whatever the result was; several tests depend on this
    // because the result names one point at most.
    return std::any_of(effects.fits.begin(), effects.fits.end(),
                       [&](const FitCall& c) { return c.x == px(column); });
  }
};

TEST(IntelligenceCrate, PointAboveReachableGround) {
  Intel w;
  w.search.points = {{600, 399}};
  const std::optional<IntelligencePoint> point = choose_intelligence_crate_point(w.context, 1).value();
  ASSERT_TRUE(point);
  // The crate comes from 8 px below the first height whose top lies above -256 px.
  EXPECT_EQ(*point, (IntelligencePoint{px(600), px(-257), false}));
  // Exactly one draw may be used. A second one would shift every later result taken from the same
  // generator.
  EXPECT_EQ(w.random.state, sim::EngineRandom{99}.draw());
  // Both facings are searched with the fall distance of gravity 1.0.
  EXPECT_EQ(w.search.searches, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 21}, {-1, 21}}));
  for (const FitCall& call : w.effects.fits) {
    EXPECT_EQ(call.selector, 4u);
    // Bits 9, 14 and 18: actors of category 9, crates and terrain.
    EXPECT_EQ(call.mask, 0x44200u);
  }
}

TEST(IntelligenceCrate, PointsAreTriedFrom64To256Pixels) {
  Intel w;
  // From the member at 500 these lie 63, 257, 64 and 256 px away, so both limits are tested on
  // either side and both are inclusive.
  w.search.points = {{563, 399}, {757, 399}, {564, 399}, {756, 399}};
  ASSERT_TRUE(choose_intelligence_crate_point(w.context, 1));
  EXPECT_FALSE(w.probed_column(563));
  EXPECT_TRUE(w.probed_column(564));
  EXPECT_TRUE(w.probed_column(756));
  EXPECT_FALSE(w.probed_column(757));
}

TEST(IntelligenceCrate, ColumnWithoutGroundIsSkipped) {
  Intel w;
  w.effects.blocked = ground_from([](std::int32_t column) { return column == 600 ? 100'000 : 400; });
  w.search.points = {{600, 399}, {650, 399}};
  const std::optional<IntelligencePoint> point = choose_intelligence_crate_point(w.context, 1).value();
  ASSERT_TRUE(point);
  EXPECT_EQ(point->x, px(650));
}

TEST(IntelligenceCrate, PointNearABodyOrUnderCoverIsSkipped) {
  Intel w;
  w.table[0] = ProjectileRecord{};
  w.table[0].world.present = 2;  // a crate beside the first point
  w.table[0].body.x = px(620);
  w.table[0].body.y = px(399);
  // A roof 48 px above the second point.
  w.effects.blocked = [](const FitCall& c) {
    // The roof is a single row, 399 - 48 = 351, so it is noticed just when that exact row is asked
    // for.
    if (c.x == px(700) && (c.y >> 16) == 351) return true;
    return (c.y >> 16) >= 400;
  };
  w.search.points = {{600, 399}, {700, 399}};
  // The first point fails because a crate stands 20 px away, the second because of the roof.
  // Finding no point is a normal outcome, so the value is empty and no error is returned.
  EXPECT_EQ(choose_intelligence_crate_point(w.context, 1).value(), std::nullopt);
}

TEST(IntelligenceCrate, TeamWhoseMembersWeighNothingStillDraws) {
  Intel w;
  w.context.roster_health[0][0] = 1;
  w.slots.put(1, 1, 1, px(500), px(399));
  w.search.points = {{600, 399}};
  EXPECT_EQ(choose_intelligence_crate_point(w.context, 1).value(), std::nullopt);
  // The draw happens even though there is no member to pick, so the generator advances equally
  // whether or not a search follows.
  EXPECT_EQ(w.random.state, sim::EngineRandom{99}.draw());
  EXPECT_TRUE(w.search.searches.empty());
}

TEST(IntelligenceCrate, LargeWeightsDoNotStopTheTick) {
  Intel w;
  w.context.roster_counts[0] = 8;
  // With live health at 1, the lost health alone sums to 8 * 65534 = 524272. Scaled by 65536 for
  // the comparison with the draw, that no longer fits 32 bits. All members share one position, so
  // the point suits whichever is chosen.
  w.context.roster_health[0].fill(65'535);
  for (std::uint32_t m = 1; m <= 8; ++m) w.slots.put(1, m, 1, px(500), px(399));
  w.search.points = {{600, 399}};
  const auto point = choose_intelligence_crate_point(w.context, 1);
  ASSERT_TRUE(point) << point.error().message();
  EXPECT_TRUE(point->has_value());
}

TEST(IntelligenceCrate, WeightedChoiceFollowsTheDraw) {
  // Member 1 weighs 0 + 50, member 2 99 + 50: the draw picks by cumulative share.
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    Intel w;
    w.random = sim::EngineRandom{seed};
    w.context.roster_counts[0] = 2;
    w.slots.put(1, 1, 100, px(500), px(399));
    w.slots.put(1, 2, 1, px(900), px(399));
    w.search.points = {{600, 399}};
    static_cast<void>(choose_intelligence_crate_point(w.context, 1).value());
    const std::uint32_t draw = (sim::EngineRandom{seed}.draw() >> 8) & 0xFFFF;
    // The first member's share ends at 50 * 65536 / 199 = 16466, so draws from 0 to 16465 select
    // it. The draw itself uses bits 8 to 23 of the generator's value.
    const bool first = std::int64_t{50} * 65'536 / 199 > draw;
    // The point 600 is 100 px from member 1 and 300 px from member 2.
    EXPECT_EQ(w.probed_column(600), first) << seed;
  }
}

TEST(IntelligenceCrate, RefusalTexts) {
  Intel w;
  EXPECT_EQ(choose_intelligence_crate_point(w.context, 0).error().message(),
            "Intelligence crate team is unavailable.");
  // Team 2 has a roster count of 0 and is refused with the same text as team 0, which is no valid
  // number.
  EXPECT_EQ(choose_intelligence_crate_point(w.context, 2).error().message(),
            "Intelligence crate team is unavailable.");
  sim::MatchActorSlot unbound = (*w.slots.table)[0];
  unbound.health.bound = 0;
  w.slots.table->edit(0) = unbound;
  EXPECT_EQ(choose_intelligence_crate_point(w.context, 1).error().message(),
            "Intelligence candidate has no health binding.");
}

TEST(IntelligenceCrate, FallDistanceOfAttachedMemberAndGravityRefusal) {
  Intel w;
  // The attached member brings its own fall distance of 33, so a gravity of 0, which yields no
  // distance, does no harm here. The unattached member below depends on gravity and gets the
  // refusal.
  w.search.words = MemberSearchWords{true, 33, 0};
  w.context.gravity = 0;
  w.search.points = {};
  ASSERT_TRUE(choose_intelligence_crate_point(w.context, 1));
  EXPECT_EQ(w.search.searches.front().second, 33);

  Intel unattached;
  unattached.context.gravity = 0;
  EXPECT_EQ(choose_intelligence_crate_point(unattached.context, 1).error().message(), "gravity refused");
}

// Either condition alone suffices: the first scene changes just the movement mode, the second just
// the walk word. Both end with no point, no error and no search.
TEST(IntelligenceCrate, NoSearchOutsideIdleAndAimingOrWithTheWalkByte) {
  Intel moving;
  sim::MatchActorSlot slot = (*moving.slots.table)[0];
  slot.movement.mode = sim::MovementMode::kWalking;
  moving.slots.table->edit(0) = slot;
  moving.search.points = {{600, 399}};
  EXPECT_EQ(choose_intelligence_crate_point(moving.context, 1).value(), std::nullopt);
  EXPECT_TRUE(moving.search.searches.empty());

  Intel walking;
  walking.search.words.walk = 1;
  walking.search.points = {{600, 399}};
  EXPECT_EQ(choose_intelligence_crate_point(walking.context, 1).value(), std::nullopt);
  EXPECT_TRUE(walking.search.searches.empty());
}

TEST(IntelligenceCrate, LiveMineNearTheMemberMarksTheSearchCrowded) {
  Intel w;
  w.table[0] = ProjectileRecord{};
  w.table[0].world.present = 0;
  w.table[0].mine.present = 0;
  w.table[0].body.x = px(540);
  w.table[0].body.y = px(382);  // 40 + 17 = 57 px
  w.search.points = {{700, 399}};
  const auto point = choose_intelligence_crate_point(w.context, 1).value();
  ASSERT_TRUE(point);
  // A mine near the member does not rule the point out: the crate still gets its place at column
  // 700, and the result merely carries the mark.
  EXPECT_TRUE(point->crowded);
}

TEST(IntelligenceCrate, FallDistanceOfGravity) {
  EXPECT_EQ(crate_fall_distance(0x10000), 21);
  // Halving gravity more than doubles the distance, from 21 to 52, while eight times the normal
  // gravity leaves 0. That 0 is a valid distance, unlike the empty result for gravity of zero or
  // below.
  EXPECT_EQ(crate_fall_distance(0x8000), 52);
  EXPECT_EQ(crate_fall_distance(8 * 0x10000), 0);
  EXPECT_EQ(crate_fall_distance(0), std::nullopt);
  EXPECT_EQ(crate_fall_distance(-1), std::nullopt);
  EXPECT_EQ(crate_fall_distance(std::numeric_limits<std::int32_t>::min()), std::nullopt);
}

}  // namespace
}  // namespace zk::world_objects
