// The editor's terrain as the terrain of the next match: the Setup preparation starts the adoption
// of the terrain's complete landscape under "UserTerrain/Selected.lnd" as a kind 5 terrain job, and
// its result switches the Setup to that name and the prepared match resources. Until then the Setup
// keeps its terrain; every refusal leaves the Setup's terrain path, resources and notice untouched.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_jobs {

inline constexpr std::string_view kUpdatePreviewFirstText =
    "Update the edited terrain preview before applying or saving.";
inline constexpr std::string_view kChooseGameDataFolderText = "Choose your original game-data folder first.";
inline constexpr std::string_view kSetupPreparationStatus =
    "Preparing terrain for Setup… Previous terrain remains selected until preparation succeeds.";
inline constexpr std::string_view kAdoptionPageText =
    "Finish loading and open the Setup terrain editor before applying.";
inline constexpr std::string_view kAcceptPageText =
    "Open the idle Setup terrain editor before accepting prepared terrain.";
inline constexpr std::string_view kSelectionChangedText =
    "Terrain resource selection changed during preparation. Previous selection retained.";
inline constexpr std::string_view kStillSharedText =
    "The prepared terrain preview is still shared. Previous selection retained.";
inline constexpr std::string_view kUserTerrainNotice =
    "User terrain selected for the next match and rematches.";
inline constexpr std::string_view kTerrainAppliedText = "Terrain applied. Other setup choices retained.";

// The editor's terrain prepared for the Setup; the outcome in `editor_status`. `random_state` is
// the front-end random state to keep once the adoption succeeds.
void prepare_terrain_for_setup(TerrainDesktop& desktop, std::optional<std::uint32_t> random_state);

// Starts the adoption data operation of `landscape` for `request_id`.
[[nodiscard]] std::expected<void, std::string> start_terrain_adoption(
    TerrainDesktop& desktop, std::uint64_t request_id,
    std::shared_ptr<const std::vector<std::uint8_t>> landscape);

// What an adoption's result holds: the order's target path and resource text, its request, the
// prepared match resources (shared) and the sizes of the prepared landscape's pictures.
struct AdoptionResult {
  std::string target;
  std::string resource;
  std::uint64_t request_id = 0;
  std::shared_ptr<const void> resources;
  std::array<std::uint32_t, 4> picture_sides{};
};

// The front end's part of an accepted adoption: the shell's transitions into the Setup and the
// installation of the prepared resources, taken over from the result; its failure's sentence.
using AdoptionInstall =
    std::function<std::expected<void, std::string>(std::shared_ptr<const void> resources)>;

// Switches the Setup to the adopted terrain: `setup_terrain_notice` becomes the user terrain's
// notice and the desktop status line the applied text (without a UI context the display's texture
// limit is left to the appearance upload); then the editor keeps the adopted terrain as
// the Setup's, with its folder, the carried random state and the regenerated family.
[[nodiscard]] std::expected<void, std::string> accept_adopted_terrain(TerrainDesktop& desktop,
                                                                      const ui::UiContext* context,
                                                                      AdoptionResult result,
                                                                      const AdoptionInstall& install,
                                                                      std::string& setup_terrain_notice);

}  // namespace zk::terrain_editor_jobs
