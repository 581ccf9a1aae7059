// The statistics table's order and cells. The order is built by stable insertion, so that teams
// that compare equal under the key keep their library order.
#include "zk/menu_teams/team_statistics.h"

#include <fmt/format.h>
#include <algorithm>

#include "zk/base/windows_1252.h"

namespace zk::menu_teams {
namespace {

constexpr std::array<std::string_view, kStatisticsSortKeys> kColumnNames = {
    "Team name", "Played", "Won", "Lost", "Kills", "Killed", "Difference", "Points"};

// The record offsets of the numeric columns in the order of the sort keys 1 to 7.
constexpr std::array<std::size_t, kStatisticsColumns> kColumnOffsets = {404, 364, 360, 376, 380, 400, 408};

// Whether `a` goes before `b`.
bool precedes(const LibraryTeam& a, const LibraryTeam& b, TeamStatisticsSort key) {
  const std::uint32_t ca = static_cast<std::uint32_t>(team_library::team_controller(a.record));
  const std::uint32_t cb = static_cast<std::uint32_t>(team_library::team_controller(b.record));
  if (ca != cb) return ca < cb;
  if (key == TeamStatisticsSort::TeamName) {
    return std::ranges::lexicographical_compare(team_library::team_name_bytes(a.record),
                                                team_library::team_name_bytes(b.record));
  }
  const std::size_t offset = kColumnOffsets[static_cast<std::size_t>(key) - 1];
  const std::int32_t va = team_library::team_statistic(a.record, offset);
  const std::int32_t vb = team_library::team_statistic(b.record, offset);
  const bool ascending = key == TeamStatisticsSort::Lost || key == TeamStatisticsSort::Killed;
  return ascending ? va < vb : va > vb;
}

}  // namespace

std::string_view statistics_column_name(TeamStatisticsSort key) noexcept {
  return kColumnNames[static_cast<std::size_t>(key) % kStatisticsSortKeys];
}

TeamStatisticsSort step_statistics_sort(TeamStatisticsSort key, std::int32_t step) noexcept {
  const auto keys = static_cast<std::int32_t>(kStatisticsSortKeys);
  const std::int32_t next = ((static_cast<std::int32_t>(key) + step) % keys + keys) % keys;
  return static_cast<TeamStatisticsSort>(next);
}

std::vector<LibraryTeam> sorted_team_statistics(std::span<const LibraryTeam> teams, TeamStatisticsSort key) {
  std::vector<LibraryTeam> order;
  order.reserve(teams.size());
  for (const LibraryTeam& team : teams) {
    const auto place =
        std::ranges::find_if(order, [&](const LibraryTeam& placed) { return precedes(team, placed, key); });
    order.insert(place, team);
  }
  return order;
}

TeamStatisticsRow team_statistics_row(const LibraryTeam& team) {
  TeamStatisticsRow row;
  row.name = base::escape_legacy_text(team_library::team_name_bytes(team.record));
  row.team_id = team.id;
  row.computer = team_library::team_controller(team.record) != 0;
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
    text += fmt::format("{} {}", kColumnNames[i + 1], row.cells[i]);
  }
  return text;
}

}  // namespace zk::menu_teams
