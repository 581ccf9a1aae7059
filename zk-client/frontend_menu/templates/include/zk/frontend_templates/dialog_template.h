// The parser of one dialog template resource of the earlier game's front end (the plain and the
// extended published forms) into a `DialogTemplate`, and the layout check every weapon template must
// pass before the weapon pages accept it. Both are pure functions over the bytes they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/frontend_menu/menu_resources.h"

namespace zk::frontend_templates {

inline constexpr std::size_t kMaxDialogTemplateBytes = 8192;
inline constexpr std::size_t kMaxDialogControls = 128;
// Controls with these ids enter none of the maps by id.
inline constexpr std::uint32_t kUnnamedControlId16 = 0xFFFF;
inline constexpr std::uint32_t kUnnamedControlId32 = 0xFFFFFFFF;
inline constexpr std::uint8_t kDialogRadioKind = 3;
inline constexpr std::uint16_t kUncheckedWeaponDialog = 200;

inline constexpr std::string_view kDialogExceedsBound = "Frontend dialog exceeds its import bound.";
inline constexpr std::string_view kDialogUnsupportedExtended = "Unsupported extended frontend dialog.";
inline constexpr std::string_view kDialogTooManyControls = "Frontend dialog has too many controls.";
inline constexpr std::string_view kDialogFontSize = "Unsupported frontend template font size.";
inline constexpr std::string_view kDialogFontAttributes = "Unsupported frontend template font attributes.";
inline constexpr std::string_view kDialogFontFamily = "Frontend template font has no family.";
inline constexpr std::string_view kDialogCreationData = "Unsupported frontend dialog creation data.";
inline constexpr std::string_view kDialogDuplicateId = "Frontend dialog contains a duplicate control ID.";
inline constexpr std::string_view kDialogTrailingData = "Unexpected trailing frontend dialog data.";

inline constexpr std::string_view kWeaponMissingInput = "Original weapon template is missing a field input.";
inline constexpr std::string_view kWeaponArrangement =
    "Original weapon template has an unsupported control arrangement.";
inline constexpr std::string_view kWeaponMissingReadout =
    "Original weapon template is missing a field readout.";
inline constexpr std::string_view kWeaponReadoutSize =
    "Original weapon template has an unsupported readout size.";
inline constexpr std::string_view kWeaponOrphanInput =
    "Original weapon template contains an input without its field label.";

// One dialog resource's bytes to its parsed form, or the sentence of the first field refused.
[[nodiscard]] std::expected<frontend_menu::DialogTemplate, base::TextError> parse_dialog_template(
    base::Bytes bytes);

// The arrangement of the weapon fields (label, input and readout controls) that the weapon pages
// rely on; dialog 200 and a template without controls pass at once.
[[nodiscard]] std::expected<void, base::TextError> check_weapon_template(
    std::uint16_t dialog_id, const std::map<std::uint32_t, frontend_menu::DialogRect>& control_rects);

}  // namespace zk::frontend_templates
