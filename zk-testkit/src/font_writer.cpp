// The palette font writer.
#include "zk/testkit/font_writer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "zk/base/ascii.h"
#include "zk/base/bytes.h"

namespace zk::testkit {

// Writes the parts in file order. The optional counts replace only the numbers stated in the file;
// palette and glyphs are still written in full, so a count can disagree with what follows it.
std::vector<std::uint8_t> write_font(const FontSpec& spec) {
  base::ByteWriter out;
  out.raw(spec.leading);
  out.text(spec.name);
  if (spec.name_terminated) out.u8(0);
  out.raw(spec.after_name);
  // The palette is a flat list of three bytes per colour, so 12 bytes count as 4 colours.
  out.u16_le(spec.palette_count.value_or(static_cast<std::uint16_t>(spec.palette.size() / 3)));
  out.raw(spec.palette);
  out.raw(spec.character_map);
  out.u16_le(static_cast<std::uint16_t>(spec.font_height));
  out.u16_le(
      static_cast<std::uint16_t>(spec.glyph_count.value_or(static_cast<std::int16_t>(spec.glyphs.size()))));
  for (const FontGlyphSpec& glyph : spec.glyphs) {
    out.u16_le(glyph.left).u16_le(glyph.top).u16_le(glyph.right).u16_le(glyph.bottom);
    // A rectangle with its edges reversed is written without pixels, since its size would come out
    // negative. Equal edges pass this test and give a count of zero.
    if (glyph.right < glyph.left || glyph.bottom < glyph.top) continue;
    // Right and bottom are exclusive: a glyph from 0,0 to 2,2 has four pixels.
    const std::size_t count = std::size_t{static_cast<std::uint16_t>(glyph.right - glyph.left)} *
                              static_cast<std::uint16_t>(glyph.bottom - glyph.top);
    std::vector<std::uint8_t> pixels = glyph.pixels;
    // Missing pixels become index 0 and surplus ones are dropped, so the data fits the rectangle
    // whatever the spec holds.
    pixels.resize(count, 0);
    out.raw(pixels);
  }
  out.raw(spec.trailing);
  return std::move(out).take();
}

FontSpec sample_font_spec(std::vector<std::uint8_t> palette) {
  FontSpec spec;
  // Must be read before the move below empties the palette.
  const auto colours = static_cast<std::uint8_t>(palette.size() / 3);
  spec.palette = std::move(palette);
  // The map holds positions counted from one: 1 is the first entry of glyphs, 2 the second.
  spec.character_map['A'] = 1;
  spec.character_map['B'] = 2;
  FontGlyphSpec a{0, 0, 2, 2, {}};
  FontGlyphSpec b{2, 0, 5, 1, {}};
  // Source indices 1 ..= colours spread over the five pixels (with zeros in between).
  std::vector<std::uint8_t> cycle;
  for (unsigned i = 1; i <= colours; ++i) cycle.push_back(static_cast<std::uint8_t>(i));
  if (cycle.empty()) cycle.push_back(0);
  // At least five entries, so that the first glyph gets its four and the second at least one.
  // Three colours give 1, 2, 3, 0 and 0; seven give 1 to 4 for the first glyph and 5, 6, 7 for the
  // second.
  std::vector<std::uint8_t> all(std::max<std::size_t>(cycle.size(), 5), 0);
  for (std::size_t i = 0; i < cycle.size(); ++i) all[i] = cycle[i];
  a.pixels.assign(all.begin(), all.begin() + 4);
  b.pixels.assign(all.begin() + 4, all.end());
  // The second glyph is one row high, so its width must equal its number of pixels; with three
  // pixels it runs from 2 to 5.
  b.right = static_cast<std::uint16_t>(b.left + b.pixels.size());
  spec.glyphs = {a, b};
  return spec;
}

namespace {

// The glyphs of the legible font, seven rows of five pixels each ('#' inked).
struct LegibleGlyph {
  char character;
  std::array<const char*, 7> rows;
};
// The order here decides the glyph numbers: 'A' is 1, 'Z' 26, '0' 27. Letters appear in upper case
// only, because legible_font_spec maps the lower case to the same glyph. Each row needs its five
// characters, spaces included, as the drawing loop reads all five.
constexpr LegibleGlyph kLegibleGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {':', {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'%', {"##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'/', {"     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "}},
};
// The glyphs cover rows 1 to 8, which leaves one free row above and one below within the font
// height of 10.
constexpr std::uint16_t kLegibleTop = 1;
constexpr std::uint16_t kLegibleSide = 6;  // five pixels and the shadow
constexpr std::uint16_t kLegibleRows = 8;  // seven rows and the shadow

}  // namespace

// Turns the drawn table into glyphs that stand side by side, with left edges at 0, 6, 12 and so
// on. Ink is index 1.
FontSpec legible_font_spec(std::vector<std::uint8_t> palette) {
  FontSpec spec;
  // The shadow takes the second colour if the palette has one (six bytes or more), otherwise the
  // ink colour. This has to be read before the palette is moved.
  const std::uint8_t shadow = palette.size() >= 6 ? 2 : 1;
  spec.palette = std::move(palette);
  spec.font_height = 10;
  std::uint16_t left = 0;
  for (const LegibleGlyph& glyph : kLegibleGlyphs) {
    FontGlyphSpec drawn{left, kLegibleTop, static_cast<std::uint16_t>(left + kLegibleSide),
                        static_cast<std::uint16_t>(kLegibleTop + kLegibleRows),
                        std::vector<std::uint8_t>(std::size_t{kLegibleSide} * kLegibleRows, 0)};
    for (std::size_t y = 0; y < glyph.rows.size(); ++y) {
      for (std::size_t x = 0; x < 5; ++x) {
        if (glyph.rows[y][x] != '#') continue;
        // The shadow falls one pixel right and one down. From the last inked place, row 6 and
        // column 4, it reaches row 7 and column 5, which is why the cell is 6 by 8 and no bounds
        // check is needed.
        std::uint8_t& below = drawn.pixels[(y + 1) * kLegibleSide + x + 1];
        if (below == 0) below = shadow;
        // Ink is written without a test, so it replaces a shadow cast by the row above. In 'A',
        // the bar in row 3 covers the shadow at column 1, while the one at column 5 stays.
        drawn.pixels[y * kLegibleSide + x] = 1;
      }
    }
    spec.glyphs.push_back(std::move(drawn));
    // Taken after the push, so the first glyph gets 1.
    const auto index = static_cast<std::uint8_t>(spec.glyphs.size());
    spec.character_map[static_cast<unsigned char>(glyph.character)] = index;
    const char lower = base::ascii_lower(glyph.character);
    // Digits and signs are unchanged by lowering and need no second entry.
    if (lower != glyph.character) spec.character_map[static_cast<unsigned char>(lower)] = index;
    left = static_cast<std::uint16_t>(left + kLegibleSide);
  }
  return spec;
}

}  // namespace zk::testkit
