// Turn-end crates: the drop search, the production's chance, caller and contents rules, and the
// settlement's form of the step over a prepared match.
#include "zk/engine/turn_end_crates.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "turn_cycle_fixture.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_settlement.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {
namespace {

using sim::test::px;

// A landscape of whole rows: solid from `ground` down to the last world row, and from the top down
// to `ceiling` when there is one; rows below the world are open.
class FakeCrateWorld final : public CrateWorldHost {
 public:
  // Answers true when the point is solid. The coordinates are 16.16 fixed point, so the shift
  // keeps the whole pixel: px(400) is looked up and recorded as row 400. The query is recorded
  // before a configured failure is returned, so `fits` counts failing queries too.
  std::expected<bool, GroundQueryFailure> fit_object_footprint(std::int32_t x, std::int32_t y,
                                                               std::uint32_t code) override {
    EXPECT_EQ(code, kCrateFootprintCode);
    fits.emplace_back(x >> 16, y >> 16);
    if (failure.has_value()) return std::unexpected(*failure);
    const std::int32_t row = y >> 16;
    // The horizontal position plays no part. With the defaults, rows 480 to 695 are solid and row
    // 696 is open again; the ceiling row itself counts as solid.
    return (row >= ground && row < world_rows) || (ceiling.has_value() && row <= *ceiling);
  }
  // These coordinates arrive as whole pixels, unlike those of the footprint query, so they are
  // stored unshifted and the tests wrap them in px() before comparing them with a drop. The last
  // entry is the landing point of the accepted spot.
  std::optional<std::int64_t> nearest_body_distance(std::int32_t x, std::int32_t y,
                                                    std::uint32_t mask) override {
    EXPECT_EQ(mask, kCrateNearBodyMask);
    body_queries.emplace_back(x, y);
    return nearest;
  }
  // An empty `crate_point` answers that the map offers no point. The recorded teams let a test
  // tell whether the production asked for one at all.
  std::expected<std::optional<std::pair<std::int32_t, std::int32_t>>, base::TextError> collect_crate_points(
      std::uint8_t team) override {
    collected_for.push_back(team);
    return crate_point;
  }
  std::expected<void, base::TextError> register_crate_contents(std::uint8_t team,
                                                               std::int32_t weapon) override {
    registrations.emplace_back(team, weapon);
    return {};
  }
  // The configured error returns before the crate is stored, so `crates` lists only crates that
  // were really placed.
  std::expected<void, base::TextError> construct_crate(std::int32_t x, std::int32_t y, std::int32_t contents,
                                                       std::int32_t amount, std::uint32_t flag) override {
    EXPECT_EQ(flag, 0u);
    if (construct_error.has_value()) return std::unexpected(base::TextError(*construct_error));
    crates.push_back({x, y, contents, amount});
    return {};
  }

  struct Built {
    std::int32_t x, y, contents, amount;
  };

  std::int32_t ground = 480;
  std::optional<std::int32_t> ceiling;
  std::int32_t world_rows = 696;
  std::optional<GroundQueryFailure> failure;
  // A 16.16 distance, so 0x400000 is 64 pixels; empty means no body is around.
  std::optional<std::int64_t> nearest;
  std::optional<std::pair<std::int32_t, std::int32_t>> crate_point;
  std::optional<std::string> construct_error;

