// The earlier game's palette bitmap fonts (the .fnt files of its font folder): a small palette,
// a 256-entry character map and up to 256 glyphs of palette-indexed pixels. `team_font_style`
// checks one such file within fixed bounds, registers its colours in a palette registry and gives
// the immutable `FontStyle` that text renderers draw with, with the list of registry colours its
// glyphs use.
//
// Layout (little-endian; n is the length of the name):
//   0          8       leading bytes, not interpreted
//   8          n + 1   name (at most 31 bytes) and its NUL, which lies within bytes 8 to 39
//   n + 9      2       not interpreted
//   n + 11     2       palette count c, 0 to 255
//   n + 13     3c      palette: red, green, blue for source indices 1 to c (0 is transparent)
//   +3c        256     character map: 0 for no glyph, else glyph index + 1
//   then       2       i16 font height
//   then       2       i16 glyph count g, 0 to 256
//   then               g glyphs: u16 left, top, right, bottom, then (right - left) x (bottom - top)
//                      pixel bytes, row by row from the top, each a source index 0 to c
// Bytes after the last glyph are ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/base/text_error.h"

namespace zk::formats {

class PaletteRegistry;

inline constexpr std::size_t kMaxFontFileBytes = 4u * 1024 * 1024;
inline constexpr std::size_t kMaxFontPaletteEntries = 255;
inline constexpr std::size_t kMaxFontGlyphs = 256;
inline constexpr std::size_t kMaxFontGlyphPixels = 1024u * 1024;
inline constexpr std::size_t kFontNameOffset = 8;
inline constexpr std::size_t kFontNameField = 32;  // bytes 8 to 39, NUL included
inline constexpr std::size_t kFontCharacterMapBytes = 256;

struct FontColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const FontColour&, const FontColour&) = default;
};

struct FontGlyph {
  std::uint16_t left = 0;
  std::uint16_t top = 0;
  std::uint16_t right = 0;
  std::uint16_t bottom = 0;
  // (right - left) x (bottom - top) source indices, row by row from the top.
  std::vector<std::uint8_t> pixels;
  friend bool operator==(const FontGlyph&, const FontGlyph&) = default;
};

struct FontStyle {
  // For source index i (1 to c), at position i - 1: the colour the registry holds for its slot.
  std::vector<FontColour> source_palette;
  std::vector<FontGlyph> glyphs;  // in file order
  std::array<std::uint8_t, kFontCharacterMapBytes> character_map{};
  base::Digest source_digest{};  // SHA-256 of the whole file
  std::int16_t font_height = 0;
  friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// How many glyph pixels are drawn in one registry colour.
struct FontColourUse {
  std::uint32_t pixels = 0;
  FontColour colour{};
  friend bool operator==(const FontColourUse&, const FontColourUse&) = default;
};

// A built style with its colour usage list: one entry per registry slot the glyphs draw in, in the
// registry's registration order.
struct LoadedFontStyle {
  std::vector<FontColourUse> colour_use;
  std::shared_ptr<const FontStyle> style;
};

// The reader every field of a font file goes through: the position advances only on success.
struct FontReader {
  base::Bytes bytes;
  std::size_t position = 0;
};

// The next `count` bytes: "Font field size overflow." when the end position overflows, "Font style
// source is truncated." past the end.
[[nodiscard]] std::expected<base::Bytes, base::TextError> read_font_bytes(FontReader& reader,
                                                                          std::size_t count);
[[nodiscard]] std::expected<std::uint16_t, base::TextError> read_font_u16(FontReader& reader);

// Builds the style of a font file and registers its colours in `registry`. On failure the result is
// the step's sentence and the registry is left exactly as it was.
[[nodiscard]] std::expected<LoadedFontStyle, base::TextError> team_font_style(base::Bytes file,
                                                                              PaletteRegistry& registry);

}  // namespace zk::formats
