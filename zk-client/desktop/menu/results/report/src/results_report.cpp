// The report page: the tab strip over a paper card holding the tab's controls, its table in a
// scroll region and, on the Rounds tab, the footer with the replay and the statistics retry.
#include "zk/menu_results_report/results_report.h"

#include "zk/menu_results_report/report_cells.h"

#include <algorithm>
#include <array>
#include <vector>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_results_report {
namespace {

using menu::MenuFrame;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

// An index past the last entry wraps in report_team_colour, so index 6 has the same colour as
// index 0.
constexpr std::array<Color32, 6> kTeamColours{
    Color32::rgba(232, 49, 63, 255),  Color32::rgba(47, 127, 230, 255), Color32::rgba(63, 178, 75, 255),
    Color32::rgba(232, 181, 31, 255), Color32::rgba(162, 79, 224, 255), Color32::rgba(34, 184, 184, 255)};
using menu::kInk;
constexpr Color32 kBrown = menu::kLabelBrown;
constexpr Color32 kCrimson = menu::kDarkRed;
constexpr Color32 kOddBand = Color32::rgba(226, 198, 106, 89);
constexpr Color32 kFocusRing = menu::kCrimson;
// The position of a label is the page.tab value that gets cast to ReportTab, so the order has to
// follow that enum. Supplies stays last because the strip takes the first four labels when there
// is no supply preview.
constexpr std::array<std::string_view, 5> kTabLabels{"Teams", "Tumbets", "Awards", "Rounds", "Supplies"};

// Vertical sizes the report chooses for itself, in menu units.
constexpr float kControlsHeight = 2.6F;
// Rows share one height and their text is shrunk rather than wrapped, so draw_table can find a
// row's top as its index times this value.
constexpr float kRowHeight = 2.2F;
constexpr float kHeaderHeight = 1.6F;
constexpr float kFooterHeight = 2.6F;
constexpr float kGap = 0.6F;

// Hands shrink_to_fit a callback that measures the text at each trial size, so a long name gets
// smaller instead of running into the next column.
float fitted_size(const ui::Painter& painter, std::string_view text, float size, float width,
                  menu::MenuStyleWord style) {
  return menu::shrink_to_fit(size, width,
                             [&](float s) { return menu::measure_menu_text(painter, text, s, style).x; });
}

struct ColumnSpan {
  float left = 0.0F;
  float width = 0.0F;
};

// Turns the table's widths, given in menu units, into absolute left edges and widths scaled by
// `u`. The space left by the fixed widths goes whole to a column without a width, so one such
// column makes the spans fill `width`: 60 units with 35 fixed leave it 25.
std::vector<ColumnSpan> column_spans(const ReportTable& table, float left, float width, float u) {
  float fixed = 0.0F;
  for (const ReportColumn& column : table.columns) fixed += column.width.value_or(0.0F) * u;
  // The floor keeps the flexible column readable in a narrow area. With 40 units and 36 fixed, the
  // 4 that remain become 6 and the spans end 2 units beyond the right edge.
  const float flexible = std::max(width - fixed, 6.0F * u);
  std::vector<ColumnSpan> spans;
  spans.reserve(table.columns.size());
  float x = left;
  for (const ReportColumn& column : table.columns) {
    const float w = column.width ? *column.width * u : flexible;
    spans.push_back({x, w});
    x += w;
  }
  return spans;
}

// Builds the spoken form of a row from column labels and cells, such as "Team: Reds, Health: 40".
// It stops at the shorter of the two lists, so a row with missing cells is still described.
std::string row_label(const ReportTable& table, const ReportRow& row) {
  std::string label;
  for (std::size_t c = 0; c < row.cells.size() && c < table.columns.size(); ++c) {
    if (c > 0) label += ", ";
    label += table.columns[c].label + ": " + row.cells[c];
  }
  return label;
}

// Paints the table into `area` (caption, header, scrolled body).
void draw_table(MenuFrame& frame, ReportPageState& page, const ReportTable& table, const Rect& area) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  float y = area.min.y;
  if (table.caption) {
    // The painted text's height moves the header down, so a caption that wraps to more lines does
    // not overlap it.
    y += menu::paint_menu_body_text(painter, area.min.x, y, area.width(), *table.caption, 0.85F * u, kBrown) +
         0.4F * u;
  }
  const float scrollbar = 1.0F * u;
  // The scrollbar's strip is left out of the columns even when all rows fit, so the columns do not
  // shift as the number of rows changes.
  const std::vector<ColumnSpan> spans = column_spans(table, area.min.x, area.width() - scrollbar, u);
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const ReportColumn& column = table.columns[c];
    float x = spans[c].left + 0.4F * u;
    // Ends the label on the same edge as the cells below: with a span from 100 to 170 and a unit
    // of 10, both end at 166.
    if (column.right_aligned)
      x = spans[c].left + spans[c].width - 0.4F * u -
          menu::spaced_caps_width(painter, 0.72F * u, column.label);
    menu::paint_spaced_caps(painter, 0.72F * u, x, y + 0.3F * u, column.label, kBrown);
  }
  y += kHeaderHeight * u;
  const Rect viewport{{area.min.x, y}, {area.max.x, area.max.y}};
  // A table without rows has nothing to focus or scroll. It shows its own text in the middle of
  // the body and drops the old scroll position, so that a later table starts at the top.
  if (table.rows.empty()) {
    const menu::MenuStyleWord style = menu::menu_style(kBrown, menu::kMenuBodyStyle);
    const Vec2 size = menu::measure_menu_text(painter, table.empty_text, 0.95F * u, style);
    (void)menu::paint_menu_text(painter, viewport.center().x - size.x / 2.0F,
                                viewport.center().y - size.y / 2.0F, table.empty_text, 0.95F * u, style);
    page.scroll = {};
    return;
  }
  // `offset` is a copy that positions this frame's rows. When a row gains focus below, page.scroll
  // changes but the rows already placed do not, so the move shows from the next frame.
  const float offset = menu::update_menu_scroll(page.scroll, frame, viewport);
  ui::Painter clipped = painter;
  // The copy is clipped to the body so that half-scrolled rows do not paint over the header.
  // Intersecting with the existing clip keeps whatever limit the caller had set.
  clipped.clip = painter.clip.intersect(viewport);
  const float row_height = kRowHeight * u;
  const float content_height = row_height * static_cast<float>(table.rows.size());
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const ReportRow& row = table.rows[i];
    const float top = viewport.min.y + static_cast<float>(i) * row_height - offset;
    const Rect rect{{viewport.min.x, top}, {viewport.max.x - scrollbar, top + row_height}};
    const float centre = top + row_height / 2.0F;
    // A heading leaves the loop body before the focus item is registered, so focus passes over it.
    // It still uses up an index, which counts for the row's position, its widget id and the
    // alternating bands.
    if (row.heading) {
      const std::string& text = row.cells.empty() ? std::string() : row.cells.front();
      const menu::MenuStyleWord style = menu::menu_style(kCrimson, menu::kMenuPlainStyle);
      if (rect.max.y >= viewport.min.y && rect.min.y <= viewport.max.y) {
        const Vec2 size = menu::measure_menu_text(clipped, text, 1.1F * u, style);
        (void)menu::paint_menu_text(clipped, rect.min.x + 0.4F * u, centre - size.y / 2.0F, text, 1.1F * u,
                                    style);
      }
      continue;
    }
    const ui::WidgetId id = ui::widget_id_from_key_index(kReportRowKey, i);
    const Rect visible = rect.intersect(viewport);
    // A row scrolled out of view has an empty intersection and registers its full rectangle
    // instead. That keeps it reachable by focus, with a position above or below the body; a partly
    // visible row registers just the visible part.
    const menu::MenuItemResponse response = menu::menu_focus_item(
        frame, id, visible.max.y > visible.min.y ? visible : rect, menu::MenuItemKind::Plain, true);
    menu::describe_menu_widget(frame.ui, id, rect, 0, row_label(table, row), true);
    // Scrolls as little as needed to show the focused row with a small margin. With a unit of 10,
    // rows of 22, a body of 100 and offset 0, row 5 starts at 110 and ends at 136 with its margin,
    // so the offset becomes 36. Going back to row 1 then sets it to 18.
    if (response.focus_gained) {
      const float margin = 0.4F * u;
      const float row_top = static_cast<float>(i) * row_height;
      if (row_top - margin < page.scroll.offset) page.scroll.offset = std::max(row_top - margin, 0.0F);
      if (row_top + row_height + margin > page.scroll.offset + viewport.height())
        page.scroll.offset = row_top + row_height + margin - viewport.height();
    }
    // Skipping comes after the focus handling on purpose: an off-screen row must be able to gain
    // focus and scroll itself into view.
    if (rect.max.y < viewport.min.y || rect.min.y > viewport.max.y) continue;
    const Rect band{{rect.min.x, rect.min.y + 0.1F * u}, {rect.max.x, rect.max.y - 0.1F * u}};
    if (i % 2 == 1)
      menu::fill_convex_polygon(clipped, menu::rounded_rect_points(band, 0.5F * u),
                                menu::SolidFill{kOddBand});
    if (response.focused)
      menu::stroke_closed_path(clipped, menu::rounded_rect_points(band, 0.5F * u), 2.0F, kFocusRing);
    for (std::size_t c = 0; c < row.cells.size() && c < spans.size(); ++c) {
      float left = spans[c].left + 0.4F * u;
      float width = spans[c].width - 0.8F * u;
      // The colour chip sits inside the first cell. The text start moves right and the width
      // shrinks by the same amount, so the name is fitted to the space that is really left.
      if (c == 0 && row.colour_index) {
        const Rect chip{{left, centre - 0.6F * u}, {left + 0.5F * u, centre + 0.6F * u}};
        menu::fill_convex_polygon(clipped, menu::rounded_rect_points(chip, 0.25F * u),
                                  menu::SolidFill{report_team_colour(*row.colour_index)});
        left += 1.0F * u;
        width -= 1.0F * u;
      }
      const bool first = c == 0;
      const menu::MenuStyleWord style =
          menu::menu_style(kInk, first ? menu::kMenuPlainStyle : menu::kMenuBodyStyle);
      const float size = fitted_size(clipped, row.cells[c], first ? 1.0F * u : 0.95F * u, width, style);
      const Vec2 extent = menu::measure_menu_text(clipped, row.cells[c], size, style);
      // Uses the extent at the shrunk size, which keeps a reduced number flush with the right edge
      // of its column.
      const float x = table.columns[c].right_aligned ? left + width - extent.x : left;
      (void)menu::paint_menu_text(clipped, x, centre - extent.y / 2.0F, row.cells[c], size, style);
    }
  }
  menu::paint_menu_scrollbar(page.scroll, frame.ui, u, viewport, content_height);
}