  std::vector<std::pair<std::int32_t, std::int32_t>> fits;
  std::vector<std::pair<std::int32_t, std::int32_t>> body_queries;
  std::vector<std::uint8_t> collected_for;
  std::vector<std::pair<std::uint8_t, std::int32_t>> registrations;
  std::vector<Built> crates;
};

// The generator's state after that many draws. Comparing it with a used generator pins the exact
// number of draws, which a comparison of outcomes alone would not.
sim::EngineRandom advanced(std::uint32_t seed, std::uint32_t draws) {
  sim::EngineRandom r{seed};
  (void)r.draw_many(draws);
  return r;
}

// The raw values a fresh generator yields, so a test can work out by hand what the code under test
// should have made of each draw.
std::vector<std::uint32_t> draws_of(std::uint32_t seed, std::size_t n) {
  sim::EngineRandom r{seed};
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(r.draw());
  return out;
}

// ---------------------------------------------------------------------------------------------
// The drop search.

struct DropSearch {
  // Both streams of the set start from the same seed; the search is expected to advance `play`
  // alone. Without a roof or a water level given, the context is an open landscape with water at
  // row 690.
  explicit DropSearch(std::uint32_t seed, bool roof = false, std::int32_t water = 690)
      : context{roof, water}, random(sim::EngineRandomSet::seeded(seed)) {}
  std::expected<CrateDrop, base::TextError> run(bool land_directly = false) {
    return find_crate_drop_position(context, random, host, land_directly);
  }
  CrateDropContext context;
  sim::EngineRandomSet random;
  FakeCrateWorld host;
};

// Every start is solid here, so each attempt ends after one footprint query and the number of
// queries equals the number of attempts.
TEST(CrateDropSearch, TriesSeventyFiveSpotsWithinTheDropColumnsTwoDrawsEach) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    DropSearch search(seed);
    search.host.ground = -1000;  // solid everywhere in the world
    const auto drop = search.run();
    ASSERT_TRUE(drop.has_value());
    EXPECT_FALSE(drop->found);
    ASSERT_EQ(search.host.fits.size(), 75u);
    const std::vector<std::uint32_t> d = draws_of(seed, 2);
    // Both coordinates use the low 16 bits of their draw: x is 32 plus a remainder below 1856,
    // giving 32 to 1887, and y is a remainder below 480, giving 0 to 479.
    EXPECT_EQ(search.host.fits[0].first, static_cast<std::int32_t>(32 + (d[0] & 0xFFFF) % 1856));
    EXPECT_EQ(search.host.fits[0].second, static_cast<std::int32_t>((d[1] & 0xFFFF) % 480));
    for (const auto& [x, y] : search.host.fits) {
      EXPECT_GE(x, 32);
      EXPECT_LE(x, 1887);
      EXPECT_LT(y, 480);
    }
    // 75 attempts at two draws each make 150, all from the play stream; the setup stream must
    // still be at its seed.
    EXPECT_EQ(search.random.play, advanced(seed, 150));
    EXPECT_EQ(search.random.setup, sim::EngineRandom{seed});
  }
}

// The search moves in steps of eight pixels, which is why the limits are windows of eight rows.
// With ground at 400 the last open point is in rows 392 to 399, and going up from it in eights
// first reaches row -256 or higher somewhere in -263 to -256. A landing at 392 gives exactly -256,
// 81 steps up.
TEST(CrateDropSearch, OpenGroundGivesAStartInTheSkyAboveTheLandingPoint) {
  DropSearch search(7);
  search.host.ground = 400;
  const auto drop = search.run();
  ASSERT_TRUE(drop.has_value());
  ASSERT_TRUE(drop->found);
  EXPECT_LE(drop->y, px(-256));
  EXPECT_GT(drop->y, px(-264));
  ASSERT_FALSE(search.host.body_queries.empty());
  const auto [qx, landing] = search.host.body_queries.back();
  EXPECT_EQ(px(qx), drop->x);
  EXPECT_GE(landing, 392);
  EXPECT_LT(landing, 400);
}

// Here the crate skips the fall: its start is the same point that was handed to the body check,
// not one in the sky above it.
TEST(CrateDropSearch, LandingDirectlyStartsAtTheLandingPoint) {
  DropSearch search(7);
  search.host.ground = 400;
  const auto drop = search.run(true);
  ASSERT_TRUE(drop.has_value() && drop->found);
  EXPECT_EQ(drop->y, px(search.host.body_queries.back().second));
}

// Rows 0 to 100 are solid above open air. Without a roof the way up to the sky is blocked, so no
// attempt succeeds; with one, the crate starts under the ceiling, in rows 101 to 108.
TEST(CrateDropSearch, AnOverhangIsRejectedWithoutARoofAndUsedWithOne) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    DropSearch open(seed);
    open.host.ground = 400;
    open.host.ceiling = 100;
    const auto none = open.run();
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->found) << seed;

    DropSearch roofed(seed, true);
    roofed.host.ground = 400;
    roofed.host.ceiling = 100;
    const auto drop = roofed.run();
    ASSERT_TRUE(drop.has_value());
    ASSERT_TRUE(drop->found) << seed;
    // Just below the ceiling: the next point up would be inside it.
    EXPECT_GT(drop->y, px(100));
    EXPECT_LE(drop->y, px(108));
  }
}

