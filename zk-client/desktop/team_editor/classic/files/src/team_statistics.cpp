// The team statistics page, its host panel and the fallback list.
#include "zk/team_frontend_files/team_statistics.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "zk/base/bytes.h"
#include "zk/base/windows_1252.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/team_frontend_files/team_page_resources.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::team_frontend_files {
namespace {

using dialog_geometry::DialogUnitsRect;

// One statistic of the page: where its number lies in the record, the string for its label with a
// built-in text to stand in, and its place in dialog units. The separator has no field, as its
// position follows from value_x.
struct StatisticRow {
  std::size_t offset;
  std::uint16_t string_id;
  std::string_view builtin;
  std::int32_t label_x;
  std::int32_t value_x;
  std::int32_t row_y;
};

// Page order; the record words are those of the team record.
constexpr std::array<StatisticRow, kTeamStatistics> kRows = {{
    {team_library::kTeamPlayedOffset, 21, "Played", 5, 71, 29},
    {team_library::kTeamWonOffset, 23, "Won", 5, 71, 37},
    {team_library::kTeamLostOffset, 22, "Lost", 5, 71, 45},
    {team_library::kTeamDrawnOffset, 24, "Drew", 5, 71, 53},
    {team_library::kTeamKillsOffset, 27, "Kills", 109, 183, 29},
    {team_library::kTeamKilledOffset, 28, "Killed", 109, 183, 37},
    {team_library::kTeamDifferenceOffset, 29, "Difference", 109, 183, 45},
    {team_library::kTeamPointsOffset, 30, "Points", 109, 183, 53},
}};

constexpr std::uint32_t kHeadingId = 1043;
constexpr DialogUnitsRect kHeadingRect{3, 5, 303, 19};
// Label ids run on from here with the row: 1045 for row 0 up to 1052 for row 7.
constexpr std::uint32_t kFirstLabelId = 1045;
// Row 0 has a value id of its own, since kLaterValueBase + 0 would be 1052, which is already the
// label of row 7.
constexpr std::uint32_t kFirstValueId = 1044;
// Rows 1 to 7 add their index to this, giving 1053 to 1059.
constexpr std::uint32_t kLaterValueBase = 1052;
// A place in the template's control list, not an id; the eight rows use places 2 to 9.
constexpr std::size_t kFirstSeparatorPosition = 2;
constexpr std::int32_t kLabelWidth = 53;
// Used for the right-hand labels only when there is a template; without one both columns use
// kLabelWidth.
constexpr std::int32_t kTemplateRightLabelWidth = 61;
constexpr std::uint32_t kSpeechLabelId = 1060;
constexpr DialogUnitsRect kSpeechLabelRect{5, 62, 53, 8};
constexpr std::size_t kSpeechSeparatorPosition = 43;
constexpr DialogUnitsRect kSpeechSeparatorRect{64, 62, 8, 8};
constexpr std::uint32_t kSpeechValueId = 1061;
constexpr DialogUnitsRect kSpeechValueRect{71, 62, 71, 8};
constexpr std::uint32_t kTumbetBoxId = 1041;
constexpr DialogUnitsRect kTumbetBoxRect{3, 76, 303, 113};
constexpr std::uint16_t kTumbetCaptionString = 37;
constexpr std::string_view kTumbetCaption = "Tumbet details";
constexpr std::size_t kFirstIndexPosition = 26;
constexpr std::uint32_t kFirstTumbetId = 1007;
// The speech field fills bytes 68 to 103, so the Tumbet names begin directly after it at 104.
constexpr std::size_t kSpeechBankOffset = 68;
constexpr std::size_t kSpeechBankBytes = 36;
constexpr std::size_t kTumbetNameOffset = 104;
constexpr std::size_t kTumbetNameBytes = 20;
// Plain factors for a page without a template. They fit kPageWithoutTemplate: 310 × 1.5 is 465 and
// 190 × 1.6 is 304.
constexpr float kFallbackScaleX = 1.5F;
constexpr float kFallbackScaleY = 1.6F;
constexpr float kFallbackHeadingPoints = 18.0F;
// An entry without a template is a page of this many dialog units; the page without one is 465 × 304.
constexpr std::int32_t kDefaultPageWidthUnits = 310;
// With a template the height is scaled by 13 / 8 instead, so 190 units become 309 and not 304.
constexpr std::int32_t kDefaultPageHeightUnits = 190;
constexpr ui::Vec2 kPageWithoutTemplate{465.0F, 304.0F};

// Used by the panel's plain list, which pairs them with the values by index, so the order must
// stay that of kRows. The wording is separate from the page's: the fourth is "Drawn" here and
// "Drew" there.
constexpr std::array<std::string_view, kTeamStatistics> kPanelLabels = {
    "Played", "Won", "Lost", "Drawn", "Kills", "Killed", "Difference", "Points"};

// The bytes of a field up to its first NUL, or the whole field without one, escaped.
std::string field_text(const team_library::TeamRecord& record, std::size_t offset, std::size_t size) {
  // There is no bounds check, so offset + size must lie within the record.
  const std::span<const std::uint8_t> field(record.data() + offset, size);
  const auto end = std::ranges::find(field, std::uint8_t{0});
  return base::escape_legacy_text(field.first(static_cast<std::size_t>(end - field.begin())));
}

// The fallback place of a control without the template: the page origin plus the default
// rectangle scaled by 1.5 across and 1.6 down.
ui::Rect fallback_rect(const TeamStatisticsView& view, const DialogUnitsRect& units) {
  // For example the speech label at {5, 62, 53, 8} lands 7.5 across and 99.2 down from the origin,
  // and is 79.5 wide and 12.8 high.
  const ui::Vec2 origin = view.geometry.origin;
  const ui::Vec2 min{origin.x + static_cast<float>(units.x) * kFallbackScaleX,
                     origin.y + static_cast<float>(units.y) * kFallbackScaleY};
  return {min,
          {min.x + static_cast<float>(units.cx) * kFallbackScaleX,
           min.y + static_cast<float>(units.cy) * kFallbackScaleY}};
}

ui::Rect units_to_points(const TeamStatisticsView& view, const DialogUnitsRect& units) {
  using dialog_geometry::dialog_units_to_points;
  using dialog_geometry::DialogAxis;
  // Only the corner takes the page origin. Width and height are converted by themselves and added
  // to it, so equal sizes in units stay equal in points wherever the control stands.
  const ui::Vec2 min{
      view.geometry.origin.x + static_cast<float>(dialog_units_to_points(units.x, DialogAxis::Horizontal)),
      view.geometry.origin.y + static_cast<float>(dialog_units_to_points(units.y, DialogAxis::Vertical))};
  return {min,
          {min.x + static_cast<float>(dialog_units_to_points(units.cx, DialogAxis::Horizontal)),
           min.y + static_cast<float>(dialog_units_to_points(units.cy, DialogAxis::Vertical))}};
}

bool has_template(const TeamStatisticsView& view) {
  // Both are asked for because callers go on to read dialog_template without a check of their own.
  return view.template_present && view.geometry.dialog_template.has_value();
}

// For controls that have an id. The units are the default place: scaled directly without a
// template, and otherwise handed on together with the id.
ui::Rect by_id(const TeamStatisticsView& view, std::uint32_t id, const DialogUnitsRect& units) {
  if (!has_template(view)) return fallback_rect(view, units);
  return dialog_geometry::template_control_rect(view.geometry, id, units);
}

// Separators and indexes have no ids of their own: they are found by their place in the list.
ui::Rect by_position(const TeamStatisticsView& view, std::size_t position, const DialogUnitsRect& units) {
  if (!has_template(view)) return fallback_rect(view, units);
  const auto& controls = view.geometry.dialog_template->controls;
  // A template with fewer controls than expected falls back to the default units, but still at the
  // template's scale, so the control keeps to the same grid as its neighbours.
  if (position >= controls.size()) return units_to_points(view, units);
  const frontend_menu::DialogRect& r = controls[position].rect;
  return units_to_points(view, {r.x, r.y, r.cx, r.cy});
}

// The built-in text is used when there is no string table or the table has no such string. A
// string that is found but empty is returned as it is.
std::string text_or(const TeamStatisticsView& view, std::uint16_t id, std::string_view builtin) {
  if (view.strings != nullptr) {
    if (std::optional<std::string> text = hints::original_string(*view.strings, id)) return std::move(*text);
  }
  return std::string(builtin);
}

}  // namespace