void draw_footer(ReportDesktop& desktop, MenuFrame& frame, const Rect& footer) {
  const float u = frame.unit;
  const Rect replay{{footer.min.x, footer.min.y}, {footer.min.x + 14.0F * u, footer.max.y}};
  const bool replayable = desktop.match_running() && desktop.last_action_replayable();
  if (menu::menu_button(frame, ui::widget_id_from_key(kReportReplayKey), replay, "Watch last action",
                        menu::MenuButtonStyle::Outline, replayable)
          .activated) {
    watch_action_replay(desktop, 0);
  }
  float status_left = footer.min.x + 14.8F * u;
  if (desktop.statistics_waiting()) {
    const Rect retry{{status_left, footer.min.y}, {status_left + 15.0F * u, footer.max.y}};
    // While a background job runs the button stays visible but disabled, so a second save cannot
    // be started from here.
    if (menu::menu_button(frame, ui::widget_id_from_key(kReportRetryKey), retry, "Retry saving statistics",
                          menu::MenuButtonStyle::Compact, !desktop.background_job_running())
            .activated) {
      desktop.save_team_statistics();
    }
    status_left = retry.max.x + 0.8F * u;
  }
  // The replay's message wins over the statistics notice. It is read after the buttons have acted,
  // so a replay started in this frame shows its message at once.
  const std::string_view status =
      !desktop.replay_status_text().empty() ? desktop.replay_status_text() : desktop.team_statistics_notice();
  // In a narrow footer the buttons may use up the width; the text is then left out, as its width
  // would be zero or negative.
  if (!status.empty() && footer.max.x > status_left) {
    (void)menu::paint_menu_body_text(frame.ui.painter(), status_left, footer.min.y + 0.3F * u,
                                     footer.max.x - status_left, status, 0.8F * u, kBrown);
  }
}

}  // namespace

