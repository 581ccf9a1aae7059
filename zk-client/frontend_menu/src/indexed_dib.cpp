// Indexed DIB rows to RGBA.
#include "zk/frontend_menu/indexed_dib.h"

namespace zk::frontend_menu {

// Expands 4-bit or 8-bit palette indices to RGBA with the top row first, whichever way the rows
// are stored. Palette entries are four bytes in blue, green, red order, and the fourth is not
// used. An unsupported depth, too few pixel bytes or an index beyond the palette gives an empty
// vector, not a partial picture.
std::vector<std::uint8_t> decode_indexed_rows(base::Bytes palette, base::Bytes pixels, std::uint32_t width,
                                              std::uint32_t height, std::uint32_t bits_per_pixel,
                                              bool top_down, std::uint32_t colour_key) {
  if (bits_per_pixel != 4 && bits_per_pixel != 8) return {};
  // Rows are padded to four bytes: 10 pixels of 4 bits make 40 bits, and (40 + 31) / 32 * 4 gives
  // 8 bytes.
  const std::uint64_t row_bytes = (std::uint64_t{width} * bits_per_pixel + 31) / 32 * 4;
  // Every row must be there before the output is taken.
  if (row_bytes * height > pixels.size()) return {};
  const std::uint64_t entries = palette.size() / 4;
  // The lowest bit of the key switches keying on; an even key leaves all pixels opaque.
  const bool keyed = (colour_key & 1U) != 0;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(std::uint64_t{width} * height * 4));
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint64_t stored = top_down ? y : height - 1 - y;
    const base::Bytes row =
        pixels.subspan(static_cast<std::size_t>(stored * row_bytes), static_cast<std::size_t>(row_bytes));
    for (std::uint32_t x = 0; x < width; ++x) {
      // In 4-bit rows the high half of a byte is the left pixel.
      const std::uint32_t index =
          bits_per_pixel == 8 ? row[x] : ((x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
      if (index >= entries) return {};
      const std::uint8_t blue = palette[4 * index];
      const std::uint8_t green = palette[4 * index + 1];
      const std::uint8_t red = palette[4 * index + 2];
      const std::size_t out = (std::size_t{y} * width + x) * 4;
      rgba[out] = red;
      rgba[out + 1] = green;
      rgba[out + 2] = blue;
      rgba[out + 3] = keyed && dib_colour_key(red, green, blue) == colour_key ? 0 : 255;
    }
  }
  return rgba;
}

}  // namespace zk::frontend_menu
