// Decoding of palette bitmap font files and the registration of their colours.
#include "zk/formats/palette_font.h"

#include <algorithm>

#include "zk/base/checked.h"
#include "zk/base/try.h"
#include "zk/formats/palette_registry.h"

namespace zk::formats {
namespace {

using base::TextError;

// These bytes are stepped over after the name, but reading them still proves that they exist.
constexpr std::size_t kUninterpretedAfterName = 2;
constexpr std::size_t kBytesPerColour = 3;

// Returns the bare unexpected, which converts to an expected of any value type, so functions with
// different results can share it.
std::unexpected<TextError> fail(const char* sentence) {
  return std::unexpected(TextError(sentence));
}

}  // namespace

// Takes the next count bytes and moves the reader past them. A failed read leaves the position
// where it was. The result borrows from the reader's bytes and copies nothing.
std::expected<base::Bytes, TextError> read_font_bytes(FontReader& reader, std::size_t count) {
  // A plain sum could wrap and slip past the length test below.
  const auto end = base::checked_add(reader.position, count);
  if (!end) return fail("Font field size overflow.");
  if (*end > reader.bytes.size()) return fail("Font style source is truncated.");
  const base::Bytes out = reader.bytes.subspan(reader.position, count);
  reader.position = *end;
  return out;
}

// The low byte comes first: 0x34, 0x12 reads as 0x1234.
std::expected<std::uint16_t, TextError> read_font_u16(FontReader& reader) {
  const base::Bytes field = ZK_TRY(read_font_bytes(reader, 2));
  return base::read_u16_le(field, 0);
}

// Reads the file front to back: name, colours, character map, height, then glyphs. All glyphs are
// checked before any colour is registered. The style's palette and use counts are then built from
// the slots the registry gave.
std::expected<LoadedFontStyle, TextError> team_font_style(base::Bytes file, PaletteRegistry& registry) {
  if (file.size() > kMaxFontFileBytes) return fail("Font style source exceeds four MiB.");
  // Also keeps the subtraction in the name field's length from wrapping. A file that ends exactly
  // here has an empty field and fails the NUL test.
  if (file.size() < kFontNameOffset) return fail("Font style source is truncated.");

  // The name is skipped; only its NUL inside the 32-byte field matters.
  const base::Bytes name_field =
      file.subspan(kFontNameOffset, std::min(kFontNameField, file.size() - kFontNameOffset));
  const auto nul = std::ranges::find(name_field, std::uint8_t{0});
  if (nul == name_field.end()) return fail("Font name needs a NUL within its 32-byte field.");
  // Reading resumes right after the NUL, not at the end of the 32-byte field: a NUL at field byte
  // 4 puts the reader at kFontNameOffset + 5.
  FontReader reader{file, kFontNameOffset + static_cast<std::size_t>(nul - name_field.begin()) + 1};

  ZK_TRY(read_font_bytes(reader, kUninterpretedAfterName));
  const std::uint16_t colours = ZK_TRY(read_font_u16(reader));
  if (colours > kMaxFontPaletteEntries)
    return fail("Font source palette exceeds its 255 nonzero remap entries.");
  const base::Bytes palette = ZK_TRY(read_font_bytes(reader, kBytesPerColour * colours));
  const base::Bytes character_map = ZK_TRY(read_font_bytes(reader, kFontCharacterMapBytes));
  const auto height = static_cast<std::int16_t>(ZK_TRY(read_font_u16(reader)));
  // The count is stored as 16 bits and read as signed, so 0xFFFF becomes -1 and is refused below
  // before the cast to an unsigned size.
  const auto glyph_count = static_cast<std::int16_t>(ZK_TRY(read_font_u16(reader)));
  if (glyph_count < 0 || static_cast<std::size_t>(glyph_count) > kMaxFontGlyphs)
    return fail("Font glyph count is outside the bounded 0..256 profile.");

  auto style = std::make_shared<FontStyle>();
  style->font_height = height;
  std::ranges::copy(character_map, style->character_map.begin());
  style->glyphs.reserve(static_cast<std::size_t>(glyph_count));
  std::array<std::uint32_t, kMaxFontPaletteEntries + 1> uses{};
  std::size_t total_pixels = 0;
  for (std::int16_t g = 0; g < glyph_count; ++g) {
    FontGlyph glyph;
    glyph.left = ZK_TRY(read_font_u16(reader));
    glyph.top = ZK_TRY(read_font_u16(reader));
    glyph.right = ZK_TRY(read_font_u16(reader));
    glyph.bottom = ZK_TRY(read_font_u16(reader));
    // Equal edges are allowed and give a glyph without pixels.
    if (glyph.right < glyph.left || glyph.bottom < glyph.top) return fail("Font glyph bounds are reversed.");
    const std::size_t pixels =
        std::size_t{static_cast<std::uint16_t>(glyph.right - glyph.left)} * (glyph.bottom - glyph.top);
    total_pixels += pixels;  // at most 256 glyphs of 65,535 x 65,535 pixels: no overflow in 64 bits
    // Tested before the pixels are read and copied, so the limit also bounds memory.
    if (total_pixels > kMaxFontGlyphPixels) return fail("Font glyph pixels exceed one MiB.");
    const base::Bytes source = ZK_TRY(read_font_bytes(reader, pixels));
    for (const std::uint8_t p : source) {
      // Also keeps p within the uses array, since colours is at most kMaxFontPaletteEntries.
      if (p > colours) return fail("Font glyph index has no source palette entry.");
      if (p != 0) ++uses[p];
    }
    glyph.pixels.assign(source.begin(), source.end());
    style->glyphs.push_back(std::move(glyph));
  }

  // Registration works on a copy, so that a font that runs out of slots changes nothing.
  PaletteRegistry working = registry;
  std::array<std::uint8_t, kMaxFontPaletteEntries + 1> remap{};
  for (std::size_t i = 1; i <= colours; ++i) {
    // Index 1 uses the first triple, because 0 has no palette entry.
    const std::size_t at = kBytesPerColour * (i - 1);
    const auto slot = palette_index_for(working, colour_key(palette[at], palette[at + 1], palette[at + 2]));
    if (!slot) return fail("Font palette registration has no free colour slot.");
    remap[i] = *slot;
  }

  std::array<std::uint32_t, kPaletteSlotCount> slot_use{};
  // Source indices with the same colour share a slot, so their counts are added: 10 and 5 uses
  // become 15.
  for (std::size_t i = 1; i <= colours; ++i) slot_use[remap[i]] += uses[i];
  // Reads a colour back from the registry, with red in the key's low bits, green from bit 16 and
  // blue from bit 32.
  const auto held = [&](std::uint8_t slot) {
    const ColourKey key = working.slot(slot).key;
    return FontColour{static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 16),
                      static_cast<std::uint8_t>(key >> 32)};
  };
  LoadedFontStyle loaded;
  // Colour use follows registration order, not the font's own order, and leaves out slots that no
  // glyph pixel uses.
  for (const std::uint8_t slot : working.order()) {
    if (slot_use[slot] != 0) loaded.colour_use.push_back(FontColourUse{slot_use[slot], held(slot)});
  }
  style->source_palette.reserve(colours);
  for (std::size_t i = 1; i <= colours; ++i) style->source_palette.push_back(held(remap[i]));
  style->source_digest = base::sha256(file);

  // The only write to the caller's registry, placed after the last return that can fail.
  registry = working;
  loaded.style = std::move(style);
  return loaded;
}

}  // namespace zk::formats
