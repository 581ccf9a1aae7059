// BMP drawings: the accepted sizes and their enlargement, row order, the palette rule and
// cancellation between rows; catalogue previews: copied, reduced or left out.
#include "zk/terrain_bitmap/terrain_bitmap.h"

#include <gtest/gtest.h>

#include "zk/formats/legacy_terrain.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/testkit/legacy_terrain_writer.h"

namespace zk::terrain_bitmap {
namespace {

// The converter's own constant is private to its source file, so a change of wording there must be
// repeated here.
constexpr std::string_view kSizeText =
    "BMP import supports full-size 1920 × 696 or exact integer enlargement to that size. Fractional "
    "scaling and reduction are unavailable.";

// The file has to parse first, so a refusal seen by the callers comes from the conversion. The
// fresh token has no stop set.
std::expected<terrain::OneBitPlane, base::TextError> convert(const std::vector<std::uint8_t>& file) {
  const auto bitmap = formats::parse_mono_bmp(file);
  EXPECT_TRUE(bitmap.has_value());
  terrain::TerrainCancelToken token;
  return mono_bitmap_drawing(*bitmap, token);
}

// Drawing rows are 240 bytes with the leftmost pixel in the lowest bit: x = 9 is bit 1 of byte 1.
bool pixel(const terrain::OneBitPlane& plane, std::size_t x, std::size_t y) {
  return ((plane.bytes[y * 240 + x / 8] >> (x % 8)) & 1u) != 0;
}

TEST(MonoBitmapDrawing, AcceptedAndRefusedSizes) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    bool accepted;
  };
  // The factors for the two sides are independent: 1 × 1 grows 1920 times across and 696 times
  // down. Both sides must divide: 640 goes three times into 1920, but 480 leaves 216 of 696. A
  // width of 7 leaves 2 of 1920, and sides larger than the drawing are refused.
  for (const Case& c : {Case{1920, 696, true}, Case{240, 87, true}, Case{1, 1, true}, Case{640, 480, false},
                        Case{3840, 1392, false}, Case{1920, 697, false}, Case{7, 696, false}}) {
    testkit::MonoBmpSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    const auto drawing = convert(testkit::write_mono_bmp(spec));
    EXPECT_EQ(drawing.has_value(), c.accepted) << c.width << " × " << c.height;
    if (drawing) {
      EXPECT_EQ(drawing->width, 1920);
      EXPECT_EQ(drawing->height, 696);
      EXPECT_EQ(drawing->bytes.size(), 167040u);
    } else {
      EXPECT_EQ(drawing.error().message(), kSizeText);
    }
  }
}

TEST(MonoBitmapDrawing, EnlargesByEightAndKeepsRowOrder) {
  // 240 × 87: stored row 0 white in its first pixel and its ninth (bits 7 and bit 7 of byte 1).
  for (const bool top_down : {false, true}) {
    testkit::MonoBmpSpec spec;
    spec.width = 240;
    // A negative height is how a BMP marks rows stored from the top down.
    spec.height = top_down ? -87 : 87;
    // BMP rows are padded to a multiple of four bytes, so the 30 bytes of 240 pixels occupy 32.
    const std::uint32_t stride = testkit::mono_bmp_stride(240);
    spec.pixels.assign(static_cast<std::size_t>(stride) * 87, 0);
    for (std::uint32_t i = 0; i < 30; ++i) spec.pixels[i] = 0xFF;  // first stored row all white
    const auto drawing = convert(testkit::write_mono_bmp(spec));
    ASSERT_TRUE(drawing.has_value()) << drawing.error().message();
    // The first stored row is the bottom row of a bottom-up file: the bottom eight drawing rows.
    const std::size_t first = top_down ? 0 : 688;
    // Each source row fills eight drawing rows. In the bottom-up file stored row 0 is picture row
    // 86, which covers drawing rows 688 to 695.
    for (std::size_t y = 0; y < 696; ++y) {
      const bool terrain = y >= first && y < first + 8;
      EXPECT_EQ(pixel(*drawing, 0, y), terrain) << y;
      // Checking the last column as well shows that the white row reaches bit 7 of byte 239.
      EXPECT_EQ(pixel(*drawing, 1919, y), terrain) << y;
    }
  }
}

