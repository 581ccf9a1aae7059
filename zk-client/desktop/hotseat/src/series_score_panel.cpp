// The round details panel: one column of labels, each item read afresh from the desktop, the
// hotseat state and the round series in every frame.
#include "zk/hotseat/series_score_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/app/app_state.h"
#include "zk/font_roles/font_roles.h"
#include "zk/hotseat/hotseat_state.h"
#include "zk/hotseat_panels/match_captions.h"
#include "zk/results_views/round_supplies_view.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::hotseat {

namespace {

using results_views::ObservedTeamName;

// The supplies view reads the round series' preview over this desktop through the services.
class PanelSupplies final : public results_views::SupplyPreviewSource {
 public:
  // Borrows both references, so it must not outlive the call that builds it; series_score_panel
  // keeps it on the stack for one frame.
  PanelSupplies(const shell::DesktopState& desktop, const HotseatServices& services)
      : desktop_(desktop), services_(services) {}
  [[nodiscard]] results_views::SupplyPreview stockpile_supply_preview() const override {
    return services_.stockpile_supply_preview(desktop_);
  }
  [[nodiscard]] bool results_page() const override { return desktop_.page() == shell::ShellPage::Results; }

 private:
  const shell::DesktopState& desktop_;
  const HotseatServices& services_;
};

std::vector<ObservedTeamName> team_names(const runtime::TurnHud* hud) {
  std::vector<ObservedTeamName> names;
  // No turn HUD gives an empty list rather than an error: the panel still draws, and
  // round_summary_lines then names each winner by its bare id.
  if (hud == nullptr) return names;
  names.reserve(hud->team_rows.size());
  for (const runtime::HudTeamRow& row : hud->team_rows) names.push_back({row.team, row.name});
  return names;
}

// Changes the accessibility node of a widget already placed, found by the response's id, so the
// label has to be drawn in this region's context first. Polite lets a screen reader finish
// speaking before it announces the change.
void mark_polite(ui::Ui& region, const ui::Response& response) {
  ui::update_widget_node(region.context(), response.id,
                         [](ui::AccessNode& node) { node.live = ui::LiveRegion::Polite; });
}

// The sentences of the results font roles that fell back, in role order, joined by one space; two
// roles that fell back to the same face say so once.
std::optional<std::string> typography_notice() {
  std::vector<std::optional<std::string>> sentences;
  for (const font_roles::ResolvedFrontendFont& role : font_roles::results_font_roles())
    sentences.push_back(role.diagnostic);
  return typography_notice_text(sentences);
}

}  // namespace

// Joins the present sentences in their given order, or returns nullopt if nothing is left: {"A.",
// none, "A.", "B."} becomes "A. B.".
std::optional<std::string> typography_notice_text(std::span<const std::optional<std::string>> sentences) {
  std::string joined;
  for (const std::optional<std::string>& sentence : sentences) {
    // The test is for a substring of the text so far, so an exact repeat is dropped, and so is an
    // empty sentence, which find reports at position 0.
    if (!sentence || joined.find(*sentence) != std::string::npos) continue;
    if (!joined.empty()) joined.push_back(' ');
    joined += *sentence;
  }
  if (joined.empty()) return std::nullopt;
  return font_roles::truncate_diagnostic(std::move(joined));
}

namespace {

// The wins a team must reach under the series' rule; none for a rule without scoring.
std::optional<std::int32_t> wins_target(const app::RoundSeries& series) {
  switch (series.rule) {
    case app::SeriesRule::FirstToTwo:
      return 2;
    case app::SeriesRule::FirstToTarget:
      return series.target;
    case app::SeriesRule::OneWin:
      return 1;
    // Leaves the switch for the nullopt below, which series_scoring_heading and
    // series_score_winner both read as a series that is not scored. With no default label, a
    // compiler with switch warnings on points out a rule that is in the enum but not here.
    case app::SeriesRule::NotSettled:
      break;
  }
  return std::nullopt;
}

void draw_scoring(ui::Ui& region, const app::RoundSeries& series, std::span<const ObservedTeamName> names) {
  const std::optional<std::string> heading = series_scoring_heading(series);
  // A missing heading means that wins_target found no target, so the tallies are left out too, and
  // series_score_winner would have nothing to return.
  if (!heading) {
    (void)ui::text_label(region, std::string(kUnscoredHistoryText));
    return;
  }
  (void)ui::text_label(region, *heading);
  for (const app::WinTally& tally : series.tallies) {
    (void)ui::text_label(
        region, fmt::format("{} \u00B7 Series wins: {}",
                            results_views::observed_team_name(tally.team_id.value, names), tally.wins));
  }
  if (const std::optional<app::TeamId> winner = series_score_winner(series)) {
    ui::WidgetText text = ui::widget_text_from_string(
        fmt::format("Series winner: {}", results_views::observed_team_name(winner->value, names)));
    text.size = kSeriesWinnerTextSize;
    mark_polite(region, ui::ui_label(region, std::move(text), 255));
  }
}

void draw_accounting(ui::Ui& region, const app::RoundSeries& series, const HotseatServices& services,
                     std::span<const ObservedTeamName> names) {
  const std::optional<std::vector<app::TumbetStatisticsRow>> summed =
      services.competition_series().sum_series_tumbet_statistics(series);
  // A missing sum is reported only when there are rounds to add up; a series without completed
  // rounds shows nothing here.
  if (!summed) {
    if (!series.rounds.empty()) (void)ui::text_label(region, std::string(kAccountingUnavailableText));
    return;
  }
  (void)ui::text_label(region, std::string(results_views::kAccumulatedHeading));
  results_views::observed_statistics_view(region, results_views::ObservedScope::accumulated_rounds(), *summed,
                                          names);
}

// The summary and seed appear for each round, while health and statistics are left out without a
// message when the round has none. The round's number goes to the statistics view as its scope,
// which sets it apart from the accumulated one.
void draw_rounds(ui::Ui& region, const app::RoundSeries& series, std::span<const ObservedTeamName> names) {
  (void)ui::text_label(region, fmt::format("Completed rounds: {}", series.rounds.size()));
  for (const RoundSummaryLine& line : round_summary_lines(series, names)) {
    (void)ui::text_label(region,
                         fmt::format("Round {}: {} \u00B7 Seed {}", line.round, line.summary, line.seed));
    if (line.health) {
      for (const app::HealthObservation& seen : *line.health) {
        (void)ui::text_label(
            region, fmt::format("{} \u00B7 Remaining health: {}",
                                results_views::observed_team_name(seen.team_id.value, names), seen.health));
      }
    }
    if (line.statistics) {
      results_views::observed_statistics_view(region, results_views::ObservedScope::single_round(line.round),
                                              *line.statistics, names);
    }
  }
}

}  // namespace

