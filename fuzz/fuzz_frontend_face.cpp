// Front-end face checks on arbitrary bytes: the table lookup stays within the font, the family name,
// weight and style checks and the Symbol map either refuse the bytes or give a face that answers its
// queries, and a Symbol map is never all zeros. The first byte chooses the family and style.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/ui/frontend_faces.h"

namespace {

using namespace zk::ui;

// Writes the high byte first, the byte order of sfnt fonts. Bits above the low 16 are dropped, and
// callers pass negative values as 0x10000 minus the amount, so -200 goes out as 0xFF38.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFFU);
}

// A format-4 subtable mapping `first` to glyph 1, and its closing segment.
std::vector<std::uint8_t> format4(std::uint32_t first) {
  std::vector<std::uint8_t> out;
  // The 16 words make up the 32 bytes that the second word states. The delta is added modulo
  // 65536: for 'A' it is 1 - 0x41 = 0xFFC0, and 0x41 + 0xFFC0 leaves glyph 1. The closing
  // segment's delta of 1 turns 0xFFFF into glyph 0.
  for (const std::uint32_t v :
       {4U, 32U, 0U, 4U, 4U, 1U, 0U, first, 0xFFFFU, 0U, first, 0xFFFFU, (1U - first) & 0xFFFFU, 1U, 0U, 0U})
    put16(out, v);
  return out;
}

