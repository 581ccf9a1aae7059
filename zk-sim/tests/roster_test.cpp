// The roster: setup checks, spawn-point draws, the turn rule, the team timers and the snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <set>
#include <vector>

#include "zk/sim/roster.h"

namespace zk::sim {

// Builds small rosters, turn records and actor slots by hand, passes them to the roster and turn
// functions, and checks both the returned value and the state left behind. Setup tests go from a
// team table and a spawn-point pool through build_match_roster, which draws from the pool and the
// random set. Turn tests share one TurnRecord across successive advance_turn calls, so the order
// of calls and the phase resets between them matter. Snapshot tests start from actor slots and
// compare the slot-based path with the roster-based one. PrintTo sits in RosterError's own
// namespace so that GoogleTest finds it by argument-dependent lookup and prints readable errors.
void PrintTo(const RosterError& e, std::ostream* os) {
  *os << e.debug_string();
}

namespace {

// Fills teams from the front in list order; teams past the end of the list keep a count of 0. The
// list must not be longer than kRosterTeams, as the index is not checked.
std::array<TeamSetup, kRosterTeams> setup_of(std::initializer_list<std::uint8_t> counts,
                                             std::uint16_t health = 100) {
  std::array<TeamSetup, kRosterTeams> teams{};
  std::size_t t = 0;
  for (const std::uint8_t c : counts) {
    teams[t].count = c;
    // All of the team's health slots get the value, including those beyond its count, so a test
    // that wants a bad health overwrites a single slot afterwards.
    teams[t].health.fill(health);
    ++t;
  }
  return teams;
}

// Both coordinates grow with i, so the points are distinct and pass the duplicate check. The
// result is dereferenced without a test, so n must stay within the 128 points that
// check_spawn_points accepts.
SpawnPointPool pool_of(std::size_t n) {
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < n; ++i) {
    points.push_back(
        spawn_point(static_cast<std::uint16_t>(100 + 50 * i), static_cast<std::uint16_t>(10 + i)));
  }
  return *check_spawn_points(points);
}

// Sets the cause and just the fields that belong to it; the rest keep their defaults, so the
// result can be compared with a returned error as a whole. The three builders below work the same
// way.
RosterError invalid_count(std::uint8_t team, std::uint8_t count) {
  RosterError e;
  e.cause = RosterError::Cause::InvalidCount;
  e.team = team;
  e.count = count;
  return e;
}

RosterError invalid_health(std::uint8_t team, std::uint8_t tumbet, std::uint16_t health) {
  RosterError e;
  e.cause = RosterError::Cause::InvalidHealth;
  e.team = team;
  e.tumbet = tumbet;
  e.health = health;
  return e;
}

RosterError team_count(std::uint32_t teams) {
  RosterError e;
  e.cause = RosterError::Cause::InvalidTeamCount;
  e.teams = teams;
  return e;
}

RosterError too_many(std::uint32_t total) {
  RosterError e;
  e.cause = RosterError::Cause::TooManyTumbets;
  e.total = total;
  return e;
}

// Pins the order of the checks as well as the checks themselves, since several cases break more
// than one rule. A refused build must also leave the caller's pool and random state as they were.
TEST(SimRoster, RefusedSetupsReportTheFirstBreach) {
  struct Case {
    const char* name;
    std::array<TeamSetup, kRosterTeams> teams;
    RosterError error;
  };
  // Two breaches in one setup: team 1's second tumbet has health 0 and team 2 counts 9 where two
  // teams allow 8. The health error wins, so team 1 is checked completely before team 2's count.
  auto bad_health_then_bad_count = setup_of({2, 9});
  bad_health_then_bad_count[0].health[1] = 0;
  auto low = setup_of({2, 2});
  low[1].health[0] = 0;
  auto high = setup_of({2, 2});
  high[0].health[1] = 201;
  // The limit per team depends on the number of registered teams, which ends at the first empty
  // one: {3, 0, 2} registers one team and is refused as InvalidTeamCount(1), while {3, 2, 0, 2}
  // registers two and then faults team 4. The total comes before the team limits: 8 + 8 + 3 = 19
  // is reported although 8 also exceeds the limit of six for three teams.
  const std::vector<Case> cases = {
      {"seven, seven and four: team 1 above the limit of six", setup_of({7, 7, 4}), invalid_count(1, 7)},
      {"a team past an empty one", setup_of({3, 2, 0, 2}), invalid_count(4, 2)},
      {"team 2 empty", setup_of({3, 0, 2}), team_count(1)},
      {"team 1 empty", setup_of({0, 3}), team_count(0)},
      {"nineteen tumbets before any team limit", setup_of({8, 8, 3}), too_many(19)},
      {"five teams allow three each", setup_of({4, 3, 3, 3, 3}), invalid_count(1, 4)},
      {"two teams allow eight", setup_of({9, 1}), invalid_count(1, 9)},
      {"health 0", low, invalid_health(2, 1, 0)},
      {"health 201", high, invalid_health(1, 2, 201)},
      {"team 1's health before team 2's count", bad_health_then_bad_count, invalid_health(1, 2, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pool and random set for each case keep the cases independent of each other.
    SpawnPointPool pool = pool_of(18);
    const SpawnPointPool pool_before = pool;
    EngineRandomSet random = EngineRandomSet::seeded(5);
    const auto roster = build_match_roster(c.teams, pool, random);
    ASSERT_FALSE(roster.has_value());
    EXPECT_EQ(roster.error(), c.error);
    EXPECT_EQ(pool, pool_before);
    // Equality with a newly seeded set shows that no word was drawn before the refusal.
    EXPECT_EQ(random, EngineRandomSet::seeded(5));
  }
}

// Covers the upper edges: 18 tumbets in total, eight, six or three per team for two, three or six
// teams, and the inclusive health range 1 to 200.
TEST(SimRoster, AcceptedSetups) {
  struct Case {
    const char* name;
    std::array<TeamSetup, kRosterTeams> teams;
    std::uint32_t registered;
  };
  auto edges = setup_of({2, 2});
  edges[0].health[0] = 1;
  edges[1].health[1] = 200;
  const std::vector<Case> cases = {
      {"eight, eight and nothing", setup_of({8, 8, 0}), 2},
      {"six teams of three", setup_of({3, 3, 3, 3, 3, 3}), 6},
      {"three teams of six", setup_of({6, 6, 6}), 3},
      {"health 1 and 200", edges, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnPointPool pool = pool_of(18);
    EngineRandomSet random = EngineRandomSet::seeded(9);
    const auto roster = build_match_roster(c.teams, pool, random);
    ASSERT_TRUE(roster.has_value());
    EXPECT_EQ(registered_team_count(roster->team_sizes), c.registered);
    for (std::size_t t = 0; t < kRosterTeams; ++t) {
      for (std::size_t m = 0; m < kTeamMembers; ++m) {
        // Entries lie in blocks of eight per team, whatever the team's size. Team and member
        // numbers in an entry count from 1 while the indices count from 0, so team 2's first
        // tumbet is entry 8.
        const RosterEntry& e = roster->entries[t * 8 + m];
        if (m < c.teams[t].count) {
          EXPECT_EQ(e.state, kRosterPresent);
          EXPECT_EQ(e.team, t + 1);
          EXPECT_EQ(e.member, m + 1);
          EXPECT_EQ(e.health, c.teams[t].health[m]);
        } else {
          EXPECT_EQ(e.state, kRosterVacant);
        }
      }
    }
  }
}

// Six tumbets against five points. The shortage is reported as an error before a point is taken,
// so the pool still holds 5.
TEST(SimRoster, FewerPointsThanTumbetsAreMissingPlacements) {
  SpawnPointPool pool = pool_of(5);
  EngineRandomSet random = EngineRandomSet::seeded(1);
  const auto roster = build_match_roster(setup_of({3, 3}), pool, random);
  ASSERT_FALSE(roster.has_value());
  EXPECT_EQ(roster.error().cause, RosterError::Cause::MissingPlacements);
  EXPECT_EQ(pool.count, 5u);
}

TEST(SimRoster, APoolOfExactlyTheTumbetsUsesEveryPointOnce) {
  SpawnPointPool pool = pool_of(7);
  // The points have to be copied before the build, because drawing takes them out of the pool.
  std::set<std::uint32_t> offered(pool.points.begin(), pool.points.begin() + 7);
  EngineRandomSet random = EngineRandomSet::seeded(123);
  const auto roster = build_match_roster(setup_of({4, 3}), pool, random);
  ASSERT_TRUE(roster.has_value());
  EXPECT_EQ(pool.count, 0u);
  std::set<std::uint32_t> used;
  for (const RosterEntry& e : roster->entries) {
    if (e.state == kRosterVacant) continue;
    // Rebuilds the packed key from the entry's 16.16 coordinates: x already has its whole pixels
    // in the high half, y is shifted down into the low half. Pixel (100, 10) is stored as 6553600
    // and 655360 and gives 6553610.
    used.insert((static_cast<std::uint32_t>(e.x) & 0xFFFF0000u) | (static_cast<std::uint32_t>(e.y) >> 16));
  }
  // The set would swallow a repeated point and come out smaller than the seven offered, so
  // equality proves that no point was used twice.
  EXPECT_EQ(used, offered);
  // One setup draw per tumbet; the other words are untouched.
  EngineRandom expected{123};
  expected.draw_many(7);
  EXPECT_EQ(random.setup, expected);
  EXPECT_EQ(random.effects.state, 123u);
  EXPECT_EQ(random.play.state, 123u);
}

TEST(SimRoster, DrawsTakeBitsEightToTwentyThreeOfTheSetupWord) {
  // Seed 0: the first draw is 0x3C6EF35F, whose selector 0x6EF3 picks the first of two points;
  // the second draw, 0x47502932, leaves one point.
  const std::array<std::uint32_t, 2> points = {spawn_point(300, 40), spawn_point(1500, 60)};
  // 0x6EF3 is 28403, below the middle of the 16-bit range, so it selects index 0 of two. The
  // second point then moves into index 0 and is what team 2 receives, whatever the second selector
  // is.
  SpawnPointPool pool = *check_spawn_points(points);
  EngineRandomSet random = EngineRandomSet::seeded(0);
  const auto roster = build_match_roster(setup_of({1, 1}), pool, random);
  ASSERT_TRUE(roster.has_value());
  EXPECT_EQ(roster->entries[0].x, 300 << 16);
  EXPECT_EQ(roster->entries[0].y, 40 << 16);
  EXPECT_EQ(roster->entries[8].x, 1500 << 16);
  // This is 0x47502932, the second draw, so the state after the build is the last word drawn. A
  // draw is made even when one point is left.
  EXPECT_EQ(random.setup.state, 1196435762u);
}

TEST(SimRoster, FacingSplitsAtPixel960) {
  for (const std::uint16_t x : {std::uint16_t{959}, std::uint16_t{960}}) {
    // Both points share x and differ in y: they stay distinct for the duplicate check, and the
    // expected facing does not depend on which team draws which point.
    const std::array<std::uint32_t, 2> points = {spawn_point(x, 5), spawn_point(x, 6)};
    SpawnPointPool pool = *check_spawn_points(points);
    EngineRandomSet random = EngineRandomSet::seeded(77);
    const auto roster = build_match_roster(setup_of({1, 1}), pool, random);
    ASSERT_TRUE(roster.has_value());
    // Pixel 959 and below face 1, pixel 960 already faces -1.
    EXPECT_EQ(roster->entries[0].facing, x == 959 ? 1 : -1);
    EXPECT_EQ(roster->entries[8].facing, x == 959 ? 1 : -1);
  }
}

TEST(SimRoster, SelectorsScaleOverThePointsLeft) {
  struct Case {
    std::size_t points;
    std::uint16_t selector;
    std::size_t index;
  };
  // The expected indices agree with selector * points / 65535 in whole numbers, capped at the last
  // point. With three points 21844 gives 65532 / 65535 = 0 and 21845 gives exactly 1; dividing by
  // 65536 would give 0 there. With 128 points, selector 65535 gives 128, capped to 127.
  const std::vector<Case> cases = {
      {1, 0, 0},     {1, 65535, 0}, {2, 0, 0},     {2, 32767, 0}, {2, 32768, 1},
      {2, 65535, 1}, {3, 21844, 0}, {3, 21845, 1}, {3, 43690, 2}, {128, 65535, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, selector " << c.selector);
    SpawnPointPool pool = pool_of(c.points);
    // The draw changes the pool in place, so the expected point is read from this copy.
    const SpawnPointPool before = pool;
    EXPECT_EQ(draw_spawn_point(pool, c.selector), before.points[c.index]);
    ASSERT_EQ(pool.count, c.points - 1);
    // The last point fills the hole.
    if (c.index + 1 < c.points) {
      // Removal moves the last point instead of shifting the rest, so the order of the pool
      // changes. Later draws depend on that order, and another way of removing would give
      // different placements from the same seed.
      EXPECT_EQ(pool.points[c.index], before.points[c.points - 1]);
    }
  }
}

TEST(SimRosterDeathTest, DrawingFromAnEmptyPoolIsABrokenInvariant) {
  SpawnPointPool pool;
  // A default pool is empty. Callers must compare the count with their needs first, as
  // build_match_roster does with MissingPlacements; an empty draw aborts instead of returning an
  // error.
  EXPECT_DEATH((void)draw_spawn_point(pool, 0), "spawn point pool holds a point");
}

TEST(SimRoster, SpawnPointListsAreChecked) {
  std::vector<std::uint32_t> points(128);
  // 128 distinct points, exactly the largest list that is accepted.
  for (std::uint32_t i = 0; i < 128; ++i) points[i] = spawn_point(static_cast<std::uint16_t>(i), 1);
  const auto full = check_spawn_points(points);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->count, 128u);

  // The extra point is distinct too, so the size is the one rule broken.
  points.push_back(spawn_point(500, 1));
  const auto too_many = check_spawn_points(points);
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(too_many.error().cause, SpawnPointError::Cause::TooManyKeys);
  EXPECT_EQ(too_many.error().count, 129u);
  EXPECT_EQ(too_many.error().debug_string(), "TooManyKeys");

  // Both 1 and 2 repeat. The reported point is 2 because its second appearance, at index 3, comes
  // before the second 1 at index 4.
  const std::array<std::uint32_t, 5> repeats = {1, 2, 3, 2, 1};
  const auto repeated = check_spawn_points(repeats);
  ASSERT_FALSE(repeated.has_value());
  EXPECT_EQ(repeated.error().point, 2u);
  EXPECT_EQ(repeated.error().debug_string(), "DuplicateKey(2)");
  // An empty list is accepted here; too few points is a matter for the roster build.
  EXPECT_TRUE(check_spawn_points({}).has_value());
}

TEST(SimRoster, ErrorsWriteTheirVariantForm) {
  RosterError placement;
  placement.cause = RosterError::Cause::Placement;
  placement.placement.cause = SpawnPointError::Cause::DuplicateKey;
  // 65537 is 1 * 65536 + 1, the packed point (1, 1). The text form prints the packed number, not
  // the coordinates.
  placement.placement.point = 65537;
  RosterError missing;
  missing.cause = RosterError::Cause::MissingPlacements;
  EXPECT_EQ(team_count(1).debug_string(), "InvalidTeamCount(1)");
  EXPECT_EQ(too_many(19).debug_string(), "TooManyTumbets(19)");
  EXPECT_EQ(invalid_count(1, 7).debug_string(), "InvalidCount { team: 1, count: 7 }");
  EXPECT_EQ(invalid_health(1, 2, 0).debug_string(), "InvalidHealth { team: 1, tumbet: 2, health: 0 }");
  EXPECT_EQ(missing.debug_string(), "MissingPlacements");
  EXPECT_EQ(placement.debug_string(), "Placement(DuplicateKey(65537))");
}

// A roster of full-health teams of the given sizes.
MatchRoster roster_of(std::initializer_list<std::uint8_t> sizes, std::int32_t health = 50) {
  MatchRoster r;
  std::size_t t = 0;
  for (const std::uint8_t n : sizes) {
    r.team_sizes[t] = n;
    for (std::size_t m = 0; m < n; ++m) {
      // The same blocks of eight as in a built roster. Slots past the team's size keep the default
      // entry.
      RosterEntry& e = r.entries[t * 8 + m];
      e.team = static_cast<std::uint8_t>(t + 1);
      e.member = static_cast<std::uint8_t>(m + 1);
      e.health = health;
      e.state = kRosterPresent;
    }
    ++t;
  }
  return r;
}

// Takes the team number from 1. Only health drops to 0 and the state stays as it was, so tests
// using this rely on health alone to rule out a team.
void kill_team(MatchRoster& r, std::size_t team) {
  for (std::size_t m = 0; m < 8; ++m) r.entries[(team - 1) * 8 + m].health = 0;
}

// A record between two turns, the phase from which advance_turn looks for the next team. The 45
// and 3 seconds reappear as 45000 and 3000 ms once a turn starts.
TurnRecord waiting_record(std::uint8_t current_team) {
  TurnRecord rec;
  rec.phase = TurnPhase::TurnOver;
  rec.current_team = current_team;
  rec.turn_seconds = 45;
  rec.retreat_seconds = 3;
  return rec;
}

TEST(SimTurn, TurnPassesToTheNextLivingTeamCyclically) {
  MatchRoster r = roster_of({2, 2, 2});
  TurnRecord rec = waiting_record(2);
  const TurnStep first = advance_turn(rec, r, true, false);
  EXPECT_EQ(first, (TurnStep{TurnStep::Kind::TurnStarted, 3, 1}));
  // The start left the phase at Active, where a call would run the timer. Putting back TurnOver
  // makes the next call choose a team again.
  rec.phase = TurnPhase::TurnOver;
  EXPECT_EQ(advance_turn(rec, r, true, false), (TurnStep{TurnStep::Kind::TurnStarted, 1, 1}));
  rec.phase = TurnPhase::TurnOver;
  EXPECT_EQ(advance_turn(rec, r, true, false), (TurnStep{TurnStep::Kind::TurnStarted, 2, 1}));
  rec.phase = TurnPhase::TurnOver;
  // Team 3 comes round a second time and continues after its own last member, giving member 2.
  // Each team keeps its own place in current_member.
  EXPECT_EQ(advance_turn(rec, r, true, false), (TurnStep{TurnStep::Kind::TurnStarted, 3, 2}));
  EXPECT_EQ(rec.turns_started, 4u);
}

TEST(SimTurn, TheLastLivingTeamEndsTheMatch) {
  MatchRoster r = roster_of({2, 2, 2});
  kill_team(r, 1);
  kill_team(r, 3);
  TurnRecord rec = waiting_record(2);
  // Set beforehand so that the check below can show the end of the match clearing it.
  rec.owner_present = 1;
  EXPECT_EQ(advance_turn(rec, r, true, false), (TurnStep{TurnStep::Kind::MatchOver, 2, 0}));
  EXPECT_EQ(rec.phase, TurnPhase::MatchOver);
  EXPECT_EQ(rec.outcome_team, 2);
  EXPECT_EQ(rec.no_winner, 0);
  EXPECT_EQ(rec.owner_present, 0);
  // Nothing changes once the match is over.
  const TurnRecord over = rec;
  EXPECT_EQ(advance_turn(rec, r, true, false), TurnStep{});
  EXPECT_EQ(rec, over);
}

TEST(SimTurn, NoTeamLeftEndsTheMatchWithoutAWinner) {
  MatchRoster r = roster_of({2, 2, 2});
  for (std::size_t t = 1; t <= 3; ++t) kill_team(r, t);
  TurnRecord rec = waiting_record(1);
  EXPECT_EQ(advance_turn(rec, r, true, false).kind, TurnStep::Kind::MatchOver);
  EXPECT_EQ(rec.no_winner, 1);
  EXPECT_EQ(rec.outcome_team, 4);  // the registered teams plus one
}

TEST(SimTurn, CallerTotalsReplaceTheRoster) {
  MatchRoster r = roster_of({2, 2, 2});
  TurnRecord rec = waiting_record(1);
  // Team 2 is alive in the roster but has a total of 0, so the turn skips it and goes from team 1
  // to team 3.
  EXPECT_EQ(advance_turn(rec, r, true, false, std::array<std::int32_t, 6>{5, 0, 7, 0, 0, 0}).team, 3);
  rec.phase = TurnPhase::TurnOver;
  EXPECT_EQ(advance_turn(rec, r, true, false, std::array<std::int32_t, 6>{0, 0, 7, 0, 0, 9}).kind,
            TurnStep::Kind::MatchOver);  // team 6 is not registered
  EXPECT_EQ(rec.outcome_team, 3);
}

// Totals the settlement took before a rising water drowned a team: the team's tumbets are gone from
// the roster (vacant slots) or left with no health, and the turn never goes to it.
TEST(SimTurn, CallerTotalsOfATeamWithNoTumbetLeftCountNothing) {
  struct Case {
    const char* name;
    bool vacant;  // the drowned tumbets' slots are vacant, else they hold 0 health
  };
  for (const Case c : {Case{"vacant", true}, Case{"no health", false}}) {
    SCOPED_TRACE(c.name);
    MatchRoster r = roster_of({2, 2, 2});
    for (std::size_t m = 0; m < 2; ++m) {
      RosterEntry& e = r.entries[2 * 8 + m];  // team 3
      if (c.vacant) {
        // An empty slot and a slot with 0 health are different states, and both must make the team
        // unable to take a turn even though the stale total still says 100.
        e = RosterEntry{};
      } else {
        e.health = 0;
      }
    }
    const std::array<std::int32_t, 6> stale{50, 50, 100, 0, 0, 0};
    TurnRecord rec = waiting_record(2);
    EXPECT_EQ(advance_turn(rec, r, true, false, stale), (TurnStep{TurnStep::Kind::TurnStarted, 1, 1}));

    // With team 1 drowned as well, team 2 is the last living team.
    for (std::size_t m = 0; m < 2; ++m) r.entries[m] = RosterEntry{};
    // The call above started a turn, so the record is rebuilt to ask the question again from team
    // 2.
    rec = waiting_record(2);
    EXPECT_EQ(advance_turn(rec, r, true, false, stale), (TurnStep{TurnStep::Kind::MatchOver, 2, 0}));
    EXPECT_EQ(rec.outcome_team, 2);
    EXPECT_EQ(rec.no_winner, 0);
  }
}

TEST(SimTurn, ATurnStartSetsTheRecord) {
  MatchRoster r = roster_of({3, 3});
  TurnRecord rec = waiting_record(0);
  // A match that has not had a turn starts one in the same way as TurnOver does. From current team
  // 0 the search begins at team 1.
  rec.phase = TurnPhase::NoTurn;
  // The flags and the leftover retreat time hold non-zero values so that the resets checked below
  // are visible.
  rec.retreat_ended = 1;
  rec.timer_held = 1;
  rec.turn_start_flag = 1;
  rec.retreat_left_ms = 900;
  rec.turns_started = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(advance_turn(rec, r, true, false), (TurnStep{TurnStep::Kind::TurnStarted, 1, 1}));
  EXPECT_EQ(rec.current_team, 1);
  EXPECT_EQ(rec.owner_team, 1);
  EXPECT_EQ(rec.owner_member, 1);
  EXPECT_EQ(rec.current_member[0], 1);
  EXPECT_EQ(rec.turn_left_ms, 45000);
  EXPECT_EQ(rec.retreat_left_ms, 0);
  EXPECT_EQ(rec.retreat_ms, 3000);
  EXPECT_EQ(rec.retreat_ended, 0);
  EXPECT_EQ(rec.timer_held, 0);
  EXPECT_EQ(rec.turn_start_flag, 0);
  EXPECT_EQ(rec.phase, TurnPhase::Active);
  EXPECT_EQ(rec.owner_present, 1);
  EXPECT_EQ(rec.turns_started, std::numeric_limits<std::uint64_t>::max());  // saturates
}

TEST(SimTurn, HoldAndPendingRetreatKeepTheRecord) {
  MatchRoster r = roster_of({2, 2});
  TurnRecord rec = waiting_record(1);
  const TurnRecord before = rec;
  // The last argument is the hold: a waiting record starts no turn while it is set.
  EXPECT_EQ(advance_turn(rec, r, true, true), TurnStep{});
  EXPECT_EQ(rec, before);
  rec.retreat_pending = 1;
  rec.phase = TurnPhase::Active;
  // One step takes 20 ms, so without the pending retreat this call would end the turn.
  rec.turn_left_ms = 20;
  const TurnRecord pending = rec;
  EXPECT_EQ(advance_turn(rec, r, true, false), TurnStep{});
  EXPECT_EQ(rec, pending);
}

TEST(SimTurn, TheTurnTimerRunsDownToTurnOver) {
  MatchRoster r = roster_of({2, 2});
  TurnRecord rec;
  rec.phase = TurnPhase::Active;
  rec.owner_present = 1;
  // The owner must be set, since the TurnOver step reports its team and ending a turn without an
  // owner aborts.
  rec.owner_team = 2;
  rec.turn_left_ms = 50;
  EXPECT_EQ(advance_turn(rec, r, false, false), TurnStep{});  // the timer may not run
  EXPECT_EQ(rec.turn_left_ms, 50);
  rec.timer_paused = 1;
  EXPECT_EQ(advance_turn(rec, r, true, false), TurnStep{});
  EXPECT_EQ(rec.turn_left_ms, 50);
  rec.timer_paused = 0;
  rec.timer_held = 1;
  EXPECT_EQ(advance_turn(rec, r, true, true), TurnStep{});  // held, and the hold flag keeps it held
  EXPECT_EQ(rec.timer_held, 1);
  EXPECT_EQ(advance_turn(rec, r, true, false), TurnStep{});  // the hold is released, no time passes
  EXPECT_EQ(rec.timer_held, 0);
  EXPECT_EQ(rec.turn_left_ms, 50);
  // Two steps of 20 ms take 50 to 30 and then 10. The third would reach -10 and is stopped at 0.
  EXPECT_EQ(advance_turn(rec, r, true, false), TurnStep{});
  EXPECT_EQ(advance_turn(rec, r, true, false), TurnStep{});
  EXPECT_EQ(rec.turn_left_ms, 10);
  EXPECT_EQ(advance_turn(rec, r, true, false), (TurnStep{TurnStep::Kind::TurnOver, 2, 0}));
  EXPECT_EQ(rec.turn_left_ms, 0);  // not below 0
  EXPECT_EQ(rec.phase, TurnPhase::TurnOver);
}

TEST(SimTurn, TheRetreatRunsOutIntoTurnOver) {
  MatchRoster r = roster_of({2, 2});
  TurnRecord rec;
  rec.phase = TurnPhase::Retreat;
  rec.owner_present = 1;
  rec.owner_team = 1;
  rec.retreat_left_ms = 30;
  // The third argument stops the turn timer but not the retreat, so 30 drops to 10.
  EXPECT_EQ(advance_turn(rec, r, false, false), TurnStep{});  // the retreat runs regardless
  EXPECT_EQ(rec.retreat_left_ms, 10);
  EXPECT_EQ(advance_turn(rec, r, false, false), (TurnStep{TurnStep::Kind::TurnOver, 1, 0}));
  EXPECT_EQ(rec.retreat_left_ms, 0);
  // The end of a retreat leaves both flags set; the next turn start clears them.
  EXPECT_EQ(rec.timer_held, 1);
  EXPECT_EQ(rec.retreat_ended, 1);
}

TEST(SimTurnDeathTest, ATurnEndingWithoutOwnerIsABrokenInvariant) {
  MatchRoster r = roster_of({2, 2});
  TurnRecord rec;
  rec.phase = TurnPhase::Active;
  // Exactly one step of time, so the first call reaches the end of the turn, where the missing
  // owner is detected.
  rec.turn_left_ms = 20;
  EXPECT_DEATH((void)advance_turn(rec, r, true, false), "a turn that ends has its owner");
}

// The search starts after the given member, wraps at the team's size and tries the given member
// last. Member 0 means that none has played yet, and the absence of a candidate is returned as
// nullopt.
TEST(SimTurn, NextLivingMemberCyclesWithTheCurrentLast) {
  MatchRoster r = roster_of({4, 2});
  EXPECT_EQ(next_living_member(r, 1, 0), 1);
  EXPECT_EQ(next_living_member(r, 1, 2), 3);
  EXPECT_EQ(next_living_member(r, 1, 4), 1);
  EXPECT_EQ(next_living_member(r, 1, 5), std::nullopt);  // beyond the team
  EXPECT_EQ(next_living_member(r, 3, 0), std::nullopt);  // no members
  EXPECT_EQ(next_living_member(r, 0, 0), std::nullopt);
  r.entries[2].health = 0;                 // member 3 dead
  r.entries[3].state = kRosterOutOfTurns;  // member 4 out of turns
  // From member 2 the search passes 3 (dead) and 4 (out of turns), then wraps to 1.
  EXPECT_EQ(next_living_member(r, 1, 2), 1);
  // Every other member dead: the same tumbet plays again.
  r.entries[0].health = -5;
  EXPECT_EQ(next_living_member(r, 1, 2), 2);
  r.entries[1].health = 0;
  EXPECT_EQ(next_living_member(r, 1, 2), std::nullopt);
}

TEST(SimTurn, TotalsCountPositiveHealthOfTumbetsStillTakingTurns) {
  MatchRoster r = roster_of({3, 2}, 40);
  r.entries[0].health = -10;
  r.entries[1].state = kRosterOutOfTurns;
  r.entries[8].state = kRosterVacant;
  // Team 1 keeps just its third member's 40: the -10 is ignored, not subtracted, and the member
  // out of turns is left out. Team 2 loses its vacant slot and also keeps 40.
  EXPECT_EQ(team_health_totals(r), (std::array<std::int32_t, 6>{40, 40, 0, 0, 0, 0}));
}

TEST(SimTurn, OwnerMemberSelectionFollowsThePhase) {
  TurnRecord rec;
  rec.owner_present = 1;
  rec.owner_team = 3;
  rec.phase = TurnPhase::Retreat;
  // The selection mode decides whether a retreat counts; outside Active and Retreat, or without an
  // owner, the choice is refused in the cases below.
  EXPECT_FALSE(select_owner_member(rec, 2, OwnerSelection::ActiveTurnOnly));
  EXPECT_TRUE(select_owner_member(rec, 2, OwnerSelection::ActiveOrRetreat));
  EXPECT_EQ(rec.owner_member, 2);
  // A successful choice is also stored as the owning team's current member, index 2 for team 3, so
  // that the team's next turn continues from the chosen tumbet.
  EXPECT_EQ(rec.current_member[2], 2);
  rec.phase = TurnPhase::Active;
  EXPECT_TRUE(select_owner_member(rec, 8, OwnerSelection::ActiveTurnOnly));
  EXPECT_FALSE(select_owner_member(rec, 9, OwnerSelection::ActiveTurnOnly));
  EXPECT_FALSE(select_owner_member(rec, 0, OwnerSelection::ActiveTurnOnly));
  rec.phase = TurnPhase::TurnOver;
  EXPECT_FALSE(select_owner_member(rec, 1, OwnerSelection::ActiveOrRetreat));
  rec.phase = TurnPhase::Active;
  rec.owner_present = 0;
  EXPECT_FALSE(select_owner_member(rec, 1, OwnerSelection::ActiveOrRetreat));
  // The refused calls left the last accepted member, 8, in place.
  EXPECT_EQ(rec.owner_member, 8);
}

TEST(SimTurn, TeamTimers) {
  TurnRecord rec;
  EXPECT_FALSE(set_team_timer(rec, 0, 5));
  EXPECT_FALSE(set_team_timer(rec, 7, 5));
  EXPECT_FALSE(set_team_timer(rec, 1, 0));
  // 2147484 * 1000 is 2147484000, above the 32-bit signed maximum of 2147483647; 2147483 seconds
  // would still fit.
  EXPECT_FALSE(set_team_timer(rec, 1, 2147484));  // its milliseconds do not fit
  EXPECT_TRUE(set_team_timer(rec, 2, 5));
  EXPECT_EQ(rec.team_timers[1], 5000);
  EXPECT_TRUE(clear_team_timer(rec, 2));
  // Clearing reports whether a timer was running, so a second clear returns false.
  EXPECT_FALSE(clear_team_timer(rec, 2));
  EXPECT_EQ(tick_team_timer(rec, 2), TeamTimerTick{TeamTimerTick::Kind::Stopped});
  EXPECT_EQ(tick_team_timer(rec, 9), TeamTimerTick{TeamTimerTick::Kind::Invalid});

  // Each tick takes 20 ms, so the three ticks reach 3020, 3000 and 2980. The first two contain
  // three whole seconds and the third two, which is the change that raises the signal.
  rec.team_timers[0] = 3040;
  rec.team_timer_last_ms = 3060;
  // Above three seconds: quiet, value 2.
  EXPECT_EQ(tick_team_timer(rec, 1), (TeamTimerTick{TeamTimerTick::Kind::Running, false, 0, 2}));
  // 3,000 lies in the same second as 3,020: quiet, the remaining time over 8.
  EXPECT_EQ(tick_team_timer(rec, 1), (TeamTimerTick{TeamTimerTick::Kind::Running, false, 0, 375}));
  // 2,980 starts a new second: s = (3,000 + 979) / 1,000 = 3, level 1.2 - 3 / 24.
  EXPECT_EQ(tick_team_timer(rec, 1), (TeamTimerTick{TeamTimerTick::Kind::Running, true, 78643 - 8192, 0}));
  EXPECT_EQ(rec.team_timer_last_ms, 2980);
  rec.team_timers[0] = 20;
  EXPECT_EQ(tick_team_timer(rec, 1),
            (TeamTimerTick{TeamTimerTick::Kind::Expired, true, kTimerSignalLevel, 0}));
  EXPECT_EQ(rec.team_timers[0], 0);
}

TEST(SimTurn, RetreatTimeAndStart) {
  TurnRecord rec;
  rec.retreat_seconds = 5;
  rec.retreat_ms = 2000;
  // Without the flag the value can raise the retreat time but not lower it: 1000 leaves 2000, 3000
  // replaces it. With the flag, the record's 5 seconds yield 5000 even though 1000 was passed. A
  // negative value resets the time to 0.
  raise_retreat_time(rec, 1000, false);
  EXPECT_EQ(rec.retreat_ms, 2000);
  raise_retreat_time(rec, 3000, false);
  EXPECT_EQ(rec.retreat_ms, 3000);
  raise_retreat_time(rec, 1000, true);
  EXPECT_EQ(rec.retreat_ms, 5000);
  raise_retreat_time(rec, -1, false);
  EXPECT_EQ(rec.retreat_ms, 0);

  rec.phase = TurnPhase::Active;
  EXPECT_FALSE(start_retreat(rec, false));  // nothing pending
  rec.retreat_pending = 1;
  rec.retreat_ended = 1;
  // The second argument blocks the start, and the request stays pending for the call that follows.
  EXPECT_FALSE(start_retreat(rec, true));
  EXPECT_TRUE(start_retreat(rec, false));
  EXPECT_EQ(rec.phase, TurnPhase::Retreat);
  // The retreat time was reset to 0 above, yet the countdown starts at 1, which leaves the next
  // step something to run out.
  EXPECT_EQ(rec.retreat_left_ms, 1);  // at least 1
  EXPECT_EQ(rec.retreat_pending, 0);
  EXPECT_EQ(rec.retreat_ended, 0);
  rec.retreat_pending = 1;
  EXPECT_FALSE(start_retreat(rec, false));  // only from an active turn
}

// Makes all slots vacant, then fills the listed ones as pairs of slot index and health. Team and
// member follow from the index: slot 9 is team 9 / 8 + 1 = 2, member 9 % 8 + 1 = 2.
ActorSlotArray slots_with(std::initializer_list<std::pair<std::size_t, std::int32_t>> tumbets) {
  ActorSlotArray slots;
  for (MatchActorSlot& s : slots) s = vacant_actor_slot();
  for (const auto& [slot, health] : tumbets) {
    slots[slot] =
        new_actor_slot(static_cast<std::uint32_t>(slot / 8 + 1), static_cast<std::uint32_t>(slot % 8 + 1),
                       health, static_cast<std::int32_t>(slot) << 16, 7 << 16);
    // The facing and the damage total get distinctive values so that the snapshot tests can tell a
    // copied field from a default.
    slots[slot].movement.facing = -1;
    slots[slot].health.record.damage_total = 12;
  }
  return slots;
}

TEST(SimRosterSnapshot, ReadsTheLiveSlots) {
  const ActorSlotArray slots = slots_with({{0, 80}, {9, 30}});
  const MatchRoster r = roster_snapshot(slots, TeamSizes{1, 2, 0, 0, 0, 0});
  EXPECT_EQ(r.entries[0], (RosterEntry{0, 7 << 16, 80, 12, -1, 1, 1, kRosterPresent}));
  EXPECT_EQ(r.entries[9], (RosterEntry{9 << 16, 7 << 16, 30, 12, -1, 2, 2, kRosterPresent}));
  // Team 2 has size 2 but its first slot is empty: sizes come from the argument and are not
  // recounted from the occupied slots.
  EXPECT_EQ(r.entries[8].state, kRosterVacant);
  EXPECT_EQ(r.team_sizes, (TeamSizes{1, 2, 0, 0, 0, 0}));
}

TEST(SimRosterSnapshotDeathTest, AnOccupiedSlotWithoutHealthIsABrokenInvariant) {
  ActorSlotArray slots = slots_with({{3, 10}});
  slots[3].health.bound = 0;
  EXPECT_DEATH((void)roster_snapshot(slots, TeamSizes{4, 0, 0, 0, 0, 0}), "match actors have bound health");
}

// The rule over the slots gives what the rule over their roster gives, in every phase, held or
// not, with and without the caller's totals.
TEST(SimTurn, TheRuleOverTheSlotsIsTheRuleOverTheirRoster) {
  // Slot 16 is occupied with health 0, so team 3 is registered but has nobody able to play. Both
  // forms of the rule must skip it.
  const ActorSlotArray slots = slots_with({{0, 80}, {1, 20}, {8, 15}, {9, 25}, {16, 0}});
  const TeamSizes sizes{2, 2, 1, 0, 0, 0};
  const MatchRoster roster = roster_snapshot(slots, sizes);
  // Only team 1 has a total here, so a waiting record ends the match, whereas the roster's own
  // totals of 100 and 40 pass the turn to team 2.
  const std::optional<std::array<std::int32_t, kRosterTeams>> totals =
      std::array<std::int32_t, kRosterTeams>{100, 0, 0, 0, 0, 0};
  for (const TurnPhase phase : {TurnPhase::NoTurn, TurnPhase::Active, TurnPhase::Retreat, TurnPhase::TurnOver,
                                TurnPhase::MatchOver}) {
    for (const bool hold : {false, true}) {
      for (const bool caller_totals : {false, true}) {
        // 20 ms runs out within a single step and 1000 ms does not, covering both results of a
        // countdown.
        for (const std::int32_t left : {20, 1000}) {
          SCOPED_TRACE(testing::Message() << static_cast<int>(phase) << " hold " << hold << " totals "
                                          << caller_totals << " left " << left);
          TurnRecord record = waiting_record(1);
          record.phase = phase;
          // Active and Retreat need an owner, or the 20 ms cases would abort when the turn ends.
          record.owner_present = phase == TurnPhase::Active || phase == TurnPhase::Retreat ? 1 : 0;
          record.owner_team = 1;
          record.owner_member = 1;
          record.turn_left_ms = left;
          record.retreat_left_ms = left;
          // advance_turn changes its record, so each form gets its own copy and the two are
          // compared afterwards along with the steps.
          TurnRecord by_roster = record;
          const auto chosen = caller_totals ? totals : std::nullopt;
          const TurnStep from_roster = advance_turn(by_roster, roster, true, hold, chosen);
          const TurnStep from_slots = advance_turn(record, slots, sizes, true, hold, chosen);
          EXPECT_EQ(from_slots, from_roster);
          EXPECT_EQ(record, by_roster);
        }
      }
    }
  }
}

TEST(SimRosterSnapshot, SurvivingHealthOnlyAfterTheMatch) {
  const ActorSlotArray slots = slots_with({{0, 80}, {1, -20}, {8, 15}, {9, 25}, {16, 5}});
  const TeamSizes sizes{2, 2, 1, 0, 0, 0};
  const std::array<TeamIdentity, 3> records = {TeamIdentity{1}, TeamIdentity{2}, TeamIdentity{3}};
  TurnRecord rec;
  rec.phase = TurnPhase::TurnOver;
  // The same slots give nothing while the match is still open, which ties the result to the phase.
  EXPECT_EQ(collect_roster_health(rec, slots, sizes, records), std::nullopt);
  rec.phase = TurnPhase::MatchOver;
  const auto health = collect_roster_health(rec, slots, sizes, records);
  ASSERT_TRUE(health.has_value());
  // Team 1 reports 80, not 60, because the -20 counts as nothing. Team 2 is 15 + 25 = 40.
  EXPECT_EQ(*health, (std::vector<TeamSurvivingHealth>{
                         {TeamIdentity{1}, 80}, {TeamIdentity{2}, 40}, {TeamIdentity{3}, 5}}));
  // Records that do not cover every registered team give nothing.
  EXPECT_EQ(collect_roster_health(rec, slots, sizes, std::span(records).first(2)), std::nullopt);
}

}  // namespace
}  // namespace zk::sim