// With no art loaded, or no "paper" entry in it, `paper` keeps its default value and the card is
// painted without that texture.
menu::PaperCardLook report_card_look(const MenuFrame& frame) {
  menu::PaperCardLook look{frame.unit, frame.motion.high_contrast, {}};
  if (frame.art != nullptr) {
    if (const auto paper = frame.art->find("paper"); paper != frame.art->end())
      look.paper = menu::MenuArt{paper->second.texture, paper->second.size};
  }
  return look;
}

Color32 report_team_colour(std::size_t index) {
  return kTeamColours[index % kTeamColours.size()];
}

// Chooses the statistic rows to show and corrects `whole_game`, which is both input and output: it
// becomes false when there is no sum over the series. A result without rows means nothing is
// recorded for the chosen scope, and the table builders get a null pointer for it.
ReportScope report_scope(const app::RoundSeries* series, const SeriesStatistics& statistics,
                         std::uint64_t reported_round, bool& whole_game) {
  ReportScope scope;
  if (series == nullptr) {
    whole_game = false;
    return scope;
  }
  std::optional<results_views::SeriesReportSum> sums;
  // The sum is asked for from two rounds on, since with one round the whole game and the round
  // would be the same.
  if (series->rounds.size() >= 2) sums = statistics.sum_series_report_rows(*series);
  scope.available = sums.has_value();
  if (!scope.available) whole_game = false;
  // `whole_game` can still be true here only if `sums` has a value, because the line above cleared
  // it otherwise. The dereference below relies on that order.
  if (whole_game) {
    scope.rows =
        ReportRows{std::move(sums->rows), sums->time_known ? std::optional(sums->seconds) : std::nullopt};
    return scope;
  }
  if (series->rounds.empty()) return scope;
  const app::RetainedRound& last = series->rounds.back();
  // The newest retained round need not be the one being reported. Comparing identities avoids
  // showing another round's numbers, and a round kept without a report also yields no rows.
  if (results_views::round_identity(last) != reported_round || !last.report) return scope;
  scope.rows =
      ReportRows{last.report->rows,
                 last.report->time_known != 0 ? std::optional(last.report->time_seconds) : std::nullopt};
  return scope;
}

