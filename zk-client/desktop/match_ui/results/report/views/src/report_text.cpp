// The report text and its cell, the view strip and the report's content heights.
#include "zk/results_views/report_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "report_bounds.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::results_views {

namespace {

// Passed to ui_label by report_text, so each piece of report text is drawn as a single label that
// keeps to its own line setting.
constexpr std::uint8_t kNoWrap = 0;
constexpr std::string_view kBaseSentence = "Results report text.";
constexpr std::string_view kEllipsis = "...";
constexpr float kTabExtra = 8.0F;
constexpr float kStripExtra = 8.0F;
constexpr ui::Color32 kSelectionFill = ui::Color32::rgba(0, 70, 130, 255);
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);

// Clamps the role to the last entry, so a role past the end of the table still gets a font: with
// five roles, role 9 resolves to index 4. The table must not be empty, because its size less one
// is the upper bound. The reference points into the shared table, so nothing is copied.
const font_roles::ResolvedFrontendFont& role_font(std::uint8_t role) {
  const auto& roles = font_roles::results_font_roles();
  return roles[std::min<std::size_t>(role, roles.size() - 1)];
}

// The font the strip's tabs are drawn in: the override font, the button style, the body style, or
// the proportional family at 14.
ui::FontId strip_font(const ui::Style& style) {
  if (style.override_font) return *style.override_font;
  if (const auto found = style.text_styles.find("button"); found != style.text_styles.end())
    return found->second;
  if (const auto found = style.text_styles.find("body"); found != style.text_styles.end())
    return found->second;
  return ui::FontId{};
}

// Lays the text out on one line and takes the width of the result. The tab widths and the row's
// content width both come from here, so they agree as long as they use the same font.
float text_width(const ui::UiContext& context, std::string_view text, const ui::FontId& font) {
  return ui::context_text_layout(context)
      ->layout_no_wrap(std::string(text), font, kReportBlack)
      ->rect.width();
}

// Counts the rows of the last retained round's report and gives 0 when there is no such round or
// it has no report. The Tumbets height then shrinks to its fixed part.
std::size_t report_row_count(const ResultsPageContext& context) {
  const app::RetainedRound* last = last_retained_round(context);
  if (last == nullptr || !last->report) return 0;
  return last->report->rows.size();
}

}  // namespace

// Starts from the base sentence and appends, each after a space, the font's own diagnostic and
// then the note that mapping this text to the font may give. Either can be absent, so the result
// may be the base sentence alone.
std::string describe_report_text(std::uint8_t role, std::string_view text, std::string_view base) {
  std::string description(base);
  const font_roles::ResolvedFrontendFont& font = role_font(role);
  if (font.diagnostic) {
    description += ' ';
    description += *font.diagnostic;
  }
  if (const std::optional<std::string> note = ui::map_frontend_text(font.font, text)) {
    description += ' ';
    description += *note;
  }
  // The limit counts bytes, not characters. The text is cut to the limit less the three bytes of
  // the ellipsis, so the result stays within the limit once the ellipsis is added; a description
  // of exactly the limit is left whole.
  if (description.size() > kMaxDescriptionBytes) {
    description = std::string(detail::cut_to_bytes(description, kMaxDescriptionBytes - kEllipsis.size()));
    description += kEllipsis;
  }
  return description;
}

// Draws one label in a child region of its own, so the font override and the clip below do not
// leak into the caller's region. The label's accessible description is built from the same role
// and text that are drawn.
ui::Response report_text(ui::Ui& ui, std::uint8_t role, const ui::Rect& rect, std::string_view text,
                         ui::Color32 colour) {
  ui::UiBuilder builder;
  // The id is hashed from the role, the exact bits of the top left corner and the text. Moving the
  // cell by a fraction or changing its text therefore yields a new id, while two cells with equal
  // role, corner and text under one parent hash to the same value.
  builder.id = ui::IdHasher{}
                   .key("results171-font")
                   .u64(role)
                   .u32(std::bit_cast<std::uint32_t>(rect.min.x))
                   .u32(std::bit_cast<std::uint32_t>(rect.min.y))
                   .key(text)
                   .finish();
  builder.max_rect = rect;
  ui::Ui region = ui::ui_new_child(ui, builder);
  // The text may paint only where its cell and the parent's clip overlap. For a cell scrolled out
  // of view the intersection can have its minimum beyond its maximum, so it is normalised before
  // it becomes a clip.
  ui::ui_set_clip_rect(region, ui::rect_never_inverted(rect.intersect(ui.clip_rect())));
  ui::ui_style_mut(region).override_font = role_font(role).font;
  ui::WidgetText label;
  label.text = std::string(text);
  label.color = colour;
  const ui::Response response = ui::ui_label(region, std::move(label), kNoWrap);
  std::string description = describe_report_text(role, text, kBaseSentence);
  ui::update_widget_node(ui.context(), response.id,
                         [&](ui::AccessNode& node) { node.description = std::move(description); });
  return response;
}

