// The normal terrain of a match as a class-tagged palette image: the engine's indexed plane of
// 1920 x 696 bytes with a palette whose entries carry the palette group class of the slot each
// terrain colour was registered in, so that the frame can shade it with the rest of the scene; and
// the "match-terrain" texture made from it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/presentation/palette_image.h"

namespace zk::ui {
class TextureHandle;
class UiContext;
}  // namespace zk::ui

namespace zk::presentation {

struct CameraView;
struct PresentationPalette;

inline constexpr std::uint64_t kNormalTerrainWidth = 1920;
inline constexpr std::uint64_t kNormalTerrainHeight = 696;
inline constexpr std::uint64_t kNormalTerrainBytes = kNormalTerrainWidth * kNormalTerrainHeight;

struct TerrainColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// The engine's indexed terrain plane.
struct IndexedTerrainPlane {
  std::uint64_t width = 0;
  base::Bytes indices;
};

// What the scene resources say about the palette prefix: no scene (absent or failed, with the
// failure's message), a failed prefix (its message), or the prefix itself.
struct SceneUnavailable {
  std::optional<std::string> failure;
};
struct PrefixFailed {
  std::string message;
};
using ScenePaletteState = std::variant<SceneUnavailable, PrefixFailed, const PresentationPalette*>;

struct NormalTerrainInputs {
  std::optional<IndexedTerrainPlane> plane;
  base::Bytes terrain_palette;  // 768 bytes: 256 RGB triples of the plane
  // For indices 1 to 255 (at their own positions), the colour the terrain preparation registered.
  std::optional<std::array<std::optional<TerrainColour>, 256>> retained_colours;
  ScenePaletteState scene = SceneUnavailable{};
};

// Nothing without a plane or when the prefix failed; else the image with 256 entries of 5 bytes.
[[nodiscard]] std::expected<std::optional<PaletteImage>, base::TextError> build_normal_terrain_palette(
    const NormalTerrainInputs& inputs);

// Why there is no normal terrain palette image.
[[nodiscard]] std::string device_palette_identity_error(bool plane_prepared, const ScenePaletteState& scene);

// The slot's texture, created once: the shaded palette image when one is given, else the RGBA.
void ensure_match_terrain_texture(std::optional<ui::TextureHandle>& slot, const ui::UiContext& context,
                                  std::uint64_t width, std::uint64_t height, base::Bytes rgba,
                                  const std::shared_ptr<const ui::IndexedImage>& shaded,
                                  const CameraView& camera);

// Replaces the whole image and the options of a live texture (under the texture manager's write
// lock), for a terrain that changed during the match.
void replace_texture_image(const ui::TextureHandle& texture, ui::ImageSource image,
                           ui::TextureOptions options);

}  // namespace zk::presentation
