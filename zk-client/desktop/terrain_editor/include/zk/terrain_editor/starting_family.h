// The earlier game's five starting landscapes as the editor's terrain family: one card for each
// landscape, in the library's order, each with its preview registered as the thumbnail texture
// "original-terrain-choice-" followed by its index. A label or preview out of bounds refuses the
// whole family; a preview the display cannot hold only leaves its card without a thumbnail.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/terrain_editor/terrain_family.h"

namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor {

inline constexpr std::string_view kOriginalLabelTooLongText =
    "Original terrain label exceeds its supported bound.";
inline constexpr std::string_view kOriginalPreviewDimensionsText =
    "Original terrain preview has inconsistent dimensions.";
inline constexpr std::string_view kStartingTextureName = "original-terrain-choice-";
inline constexpr std::size_t kMaxOriginalLabelBytes = 254;
inline constexpr std::uint64_t kMaxOriginalPreviewPixels = 2'097'152;

// The card of one starting landscape: its request (the border and the cavern flag both its cavern
// byte, drawn when its picture is the whole drawing), its label and, when whole, its drawing.
[[nodiscard]] TerrainFamilyCard starting_choice_card(const chooser::StartChoice& landscape);

// The family of the five landscapes, stamped with the game-data folder and the library's digest.
// Without a UI context no thumbnail is registered.
[[nodiscard]] std::expected<TerrainFamily, std::string> build_starting_choice_family(
    const ui::UiContext* context, std::optional<std::string> folder_stamp,
    const std::array<std::uint8_t, 32>& digest, StartingLandscapes landscapes);

}  // namespace zk::terrain_editor
