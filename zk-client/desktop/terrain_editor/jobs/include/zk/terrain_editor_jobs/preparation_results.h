// A finished terrain preparation landing in the editor: a result is applied only while the terrain
// page (or the Setup page during a regeneration) is shown and it answers the editor's kind 2 job
// at the document's revision with the same game data. A shape preview becomes the appearance; a
// complete terrain becomes the document's current terrain, and one prepared for the Setup goes on
// to the Setup preparation. Every refusal keeps the document's terrain, the Setup and the front
// end's random stream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::terrain {
struct TerrainBuildResult;
}
namespace zk::terrain_editor {
struct TerrainEditorState;
struct TerrainPreview;
}  // namespace zk::terrain_editor
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_jobs {

inline constexpr std::string_view kShapePreviewReadyText =
    "Shape preview ready. Generate complete terrain to include colors, objects and match placement.";
inline constexpr std::string_view kTerrainPreviewReadyText =
    "Terrain preview ready. Apply uses these exact complete landscape bytes.";
inline constexpr std::string_view kTerrainSourceChangedText =
    "The terrain source changed. Previous terrain and frontend random state retained.";
inline constexpr std::string_view kNoSourceGeometryText =
    "Generated terrain has no retained source geometry. Previous terrain retained.";

// A result's picture as the appearance's preview; one without pixels when the result has no
// picture the texture can take (the upload then says the preview is unavailable).
[[nodiscard]] std::shared_ptr<const terrain_editor::TerrainPreview> terrain_result_preview(
    const terrain::TerrainBuildResult& result);

// Uploads the result's picture as the editor's appearance with `flags`, sampled as the scene
// preview's `scale_mode` shows it; the upload's sentence, or none. Without a UI context nothing is
// uploaded.
[[nodiscard]] std::optional<std::string> show_terrain_result_preview(
    terrain_editor::TerrainEditorState& editor, const ui::UiContext* context,
    const terrain::TerrainBuildResult& result, std::uint64_t flags,
    terrain_editor::ScenePreviewScaleMode scale_mode);

// Whether the editor's one job is a general preparation waiting for its result.
[[nodiscard]] bool preparation_result_pending(const TerrainDesktop& desktop);

// Applies a preparation's result to the editor; the outcome in `editor_status`. Without a UI
// context previews are not uploaded.
void apply_terrain_preparation_result(TerrainDesktop& desktop, const ui::UiContext* context,
                                      const terrain::TerrainBuildResult& result);

}  // namespace zk::terrain_editor_jobs
