// The roster, its spawn-point draws and the turn rule. The roster is checked completely before the
// first draw, so a refused setup leaves the pool and the generator words as they were; the turn
// operations change only the record they are handed.
#include "zk/sim/roster.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/sim/health.h"

namespace zk::sim {

namespace {

// The number of values a 16-bit selector can take; a draw divides this range among the points
// left.
constexpr std::uint64_t kRosterSelectorRange = 65536;
// Tumbets that start left of the middle of the world face right.
constexpr std::uint32_t kRosterFacingSplitPixels = 960;
constexpr std::int32_t kTurnTickMs = 20;
constexpr std::int32_t kTurnMsPerSecond = 1000;
// Team timers signal every second of their last three.
constexpr std::int32_t kTeamTimerSignalWindowMs = 3000;
constexpr std::uint32_t kTeamTimerQuietValue = 2;

// Saturates instead of wrapping, so a health sum or a clock that leaves the 32-bit range stays at
// its end and keeps its sign.
constexpr std::int32_t roster_clamp_i32(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// A pixel coordinate as 16.16; the word wraps for coordinates beyond the signed range.
constexpr std::int32_t roster_pixels_to_fixed(std::uint32_t pixels) noexcept {
  return static_cast<std::int32_t>(pixels << 16);
}

// Each team owns a fixed row of `kTeamMembers` entries, however many it fields. Both indexes count
// from 0 here, while records number teams and members from 1, so callers subtract 1 first.
constexpr std::size_t roster_slot_of(std::size_t team_index, std::size_t member_index) noexcept {
  return team_index * kTeamMembers + member_index;
}

// Must pass before `team - 1` is used as an index, since team 0 would wrap round.
bool roster_valid_team(std::uint8_t team) noexcept {
  return team >= 1 && team <= kRosterTeams;
}

// The caller fills in the fields that belong to the cause; the others keep their defaults.
RosterError make_roster_error(RosterError::Cause cause) noexcept {
  RosterError e;
  e.cause = cause;
  return e;
}

}  // namespace

std::string SpawnPointError::debug_string() const {
  switch (cause) {
    case Cause::TooManyKeys:
      return "TooManyKeys";
    case Cause::DuplicateKey:
      return fmt::format("DuplicateKey({})", point);
  }
  // Reached only when the cause holds a value outside its enumerators.
  return {};
}

std::string RosterError::debug_string() const {
  switch (cause) {
    case Cause::InvalidTeamCount:
      return fmt::format("InvalidTeamCount({})", teams);
    case Cause::TooManyTumbets:
      return fmt::format("TooManyTumbets({})", total);
    case Cause::InvalidCount:
      return fmt::format("InvalidCount {{ team: {}, count: {} }}", team, count);
    case Cause::InvalidHealth:
      return fmt::format("InvalidHealth {{ team: {}, tumbet: {}, health: {} }}", team, tumbet, health);
    case Cause::MissingPlacements:
      return "MissingPlacements";
    case Cause::Placement:
      // Nests the text of the spawn-point error, so a duplicate point 7 reads
      // `Placement(DuplicateKey(7))`.
      return fmt::format("Placement({})", placement.debug_string());
  }
  return {};
}

std::expected<SpawnPointPool, SpawnPointError> check_spawn_points(
    std::span<const std::uint32_t> points) noexcept {
  // Tested before the loop, which writes one pool entry per point and has no bound of its own.
  if (points.size() > kSpawnPointLimit) {
    SpawnPointError e;
    e.cause = SpawnPointError::Cause::TooManyKeys;
    e.count = points.size();
    return std::unexpected(e);
  }
  SpawnPointPool pool;
  for (const std::uint32_t p : points) {
    // Only the filled part of the pool is searched, so the unused entries cannot count as
    // duplicates. The points keep the caller's order, which matters because a draw picks by index.
    const auto held = std::span(pool.points).first(pool.count);
    if (std::find(held.begin(), held.end(), p) != held.end()) {
      SpawnPointError e;
      e.cause = SpawnPointError::Cause::DuplicateKey;
      e.point = p;
      return std::unexpected(e);
    }
    pool.points[pool.count] = p;
    ++pool.count;
  }
  return pool;
}

std::uint32_t draw_spawn_point(SpawnPointPool& pool, std::uint16_t selector) {
  ZK_CHECK(pool.count > 0 && pool.count <= kSpawnPointLimit, "spawn point pool holds a point");
  const std::uint64_t n = pool.count;
  std::uint64_t index = n;
  for (std::uint64_t i = 0; i < n; ++i) {
    // Splits the selector range into n nearly equal parts and takes the first whose upper bound is
    // above the selector. With three points the bounds are 21,845, 43,690 and 65,536, so 30,000
    // picks index 1.
    if (selector < (i + 1) * kRosterSelectorRange / n) {
      index = i;
      break;
    }
  }
  // The last threshold is n * 65,536 / n, above every selector.
  ZK_CHECK(index < n, "final original threshold is65536");
  const std::uint32_t point = pool.points[index];
  // The last point fills the gap, so removal needs no shifting but changes the order. Later draws
  // depend on that order: shifting the points down instead would give other spawns for the same
  // random words.
  pool.points[index] = pool.points[n - 1];
  pool.count = n - 1;
  return point;
}

// The most members a team may have, given how many teams play. Counts outside 2 to 6 give 0, which
// makes the roster check refuse any member at all.
std::uint8_t team_member_limit(std::uint32_t registered) noexcept {
  switch (registered) {
    case 2:
      return 8;
    case 3:
      return 6;
    case 4:
      return 4;
    case 5:
    case 6:
      return 3;
    default:
      return 0;
  }
}

// Counts teams up to the first empty one. Sizes 4, 4, 0, 3 give 2, and the fourth team is then
// refused when the roster is built, because its limit is 0.
std::uint32_t registered_team_count(const TeamSizes& sizes) noexcept {
  std::uint32_t n = 0;
  while (n < kRosterTeams && sizes[n] != 0) ++n;
  return n;
}

std::expected<MatchRoster, RosterError> build_match_roster(const std::array<TeamSetup, kRosterTeams>& teams,
                                                           SpawnPointPool& pool, EngineRandomSet& random) {
  TeamSizes sizes{};
  for (std::size_t t = 0; t < kRosterTeams; ++t) sizes[t] = teams[t].count;
  // The first two teams must both have members. From here on at least two teams are registered, so
  // the limit lookup below gets a count of 2 or more.
  if (sizes[0] == 0 || sizes[1] == 0) {
    RosterError e = make_roster_error(RosterError::Cause::InvalidTeamCount);
    e.teams = sizes[0] == 0 ? 0 : 1;
    return std::unexpected(e);
  }
  const std::uint32_t registered = registered_team_count(sizes);

  std::uint32_t total = 0;
  for (const std::uint8_t c : sizes) total += c;
  if (total > kRosterTumbetLimit) {
    RosterError e = make_roster_error(RosterError::Cause::TooManyTumbets);
    e.total = total;
    return std::unexpected(e);
  }

  for (std::size_t t = 0; t < kRosterTeams; ++t) {
    // Teams after the first gap get a limit of 0, so a later team with members is reported as an
    // invalid count. The test also comes before the health loop and so bounds its index.
    const std::uint8_t limit = t < registered ? team_member_limit(registered) : 0;
    if (sizes[t] > limit) {
      RosterError e = make_roster_error(RosterError::Cause::InvalidCount);
      e.team = static_cast<std::uint8_t>(t + 1);
      e.count = sizes[t];
      return std::unexpected(e);
    }
    for (std::size_t m = 0; m < sizes[t]; ++m) {
      const std::uint16_t h = teams[t].health[m];
      if (h < kRosterHealthMinimum || h > kRosterHealthMaximum) {
        RosterError e = make_roster_error(RosterError::Cause::InvalidHealth);
        e.team = static_cast<std::uint8_t>(t + 1);
        e.tumbet = static_cast<std::uint8_t>(m + 1);
        e.health = h;
        return std::unexpected(e);
      }
    }
  }

  // The last check before the first draw. Since the pool covers the whole roster,
  // `draw_spawn_point` cannot run out halfway, with some points already taken.
  if (pool.count < total) return std::unexpected(make_roster_error(RosterError::Cause::MissingPlacements));

  MatchRoster roster;
  for (std::size_t t = 0; t < kRosterTeams; ++t) {
    for (std::size_t m = 0; m < sizes[t]; ++m) {
      // One random word per tumbet, by team and then by member. This order is part of the result:
      // changing it, or drawing once more, gives other positions for the same seed.
      const std::uint32_t draw = random.setup.draw();
      // The selector is bits 8 to 23 of the word: 0x12345678 gives 0x3456.
      const std::uint32_t point = draw_spawn_point(pool, static_cast<std::uint16_t>(draw >> 8));
      // A point packs x in its high half and y in its low half. 0x03C00064 is x 960, y 100, and
      // since 960 is not below the split, that tumbet faces left.
      const std::uint32_t px = point >> 16;
      const std::uint32_t py = point & 0xFFFFu;
      RosterEntry& entry = roster.entries[roster_slot_of(t, m)];
      entry.x = roster_pixels_to_fixed(px);
      entry.y = roster_pixels_to_fixed(py);
      entry.health = teams[t].health[m];
      entry.damage_total = 0;
      entry.facing = px < kRosterFacingSplitPixels ? 1 : -1;
      entry.team = static_cast<std::uint8_t>(t + 1);
      entry.member = static_cast<std::uint8_t>(m + 1);
      entry.state = kRosterPresent;
    }
  }
  roster.team_sizes = sizes;
  return roster;
}

std::int32_t surviving_team_health(const MatchRoster& roster, std::uint8_t team) noexcept {
  if (!roster_valid_team(team)) return 0;
  std::int64_t sum = 0;
  for (std::size_t m = 0; m < kTeamMembers; ++m) {
    const RosterEntry& entry = roster.entries[roster_slot_of(team - 1u, m)];
    // Looks at the team's whole row, not just its size, so entries that take no turns must be
    // passed over. Health at or below 0 is left out and cannot lower the sum.
    if (entry.takes_turns() && entry.health > 0) sum += entry.health;
  }
  return roster_clamp_i32(sum);
}

std::array<std::int32_t, kRosterTeams> team_health_totals(const MatchRoster& roster) noexcept {
  std::array<std::int32_t, kRosterTeams> totals{};
  for (std::size_t t = 0; t < kRosterTeams; ++t) {
    totals[t] = surviving_team_health(roster, static_cast<std::uint8_t>(t + 1));
  }
  return totals;
}

std::optional<std::uint8_t> next_living_member(const MatchRoster& roster, std::uint8_t team,
                                               std::uint8_t current) {
  if (!roster_valid_team(team)) return std::nullopt;
  const std::uint32_t c = roster.team_sizes[team - 1u];
  ZK_CHECK(c <= kTeamMembers, "a team has at most eight members");
  // Keeps the modulo below from dividing by zero. A current member of 0 is allowed and means that
  // no one has played yet.
  if (c == 0 || current > c) return std::nullopt;
  for (std::uint32_t k = 1; k <= c; ++k) {
    // Goes round the team from the member after the current one and tests the current one last, so
    // a sole survivor gets the turn again. In a team of four with current 3, the order is 4, 1, 2,
    // 3; with current 0 it is 1, 2, 3, 4.
    const std::uint32_t member = (current + k - 1) % c + 1;
    const RosterEntry& entry = roster.entries[roster_slot_of(team - 1u, member - 1)];
    if (entry.takes_turns() && entry.health > 0) return static_cast<std::uint8_t>(member);
  }
  return std::nullopt;
}

MatchRoster roster_snapshot(const ActorSlotArray& slots, const TeamSizes& team_sizes) {
  MatchRoster roster;
  for (std::size_t i = 0; i < kActorSlots; ++i) {
    // Slot i becomes entry i, so the slots must already be laid out by team and member as
    // `roster_slot_of` expects.
    const MatchActorSlot& slot = slots[i];
    RosterEntry& entry = roster.entries[i];
    if (!slot.occupied()) {
      // An empty slot gives a blank entry, which keeps the positions of all the others.
      entry = RosterEntry{};
      continue;
    }
    // An occupied slot without bound health takes the crash path, because its health record could
    // not be relied on for deciding turns or the winner.
    ZK_CHECK(slot.health.bound == 1, "match actors have bound health");
    entry.x = slot.movement.x;
    entry.y = slot.movement.y;
    entry.health = slot.health.record.health;
    entry.damage_total = static_cast<std::int32_t>(slot.health.record.damage_total);
    entry.facing = slot.movement.facing;
    entry.team = static_cast<std::uint8_t>(slot.movement.team);
    entry.member = static_cast<std::uint8_t>(slot.movement.member);
    entry.state = kRosterPresent;
  }
  roster.team_sizes = team_sizes;
  return roster;
}

namespace {

// The part of a tick of the turn rule that reads no roster: a match that is over, a retreat that is
// pending, the clocks of an active turn and of a retreat, and a held turn. Nothing when the turn is
// to be handed on, which is the only part that reads the roster.
std::optional<TurnStep> advance_turn_without_roster(TurnRecord& record, bool timer_may_run, bool hold) {
  // A pending retreat stops all the clocks here until `start_retreat` takes it up, so the turn
  // cannot run out in between.
  if (record.phase == TurnPhase::MatchOver || record.retreat_pending != 0) return TurnStep{};

  if (record.phase == TurnPhase::Active) {
    if (timer_may_run && record.timer_held == 0 && record.timer_paused == 0) {
      // The clock stops at 0 even when less than a tick was left: 10 ms ends the turn just as 20
      // ms does. The turn is only marked over here; handing it on waits for a later call.
      record.turn_left_ms = std::max(0, roster_clamp_i32(std::int64_t{record.turn_left_ms} - kTurnTickMs));
      if (record.turn_left_ms == 0) {
        ZK_CHECK(record.owner_present != 0, "a turn that ends has its owner");
        record.phase = TurnPhase::TurnOver;
        return TurnStep{TurnStep::Kind::TurnOver, record.owner_team, 0};
      }
    }
    // Releases a held clock once the timer may run and nobody asks for a hold. The countdown above
    // has already been passed, so the clock first moves on the next tick.
    if (timer_may_run && record.timer_held != 0 && !hold) record.timer_held = 0;
    return TurnStep{};
  }

  if (record.phase == TurnPhase::Retreat) {
    // The retreat clock depends neither on `timer_may_run` nor on the hold, unlike the clock of an
    // active turn.
    record.retreat_left_ms = roster_clamp_i32(std::int64_t{record.retreat_left_ms} - kTurnTickMs);
    if (record.retreat_left_ms <= 0) {
      ZK_CHECK(record.owner_present != 0, "a turn that ends has its owner");
      record.retreat_left_ms = 0;
      record.phase = TurnPhase::TurnOver;
      record.timer_held = 1;
      record.retreat_ended = 1;
      return TurnStep{TurnStep::Kind::TurnOver, record.owner_team, 0};
    }
    return TurnStep{};
  }

  // No turn yet, or a turn over: the turn is handed on unless held.
  if (hold) return TurnStep{};
  return std::nullopt;
}

// No turn yet, or a turn over, and not held: the turn goes to the next living team.
TurnStep hand_turn_on(TurnRecord& record, const MatchRoster& roster,
                      const std::optional<std::array<std::int32_t, kRosterTeams>>& totals) {
  std::array<std::int32_t, kRosterTeams> health = totals ? *totals : team_health_totals(roster);
  const std::uint32_t registered = registered_team_count(roster.team_sizes);
  if (totals) {
    // The caller's totals can be older than the roster: settlement keeps the ones it took at the
    // last quiet moment, and since then a rising water or a death may have taken a team's last
    // tumbets. Such a team has no one to hand the turn to, so it does not count as living.
    for (std::uint32_t t = 0; t < registered; ++t) {
      // Starting from member 0 makes the search cover the whole team. Without this step a stale
      // total could choose an empty team, and the member check further down would take the crash
      // path.
      if (health[t] > 0 && !next_living_member(roster, static_cast<std::uint8_t>(t + 1), 0)) health[t] = 0;
    }
  }
  std::uint32_t living = 0;
  std::uint8_t last_living = 0;
  for (std::uint32_t t = 0; t < registered; ++t) {
    if (health[t] > 0) {
      ++living;
      last_living = static_cast<std::uint8_t>(t + 1);
    }
  }
  // The match ends when one team or none is left. With no survivor, the outcome is the number
  // after the last registered team, so three teams give 4, and `no_winner` is set as well.
  if (living < 2) {
    record.phase = TurnPhase::MatchOver;
    record.owner_present = 0;
    if (living == 0) record.no_winner = 1;
    record.outcome_team = living == 1 ? last_living : static_cast<std::uint8_t>(registered + 1);
    return TurnStep{TurnStep::Kind::MatchOver, record.outcome_team, 0};
  }

  LivingTeamIterator teams{1, registered, false};
  const std::optional<std::uint8_t> team = next_living_team(teams, health, record.current_team, registered);
  ZK_CHECK(team.has_value(), "a living team takes the next turn");
  // Each team remembers its own last member, so its rotation goes on where it stopped, whatever
  // the other teams did in between.
  const std::optional<std::uint8_t> member =
      next_living_member(roster, *team, record.current_member[*team - 1u]);
  ZK_CHECK(member.has_value(), "the team chosen for the turn has a living tumbet");

  record.current_team = *team;
  record.owner_team = *team;
  record.current_member[*team - 1u] = *member;
  record.owner_member = *member;
  record.turn_left_ms = std::int32_t{record.turn_seconds} * kTurnMsPerSecond;
  record.retreat_left_ms = 0;
  // Puts the retreat time back to the configured one, so a time raised during the last turn does
  // not carry over.
  record.retreat_ms = std::int32_t{record.retreat_seconds} * kTurnMsPerSecond;
  record.retreat_pending = 0;
  record.retreat_ended = 0;
  record.timer_held = 0;
  record.turn_start_flag = 0;
  record.phase = TurnPhase::Active;
  record.owner_present = 1;
  // Stops at the highest value instead of wrapping to 0.
  if (record.turns_started != std::numeric_limits<std::uint64_t>::max()) ++record.turns_started;
  return TurnStep{TurnStep::Kind::TurnStarted, *team, *member};
}

}  // namespace

TurnStep advance_turn(TurnRecord& record, const MatchRoster& roster, bool timer_may_run, bool hold,
                      const std::optional<std::array<std::int32_t, kRosterTeams>>& totals) {
  if (const std::optional<TurnStep> step = advance_turn_without_roster(record, timer_may_run, hold))
    return *step;
  // The roster is read only on this path, so a tick that merely runs a clock does not depend on
  // it.
  return hand_turn_on(record, roster, totals);
}

TurnStep advance_turn(TurnRecord& record, const ActorSlotArray& slots, const TeamSizes& team_sizes,
                      bool timer_may_run, bool hold,
                      const std::optional<std::array<std::int32_t, kRosterTeams>>& totals) {
  // The snapshot is taken only when this step leaves the turn to be handed on. Ordinary ticks thus
  // avoid copying all the slots, and the bound-health check with it.
  if (const std::optional<TurnStep> step = advance_turn_without_roster(record, timer_may_run, hold))
    return *step;
  return hand_turn_on(record, roster_snapshot(slots, team_sizes), totals);
}

bool select_owner_member(TurnRecord& record, std::uint8_t member, OwnerSelection form) noexcept {
  // A selection during the retreat needs the wider form; in any other phase it is refused.
  const bool phase_allows = record.phase == TurnPhase::Active ||
                            (form == OwnerSelection::ActiveOrRetreat && record.phase == TurnPhase::Retreat);
  if (!phase_allows || record.owner_present == 0 || !roster_valid_team(record.owner_team) || member < 1 ||
      member > kTeamMembers) {
    return false;
  }
  record.owner_member = member;
  // The rotation follows the choice, so the team's next turn goes to the member after the selected
  // one.
  record.current_member[record.owner_team - 1u] = member;
  return true;
}

bool set_team_timer(TurnRecord& record, std::uint8_t team, std::int32_t seconds) noexcept {
  // A time whose milliseconds do not fit the timer word is refused like a time of 0.
  if (!roster_valid_team(team) || seconds <= 0 ||
      seconds > std::numeric_limits<std::int32_t>::max() / kTurnMsPerSecond) {
    return false;
  }
  // The check above allows at most 2,147,483 seconds, so this product fits in the word.
  record.team_timers[team - 1u] = seconds * kTurnMsPerSecond;
  return true;
}

bool clear_team_timer(TurnRecord& record, std::uint8_t team) noexcept {
  // False also tells the caller that no timer was running.
  if (!roster_valid_team(team) || record.team_timers[team - 1u] == 0) return false;
  record.team_timers[team - 1u] = 0;
  return true;
}

TeamTimerTick tick_team_timer(TurnRecord& record, std::uint8_t team) noexcept {
  if (!roster_valid_team(team)) return TeamTimerTick{TeamTimerTick::Kind::Invalid};
  std::int32_t& timer = record.team_timers[team - 1u];
  const std::int32_t before = timer;
  if (before == 0) return TeamTimerTick{TeamTimerTick::Kind::Stopped};
  // Widened so that the subtraction cannot overflow, even for a very low stored value.
  const std::int64_t left = std::int64_t{before} - kTurnTickMs;
  if (left <= 0) {
    timer = 0;
    // The timer is set to 0, so the expiry is reported once and later ticks answer `Stopped`.
    return TeamTimerTick{TeamTimerTick::Kind::Expired, true, kTimerSignalLevel, 0};
  }
  const auto remaining = static_cast<std::int32_t>(left);
  timer = remaining;
  TeamTimerTick tick{TeamTimerTick::Kind::Running};
  if (remaining > kTeamTimerSignalWindowMs) {
    tick.value = kTeamTimerQuietValue;
  } else if (remaining / kTurnMsPerSecond == record.team_timer_last_ms / kTurnMsPerSecond) {
    // Within the last three seconds, a tick that stays in the same whole second as the last one
    // gives an eighth of the time left: 2,500 ms gives 312.
    tick.value = (static_cast<std::uint32_t>(remaining) & 0xFFFFu) / 8;
  } else {
    // The seconds left, counted from the time before this tick; one second lowers the level by 1/24.
    const std::int64_t seconds = (std::int64_t{before} + 979) / kTurnMsPerSecond;
    // A new whole second has begun. Going from 3,000 to 2,980 ms counts (3,000 + 979) / 1,000 = 3
    // seconds and lowers the level by 8,192; from 2,000 to 1,980 it counts 2 and lowers it by
    // 5,461. The signals therefore rise toward the end.
    tick.signal = true;
    tick.level = roster_clamp_i32(kTimerSignalLevel - seconds * 65536 / 24);
  }
  // Updated on quiet ticks too, so the first tick inside the window has a recent time to compare
  // with. The word is shared by all the teams' timers, and an expiry leaves it as it was.
  record.team_timer_last_ms = remaining;
  return tick;
}

void raise_retreat_time(TurnRecord& record, std::int32_t ms, bool at_least_configured) noexcept {
  // A time can only be raised, except that a negative one resets it to 0. With the flag set, the
  // configured time is the floor, so -1 with 3 seconds configured gives 3,000 ms.
  record.retreat_ms = ms < 0 ? 0 : std::max(record.retreat_ms, ms);
  if (at_least_configured) {
    record.retreat_ms = std::max(record.retreat_ms, std::int32_t{record.retreat_seconds} * kTurnMsPerSecond);
  }
}

bool start_retreat(TurnRecord& record, bool refused) noexcept {
  // A refusal leaves the request pending, and with it the stopped clocks, so the caller can try
  // again on a later tick.
  if (refused || record.retreat_pending == 0 || record.phase != TurnPhase::Active) return false;
  record.retreat_pending = 0;
  record.retreat_ended = 0;
  // At least 1 ms, so that a retreat time of 0 still enters the phase and ends through the next
  // turn step, which sets the flags that go with a finished retreat.
  record.retreat_left_ms = std::max(record.retreat_ms, 1);
  record.phase = TurnPhase::Retreat;
  return true;
}

std::optional<std::vector<TeamSurvivingHealth>> collect_roster_health(
    const TurnRecord& record, const ActorSlotArray& slots, const TeamSizes& team_sizes,
    std::span<const TeamIdentity> team_records) {
  if (record.phase != TurnPhase::MatchOver) return std::nullopt;
  const std::uint32_t registered = registered_team_count(team_sizes);
  // Records are matched to teams by position, so there must be one for each registered team; extra
  // ones are ignored.
  if (team_records.size() < registered) return std::nullopt;
  // Taken after both refusals, so an early call neither copies the slots nor runs into the
  // bound-health check.
  const MatchRoster snapshot = roster_snapshot(slots, team_sizes);
  std::vector<TeamSurvivingHealth> out;
  out.reserve(registered);
  for (std::uint32_t t = 0; t < registered; ++t) {
    // Teams without survivors are listed too, with 0, so the result always has one entry per
    // registered team, in team order.
    out.push_back({team_records[t], surviving_team_health(snapshot, static_cast<std::uint8_t>(t + 1))});
  }
  return out;
}

}  // namespace zk::sim
