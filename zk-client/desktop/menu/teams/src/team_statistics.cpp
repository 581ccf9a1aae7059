// The statistics table's order, the team library's ranking, and its cells.
#include "zk/menu_teams/team_statistics.h"

#include <fmt/format.h>
#include <algorithm>

#include "zk/base/windows_1252.h"
#include "zk/team_library/team_ranking.h"

namespace zk::menu_teams {
namespace {

// Turns library teams into ordered rows of text for the statistics table. Sort key 0 is the name
// and keys 1 to 7 are the numeric columns, so a numeric column's name sits one index above its
// offset and its cell. Rows are built from teams already sorted, and the description is put
// together from a finished row.
constexpr std::array<std::string_view, kStatisticsSortKeys> kColumnNames = {
    "Team name", "Played", "Won", "Lost", "Kills", "Killed", "Difference", "Points"};

// The record offsets of the numeric columns in the order of the sort keys 1 to 7.
constexpr std::array<std::size_t, kStatisticsColumns> kColumnOffsets = {404, 364, 360, 376, 380, 400, 408};

}  // namespace

std::string_view statistics_column_name(TeamStatisticsSort key) noexcept {
  return kColumnNames[static_cast<std::size_t>(key) % kStatisticsSortKeys];
}

TeamStatisticsSort step_statistics_sort(TeamStatisticsSort key, std::int32_t step) noexcept {
  const auto keys = static_cast<std::int32_t>(kStatisticsSortKeys);
  // The remainder of a negative number is negative in C++, so keys is added before the second
  // remainder: key 0 with step -1 gives -1, then 7; key 7 with step 1 gives 0.
  const std::int32_t next = ((static_cast<std::int32_t>(key) + step) % keys + keys) % keys;
  return static_cast<TeamStatisticsSort>(next);
}

// The key is cast straight to RankingColumn, so both enums must keep the same numbering. The
// ranking yields pointers, and the teams are copied out.
std::vector<LibraryTeam> sorted_team_statistics(std::span<const LibraryTeam> teams, TeamStatisticsSort key) {
  std::vector<LibraryTeam> order;
  order.reserve(teams.size());
  for (const LibraryTeam* team :
       team_library::rank_library_teams(teams, static_cast<team_library::RankingColumn>(key)))
    order.push_back(*team);
  return order;
}

TeamStatisticsRow team_statistics_row(const LibraryTeam& team) {
  TeamStatisticsRow row;
  row.name = base::escape_legacy_text(team_library::team_name_bytes(team.record));
  row.team_id = team.id;
  row.computer = team_library::team_controller(team.record) != 0;
  // Column 0 is the played count. A team with none shows "." for its zeros but still prints other
  // values; after 3 games a zero reads "0".
  const bool never_played = team_library::team_statistic(team.record, kColumnOffsets[0]) == 0;
  for (std::size_t i = 0; i < kStatisticsColumns; ++i) {
    const std::int32_t value = team_library::team_statistic(team.record, kColumnOffsets[i]);
    row.cells[i] = never_played && value == 0 ? std::string(".") : fmt::format("{}", value);
  }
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
    // i + 1 skips "Team name", so cell 0 is labelled "Played", as in "Reds: Played 3, Won 2".
    text += fmt::format("{} {}", kColumnNames[i + 1], row.cells[i]);
  }
  return text;
}

}  // namespace zk::menu_teams
