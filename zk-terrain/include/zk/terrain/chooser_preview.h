// The chooser previews made from monochrome images: the image is checked against the preview
// bounds, encoded as a one-bit IMG record, opened again through the resource viewer and painted in
// two fixed colours (sky and soil) with a text that describes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/terrain/resource_view.h"
#include "zk/terrain/terrain_math.h"

namespace zk::terrain {

struct TerrainCancelToken;

// Chooser previews are at most 4096 pixels on a side and 2,097,152 pixels in all.
inline constexpr std::uint16_t kMaxChooserPreviewSide = 4096;
inline constexpr std::size_t kMaxChooserPreviewPixels = 2097152;

// Preview colours as red, green, blue and alpha bytes.
inline constexpr std::uint8_t kChooserSky[4] = {0x00, 0xA0, 0xFF, 0xFF};
inline constexpr std::uint8_t kChooserSoil[4] = {0x66, 0x3C, 0x00, 0xFF};

// "Terrain chooser: {w} × {h}; flat sky #00a0ff and soil #663c00, retained LSB-first mono rows."
[[nodiscard]] std::string chooser_preview_text(std::uint16_t width, std::uint16_t height);

// The painted preview of a monochrome image, its description the chooser text. A null token
// never cancels.
[[nodiscard]] std::expected<ResourceView, base::TextError> render_chooser_preview(const OneBitPlane& image,
                                                                                  TerrainCancelToken* token);

// The stand-alone forms: they also check that the rows match the image's size.
[[nodiscard]] std::expected<ResourceView, base::TextError> chooser_preview_from_mono(
    const OneBitPlane& image);
[[nodiscard]] std::expected<ResourceView, base::TextError> chooser_preview_from_mono_cancellable(
    const OneBitPlane& image, TerrainCancelToken& token);

}  // namespace zk::terrain
