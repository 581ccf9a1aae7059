// The statistics table's order, the team library's ranking, and its cells.
#include "zk/menu_teams/team_statistics.h"

#include <fmt/format.h>
#include <algorithm>

#include "zk/base/windows_1252.h"
#include "zk/team_library/team_ranking_cells.h"

namespace zk::menu_teams {

// Turns library teams into the rows of the statistics table and a spoken-style text line for one
// row. Ranking, headers and cell values come from team_library; this code orders copies of the
// teams, fills a row from each record and pairs cells with their column names.
std::string_view statistics_column_name(TeamStatisticsSort key) noexcept {
  return team_library::ranking_column_header(
      static_cast<TeamStatisticsSort>(static_cast<std::size_t>(key) % kStatisticsSortKeys));
}

TeamStatisticsSort step_statistics_sort(TeamStatisticsSort key, std::int32_t step) noexcept {
  const auto keys = static_cast<std::int32_t>(kStatisticsSortKeys);
  // The remainder of a negative number is negative in C++, so keys is added and the remainder
  // taken again. From key 0, a step of -1 gives keys - 1, the last key.
  const std::int32_t next = ((static_cast<std::int32_t>(key) + step) % keys + keys) % keys;
  return static_cast<TeamStatisticsSort>(next);
}

std::vector<LibraryTeam> sorted_team_statistics(std::span<const LibraryTeam> teams, TeamStatisticsSort key) {
  std::vector<LibraryTeam> order;
  order.reserve(teams.size());
  // The ranking yields pointers, so the teams are copied and the result does not depend on the
  // caller's span.
  for (const LibraryTeam* team :
       team_library::rank_library_teams(teams, key))
    order.push_back(*team);
  return order;
}

TeamStatisticsRow team_statistics_row(const LibraryTeam& team) {
  TeamStatisticsRow row;
  row.name = base::escape_legacy_text(team_library::team_name_bytes(team.record));
  row.team_id = team.id;
  row.computer = team_library::team_controller(team.record) != 0;
  row.cells = team_library::ranking_cells(team.record);
  return row;
}

std::vector<TeamStatisticsRow> team_statistics_rows(std::span<const LibraryTeam> teams,
                                                    TeamStatisticsSort key) {
  std::vector<TeamStatisticsRow> rows;
  for (const LibraryTeam& team : sorted_team_statistics(teams, key))
    rows.push_back(team_statistics_row(team));
  return rows;
}

std::string statistics_row_description(const TeamStatisticsRow& row) {
  std::string text = row.name + ": ";
  for (std::size_t i = 0; i < kStatisticsColumns; ++i) {
    if (i > 0) text += ", ";
    // Cell i belongs to sort key i + 1, so cell 0 is named by key 1.
    text +=
        fmt::format("{} {}", statistics_column_name(static_cast<TeamStatisticsSort>(i + 1)), row.cells[i]);
  }
  return text;
}

}  // namespace zk::menu_teams