TEST(MonoBitmapDrawing, EachSourcePixelBecomesAnEightByEightBlock) {
  testkit::MonoBmpSpec spec;
  spec.width = 240;
  spec.height = -87;
  spec.pixels.assign(static_cast<std::size_t>(testkit::mono_bmp_stride(240)) * 87, 0);
  spec.pixels[0] = 0x40;  // pixel 1 of the top row
  const auto drawing = convert(testkit::write_mono_bmp(spec));
  ASSERT_TRUE(drawing.has_value());
  // The window extends beyond the block to the left, right and below, so a block that is shifted
  // or too large fails too.
  for (std::size_t y = 0; y < 10; ++y)
    for (std::size_t x = 0; x < 20; ++x)
      EXPECT_EQ(pixel(*drawing, x, y), x >= 8 && x < 16 && y < 8) << x << "," << y;
}

TEST(MonoBitmapDrawing, OnlyBlackThenWhitePaletteIsAccepted) {
  testkit::MonoBmpSpec spec;
  spec.width = 1920;
  spec.height = 696;
  // White comes first here. Each entry is blue, green, red and a reserved byte.
  spec.palette = {255, 255, 255, 0, 0, 0, 0, 0};
  const auto reversed = convert(testkit::write_mono_bmp(spec));
  ASSERT_FALSE(reversed.has_value());
  EXPECT_EQ(reversed.error().message(),
            "BMP import supports the conventional black-0, white-1 monochrome palette. Reversed and colored "
            "palettes require an additional verified conversion profile.");
  // A single colour byte one short of 255 is enough for refusal; near-white is not accepted.
  spec.palette = {0, 0, 0, 0, 255, 255, 254, 0};
  EXPECT_FALSE(convert(testkit::write_mono_bmp(spec)).has_value());
  spec.palette = {0, 0, 0, 9, 255, 255, 255, 9};  // the reserved bytes play no part
  EXPECT_TRUE(convert(testkit::write_mono_bmp(spec)).has_value());
}

TEST(MonoBitmapDrawing, CancellationStopsBeforeTheNextRow) {
  testkit::MonoBmpSpec spec;
  spec.width = 240;
  spec.height = 87;
  const auto file = testkit::write_mono_bmp(spec);
  const auto bitmap = formats::parse_mono_bmp(file);
  ASSERT_TRUE(bitmap.has_value());
  // The stops cover the poll before the first row, two between rows, and 696, the poll after the
  // last row, where a finished drawing is still withheld.
  for (const std::uint64_t stop : {0u, 1u, 300u, 696u}) {
    terrain::TerrainCancelToken token;
    token.stop_at_poll = stop;
    const auto drawing = mono_bitmap_drawing(*bitmap, token);
    ASSERT_FALSE(drawing.has_value()) << stop;
    EXPECT_EQ(drawing.error().message(), terrain::kLoadCancelledMessage);
    // Stops count from 0, so stopping at 300 means 301 polls: the refusing poll is counted and
    // none follows it.
    EXPECT_EQ(token.polls, stop + 1);
  }
}

TEST(CataloguePreview, CopiedReducedOrLeftOut) {
  struct Case {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t out_width;
    std::uint16_t out_height;
  };
  // The height rounds up: 500 × 3 would be 2.88 and becomes 3, and 481 × 1 stays 1 high. Widths of
  // 160 and exactly 480 take the copying path and keep their size.
  for (const Case& c : {Case{1920, 696, 480, 174}, Case{160, 58, 160, 58}, Case{481, 1, 480, 1},
                        Case{500, 3, 480, 3}, Case{480, 2, 480, 2}}) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.width) * c.height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i / 4);
    const auto picture = take_catalogue_preview(rgba, c.width, c.height);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, c.out_width);
    EXPECT_EQ(picture->height, c.out_height);
    EXPECT_EQ(picture->rgba.size(), static_cast<std::size_t>(c.out_width) * c.out_height * 4);
  }
  std::vector<std::uint8_t> rgba(1920u * 696u * 4);
  // The red byte holds a quarter of the column number, cut to eight bits, so it reveals which
  // column a reduced pixel was taken from: column 28 holds 7.
  for (std::size_t p = 0; p < 1920u * 696u; ++p) rgba[p * 4] = static_cast<std::uint8_t>(p % 1920 / 4);
  const auto reduced = take_catalogue_preview(rgba, 1920, 696);
  // Pixel (x, y) comes from column 4x: its red byte is x mod 256.
  EXPECT_EQ(reduced->rgba[(10u * 480 + 7) * 4], 7);
  EXPECT_FALSE(take_catalogue_preview(rgba, 0, 696).has_value());
  // 100 bytes cannot hold 1920 × 696 pixels; the length must match exactly, so the picture is left
  // out.
  EXPECT_FALSE(take_catalogue_preview(std::span(rgba).first(100), 1920, 696).has_value());
}

}  // namespace
}  // namespace zk::terrain_bitmap
