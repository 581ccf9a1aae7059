// A finished import in the editor: the earlier game's five starting terrains become the editor's
// terrain family, and one imported landscape or drawing the document's terrain. A result is applied
// only on the terrain pages and only while it answers the editor's import job at the document's
// revision; a refusal keeps the document's terrain and the family. On the Setup during a
// regeneration of its landscape through the starting terrains, the five become a new preparation
// for the Setup, their family kept until the adoption; a result that no longer answers ends the
// regeneration without a word, and a refusal keeps the Setup and the front end's random stream.
#pragma once

#include <string_view>

#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::chooser {
struct StartLibraryImport;
struct SingleImport;
}  // namespace zk::chooser
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_jobs {

inline constexpr std::string_view kStartingChoicesLoadedText =
    "Five original terrain choices loaded. Choose one to prepare a complete landscape; Setup remains "
    "unchanged.";
inline constexpr std::string_view kTerrainImportedText =
    "Terrain imported into the editor. Setup remains unchanged until Apply.";
inline constexpr std::string_view kImportWithoutTerrainText =
    "The imported file holds no terrain or drawing.";
inline constexpr std::string_view kUnexpectedLibraryFormatText =
    "The starting terrain library returned an unexpected format.";
inline constexpr std::string_view kRegenerationRefusedSuffix =
    " Previous Setup and frontend random state retained.";

// Whether the editor's one job is an import waiting for its result.
[[nodiscard]] bool import_result_pending(const TerrainDesktop& desktop);

// Applies an import's result; the outcome in `editor_status`. Without a UI context the family's
// thumbnails are not registered.
void apply_terrain_import_result(TerrainDesktop& desktop, const ui::UiContext* context,
                                 const chooser::StartLibraryImport& library);
void apply_terrain_import_result(TerrainDesktop& desktop, const chooser::SingleImport& imported);

}  // namespace zk::terrain_editor_jobs