// The values come out in the order of kRows, and both the page and the panel rely on that when
// they index them. The words are read as signed, so a negative difference keeps its sign.
std::array<std::int32_t, kTeamStatistics> team_statistics_of(const team_library::TeamRecord& record) {
  std::array<std::int32_t, kTeamStatistics> values{};
  for (std::size_t k = 0; k < kRows.size(); ++k) values[k] = base::read_i32_le(record, kRows[k].offset);
  return values;
}

// Gathers what the layout needs so that drawing no longer looks at the resources. The string table
// is passed on as a pointer, so it has to outlive the view. The origin is the page's top left
// corner, to which all control places are added.
TeamStatisticsView team_statistics_view(const team_library::LibraryTeam& team,
                                        const TeamPageResources& resources, ui::Vec2 origin) {
  TeamStatisticsView view;
  view.geometry.origin = origin;
  // Having no templates and having no entry for this dialog end the same way: template_present is
  // not set here, and the layout uses its fallback places.
  if (resources.templates != nullptr) {
    if (const auto found = resources.templates->find(kStatisticsDialogId);
        found != resources.templates->end()) {
      view.geometry.dialog_template = dialog_geometry::clone_dialog_template(found->second);
      view.template_present = true;
    }
  }
  view.team_name = base::escape_legacy_text(team_library::team_name_bytes(team.record));
  view.statistics = team_statistics_of(team.record);
  view.strings = resources.strings;
  view.record = team.record;
  return view;
}

