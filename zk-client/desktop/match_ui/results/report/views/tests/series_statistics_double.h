// A stand-in for the round series' statistics operations, written from their contract: sums with
// the known flags combined, the best-shot pair, the rankings with their refusals and the award
// leader. Tests also build retained rounds and report rows with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "zk/results_views/report_context.h"

namespace zk::results_views::testing {

class SeriesStatisticsDouble final : public SeriesStatistics {
 public:
  [[nodiscard]] std::optional<StatColumns> team_totals(std::span<const app::RoundReportRow> rows,
                                                       std::uint64_t team_id) const override;
  [[nodiscard]] std::optional<SeriesReportSum> sum_series_report_rows(
      const app::RoundSeries& series) const override;
  [[nodiscard]] std::optional<std::vector<StandingsRow>> series_standings_rows(
      std::span<const app::RoundReportRow> rows, std::span<const StandingsPair> pairs) const override;
  [[nodiscard]] std::optional<std::vector<app::RoundReportRow>> rank_members(
      std::span<const app::RoundReportRow> rows, std::span<const std::uint64_t> teams,
      bool by_kills) const override;
  [[nodiscard]] std::optional<app::RoundReportRow> team_member_extreme(std::span<const app::RoundReportRow> rows,
                                                                       std::uint64_t team_id, std::size_t column,
                                                                       bool lowest) const override;
  [[nodiscard]] AwardLeader award_leader(std::span<const app::RoundReportRow> rows, std::size_t column,
                                         bool team_mode, std::span<const std::uint64_t> teams) const override;
  [[nodiscard]] std::string format_hms(std::int32_t seconds) const override;
};

// A row whose listed columns are known with the given values; every other column unknown.
[[nodiscard]] app::RoundReportRow report_row(std::string name, std::uint64_t team, std::uint8_t member,
                                             std::initializer_list<std::pair<std::size_t, std::int32_t>> known);
// A row whose columns are all known: the listed ones with their values, the others 0.
[[nodiscard]] app::RoundReportRow full_row(std::string name, std::uint64_t team, std::uint8_t member,
                                           std::initializer_list<std::pair<std::size_t, std::int32_t>> values);
// A retained round with its identity, report rows and time.
[[nodiscard]] app::RetainedRound retained_round(std::uint64_t identity, std::vector<app::RoundReportRow> rows,
                                                std::optional<std::int32_t> seconds);

}  // namespace zk::results_views::testing
