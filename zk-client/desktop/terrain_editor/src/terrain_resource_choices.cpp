// The terrain resource drop-downs.
#include "zk/terrain_editor/terrain_resource_choices.h"

#include <fmt/format.h>

#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/folder_search.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/hints/accessible_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/paint.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::terrain_editor {

namespace {

constexpr std::string_view kOriginalThemeKey = "original-terrain-theme";
constexpr std::string_view kOriginalThemeRegion = "original-landscape-theme";
constexpr std::string_view kFamilyKey = "terrain-family-choice";
constexpr std::string_view kFamilyRegion = "terrain-family-resource";
constexpr std::string_view kThemeCaption = "Terrain theme";
constexpr std::string_view kWaterCaption = "Water";
constexpr std::string_view kThemeFallback = "Theme";
constexpr std::uint16_t kThemeString = 727;
constexpr std::uint16_t kWaterString = 728;
constexpr float kControlHeight = 23.0F;
constexpr float kSwatchSide = 14.0F;
constexpr ui::Color32 kSwatchOutline = ui::Color32::rgba(128, 128, 128, 255);

// The region of one drop-down at its template rectangle, 23 points high, in the classic look with
// the control height of the template and no vertical padding.
[[nodiscard]] ui::Ui control_region(ui::Ui& ui, ui::WidgetId id, const ui::Rect& control, bool disabled) {
  ui::UiBuilder builder;
  builder.id = id;
  builder.max_rect = ui::Rect{control.min, {control.max.x, control.min.y + kControlHeight}};
  builder.disabled = disabled;
  ui::Ui region = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(region);
  // These two values are set after the original look has been applied, so that they have the last
  // word over it.
  ui::Style& style = ui::ui_style_mut(region);
  style.interact_size.y = kControlHeight;
  style.button_padding.y = 0.0F;
  return region;
}

// One drop-down of folders; true when the value changed.
bool folder_dropdown(ui::Ui& region, ui::WidgetId key, std::string_view caption, std::string& value,
                     const std::vector<std::string>& folders, const ThemeColourTable& colours) {
  bool changed = false;
  // The closed control shows only the last part of the folder path, and its popup takes the full
  // width of the region.
  ui::ChoicePopup popup{key, ui::widget_text_from_str(last_path_component(value)), region.max_rect().width()};
  const ui::ChoicePopupResponse response = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
    for (const std::string& folder : folders)
      if (theme_choice_row(list, value, folder, colours)) changed = true;
  });
  ui::ControlInfo info;
  info.kind = ui::kKindComboBox;
  info.label = std::string(caption);
  // The accessible value is the whole path, not the shortened text. It is read after the rows have
  // run, so it includes a choice made in this frame.
  info.value_text = value;
  info.enabled = response.anchor.interactive;
  ui::describe_widget_node(region.context(), response.anchor.id, response.anchor.rect, std::move(info));
  return changed;
}

}  // namespace

// Only '/' separates here, and a path that ends in one gives an empty result: "themes/alps/"
// yields "", where `theme_row_text` would give "alps". The result is a view into `path`, so it
// must not outlive it.
std::string_view last_path_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Takes the same square of space with or without a colour, which keeps the labels of all rows
// aligned. The accessible description states the colour in numbers, or says that there is none.
void theme_swatch(ui::Ui& row, std::string_view label, std::optional<ui::Color32> colour) {
  const ui::WidgetId swatch_id = ui::ui_take_auto_id(row);
  const ui::Rect swatch = ui::ui_allocate_space(row, kSwatchSide, kSwatchSide);
  std::string description(label);
  if (colour) {
    (void)ui::painter_rect_filled(row.painter(), swatch, *colour);
    description += fmt::format(" colour: {}, {}, {}", colour->r(), colour->g(), colour->b());
  } else {
    // A missing colour is drawn as an empty grey frame, so it cannot be mistaken for a theme whose
    // colour is grey.
    ui::RectShape outline;
    outline.rect = swatch;
    outline.stroke = ui::Stroke{1.0F, kSwatchOutline};
    (void)ui::painter_add(row.painter(), ui::Shape{outline});
    description += " colour unavailable";
  }
  ui::ControlInfo info;
  info.kind = ui::kKindImage;
  info.label = std::move(description);
  ui::describe_widget_node(row.context(), swatch_id, swatch, std::move(info));
}

