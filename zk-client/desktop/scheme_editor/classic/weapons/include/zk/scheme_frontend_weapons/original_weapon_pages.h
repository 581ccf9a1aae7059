// The original-style weapon pages. The list page shows the 38 weapon rows of the weapon scheme on
// the left of the earlier game's weapon editor dialog (template 200) and the selected row's field
// page on the right. The field page rebuilds the row's own dialog (template 4900 + row): a slider
// with its caption and readout for each numeric field, a check box for each of the two flag words
// and an entry of raw bits for a flag the page cannot show as a check box. It takes only the control
// sizes from the template and lays the fields out itself, one under the other. Slider changes go
// through the weapon document's editor input, check boxes and raw bits through its word edits; a
// refusal is the status line and the working copy keeps its value. Neither page keeps anything
// between frames but the selected row, which lives beside the weapon document.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/ui/geometry.h"
#include "zk/ui/status_line.h"

namespace zk::ui {
class Ui;
}

namespace zk::scheme_frontend_weapons {

inline constexpr std::size_t kWeaponRows = 38;
inline constexpr std::uint16_t kWeaponListTemplate = 200;
inline constexpr std::uint16_t kWeaponRowTemplateBase = 4900;
inline constexpr std::uint16_t kWeaponRowNameBase = 4900;

// The standard scales from dialog units to points.
inline constexpr float kStandardHorizontalScale = 1.5F;
inline constexpr float kStandardVerticalScale = 1.625F;
// The vertical scale of a row template in any font but the earlier game's own.
inline constexpr float kOtherFontVerticalScale = 1.5F;

inline constexpr std::string_view kChooseWeaponScheme = "Choose a supplied or saved weapon scheme to begin.";
inline constexpr std::string_view kRowTemplateMissing =
    "Original weapon-page resources are missing from this import. Reimport frontend artwork or supply an "
    "updated data-only bundle in Settings. Your edits are retained.";
inline constexpr std::string_view kMissingFieldControl =
    "Original weapon template is missing a required field control. Retry artwork import.";
inline constexpr std::string_view kUnsupportedFieldSize = "Original weapon template has an unsupported field size.";
inline constexpr std::string_view kMissingFieldInput =
    "Original weapon template is missing a field input. Retry artwork import.";
inline constexpr std::string_view kUnsupportedArrangement =
    "Original weapon template uses an unsupported control arrangement.";
inline constexpr std::string_view kUnsupportedCheckbox =
    "Imported checkbox state or button type is unsupported. Its raw bits remain editable at the right.";

// Widget keys.
inline constexpr std::string_view kFieldKey = "original-weapon-field";
inline constexpr std::string_view kListKey = "original-weapon-list";
inline constexpr std::string_view kListScrollKey = "original-weapon-list-scroll";
inline constexpr std::string_view kRowKey = "weapon-row";
inline constexpr std::string_view kFieldAreaKey = "original-weapon-fields";
inline constexpr std::string_view kFieldScrollKey = "original-weapon-field-scroll";

// A control's size in points from the template's control rectangle, else the built-in size in
// dialog units: with the standard scales rounded like a template rectangle, with others multiplied.
[[nodiscard]] std::expected<ui::Vec2, std::string> weapon_control_size(
    const frontend_menu::DialogTemplate* row_template, float horizontal_scale, float vertical_scale,
    std::uint16_t control, float default_width, float default_height);

// The vertical scale for a row template: the standard one without a template or in the earlier
// game's own font (MS Sans Serif at 8 points, regular, upright, default character set), else 1.5.
[[nodiscard]] float weapon_row_vertical_scale(const frontend_menu::DialogTemplate* row_template);

// Where one shown field goes, relative to the top-left corner of the field area's content.
struct WeaponFieldLayout {
  std::uint8_t word = 0;
  bool has_readout = false;
  ui::Rect readout{};
  ui::Rect caption{};
  ui::Rect input{};
  friend bool operator==(const WeaponFieldLayout&, const WeaponFieldLayout&) = default;
};
struct WeaponFieldLayouts {
  std::vector<WeaponFieldLayout> fields;
  // The y below the last field.
  float bottom = 0.0F;
};
// The layout pass of the row's fields; the first template problem is the error.
[[nodiscard]] std::expected<WeaponFieldLayouts, std::string> weapon_field_layouts(
    std::uint8_t row, const frontend_menu::DialogTemplate* row_template);

// What the list page hands the field page each frame.
struct WeaponFieldPageContext {
  const frontend_menu::DialogTemplates* templates = nullptr;
  const frontend_menu::FrontendStringTables& tables;
  scheme_editor_storage::SchemeFocusMemory& focus;
  // No data operation runs: every control is disabled otherwise.
  bool idle = true;
  ui::StatusLine status;
  formats::WeaponSchemeDocument* document = nullptr;
  std::uint64_t selected_row = 0;
};

// One frame of the selected row's fields in the field area's scrolling content.
void original_weapon_field_page(WeaponFieldPageContext& context, ui::Ui& ui);

// A row's name: the front-end text of string 4900 + row, else the earlier game's weapon name of its
// slot.
[[nodiscard]] std::string weapon_row_name(const frontend_menu::FrontendStringTables& tables, std::size_t row);

// What the list page reads and changes for one frame.
struct WeaponListDesk {
  const frontend_menu::DialogTemplates* templates = nullptr;
  const frontend_menu::FrontendStringTables& tables;
  scheme_editor_storage::SchemeFocusMemory& focus;
  bool idle = true;
  ui::StatusLine status;
  formats::WeaponSchemeDocument* document = nullptr;
  std::uint64_t& selected_row;
  // The selection colours of the high-contrast comfort setting.
  bool high_contrast = false;
};

// One frame of the list page in the frame's page area over the frame's geometry of template 200.
void original_weapon_list_page(WeaponListDesk& desk, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry);

}  // namespace zk::scheme_frontend_weapons
