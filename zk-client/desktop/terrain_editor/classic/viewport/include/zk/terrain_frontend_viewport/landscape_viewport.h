// The Preview tab's full landscape viewport: the terrain editor's landscape picture at one texture
// pixel a point in a large area, moved by dragging it, by the wheel, by the keyboard, by two scroll
// bars and through the small overview, on which the outline of the visible part is drawn over the
// appearance preview. Every write of the offset keeps it within 0 and the largest offset of each
// axis; while a data operation runs nothing moves it and a drag in progress ends. All state lives in
// the terrain editor's `LandscapeViewState`.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/terrain_editor/landscape_view.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::terrain_editor {
struct TerrainEditorState;
}
namespace zk::dialog_geometry {
struct DialogGeometry;
}
namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::terrain_frontend_viewport {

using terrain_editor::LandscapeViewPoint;
using terrain_editor::LandscapeViewState;

inline constexpr float kLandscapeBarThickness = 15.0F;
inline constexpr std::int32_t kLandscapeArrowStep = 10;
inline constexpr std::uint32_t kViewportControl = 1042;
inline constexpr std::uint32_t kOverviewControl = 1043;
inline constexpr std::string_view kViewportKey = "original-full-landscape-viewport";
inline constexpr std::string_view kOverviewKey = "original-landscape-overview";
inline constexpr std::string_view kViewportLabel = "Landscape viewport";
inline constexpr std::string_view kViewportDescription =
    "Landscape image. Arrow keys pan; Page Up and Page Down move one view; Home and End reach the image "
    "edges.";
inline constexpr std::string_view kOverviewLabel = "Landscape overview";
inline constexpr std::string_view kOverviewDescription =
    "Landscape overview. Click a point to center it; arrow keys pan, Home and End reach the edges. "
    "Activation centers the image.";
inline constexpr std::string_view kHorizontalBarLabel = "Landscape horizontal position";
inline constexpr std::string_view kVerticalBarLabel = "Landscape vertical position";

// The parts of the area the tab passes: the view, the two bars below and beside it (15 points
// thick) and the corner between them.
struct LandscapeViewportLayout {
  ui::Rect view;
  ui::Rect horizontal_bar;
  ui::Rect vertical_bar;
};
[[nodiscard]] LandscapeViewportLayout landscape_viewport_layout(const ui::Rect& area);

// The view's size in texture pixels: each side rounded down, at least 1.
[[nodiscard]] LandscapeViewPoint visible_texture_size(const ui::Rect& view);

// The largest offset of each axis: the content less the visible size, at least 0 (saturating).
[[nodiscard]] LandscapeViewPoint landscape_max_offset(LandscapeViewPoint content, LandscapeViewPoint visible);

// The offset with each coordinate clamped into 0 and its largest offset.
[[nodiscard]] LandscapeViewPoint clamp_view_offset(LandscapeViewPoint offset, LandscapeViewPoint max_offset);

// How the overview shows the content: its picture's top-left corner, the picture's whole-point
// size, the content size and the visible size.
struct OverviewMapping {
  ui::Vec2 corner;
  LandscapeViewPoint picture;
  LandscapeViewPoint content;
  LandscapeViewPoint visible;
};

// The overview's picture for a content of `content` pixels fitted into `overview`: its rectangle
// and the mapping's corner and whole-point size (halves rounded away from zero, at least 1).
struct OverviewPicture {
  ui::Rect rect;
  OverviewMapping mapping;
};
[[nodiscard]] OverviewPicture overview_picture(const ui::Rect& overview, LandscapeViewPoint content,
                                               LandscapeViewPoint visible);

// The outline of the visible region on the overview for the offset (integer arithmetic, quotients
// truncated toward zero, at least 1 point each way).
[[nodiscard]] ui::Rect overview_view_rect(const OverviewMapping& mapping, LandscapeViewPoint offset);

// The keyboard panning shared by the viewport and the overview: only while `widget` holds the focus,
// the arrows move 10 pixels, Page Up and Page Down one view's height, Home goes to (0, 0) and End,
// which wins over Home, to the largest offset. Each key counts once a frame; presses are read, not
// removed. Changes only the offset.
void pan_viewport_keys(LandscapeViewState& view, const ui::UiContext& context, ui::WidgetId widget,
                       LandscapeViewPoint content, LandscapeViewPoint visible);

// One frame of the viewport in `area`, its bars and the overview handling over `overview`, with the
// focusable controls registered in the geometry's tab order (the viewport and the bars as control
// 1042, the overview as 1043). Draws and registers nothing when the picture to show is absent.
void landscape_viewport(terrain_editor::TerrainEditorState& editor, bool data_operation_running, ui::Ui& ui,
                        const ui::Rect& area, const ui::Rect& overview,
                        dialog_geometry::DialogGeometry& geometry);

}  // namespace zk::terrain_frontend_viewport
