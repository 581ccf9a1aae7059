// The terrain family restored from the user's folder: once a run, the family file is read on the
// data slot, checked by the family reader and its silhouettes painted as previews into a slot the
// worker shares with the editor; the answer makes that family the editor's, with the thumbnails the
// display can show. Without a file, or when the restore cannot start, the earlier game's five
// starting terrains are loaded instead; a file that cannot be used is never saved over in the run.
#pragma once

#include <string_view>

#include "zk/terrain_editor_family/family_file_jobs.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::data_source {
struct UserContentLoaded;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_family {

inline constexpr std::string_view kRestoringFamilyText = "Restoring the five saved landscape choices…";
inline constexpr std::string_view kFamilyRestoredText =
    "Five saved landscape choices restored. Setup is unchanged until Apply.";
inline constexpr std::string_view kFamilyNotPreparedText =
    "Terrain family was not prepared by its current request.";
inline constexpr std::string_view kFamilyChangedText = "Terrain family changed after preparation.";
inline constexpr std::string_view kFamilyWrongOperationText =
    "Terrain family completion has the wrong operation.";
inline constexpr std::string_view kRetainedFamilyTexture = "retained-terrain-family-";

// Paints the thumbnail of every card whose silhouette has none yet, once per silhouette (the editor
// remembers the ones tried), where the display can show it; the texture is
// "retained-terrain-family-{card}".
void build_chooser_previews(terrain_editor::TerrainEditorState& editor, const ui::UiContext& context);

// Starts the run's one restore of the family file; a later request, or a restore that cannot
// start, loads the starting-terrain library instead.
void start_terrain_family_load(terrain_editor_jobs::TerrainDesktop& desktop, const FamilyStorage& storage);

// A finished restore while the editor waits for it: the restored family (or, without a file, the
// starting-terrain library); false when the answer is not the restore's. Without a UI context the
// thumbnails are not registered.
[[nodiscard]] bool take_family_file_loaded(terrain_editor_jobs::TerrainDesktop& desktop,
                                           const ui::UiContext* context,
                                           const data_source::UserContentLoaded& loaded);

}  // namespace zk::terrain_editor_family
