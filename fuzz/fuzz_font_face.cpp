// Outline font faces on arbitrary bytes: the parser either refuses them or gives a face whose every
// query answers without failing, and whose glyphs rasterise into bounded coverage bitmaps.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/ui/font.h"
#include "zk/ui/glyph_raster.h"

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFFU);
}

// A minimal TrueType font: .notdef and one square glyph mapped from 'A', 1000 units per em.
std::vector<std::uint8_t> minimal_truetype() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> tables;
  std::vector<std::uint8_t> head;
  put32(head, 0x00010000);
  put32(head, 0x00010000);
  put32(head, 0);
  put32(head, 0x5F0F3CF5);
  put16(head, 0);
  put16(head, 1000);
  for (int i = 0; i < 4; ++i) put32(head, 0);  // created, modified
  put16(head, 0);
  put16(head, 0);
  put16(head, 500);
  put16(head, 700);
  put16(head, 0);
  put16(head, 8);
  put16(head, 2);
  put16(head, 0);  // short loca offsets
  put16(head, 0);
  std::vector<std::uint8_t> hhea;
  put32(hhea, 0x00010000);
  put16(hhea, 800);
  put16(hhea, 0x10000 - 200);
  put16(hhea, 0);
  put16(hhea, 600);
  for (int i = 0; i < 11; ++i) put16(hhea, 0);
  put16(hhea, 2);  // advance widths
  std::vector<std::uint8_t> maxp;
  put32(maxp, 0x00010000);
  put16(maxp, 2);
  for (int i = 0; i < 13; ++i) put16(maxp, i < 2 ? 4 : (i < 4 ? 1 : 0));
  std::vector<std::uint8_t> glyf;
  put16(glyf, 1);  // one contour
  put16(glyf, 0);
  put16(glyf, 0);
  put16(glyf, 500);
  put16(glyf, 700);
  put16(glyf, 3);                                    // last point index
  put16(glyf, 0);                                    // no instructions
  for (int i = 0; i < 4; ++i) glyf.push_back(0x01);  // on-curve, 16-bit coordinates
  for (const std::uint32_t x : {0U, 500U, 0U, 0x10000U - 500U}) put16(glyf, x);
  for (const std::uint32_t y : {0U, 0U, 700U, 0U}) put16(glyf, y);
  while (glyf.size() % 4 != 0) glyf.push_back(0);
  std::vector<std::uint8_t> loca;
  put16(loca, 0);
  put16(loca, 0);
  put16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
  std::vector<std::uint8_t> hmtx;
  put16(hmtx, 500);
  put16(hmtx, 0);
  put16(hmtx, 600);
  put16(hmtx, 0);
  std::vector<std::uint8_t> cmap;
  put16(cmap, 0);
  put16(cmap, 1);
  put16(cmap, 3);
  put16(cmap, 1);
  put32(cmap, 12);
  // Format 4 with the segment 'A'..'A' and the final 0xFFFF segment.
  put16(cmap, 4);
  put16(cmap, 32);
  put16(cmap, 0);
  put16(cmap, 4);
  put16(cmap, 4);
  put16(cmap, 1);
  put16(cmap, 0);
  put16(cmap, 'A');
  put16(cmap, 0xFFFF);
  put16(cmap, 0);
  put16(cmap, 'A');
  put16(cmap, 0xFFFF);
  put16(cmap, 0x10000 - 'A' + 1);
  put16(cmap, 1);
  put16(cmap, 0);
  put16(cmap, 0);
  tables = {{"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
            {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
  std::vector<std::uint8_t> out;
  put32(out, 0x00010000);
  put16(out, static_cast<std::uint32_t>(tables.size()));
  put16(out, 64);
  put16(out, 2);
  put16(out, 48);
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  for (const auto& [tag, data] : tables) {
    for (const char c : tag) out.push_back(static_cast<std::uint8_t>(c));
    put32(out, 0);
    put32(out, offset);
    put32(out, static_cast<std::uint32_t>(data.size()));
    offset += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
  }
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

}  // namespace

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
  std::vector<std::uint8_t> font = minimal_truetype();
  std::vector<std::uint8_t> truncated(font.begin(),
                                      font.begin() + static_cast<std::ptrdiff_t>(font.size() / 2));
  return {font, truncated, {'O', 'T', 'T', 'O', 0, 1}};
}