TEST(CrateDropSearch, AFallThatReachesTheWaterLineIsRejected) {
  // Ground below the water: every fall reaches 64 pixels above the water level first.
  DropSearch drowned(3, false, 650);
  drowned.host.ground = 690;
  const auto none = drowned.run();
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->found);
  // No body query was made, so the water check comes first and a drowned spot is dropped before
  // the distance to bodies is looked at.
  EXPECT_TRUE(drowned.host.body_queries.empty());

  DropSearch dry(3, false, 650);
  dry.host.ground = 580;  // landing at 572..579, above the water line at 586
  const auto drop = dry.run();
  ASSERT_TRUE(drop.has_value());
  EXPECT_TRUE(drop->found);
}

// The limit is exclusive: 0x3FFFFF is one 16.16 unit short of 64 pixels and rejects, 0x400000 is
// exactly 64 pixels and passes. With the default ground at 480 every drawn height, 0 to 479, is
// open, so all 75 attempts get as far as the body check.
TEST(CrateDropSearch, ABodyWithinSixtyFourPixelsRejectsTheSpot) {
  DropSearch near(11);
  near.host.nearest = 0x3FFFFF;
  const auto none = near.run();
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->found);
  EXPECT_EQ(near.host.body_queries.size(), 75u);

  DropSearch far(11);
  far.host.nearest = 0x400000;
  const auto drop = far.run();
  ASSERT_TRUE(drop.has_value());
  EXPECT_TRUE(drop->found);
}

// A roofed match draws heights over 1,920 rows of a 696-row world. Draws below the world fall to the
// water and are rejected, but enough land to place a crate.
TEST(CrateDropSearch, ARoofedMatchStillFindsSpotsOverItsTallerHeightRange) {
  // Summed over all seeds, since a single search may succeed before it ever draws a height below
  // the world.
  std::size_t below_world = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    DropSearch search(seed, true, 696);
    search.host.ground = 500;
    const auto drop = search.run();
    ASSERT_TRUE(drop.has_value());
    EXPECT_TRUE(drop->found) << seed;
    for (const auto& fit : search.host.fits) below_world += fit.second >= 696 ? 1 : 0;
  }
  // Keeps the test meaningful: if no point below row 695 had been tried, the loop above would say
  // nothing about the taller range.
  EXPECT_GT(below_world, 0u);
}

// The flag of the failure picks the text. When true, the fixed text about signed coordinates is
// used; when false, the query's own text is appended to a prefix.
TEST(CrateDropSearch, FootprintFailuresBecomeGroundSearchTexts) {
  DropSearch overflow(1);
  overflow.host.failure = GroundQueryFailure{true, {}};
  auto r = overflow.run();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "World-object ground search exceeds signed coordinates.");

  DropSearch refused(1);
  refused.host.failure = GroundQueryFailure{false, "stamp extent exceeds the pixel-query limit"};
  r = refused.run();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(),
            "World-object construction query failed: stamp extent exceeds the pixel-query limit");
}

// The water line would be at 40000 - 64 = 39936, while a signed 16.16 coordinate ends at pixel
// 32767, and no row can reach a ground of INT_MAX. Nothing stops the fall, so the search has to
// report the overflow instead of wrapping to a negative row.
TEST(CrateDropSearch, AFallBeyondSignedCoordinatesFails) {
  DropSearch search(1, false, 40000);  // a water line below the 16.16 range
  search.host.ground = INT_MAX;
  const auto r = search.run();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "World-object ground search exceeds signed coordinates.");
}

// ---------------------------------------------------------------------------------------------
// The production.

constexpr std::uint32_t settings(std::uint8_t chance, std::uint8_t check = 0, std::uint8_t unit = 0,
                                 std::uint8_t forced = 0) {
  // One byte per setting, the chance lowest: settings(30, 100, 10) is 0x000A641E. The upper bytes
  // are widened to unsigned before the shift, because a plain byte would be promoted to int and a
  // value of 128 or more shifted by 24 would not fit it.
  return chance | (std::uint32_t{check} << 8) | (std::uint32_t{unit} << 16) | (std::uint32_t{forced} << 24);
}

