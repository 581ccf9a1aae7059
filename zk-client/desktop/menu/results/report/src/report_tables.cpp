// The report's tables, one builder per tab over the round series' statistics.
#include "zk/menu_results_report/report_tables.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/base/ascii.h"
#include "zk/menu_results_report/report_cells.h"
#include "zk/results_controls/results_control_state.h"

namespace zk::menu_results_report {
namespace {

// Builds the report's tables as plain text rows. A builder first sets the headings and the empty
// text, so that an early return for absent rows, an absent series or a ranking without an answer
// still gives a table that can be drawn. Ranking and choosing leaders is left to the statistics
// object, whose answers carry team ids; these are looked up in the listed teams for names and
// colours. Statistic cells go through report_row_cells, while awards, rounds and supplies format
// their own values.
constexpr float kStatWidth = 7.0F;
constexpr std::size_t kMaxWinnerNameChars = 128;
constexpr std::string_view kNameSeparator = "  \u00B7  ";

// The numbers are indexes into a row's statistic columns, and each pairs with the label at the
// same place in the array below it: column 4 is headed "Kills". Reorder or extend both arrays of a
// group together, and keep every index below 28 or report_row_cells fails its check.
constexpr std::array<std::uint8_t, 5> kCombat{2, 4, 5, 6, 7};
constexpr std::array<std::string_view, 5> kCombatLabels{"Health", "Kills", "Damage", "Own kills",
                                                        "Own damage"};
constexpr std::array<std::uint8_t, 4> kShots{9, 10, 8, 11};
constexpr std::array<std::string_view, 4> kShotsLabels{"Shots", "Missed", "Rope contacts", "Pickups"};
// Column 14, the third entry, is kTimeColumn, so its cells are printed as durations while the
// other four are plain numbers.
constexpr std::array<std::uint8_t, 5> kBest{15, 16, 14, 12, 13};
constexpr std::array<std::string_view, 5> kBestLabels{"Best kills", "Best damage", "Time", "Tool actions",
                                                      "Tool uses"};
constexpr std::array<std::uint8_t, 5> kScores{17, 18, 20, 24, 27};
constexpr std::array<std::string_view, 5> kScoresLabels{"Performance", "Best shot", "Damage score",
                                                        "Damage / shot", "Entertainment"};

// Each rule gives the team flag, the column, the threshold and the label. The order here is the
// order of the rows in the Awards table, and a label may occur twice because the team rules get a
// prefix there.
constexpr std::array<AwardRule, 9> kAwardRules{{
    {false, 17, 1, "Performance"},
    {false, 5, 300, "Damage"},
    {false, 15, 1, "Best shot"},
    {false, 19, 150, "Missed shots and tool uses"},
    {false, 21, 5, "Pickups"},
    {false, 22, 30, "Tool actions"},
    {false, 26, 0, "Time"},
    {true, 22, 50, "Tool actions"},
    {true, 21, 6, "Pickups"},
}};

// The position found here doubles as the row's colour index, so an unlisted team yields none and
// its row has no team colour.
std::optional<std::size_t> listed_position(std::span<const ReportTeam> teams, std::uint64_t id) {
  for (std::size_t i = 0; i < teams.size(); ++i) {
    if (teams[i].id == id) return i;
  }
  return std::nullopt;
}

std::vector<std::uint64_t> team_ids(std::span<const ReportTeam> teams) {
  std::vector<std::uint64_t> ids;
  ids.reserve(teams.size());
  for (const ReportTeam& team : teams) ids.push_back(team.id);
  return ids;
}

// The rows a tumbet award is decided on: each team competes with its best tumbet in the column,
// the first in row order among equal values. A team with an unknown value keeps all its rows, so
// that the leader is not known.
std::vector<app::RoundReportRow> best_tumbets(std::span<const app::RoundReportRow> rows,
                                              std::span<const std::uint64_t> teams, std::size_t column) {
  std::vector<app::RoundReportRow> out;
  out.reserve(teams.size());
  for (const std::uint64_t team : teams) {
    const app::RoundReportRow* best = nullptr;
    bool unknown = false;
    for (const app::RoundReportRow& row : rows) {
      if (row.team_id.value != team) continue;
      // The search goes on after an unknown cell, but its best row is then not used, because the
      // unknown case is tested first below.
      if (row.columns[column].known == 0) unknown = true;
      if (best == nullptr || row.columns[column].value > best->columns[column].value) best = &row;
    }
    if (unknown) {
      for (const app::RoundReportRow& row : rows) {
        if (row.team_id.value == team) out.push_back(row);
      }
    } else if (best != nullptr) {
      // A team without rows adds nothing, so the result can cover fewer teams than were asked for.
      out.push_back(*best);
    }
  }
  return out;
}

std::string count_text(std::int8_t count) {
  // Any negative count means no limit: -1 reads "Unlimited", while 0 reads "0".
  return count < 0 ? std::string("Unlimited") : fmt::format("{}", count);
}

}  // namespace

// The returned spans point at the constant arrays above, which live as long as the program, so a
// group may be kept after the call.
ColumnGroup column_group(std::size_t index) {
  switch (index) {
    case 0:
      return {"Combat", kCombat, kCombatLabels};
    case 1:
      return {"Shots", kShots, kShotsLabels};
    case 2:
      return {"Best", kBest, kBestLabels};
    default:
      return {"Scores", kScores, kScoresLabels};
  }
}

std::string listed_team_name(std::span<const ReportTeam> teams, std::uint64_t id) {
  if (const std::optional<std::size_t> at = listed_position(teams, id)) return teams[*at].name;
  return fmt::format("Team {}", id);
}

ReportTable build_ranking_table(const ReportRows* rows, std::span<const ReportTeam> teams,
                                const app::RoundSeries* series, RankingTab tab, std::size_t group_index,
                                bool order_by_health, const SeriesStatistics& statistics) {
  const ColumnGroup group = column_group(group_index);
  ReportTable table;
  table.empty_text = std::string(kNoStatistics);
  table.columns.push_back({tab == RankingTab::Teams ? "Team" : "Tumbet", std::nullopt, false});
  for (const std::string_view label : group.labels)
    table.columns.push_back({std::string(label), kStatWidth, true});
  if (rows == nullptr) return table;

  std::string caption = tab == RankingTab::Teams ? "Ranked by round wins, kills, then damage"
                        : order_by_health        ? "Ranked by remaining health"
                                                 : "Ranked by kills, then damage";
  // With 3723 seconds the caption ends in "Time 1:02:03"; the running form is used because the
  // table form would add a space before a one-digit hour.
  if (rows->seconds) caption += " \u00B7 Time " + running_duration(*rows->seconds);
  table.caption = std::move(caption);

  if (tab == RankingTab::Teams) {
    std::vector<results_views::StandingsPair> pairs;
    pairs.reserve(teams.size());
    // Tallies count only once the series has a settled rule; until then every team goes into the
    // ranking with 0 wins.
    const bool scored = series != nullptr && series->rule != app::SeriesRule::NotSettled;
    for (const ReportTeam& team : teams) {
      std::int32_t wins = 0;
      if (scored) {
        for (const app::WinTally& tally : series->tallies) {
          if (tally.team_id.value == team.id) wins = tally.wins;
        }
      }
      // Every listed team gets a pair, including one without a tally, which keeps 0 wins.
      pairs.push_back({team.id, wins});
    }
    const std::optional<std::vector<results_views::StandingsRow>> ranked =
        statistics.series_standings_rows(rows->rows, pairs);
    // Without a ranking the table keeps its caption and headings but has no rows, unlike the case
    // of absent statistic rows, which has no caption either.
    if (!ranked) return table;
    for (const results_views::StandingsRow& entry : *ranked) {
      const std::string name = listed_team_name(teams, entry.team_id);
      table.rows.push_back({false, listed_position(teams, entry.team_id),
                            report_row_cells(name, group.columns, entry.columns)});
    }
    return table;
  }

  const std::vector<std::uint64_t> ids = team_ids(teams);
  const std::optional<std::vector<app::RoundReportRow>> ranked =
      statistics.rank_members(rows->rows, ids, !order_by_health);
  if (!ranked) return table;
  for (const app::RoundReportRow& member : *ranked) {
    const std::string first =
        member.name + std::string(kNameSeparator) + listed_team_name(teams, member.team_id.value);
    table.rows.push_back({false, listed_position(teams, member.team_id.value),
                          report_row_cells(first, group.columns, member.columns)});
  }
  return table;
}

std::span<const AwardRule> award_rules() {
  return kAwardRules;
}

ReportTable build_awards_table(const ReportRows* rows, std::span<const ReportTeam> teams,
                               const SeriesStatistics& statistics) {
  ReportTable table;
  table.columns = {{"Award", 15.0F, false}, {"Winner", std::nullopt, false}, {"Value", kStatWidth, true}};
  // Absent statistics and statistics without a winner get different empty texts, so this case is
  // settled before kNoAwards is set.
  if (rows == nullptr) {
    table.empty_text = std::string(kNoStatistics);
    return table;
  }
  table.empty_text = std::string(kNoAwards);
  const std::vector<std::uint64_t> ids = team_ids(teams);
  for (const AwardRule& rule : kAwardRules) {
    // Tumbet awards are decided on the reduced rows, so two tumbets of one team tied at 8 pickups
    // reach award_leader as a single row and do not compete with each other. Team awards pass the
    // full rows. The reduced vector is a temporary that lives only until this call ends.
    const results_views::AwardLeader leader =
        rule.team
            ? statistics.award_leader(rows->rows, rule.column, true, ids)
            : statistics.award_leader(best_tumbets(rows->rows, ids, rule.column), rule.column, false, ids);
    // The threshold itself does not qualify: with 300 for damage, a leader at 300 is skipped and
    // one at 301 is listed. A shared or unknown lead is skipped as well.
    if (leader.status != results_views::kAwardUnique || leader.value <= rule.threshold) continue;
    // The label "Tool actions" becomes "Team tool actions" for a team rule, which tells it apart
    // from the tumbet award of the same name.
    std::string label = rule.team ? "Team " + base::ascii_lowered(rule.label) : std::string(rule.label);
    std::string winner = listed_team_name(teams, leader.team_id);
    if (!rule.team) {
      // The member number is matched together with the team id. If no row matches, the winner
      // stays the team name alone.
      const auto found = std::ranges::find_if(rows->rows, [&](const app::RoundReportRow& row) {
        return row.team_id.value == leader.team_id && row.member == leader.tumbet_index;
      });
      if (found != rows->rows.end()) winner = found->name + std::string(kNameSeparator) + winner;
    }
    std::string value = rule.column == kTimeColumn || rule.column == kTurnTimeColumn
                            ? running_duration(leader.value)
                            : fmt::format("{}", leader.value);
    table.rows.push_back({false,
                          listed_position(teams, leader.team_id),
                          {std::move(label), std::move(winner), std::move(value)}});
  }
  return table;
}

std::vector<RoundResultRow> round_result_rows(const app::RoundSeries& series,
                                              std::span<const ReportTeam> teams) {
  std::vector<RoundResultRow> out;
  // The limit applies only to the memory reserved; the loop below still gives one row for every
  // round in the series.
  out.reserve(std::min(series.rounds.size(), app::kMaxRetainedRounds));
  for (std::size_t i = 0; i < series.rounds.size(); ++i) {
    const app::RetainedRound& round = series.rounds[i];
    std::string result;
    if (round.outcome == app::kOutcomeWinner) {
      // Only a listed name is cut to 128 characters; the "Team 7" form for an unlisted id is short
      // already.
      std::string name = listed_position(teams, round.winner.value)
                             ? results_controls::first_characters(listed_team_name(teams, round.winner.value),
                                                                  kMaxWinnerNameChars)
                             : listed_team_name(teams, round.winner.value);
      result = "Winner: " + name;
    } else if (round.outcome == app::kOutcomeDraw) {
      result = "Draw";
    } else {
      result = "Round complete \u00B7 outcome unavailable";
    }
    out.push_back({i + 1, std::move(result), round.resolved_seed});
  }
  return out;
}

ReportTable build_rounds_table(const app::RoundSeries* series, std::span<const ReportTeam> teams,
                               std::optional<std::string_view> caption) {
  ReportTable table;
  table.columns = {{"Round", 5.0F, false}, {"Result", std::nullopt, false}, {"Seed", 9.0F, true}};
  table.empty_text = std::string(kNoRounds);
  if (caption) table.caption = std::string(*caption);
  // The caption is set before this return, so it is shown even when there is no series.
  if (series == nullptr) return table;
  // The rows are a temporary that the loop keeps alive, so their result texts can be moved out.
  for (RoundResultRow& row : round_result_rows(*series, teams)) {
    table.rows.push_back(
        {false,
         std::nullopt,
         {fmt::format("{}", row.number), std::move(row.result), fmt::format("{}", row.seed)}});
  }
  return table;
}

std::string series_victories_text(const SeriesSummary& summary) {
  // A known winner comes first, so it is named even when this machine missed rounds. The singular
  // form for 1 win is separate; 3 gives "First to 3 wins takes the series".
  if (summary.winner) return *summary.winner + " wins the series";
  if (summary.missed_rounds) return "Series victories are unavailable here: you missed some of its rounds";
  if (summary.wins_needed == 1) return "First to 1 win takes the series";
  return fmt::format("First to {} wins takes the series", summary.wins_needed);
}

ReportTable build_supplies_table(const SupplyPreview& preview, bool show_next_round) {
  ReportTable table;
  table.columns = {{"Weapon", std::nullopt, false}, {"Remaining", 8.0F, true}};
  if (show_next_round) table.columns.push_back({"Next round", 8.0F, true});
  table.empty_text = std::string(kNoWeapons);
  table.caption = fmt::format("Stockpiling {} \u00B7 Crates {}% \u00B7 Secret weapons {}",
                              preview.stockpiling ? "on" : "off", preview.crate_percent,
                              preview.secret_weapons ? "on" : "off");
  for (const SupplyTeam& team : preview.teams) {
    // The heading is added before the weapons are looked at, so a team with nothing to list still
    // appears by name.
    table.rows.push_back({true, std::nullopt, {team.name}});
    for (std::size_t w = 0; w < kCatalogueWeapons; ++w) {
      const bool next = team.next_round[w] != 0;
      // A weapon is listed when either count is known and not zero. Remaining 0 with 2 next round
      // stays, 0 with 0 is left out, and an unlimited -1 stays. An unknown remaining count cannot
      // keep a weapon by itself.
      if (!next && !(team.remaining_known && team.remaining[w] != 0)) continue;
      ReportRow row{false,
                    std::nullopt,
                    {preview.weapon_names[w],
                     team.remaining_known ? count_text(team.remaining[w]) : std::string(kUnknownMark)}};
      // This cell follows the same flag as the "Next round" heading above, so weapon rows have as
      // many cells as there are columns.
      if (show_next_round) row.cells.push_back(count_text(team.next_round[w]));
      table.rows.push_back(std::move(row));
    }
  }
  return table;
}

}  // namespace zk::menu_results_report
