// The round outcome page: the outcome card with the teams' health and wins, the "What next?" card
// with the continuations, and the hand-over of the chosen continuation through the results control.
#include "zk/menu_results/round_outcome_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "results_paint.h"
#include "zk/base/decimal_seed.h"
#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_results {
namespace {

using detail::body_galley;
using detail::fresh_focus;
using detail::kBrown;
using detail::kCrimson;
using detail::kInk;
using detail::paint_galley;

using menu::MenuFrame;
using results_controls::ResultsControlState;
using ui::Color32;
using ui::Rect;
using ui::Vec2;
namespace phases = results_controls::phases;

// Draws the page shown after a finished round and turns the frame's clicks and keys into at most
// one continuation for the desktop. Each frame it loads the results control from the UI context,
// works out why a new round may be blocked, and stores the control back before drawing. It then
// draws either the full report alone or the outcome and "What next?" cards. The buttons only fill
// in a local choice; at the end the control is loaded again, and the choice is handed on if no
// request is under way. The new phase is stored before the desktop is called.
constexpr Color32 kWinnerBand = Color32::rgba(255, 207, 63, 115);
constexpr Color32 kOddBand = Color32::rgba(226, 198, 106, 89);
constexpr std::string_view kUnknownWins = "\u2014";

// The frame's single outcome. Later controls overwrite earlier ones, and Back beats the rest.
enum class Choice : std::uint8_t { None, NextRound, RematchSameSeed, RematchWithSeed, Back };

// One team as drawn. `wins` stays empty when no standing matches the team, which is not the same
// as zero wins: it is drawn as a dash, and if no row has wins the whole column is left out.
struct TableRow {
  std::string name{};
  std::optional<std::int32_t> wins{};
  std::int32_t health = 0;
  bool winner = false;
};

// Completed counts as busy as well as the two pending phases, so nothing more can be chosen once
// the page has been left. Idle and failed controls are not busy, which is what allows another try
// after a failure.
bool busy(const results_controls::ResultsControlPhase& phase) {
  return std::holds_alternative<phases::RematchPending>(phase) ||
         std::holds_alternative<phases::NextRoundPending>(phase) ||
         std::holds_alternative<phases::Completed>(phase);
}

// The view borrows from the rows, so they must outlive it. With duplicate ids the first row is
// taken.
std::optional<std::string_view> row_name(std::span<const ReportTeam> rows, std::uint64_t id) {
  for (const ReportTeam& row : rows) {
    if (row.id == id) return row.name;
  }
  return std::nullopt;
}

// The wins that decide the series, or 0 when nothing can decide it. A FirstToTarget series passes
// its own target through unchecked, so callers must treat every value of zero or less as "no
// target".
std::int32_t decided_target(const app::RoundSeries& series) {
  switch (series.rule) {
    case app::SeriesRule::FirstToTwo:
      return 2;
    case app::SeriesRule::FirstToTarget:
      return series.target;
    case app::SeriesRule::OneWin:
      return 1;
    case app::SeriesRule::NotSettled:
      break;
  }
  return 0;
}

// The standings of a local series: none for a series without a scoring mode.
std::optional<std::vector<Standing>> local_standings(const app::RoundSeries& series) {
  // No value means wins are not counted at all, while an empty list means a scored series without
  // tallies.
  if (series.rule == app::SeriesRule::NotSettled) return std::nullopt;
  std::vector<Standing> standings;
  standings.reserve(series.tallies.size());
  for (const app::WinTally& tally : series.tallies) standings.push_back({tally.team_id.value, tally.wins});
  return standings;
}

// A disabled continuation that is chosen says why once.
void refuse_if_chosen(MenuFrame& frame, const menu::MenuItemResponse& response, std::string_view block) {
  // Needs a disabled item that also has the focus. The pointer is tested first, so a frame with
  // both a click and a confirm shows one notice and adds one cue here.
  if (response.enabled || !response.focused) return;
  if (response.pointer_fraction) {
    frame.cues.push_back(menu::kCueRefused);
    menu::show_menu_notice(frame.motion, frame.notice, "Can't continue", std::string(block));
  } else if (frame.focus.actions.confirm) {
    // The kit has queued the refusal cue for the confirm key already.
    menu::show_menu_notice(frame.motion, frame.notice, "Can't continue", std::string(block));
  }
}

}  // namespace

