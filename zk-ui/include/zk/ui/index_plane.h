// The constructors of index planes (packed 8- or 16-bit palette indices with their limits) and of
// indexed images, which pair a plane with a palette that covers every index the plane may hold.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/ui/texture.h"

namespace zk::ui {

inline constexpr std::uint64_t kMaxIndexPlaneSide = 8192;
inline constexpr std::uint64_t kMaxIndexPlanePixels = 0x800000;
inline constexpr std::size_t kMaxPaletteColors = 65'536;

// One byte per pixel, row by row; largest index 255 (the bytes are not scanned).
[[nodiscard]] std::expected<std::shared_ptr<const IndexPlane>, base::TextError> index_plane_from_bytes(
    std::array<std::uint64_t, 2> size, std::span<const std::uint8_t> indices);
// One 16-bit value per pixel, stored little-endian; largest index the largest value present.
[[nodiscard]] std::expected<std::shared_ptr<const IndexPlane>, base::TextError> index_plane_from_u16(
    std::array<std::uint64_t, 2> size, std::span<const std::uint16_t> indices);

// Succeeds when the palette has more entries than the plane's largest index and at most 65,536.
[[nodiscard]] std::expected<std::shared_ptr<const IndexedImage>, base::TextError> indexed_image_new(
    std::shared_ptr<const IndexPlane> plane, std::vector<Color32> palette);

}  // namespace zk::ui
