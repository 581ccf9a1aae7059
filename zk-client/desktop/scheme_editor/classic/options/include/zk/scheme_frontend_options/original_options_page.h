// The original-style options page: the 32 words of the option scheme being edited as the controls of
// the earlier game's options dialog (template 154): seven group boxes, sliders with their readouts,
// check boxes and the two drop-down choices of words 8 and 19. Every rectangle is the template's,
// else the built-in one below; every caption the front-end text of its control, else the built-in
// caption. A change goes straight into the option document's working copy as one checked edit; a
// refused edit puts its sentence on the status line and the control shows the stored value in the
// next frame. The page keeps nothing between frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/ui/geometry.h"
#include "zk/ui/status_line.h"

namespace zk::ui {
class Ui;
}

namespace zk::scheme_frontend_options {

using dialog_geometry::DialogUnitsRect;

inline constexpr std::uint16_t kOptionsTemplate = 154;
// The page's size in dialog units without its template: 579 x 761 points.
inline constexpr std::int32_t kOptionsPageWidthUnits = 386;
inline constexpr std::int32_t kOptionsPageHeightUnits = 468;
// The check box text of word 31 where the front-end text of control 2049 is missing.
inline constexpr std::uint16_t kOilDrumsControl = 2049;
inline constexpr std::string_view kOilDrums = "Oil drums";
inline constexpr std::string_view kUnavailableInProfile = ": unavailable in this profile";
// The height in points of the two drop-down choices.
inline constexpr float kChoiceHeight = 23.0F;

// Widget keys, each combined with the option word.
inline constexpr std::string_view kChoiceKey = "original-option-choice";
inline constexpr std::string_view kSliderKey = "original-option-slider";
inline constexpr std::string_view kValueKey = "original-option-value";
inline constexpr std::string_view kToggleKey = "original-option-toggle";

struct OptionGroupBox {
  std::uint16_t control = 0;
  DialogUnitsRect rect{};
  std::string_view caption;
};
// The seven group boxes in drawing order.
[[nodiscard]] std::span<const OptionGroupBox, 7> options_page_group_boxes();

// The built-in rectangles of one word's controls: the control itself, the caption (sliders and
// choices) and the readout (sliders; its control id is the slider's plus 1).
struct OptionWordLayout {
  DialogUnitsRect control{};
  std::optional<DialogUnitsRect> caption{};
  std::optional<DialogUnitsRect> readout{};
};
[[nodiscard]] std::span<const OptionWordLayout, 32> options_page_layout();

// The page's size in points: template 154's size, else the built-in 386 x 468 dialog units.
[[nodiscard]] ui::Vec2 options_page_size(const frontend_menu::DialogTemplate* options_template);

// What the page reads and changes for one frame.
struct OriginalOptionsDesk {
  std::optional<scheme_editor::SchemeDocument>& document;
  ui::StatusLine status;
  // The loaded front-end templates; none before the front-end resources were read.
  const frontend_menu::DialogTemplates* templates = nullptr;
  const frontend_menu::FrontendStringTables& tables;
  // No data operation runs: every control is disabled otherwise.
  bool idle = true;
  scheme_editor_storage::SchemeFocusMemory& focus;
};

// One frame of the page in the caller's region, from its layout cursor.
void original_options_page(OriginalOptionsDesk& desk, ui::Ui& ui);

}  // namespace zk::scheme_frontend_options