// Draws through report_text and then writes the same accessibility node again. The drawing has to
// come first, because its response supplies the node's id, and the description written here
// replaces the generic one that report_text has set. The label names the cell while the value
// carries the visible text.
ui::Response report_text_cell(ui::Ui& ui, const ui::Rect& rect, std::string_view text, std::string_view label,
                              std::string_view description, std::uint8_t role, ui::Color32 colour) {
  const ui::Response response = report_text(ui, role, rect, text, colour);
  std::string described = describe_report_text(role, text, description);
  ui::update_widget_node(ui.context(), response.id, [&](ui::AccessNode& node) {
    node.label = std::string(label);
    node.value = std::string(text);
    node.description = std::move(described);
  });
  return response;
}

// Measures one sample label for the height of the whole strip. With text 17 high and a vertical
// padding of 3 the sum is 17 + 6 + 8 = 31, which is used unless the minimum strip height is
// greater.
float view_strip_height(const ui::UiContext& context) {
  const std::shared_ptr<const ui::Style> style = ui::context_style(context);
  const ui::Style fallback{};
  // The context may have no style yet, in which case a default one is measured. The shared pointer
  // above is held for the whole function, so this reference stays valid.
  const ui::Style& used = style ? *style : fallback;
  const float galley = ui::context_text_layout(context)
                           ->layout_no_wrap("Columns", strip_font(used), kReportBlack)
                           ->rect.height();
  return std::max(galley + 2.0F * used.button_padding.y + kStripExtra, kMinStripHeight);
}

// These heights must follow the layouts that draw the views, because the series progress line is
// placed directly below the height returned here. Ten report rows give the Tumbets view 144 + 180
// = 324.
float report_content_height(const ResultsPageContext& context, std::uint8_t view) {
  const auto teams = static_cast<float>(context.teams.size());
  const auto rows = static_cast<float>(report_row_count(context));
  if (view == static_cast<std::uint8_t>(ReportView::Tumbets)) {
    return 144.0F + 18.0F * rows;
  }
  if (view == static_cast<std::uint8_t>(ReportView::Report)) {
    // With rows for the current round the height allows for the teams and one more line of 20:
    // three teams give 124 + 80 = 204. Without them it follows the plain table's row pitch of 20
    // for up to two teams and 14 from three on, so two teams give 150 and three give 152.
    if (current_round_rows(context) != nullptr) return 124.0F + 20.0F * (teams + 1.0F);
    return context.teams.size() < 3 ? teams * 20.0F + 110.0F : teams * 14.0F + 110.0F;
  }
  // The remaining views reserve room for at least seven teams, so their height stays at 246 up to
  // seven teams and reaches 264 with eight.
  return 120.0F + 18.0F * std::max(teams, 7.0F);
}

