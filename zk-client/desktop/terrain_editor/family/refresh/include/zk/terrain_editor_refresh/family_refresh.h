// The terrain family's refresh: the cards of a `FamilyRefreshJob` are regenerated one preparation
// at a time on the data worker (a thumbnail for each card of its order, drawn cards passed over,
// then, when asked, the complete centre) and the family takes the refreshed cards, thumbnails and
// silhouettes only when every one is done. Until then the editor keeps its terrain and family;
// every failure drops the job and keeps them, the Setup and the front end's random stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::terrain {
struct TerrainBuildResult;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_refresh {

inline constexpr std::string_view kRefreshingVariationsText =
    "Refreshing four terrain variations… Previous terrain and choices retained until all previews are ready.";
inline constexpr std::string_view kVariationsRefreshedText =
    "Four terrain variations refreshed. The center geometry is retained; update its appearance before Apply.";
inline constexpr std::string_view kNoRefreshedThumbnailText =
    "A refreshed variation did not produce its thumbnail.";
inline constexpr std::string_view kNoRefreshedPreviewText = "A refreshed variation has no preview image.";
inline constexpr std::string_view kRefreshedThumbnailTooLargeText =
    "This display cannot show a refreshed terrain thumbnail.";
inline constexpr std::string_view kNoCompleteCentreText =
    "The new terrain type did not produce a complete landscape. Previous terrain retained.";
inline constexpr std::string_view kNoCentreSourceText =
    "The new terrain type has no editable source. Previous terrain retained.";
inline constexpr std::string_view kTerrainTypeSelectedText =
    "Terrain type selected. Seeds and roughness retained; all five silhouettes updated. Apply selects the "
    "complete center for Setup.";
inline constexpr std::string_view kRefreshTextureName = "terrain-refresh-";

// The card orders of the two actions that start a refresh: a type change refreshes every card and
// then the centre, a variation refresh the four outer cards.
inline constexpr std::size_t kTypeChangeOrder[] = {1, 4, 0, 3, 2};
inline constexpr std::size_t kVariationRefreshOrder[] = {1, 4, 3, 2};

// Submits the job's next preparation from its cursor on (drawn cards are passed over without one),
// the complete centre once the order is done when the job asks for it, or ends the refresh: every
// card takes the job's theme and water, a current terrain is retargeted at them, the family takes
// the job's cards, thumbnails and silhouettes, the draft the theme, water, seeds and percentages,
// the stream the job's state, and the family is marked for saving. A submission that cannot start
// clears the document's pending preparation, drops the job and gives the starter's sentence.
[[nodiscard]] std::expected<void, std::string> advance_family_refresh(
    terrain_editor_jobs::TerrainDesktop& desktop, const ui::UiContext* context,
    terrain_editor::FamilyRefreshJob job);

// A thumbnail of card `index`: its silhouette, then its 160 × 58 preview as the texture
// "terrain-refresh-{request}-{index}", go into the job's working copies and the refresh goes on with
// the next card. Without a UI context the card gets no texture.
[[nodiscard]] std::expected<void, std::string> store_refreshed_thumbnail(
    terrain_editor_jobs::TerrainDesktop& desktop, const ui::UiContext* context,
    const terrain::TerrainBuildResult& result, terrain_editor::FamilyRefreshJob job, std::size_t index);

// The complete centre: it becomes the document's terrain, the family takes the job's cards,
// thumbnails and silhouettes, the stream the job's state, and the family is marked for saving. The
// outcome in `editor_status`.
void finish_family_center(terrain_editor_jobs::TerrainDesktop& desktop, const ui::UiContext* context,
                          terrain_editor::FamilyRefreshJob job, const terrain::TerrainBuildResult& result);

// Whether the editor's one job is a family refresh waiting for a result.
[[nodiscard]] bool family_refresh_result_pending(const terrain_editor_jobs::TerrainDesktop& desktop);

// A result of the refresh's job: to `finish_family_center` once the centre was started, else to
// `store_refreshed_thumbnail` for the card at the cursor, a refusal reported through
// `report_family_failure`. A result of another request leaves the job running; one that no longer
// answers the page, folder, game data or document drops the job without a word.
void apply_family_refresh_result(terrain_editor_jobs::TerrainDesktop& desktop, const ui::UiContext* context,
                                 const terrain::TerrainBuildResult& result);

// Another name of `names` than `current` (compared without regard to ASCII case), drawn from the
// front end's random stream, which advances once per draw. When every name is the current one the
// first draw is returned; an empty list gives the current name and draws nothing.
[[nodiscard]] std::string pick_other_name(std::span<const std::string> names, std::string_view current,
                                          std::uint32_t& random_state);

}  // namespace zk::terrain_editor_refresh