// Builds the page as a flat list without drawing anything. The order matters, because
// team_statistics_page draws the controls in the order of the list.
std::vector<StatisticsPageControl> team_statistics_layout(const TeamStatisticsView& view) {
  std::vector<StatisticsPageControl> controls;
  // Room for the heading, three controls for each statistic, three for the speech, the frame, and
  // two for each Tumbet slot: 29 plus twice the slots.
  controls.reserve(1 + 3 * kTeamStatistics + 3 + 1 + 2 * formats::kTeamTumbetSlots);
  controls.push_back(
      {StatisticsText::Heading, kHeadingId, by_id(view, kHeadingId, kHeadingRect), view.team_name, {}});
  for (std::size_t k = 0; k < kRows.size(); ++k) {
    const StatisticRow& row = kRows[k];
    // Rows 4 to 7 form the right-hand column, the ones with label_x 109 in kRows. A reordering of
    // kRows has to keep this split.
    const bool right = k >= 4;
    const std::int32_t label_width = right && has_template(view) ? kTemplateRightLabelWidth : kLabelWidth;
    const auto label_id = static_cast<std::uint32_t>(kFirstLabelId + k);
    // Copied into the label control and used again in the value's accessible label, so both show
    // the same wording, whether from the string table or built in.
    std::string label = text_or(view, row.string_id, row.builtin);
    const auto value_id = k == 0 ? kFirstValueId : static_cast<std::uint32_t>(kLaterValueBase + k);
    controls.push_back({StatisticsText::Label,
                        label_id,
                        by_id(view, label_id, {row.label_x, row.row_y, label_width, 8}),
                        label,
                        {}});
    // The id 0 marks a control without an id. The colon starts 7 units left of the value: 71 - 7
    // is 64, the same column as the speech separator.
    controls.push_back({StatisticsText::Separator,
                        0,
                        by_position(view, kFirstSeparatorPosition + k, {row.value_x - 7, row.row_y, 8, 8}),
                        ":",
                        {}});
    controls.push_back(
        {StatisticsText::Value, value_id, by_id(view, value_id, {row.value_x, row.row_y, 29, 8}),
         fmt::format("{}", view.statistics[k]), fmt::format("Saved team {}: {}", view.team_name, label)});
  }
  controls.push_back(
      {StatisticsText::Label, kSpeechLabelId, by_id(view, kSpeechLabelId, kSpeechLabelRect), "Speech", {}});
  controls.push_back({StatisticsText::Separator,
                      0,
                      by_position(view, kSpeechSeparatorPosition, kSpeechSeparatorRect),
                      ":",
                      {}});
  // Text from the record, cut at the first NUL; a field that starts with one gives an empty value.
  controls.push_back({StatisticsText::Value, kSpeechValueId, by_id(view, kSpeechValueId, kSpeechValueRect),
                      field_text(view.record, kSpeechBankOffset, kSpeechBankBytes),
                      fmt::format("Saved team {}: Speech", view.team_name)});
  controls.push_back({StatisticsText::Frame,
                      kTumbetBoxId,
                      by_id(view, kTumbetBoxId, kTumbetBoxRect),
                      text_or(view, kTumbetCaptionString, kTumbetCaption),
                      {}});
  // Every slot gets its number and its name control, also when the name field is empty.
  for (std::size_t i = 0; i < formats::kTeamTumbetSlots; ++i) {
    // Slots are 12 units apart, so the third slot, i = 2, has its number at 89 + 24 = 113.
    const auto step = static_cast<std::int32_t>(12 * i);
    const auto name_id = static_cast<std::uint32_t>(kFirstTumbetId + i);
    controls.push_back({StatisticsText::Index,
                        0,
                        by_position(view, kFirstIndexPosition + i, {9, 89 + step, 8, 8}),
                        fmt::format("{}.", i + 1),
                        {}});
    // The first name stands at 90, one unit below its number; later names share the height of
    // theirs. The name bytes lie 20 apart, so slot i = 2 is read from 104 + 40 = 144.
    controls.push_back({StatisticsText::Value, name_id,
                        by_id(view, name_id, {23, i == 0 ? 90 : 89 + step, 82, 8}),
                        field_text(view.record, kTumbetNameOffset + kTumbetNameBytes * i, kTumbetNameBytes),
                        fmt::format("Saved team {}: Tumbet {}", view.team_name, i + 1)});
  }
  return controls;
}

