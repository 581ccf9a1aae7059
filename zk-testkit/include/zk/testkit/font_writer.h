// Test-only writer of the earlier game's palette bitmap font files (.fnt): the fields are written as
// given, valid or not, so that tests can also build the files the font reader must refuse.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk::testkit {

struct FontGlyphSpec {
  std::uint16_t left = 0;
  std::uint16_t top = 0;
  std::uint16_t right = 0;
  std::uint16_t bottom = 0;
  // (right - left) x (bottom - top) bytes are written: shorter input is padded with zeros, longer
  // input is cut. Reversed bounds write no pixels.
  std::vector<std::uint8_t> pixels;
};

struct FontSpec {
  std::array<std::uint8_t, 8> leading{};
  std::string name = "font";  // written as raw bytes, then a 0 byte
  bool name_terminated = true;
  std::array<std::uint8_t, 2> after_name{};
  std::vector<std::uint8_t> palette;  // RGB triples; the palette count is size / 3 unless given
  std::optional<std::uint16_t> palette_count;
  std::array<std::uint8_t, 256> character_map{};
  std::int16_t font_height = 12;
  std::optional<std::int16_t> glyph_count;  // by default the number of glyphs
  std::vector<FontGlyphSpec> glyphs;
  std::vector<std::uint8_t> trailing;  // after the last glyph
};

[[nodiscard]] std::vector<std::uint8_t> write_font(const FontSpec& spec);

// A valid font with the given RGB triples as its palette and two glyphs ("A" 2 x 2 and "B" 3 x 1)
// whose pixels use every palette entry at least once (none when the palette is empty).
[[nodiscard]] FontSpec sample_font_spec(std::vector<std::uint8_t> palette);

// A readable font of 5 x 7 capitals, digits and the marks " : . , ! ? ' - % ( ) /" (small letters
// map to the capitals), 10 pixels high: each glyph is drawn in palette entry 1 with a shadow one
// pixel down and right in entry 2 (entry 1 again when the palette has one entry).
[[nodiscard]] FontSpec legible_font_spec(std::vector<std::uint8_t> palette);

}  // namespace zk::testkit