// A production that succeeds as it stands: one crate pending, a chance of 100, two living teams
// with three of weapon 5 each, and equal health. Each test changes just the values it is about.
struct Production {
  explicit Production(std::uint32_t seed = 1) : slots(new_slot_table()) {
    trailer.random = sim::EngineRandomSet::seeded(seed);
    trailer.entry_context.world_height = 690;
    trailer.actor_step_counter = 500;
    crates.pending = 1;
    crates.settings = settings(100);
    crates.tables = sim::build_weapon_option_tables({});
    // The amount a crate of weapon 5 is expected to hold, which sets it apart from the plain
    // crate's amount of 1.
    crates.tables.second[5] = 7;
    stock(1, 5, 3);
    stock(2, 5, 3);
    context.team_records = 2;
    context.member_counts = {2, 2, 0, 0, 0, 0};
    context.living_counts = {1, 1, 0, 0, 0, 0};
    // The context points at members of this same object, so a Production has to stay where it was
    // built; a moved one would still write to the old object's record and settle word.
    context.crates = &crates;
    context.settle_word = &settle;
    put(1, 1, 100);
    put(2, 1, 100);
  }

  // Teams and weapons are numbered from 1 and stored from 0, so weapon 5 is byte 4 of its team's
  // record.
  void stock(std::uint8_t team, std::uint8_t weapon, std::uint8_t count) {
    crates.team_records[team - 1u].present = 1;
    crates.team_records[team - 1u].bytes[weapon - 1u] = count;
  }
  // Each team owns eight consecutive slots: team 2, member 1 is slot 8.
  void put(std::uint32_t team, std::uint32_t member, std::int32_t health) {
    slots->edit((team - 1) * 8 + (member - 1)) = sim::new_actor_slot(team, member, health, px(100), px(100));
  }
  // Takes the snapshots that expect_untouched() compares with, so changes a test makes beforehand
  // are part of the starting state, and expect_untouched() is only meaningful after a run.
  std::expected<void, base::TextError> run() {
    before_random = trailer.random;
    before_counters = crates.crate_counters;
    return produce_turn_crate(produced, *slots, trailer, context, host);
  }
  // Nothing of the production was written back.
  void expect_untouched() const {
    EXPECT_EQ(trailer.random, before_random);
    EXPECT_EQ(crates.crate_counters, before_counters);
    EXPECT_EQ(crates.pending, 1);
    EXPECT_EQ(settle, 0u);
    EXPECT_EQ(produced, 7);
  }

  std::unique_ptr<SlotTable> slots;
  sim::ActorTableTrailer trailer{};
  CrateRecord crates{};
  std::uint32_t settle = 0;
  // Starts at 7, a value no run in these tests writes, so a failed run that leaves it alone can be
  // told from a successful run that reports 0 crates.
  std::uint8_t produced = 7;
  TurnCrateContext context{};
  FakeCrateWorld host;
  sim::EngineRandomSet before_random{};
  CrateCounters before_counters{};
};

// The position counts from 0 and the scan wraps around. With teams 2 and 4 living, position 2
// begins at team 3, which has nobody, and goes on to team 4; with only team 1 living, position 1
// passes teams 2, 3 and 4 and comes back to 1. A position of 9, beyond the four teams, ends at
// team 2.
TEST(TurnCrateProduction, TheCallerIsTheFirstLivingTeamFromTheStoredPosition) {
  struct Case {
    std::array<std::int32_t, 6> living;
    std::uint64_t position;
    std::uint8_t caller;
  };
  for (const Case& c :
       {Case{{0, 5, 0, 3, 0, 0}, 2, 4}, Case{{0, 5, 0, 3, 0, 0}, 3, 4}, Case{{0, 5, 0, 3, 0, 0}, 0, 2},
        Case{{3, 0, 0, 0, 0, 0}, 1, 1}, Case{{0, 5, 0, 3, 0, 0}, 9, 2}}) {
    Production p;
    p.context.team_records = 4;
    p.context.member_counts = {2, 2, 2, 2, 0, 0};
    p.context.living_counts = c.living;
    p.context.caller_position = c.position;
    for (std::uint8_t t = 1; t <= 4; ++t) p.stock(t, 5, 3);
    ASSERT_TRUE(p.run().has_value());
    // The caller is not returned, so it is read from the team the contents were registered for.
    // Every team is stocked, so that each possible caller leads to a registration.
    ASSERT_EQ(p.host.registrations.size(), 1u) << c.position;
    EXPECT_EQ(p.host.registrations[0], (std::pair<std::uint8_t, std::int32_t>{c.caller, 5})) << c.position;
  }
}

