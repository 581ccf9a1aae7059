// The terrain editor's appearance texture: each new look of its terrain (a shape preview, a complete
// landscape, a restored or imported terrain) becomes the one texture "terrain-editor-appearance",
// with a record of what it shows. An image the display cannot hold is refused before any pixel is
// copied, and an image already shown is not uploaded again. The drawing's mask texture is kept current
// here too, for every place that shows the drawing.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor {

struct TerrainEditorState;

inline constexpr std::string_view kAppearanceTextureName = "terrain-editor-appearance";
inline constexpr std::string_view kAppearanceUnavailableText =
    "Terrain loaded, but its visual preview is unavailable. Previous Setup retained.";
inline constexpr std::string_view kAppearanceTooLargeText =
    "Terrain loaded, but this display cannot show its preview size. Previous Setup retained.";

// What the texture shows, in the low byte of the flags word.
inline constexpr std::uint64_t kAppearanceComplete = 0;
inline constexpr std::uint64_t kAppearanceImportedDrawing = 1;
inline constexpr std::uint64_t kAppearanceShapePreview = 2;
inline constexpr std::uint64_t kAppearanceThumbnailPreview = 3;

// The flags word: the kind in bits 0–7, the roughness percentages in bits 8–15 and 16–23, the shape
// seed in bits 32–63.
[[nodiscard]] constexpr std::uint64_t appearance_flags(std::uint64_t kind, std::uint8_t roughness_short,
                                                       std::uint8_t roughness_long,
                                                       std::uint32_t shape_seed) {
  return (kind & 0xFFU) | (std::uint64_t{roughness_short} << 8U) | (std::uint64_t{roughness_long} << 16U) |
         (std::uint64_t{shape_seed} << 32U);
}

// The flags word's parts: the kind, the two roughness percentages and the shape seed.
[[nodiscard]] constexpr std::uint8_t appearance_kind(std::uint64_t flags) {
  return static_cast<std::uint8_t>(flags & 0xFFU);
}
[[nodiscard]] constexpr std::array<std::uint8_t, 2> appearance_roughness(std::uint64_t flags) {
  return {static_cast<std::uint8_t>((flags >> 8U) & 0xFFU),
          static_cast<std::uint8_t>((flags >> 16U) & 0xFFU)};
}
[[nodiscard]] constexpr std::uint32_t appearance_code(std::uint64_t flags) {
  return static_cast<std::uint32_t>(flags >> 32U);
}

// The scene preview window's view mode; the appearance is sampled plainly in the first.
enum class ScenePreviewScaleMode : std::uint8_t { Classic = 0, Smooth = 1, FitScene = 2 };

// A preparation's look: an RGBA image of width × height, four bytes a pixel, or none.
struct TerrainPreview {
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

using AppearanceFingerprint = std::array<std::uint8_t, 32>;

// Uploads the preview as the appearance texture; the preview is consumed. A failure leaves the
// editor without appearance, so that the next upload always loads anew.
[[nodiscard]] std::expected<void, std::string> upload_terrain_appearance(
    TerrainEditorState& editor, const ui::UiContext& context, TerrainPreview preview,
    const AppearanceFingerprint& fingerprint, std::uint64_t flags,
    ScenePreviewScaleMode scale_mode = ScenePreviewScaleMode::Classic);

// Keeps the drawing's mask texture showing the document's revision: a brush stroke's changes go up
// as their rectangle, anything else as the whole mask, and the whole mask again when the editor forgot
// the revision the texture shows (its fields were refreshed). False when there is no drawing
// to show or the display cannot hold the 1920-pixel-wide mask.
[[nodiscard]] bool keep_terrain_mask_current(TerrainEditorState& editor, const ui::UiContext& context);

}  // namespace zk::terrain_editor
