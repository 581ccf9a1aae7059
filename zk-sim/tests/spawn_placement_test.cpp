// Spawn placement: the drop onto the terrain, the idle state of a new slot, the trailer, and the
// failures that leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "sim_test_support.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"

namespace zk::sim::spawn_placement_test {
namespace {

using test::OwnedPlane;

// A 1,920 x 696 terrain, solid from row `floor` down in columns 0 to 999 (none when floor is 696);
// the right half has no ground at all.
OwnedPlane terrain_with_floor(int floor) {
  OwnedPlane p = test::blank_plane(1920, 696);
  for (int y = floor; y < 696; ++y)
    for (int x = 0; x < 1000; ++x) p.set(x, y);
  return p;
}

// Owns both planes that view() points into, so a Probe must outlive its views. Giving only the
// terrain in braces leaves the footprint at its default, 6 by 10 pixels and solid.
struct Probe {
  OwnedPlane terrain;
  OwnedPlane footprint = test::filled_plane(6, 10);
  MoverCollisionView view() const {
    MoverCollisionView v;
    v.terrain = terrain.view().plane;
    v.footprint = footprint.view();
    // The footprint's origin is 3 pixels left of and 9 above the position: the tumbet stands on it.
    v.offset_x = -3;
    // The ten rows cover y - 9 to y, so the lowest one lies on the position itself. At y = 399
    // they take rows 390 to 399, just above a floor at 400.
    v.offset_y = -9;
    return v;
  }
};

SpawnSettings settings() {
  SpawnSettings s;
  // The order matters to the tests: cutting the count to 2 must drop the weak pose, so it stays
  // last.
  const std::array<MovementMetadataRecord, 3> records = {
      MovementMetadataRecord{kSpriteIdle, 1310, 1, 20},
      MovementMetadataRecord{46, 900, 0, 8},
      MovementMetadataRecord{kSpriteIdleWeak, 1200, 1, 30},
  };
  s.resources = *build_movement_metadata(records);
  // The first word has to equal the terrain's 696 rows, otherwise place_roster answers with a
  // WorldHeight error.
  s.entry_context = EntryContextWords{696, (0.2_fx).raw(), -4000, 7, 0x1234, 9};
  s.percentage = 50;
  s.slot_word = 0xABCD;
  s.slot_byte = 1;
  return s;
}

RosterEntry tumbet(std::uint8_t team, std::uint8_t member, std::int32_t x_px, std::int32_t y_px,
                   std::int32_t health = 100, std::int32_t facing = 1) {
  RosterEntry e;
  e.x = x_px << 16;
  e.y = y_px << 16;
  e.health = health;
  e.facing = facing;
  e.team = team;
  e.member = member;
  e.state = kRosterPresent;
  return e;
}

MatchRoster roster_with(std::initializer_list<std::pair<std::size_t, RosterEntry>> entries) {
  MatchRoster r;
  // The key is the slot index, and a repeated key overwrites the earlier entry. Slots that are not
  // named keep the default entry and come out vacant. In these tests team t, member m sits in slot
  // (t - 1) * 8 + m - 1.
  for (const auto& [slot, e] : entries) r.entries[slot] = e;
  return r;
}

TEST(SimSpawn, ATumbetDropsUntilThePixelBelowBlocks) {
  const Probe probe{terrain_with_floor(400)};
  struct Case {
    const char* name;
    std::int32_t x;
    std::int32_t y;
    std::int32_t landing_px;
  };
  // Columns around 500 have ground from row 400, so 399 is the last free position. Around 1500
  // there is none, and the drop ends on 695, the last row of the plane.
  const std::vector<Case> cases = {
      {"standing on the floor keeps its y", 500, 399, 399},
      {"falls onto the floor", 500, 100, 399},
      {"a hole to the bottom ends at the last row", 1500, 100, 695},
      {"starting on the last row stays there", 1500, 695, 695},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto world = place_roster(roster_with({{0, tumbet(1, 1, c.x, c.y)}}), EngineRandomSet::seeded(3),
                                    probe.view(), settings());
    ASSERT_TRUE(world.has_value());
    EXPECT_EQ((*world)->slots[0].movement.y, c.landing_px << 16);
    EXPECT_EQ((*world)->slots[0].movement.x, c.x << 16);
  }
}

// The drop as the probe defines it: one pixel at a time from the (free) spawn point.
std::int32_t reference_drop(const MoverCollisionView& view, std::int32_t x, std::int32_t y) {
  // Starting from y means that a first probe which is blocked or fails returns the spawn height
  // unchanged.
  std::int32_t landing = y;
  for (std::int64_t at = y; at < std::int64_t{696} << 16; at += 65536) {
    const auto blocked = mover_blocked_at(view, x, static_cast<std::int32_t>(at));
    // A failed probe ends the drop just as a blocked one does, and landing keeps the last free
    // position.
    if (!blocked || *blocked) break;
    landing = static_cast<std::int32_t>(at);
  }
  return landing;
}

TEST(SimSpawn, TheDropLandsWhereThePixelByPixelProbeStops) {
  // Scattered blobs, thin ledges and overhangs, a footprint with holes in it, and spawn points
  // that straddle byte edges and the sides of the plane.
  std::uint32_t seed = 99;
  const auto next = [&seed](std::uint32_t n) {
    // The fixed seed gives the same scene on every run. The product wraps modulo 2^32, and the low
    // eight bits are dropped because they repeat with short periods in such a generator. The
    // result is 0 to n - 1, so n must not be zero.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  Probe probe{test::blank_plane(1920, 696)};
  for (int blob = 0; blob < 400; ++blob) {
    const int bx = static_cast<int>(next(1920)), by = static_cast<int>(next(696));
    const int bw = 1 + static_cast<int>(next(40)), bh = 1 + static_cast<int>(next(6));
    // Blobs are cut off at the edges of the plane, because set() must not be given a point outside
    // it.
    for (int y = by; y < std::min(696, by + bh); ++y)
      for (int x = bx; x < std::min(1920, bx + bw); ++x) probe.terrain.set(x, y);
  }
  // With eight rows and the offset still -9, this footprint covers y - 9 to y - 2. Its gaps and
  // its empty row let terrain pixels lie inside the outline without blocking.
  probe.footprint = test::plane_from_rows({
      "..##..",
      ".#..#.",
      "#....#",
      "#....#",
      ".#..#.",
      "..##..",
      "......",
      "#.##.#",
  });
  // Taken only after both planes are final: assigning a new footprint later would leave the view
  // pointing at the old bytes.
  const MoverCollisionView view = probe.view();
  int placed = 0;
  for (int i = 0; i < 600; ++i) {
    // x runs from -10 to 1929 and y from 0 to 699, so some spawn points lie beyond the sides or
    // below the last row.
    const std::int32_t x = static_cast<std::int32_t>(next(1940)) - 10;
    const std::int32_t y = static_cast<std::int32_t>(next(700));
    const auto start = mover_blocked_at(view, x << 16, y << 16);
    // Blocked starts are skipped because place_roster reports them as an error instead of dropping
    // the tumbet.
    if (!start || *start) continue;
    SCOPED_TRACE(testing::Message() << "spawn at " << x << ", " << y);
    RosterEntry e = tumbet(1, 1, 0, 0);
    e.x = x << 16;
    e.y = y << 16;
    const auto world = place_roster(roster_with({{0, e}}), EngineRandomSet{}, view, settings());
    ASSERT_TRUE(world.has_value());
    EXPECT_EQ((*world)->slots[0].movement.y, reference_drop(view, x << 16, y << 16));
    ++placed;
  }
  // Guards against a scene that blocks nearly every start, where the loop would pass while
  // comparing almost nothing.
  EXPECT_GT(placed, 300);
}

TEST(SimSpawn, ABodyBelowStopsTheDrop) {
  // A floor of 696 means no terrain at all, so just the body can hold the tumbet above the last
  // row.
  Probe probe{terrain_with_floor(696)};
  const OwnedPlane body_plane = test::filled_plane(40, 4);
  MoverBody body;
  body.footprint = body_plane.view();
  body.x = 480 << 16;
  body.y = 300 << 16;
  body.active = true;
  body.category = 3;
  // The array holds a copy, so the fields of body have to be filled in before this line.
  const std::array<MoverBody, 1> bodies = {body};
  MoverCollisionView view = probe.view();
  view.bodies = bodies;
  // The mask has the bit of the body's category, 3. The body's top row is 300, which puts the
  // landing at 299.
  view.category_mask = 1u << 3;
  view.x = 0;
  view.y = 0;
  const auto world =
      place_roster(roster_with({{0, tumbet(1, 1, 500, 100)}}), EngineRandomSet{}, view, settings());
  ASSERT_TRUE(world.has_value());
  EXPECT_EQ((*world)->slots[0].movement.y, 299 << 16);
  EXPECT_EQ((*world)->slots[0].movement.y, reference_drop(view, 500 << 16, 100 << 16));
}

TEST(SimSpawn, ASpawnPointInsideTheTerrainNamesItsSlot) {
  const Probe probe{terrain_with_floor(400)};
  // Slot 0 is a valid spawn. Slot 9 covers rows 396 to 405 and so reaches into the floor at 400;
  // its error replaces the whole world, including the good slot.
  const MatchRoster roster = roster_with({{0, tumbet(1, 1, 200, 100)}, {9, tumbet(2, 2, 300, 405)}});
  const auto world = place_roster(roster, EngineRandomSet::seeded(3), probe.view(), settings());
  ASSERT_FALSE(world.has_value());
  EXPECT_EQ(world.error().cause, SpawnError::Cause::InsideTerrain);
  EXPECT_EQ(world.error().slot, 9u);
  EXPECT_EQ(world.error().debug_string(), "InsideTerrain { slot: 9 }");
}

TEST(SimSpawn, OtherFailures) {
  const Probe probe{terrain_with_floor(400)};
  // Health 20 is below the limit of 30, so this tumbet needs the weak pose that the last case
  // removes from the table.
  const MatchRoster roster = roster_with({{0, tumbet(1, 1, 200, 100, 20)}});

  SpawnSettings tall = settings();
  tall.entry_context.world_height = 700;
  const auto height = place_roster(roster, EngineRandomSet{}, probe.view(), tall);
  ASSERT_FALSE(height.has_value());
  EXPECT_EQ(height.error().debug_string(), "WorldHeight(700)");

  MoverCollisionView no_footprint = probe.view();
  no_footprint.footprint = std::unexpected(std::uint8_t{3});
  const auto unavailable = place_roster(roster, EngineRandomSet{}, no_footprint, settings());
  ASSERT_FALSE(unavailable.has_value());
  EXPECT_EQ(unavailable.error().debug_string(), "Probe(3)");

  // The weak pose is not among the table's filled records (the count hides the third).
  SpawnSettings short_table = settings();
  short_table.resources.count = 2;
  const auto sprite = place_roster(roster, EngineRandomSet{}, probe.view(), short_table);
  ASSERT_FALSE(sprite.has_value());
  EXPECT_EQ(sprite.error().debug_string(), "IdleSprite(43)");
}

TEST(SimSpawn, HealthChoosesTheIdlePose) {
  const Probe probe{terrain_with_floor(400)};
  // 29 and 30 sit on either side of the limit: the weak pose is for health below 30, and 30 itself
  // still gets the normal one.
  const MatchRoster roster = roster_with({{0, tumbet(1, 1, 200, 100, 29)}, {8, tumbet(2, 1, 600, 100, 30)}});
  const auto world = place_roster(roster, EngineRandomSet{}, probe.view(), settings());
  ASSERT_TRUE(world.has_value());
  EXPECT_EQ((*world)->slots[0].movement.provider.current, (ProviderEntry{0, kSpriteIdleWeak, 1200, 1, 30}));
  EXPECT_EQ((*world)->slots[8].movement.provider.current, (ProviderEntry{0, kSpriteIdle, 1310, 1, 20}));
}

TEST(SimSpawn, APlacedSlotHoldsTheIdleStateOfAStandingTumbet) {
  const Probe probe{terrain_with_floor(400)};
  const SpawnSettings s = settings();
  const auto world =
      place_roster(roster_with({{10, tumbet(2, 3, 640, 50, 90, -1)}}), EngineRandomSet{}, probe.view(), s);
  ASSERT_TRUE(world.has_value());

  // Starts value-initialised and lists the fields that differ, so the comparison of the whole slot
  // also proves that no other field was touched.
  MatchActorSlot expected{};
  expected.metadata = s.resources;
  MovementRecord& m = expected.movement;
  m.motion_scale = kFixedOne.raw();
  m.walk_anchor = 640 << 16;
  m.jump_kind = 1;
  m.x = 640 << 16;
  m.y = 399 << 16;
  m.category = 9;
  m.mode = MovementMode::kIdle;
  m.speed_scale = kFixedOne.raw();
  m.team = 2;
  m.member = 3;
  m.probe_ground = 1;
  m.horizontal_scale = 39321;
  m.tangent_scale = 32768;  // 50 %
  m.response = 1;
  m.facing = -1;
  m.body_active = 1;
  m.spin_radius = 0x100000;
  m.gravity_factor = kFixedOne.raw();
  m.flags = 0xE46200;
  m.body_tail = 1;
  const ProviderEntry idle{0, kSpriteIdle, 1310, 1, 20};
  // The same entry stands in the queue and as the current one, with both indexes at 1: it has been
  // written and already consumed, so nothing is waiting.
  m.provider.queue[0] = idle;
  m.provider.current = idle;
  m.provider.queue_write = 1;
  m.provider.queue_read = 1;
  expected.cheat_word = 0xABCD;
  expected.jump_lock = 1;
  expected.context_byte = 7;
  expected.health.bound = 1;
  expected.health.record.health = 90;
  EXPECT_EQ((*world)->slots[10], expected);
  EXPECT_TRUE((*world)->slots[10].occupied());
}

TEST(SimSpawn, VacantEntriesGiveVacantSlotsAndTheTrailerTakesTheSettings) {
  const Probe probe{terrain_with_floor(400)};
  // Three different states, so a trailer that mixed up the generators would not compare equal.
  const EngineRandomSet random{{11}, {22}, {33}};
  const SpawnSettings s = settings();
  const auto world = place_roster(roster_with({{0, tumbet(1, 1, 100, 100)}, {8, tumbet(2, 1, 1400, 100)}}),
                                  random, probe.view(), s);
  ASSERT_TRUE(world.has_value());
  int vacant = 0;
  for (const MatchActorSlot& slot : (*world)->slots) {
    if (!slot.occupied()) {
      EXPECT_EQ(slot, vacant_actor_slot());
      ++vacant;
    }
  }
  // The table has 48 slots and two are occupied.
  EXPECT_EQ(vacant, 46);
  const ActorTableTrailer& t = (*world)->trailer;
  EXPECT_EQ(t.tick_counter, 0u);
  EXPECT_EQ(t.second_counter, 0u);
  EXPECT_EQ(t.table_words, (std::array<std::uint32_t, 2>{18, 18}));
  EXPECT_EQ(t.entry_context, s.entry_context);
  EXPECT_EQ(t.random, random);
  EXPECT_EQ(t.actor_step_counter, 0u);
  EXPECT_EQ(t.entry_counter, 0u);
}

TEST(SimSpawn, ABuiltRosterIsPlacedOnTheTerrain) {
  const Probe probe{terrain_with_floor(400)};
  // Six points for six tumbets, with first coordinates 100, 250, 400, 550, 700 and 850, all above
  // the solid columns.
  std::vector<std::uint32_t> points;
  for (std::uint16_t i = 0; i < 6; ++i)
    points.push_back(spawn_point(static_cast<std::uint16_t>(100 + 150 * i), 20));
  SpawnPointPool pool = *check_spawn_points(points);
  // The braces zero the teams that are not set up below, which leaves them without members.
  std::array<TeamSetup, kRosterTeams> teams{};
  teams[0] = TeamSetup{3, {100, 100, 100}};
  teams[1] = TeamSetup{3, {25, 100, 100}};
  EngineRandomSet random = EngineRandomSet::seeded(2024);
  const auto roster = build_match_roster(teams, pool, random);
  ASSERT_TRUE(roster.has_value());
  // The random set goes through the roster build first, and the trailer must hold it in the state
  // it has after that.
  const auto world = place_roster(*roster, random, probe.view(), settings());
  ASSERT_TRUE(world.has_value());
  for (std::size_t slot : {0u, 1u, 2u, 8u, 9u, 10u}) {
    const MatchActorSlot& s = (*world)->slots[slot];
    ASSERT_TRUE(s.occupied());
    const RosterEntry& e = roster->entries[slot];
    EXPECT_EQ(s.movement.x, e.x);
    EXPECT_EQ(s.movement.y, (e.x >> 16) < 1000 ? 399 << 16 : 695 << 16);
    EXPECT_EQ(s.movement.facing, e.facing);
    EXPECT_EQ(s.health.record.health, e.health);
  }
  // Slot 8 is the first member of the second team, set up with health 25 and so below the limit of
  // 30.
  EXPECT_EQ((*world)->slots[8].movement.provider.current.sprite, kSpriteIdleWeak);
  EXPECT_EQ((*world)->trailer.random, random);
  // The snapshot of the placed table gives back the roster's entries at their landing heights.
  const MatchRoster snapshot = roster_snapshot((*world)->slots, roster->team_sizes);
  EXPECT_EQ(snapshot.entries[1].health, roster->entries[1].health);
  EXPECT_EQ(snapshot.entries[1].team, 1);
}

}  // namespace
}  // namespace zk::sim::spawn_placement_test