// Tries the normalised path first and then its key form, so the table may use either spelling. A
// folder that cannot be normalised has no colour, and neither does one that is absent from the
// table.
std::optional<ui::Color32> theme_colour_of(const ThemeColourTable& colours, std::string_view folder) {
  const std::expected<assets::AssetPath, assets::AssetError> path = assets::normalize_asset_path(folder);
  if (!path) return std::nullopt;
  for (const std::string& key : {path->normalised, path->key})
    if (const auto found = colours.find(key); found != colours.end()) return found->second;
  return std::nullopt;
}

// Accepts both kinds of slash and ignores those at the end: "themes\alps/" first loses its last
// slash, then the scan back stops at the backslash and leaves "alps". A text made only of slashes
// gives an empty string.
std::string theme_row_text(std::string_view theme) {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  while (!theme.empty() && separator(theme.back())) theme.remove_suffix(1);
  std::size_t start = theme.size();
  while (start > 0 && !separator(theme[start - 1])) --start;
  const std::string_view last = theme.substr(start);
  // A drive ("C:") or a parent reference names no component of its own.
  if (last == ".." || (start == 0 && last.size() == 2 && last[1] == ':')) return {};
  return std::string(last);
}

// The row is a swatch followed by a choice. The full folder is what gets stored in `current`,
// while the shortened text is only shown.
bool theme_choice_row(ui::Ui& ui, std::string& current, std::string theme, const ThemeColourTable& colours) {
  // The colour and the text must be worked out before `theme` is moved into the choice row below.
  const std::optional<ui::Color32> colour = theme_colour_of(colours, theme);
  const std::string text = theme_row_text(theme);
  ui::UiBuilder builder;
  builder.layout = 0;
  // The child lays out the swatch and the choice together; the space it used is then claimed in
  // `ui`, which makes room for the whole row.
  ui::Ui row = ui::ui_new_child(ui, builder);
  theme_swatch(row, text, colour);
  const ui::Response chosen = ui::popup_choice_row(row, current, std::move(theme), std::string_view(text));
  (void)ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height());
  return chosen.changed;
}

// A busy editor disables the drop-down but still draws it with its current value. The result is
// true only in a frame in which the theme folder changed.
bool original_terrain_theme_dropdown(ui::Ui& ui, const ui::Rect& control, TerrainResourceValues& values,
                                     const std::vector<std::string>& themes, const ThemeColourTable& colours,
                                     bool busy) {
  ui::Ui region = control_region(ui, ui::widget_id_with_key(ui.id(), kOriginalThemeRegion), control, busy);
  return folder_dropdown(region, ui::widget_id_from_key(kOriginalThemeKey), kThemeCaption,
                         values.theme_folder, themes, colours);
}

// The resource kind also indexes `controls`, so the two constants must be 0 and 1 and the
// rectangles must be passed in that order.
bool terrain_family_dropdowns(ui::Ui& ui, const ui::Rect (&controls)[2], TerrainResourceValues& values,
                              const std::vector<std::string>& themes, const std::vector<std::string>& waters,
                              const ThemeColourTable& colours, bool enabled) {
  bool changed = false;
  // Both drop-downs are drawn on every call, even after the first reports a change. The kind goes
  // into the region id and the popup id, which keeps the two apart although they share their keys.
  for (const std::uint32_t kind : {kThemeResource, kWaterResource}) {
    const bool theme = kind == kThemeResource;
    ui::Ui region = control_region(ui, ui::widget_id_with_key_u32(ui.id(), kFamilyRegion, kind),
                                   controls[kind], !enabled);
    if (folder_dropdown(region, ui::widget_id_from_key_u32(kFamilyKey, kind),
                        theme ? kThemeCaption : kWaterCaption,
                        theme ? values.theme_folder : values.water_folder, theme ? themes : waters, colours))
      changed = true;
  }
  return changed;
}

// Uses the same string entry as the family's theme caption but a shorter fallback: "Theme" instead
// of "Terrain theme".
std::string original_theme_caption(const frontend_menu::FrontendStringTables& texts) {
  return hints::original_string(texts, kThemeString).value_or(std::string(kThemeFallback));
}

// A kind other than the theme resource is taken as water, for the string entry as well as for the
// fallback.
std::string terrain_family_caption(const frontend_menu::FrontendStringTables& texts, std::uint32_t kind) {
  const bool theme = kind == kThemeResource;
  return hints::original_string(texts, theme ? kThemeString : kWaterString)
      .value_or(std::string(theme ? kThemeCaption : kWaterCaption));
}

}  // namespace zk::terrain_editor
