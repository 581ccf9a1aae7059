// The BMP enlargement writes every drawing byte once, straight from the source rows, so that the
// whole conversion is one pass over 167,040 bytes with no picture in between.
#include "zk/terrain_bitmap/terrain_bitmap.h"

#include <algorithm>
#include <string>

#include "zk/base/try.h"
#include "zk/formats/legacy_terrain.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::terrain_bitmap {
namespace {

constexpr std::string_view kPaletteText =
    "BMP import supports the conventional black-0, white-1 monochrome palette. Reversed and colored "
    "palettes require an additional verified conversion profile.";
constexpr std::string_view kSizeText =
    "BMP import supports full-size 1920 × 696 or exact integer enlargement to that size. Fractional "
    "scaling and reduction are unavailable.";

std::unexpected<base::TextError> fail(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// A zero part is turned away before the modulo runs, so a bitmap side of 0 is refused instead of
// dividing by zero. For a whole of 1920, 240 passes (8 times) and 1280 fails because 640 is left
// over.
bool divides(std::uint32_t part, std::uint32_t whole) noexcept {
  return part >= 1 && part <= whole && whole % part == 0;
}

}  // namespace

std::expected<terrain::OneBitPlane, base::TextError> mono_bitmap_drawing(const formats::MonoBmp& bitmap,
                                                                         terrain::TerrainCancelToken& token) {
  constexpr std::uint32_t kWidth = terrain::kDrawingWidth;
  constexpr std::uint32_t kHeight = terrain::kDrawingHeight;
  constexpr std::size_t kRow = kWidth / 8;
  const base::Bytes palette = bitmap.palette;
  // A palette entry takes four bytes and only its three colour bytes are compared; bytes 3 and 7
  // are ignored. The size test comes first, so a short palette is refused and never indexed.
  const bool black = palette.size() >= 8 && palette[0] == 0x00 && palette[1] == 0x00 && palette[2] == 0x00;
  const bool white = palette.size() >= 8 && palette[4] == 0xFF && palette[5] == 0xFF && palette[6] == 0xFF;
  if (!black || !white) return fail(kPaletteText);
  // This has to precede the two divisions below: it guarantees nonzero sides and factors without
  // remainder.
  if (!divides(bitmap.width, kWidth) || !divides(bitmap.height, kHeight)) return fail(kSizeText);
  const std::uint32_t fx = kWidth / bitmap.width;
  const std::uint32_t fy = kHeight / bitmap.height;
  // The reader proved that every stored row lies within the pixels; a view that says otherwise did
  // not come from it.
  if (static_cast<std::uint64_t>(bitmap.stride) * bitmap.height > bitmap.pixels.size() ||
      bitmap.stride < (bitmap.width + 7) / 8)
    return fail(kSizeText);

  std::vector<std::uint8_t> drawing(terrain::kDrawingBytes, 0);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    // Polling once per drawing row means a cancelled job returns its error here and the partly
    // filled drawing is dropped.
    ZK_TRY(terrain::ensure_not_cancelled(&token));
    const std::uint32_t s = y / fy;
    // A bottom-up file stores its lowest picture row first, so with height 87 the picture's row 0
    // is stored row 86.
    const std::uint32_t stored = bitmap.top_down ? s : bitmap.height - 1 - s;
    const std::uint8_t* source = bitmap.pixels.data() + static_cast<std::size_t>(stored) * bitmap.stride;
    std::uint8_t* out = drawing.data() + static_cast<std::size_t>(y) * kRow;
    for (std::size_t byte = 0; byte < kRow; ++byte) {
      std::uint8_t value = 0;
      for (std::uint32_t bit = 0; bit < 8; ++bit) {
        // The bit order flips here: the source keeps its leftmost pixel in bit 7, the drawing in
        // bit 0. With fx = 8, drawing byte 1 covers pixels 8 to 15, which all map to c = 1; a
        // source byte of 0x40 therefore yields 0xFF.
        const std::uint32_t c = static_cast<std::uint32_t>(byte * 8 + bit) / fx;
        if (((source[c / 8] >> (7 - c % 8)) & 1u) != 0)
          value = static_cast<std::uint8_t>(value | (1u << bit));
      }
      out[byte] = value;
    }
  }
  // One more poll after the last row catches a cancellation that arrived while it was written; a
  // full conversion polls 697 times.
  ZK_TRY(terrain::ensure_not_cancelled(&token));
  return terrain::OneBitPlane{std::move(drawing), terrain::kDrawingWidth, terrain::kDrawingHeight};
}

std::optional<PreviewPicture> take_catalogue_preview(std::span<const std::uint8_t> rgba, std::uint16_t width,
                                                     std::uint16_t height) {
  const std::uint64_t w = width;
  const std::uint64_t h = height;
  // The sides were widened to 64 bits because width × height × 4 can exceed 32 bits for two 16-bit
  // sides.
  if (w == 0 || h == 0 || rgba.size() != w * h * 4) return std::nullopt;
  if (w <= kCataloguePreviewWidth) return PreviewPicture{{rgba.begin(), rgba.end()}, width, height};
  // Adding w - 1 rounds the height up: 500 × 3 gives (1440 + 499) / 500 = 3. Since w is above 480
  // here, the result never exceeds h and fits 16 bits.
  const std::uint64_t reduced = std::max<std::uint64_t>(1, (h * kCataloguePreviewWidth + w - 1) / w);
  PreviewPicture picture;
  picture.width = kCataloguePreviewWidth;
  picture.height = static_cast<std::uint16_t>(reduced);
  picture.rgba.resize(kCataloguePreviewWidth * reduced * 4);
  std::uint8_t* out = picture.rgba.data();
  for (std::uint64_t y = 0; y < reduced; ++y) {
    const std::uint64_t row = std::min(y * h / reduced, h - 1);
    for (std::uint64_t x = 0; x < kCataloguePreviewWidth; ++x, out += 4) {
      // Rounding down picks the source pixel: from 1920 columns, x = 7 reads column 28.
      const std::uint64_t column = std::min(x * w / kCataloguePreviewWidth, w - 1);
      std::copy_n(rgba.data() + (row * w + column) * 4, 4, out);
    }
  }
  return picture;
}

}  // namespace zk::terrain_bitmap
