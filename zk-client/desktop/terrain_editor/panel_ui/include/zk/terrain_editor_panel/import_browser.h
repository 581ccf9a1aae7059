// The terrain editor panel's "Browse and import" section: the game-data folder's terrain files as a
// drop-down, the filename and the optional user import folder as fields, the format, the import
// itself, the one-click load of the five starting terrains, the way back to the terrain handed to
// the Library, and the terrain browser card below them. The section keeps nothing of its own: the
// fields are the terrain editor's, and every click takes effect in its frame. UI thread only.
#pragma once

#include <cstddef>
#include <string_view>

namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class Ui;
}

namespace zk::terrain_editor_panel {

inline constexpr std::string_view kImportHeading = "Browse and import";
inline constexpr std::string_view kImportListNote =
    "Browse up to 128 original entries, or enter another supported relative filename below.";
inline constexpr std::string_view kOriginalFileCaption = "Original terrain file";
inline constexpr std::string_view kImportFileLabel = "Import filename (relative to the selected folder)";
inline constexpr std::string_view kImportRootLabel = "Optional user import folder (outside original data)";
inline constexpr std::string_view kImportKindCaption = "Import format";
inline constexpr std::string_view kLoadSelectedLabel = "Load selected terrain or drawing";
inline constexpr std::string_view kBrowseStartingLabel = "Browse the five original starting terrains";
inline constexpr std::string_view kImportDrawingNote =
    "Drawings use 1920×696 mono pixels. Conventional black/white BMPs can also enlarge by whole pixels to "
    "that size. Fractional scaling, reduction and other palettes are unsupported; invalid imports keep your "
    "current terrain.";
inline constexpr std::string_view kRetainedLibraryLabel = "Choose retained Library terrain";
// Most game-data terrain files the drop-down lists.
inline constexpr std::size_t kImportCandidateLimit = 128;

// Draws the section into the panel's "terrain-browser" region and applies this frame's choices. A
// typed user import folder is indexed under the import's bounds before any file of it is read, and a
// typed filename must be a relative path inside its folder (the import refuses anything else).
void draw_terrain_import_browser(shell::DesktopState& desktop, ui::Ui& ui);

}  // namespace zk::terrain_editor_panel
