// The selection of an outer variation of the terrain family: the chosen card's complete landscape
// is prepared first (the landscape job of the preparations), then the thumbnail of the variation
// that takes its slot, and once both are ready the family and the editor's terrain change together:
// the chosen card becomes the centre and its slot the replacement. Until then the editor keeps its
// terrain and family; every failure drops the job and keeps them, the Setup and the front end's
// random stream as they were.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/ui/texture.h"

namespace zk::terrain {
struct TerrainBuildResult;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_refresh {

inline constexpr std::string_view kVariationSelectedText =
    "Variation selected. The chosen outer card has been regenerated; Apply selects the complete landscape "
    "for Setup.";
inline constexpr std::string_view kNoCompleteVariationText =
    "The selected variation did not produce a complete landscape.";
inline constexpr std::string_view kNoReplacementThumbnailText =
    "The replacement variation did not produce a thumbnail.";
inline constexpr std::string_view kNoReplacementPreviewText =
    "The replacement variation has no preview image.";
inline constexpr std::string_view kReplacementThumbnailTooLargeText =
    "This display cannot show the replacement terrain thumbnail.";
inline constexpr std::string_view kNoVariationGeometryText =
    "The selected variation has no editable source geometry.";
inline constexpr std::string_view kVariationTextureName = "terrain-variation-";

// The success status of a selection.
[[nodiscard]] std::string_view variation_selected_text() noexcept;

// A refused family operation: the document's pending preparation is cleared and the editor status
// becomes "{} Previous terrain and variations retained." with `message`.
void report_family_failure(terrain_editor_jobs::TerrainDesktop& desktop, std::string_view message);

// Whether any of `sizes` exceeds the display's largest texture side, read from the UI context.
[[nodiscard]] bool exceeds_texture_limit(const ui::UiContext& context, std::span<const std::uint32_t> sizes);

// Whether the editor's one job is a variation selection waiting for a result.
[[nodiscard]] bool variation_result_pending(const terrain_editor_jobs::TerrainDesktop& desktop);

// A result of the selection's job: the chosen card's landscape (kept, then the replacement's
// thumbnail job started, or the selection applied at once for a drawn replacement) or the
// replacement's thumbnail (made a texture, then the selection applied). A result of another request
// leaves the job running; one that no longer answers the page, folder, game data or document drops
// the job without a word. Without a UI context the replacement's thumbnail gets no texture.
void apply_variation_selection_result(terrain_editor_jobs::TerrainDesktop& desktop,
                                      const ui::UiContext* context,
                                      std::shared_ptr<const terrain::TerrainBuildResult> result);

// Makes the kept landscape the editor's terrain and rebuilds the family with the chosen card as its
// centre and the replacement in its slot (with `replacement_thumbnail` and, when given, the
// replacement's silhouette); then the stream takes the job's state and the family is marked for
// saving. The outcome in `editor_status`.
void apply_selected_variation(terrain_editor_jobs::TerrainDesktop& desktop, const ui::UiContext* context,
                              const terrain_editor::VariationJob& job,
                              std::optional<ui::TextureHandle> replacement_thumbnail,
                              terrain_editor::SharedFamilyPicture silhouette);

}  // namespace zk::terrain_editor_refresh
