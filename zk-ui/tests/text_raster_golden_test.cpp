// Golden rasters: short strings in the installed fallback face (DejaVu Sans, at its fixed Debian
// path) and in a bitmap face of our own, laid out and drawn by our code, reproduce committed digests
// of their coverage and pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/ui/bitmap_font.h"
#include "zk/ui/glyph_raster.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/font_files.h"

namespace {

using namespace zk::ui;

using zk::ui::testing::kDejaVuSans;

std::string hex(const zk::base::Digest& digest) {
  return zk::base::lower_hex_digest(digest);
}

// The digest of a string's glyph rasters at 16 pixels: each glyph's size, offsets and coverage.
std::string outline_string_digest(const OutlineFace& face, std::u32string_view text) {
  std::vector<std::uint8_t> bytes;
  for (const char32_t c : text) {
    const CoverageBitmap bitmap = rasterize_glyph(face, face.glyph_id(c), 16.0F);
    for (const auto v : {static_cast<std::int64_t>(bitmap.width), static_cast<std::int64_t>(bitmap.height),
                         static_cast<std::int64_t>(bitmap.left), static_cast<std::int64_t>(bitmap.top)}) {
      for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
    }
    bytes.insert(bytes.end(), bitmap.coverage.begin(), bitmap.coverage.end());
  }
  return hex(zk::base::sha256(bytes));
}

TEST(TextRasterGolden, FallbackFaceStrings) {
  if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  std::ifstream in(kDejaVuSans, std::ios::binary);
  const auto face =
      outline_face_from_bytes({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(outline_string_digest(*face, U"Pelmora"),
            "2d97fa289084234b13c58314a1d0cee2922d0541271f36e23d23cd04565c5341");
  EXPECT_EQ(outline_string_digest(*face, U"g@Q&%"),
            "d513c0bde2a0e92b85e33a386acc7bb3d98032a6f9ef4b90ecaee51b6dc46622");
}

TEST(TextRasterGolden, BitmapFaceString) {
  // A face of our own: glyph i has width 3 + i % 4 and inks the pixels whose (row + column + i) % 3
  // is 0.
  const std::optional<std::size_t> index = zk::ui::testing::patterned_bitmap_face();
  const FontId font{FontFamily{FontFamilyKind::Named, bitmap_family_name(*index, true)}, 13.5F};
  const Galley galley = *layout_no_wrap("Zk 1252 \u20ac\u00ff!", font, Color32{});
  ColorImage image = color_image_new({160, 24}, std::vector<Color32>(160 * 24));
  const std::optional<BitmapRun> run = resolve_bitmap_run(font, false);
  ASSERT_TRUE(run.has_value());
  for (const Glyph& glyph : galley.glyphs) {
    draw_bitmap_glyph(image, {0, 0, 160, 24}, *run, glyph.character, {glyph.x, glyph.baseline}, 1.25F,
                      Color32::rgba(250, 200, 40, 200));
  }
  std::vector<std::uint8_t> bytes;
  for (const Color32 pixel : image.pixels) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(pixel.packed >> (8 * i)));
  }
  EXPECT_EQ(hex(zk::base::sha256(bytes)), "f7b4fa0205da353ef70c0c2d96d5574ed4c463c58668663691d4ed6861758045");
}

}  // namespace