// Fonts and visuals are set on the page first, because the controls drawn afterwards take their
// style from it. The tab order is applied last, after all controls have been drawn.
void team_statistics_page(const TeamStatisticsView& view, ui::Ui& page) {
  const bool with_template = has_template(view);
  if (with_template) {
    // A template may come without a font, in which case null is passed on.
    const auto& font = view.geometry.dialog_template->font;
    font_roles::apply_template_fonts(page, font ? &*font : nullptr);
  }
  frontend_controls::apply_original_visuals(page);
  for (const StatisticsPageControl& control : team_statistics_layout(view)) {
    switch (control.kind) {
      case StatisticsText::Heading: {
        ui::FontId font = frontend_controls::style_font(page);
        // Without a template there is no template font to take the heading from, so it is set in
        // the bold body font at 18 points.
        if (!with_template) {
          font = font_roles::bold_body_font().font;
          font.size = kFallbackHeadingPoints;
        }
        (void)frontend_controls::original_centered_text(page, control.rect, control.text, font);
        break;
      }
      case StatisticsText::Label:
      case StatisticsText::Separator:
        (void)frontend_controls::original_label_str(page, control.rect, control.text);
        break;
      case StatisticsText::Index:
        (void)frontend_controls::original_text_owned(page, control.rect, control.text);
        break;
      case StatisticsText::Frame:
        frontend_controls::original_group_frame(page, control.rect, control.text,
                                                frontend_controls::style_font(page));
        break;
      case StatisticsText::Value: {
        // Values are the only kind whose node is changed: the number or text becomes the value,
        // and the label says which team and field it belongs to.
        const ui::Response response =
            frontend_controls::original_styled_text(page, control.rect, control.text);
        // Tells the eight statistics from the speech and the Tumbet names, which are drawn as
        // values too. The ids meant are 1044 and 1053 to 1059; the lower bound is strict because
        // 1052 is a label. New value controls need ids outside this set unless they are
        // statistics.
        const bool statistic =
            control.control_id == kFirstValueId ||
            (control.control_id > kLaterValueBase && control.control_id <= kLaterValueBase + 7);
        ui::update_widget_node(page.context(), response.id, [&](ui::AccessNode& node) {
          node.label = control.accessible_label;
          node.value = control.text;
          if (statistic) node.description = std::string(kStatisticDescription);
        });
        break;
      }
    }
  }
  if (with_template) dialog_geometry::apply_dialog_tab_order(view.geometry, page);
}

