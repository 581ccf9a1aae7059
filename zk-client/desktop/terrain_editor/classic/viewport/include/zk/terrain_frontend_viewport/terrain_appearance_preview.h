// The picture of the edited terrain in a rectangle of an original-style terrain tab: the prepared
// landscape appearance, or the hand-edited drawing while it is newer than that appearance, fitted
// without distortion on black inside a sunken frame, with an accessible caption that says which
// picture it is and whether it is current. Without a picture the rectangle says how to get one.
#pragma once

#include <string>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::terrain_editor {
struct TerrainEditorState;
}
namespace zk::ui {
class Ui;
}

namespace zk::terrain_frontend_viewport {

inline constexpr std::string_view kNoAppearanceText = "Load or generate a landscape to preview it.";
inline constexpr std::string_view kEditedDrawingCaption =
    "Current terrain source drawing; prepare complete terrain before Apply";
inline constexpr std::string_view kCurrentAppearanceCaption = "Current complete landscape appearance";
inline constexpr std::string_view kPreviousAppearanceCaption =
    "Previous landscape appearance; update preview for the edited drawing or controls";
inline constexpr std::string_view kImportedDrawingCaption =
    "Imported drawing preview; prepare complete terrain before Apply";
inline constexpr std::string_view kPreviousImportedDrawingCaption =
    "Previous imported drawing preview; the drawing or controls changed";

// Whether the editor's current entry is a hand-edited drawing whose preview is stale while the
// appearance was built from an older revision: the drawing is then shown instead of the appearance.
[[nodiscard]] bool edited_drawing_newer(const terrain_editor::TerrainEditorState& editor);

// The caption of the appearance picture (not of the drawing) as the editor's fields describe it.
[[nodiscard]] std::string appearance_caption(const terrain_editor::TerrainEditorState& editor);

// The rectangle of a picture of `width` x `height` pixels fitted into `rect`: the smaller scale of the
// two axes (the horizontal one when the comparison is undefined), centred.
[[nodiscard]] ui::Rect fitted_picture_rect(const ui::Rect& rect, float width, float height);

// Paints the preview into `rect` with the region's painter. The only state it changes is the
// drawing's mask texture, refreshed when the drawing is shown.
void terrain_appearance_preview(terrain_editor::TerrainEditorState& editor, ui::Ui& ui, const ui::Rect& rect);

}  // namespace zk::terrain_frontend_viewport