TEST(TurnCrateProduction, NoLivingTeamFailsWithoutWritingAnything) {
  Production p;
  p.context.living_counts = {};
  const auto r = p.run();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The settled crate caller has no living registered team.");
  p.expect_untouched();
}

// Both cases succeed and set the result to 0 without touching the generator. The limit is five: a
// count of 4 still lets one more through, while at 5 the crate stays pending.
TEST(TurnCrateProduction, NothingIsDrawnWhenNoCrateIsPendingOrEnoughWereProduced) {
  Production idle;
  idle.crates.pending = 0;
  ASSERT_TRUE(idle.run().has_value());
  EXPECT_EQ(idle.produced, 0);
  EXPECT_EQ(idle.trailer.random, idle.before_random);

  Production done;
  done.crates.production_count = 5;
  ASSERT_TRUE(done.run().has_value());
  EXPECT_EQ(done.produced, 0);
  EXPECT_EQ(done.trailer.random, done.before_random);
  EXPECT_TRUE(done.host.fits.empty());
  EXPECT_EQ(done.crates.pending, 1);

  Production fourth;
  fourth.crates.production_count = 4;
  ASSERT_TRUE(fourth.run().has_value());
  EXPECT_EQ(fourth.produced, 1);
}

TEST(TurnCrateProduction, AChanceOfZeroNeverDropsAndAHundredAlwaysDropsWhereASpotExists) {
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    Production never(seed);
    never.crates.settings = settings(0);
    ASSERT_TRUE(never.run().has_value());
    EXPECT_EQ(never.produced, 0);
    EXPECT_TRUE(never.host.crates.empty());
    // A refused chance is not a failure: its draws stay spent, and the crate stays pending for a
    // later try.
    EXPECT_EQ(never.trailer.random.play, advanced(seed, 2));  // the two percentage draws
    EXPECT_EQ(never.crates.pending, 1);

    Production always(seed);
    ASSERT_TRUE(always.run().has_value());
    EXPECT_EQ(always.produced, 1);
    EXPECT_EQ(always.host.crates.size(), 1u);
    EXPECT_EQ(always.settle, 12u);
    EXPECT_EQ(always.crates.pending, 0);
  }
}

// The check byte of 100 makes the health comparison run and the unit is 10. Team 1 calls with 100
// health: against 130 the gap is 30, three units, and the chance rises from 30 to 60; against 129
// it is 29 and stays at 30. A roll of 45 therefore places a crate only for the caller who is
// behind.
TEST(TurnCrateProduction, ACallerBehindByThreeGapUnitsHasTwiceTheChance) {
  std::size_t doubled = 0;
  std::size_t plain = 0;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    // The second draw decides: its low ten bits, modulo 100.
    const std::uint32_t r2 = (draws_of(seed, 2)[1] & 0x3FF) % 100;
    for (const bool behind : {true, false}) {
      Production p(seed);
      p.crates.settings = settings(30, 100, 10);
      p.put(2, 1, behind ? 130 : 129);  // the gap is 30 = 3 x 10, or one short of it
      // Offered in both cases, but only a caller who is behind asks for it, and the crate is then
      // placed exactly there.
      p.host.crate_point = std::pair{px(900), px(-40)};
      ASSERT_TRUE(p.run().has_value());
      const bool expected = r2 < (behind ? 60u : 30u);
      EXPECT_EQ(p.produced == 1, expected) << seed << " behind " << behind;
      if (behind && expected) {
        EXPECT_EQ(p.host.collected_for, std::vector<std::uint8_t>{1});
        ASSERT_EQ(p.host.crates.size(), 1u);
        EXPECT_EQ(p.host.crates[0].x, px(900));
        EXPECT_EQ(p.host.crates[0].y, px(-40));
        // A caller behind gets the plain crate instead of one of its own stock.
        EXPECT_EQ(p.host.crates[0].contents, 0);
        EXPECT_EQ(p.host.crates[0].amount, 1);
        EXPECT_TRUE(p.host.registrations.empty());
      }
      if (!behind) {
        EXPECT_TRUE(p.host.collected_for.empty());
      }
      (behind ? doubled : plain) += p.produced;
    }
  }
  // Both cases share their seeds, so the difference comes solely from rolls of 30 to 59.
  EXPECT_GT(doubled, plain);
}

