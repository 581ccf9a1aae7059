// The tables of the full results report: one `ReportTable` per tab, built afresh every frame from
// the round series, the listed teams and the statistic rows of the chosen scope. The rankings and
// award leaders themselves come from the round series' statistics; these tables only ask for them
// and turn the answers into rows, captions and empty texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/app/round_series.h"
#include "zk/results_views/report_context.h"

namespace zk::menu_results_report {

using results_views::ReportTeam;
using results_views::SeriesStatistics;

struct ReportColumn {
  std::string label{};
  // In menu units; none for a flexible column.
  std::optional<float> width{};
  bool right_aligned = false;
};

struct ReportRow {
  // A heading row holds its one text in `cells`.
  bool heading = false;
  // The listed team's position, when the row belongs to a listed team.
  std::optional<std::size_t> colour_index{};
  std::vector<std::string> cells{};
};

struct ReportTable {
  std::vector<ReportColumn> columns{};
  std::vector<ReportRow> rows{};
  std::optional<std::string> caption{};
  std::string empty_text{};
};

// The statistic rows of the chosen scope, with the scope's duration when it is known.
struct ReportRows {
  std::vector<app::RoundReportRow> rows{};
  std::optional<std::int32_t> seconds{};
};

enum class RankingTab : std::uint8_t { Teams = 0, Tumbets = 1 };

struct ColumnGroup {
  std::string_view name;
  std::span<const std::uint8_t> columns;
  std::span<const std::string_view> labels;
};
inline constexpr std::size_t kColumnGroups = 4;
// 0 Combat, 1 Shots, 2 Best, 3 Scores; a larger index counts as Scores.
[[nodiscard]] ColumnGroup column_group(std::size_t index);

inline constexpr std::string_view kNoStatistics = "Statistics were not recorded for this battle.";
inline constexpr std::string_view kNoAwards = "No unique award winners this time.";
inline constexpr std::string_view kNoRounds = "No completed rounds are recorded.";
inline constexpr std::string_view kNoWeapons = "No weapons are stocked.";

// A team's shown name: its listed name, or "Team " and its id.
[[nodiscard]] std::string listed_team_name(std::span<const ReportTeam> teams, std::uint64_t id);

// The Teams or Tumbets table. Without statistic rows there is neither a caption nor any row.
[[nodiscard]] ReportTable build_ranking_table(const ReportRows* rows, std::span<const ReportTeam> teams,
                                              const app::RoundSeries* series, RankingTab tab,
                                              std::size_t group, bool order_by_health,
                                              const SeriesStatistics& statistics);

struct AwardRule {
  bool team = false;
  std::uint8_t column = 0;
  std::int32_t threshold = 0;
  std::string_view label;
};
[[nodiscard]] std::span<const AwardRule> award_rules();

// The Awards table: the unique leaders above their thresholds, rule by rule.
[[nodiscard]] ReportTable build_awards_table(const ReportRows* rows, std::span<const ReportTeam> teams,
                                             const SeriesStatistics& statistics);

struct RoundResultRow {
  std::size_t number = 0;
  std::string result{};
  std::uint32_t seed = 0;
};
// One entry per retained round, in history order.
[[nodiscard]] std::vector<RoundResultRow> round_result_rows(const app::RoundSeries& series,
                                                            std::span<const ReportTeam> teams);
[[nodiscard]] ReportTable build_rounds_table(const app::RoundSeries* series,
                                             std::span<const ReportTeam> teams,
                                             std::optional<std::string_view> caption);

// What the outcome page knows of the series for the Rounds caption, and what the network rounds
// panel shows of a network series: its winner, whether this machine missed some of its rounds, the
// wins that take it and the rounds played so far.
struct SeriesSummary {
  std::optional<std::string> winner{};
  bool missed_rounds = false;
  std::uint32_t wins_needed = 1;
  std::uint16_t rounds_played = 0;
  friend bool operator==(const SeriesSummary&, const SeriesSummary&) = default;
};
[[nodiscard]] std::string series_victories_text(const SeriesSummary& summary);

inline constexpr std::size_t kCatalogueWeapons = 48;
struct SupplyTeam {
  std::string name{};
  bool remaining_known = false;
  std::array<std::int8_t, kCatalogueWeapons> remaining{};
  std::array<std::int8_t, kCatalogueWeapons> next_round{};
};
struct SupplyPreview {
  bool stockpiling = false;
  bool secret_weapons = false;
  std::uint32_t crate_percent = 0;
  std::vector<SupplyTeam> teams{};
  // The weapon catalogue's names in its order.
  std::array<std::string, kCatalogueWeapons> weapon_names{};
};
// The Supplies table; the Next round column is left out on the shell's Results page.
[[nodiscard]] ReportTable build_supplies_table(const SupplyPreview& preview, bool show_next_round);

}  // namespace zk::menu_results_report
