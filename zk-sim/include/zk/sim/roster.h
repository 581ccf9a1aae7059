// The roster of a match (which teams play, their tumbets' health and starting points), the pool of
// spawn points the roster draws from, the turn record with the rule that hands the turn from team
// to team and from tumbet to tumbet, the per-team timers, and the roster snapshots that the turn
// settlement and the end of a match read from the live actor slots.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/sim/actor_slot.h"
#include "zk/sim/random.h"

namespace zk::sim {

inline constexpr std::size_t kRosterTeams = 6;
inline constexpr std::size_t kTeamMembers = 8;
inline constexpr std::size_t kSpawnPointLimit = 128;
inline constexpr std::uint32_t kRosterTumbetLimit = 18;
inline constexpr std::uint16_t kRosterHealthMinimum = 1;
inline constexpr std::uint16_t kRosterHealthMaximum = 200;

// Roster entry states: 0 present, 2 vacant; bit 0 marks a tumbet that no longer takes turns.
inline constexpr std::uint8_t kRosterPresent = 0;
inline constexpr std::uint8_t kRosterOutOfTurns = 1;
inline constexpr std::uint8_t kRosterVacant = 2;

// One actor slot's tumbet (slot = team index * 8 + member index).
struct RosterEntry {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;  // 16.16
  std::int32_t health = 0;
  std::int32_t damage_total = 0;
  std::int32_t facing = 1;  // +1 right, -1 left
  std::uint8_t team = 0;    // 1 to 6
  std::uint8_t member = 0;  // 1 to 8
  std::uint8_t state = kRosterVacant;

  // Present and still taking turns.
  [[nodiscard]] bool takes_turns() const noexcept {
    return state != kRosterVacant && (state & kRosterOutOfTurns) == 0;
  }
  friend bool operator==(const RosterEntry&, const RosterEntry&) = default;
};

using TeamSizes = std::array<std::uint8_t, kRosterTeams>;

struct MatchRoster {
  std::array<RosterEntry, kActorSlots> entries{};
  TeamSizes team_sizes{};  // members of teams 1 to 6
  friend bool operator==(const MatchRoster&, const MatchRoster&) = default;
};

// Candidate starting points: x in pixels in the high 16 bits, y in the low 16 bits; never the same
// word twice.
struct SpawnPointPool {
  std::array<std::uint32_t, kSpawnPointLimit> points{};
  std::uint64_t count = 0;
  friend bool operator==(const SpawnPointPool&, const SpawnPointPool&) = default;
};

[[nodiscard]] constexpr std::uint32_t spawn_point(std::uint16_t x, std::uint16_t y) noexcept {
  return (std::uint32_t{x} << 16) | y;
}

// Why a list of spawn points cannot form a pool. The debugging form names the cause, with the
// repeated point in parentheses.
struct SpawnPointError {
  enum class Cause : std::uint8_t { TooManyKeys, DuplicateKey };
  Cause cause = Cause::TooManyKeys;
  std::uint64_t count = 0;  // TooManyKeys: the number of points offered
  std::uint32_t point = 0;  // DuplicateKey: the first point seen twice

  // "TooManyKeys" or "DuplicateKey(<point>)".
  [[nodiscard]] std::string debug_string() const;
  [[nodiscard]] std::string message() const { return debug_string(); }
  friend bool operator==(const SpawnPointError&, const SpawnPointError&) = default;
};

// The pool of the points in order; more than 128 points, or a point that repeats, is refused.
[[nodiscard]] std::expected<SpawnPointPool, SpawnPointError> check_spawn_points(
    std::span<const std::uint32_t> points) noexcept;

// Removes and returns the point that the 16-bit selector scales to: with n points left, the
// smallest index i with selector < (i + 1) * 65,536 / n. The last point fills the hole. The pool
// must not be empty.
[[nodiscard]] std::uint32_t draw_spawn_point(SpawnPointPool& pool, std::uint16_t selector);

// One team of the match setup: its member count and each member's health.
struct TeamSetup {
  std::uint8_t count = 0;
  std::array<std::uint16_t, kTeamMembers> health{};
};

// Why a roster cannot be built. The match preparation shows the debugging form after its own
// prefix; there is no sentence of its own.
struct RosterError {
  enum class Cause : std::uint8_t {
    InvalidTeamCount,
    TooManyTumbets,
    InvalidCount,
    InvalidHealth,
    MissingPlacements,
    Placement,
  };
  Cause cause = Cause::MissingPlacements;
  std::uint32_t teams = 0;   // InvalidTeamCount: the teams found (0 or 1)
  std::uint32_t total = 0;   // TooManyTumbets
  std::uint8_t team = 0;     // InvalidCount, InvalidHealth (1-based)
  std::uint8_t count = 0;    // InvalidCount
  std::uint8_t tumbet = 0;   // InvalidHealth (1-based)
  std::uint16_t health = 0;  // InvalidHealth
  SpawnPointError placement{};