// Only team 1 has members, so there is no other team to compare health with. A check byte of 0
// skips the comparison, and the same match then produces normally.
TEST(TurnCrateProduction, AMissingSecondTeamFailsOnlyWhenTheHealthCheckRuns) {
  Production checked;
  checked.context.member_counts = {2, 0, 0, 0, 0, 0};
  checked.crates.settings = settings(100, 100);
  const auto r = checked.run();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Turn crate production failed: InvalidTeamCount");
  checked.expect_untouched();

  Production unchecked;
  unchecked.context.member_counts = {2, 0, 0, 0, 0, 0};
  unchecked.crates.settings = settings(100, 0);
  EXPECT_TRUE(unchecked.run().has_value());
}

// Team 3 is the only one living and so becomes the caller, yet the member counts cover just two
// teams.
TEST(TurnCrateProduction, ACallerBeyondTheMemberedTeamsFailsTheHealthCheck) {
  Production p;
  p.context.team_records = 3;
  p.context.member_counts = {2, 2, 0, 0, 0, 0};
  p.context.living_counts = {0, 0, 5, 0, 0, 0};
  p.crates.settings = settings(100, 100);
  const auto r = p.run();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Turn crate production failed: InvalidTeam");
  p.expect_untouched();
}

// The health check is off here, so the caller, team 2, gets as far as the listing of its stocked
// weapons, and that step reports the team instead.
TEST(TurnCrateProduction, ACallerWithoutMembersHasNoCandidates) {
  Production p;
  p.context.member_counts = {2, 0, 0, 0, 0, 0};
  p.context.living_counts = {0, 5, 0, 0, 0, 0};
  const auto r = p.run();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Turn crate production failed: Candidates(InvalidTeam(2))");
  p.expect_untouched();
}

