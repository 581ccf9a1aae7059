// Team statistics after a local match: the competition accounting of a series. Every recorded
// round of a counted series adds its per-tumbet health observations, checked against what the
// round series accepted for that round; once the series has a winner the summed tumbet statistics
// are staged and handed to the team library's save. Each outcome is told on the statistics notice,
// apart from the status line of the match flow. A refusal leaves the accounting as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/app/app_state.h"
#include "zk/series_credit/series_credit.h"
#include "zk/statistics_save/statistics_save.h"

namespace zk::hotseat {

inline constexpr std::string_view kStatisticsNotSavedText = "Team statistics were not saved: ";
inline constexpr std::string_view kStatisticsRetainedText =
    "Team statistics are retained until the series has a winner.";
inline constexpr std::string_view kNoHealthObservationText =
    "The completed runtime has no per-tumbet health observation.";
inline constexpr std::string_view kNoSeriesText = "The accepted round series is unavailable.";
inline constexpr std::string_view kNoRetainedRoundText = "No accepted round supplies competition statistics.";
inline constexpr std::string_view kNoTumbetRowsText =
    "Competition statistics require the accepted runtime's per-tumbet accounting.";
inline constexpr std::string_view kObservationChangedText =
    "The completed round's competition observation changed.";
inline constexpr std::string_view kRoundsOutOfOrderText =
    "Competition rounds are missing, reordered or already decided.";
inline constexpr std::string_view kHealthRowsMismatchText =
    "Competition health does not match the accepted physical tumbet rows.";
inline constexpr std::string_view kNoTeamObservationText =
    "Competition statistics require the same accepted health observation.";
inline constexpr std::string_view kTeamHealthDisagreesText =
    "Competition per-tumbet health disagrees with the accepted team observation.";
inline constexpr std::string_view kRosterChangedText = "The competition tumbet roster changed.";
inline constexpr std::string_view kPhysicalRosterChangedText =
    "The competition physical tumbet roster changed.";
inline constexpr std::string_view kNoAggregateText =
    "The completed series has no complete accounting aggregate.";
inline constexpr std::string_view kNoThresholdText =
    "This series has no admitted original competition threshold.";
inline constexpr std::string_view kMissionTeamsText =
    "Temporary mission teams do not grant ordinary competition credit.";

inline constexpr std::uint8_t kFirstTumbetIndex = 1;
inline constexpr std::uint8_t kLastTumbetIndex = 8;

// One tumbet's health at the end of a round, as the runtime observed it.
using statistics_save::TumbetHealthRow;

struct AccountingEntry {
  std::vector<TumbetHealthRow> health;
  app::SessionId session;
  std::vector<app::TumbetStatisticsRow> statistics;
  friend bool operator==(const AccountingEntry&, const AccountingEntry&) = default;
};

struct TeamCounter {
  std::uint64_t team = 0;
  std::uint32_t counter = 0;
  friend bool operator==(const TeamCounter&, const TeamCounter&) = default;
};

// The series' summed tumbet statistics once it has a winner, with the teams' counters.
struct CompetitionAggregate {
  std::vector<app::TumbetStatisticsRow> rows;
  std::vector<TeamCounter> teams;
  app::TeamId winner;
  friend bool operator==(const CompetitionAggregate&, const CompetitionAggregate&) = default;
};

struct CompetitionAccounting {
  std::vector<AccountingEntry> entries;
  // One entry per tumbet with its accumulated health, fixed by the first accounted round.
  std::vector<TumbetHealthRow> roster;
  std::vector<TeamCounter> teams;
  std::optional<CompetitionAggregate> aggregate;
  friend bool operator==(const CompetitionAccounting&, const CompetitionAccounting&) = default;
};

// What the team library's save takes.
struct PendingStatistics {
  std::vector<app::TumbetStatisticsRow> rows;
  std::vector<TeamCounter> teams;
  app::TeamId winner;
  friend bool operator==(const PendingStatistics&, const PendingStatistics&) = default;
};

struct TeamStatisticsState {
  // None: the series keeps no competition accounting and nothing is recorded.
  std::optional<CompetitionAccounting> accounting;
  // The decided competition awaiting its save.
  std::optional<PendingStatistics> pending;
  // The competition status.
  std::string notice;
  // The credit captured before the series' latest match, and the competition identity its next
  // match takes.
  std::optional<series_credit::SeriesCredit> series_credit;
  std::uint64_t next_series_competition_id = 0;
};

// A new series starts: the accounting of the series before it, its decided competition and its
// credit go, and the competition identities count from 0 again. Only a new series clears the
// accounting: the credit captured again before a later match of the same series keeps the rounds
// already observed, so that the decided series credits all of them.
void begin_series_statistics(TeamStatisticsState& statistics);
// After the credit's capture: a captured credit starts the accounting of the series unless it runs
// already; without one the series records nothing.
void follow_captured_credit(TeamStatisticsState& statistics);

// The decided competition of the staged statistics: the winner, and per team its kills summed over
// the series' tumbet rows and its counter of tumbets without health as the tumbets it lost.
[[nodiscard]] series_credit::DecidedCompetition decided_competition_of(const PendingStatistics& pending);

// The round series' verdict as the accounting reads it.
inline constexpr std::uint8_t kSeriesUndecided = 0;
inline constexpr std::uint8_t kSeriesWinner = 1;
inline constexpr std::uint8_t kSeriesNoThreshold = 2;
inline constexpr std::uint8_t kSeriesRanked = 3;
inline constexpr std::uint8_t kSeriesMissionTeams = 4;
struct SeriesOutcome {
  std::uint8_t kind = kSeriesUndecided;
  bool decided = false;  // kSeriesRanked only
  app::TeamId winner;
};

// The round series' services the accounting asks.
class CompetitionSeries {
 public:
  virtual ~CompetitionSeries() = default;
  [[nodiscard]] virtual SeriesOutcome series_outcome(const app::RoundSeries& series) const = 0;
  // The tumbet statistics of every retained round summed; none when a round lacks its rows or the
  // rounds' rows differ in team or tumbet.
  [[nodiscard]] virtual std::optional<std::vector<app::TumbetStatisticsRow>> sum_series_tumbet_statistics(
      const app::RoundSeries& series) const = 0;

 protected:
  CompetitionSeries() = default;
};

// The roster entries of `team` whose accumulated health is 0.
[[nodiscard]] std::uint32_t count_unsettled_entries(std::span<const TumbetHealthRow> roster,
                                                    std::uint64_t team);

// Adds the last retained round of `app`'s series to the accounting, once; a decided series stages
// its aggregate and calls `save`. Delivering the same round again changes nothing and repeats the
// final notice or save.
void record_team_statistics(TeamStatisticsState& statistics, const app::AppState& app,
                            std::optional<std::vector<TumbetHealthRow>> health,
                            const CompetitionSeries& series, const std::function<void()>& save);

}  // namespace zk::hotseat