// Gives the size in points for the artwork and the scrolled content. It depends on the template
// alone, so it is the same for each team.
ui::Vec2 statistics_page_size(const TeamPageResources& resources) {
  if (resources.templates == nullptr) return kPageWithoutTemplate;
  const auto found = resources.templates->find(kStatisticsDialogId);
  if (found == resources.templates->end()) return kPageWithoutTemplate;
  std::int32_t width = found->second.rect.cx;
  std::int32_t height = found->second.rect.cy;
  // One zero side is enough to replace both, so the page never mixes a template side with a
  // default one.
  if (width == 0 || height == 0) {
    width = kDefaultPageWidthUnits;
    height = kDefaultPageHeightUnits;
  }
  // Halves round up: 6 / 4 and 13 / 8 of a whole number of units.
  const auto round_half_up = [](std::int32_t scaled, std::int32_t divisor) {
    // Adding half a divisor before an integer division: 190 × 13 is 2470, and (4940 + 8) / 16
    // gives 309 for 308.75. A half such as 466.5, from a width of 311, becomes 467. This holds for
    // sizes that are not negative.
    return static_cast<float>((2 * scaled + divisor) / (2 * divisor));
  };
  return {round_half_up(width * 6, 4), round_half_up(height * 13, 8)};
}

// Shows the page over its artwork when the bitmap is there, and otherwise a notice followed by the
// eight statistics as plain lines. The speech and the Tumbet names appear only on the page.
void team_statistics_panel(ui::Ui& ui, const team_library::LibraryTeam& team,
                           const TeamPageResources& resources) {
  const std::array<std::int32_t, kTeamStatistics> values = team_statistics_of(team.record);
  const std::string name = base::escape_legacy_text(team_library::team_name_bytes(team.record));
  const ui::TextureHandle* artwork = nullptr;
  if (resources.bitmaps != nullptr) {
    if (const auto found = resources.bitmaps->find(kStatisticsArtworkBitmap);
        found != resources.bitmaps->end())
      artwork = &found->second;
  }
  if (artwork == nullptr) {
    (void)ui::ui_label(ui, std::string(kStatisticsArtworkMissing));
    for (std::size_t k = 0; k < values.size(); ++k) {
      const ui::Response line = ui::ui_label(ui, fmt::format("{}: {}", kPanelLabels[k], values[k]));
      // The visible line joins name and number, so the node gets them apart, with the team's name
      // in the label.
      ui::update_widget_node(ui.context(), line.id, [&](ui::AccessNode& node) {
        node.label = fmt::format("Saved team {}: {}", name, kPanelLabels[k]);
        node.value = fmt::format("{}", values[k]);
      });
    }
    return;
  }
  const ui::Vec2 size = statistics_page_size(resources);
  ui::ScrollArea area;
  // Salted with the team's id, so each team has a scroll position of its own.
  area.id_salt = ui::widget_id_with_index(ui::widget_id_from_key(kStatisticsPageKey), team.id).value;
  area.scroll_x = true;
  area.scroll_y = true;
  (void)ui::scroll_area_show(ui, area, [&](ui::Ui& content) {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(content.id(), kStatisticsBodyKey);
    // The body starts at the content's cursor and has exactly the page size. The same size is used
    // for the artwork and for the space claimed at the end, and the three must agree for the
    // scroll range to match the picture.
    builder.max_rect = ui::Rect::from_min_size(content.cursor(), size);
    ui::Ui body = ui::ui_new_child(content, builder);
    frontend_controls::apply_original_visuals(body);
    // Taken from the body and used for both the artwork and the view, which keeps the controls in
    // place on the picture while it scrolls.
    const ui::Vec2 origin = body.max_rect().min;
    (void)ui::painter_image(body.painter(), artwork->id(), ui::Rect::from_min_size(origin, size),
                            {{0.0F, 0.0F}, {1.0F, 1.0F}}, ui::Color32::rgba(255, 255, 255, 255));
    // Comes after the artwork, so the controls are painted on top of it.
    team_statistics_page(team_statistics_view(team, resources, origin), body);
    (void)ui::ui_allocate_space(content, size.x, size.y);
  });
}

}  // namespace zk::team_frontend_files
