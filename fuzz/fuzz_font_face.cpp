// Outline font faces on arbitrary bytes: the parser either refuses them or gives a face whose every
// query answers without failing, and whose glyphs rasterise into bounded coverage bitmaps.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/ui/font.h"
#include "zk/ui/glyph_raster.h"
#include "zk/ui_testkit/font_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto face = zk::ui::outline_face_from_bytes(std::vector<std::uint8_t>(data, data + size));
  if (face == nullptr) return 0;
  require(face->metrics().ascent > face->metrics().descent);
  require(face->bytes().size() == size);
  for (const char32_t c : {U' ', U'A', U'g', U'\u20AC', U'\U0001F600'}) {
    const std::uint32_t glyph = face->glyph_id(c);
    (void)face->advance(glyph);
    (void)face->kerning(glyph, face->glyph_id(U'V'));
    (void)face->glyph_box(glyph);
    const zk::ui::CoverageBitmap bitmap = zk::ui::rasterize_glyph(*face, glyph, 16.0F);
    require(bitmap.coverage.size() == bitmap.width * bitmap.height);
    require(bitmap.width <= zk::ui::kMaxGlyphRasterSide && bitmap.height <= zk::ui::kMaxGlyphRasterSide);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  // A small valid face of our own, and its first half.
  std::vector<std::uint8_t> font = zk::ui::testing::build_sfnt(zk::ui::testing::SfntSpec{});
  std::vector<std::uint8_t> truncated(font.begin(),
                                      font.begin() + static_cast<std::ptrdiff_t>(font.size() / 2));
  return {font, truncated, {'O', 'T', 'T', 'O', 0, 1}};
}
