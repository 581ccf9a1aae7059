// Indexed images whose palette entries remember the palette group class of each colour, so that a
// fade recolours at most a few thousand palette entries instead of every pixel: the 16-bit palette
// images of the sprite atlas pages and the 8-bit normal terrain image share one entry layout of five
// bytes {class, red, green, blue, alpha}.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/ui/texture.h"

namespace zk::presentation {

inline constexpr std::uint64_t kPaletteEntryBytes = 5;
inline constexpr std::uint64_t kMaxPaletteImageEntries = 4096;
inline constexpr std::uint64_t kMaxPaletteImageRgbaBytes = 33'554'432;

// A shared index plane with its shared palette of 5-byte entries.
struct PaletteImage {
  std::shared_ptr<const ui::IndexPlane> plane;
  std::shared_ptr<const std::vector<std::uint8_t>> entries;
};

// An indexed plane and its palette entries as the shared pair a palette image holds.
[[nodiscard]] PaletteImage share_indexed_palette_image(std::shared_ptr<const ui::IndexPlane> plane,
                                                       std::vector<std::uint8_t> entries);

// The page's RGBA with its class map turned into a 16-bit palette image: entries numbered in order
// of first appearance of each (class, red, green, blue, alpha) key, at most 4096 of them.
[[nodiscard]] std::expected<PaletteImage, base::TextError> build_atlas_palette_image(base::Bytes rgba,
                                                                                     base::Bytes classes,
                                                                                     std::uint64_t width,
                                                                                     std::uint64_t height);

// The palette shaded for a fade pair and bound to the image's shared plane.
[[nodiscard]] std::expected<std::shared_ptr<const ui::IndexedImage>, base::TextError> shade_palette_image(
    const PaletteImage& image, std::int64_t darken, std::int64_t brighten);

}  // namespace zk::presentation
