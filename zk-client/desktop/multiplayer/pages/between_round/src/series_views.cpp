// The series views over the shared Setup's team records and the series kept for the room.
#include "zk/multiplayer_between_round/series_views.h"

#include <algorithm>

#include "zk/app/round_series.h"
#include "zk/formats/team_record.h"

namespace zk::multiplayer_between_round {
namespace {

// Four bytes are read from here, 384 to 387, so a record has to be at least 388 bytes long.
constexpr std::size_t kDifficultyOffset = 384;

// Reads the word as little-endian whatever the machine's own order: bytes 50, 0, 0, 0 give 50, and
// four bytes of 255 give -1. Each byte is widened to unsigned 32 bits first, so shifting a high
// byte by 24 can't run into a sign bit.
[[nodiscard]] std::int32_t difficulty_of(const network_series::TeamRecordBytes& record) {
  const std::uint32_t word =
      std::uint32_t{record[kDifficultyOffset]} | std::uint32_t{record[kDifficultyOffset + 1]} << 8 |
      std::uint32_t{record[kDifficultyOffset + 2]} << 16 | std::uint32_t{record[kDifficultyOffset + 3]} << 24;
  return static_cast<std::int32_t>(word);
}

// The Setup is the local setup the round was played from: the same team records (or none on both
// sides) and the same six slots.
[[nodiscard]] bool matches_local_setup(const RoundOutcomeSource& source,
                                       const network_lobby::NetworkSetup& setup) {
  if (source.team_pool == nullptr || !setup.team_pool) {
    if (source.team_pool != nullptr || setup.team_pool) return false;
  } else if (!std::ranges::equal(source.team_pool->bytes(), *setup.team_pool)) {
    return false;
  }
  // Slots are compared in order, empty ones included, so the same teams placed in other slots
  // don't match.
  return std::ranges::equal(source.team_slots, setup.team_selection);
}

// The defaults mean a round not played to a number of wins.
struct RoundTarget {
  bool first_to = false;
  std::uint8_t target = 0;
};

// Dereferences round_series, so the caller has to rule out null first. The local series' rule
// comes before the room's, which is asked only when the local one has no rule.
[[nodiscard]] RoundTarget round_target(const RoundOutcomeSource& source) {
  const app::SeriesOutcome outcome = app::series_outcome(*source.round_series);
  switch (outcome.kind) {
    case app::SeriesOutcome::Kind::FirstToTarget:
      return {true, outcome.target};
    case app::SeriesOutcome::Kind::FirstToTwo:
      return {true, 2};
    case app::SeriesOutcome::Kind::OneWin:
      return {};
    case app::SeriesOutcome::Kind::NoRule:
      break;
  }
  // A network round leaves the local series without a rule; the room's series was begun with the
  // wins target it is played for.
  if (source.room_series == nullptr) return {};
  return {source.room_series->enabled, source.room_series->target};
}

}  // namespace

// Gives one row per filled slot, in slot order with the gaps closed: a selection of 0, -1, 2 makes
// rows 0 and 1 from records 0 and 2. One bad team voids the whole list, while a selection with no
// filled slot gives an empty list and not nullopt.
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
    // A name that can't be converted becomes empty and is turned away by the same check as a blank
    // one.
    row.name = formats::team_name_utf8(*record).value_or(std::string{});
    row.difficulty = difficulty_of(row.record);
    if (row.name.empty()) return std::nullopt;
    // Two slots pointing at the same record fail here too, since they share a name. The comparison
    // is exact, so "Red" and "red" may both appear.
    if (std::any_of(rows.begin(), rows.end(),
                    [&](const TeamPoolRow& other) { return other.name == row.name; }))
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
      // Wins are matched on the whole record and not on the name, so a team with any byte changed
      // counts as another team and shows 0.
      const auto entry = std::find_if(
          series.victories.begin(), series.victories.end(),
          [&](const network_series::SeriesVictory& each) { return each.team.record == team.record; });
      row.victories = entry == series.victories.end() ? std::uint8_t{0} : entry->wins;
    }
    rows.push_back(std::move(row));
  }
  state.rows = std::move(rows);
  // The selection is kept by index: with row 2 selected, three new rows keep it and two drop it.
  if (state.selected_row && *state.selected_row >= state.rows.size()) state.selected_row.reset();
}

// Usable as a sort comparison over row indices; at() throws on an index outside the rows. By
// victories, Red with 2 comes before Blue and Green with 0 each, and those two fall back to name
// order.
bool between_round_rank_order(const std::vector<RosterRow>& rows, bool sort_by_victories, std::size_t a,
                              std::size_t b) {
  const RosterRow& first = rows.at(a);
  const RosterRow& second = rows.at(b);
  // std::string compares its chars as unsigned bytes, the byte order of the UTF-8 forms.
  const bool by_name = first.name < second.name;
  if (!sort_by_victories) return by_name;
  // Rows with unknown victories go last. Settling this first also means that on the next line
  // second has a value whenever first does.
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
  // Set before the lookup, so a missing Setup, an unreadable pool or a winner no longer among the
  // teams all leave this text standing.
  view.champion_name = std::string(kTeamThatLeftText);
  if (setup == nullptr) return view;
  if (const std::optional<std::vector<TeamPoolRow>> teams = collect_team_pool_rows(*setup)) {
    const auto found = std::find_if(teams->begin(), teams->end(), [&](const TeamPoolRow& team) {
      return team.record == series.series_winner->record;
    });
    if (found != teams->end()) view.champion_name = found->name;
  }
  return view;
}

// Returns an outcome only when the last local round can be tied to this Setup; a mismatch anywhere
// gives nullopt, not a partial result.
std::optional<RoundOutcome> network_round_outcome(const RoundOutcomeSource& source,
                                                  const network_lobby::NetworkSetup& setup) {
  if (!source.results_shown || source.round_series == nullptr || source.round_series->rounds.empty())
    return std::nullopt;
  const std::optional<std::vector<TeamPoolRow>> rows = collect_team_pool_rows(setup);
  if (!rows || !matches_local_setup(source, setup)) return std::nullopt;
  const app::RetainedRound& round = source.round_series->rounds.back();
  // The loop below pairs teams by position, retained team i with row i, so the counts have to
  // agree before it indexes.
  if (round.setup.teams.size() != rows->size()) return std::nullopt;

  RoundOutcome outcome;
  outcome.teams.reserve(rows->size());
  for (std::size_t i = 0; i < rows->size(); ++i)
    outcome.teams.push_back(RoundTeam{round.setup.teams[i].team_id.value,
                                      network_series::SeriesTeam{(*rows)[i].record, (*rows)[i].name}});
  if (round.outcome == app::kOutcomeWinner) {
    // The round names its winner by team id, so the id is looked up among the pairs to get the
    // record and name. A draw leaves winner unset, and any other outcome gives no result.
    const auto winner = std::ranges::find(outcome.teams, round.winner.value, &RoundTeam::team_id);
    if (winner == outcome.teams.end()) return std::nullopt;
    outcome.winner = winner->team;
  } else if (round.outcome != app::kOutcomeDraw) {
    return std::nullopt;
  }
  const RoundTarget target = round_target(source);
  outcome.first_to = target.first_to;
  outcome.target = target.target;
  return outcome;
}

}  // namespace zk::multiplayer_between_round