std::vector<RoundSummaryLine> round_summary_lines(const app::RoundSeries& series,
                                                  std::span<const ObservedTeamName> names) {
  std::vector<RoundSummaryLine> lines;
  lines.reserve(series.rounds.size());
  std::uint64_t number = 0;
  for (const app::RetainedRound& round : series.rounds) {
    RoundSummaryLine line;
    // Rounds are numbered from 1 by their position in the series: the first retained round is 1,
    // the third is 3.
    line.round = ++number;
    if (round.outcome == app::kOutcomeWinner) {
      line.summary = fmt::format("Winner: {}", results_views::observed_team_name(round.winner.value, names));
      // A winner without a listed name is named by its id alone.
      const bool listed = std::ranges::any_of(
          names, [&](const ObservedTeamName& pair) { return pair.team_id == round.winner.value; });
      // Overwrites whatever observed_team_name produced for an unlisted id: winner 3, with names
      // for teams 1 and 2 only, gives "Winner: 3".
      if (!listed) line.summary = fmt::format("Winner: {}", round.winner.value);
    } else if (round.outcome == app::kOutcomeDraw) {
      line.summary = "Draw";
    } else {
      // Any other outcome still yields a line, so the numbering stays in step with the count of
      // completed rounds.
      line.summary = std::string(kOutcomeUnavailableText);
    }
    line.seed = round.resolved_seed;
    line.health = round.health;
    line.statistics = round.statistics;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<std::string> series_scoring_heading(const app::RoundSeries& series) {
  // OneWin has to be tested before the target: wins_target returns 1 for it, which would otherwise
  // produce "Series: first to 1 win" in place of the mission heading.
  if (series.rule == app::SeriesRule::OneWin) return std::string(kMissionHeadingText);
  const std::optional<std::int32_t> target = wins_target(series);
  if (!target) return std::nullopt;
  return fmt::format("Series: first to {} {}", *target, *target == 1 ? "win" : "wins");
}

std::optional<app::TeamId> series_score_winner(const app::RoundSeries& series) {
  const std::optional<std::int32_t> target = wins_target(series);
  if (!target) return std::nullopt;
  for (const app::WinTally& tally : series.tallies) {
    // Passing the target counts as well as reaching it: with a target of 2, tallies of 1 and 2
    // wins pick the second team. If several teams qualify, the first in tally order is returned.
    if (tally.wins >= *target) return tally.team_id;
  }
  return std::nullopt;
}

void series_score_panel(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                        ui::Ui& region, const SeriesScoreArgs& args) {
  const std::vector<ObservedTeamName> names = team_names(args.hud);

  if (const std::optional<std::string> notice = typography_notice()) {
    const ui::Response shown = ui::text_label(region, *notice);
    // The update needs the id that drawing the label returned. The node's label becomes a fixed
    // status name and the sentence moves to its value, so the status can be found whatever the
    // notice says.
    ui::update_widget_node(region.context(), shown.id, [&](ui::AccessNode& node) {
      node.label = std::string(kTypographyStatusLabel);
      node.value = *notice;
    });
  }
  if (!args.match_finished && args.action_replays) args.action_replays(region);
  if (!hotseat.statistics.notice.empty())
    mark_polite(region, ui::text_label(region, hotseat.statistics.notice));
  if (hotseat.statistics.pending && !hotseat.statistics.pending->rows.empty()) {
    ui::UiBuilder builder;
    builder.disabled = desktop.data_job_running();
    ui::Ui row = ui::ui_new_child(region, builder);
    ui::ButtonParams params;
    params.text = ui::widget_text_from_str(kRetrySavingStatisticsText);
    const ui::Response retry = ui::ui_button(row, std::move(params));
    (void)ui::ui_region_response(row);
    // The child row is laid out apart from its parent, so its used size is claimed here; otherwise
    // the widgets that follow would be placed over the button.
    const ui::Rect used = row.used_rect();
    (void)ui::ui_allocate_space(region, used.width(), used.height());
    if (retry.clicked && !desktop.data_job_running())
      services.save_team_statistics(desktop, hotseat.statistics);
  }

  const PanelSupplies supplies(desktop, services);
  results_views::round_supplies_view(region, supplies);

  const std::optional<app::RoundSeries>& series = desktop.shell().app->state().series;
  // Without a series the scoring, accounting and round sections are skipped, while the supplies
  // above and the captions below do not depend on one.
  if (series) {
    draw_scoring(region, *series, names);
    draw_accounting(region, *series, services, names);
    draw_rounds(region, *series, names);
  }
  if (const auto& running = desktop.match_fields().running_match)
    hotseat_panels::match_captions_panel(running->caption_log, region);
}

}  // namespace zk::hotseat