// True once some team has reached the target. With a target of 2, tallies of 1 and 2 are decided,
// while 1 and 1, or no tallies, are not.
bool series_decided(const app::RoundSeries& series) {
  const std::int32_t target = decided_target(series);
  // Without this return a target of 0 would count every team as a winner, since 0 wins already
  // reaches it.
  if (target <= 0) return false;
  return std::ranges::any_of(series.tallies,
                             [&](const app::WinTally& tally) { return tally.wins >= target; });
}

// The first reason that applies is the one shown, so the order of the tests is their priority. No
// value means a new round may be prepared. Completed is not a reason here; the page disables its
// buttons for that phase through busy().
std::optional<std::string_view> round_block_message(const BlockFacts& facts) {
  if (facts.phase != nullptr && (std::holds_alternative<phases::RematchPending>(*facts.phase) ||
                                 std::holds_alternative<phases::NextRoundPending>(*facts.phase))) {
    return kPreparingText;
  }
  if (facts.job_running) return "Finish the current resource operation before preparing another round.";
  // A network match always stops here, so the page must not show this text as its notice in that
  // case.
  if (facts.session == OnlineSessionState::Match || !facts.engine_available)
    return "The normal match engine is unavailable. Results are retained.";
  // Has to come before the tests below, which dereference the series.
  if (facts.series == nullptr) return "The completed round history is unavailable. Results are retained.";
  if (series_decided(*facts.series))
    return "The series winner is decided. Return to setup to start a new series.";
  if (facts.series->rounds.size() >= app::kMaxRetainedRounds) return kHistoryFullText;
  return std::nullopt;
}

// Names the winner if there is one, otherwise states the goal. With a target of 3, tallies of 1
// and 2 give "First to 3 wins takes the series"; once Reds has 3 it becomes "Reds wins the
// series". A winner without a row is called "A team".
std::optional<std::string> local_series_line(const app::RoundSeries& series,
                                             std::span<const ReportTeam> rows) {
  const std::int32_t target = decided_target(series);
  if (target <= 0) return std::nullopt;
  for (const app::WinTally& tally : series.tallies) {
    if (tally.wins >= target) {
      return fmt::format("{} wins the series", row_name(rows, tally.team_id.value).value_or("A team"));
    }
  }
  // Stands after the loop so that a decided one-win series still names its winner; undecided, it
  // has no goal worth stating.
  if (series.rule == app::SeriesRule::OneWin) return std::nullopt;
  // Reached by a FirstToTarget series whose target is 1, which needs the singular.
  if (target == 1) return std::string("First to 1 win takes the series");
  return fmt::format("First to {} wins takes the series", target);
}

// The parser's result has two layers, and an empty one at either level is refused, so the double
// dereference only happens with a real number.
std::optional<std::uint32_t> rematch_seed(std::string_view text) {
  const auto parsed = base::parse_decimal_seed(text);
  if (!parsed || !*parsed) return std::nullopt;
  return **parsed;
}