namespace {

// Maps the tab to its table builder. The `rows` pointer refers into `scope`, which therefore has
// to outlive the call. Supplies leaves the switch and falls back to the rounds table when there is
// no preview.
ReportTable table_of_tab(const ReportDesktop& desktop, const ReportPageState& page,
                         std::span<const ReportTeam> teams, const ReportScope& scope,
                         std::optional<std::string_view> rounds_caption) {
  const ReportRows* rows = scope.rows ? &*scope.rows : nullptr;
  switch (static_cast<ReportTab>(page.tab)) {
    case ReportTab::Teams:
      return build_ranking_table(rows, teams, desktop.round_series(), RankingTab::Teams, page.column_group,
                                 false, desktop.statistics());
    case ReportTab::Tumbets:
      return build_ranking_table(rows, teams, desktop.round_series(), RankingTab::Tumbets, page.column_group,
                                 page.order_by_health, desktop.statistics());
    case ReportTab::Awards:
      return build_awards_table(rows, teams, desktop.statistics());
    case ReportTab::Rounds:
      return build_rounds_table(desktop.round_series(), teams, rounds_caption);
    case ReportTab::Supplies:
      break;
  }
  if (const std::optional<SupplyPreview> preview = desktop.stockpile_supply_preview())
    return build_supplies_table(*preview, !desktop.shell_on_results());
  return build_rounds_table(desktop.round_series(), teams, rounds_caption);
}

}  // namespace

