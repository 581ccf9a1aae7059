// The team statistics table: the sort keys (the team library's ranking columns) with their column
// names, the stable order of the teams and the cell texts of each row.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/team_library/team_library_document.h"
#include "zk/team_library/team_ranking.h"

namespace zk::menu_teams {

using team_library::LibraryTeam;

// The table sorts by the team library's ranking columns: one list of keys for every ranking.
using TeamStatisticsSort = team_library::RankingColumn;
inline constexpr std::size_t kStatisticsSortKeys = team_library::kRankingColumns;
inline constexpr std::size_t kStatisticsColumns = 7;
inline constexpr std::string_view kNoTeamsYet = "No teams yet.";
inline constexpr std::string_view kCpuTag = "CPU";

// "Team name", "Played", "Won", "Lost", "Kills", "Killed", "Difference", "Points".
[[nodiscard]] std::string_view statistics_column_name(TeamStatisticsSort key) noexcept;
// (key + step) modulo 8.
[[nodiscard]] TeamStatisticsSort step_statistics_sort(TeamStatisticsSort key, std::int32_t step) noexcept;

// The teams in table order: control word ascending first, then the key; equal teams keep their
// library order.
[[nodiscard]] std::vector<LibraryTeam> sorted_team_statistics(std::span<const LibraryTeam> teams,
                                                              TeamStatisticsSort key);

struct TeamStatisticsRow {
  std::string name;
  std::uint64_t team_id = 0;
  bool computer = false;
  // Played, Won, Lost, Kills, Killed, Difference, Points.
  std::array<std::string, kStatisticsColumns> cells;
};

// Each statistic in decimal; while Played is 0 a zero shows ".".
[[nodiscard]] TeamStatisticsRow team_statistics_row(const LibraryTeam& team);
[[nodiscard]] std::vector<TeamStatisticsRow> team_statistics_rows(std::span<const LibraryTeam> teams,
                                                                  TeamStatisticsSort key);
// "{name}: Played 2, Won 0, ..." for the row's accessible text.
[[nodiscard]] std::string statistics_row_description(const TeamStatisticsRow& row);

}  // namespace zk::menu_teams