// Weapons 5 and 9 raise the produced counter, while 35 and 43 raise the forced counter and store
// the current step, 500. A nonzero bag value replaces the pick with the plain crate, which is
// neither registered nor counted. With nothing stocked, the plain crate is used too, unless the
// contents must come from stock; then no crate is made.
TEST(TurnCrateProduction, ContentsFollowTheStockAndTheBag) {
  struct Case {
    const char* name;
    std::optional<std::uint8_t> weapon;  // the caller's only stocked weapon; nothing: no record
    std::uint8_t count;
    bool stock_only;
    std::optional<std::uint32_t> bag;  // a single value in the six-value bag
    // Only contents and amount are compared; the position is left at zero because it depends on
    // the draws. Empty means no crate is expected.
    std::optional<FakeCrateWorld::Built> crate;
    std::vector<std::pair<std::uint8_t, std::int32_t>> registrations;
    std::int32_t produced_counter;
    std::int32_t forced_counter;
  };
  const FakeCrateWorld::Built plain{0, 0, 0, 1};
  const std::vector<Case> cases{
      {"stocked", 5, 3, false, {}, FakeCrateWorld::Built{0, 0, 5, 7}, {{1, 5}}, 1, 0},
      {"stocked from stock", 5, 3, true, {}, FakeCrateWorld::Built{0, 0, 5, 7}, {{1, 5}}, 1, 0},
      {"eligible", 35, 3, false, {}, FakeCrateWorld::Built{0, 0, 35, 1}, {{1, 35}}, 0, 1},
      {"eligible from stock", 43, 3, true, {}, FakeCrateWorld::Built{0, 0, 43, 5}, {{1, 43}}, 0, 1},
      {"unlimited", 9, 255, false, {}, FakeCrateWorld::Built{0, 0, 9, 1}, {{1, 9}}, 1, 0},
      {"bag says plain", 5, 3, false, 7u, plain, {}, 0, 0},
      {"bag of zero", 5, 3, false, 0u, FakeCrateWorld::Built{0, 0, 5, 7}, {{1, 5}}, 1, 0},
      {"nothing stocked", {}, 0, false, {}, plain, {}, 0, 0},
      {"nothing in stock", {}, 0, true, {}, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    Production p;
    // Clears the stock the constructor gave both teams, so the case's weapon is the only
    // candidate.
    p.crates.team_records = {};
    p.crates.unlimited_counts = 1;
    if (c.weapon.has_value()) p.stock(1, *c.weapon, c.count);
    p.context.stock_only = c.stock_only;
    if (c.bag.has_value()) {
      // With one value available, whichever position is drawn gives this value, so the result does
      // not depend on the seed.
      p.crates.crate_counters.bag.available[0] = *c.bag;
      p.crates.crate_counters.bag.available_len = 1;
    }
    ASSERT_TRUE(p.run().has_value()) << c.name;
    EXPECT_EQ(p.produced, c.crate.has_value() ? 1 : 0) << c.name;
    if (c.crate.has_value()) {
      ASSERT_EQ(p.host.crates.size(), 1u) << c.name;
      EXPECT_EQ(p.host.crates[0].contents, c.crate->contents) << c.name;
      EXPECT_EQ(p.host.crates[0].amount, c.crate->amount) << c.name;
    } else {
      EXPECT_TRUE(p.host.crates.empty()) << c.name;
      EXPECT_EQ(p.crates.pending, 1) << c.name;
      EXPECT_NE(p.trailer.random, p.before_random) << c.name;  // the draws are kept
    }
    EXPECT_EQ(p.host.registrations, c.registrations) << c.name;
    EXPECT_EQ(p.crates.crate_counters.produced, c.produced_counter) << c.name;
    EXPECT_EQ(p.crates.crate_counters.forced, c.forced_counter) << c.name;
    EXPECT_EQ(p.crates.crate_counters.last_forced_tick, c.forced_counter == 1 ? 500u : 0u) << c.name;
  }
}

// With the drop spot accepted at the first attempt the draws are: two percentages, two for the
// spot, the forced-contents draw, the selector and the bag draw.
TEST(TurnCrateProduction, ForcedContentsComeOneTimeInEightWhenDue) {
  std::size_t forced_seen = 0;
  std::size_t stocked_seen = 0;
  for (std::uint32_t seed = 1; seed <= 80; ++seed) {
    // The indexes into these draws are fixed because the default landscape accepts the first spot:
    // every start is open, the landing in rows 472 to 479 is well above the water, and no body is
    // near.
    const std::vector<std::uint32_t> d = draws_of(seed, 7);
    Production p(seed);
    p.crates.settings = settings(100, 0, 0, 1);
    p.crates.crate_counters.produced = 10;
    // One step more than 9000 since the last forced tick, which is still 0, so the forced draw is
    // due.
    p.trailer.actor_step_counter = 9001;
    ASSERT_TRUE(p.run().has_value());
    ASSERT_EQ(p.host.crates.size(), 1u);
    // Three bits of the fifth draw, 16 to 18, must all be zero, which is one chance in eight.
    if (((d[4] >> 16) & 7) == 0) {
      ++forced_seen;
      // Repeats the selection outside the production: bits 8 to 23 of the sixth draw choose from
      // the eligible weapons. An outcome that is not present stands for contents -1, whose amount
      // comes from its own table entry.
      const sim::PickOutcome pick = sim::pick_weighted(sim::list_eligible_weapons(p.crates.tables.third, 0),
                                                       static_cast<std::uint16_t>(d[5] >> 8));
      ASSERT_EQ(pick.kind, sim::PickOutcome::Kind::Chosen);
      const std::int32_t w = pick.present == 0 ? -1 : pick.weapon;
      EXPECT_EQ(p.host.crates[0].contents, w) << seed;
      if (w == -1) {
        EXPECT_EQ(p.host.crates[0].amount, p.crates.tables.first[48]);
      }
      EXPECT_EQ(p.host.registrations, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{1, w}}));
      EXPECT_EQ(p.crates.crate_counters.forced, 1);
      EXPECT_EQ(p.crates.crate_counters.last_forced_tick, 9001u);
      EXPECT_EQ(p.trailer.random.play, advanced(seed, 7));
    } else {
      ++stocked_seen;
      EXPECT_EQ(p.host.crates[0].contents, 5) << seed;
      EXPECT_EQ(p.crates.crate_counters.produced, 11);
      // The same seven draws as in the forced branch: the outcome changes the contents but not the
      // number of draws, so later random results stay in step.
      EXPECT_EQ(p.trailer.random.play, advanced(seed, 7));
    }
  }
  EXPECT_GT(forced_seen, 0u);
  EXPECT_GT(stocked_seen, 0u);

  // Not yet due: 9,000 steps since the last forced crate; no forced draw is made.
  Production early(1);
  early.crates.settings = settings(100, 0, 0, 1);
  early.crates.crate_counters.produced = 10;
  early.trailer.actor_step_counter = 9000;
  ASSERT_TRUE(early.run().has_value());
  // Six draws instead of seven, since the one for forced contents is left out.
  EXPECT_EQ(early.trailer.random.play, advanced(1, 6));
}