// Runs once for each drawn frame. `references` identifies the round: the control is loaded by it,
// the full report opens only for it, and the continuation request carries it to the desktop.
void round_outcome_page(ResultsDesktop& desktop, ResultsMenuState& results, menu::MenuState& menu,
                        MenuFrame& frame, const Rect& page, const RoundKey& references) {
  const RoundOutcomeRecord* outcome = desktop.round_outcome();
  // Returning here comes before take_new_results(), so a frame that draws nothing does not take
  // the new results away from the first frame that does.
  if (!desktop.match_running() || outcome == nullptr || desktop.results_blocked()) return;
  const ui::UiContext& context = frame.ui.context();
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();

  // Entering: fresh results start with fresh focus, and a finished control of the previous results
  // becomes idle for this round.
  const bool new_results = desktop.take_new_results();
  if (new_results) fresh_focus(frame.focus);
  ResultsControlState control = results_controls::load_results_control(context, references);
  // Completed is a busy phase, so keeping it would leave every button disabled for the new round.
  // Other phases are kept, which lets a failure message stay visible.
  if (new_results && std::holds_alternative<phases::Completed>(control.phase))
    control = results_controls::fresh_results_control(references);

  const OnlineSessionState session = desktop.online_session();
  const bool network_match = session == OnlineSessionState::Match;
  const app::RoundSeries* series = desktop.round_series();
  const std::optional<std::string_view> block =
      round_block_message({&control.phase, desktop.save_or_resource_job_running(), session,
                           desktop.local_engine_available(), series});
  // Stored before any early return, so the reset above also lasts through frames that only show
  // the report or end without a choice. The load at the end of the page relies on it.
  results_controls::store_results_control(context, control);

  // The standings, the series line and the round number of a local series. A network series'
  // standings come from the session, which the desktop does not hold yet.
  std::optional<std::vector<Standing>> standings;
  std::optional<std::string> series_line;
  std::size_t round_number = 0;
  if (!network_match && series != nullptr) {
    standings = local_standings(*series);
    round_number = series->rounds.size();
    series_line = local_series_line(*series, outcome->rows);
  } else if (series != nullptr) {
    round_number = series->rounds.size();
  }

  std::vector<TableRow> rows;
  rows.reserve(outcome->rows.size());
  for (const ReportTeam& row : outcome->rows) {
    // The winner mark needs both the winner kind and a matching id, so a draw highlights nobody
    // whatever its winner field holds.
    TableRow table_row{row.name, std::nullopt, row.health,
                       outcome->kind == kOutcomeWinner && row.id == outcome->winner};
    if (standings) {
      for (const Standing& standing : *standings) {
        if (standing.team == row.id) table_row.wins = standing.wins;
      }
    }
    rows.push_back(std::move(table_row));
  }

  // The full report over the page while it is open for this round.
  if (results.full_report.open && results.full_report.round == references) {
    std::vector<ReportTeam> teams = outcome->rows;
    std::optional<std::string> caption;
    if (series != nullptr && series->rule != app::SeriesRule::NotSettled) {
      menu_results_report::SeriesSummary summary;
      for (const app::WinTally& tally : series->tallies) {
        // Only the first team to reach the target is named.
        if (tally.wins >= decided_target(*series) && !summary.winner)
          summary.winner = std::string(row_name(teams, tally.team_id.value).value_or("A team"));
      }
      // Raised to at least 1 before the cast, since a negative target would wrap to a huge
      // unsigned number.
      summary.wins_needed = static_cast<std::uint32_t>(std::max(decided_target(*series), 1));
      caption = menu_results_report::series_victories_text(summary);
    }
    const std::uint64_t reported = desktop.finished_round_identity();
    if (menu_results_report::menu_results_report(desktop, menu, results.report, frame, page, teams, reported,
                                                 caption)) {
      results.full_report.open = false;
      // The cards are not drawn in this frame, so the wish to focus the report button is kept for
      // the next one.
      results.focus_report_button = true;
      fresh_focus(frame.focus);
    }
    // Nothing below runs while the report is drawn, so the page's own buttons and Back handling
    // cannot act behind it.
    return;
  }

  const bool wins_column = std::ranges::any_of(rows, [](const TableRow& r) { return r.wins.has_value(); });
  const float W = page.width();
  // Width of the right card: 36% of the page, held between 18 and 26 units, but never over half
  // the page. With u = 16 and W = 1200, 432 is cut to 416; the gap is 30, which leaves 754 for the
  // outcome card. With W = 500, 180 is raised to 288 and then cut to 250.
  const float c = std::min(std::clamp(0.36F * W, 18.0F * u, 26.0F * u), 0.5F * W);
  const float X = page.max.x - c;
  const float w = X - 0.025F * W - page.min.x;
  const float content_left = page.min.x + 1.6F * u;
  const float content_width = w - 3.2F * u;
  const float content_right = content_left + content_width;

  // The outcome card.
  const auto outcome_text =
      outcome->text.empty() ? nullptr : body_galley(outcome->text, 0.9F * u, kBrown, content_width);
  const float outcome_height = outcome_text ? outcome_text->rect.height() : 0.0F;
  // This sum repeats the vertical steps used while drawing below, so a changed step has to change
  // here too. Three rows with a series line and no outcome text come to 19.3 units.
  float card_height = 1.4F * u + 1.1F * u + 0.6F * u + 3.0F * u + 0.6F * u + outcome_height + 0.6F * u +
                      1.2F * u + 2.4F * u * static_cast<float>(rows.size()) +
                      (series_line ? 2.2F * u : 0.0F) + 1.4F * u;
  card_height = std::min(card_height, page.height());
  const Rect card{page.min, {page.min.x + w, page.min.y + card_height}};
  menu::paint_paper_card(painter, card, 1.2F * u, 47, menu_results_report::report_card_look(frame));
  menu::paint_spaced_caps(
      painter, 1.0F * u, content_left, card.min.y + 1.4F * u,
      round_number > 0 ? fmt::format("Round {}", round_number) : std::string("Battle over"), kCrimson);
  std::string title;
  if (outcome->kind == kOutcomeDraw) {
    title = "It's a draw";
  } else if (const std::optional<std::string_view> name =
                 outcome->kind == kOutcomeWinner ? row_name(outcome->rows, outcome->winner) : std::nullopt) {
    title = fmt::format("{} wins!", *name);
  } else {
    title = "Victory!";
  }
  {
    const Rect band{{content_left, card.min.y + 3.1F * u}, {content_right, card.min.y + 6.1F * u}};
    const menu::MenuStyleWord style = menu::menu_style(kInk, menu::kMenuTitleStyle);
    // Long team names get a smaller title instead of running past the card's content width.
    const float size = menu::shrink_to_fit(2.6F * u, content_width, [&](float s) {
      return menu::measure_menu_text(painter, title, s, style).x;
    });
    const Vec2 extent = menu::measure_menu_text(painter, title, size, style);
    (void)menu::paint_menu_text(painter, content_left, band.center().y - extent.y / 2.0F, title, size, style);
    menu::describe_menu_widget(frame.ui, ui::widget_id_from_key(kOutcomeKey), band, 0, title, true);
  }
  // 6.1 units is the bottom edge of the title band above.
  float y = card.min.y + 6.1F * u + 0.6F * u;
  if (outcome_text) paint_galley(painter, {content_left, y}, outcome_text, kBrown);
  y += outcome_height + 0.6F * u;
  // The health figures end here; they move left by 5.5 units to make room when there is a wins
  // column.
  const float health_edge = wins_column ? content_right - 5.5F * u : content_right;
  menu::paint_spaced_caps(painter, 1.0F * u, content_left + 1.4F * u, y, "Team", kBrown);
  menu::paint_spaced_caps(painter, 1.0F * u,
                          health_edge - menu::spaced_caps_width(painter, 1.0F * u, "Health"), y, "Health",
                          kBrown);
  if (wins_column) {
    menu::paint_spaced_caps(painter, 1.0F * u,
                            content_right - menu::spaced_caps_width(painter, 1.0F * u, "Wins"), y, "Wins",
                            kBrown);
  }
  y += 1.2F * u;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TableRow& row = rows[i];
    // The index sets the row's position, stripe, team colour and widget id, so the order of the
    // outcome's rows matters.
    const float top = y + 2.4F * u * static_cast<float>(i);
    const float centre = top + 1.2F * u;
    const Rect band{{content_left, top + 0.15F * u}, {content_right, top + 2.4F * u - 0.15F * u}};
    // The winner's band replaces the stripe, so a winner on an odd row is not painted twice.
    if (row.winner) {
      menu::fill_convex_polygon(painter, menu::rounded_rect_points(band, 0.5F * u),
                                menu::SolidFill{kWinnerBand});
    } else if (i % 2 == 1) {
      menu::fill_convex_polygon(painter, menu::rounded_rect_points(band, 0.5F * u),
                                menu::SolidFill{kOddBand});
    }
    const Rect swatch{{content_left + 0.35F * u, centre - 0.7F * u},
                      {content_left + 0.85F * u, centre + 0.7F * u}};
    menu::fill_convex_polygon(painter, menu::rounded_rect_points(swatch, 0.25F * u),
                              menu::SolidFill{menu_results_report::report_team_colour(i)});
    // The star is only painted. The described label below uses the bare name and says "winner" in
    // words.
    const std::string name = row.winner ? row.name + "  \u2605" : row.name;
    {
      // Clips a copy of the painter, so a long name is cut 4.5 units before the health edge while
      // the figures that follow keep the full clip.
      ui::Painter clipped = painter;
      clipped.clip =
          painter.clip.intersect(Rect{{content_left, top}, {health_edge - 4.5F * u, top + 2.4F * u}});
      const menu::MenuStyleWord style = menu::menu_style(kInk, menu::kMenuPlainStyle);
      const Vec2 extent = menu::measure_menu_text(clipped, name, 1.05F * u, style);
      (void)menu::paint_menu_text(clipped, content_left + 1.4F * u, centre - extent.y / 2.0F, name, 1.05F * u,
                                  style);
    }
    {
      const std::string health = fmt::format("{}", row.health);
      const menu::MenuStyleWord style = menu::menu_style(kInk, menu::kMenuBodyStyle);
      const Vec2 extent = menu::measure_menu_text(painter, health, 1.0F * u, style);
      (void)menu::paint_menu_text(painter, health_edge - 0.4F * u - extent.x, centre - extent.y / 2.0F,
                                  health, 1.0F * u, style);
    }
    if (wins_column) {
      const std::string wins = row.wins ? fmt::format("{}", *row.wins) : std::string(kUnknownWins);
      const menu::MenuStyleWord style = menu::menu_style(kCrimson, menu::kMenuPlainStyle);
      const Vec2 extent = menu::measure_menu_text(painter, wins, 1.15F * u, style);
      (void)menu::paint_menu_text(painter, content_right - 0.4F * u - extent.x, centre - extent.y / 2.0F,
                                  wins, 1.15F * u, style);
    }
    std::string label = fmt::format("{}, health {}", row.name, row.health);
    if (row.wins) label += fmt::format(", {} round wins", *row.wins);
    if (row.winner) label += ", winner";
    menu::describe_menu_widget(frame.ui, ui::widget_id_from_key_index(kTeamRowKey, i),
                               Rect{{content_left, top}, {content_right, top + 2.4F * u}}, 0, label, true);
  }
  if (series_line) {
    const float band_top = y + 2.4F * u * static_cast<float>(rows.size()) + 0.6F * u;
    const menu::MenuStyleWord style = menu::menu_style(kCrimson, menu::kMenuPlainStyle);
    const Vec2 extent = menu::measure_menu_text(painter, *series_line, 1.0F * u, style);
    (void)menu::paint_menu_text(painter, content_left, band_top + 0.8F * u - extent.y / 2.0F, *series_line,
                                1.0F * u, style);
  }

  // The "What next?" card.
  const bool control_busy = busy(control.phase);
  // The busy test adds Completed, for which there is no block message.
  const bool continue_enabled = !block && !control_busy && !network_match;
  std::optional<std::string> notice_text;
  Color32 notice_colour = kBrown;
  // Only one notice is shown: a failure first, then the block, the desktop's status and last the
  // host hint. In a network match the block is passed over, because it is always set there and
  // would hide the two that follow.
  if (const auto* failed = std::get_if<phases::NextRoundFailed>(&control.phase)) {
    notice_text = failed->message;
    notice_colour = kCrimson;
  } else if (const auto* failed_rematch = std::get_if<phases::RematchFailed>(&control.phase)) {
    notice_text = failed_rematch->message;
    notice_colour = kCrimson;
  } else if (!network_match && block) {
    notice_text = std::string(*block);
  } else if (!desktop.results_status_text().empty()) {
    notice_text = std::string(desktop.results_status_text());
  } else if (network_match) {
    notice_text = "The host starts the next round from the lobby.";
  }
  const float L = X + 1.4F * u;
  const float inner_width = c - 2.8F * u;
  const auto notice_galley = notice_text && !notice_text->empty()
                                 ? body_galley(*notice_text, 0.8F * u, notice_colour, inner_width)
                                 : nullptr;
  // The fixed parts come to 10.7 units, which is all a network match needs besides its notice; the
  // 14.4 are for the local controls.
  float next_height =
      2.0F * 3.2F * u + 2.0F * 1.3F * u + 1.1F * u + 0.6F * u + (network_match ? 0.0F : 14.4F * u);
  if (notice_galley) next_height += notice_galley->rect.height() + 0.6F * u;
  const Rect next_card{{X, page.min.y}, {page.max.x, page.min.y + std::min(next_height, page.height())}};
  menu::paint_paper_card(painter, next_card, 1.2F * u, 53, menu_results_report::report_card_look(frame));
  menu::paint_spaced_caps(painter, 1.0F * u, L, page.min.y + 1.3F * u, "What next?", kCrimson);
  // Reads focus_report_button, so it must run before that flag is cleared further down.
  menu::register_focus_order(frame.focus, ui::widget_id_from_key(results.focus_report_button ? kReportKey
                                                                 : continue_enabled          ? kNextKey
                                                                                             : kBackKey));

  Choice choice = Choice::None;
  std::uint32_t chosen_seed = 0;
  bool seed_accepted = false;
  float after_controls = page.min.y + 3.0F * u;
  // The fallback is for a Completed control, which disables the buttons without giving a block
  // message.
  const std::string block_text(block.value_or(kPreparingText));
  if (!network_match) {
    float cy = page.min.y + 3.0F * u;
    const menu::MenuItemResponse next = menu::menu_button(
        frame, ui::widget_id_from_key(kNextKey), Rect{{L, cy}, {L + inner_width, cy + 3.4F * u}},
        "Next round", menu::MenuButtonStyle::Large, continue_enabled);
    refuse_if_chosen(frame, next, block_text);
    if (next.activated) choice = Choice::NextRound;
    cy += 3.4F * u + 0.6F * u;
    const menu::MenuItemResponse same = menu::menu_button(
        frame, ui::widget_id_from_key(kSameSeedKey), Rect{{L, cy}, {L + inner_width, cy + 2.8F * u}},
        "Rematch, same seed", menu::MenuButtonStyle::Primary, continue_enabled);
    refuse_if_chosen(frame, same, block_text);
    if (same.activated) choice = Choice::RematchSameSeed;
    cy += 2.8F * u + 0.6F * u;
    menu::paint_spaced_caps(painter, 1.0F * u, L, cy, "Rematch with a seed", kBrown);
    const float row_top = cy + 1.7F * u;
    const float field_right = L + inner_width - 6.5F * u;
    const ui::WidgetId field_id = ui::widget_id_from_key(kSeedFieldKey);
    // Enter counts only while the seed field is being edited. It is read before the field runs, so
    // it goes by the edit state at this point.
    const bool enter = menu::enter_key_pressed(frame.focus) && frame.focus.text_in_edit == field_id;
    (void)menu::menu_text_field(frame, field_id, Rect{{L, row_top}, {field_right, row_top + 2.8F * u}},
                                results.seed_text, "Seed", 10, false);
    const menu::MenuItemResponse use = menu::menu_button(
        frame, ui::widget_id_from_key(kUseSeedKey),
        Rect{{field_right + 0.5F * u, row_top}, {field_right + 6.5F * u, row_top + 2.8F * u}}, "Use seed",
        menu::MenuButtonStyle::Compact, continue_enabled);
    refuse_if_chosen(frame, use, block_text);
    // Enter does not pass through the button, so it has to test continue_enabled itself. The text
    // is parsed only on request, so an unfinished seed is not refused during typing.
    if (use.activated || (enter && continue_enabled)) {
      if (const std::optional<std::uint32_t> seed = rematch_seed(results.seed_text)) {
        // Kept apart from `choice`, so that the final decision can rank the seed against Back.
        seed_accepted = true;
        chosen_seed = *seed;
      } else {
        frame.cues.push_back(menu::kCueRefused);
        menu::show_menu_notice(frame.motion, frame.notice, std::string(kSeedRefusedTitle),
                               std::string(kSeedRefusedText));
      }
    }
    const float seed_line = row_top + 2.8F * u + 0.3F * u;
    (void)menu::paint_menu_text(painter, L, seed_line,
                                fmt::format("This battle's seed: {}", desktop.battle_seed()), 0.75F * u,
                                menu::menu_style(kBrown, menu::kMenuBodyStyle));
    after_controls = seed_line + 1.6F * u;
  }
  // A block message leaves Full report and Back usable; only a busy control disables them.
  const bool report_enabled = !control_busy;
  const Rect report_rect{{L, after_controls}, {L + inner_width, after_controls + 2.6F * u}};
  if (menu::menu_button(frame, ui::widget_id_from_key(kReportKey), report_rect, "Full report",
                        menu::MenuButtonStyle::Outline, report_enabled)
          .activated) {
    frame.cues.push_back(menu::kCueModalOpened);
    // Takes effect on the next call, because the test that draws the report stands above this
    // point.
    results.full_report = FullReportRequest{true, references, frame.motion.time};
    fresh_focus(frame.focus);
  }
  const std::string_view back_label = network_match ? "Back to lobby" : "Back to setup";
  // Clears the flag while reading it, so the focus is moved once and the player can then move on.
  if (std::exchange(results.focus_report_button, false))
    frame.focus.focused = ui::widget_id_from_key(kReportKey);
  const Rect back_rect{{L, report_rect.max.y + 0.6F * u}, {L + inner_width, report_rect.max.y + 3.2F * u}};
  if (menu::menu_button(frame, ui::widget_id_from_key(kBackKey), back_rect, back_label,
                        menu::MenuButtonStyle::Outline, report_enabled)
          .activated) {
    choice = Choice::Back;
  }
  if (notice_galley) paint_galley(painter, {L, back_rect.max.y + 0.6F * u}, notice_galley, notice_colour);
  // While a modal is open the Back action is left for it; otherwise it is consumed here. Unlike
  // the button this ignores a busy control, and the `takes` test below drops the choice instead.
  if (frame.focus.actions.back && menu.modal == menu::kNoModal) {
    frame.focus.actions.back = false;
    choice = Choice::Back;
  }
  menu.page_prompts = std::vector<menu::MenuPromptEntry>{{menu::MenuAction::Confirm, "Select"},
                                                         {menu::MenuAction::Back, std::string(back_label)}};
  // An accepted seed beats Next round and the same-seed rematch, while Back beats the seed.
  if (choice != Choice::Back && seed_accepted) choice = Choice::RematchWithSeed;
  if (choice == Choice::None) return;

  // Handing on the choice: taken once per UI frame, and only from an idle or failed control.
  ResultsControlState current = results_controls::load_results_control(context, references);
  const std::uint64_t frame_number = ui::frame_number(context);
  // A second choice in the same UI frame finds its own frame number recorded and is dropped; in
  // later frames the busy phase does the same work.
  const bool takes = current.last_request_frame != frame_number && !busy(current.phase);
  // Leaving is the default, so Back needs no assignment in the switch.
  std::int32_t kind = results_controls::kLeaveResults;
  switch (choice) {
    case Choice::NextRound:
      kind = results_controls::kNextRound;
      break;
    case Choice::RematchSameSeed:
      kind = results_controls::kRematchSameSeed;
      break;
    case Choice::RematchWithSeed:
      kind = results_controls::kRematchEnteredSeed;
      break;
    case Choice::Back:
    case Choice::None:
      break;
  }
  if (takes) {
    if (choice == Choice::Back) {
      // Leaving has nothing to wait for, so it completes at once, while the other choices stay
      // pending.
      current.phase = phases::Completed{};
    } else if (choice == Choice::NextRound) {
      current.phase = phases::NextRoundPending{};
    } else {
      // The kind tells the two rematches apart; for the same seed chosen_seed is still 0.
      current.phase = phases::RematchPending{kind, chosen_seed};
    }
    current.last_request_frame = frame_number;
  }
  // Must come before the desktop call: that call receives the context, and storing afterwards
  // would overwrite any phase it had set.
  results_controls::store_results_control(context, current);
  if (!takes) return;
  frame.cues.push_back(choice == Choice::Back ? menu::kCueBack : menu::kCueBattleStarted);
  // Every accepted choice goes through this call, for local series and for Back as well.
  desktop.continue_network_series(context,
                                  results_controls::ContinuationRequest{kind, chosen_seed, references});
}

}  // namespace zk::menu_results