  // "InvalidTeamCount(1)", "TooManyTumbets(19)", "InvalidCount { team: 1, count: 7 }",
  // "InvalidHealth { team: 1, tumbet: 2, health: 0 }", "MissingPlacements",
  // "Placement(DuplicateKey(65537))".
  [[nodiscard]] std::string debug_string() const;
  [[nodiscard]] std::string message() const { return debug_string(); }
  friend bool operator==(const RosterError&, const RosterError&) = default;
};

// The most members a registered team may have when `registered` teams play (2 to 6).
[[nodiscard]] std::uint8_t team_member_limit(std::uint32_t registered) noexcept;

// The registered teams: teams 1, 2, ... up to the first empty one.
[[nodiscard]] std::uint32_t registered_team_count(const TeamSizes& sizes) noexcept;

// Checks the setup and the pool, then draws one spawn point per tumbet, team by team and member by
// member, from the set's `setup` word. A refusal changes neither the pool nor the set.
[[nodiscard]] std::expected<MatchRoster, RosterError> build_match_roster(
    const std::array<TeamSetup, kRosterTeams>& teams, SpawnPointPool& pool, EngineRandomSet& random);

// The surviving health of team 1 to 6: the positive health of its entries that take turns.
[[nodiscard]] std::int32_t surviving_team_health(const MatchRoster& roster, std::uint8_t team) noexcept;
[[nodiscard]] std::array<std::int32_t, kRosterTeams> team_health_totals(const MatchRoster& roster) noexcept;

// The next member of the team to play after `current` (0: none yet), cyclically with the current
// member last; nothing when the team has no member alive and taking turns.
[[nodiscard]] std::optional<std::uint8_t> next_living_member(const MatchRoster& roster, std::uint8_t team,
                                                             std::uint8_t current);

// The roster as the live actor slots hold it. Every occupied slot must have its health bound.
[[nodiscard]] MatchRoster roster_snapshot(const ActorSlotArray& slots, const TeamSizes& team_sizes);

enum class TurnPhase : std::uint8_t {
  NoTurn = 0,
  Active = 1,
  Retreat = 2,
  TurnOver = 3,  // waiting for the next owner
  MatchOver = 4,
};

// The turn state that the settlement keeps.
struct TurnRecord {
  std::uint64_t turns_started = 0;  // saturates
  std::int32_t turn_left_ms = 0;
  std::int32_t retreat_left_ms = 0;
  std::int32_t retreat_ms = 0;  // what the next retreat will use
  std::uint16_t turn_seconds = 0;
  std::uint8_t retreat_seconds = 0;
  std::array<std::uint8_t, kRosterTeams> current_member{};  // last to play per team; 0 none yet
  std::uint8_t no_winner = 0;
  std::uint8_t outcome_team = 0;
  std::uint8_t current_team = 0;
  TurnPhase phase = TurnPhase::NoTurn;
  std::uint8_t owner_present = 0;
  std::uint8_t owner_team = 0;
  std::uint8_t owner_member = 0;
  std::uint8_t retreat_pending = 0;  // while set the turn step does nothing
  std::uint8_t timer_held = 0;
  std::uint8_t retreat_ended = 0;
  std::uint8_t timer_paused = 0;
  std::uint8_t turn_start_flag = 0;  // cleared at each turn start; its readers give it its meaning
  // The per-team timers in milliseconds (0: stopped), and the remaining time of the last tick.
  std::array<std::int32_t, kRosterTeams> team_timers{};
  std::int32_t team_timer_last_ms = 0;
  friend bool operator==(const TurnRecord&, const TurnRecord&) = default;
};

struct TurnStep {
  enum class Kind : std::uint8_t { None, TurnOver, TurnStarted, MatchOver };
  Kind kind = Kind::None;
  std::uint8_t team = 0;    // TurnOver: the owner's team; TurnStarted: the new team
  std::uint8_t member = 0;  // TurnStarted
  friend bool operator==(const TurnStep&, const TurnStep&) = default;
};

// One tick of the turn rule. `totals` replaces the health totals of teams 1 to 6 that are
// otherwise taken from the roster, except that a team without a tumbet in the roster that can take
// the turn counts 0; `hold` keeps a waiting turn from changing hands.
[[nodiscard]] TurnStep advance_turn(TurnRecord& record, const MatchRoster& roster, bool timer_may_run,
                                    bool hold,
                                    const std::optional<std::array<std::int32_t, kRosterTeams>>& totals = {});
// The same over the slots themselves: their roster is taken only when the turn is handed on, the
// one part of the rule that reads it (a running turn or retreat only counts its clock down).
[[nodiscard]] TurnStep advance_turn(TurnRecord& record, const ActorSlotArray& slots,
                                    const TeamSizes& team_sizes, bool timer_may_run, bool hold,
                                    const std::optional<std::array<std::int32_t, kRosterTeams>>& totals = {});

// Which phases let the owner's member be chosen.
enum class OwnerSelection : std::uint8_t { ActiveTurnOnly, ActiveOrRetreat };

// Makes `member` (1 to 8) the owner's member and its team's current member; false (and no change)
// when no owner is set, the phase does not allow it or a number is out of range.
[[nodiscard]] bool select_owner_member(TurnRecord& record, std::uint8_t member, OwnerSelection form) noexcept;

// Starts team 1 to 6's timer at `seconds` (above 0); false and no change otherwise.
[[nodiscard]] bool set_team_timer(TurnRecord& record, std::uint8_t team, std::int32_t seconds) noexcept;
// Stops the team's timer; true when it was running.
[[nodiscard]] bool clear_team_timer(TurnRecord& record, std::uint8_t team) noexcept;

// The result of one tick of a team timer. Within the last three seconds every new whole second
// gives a signal whose 16.16 level falls with the seconds left.
struct TeamTimerTick {
  enum class Kind : std::uint8_t { Invalid, Stopped, Expired, Running };
  Kind kind = Kind::Stopped;
  bool signal = false;
  std::int32_t level = 0;   // with a signal
  std::uint32_t value = 0;  // without a signal while running
  friend bool operator==(const TeamTimerTick&, const TeamTimerTick&) = default;
};

inline constexpr std::int32_t kTimerSignalLevel = 78643;  // 1.2 in 16.16

[[nodiscard]] TeamTimerTick tick_team_timer(TurnRecord& record, std::uint8_t team) noexcept;

// Raises the next retreat's time to `ms` (0 for a negative value), and with the flag to at least
// the configured retreat time.
void raise_retreat_time(TurnRecord& record, std::int32_t ms, bool at_least_configured) noexcept;

// Starts the pending retreat of an active turn unless refused; true when it did.
[[nodiscard]] bool start_retreat(TurnRecord& record, bool refused) noexcept;

// The 8-byte identity of a team record of the match.
using TeamIdentity = std::array<std::uint8_t, 8>;

struct TeamSurvivingHealth {
  TeamIdentity identity{};
  std::int32_t health = 0;
  friend bool operator==(const TeamSurvivingHealth&, const TeamSurvivingHealth&) = default;
};

// After the match is over, the surviving health of every registered team with its identity from
// the match's team records; nothing before the end, or when the records do not cover every
// registered team.
[[nodiscard]] std::optional<std::vector<TeamSurvivingHealth>> collect_roster_health(
    const TurnRecord& record, const ActorSlotArray& slots, const TeamSizes& team_sizes,
    std::span<const TeamIdentity> team_records);

}  // namespace zk::sim
