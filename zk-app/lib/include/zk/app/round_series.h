// The record of the rounds played one after another with the same teams and settings, as the
// application model holds it, and the checks that decide whether another round may start.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/app/app_types.h"

namespace zk::app {

inline constexpr std::size_t kMaxRetainedRounds = 128;
inline constexpr std::size_t kStatColumns = 28;
inline constexpr std::size_t kInventorySlots = 49;

// What match preparation hands over to start a match.
struct MatchStartRequest {
  // Returned by preparation with the prepared match; every round of a series must repeat it.
  std::uint64_t token = 0;
  std::uint32_t seed = 0;
  std::uint8_t start_flag = 0;
  friend bool operator==(const MatchStartRequest&, const MatchStartRequest&) = default;
};

// The active match or round.
struct MatchSession {
  SetupDraft setup;
  std::uint32_t resolved_seed = 0;
  std::uint8_t start_flag = 0;
  SessionId id;
  std::uint64_t token = 0;
  friend bool operator==(const MatchSession&, const MatchSession&) = default;
};

struct WinTally {
  TeamId team_id;
  std::int32_t wins = 0;
  friend bool operator==(const WinTally&, const WinTally&) = default;
};

// 0 first to two wins, 1 first to `target` wins, 2 one win, 255 not settled.
enum class SeriesRule : std::uint8_t { FirstToTwo = 0, FirstToTarget = 1, OneWin = 2, NotSettled = 255 };

// How the seed of the current round was chosen.
struct SeedChoice {
  enum class Kind : std::uint32_t { KeepSeed = 0, NewSeed = 1, FirstRound = 2 };
  Kind kind = Kind::FirstRound;
  std::uint32_t seed = 0;
  friend bool operator==(const SeedChoice&, const SeedChoice&) = default;
};

struct HealthObservation {
  TeamId team_id;
  std::int32_t health = 0;
  friend bool operator==(const HealthObservation&, const HealthObservation&) = default;
};

struct EligibilityEntry {
  TeamId team_id;
  // 0 (not eligible) or the team's health.
  std::int32_t value = 0;
  friend bool operator==(const EligibilityEntry&, const EligibilityEntry&) = default;
};

struct InventoryEntry {
  TeamId team_id;
  std::array<std::uint8_t, kInventorySlots> stock{};
  friend bool operator==(const InventoryEntry&, const InventoryEntry&) = default;
};

struct StatColumn {
  std::uint32_t known = 0;
  std::int32_t value = 0;
  friend bool operator==(const StatColumn&, const StatColumn&) = default;
};

struct RoundReportRow {
  std::string name;
  std::array<StatColumn, kStatColumns> columns{};
  TeamId team_id;
  std::uint8_t member = 1;
  friend bool operator==(const RoundReportRow&, const RoundReportRow&) = default;
};

struct TumbetStatisticsRow {
  TeamId team_id;
  std::int32_t damage_received = 0;
  std::int32_t damage_dealt = 0;
  std::int32_t own_damage = 0;
  std::int32_t kills = 0;
  std::int32_t own_kills = 0;
  std::uint8_t member = 1;
  friend bool operator==(const TumbetStatisticsRow&, const TumbetStatisticsRow&) = default;
};

struct RoundReport {
  std::vector<RoundReportRow> rows;
  std::int32_t time_known = 0;
  std::int32_t time_seconds = 0;
  friend bool operator==(const RoundReport&, const RoundReport&) = default;
};

// One finished round.
struct RetainedRound {
  SetupDraft setup;
  std::uint32_t resolved_seed = 0;
  std::uint8_t start_flag = 0;
  SessionId session_id;
  std::uint64_t token = 0;
  // 0 a winner, 1 a draw.
  std::uint64_t outcome = 0;
  TeamId winner;
  std::optional<std::vector<HealthObservation>> health;
  std::optional<std::vector<TumbetStatisticsRow>> statistics;
  std::optional<std::vector<InventoryEntry>> inventory;
  std::optional<std::vector<EligibilityEntry>> eligibility;
  std::optional<RoundReport> report;
  SeedChoice seed_choice;
  std::uint64_t ticks = 0;
  bool settled = false;
  friend bool operator==(const RetainedRound&, const RetainedRound&) = default;
};

// What a finished match hands over besides its outcome; the lists are borrowed for the call.
struct RoundObservations {
  std::span<const HealthObservation> health;
  std::optional<std::span<const TumbetStatisticsRow>> statistics;
  std::optional<std::span<const InventoryEntry>> inventory;
  std::optional<std::span<const EligibilityEntry>> eligibility;
  SeriesRule rule = SeriesRule::NotSettled;
  std::uint8_t target = 0;
  // 1 when the match claims the settled series profile.
  std::uint8_t settled_profile = 0;
};

inline constexpr std::size_t kMaxReportNameBytes = 1024;
inline constexpr std::size_t kMaxMembersPerTeam = 8;
inline constexpr std::uint64_t kOutcomeWinner = 0;
inline constexpr std::uint64_t kOutcomeDraw = 1;

struct RoundSeries {
  // The first round's session: its teams, references and token are the series' settings.
  MatchSession profile;
  std::vector<RetainedRound> rounds;
  std::vector<WinTally> tallies;
  SeedChoice seed_choice;
  SessionId current_session;
  SeriesRule rule = SeriesRule::NotSettled;
  std::uint8_t target = 0;
  friend bool operator==(const RoundSeries&, const RoundSeries&) = default;
};

// The series rule with the verdict of the decided check: the first team, in tally order, that has
// won under the rule. A series whose rule is not settled reports no rule.
struct SeriesOutcome {
  enum class Kind : std::uint8_t { NoRule, FirstToTwo, OneWin, FirstToTarget };
  Kind kind = Kind::NoRule;
  bool decided = false;
  // Meaningful when decided.
  TeamId winner;
  // The number of wins under FirstToTarget.
  std::uint8_t target = 0;
  friend bool operator==(const SeriesOutcome&, const SeriesOutcome&) = default;
};

// A new series whose first round is `first`: no rounds, one tally of 0 wins per team in setup order.
[[nodiscard]] RoundSeries start_round_series(const MatchSession& first);

// The team that has won the series under its rule, if any.
[[nodiscard]] std::optional<TeamId> series_winner(const RoundSeries& series);

// The series' rule and whether (and by whom) it is decided.
[[nodiscard]] SeriesOutcome series_outcome(const RoundSeries& series);

// Appends `round` to the history and, when `credited` is given, one win to that team's tally. Refused
// with HistoryFull when 128 rounds are retained and with UnknownWinner when `credited` has no tally;
// nothing changes then.
[[nodiscard]] std::expected<void, RoundSeriesError> push_retained_round(RoundSeries& series,
                                                                        RetainedRound round,
                                                                        std::optional<TeamId> credited);

// The inventory a finished round reports, one entry per session team in the session's team order:
// absent when the round reports none, InventoryRosterMismatch when the count differs from the
// session's teams, a team occurs twice or a session team has no entry. The stock bytes are kept.
[[nodiscard]] std::expected<std::optional<std::vector<InventoryEntry>>, RoundSeriesError> order_inventory(
    std::span<const SetupTeamEntry> session_teams, std::optional<std::span<const InventoryEntry>> inventory);

// Whether another round may start: decided, then completed round, then the history limit.
[[nodiscard]] std::expected<void, RoundSeriesError> next_round_readiness(const RoundSeries& series);

// The series for the round `next`, whose seed came from `seed_override` when one is given.
[[nodiscard]] std::expected<RoundSeries, RoundSeriesError> prepare_next_round(
    const RoundSeries& series, const MatchSession& next, std::optional<std::uint32_t> seed_override);

}  // namespace zk::app
