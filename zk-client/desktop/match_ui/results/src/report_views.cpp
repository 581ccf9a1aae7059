// The report page's plain stand-ins for its texts and views, and the context's helpers: the series
// winner test and the display name of a team.

#include <fmt/format.h>

#include <algorithm>

#include "rect_ops.h"
#include "zk/app/round_series.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/match_results/report_page.h"
#include "zk/results_controls/results_control_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::match_results {

namespace {

using detail::intersect;
using detail::offset;

constexpr std::size_t kMaxTeamNameChars = 128;
constexpr float kStandInStripHeight = 24.0F;
constexpr float kStandInContentHeight = 150.0F;
constexpr float kStandInRowHeight = 20.0F;

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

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
  for (const ResultsTeam& team : context.teams)
    if (team.id == id) return results_controls::first_characters(team.name, kMaxTeamNameChars);
  return fmt::format("Team {}", id);
}

std::string ReportViews::expand_report_string(const ResultsPageContext& context,
                                              const FrontendResources* resources, std::uint16_t id,
                                              std::string_view builtin) const {
  std::string text = table_text(resources, id).value_or(std::string(builtin));
  const std::size_t rounds = context.series == nullptr ? 1 : context.series->rounds.size();
  const std::vector<std::string> leaders = series_leader_names(context);
  replace_all(text, "%Round%", fmt::format("{}", rounds));
  replace_all(text, "%Leader%", leaders.size() == 1 ? leaders.front() : std::string());
  replace_all(text, "%Winner%", winner_name(context));
  return text;
}

std::vector<std::string> ReportViews::series_leader_names(const ResultsPageContext& context) const {
  std::vector<std::string> names;
  if (context.series == nullptr || context.series->tallies.empty()) return names;
  std::int32_t most = context.series->tallies.front().wins;
  for (const app::WinTally& tally : context.series->tallies) most = std::max(most, tally.wins);
  for (const app::WinTally& tally : context.series->tallies)
    if (tally.wins == most) names.push_back(team_display_name(context, tally.team_id.value));
  return names;
}

std::string ReportViews::winner_name(const ResultsPageContext& context) const {
  if (context.series != nullptr) {
    if (const std::optional<app::TeamId> winner = app::series_winner(*context.series))
      return team_display_name(context, winner->value);
  }
  if (context.winning_team) return team_display_name(context, *context.winning_team);
  return {};
}

ui::Response ReportViews::report_text(ui::Ui& ui, const ui::Rect& rect, std::string_view text,
                                      std::uint8_t font_role, ui::Color32 colour) const {
  const auto& roles = font_roles::results_font_roles();
  const ui::FontId font = roles[std::min<std::size_t>(font_role, roles.size() - 1)].font;
  const ui::WidgetId id = ui::ui_take_auto_id(ui);
  ui::Response response = ui::ui_interact(ui, rect, id, ui::kSenseNone);
  const ui::Painter painter = ui::make_painter(ui.context(), ui.layer(), intersect(rect, ui.clip_rect()));
  (void)dialog_geometry::paint_text(painter, rect.center(), dialog_geometry::kAlignCentre, text, font,
                                    colour);
  ui::ControlInfo info;
  info.label = std::string(text);
  info.value_text = std::string(text);
  ui::describe_widget_node(ui.context(), id, rect, std::move(info));
  return response;
}

float ReportViews::view_strip_height() const {
  return kStandInStripHeight;
}

float ReportViews::report_content_height(const ResultsPageContext& /*context*/, ReportView /*view*/) const {
  return kStandInContentHeight;
}

void ReportViews::results_summary_view(ui::Ui& ui, const ResultsPageContext& context, ui::Vec2 origin,
                                       float width, ReportViewState& /*state*/,
                                       const FrontendResources* /*resources*/) const {
  float y = origin.y + kHeadingHeight;
  for (const ResultsTeam& team : context.teams) {
    const ui::Rect row{{origin.x, y}, {origin.x + width, y + kStandInRowHeight}};
    (void)report_text(ui, row, fmt::format("{}: {}", team_display_name(context, team.id), team.health), 3,
                      ui::Color32::rgba(0, 0, 0, 255));
    y += kStandInRowHeight;
  }
}

void ReportViews::report_view_switching(ui::Ui& /*ui*/, ui::Vec2 /*at*/, float /*width*/,
                                        ReportViewState& /*state*/, bool /*award_tabs*/,
                                        bool /*awards_enabled*/, ReportKind /*default_kind*/) const {}

}  // namespace zk::match_results
