// The series views over the shared Setup's team records and the series kept for the room.
#include "zk/multiplayer_between_round/series_views.h"

#include <algorithm>

#include "zk/formats/team_record.h"

namespace zk::multiplayer_between_round {
namespace {

constexpr std::size_t kDifficultyOffset = 384;

// Each byte the character of its code, written as UTF-8.
[[nodiscard]] std::string name_of(base::Bytes window) {
  std::string name;
  const auto end = std::find(window.begin(), window.end(), std::uint8_t{0});
  if (end == window.end()) return name;
  for (auto byte = window.begin(); byte != end; ++byte) {
    if (*byte < 0x80) {
      name.push_back(static_cast<char>(*byte));
    } else {
      name.push_back(static_cast<char>(0xC0 | (*byte >> 6)));
      name.push_back(static_cast<char>(0x80 | (*byte & 0x3F)));
    }
  }
  return name;
}

[[nodiscard]] std::int32_t difficulty_of(const network_series::TeamRecordBytes& record) {
  const std::uint32_t word = std::uint32_t{record[kDifficultyOffset]} | std::uint32_t{record[kDifficultyOffset + 1]} << 8 |
                             std::uint32_t{record[kDifficultyOffset + 2]} << 16 |
                             std::uint32_t{record[kDifficultyOffset + 3]} << 24;
  return static_cast<std::int32_t>(word);
}

}  // namespace

std::optional<std::vector<TeamPoolRow>> collect_team_pool_rows(const network_lobby::NetworkSetup& setup) {
  if (!setup.team_pool) return std::nullopt;
  auto pool = formats::retain_team_pool(base::Bytes(*setup.team_pool));
  if (!pool) return std::nullopt;
  std::vector<TeamPoolRow> rows;
  for (const std::int32_t slot : setup.team_selection) {
    if (slot < 0) continue;
    auto record = formats::team_pool_record(pool->bytes(), static_cast<std::size_t>(slot));
    if (!record) return std::nullopt;
    TeamPoolRow row;
    row.record = formats::team_record_bytes(*record);
    row.name = name_of(formats::team_name_window(*record));
    row.difficulty = difficulty_of(row.record);
    if (row.name.empty()) return std::nullopt;
    if (std::any_of(rows.begin(), rows.end(), [&](const TeamPoolRow& other) { return other.name == row.name; }))
      return std::nullopt;
    rows.push_back(std::move(row));
  }
  return rows;
}

void between_round_roster_rows(BetweenRoundState& state, const network_lobby::NetworkSetup& setup,
                               const network_series::NetworkSeries& series) {
  const std::optional<std::vector<TeamPoolRow>> teams = collect_team_pool_rows(setup);
  if (!teams) {
    state.rows.clear();
    return;
  }
  std::vector<RosterRow> rows;
  rows.reserve(teams->size());
  for (const TeamPoolRow& team : *teams) {
    RosterRow row{team.name, team.difficulty, std::nullopt};
    if (!series.incomplete) {
      const auto entry = std::find_if(series.victories.begin(), series.victories.end(),
                                      [&](const network_series::SeriesVictory& each) { return each.team.record == team.record; });
      row.victories = entry == series.victories.end() ? std::uint8_t{0} : entry->wins;
    }
    rows.push_back(std::move(row));
  }
  state.rows = std::move(rows);
  if (state.selected_row && *state.selected_row >= state.rows.size()) state.selected_row.reset();
}

bool between_round_rank_order(const std::vector<RosterRow>& rows, bool sort_by_victories, std::size_t a,
                              std::size_t b) {
  const RosterRow& first = rows.at(a);
  const RosterRow& second = rows.at(b);
  // std::string compares its chars as unsigned bytes, the byte order of the UTF-8 forms.
  const bool by_name = first.name < second.name;
  if (!sort_by_victories) return by_name;
  if (first.victories.has_value() != second.victories.has_value()) return first.victories.has_value();
  if (first.victories && *first.victories != *second.victories) return *first.victories > *second.victories;
  return by_name;
}

SeriesChampionView network_series_champion(const network_series::NetworkSeries& series,
                                           const network_lobby::NetworkSetup* setup) {
  if (!series.enabled) return SeriesChampionView{};
  SeriesChampionView view{.has_target = true,
                          .champion_name = std::nullopt,
                          .rounds = series.rounds,
                          .victories_unavailable = series.incomplete,
                          .target = series.target};
  if (!series.series_winner || series.incomplete) return view;
  view.champion_name = std::string(kTeamThatLeftText);
  if (setup == nullptr) return view;
  if (const std::optional<std::vector<TeamPoolRow>> teams = collect_team_pool_rows(*setup)) {
    const auto found = std::find_if(teams->begin(), teams->end(),
                                    [&](const TeamPoolRow& team) { return team.record == series.series_winner->record; });
    if (found != teams->end()) view.champion_name = found->name;
  }
  return view;
}

}  // namespace zk::multiplayer_between_round