// A TrueType face with .notdef and one box glyph that passes the checks of the family in the style.
std::vector<std::uint8_t> face_font(std::string_view family, std::uint8_t style) {
  const bool bold = (style & 1U) != 0;
  const bool italic = (style & 2U) != 0;
  std::vector<std::uint8_t> head;
  for (const std::uint32_t v : {0x00010000U, 0x00010000U, 0U, 0x5F0F3CF5U}) put32(head, v);
  put16(head, 0);
  put16(head, 1000);
  for (int i = 0; i < 4; ++i) put32(head, 0);
  // The bold and italic bits are stated again in OS/2 below, so the two tables have to change
  // together. The last zero but one selects short glyph offsets, which is why loca holds halved
  // values.
  for (const std::uint32_t v :
       {0U, 0x10000U - 200U, 500U, 800U, (bold ? 1U : 0U) | (italic ? 2U : 0U), 8U, 2U, 0U, 0U})
    put16(head, v);
  std::vector<std::uint8_t> hhea;
  put32(hhea, 0x00010000);
  for (const std::uint32_t v : {800U, 0x10000U - 200U, 0U, 500U}) put16(hhea, v);
  for (int i = 0; i < 11; ++i) put16(hhea, 0);
  // Two full metrics, to match the two width pairs in hmtx.
  put16(hhea, 2);
  std::vector<std::uint8_t> maxp;
  put32(maxp, 0x00010000);
  put16(maxp, 2);
  for (int i = 0; i < 13; ++i) put16(maxp, i < 2 ? 4 : (i < 4 ? 1 : 0));
  std::vector<std::uint8_t> glyf;
  for (const std::uint32_t v : {1U, 0U, 0U, 500U, 700U, 3U, 0U}) put16(glyf, v);
  for (int i = 0; i < 4; ++i) glyf.push_back(0x01);
  // With flags of 0x01 the coordinates are 16-bit steps from the previous point: x by 0, 500, 0,
  // -500 and y by 0, 0, 700, 0 trace a box 500 wide and 700 high.
  for (const std::uint32_t v : {0U, 500U, 0U, 0x10000U - 500U, 0U, 0U, 700U, 0U}) put16(glyf, v);
  while (glyf.size() % 4 != 0) glyf.push_back(0);
  std::vector<std::uint8_t> loca;
  // Glyph 0 starts and ends at 0, so .notdef has no outline. The glyph data is 34 bytes padded to
  // 36, so glyph 1 ends at 18.
  for (const std::uint32_t v : {0U, 0U, static_cast<std::uint32_t>(glyf.size() / 2)}) put16(loca, v);
  std::vector<std::uint8_t> hmtx;
  for (const std::uint32_t v : {500U, 0U, 500U, 0U}) put16(hmtx, v);
  std::vector<std::uint8_t> os2;
  put16(os2, 4);
  put16(os2, 500);
  put16(os2, bold ? 700 : 400);
  while (os2.size() < 62) os2.push_back(0);
  // The selection flags must land at byte 62, hence the zero fill before them. The regular bit is
  // set just when the face is neither bold nor italic.
  put16(os2, (bold ? 0x20U : 0U) | (italic ? 1U : 0U) | (style == 0 ? 0x40U : 0U));
  while (os2.size() < 96) os2.push_back(0);
  std::vector<std::uint8_t> name;
  for (const std::uint32_t v : {0U, 2U, 30U}) put16(name, v);
  for (const std::uint32_t v : {3U, 1U, 0x409U, 1U, static_cast<std::uint32_t>(2 * family.size()), 0U})
    put16(name, v);
  // This string follows the UTF-16 copy of the name: for "Arial" it is 5 bytes at offset 10. Both
  // offsets count from byte 30, past the 6-byte header and two 12-byte records.
  for (const std::uint32_t v : {1U, 0U, 0U, 16U, static_cast<std::uint32_t>(family.size()),
                                static_cast<std::uint32_t>(2 * family.size())})
    put16(name, v);
  for (const char c : family) put16(name, static_cast<std::uint8_t>(c));
  for (const char c : family) name.push_back(static_cast<std::uint8_t>(c));
  std::vector<std::uint8_t> cmap;
  for (const std::uint32_t v : {0U, 2U, 3U, 1U}) put16(cmap, v);
  // The first subtable starts at 20, after the 4-byte header and two 8-byte records; its 32 bytes
  // put the second at 52.
  put32(cmap, 20);
  put16(cmap, 3);
  put16(cmap, 0);
  put32(cmap, 52);
  const std::vector<std::uint8_t> unicode = format4('A');
  const std::vector<std::uint8_t> symbol = format4(0xF041);
  cmap.insert(cmap.end(), unicode.begin(), unicode.end());
  cmap.insert(cmap.end(), symbol.begin(), symbol.end());

  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> tables{
      {"OS/2", os2},  {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
      {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}, {"name", name}};
  std::vector<std::uint8_t> out;
  for (const std::uint32_t v : {0x0001U, 0x0000U, static_cast<std::uint32_t>(tables.size()), 128U, 3U, 16U})
    put16(out, v);
  auto offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  for (const auto& [tag, data] : tables) {
    for (const char c : tag) out.push_back(static_cast<std::uint8_t>(c));
    put32(out, 0);
    put32(out, offset);
    // The directory keeps the true length while the next offset moves on by the length rounded up
    // to 4: loca is 6 bytes but takes up 8. The loop below has to pad in the same way, or later
    // offsets would miss their tables.
    put32(out, static_cast<std::uint32_t>(data.size()));
    offset += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
  }
  for (const auto& entry : tables) {
    out.insert(out.end(), entry.second.begin(), entry.second.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

bool within(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto family = static_cast<std::uint8_t>(data[0] % kFrontendFamilyCount);
  // With the twelve families that the seeds assume, a first byte of 38 gives family 2 and style 3.
  const auto style = static_cast<std::uint8_t>((data[0] / kFrontendFamilyCount) % kFaceStyleCount);
  const std::span<const std::uint8_t> font(data + 1, size - 1);
  for (const char* tag : {"name", "OS/2", "head", "cmap"}) {
    // An empty table has no bytes to read, so its position is not checked.
    if (const auto table = find_sfnt_table(font, tag)) require(table->empty() || within(*table, font));
  }
  (void)font_names_family(font, frontend_family_name(family));
  if (const auto map = symbol_glyph_map(font)) {
    bool any = false;
    for (const std::uint16_t glyph : *map) any = any || glyph != 0;
    require(any);
  }
  const FrontendFace face =
      frontend_face_from_bytes(std::vector<std::uint8_t>(font.begin(), font.end()), family, style);
  if (!face.face) {
    require(!face.symbol_map.has_value());
    return 0;
  }
  // A map may come with the Symbol family alone. The reverse is not required here: a Symbol face
  // without a map passes.
  require(family == kSymbolFrontendFamily || !face.symbol_map.has_value());
  require(face.face->bytes().size() == font.size());
  for (const char32_t c : {U' ', U'A', U'\uF041', U'\u2022'})
    (void)face.face->advance(face.face->glyph_id(c));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  // The first byte chooses family + 12 * style.
  const std::vector<std::pair<std::uint8_t, std::string_view>> faces{
      {3, "Times New Roman"}, {1 + 12, "Tahoma"}, {5, "Symbol"}, {2 + 36, "Arial"}, {9 + 24, "DejaVu Sans"}};
  for (const auto& [selector, family] : faces) {
    std::vector<std::uint8_t> seed{selector};
    const std::vector<std::uint8_t> font = face_font(family, static_cast<std::uint8_t>(selector / 12));
    seed.insert(seed.end(), font.begin(), font.end());
    seeds.push_back(seed);
  }
  // Half of the 589 bytes leaves the selector and 293 bytes of font. The table directory, which
  // ends at 156, stays whole, but cmap, which runs from 252 to 336, is cut short.
  std::vector<std::uint8_t> truncated = seeds.front();
  truncated.resize(truncated.size() / 2);
  seeds.push_back(truncated);
  return seeds;
}
