// The row decoder of indexed device-independent bitmaps that the menu bitmaps, the fixed artworks
// and the setup team icon strip share.
#pragma once

#include <cstdint>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::frontend_menu {

// A colour key: bit 0 set when a key is given, bits 8 to 31 the red, green and blue bytes (red
// highest) of the colour that becomes transparent.
[[nodiscard]] constexpr std::uint32_t dib_colour_key(std::uint8_t red, std::uint8_t green,
                                                     std::uint8_t blue) noexcept {
  return (std::uint32_t{red} << 24) | (std::uint32_t{green} << 16) | (std::uint32_t{blue} << 8) | 1U;
}
inline constexpr std::uint32_t kNoDibColourKey = 0;

// RGBA bytes (width × height × 4, rows from the top) of 4- or 8-bit rows, each stored with a length
// of ((width × bits + 31) / 32) × 4 bytes, the last stored row on top unless `top_down`. Each pixel
// takes its palette entry (blue, green, red, unused) with alpha 255, or alpha 0 when it equals the
// key. Empty when a row runs past the pixel bytes or an index lies beyond the palette.
[[nodiscard]] std::vector<std::uint8_t> decode_indexed_rows(base::Bytes palette, base::Bytes pixels,
                                                            std::uint32_t width, std::uint32_t height,
                                                            std::uint32_t bits_per_pixel, bool top_down,
                                                            std::uint32_t colour_key);

}  // namespace zk::frontend_menu