// Construction fails after the random draws and the choice of contents, yet the generator,
// counters and pending flag must be as before. New state may therefore be written back only once
// the host has accepted the crate. The host's text is kept, quoted inside Host(...).
TEST(TurnCrateProduction, AHostFailureFailsTheProductionWithoutWritingAnything) {
  Production built;
  built.host.construct_error = "no room";
  auto r = built.run();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Turn crate production failed: Host(\"no room\")");
  built.expect_untouched();

  Production searched;
  searched.host.failure = GroundQueryFailure{false, "x"};
  r = searched.run();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(),
            "Turn crate production failed: Host(\"World-object construction query failed: x\")");
  searched.expect_untouched();
}

// ---------------------------------------------------------------------------------------------
// The settlement's form over a prepared match.

class FixedCrateSource final : public TurnCrateSource {
 public:
  // Handed out by reference, so the step's changes, such as the cleared pending flag, can be read
  // from `record` afterwards.
  CrateRecord& crate_record() override { return record; }
  bool stock_only() override { return false; }
  CrateRecord record{};
};

TEST(DropTurnEndCrates, PlacesACrateForTheNextTeamAndAsksTheSettlementToWait) {
  turn_cycle_test::TurnCycleMatch match(2, 3);
  FixedCrateSource source;
  source.record.pending = 1;
  source.record.settings = settings(100);
  // Every team gets two of weapon 5, so the expected registration is the same whichever team turns
  // out to be the caller.
  for (auto& team : source.record.team_records) {
    team.present = 1;
    team.bytes[4] = 2;
  }
  FakeCrateWorld host;
  const sim::EngineRandomSet before = match.trailer.random;
  // The team after the one that played last is the caller.
  const auto caller = static_cast<std::uint8_t>(match.turn().current_team % 2 + 1);

  const auto placing =
      drop_turn_end_crates(match.state, match.slots(), match.trailer, *match.world, source, host);
  ASSERT_TRUE(placing.has_value());
  EXPECT_TRUE(*placing);
  EXPECT_EQ(match.state.hud_wait_code, kHudWaitRedraw);
  EXPECT_EQ(source.record.pending, 0);
  EXPECT_NE(match.trailer.random, before);
  EXPECT_EQ(host.registrations, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{caller, 5}}));

  // Nothing pending: no crate and no wait.
  const auto again =
      drop_turn_end_crates(match.state, match.slots(), match.trailer, *match.world, source, host);
  // The second call works on the state the first one left: the pending flag was cleared there, so
  // the step succeeds and answers false.
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(*again);
}

// The failure is split in two: the returned error carries just the step's label, while the
// detailed text goes to the world's last failure. No team has stock here, so the step is trying to
// place a plain crate when construction fails.
TEST(DropTurnEndCrates, AFailureKeepsItsTextAsTheTicksLastFailure) {
  turn_cycle_test::TurnCycleMatch match(2, 3);
  FixedCrateSource source;
  source.record.pending = 1;
  source.record.settings = settings(100);
  FakeCrateWorld host;
  host.construct_error = "no room";

  const auto placing =
      drop_turn_end_crates(match.state, match.slots(), match.trailer, *match.world, source, host);
  ASSERT_FALSE(placing.has_value());
  EXPECT_EQ(placing.error().cause, MovementSessionError::Cause::Invalid);
  EXPECT_EQ(placing.error().text, kTurnCrateLabel);
  EXPECT_EQ(match.last_failure(), "Turn crate production failed: Host(\"no room\")");
  // The crate is still pending and no wait was requested, so the failed step leaves neither the
  // record nor the settlement half changed.
  EXPECT_EQ(source.record.pending, 1);
  EXPECT_EQ(match.state.hud_wait_code, kHudWaitFree);
}

}  // namespace
}  // namespace zk::engine