// Draws the row of tabs and applies clicks straight to the state. Tabs are handled from left to
// right, so a later tab already sees what an earlier one has changed in this frame.
void report_view_switching(ui::Ui& ui, float left, float top, float width, ReportViewState& state,
                           bool awards_shown, bool awards_enabled, ReportKind default_kind) {
  const ui::UiContext& context = ui.context();
  const float height = view_strip_height(context);
  const ui::Rect strip{{left, top}, {left + width, top + height}};
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "results67-view-switching");
  builder.max_rect = strip;
  ui::Ui region = ui::ui_new_child(ui, builder);
  {
    ui::Style& style = ui::ui_style_mut(region);
    // Takes the fonts from the context's style, the one view_strip_height measures with, so the
    // tabs fit the strip's height even if the calling region uses other fonts. Padding and spacing
    // stay those of the region.
    if (const std::shared_ptr<const ui::Style> global = ui::context_style(context)) {
      style.text_styles = global->text_styles;
      style.override_font = global->override_font;
    }
    style.selection.bg_fill = kSelectionFill;
    style.selection.stroke.color = kWhite;
  }
  const ui::Style& style = region.style();
  const ui::FontId font = strip_font(style);
  const auto tab_width = [&](std::string_view label) {
    return text_width(context, label, font) + 2.0F * style.button_padding.x + kTabExtra;
  };

  // The row is measured for the view it begins with; a click below may change the view, and the
  // scroll area catches up with the new width in the next frame.
  std::vector<std::string_view> measured{"Report", "End of round", "Game over", "Teams", "Tumbets"};
  if (awards_shown) measured.insert(measured.end(), {"Individual Awards", "Team Awards"});
  if (state.view != ReportView::Report) measured.insert(measured.end(), {"Columns", "Series"});
  float content = 0.0F;
  for (const std::string_view label : measured) content += tab_width(label);
  // Spacing lies only between tabs, hence one gap fewer than labels: the Report view with awards
  // shown has seven labels and six gaps.
  content += style.item_spacing.x * static_cast<float>(measured.size() - 1);

  detail::SidewaysScroll scroll(region, ui::widget_id_with_key(region.id(), "results67-view-controls"), strip,
                                content);
  ui::Ui row = scroll.content(region, 0);
  // Selectable tabs tell assistive technology whether they are selected; the award and Columns
  // buttons are plain buttons.
  const auto tab = [&](std::string_view label, std::optional<bool> selected) {
    ui::ButtonParams params;
    params.text = ui::widget_text_from_str(label);
    params.selected = selected.value_or(false);
    params.describe_as_toggle = selected.has_value();
    // The minimum width is the same figure that went into the content sum, which keeps the drawn
    // row in step with the width given to the scroll area.
    params.min_size = {tab_width(label), 0.0F};
    const ui::Response response = ui::ui_button(row, std::move(params));
    frontend_controls::paint_focus_cue(row, response, kReportBlack, true);
    return response.clicked;
  };

  // This tab counts as selected for every kind of report, so it can be lit together with End of
  // round or Game over. A click returns to the default kind and, unlike those two tabs, leaves
  // round_details as it was.
  if (tab("Report", state.view == ReportView::Report)) {
    state.view = ReportView::Report;
    state.kind = default_kind;
  }
  if (tab("Teams", state.view == ReportView::Teams)) state.view = ReportView::Teams;
  if (tab("Tumbets", state.view == ReportView::Tumbets)) state.view = ReportView::Tumbets;
  // The view is tested as well as the kind, because Teams and Tumbets change the view and leave
  // the kind behind. Without that test this tab would stay lit in those views.
  if (tab("End of round", state.view == ReportView::Report && state.kind == ReportKind::EndOfRound)) {
    state.view = ReportView::Report;
    state.kind = ReportKind::EndOfRound;
    state.round_details = false;
  }
  if (tab("Game over", state.view == ReportView::Report && state.kind == ReportKind::GameOver)) {
    state.view = ReportView::Report;
    state.kind = ReportKind::GameOver;
    state.round_details = false;
  }
  if (awards_shown) {
    const bool enabled = row.enabled();
    // The award buttons are enabled only if the row was enabled to begin with. The earlier setting
    // is put back after them, so disabled awards do not also disable Columns and Series.
    row.set_enabled(enabled && awards_enabled);
    if (tab("Individual Awards", std::nullopt)) {
      state.view = ReportView::IndividualAwards;
      state.kind = ReportKind::IndividualAwards;
    }
    if (tab("Team Awards", std::nullopt)) {
      state.view = ReportView::TeamAwards;
      state.kind = ReportKind::TeamAwards;
    }
    row.set_enabled(enabled);
  }
  // A click changes the state at once, so the Columns and Series tabs follow the view that the tabs
  // before them have just chosen: leaving the Report view shows them in the same frame, and
  // returning to it hides them at once.
  if (state.view != ReportView::Report) {
    // Steps through pages 0 to 3 and wraps: from page 3 the result is 4 % 4 = 0.
    if (tab("Columns", std::nullopt)) state.column_page = (state.column_page + 1) % 4;
    if (tab("Series", state.series)) state.series = !state.series;
  }
  (void)scroll.finish(region);
}

}  // namespace zk::results_views