// Builds the table of a page state without painting it. The page is read-only here, so the
// corrected scope stays in a local, whereas menu_results_report writes it back to the page.
ReportTable build_report_table(const ReportDesktop& desktop, const ReportPageState& page,
                               std::span<const ReportTeam> teams, std::uint64_t reported_round,
                               std::optional<std::string_view> rounds_caption) {
  bool whole_game = page.whole_game;
  const ReportScope scope =
      report_scope(desktop.round_series(), desktop.statistics(), reported_round, whole_game);
  ReportPageState effective = page;
  effective.whole_game = whole_game;
  return table_of_tab(desktop, effective, teams, scope, rounds_caption);
}

// Starts a replay if a match is running and otherwise does nothing. The order matters: the old
// message is cleared before the request, whose answer becomes the new status, and whether a replay
// is playing is asked only after the request has had the chance to start one.
void watch_action_replay(ReportDesktop& desktop, std::uint8_t command) {
  if (!desktop.match_running()) return;
  if (command == 0) desktop.clear_action_replay_message();
  desktop.set_replay_status(desktop.request_action_replay(command));
  if (desktop.action_replay_playing()) desktop.refresh_gameplay_input();
  desktop.step_music_playlist();
}

// Handles input and paints the page for one frame, changing `page` in place. Returns true in the
// frame where Back is taken, and the caller is expected to act on it.
bool menu_results_report(ReportDesktop& desktop, menu::MenuState& menu, ReportPageState& page,
                         MenuFrame& frame, const Rect& rect, std::span<const ReportTeam> teams,
                         std::uint64_t reported_round, std::optional<std::string_view> rounds_caption) {
  const float u = frame.unit;
  const bool supplies = desktop.stockpile_supply_preview().has_value();
  const std::size_t tab_count = supplies ? 5 : 4;
  // The preview can disappear while its tab is open; index 4 then becomes 3, the Rounds tab.
  page.tab = std::min(page.tab, tab_count - 1);
  if (menu::menu_tab_strip(frame, ui::widget_id_from_key(kReportTabKey), rect.center().x, rect.min.y,
                           std::span(kTabLabels.data(), tab_count), page.tab)) {
    // The tabs share one scroll state, so an offset from a long table must not carry over to
    // another.
    page.scroll = {};
  }
  const Rect card{{rect.min.x, rect.min.y + 3.8F * u}, rect.max};
  menu::paint_paper_card(frame.ui.painter(), card, 1.2F * u, 71, report_card_look(frame));
  const Rect content{{card.min.x + 1.6F * u, card.min.y + 1.3F * u},
                     {card.max.x - 1.6F * u, card.max.y - 1.3F * u}};
  const ReportTab tab = static_cast<ReportTab>(page.tab);

  // report_scope may change its argument, so it works on a copy. That copy also keeps the scope
  // used for this lookup, which is compared with the page's value after the switch has run.
  bool whole_game = page.whole_game;
  const ReportScope scope =
      report_scope(desktop.round_series(), desktop.statistics(), reported_round, whole_game);
  page.whole_game = whole_game;
  const bool ranking = tab == ReportTab::Teams || tab == ReportTab::Tumbets;
  // Marks where the next control on the left starts. The health toggle moves to the content's edge
  // when the scope switch is not shown.
  float controls_right = content.min.x;
  bool controls = false;
  if (scope.available && (ranking || tab == ReportTab::Awards)) {
    std::uint8_t index = page.whole_game ? 1 : 0;
    const Rect at{{content.min.x, content.min.y},
                  {content.min.x + 19.0F * u, content.min.y + kControlsHeight * u}};
    if (menu::menu_two_way_switch(frame, ui::widget_id_from_key(kReportScopeKey), at, "This round",
                                  "Whole game", index)) {
      page.whole_game = index == 1;
      page.scroll = {};
    }
    controls_right = at.max.x + 0.8F * u;
    controls = true;
  }
  if (tab == ReportTab::Tumbets) {
    const Rect at{{controls_right, content.min.y},
                  {controls_right + 15.0F * u, content.min.y + kControlsHeight * u}};
    if (menu::menu_toggle(frame, ui::widget_id_from_key(kReportHealthKey), at, "Order by health",
                          page.order_by_health, true)) {
      page.scroll = {};
    }
    controls = true;
  }
  if (ranking) {
    const Rect at{{content.max.x - 13.0F * u, content.min.y},
                  {content.max.x, content.min.y + kControlsHeight * u}};
    const std::int32_t step = menu::menu_stepper(frame, ui::widget_id_from_key(kReportColumnsKey), at,
                                                 "Columns", column_group(page.column_group).name);
    if (step != 0) {
      const auto groups = static_cast<std::int32_t>(kColumnGroups);
      const auto current = static_cast<std::int32_t>(std::min(page.column_group, kColumnGroups - 1));
      // The remainder of a negative number is negative in C++, so the count is added and the
      // remainder taken again. With four groups, stepping back from 0 gives -1, then 3, the last
      // group.
      page.column_group = static_cast<std::size_t>(((current + step) % groups + groups) % groups);
      page.scroll = {};
    }
    controls = true;
  }

  // The switch changed the scope: the rows follow it in the same frame.
  const ReportScope shown =
      whole_game == page.whole_game
          ? scope
          : report_scope(desktop.round_series(), desktop.statistics(), reported_round, page.whole_game);
  // The table is built after the controls have run, so a new order or column group is visible in
  // the frame of the press.
  const ReportTable table = table_of_tab(desktop, page, teams, shown, rounds_caption);
  Rect area{{content.min.x, content.min.y + (controls ? (kControlsHeight + kGap) * u : 0.0F)}, content.max};
  const bool footer = tab == ReportTab::Rounds || (tab == ReportTab::Supplies && !supplies);
  // Takes the footer's 2.6 units plus a gap of 0.6 off the table, since the footer is painted from
  // the bottom of the same content area.
  if (footer) area.max.y -= (kFooterHeight + kGap) * u;
  draw_table(frame, page, table, area);
  if (footer)
    draw_footer(desktop, frame, Rect{{content.min.x, content.max.y - kFooterHeight * u}, content.max});

  menu.page_prompts = std::vector<menu::MenuPromptEntry>{{menu::MenuAction::NextTab, "Switch tab"},
                                                         {menu::MenuAction::Confirm, "Select"},
                                                         {menu::MenuAction::Back, "Back to results"}};
  // An open modal keeps Back for itself. Otherwise the action is cleared once used, so that
  // nothing running later in this frame responds to the same press.
  if (frame.focus.actions.back && menu.modal == menu::kNoModal) {
    frame.focus.actions.back = false;
    frame.cues.push_back(menu::kCueBack);
    return true;
  }
  return false;
}

}  // namespace zk::menu_results_report
