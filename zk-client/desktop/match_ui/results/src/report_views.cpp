// The report page's plain stand-ins for its texts and views, and the context's helpers: the series
// winner test and the display name of a team.

#include <fmt/format.h>

#include <algorithm>

#include "zk/app/round_series.h"
#include "zk/match_results/report_page.h"
#include "zk/results_controls/results_control_state.h"
#include "zk/results_views/report_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"

namespace zk::match_results {

namespace {

// Fills the report's text templates and paints a plain list of teams. A template comes from the
// imported table, then the base table, then the built-in wording, and its placeholders are
// replaced from the context. The leader and winner lookups feed those placeholders, and both get
// their names through the same length-limited team lookup. Nothing is kept between calls.
constexpr std::size_t kMaxTeamNameChars = 128;
constexpr float kStandInRowHeight = 20.0F;

// The search resumes behind the inserted value, so a value that itself contains the placeholder
// cannot cause an endless loop.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// An empty imported text counts as missing and falls through to the base table. An empty base text
// is returned as it is, so the built-in wording is used only when the base table lacks the id.
std::optional<std::string> table_text(const FrontendResources* resources, std::uint16_t id) {
  if (resources == nullptr) return std::nullopt;
  if (resources->strings.imported) {
    if (const auto found = resources->strings.imported->find(id);
        found != resources->strings.imported->end() && !found->second.empty())
      return found->second;
  }
  if (const auto found = resources->strings.base.find(id); found != resources->strings.base.end())
    return found->second;
  return std::nullopt;
}

}  // namespace

bool series_has_winner(const app::RoundSeries* series) {
  return series != nullptr && app::series_winner(*series).has_value();
}

std::string team_display_name(const ResultsPageContext& context, std::uint64_t id) {
  for (const results_views::ReportTeam& team : context.teams)
    if (team.id == id) return results_controls::first_characters(team.name, kMaxTeamNameChars);
  // A winner or tally whose team is not in the context still gets a readable name, such as "Team
  // 7" for id 7.
  return fmt::format("Team {}", id);
}

std::string ReportViews::expand_report_string(const ResultsPageContext& context,
                                              const FrontendResources* resources, std::uint16_t id,
                                              std::string_view builtin) const {
  std::string text = table_text(resources, id).value_or(std::string(builtin));
  // A match without a series counts as its own first round.
  const std::size_t rounds = context.series == nullptr ? 1 : context.series->rounds.size();
  const std::vector<std::string> leaders = series_leader_names(context);
  replace_all(text, "%Round%", fmt::format("{}", rounds));
  // A tie leaves the placeholder empty rather than naming one of the leaders.
  replace_all(text, "%Leader%", leaders.size() == 1 ? leaders.front() : std::string());
  replace_all(text, "%Winner%", winner_name(context));
  return text;
}

// Returns each team that shares the highest win count: wins of 2 and 1 give one name, 1 and 1 give
// both. Callers test for a size of one to find a unique leader.
std::vector<std::string> ReportViews::series_leader_names(const ResultsPageContext& context) const {
  std::vector<std::string> names;
  if (context.series == nullptr || context.series->tallies.empty()) return names;
  std::int32_t most = context.series->tallies.front().wins;
  for (const app::WinTally& tally : context.series->tallies) most = std::max(most, tally.wins);
  for (const app::WinTally& tally : context.series->tallies)
    if (tally.wins == most) names.push_back(team_display_name(context, tally.team_id.value));
  return names;
}

// The series winner goes before the winner of the round, so the two may differ when a decided
// series is shown. Without either the result is empty.
std::string ReportViews::winner_name(const ResultsPageContext& context) const {
  if (context.series != nullptr) {
    if (const std::optional<app::TeamId> winner = app::series_winner(*context.series))
      return team_display_name(context, winner->value);
  }
  if (context.winner) return team_display_name(context, *context.winner);
  return {};
}

void ReportViews::results_summary_view(ui::Ui& ui, const ResultsPageContext& context, ui::Vec2 origin,
                                       float width, ReportViewState& /*state*/,
                                       const FrontendResources* /*resources*/) const {
  // The origin is the page top, so the rows begin below the space of the heading, which is not
  // drawn here.
  float y = origin.y + kHeadingHeight;
  for (const results_views::ReportTeam& team : context.teams) {
    const ui::Rect row{{origin.x, y}, {origin.x + width, y + kStandInRowHeight}};
    (void)results_views::report_text(ui, results_views::kRoleTable, row,
                                     fmt::format("{}: {}", team_display_name(context, team.id), team.health),
                                     results_views::kReportBlack);
    y += kStandInRowHeight;
  }
}

}  // namespace zk::match_results
