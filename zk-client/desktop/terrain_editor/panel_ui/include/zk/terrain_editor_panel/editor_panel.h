// The terrain editor's working panel, the body of the terrain editor sub-page of the Setup's and the
// Library's editor pages: the status line, the named terrains, the progress line with its cancel
// while background work runs, and one block of controls (import, generation, the brush, the
// drawing, the preview actions and the actions that save, restore, apply or leave), then where the
// edited terrain stands and its appearance preview. The panel keeps nothing between frames; every
// action takes effect in the frame of its click, slow work going to the data worker. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/terrain_frontend/original_terrain_page.h"

namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class Ui;
}

namespace zk::terrain_editor_panel {

inline constexpr std::string_view kProgressText =
    "Terrain operation in progress… Previous Setup terrain remains selected.";
inline constexpr std::string_view kCancelOperationLabel = "Cancel terrain operation";
inline constexpr std::string_view kPaintSolidLabel = "Paint solid terrain";
inline constexpr std::string_view kEraseLabel = "Erase terrain";
inline constexpr std::string_view kBrushRadiusLabel = "Brush radius (terrain pixels)";
inline constexpr std::string_view kUndoLabel = "Undo terrain change";
inline constexpr std::string_view kRedoLabel = "Redo terrain change";
inline constexpr std::string_view kInvertLabel = "Invert terrain";
inline constexpr std::string_view kDrawingHeading = "Edit terrain drawing";
inline constexpr std::string_view kDrawingHelp =
    "White = solid terrain · black = empty space. Drag to draw. Keyboard: focus the drawing, move with "
    "arrows, press Enter or Space. Controller: adjust the labelled X/Y controls and activate Use brush at "
    "cursor.";
inline constexpr std::string_view kCursorXLabel = "Drawing cursor X";
inline constexpr std::string_view kCursorYLabel = "Drawing cursor Y";
inline constexpr std::string_view kUseBrushLabel = "Use brush at cursor";
inline constexpr std::string_view kUpdatePreviewLabel = "Update terrain preview";
inline constexpr std::string_view kNewDrawingLabel = "New empty drawing";
inline constexpr std::string_view kSaveTerrainLabel = "Save terrain";
inline constexpr std::string_view kRestoreTerrainLabel = "Restore saved terrain";
inline constexpr std::string_view kApplyToSetupLabel = "Apply terrain to setup";
inline constexpr std::string_view kKeepForLibraryLabel = "Keep terrain and return to Library";
inline constexpr std::string_view kCancelEditsLabel = "Cancel terrain edits";
inline constexpr std::string_view kDrawingChangedText =
    "Drawing changed. Update preview, Apply or Save to texture these edits.";
inline constexpr std::string_view kCompleteReadyText = "Complete terrain ready for Setup.";
inline constexpr std::string_view kSavedUnchangedText = "Saved terrain unchanged.";
inline constexpr std::string_view kNotSavedText = "Terrain has not been saved to your user folder.";

// The caption of the appearance preview for the editor's appearance fields and its document.
[[nodiscard]] std::string appearance_caption(const shell::DesktopState& desktop);

// "New empty drawing": a blank drawing under the terrain the fields describe, with the current
// terrain's generation preference, becomes the current terrain; a refusal becomes the status.
void start_empty_drawing(shell::DesktopState& desktop);

// One frame of the panel in the page's region. `resources` are the front end's: its texts and
// dialog templates, and the Setup's terrain file and sprite archive, which "Apply terrain to setup"
// prepares the terrain for.
void draw_terrain_editor_panel(shell::DesktopState& desktop, ui::Ui& ui,
                               const terrain_frontend::TerrainPageResources& resources = {});

}  // namespace zk::terrain_editor_panel
