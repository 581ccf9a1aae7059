// The geometry of one dialog of the earlier game as a page rebuilds it in one frame: the template
// (when the game data has it), the screen origin of the dialog's unit point (0, 0), and the tab stops
// that the page registers while it draws. Dialog units become points by the classic base units of
// 6 x 13 points per 4 x 8 units; the template's control order becomes the keyboard focus order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
struct Painter;
struct Response;
class UiContext;
}  // namespace zk::ui

namespace zk::dialog_geometry {

// A rectangle in dialog units as a page's built-in layout gives it.
struct DialogUnitsRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t cx = 0;
  std::int32_t cy = 0;
};

// The size of a dialog whose template is absent: 636 x 431 points.
inline constexpr std::int32_t kDefaultDialogWidthUnits = 424;
inline constexpr std::int32_t kDefaultDialogHeightUnits = 265;

// The front-end bitmap that stands behind many dialogs, and how far above the given y it is drawn.
inline constexpr std::uint16_t kBackdropBitmapId = 227;
inline constexpr float kBackdropBitmapRise = 23.0F;

// The imported front-end bitmaps, registered as textures, by bitmap id.
using FrontendBitmaps = std::map<std::uint16_t, ui::TextureHandle>;

// Front-end bitmap 248 marks that the original local setup page can be drawn.
inline constexpr std::uint16_t kLocalSetupBitmapId = 248;
// Bitmap 248 among the imported ones; none until it is imported.
[[nodiscard]] inline const ui::TextureHandle* frontend_bitmap_248(const FrontendBitmaps& bitmaps) {
  const auto found = bitmaps.find(kLocalSetupBitmapId);
  return found == bitmaps.end() ? nullptr : &found->second;
}

struct TabStop {
  std::uint32_t control_id = 0;
  ui::WidgetId widget{};
  friend bool operator==(const TabStop&, const TabStop&) = default;
};

struct DialogGeometry {
  std::optional<frontend_menu::DialogTemplate> dialog_template{};
  ui::Vec2 origin{};
  // In registration order; rebuilt every frame.
  std::vector<TabStop> tab_stops{};
};

enum class DialogAxis : std::uint8_t { Horizontal = 0, Vertical = 1 };

// An owned copy of a template with its controls and all three maps, for a page's geometry.
[[nodiscard]] inline frontend_menu::DialogTemplate clone_dialog_template(
    const frontend_menu::DialogTemplate& dialog) {
  return dialog;
}

// Whole points, halves rounded away from zero: horizontally v x 6 / 4, vertically v x 13 / 8.
[[nodiscard]] std::int64_t dialog_units_to_points(std::int64_t value, DialogAxis axis);

// The dialog's size in points: the template's cx and cy, else the default size.
[[nodiscard]] ui::Vec2 dialog_size_points(const DialogGeometry& geometry);

// The origin that centres a dialog of `size` points in `area`, on whole points.
[[nodiscard]] ui::Vec2 centred_dialog_origin(const ui::Rect& area, ui::Vec2 size);

// The control's rectangle in points: the template's entry for the id, else `fallback`, converted
// and offset by the origin.
[[nodiscard]] ui::Rect template_control_rect(const DialogGeometry& geometry, std::uint32_t control_id,
                                             const DialogUnitsRect& fallback);

// Appends (control id, widget) when the response is enabled and focusable.
void register_tab_stop(DialogGeometry& geometry, std::uint32_t control_id, const ui::Response& response);

// For a control of several focusable widgets: every id of this frame's focus candidates that
// `earlier` (a copy taken just before the control was drawn) lacks, in candidate order.
void register_added_tab_stops(DialogGeometry& geometry, const ui::UiContext& context,
                              std::uint32_t control_id, const std::vector<ui::WidgetId>& earlier);

// Once after the page's controls: keyboard focus follows the template's control order. Nothing
// without a template.
void apply_dialog_tab_order(const DialogGeometry& geometry, ui::Ui& ui);

// Bitmap 227 with its top-left corner at (x, y - 23), one point per pixel snapped to the pixel grid,
// over the painter's clip filled black. False, painting nothing, without the bitmap, with a display
// scale that is not a positive finite number, a non-finite position or an empty clip.
bool paint_frontend_bitmap227(const FrontendBitmaps& bitmaps, const ui::Painter& painter, float x, float y);

}  // namespace zk::dialog_geometry
