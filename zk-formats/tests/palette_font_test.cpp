// Palette bitmap fonts: the style of a written font, every bound at its edge, the refusals in their
// order, and the registration of the colours in a shared registry.
#include "zk/formats/palette_font.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/base/sha256.h"
#include "zk/formats/palette_registry.h"
#include "zk/testkit/font_writer.h"

namespace zk::formats {
namespace {

using testkit::FontGlyphSpec;
using testkit::FontSpec;
using testkit::sample_font_spec;
using testkit::write_font;

// Writes small palette bitmap fonts from a FontSpec, loads them with team_font_style against a
// PaletteRegistry, and checks either the resulting style or the exact refusal message. Accepted
// fonts show how palette entries become registry slots and how pixels are counted per colour.
// Bound tests sit on the last accepted value and then step one past it, mostly through the refusal
// helper, which also demands that the registry stays empty. Two tests hand-build or extend raw
// bytes to pin which check runs first, and the last one drives FontReader directly.
PaletteRegistry full_registry() {
  return *palette_registry_with_range(1, 255);
}

// Loads the font against a fresh registry, so slots taken earlier in a test can't influence the
// result. The order check makes every caller also assert that a refused font registers no colour.
// If the font is accepted by mistake the empty string is returned instead of calling error() on a
// value, and the caller's message comparison fails too.
std::string refusal(const FontSpec& spec) {
  PaletteRegistry registry = full_registry();
  const auto style = team_font_style(write_font(spec), registry);
  EXPECT_FALSE(style.has_value());
  EXPECT_EQ(registry.order().size(), 0u);
  return style ? std::string() : style.error().message();
}

// Red equals i, so up to 256 colours are distinct even though green wraps (i = 86 gives 258,
// stored as 2). Distinctness matters because a repeated colour takes no second slot, and
// PaletteCountBounds needs 255 colours to use up 255 slots.
std::vector<std::uint8_t> palette_of(std::size_t colours) {
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < colours; ++i) {
    rgb.push_back(static_cast<std::uint8_t>(i));
    rgb.push_back(static_cast<std::uint8_t>(i * 3));
    rgb.push_back(static_cast<std::uint8_t>(255 - i));
  }
  return rgb;
}

TEST(PaletteFont, WrittenFontGivesItsStyle) {
  // Six bytes make two RGB entries. Pixel values count entries from 1, and 0 stands for no colour.
  FontSpec spec = sample_font_spec({10, 20, 30, 40, 50, 60});
  spec.font_height = 9;
  spec.trailing = {1, 2, 3};  // ignored
  const auto bytes = write_font(spec);
  PaletteRegistry registry = full_registry();
  const auto loaded = team_font_style(bytes, registry);
  ASSERT_TRUE(loaded) << loaded.error().message();
  const FontStyle& style = *loaded->style;
  EXPECT_EQ(style.font_height, 9);
  EXPECT_EQ(style.character_map['A'], 1);
  EXPECT_EQ(style.character_map['B'], 2);
  EXPECT_EQ(style.character_map['C'], 0);
  ASSERT_EQ(style.glyphs.size(), 2u);
  // The four numbers are left, top, right and bottom, with right and bottom exclusive: (2 - 0) *
  // (2 - 0) gives four pixels here, and (3 - 2) * (1 - 0) gives one for the next glyph.
  EXPECT_EQ(style.glyphs[0], (FontGlyph{0, 0, 2, 2, {1, 2, 0, 0}}));
  EXPECT_EQ(style.glyphs[1], (FontGlyph{2, 0, 3, 1, {0}}));
  EXPECT_EQ(style.source_palette, (std::vector<FontColour>{{10, 20, 30}, {40, 50, 60}}));
  // The digest is taken over the whole file, so the trailing bytes that the style ignores still
  // change it.
  EXPECT_EQ(style.source_digest, base::sha256(bytes));
  // The first colour takes the top slot of the registry.
  EXPECT_EQ(registry.order().size(), 2u);
  EXPECT_EQ(registry.order()[0], 255);
  EXPECT_EQ(registry.order()[1], 254);
  // Pixels 1 and 2 occur once each across both glyphs; the three zero pixels are not counted.
  EXPECT_EQ(loaded->colour_use, (std::vector<FontColourUse>{{1, {10, 20, 30}}, {1, {40, 50, 60}}}));
}

TEST(PaletteFont, UsageCountsPixelsPerRegistrySlot) {
  FontSpec spec = sample_font_spec({1, 1, 1, 2, 2, 2, 1, 1, 1});  // entries 1 and 3 are the same colour
  // Pixels 3, 3 and 1 all resolve to the slot of colour (1, 1, 1), giving a count of 3, while
  // pixel 2 gives 1 for (2, 2, 2). Counting by palette entry instead would yield three separate
  // rows.
  spec.glyphs = {FontGlyphSpec{0, 0, 4, 1, {3, 3, 2, 1}}};
  PaletteRegistry registry = full_registry();
  const auto loaded = team_font_style(write_font(spec), registry);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(registry.order().size(), 2u);  // a repeated colour registers once
  EXPECT_EQ(loaded->colour_use, (std::vector<FontColourUse>{{3, {1, 1, 1}}, {1, {2, 2, 2}}}));
  // The source palette keeps the duplicate, because glyph pixels still index it by entry number.
  EXPECT_EQ(loaded->style->source_palette, (std::vector<FontColour>{{1, 1, 1}, {2, 2, 2}, {1, 1, 1}}));
}

TEST(PaletteFont, NameFieldBounds) {
  FontSpec spec = sample_font_spec({9, 9, 9});
  // The name field starts at byte 8 and is 32 bytes long, so 31 characters leave exactly its last
  // byte for the NUL. With 32 characters the first NUL could only come at byte 40, outside the
  // field.
  spec.name = std::string(31, 'n');  // NUL at byte 39
  PaletteRegistry registry = full_registry();
  EXPECT_TRUE(team_font_style(write_font(spec), registry).has_value());
  spec.name = std::string(32, 'n');
  EXPECT_EQ(refusal(spec), "Font name needs a NUL within its 32-byte field.");
  // A file that ends inside the name field without a NUL.
  const std::vector<std::uint8_t> short_name = {0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'};
  EXPECT_EQ(team_font_style(short_name, registry).error().message(),
            "Font name needs a NUL within its 32-byte field.");
  // Seven bytes end before the 8 bytes that precede the name, so this is a truncation and not a
  // name fault.
  const std::vector<std::uint8_t> seven(7, 0);
  EXPECT_EQ(team_font_style(seven, registry).error().message(), "Font style source is truncated.");
}

TEST(PaletteFont, PaletteCountBounds) {
  // 255 distinct colours fill the range 1 to 255 exactly, hence the free count of 0 below.
  FontSpec spec = sample_font_spec(palette_of(255));
  PaletteRegistry registry = full_registry();
  const auto all = team_font_style(write_font(spec), registry);
  ASSERT_TRUE(all) << all.error().message();
  EXPECT_EQ(all->style->source_palette.size(), 255u);
  EXPECT_EQ(registry.free_count(), 0u);
  // Only the stored count is raised; the colour data still holds 255 entries. The message shows
  // that the count is judged before the missing entry can be noticed as truncation.
  spec.palette_count = 256;
  EXPECT_EQ(refusal(spec), "Font source palette exceeds its 255 nonzero remap entries.");
}

TEST(PaletteFont, GlyphCountBounds) {
  // With no palette at all, pixel value 0 is still valid, so the glyph count is the only thing
  // under test.
  FontSpec spec = sample_font_spec({});
  spec.glyphs.assign(256, FontGlyphSpec{0, 0, 1, 1, {0}});
  PaletteRegistry registry = full_registry();
  const auto full = team_font_style(write_font(spec), registry);
  ASSERT_TRUE(full) << full.error().message();
  EXPECT_EQ(full->style->glyphs.size(), 256u);
  spec.glyphs.push_back(FontGlyphSpec{0, 0, 1, 1, {0}});
  EXPECT_EQ(refusal(spec), "Font glyph count is outside the bounded 0..256 profile.");
  // The override replaces the count derived from the glyph list. The count is signed, so -1 must
  // be caught by the lower bound and not pass as a huge number.
  spec.glyph_count = -1;
  EXPECT_EQ(refusal(spec), "Font glyph count is outside the bounded 0..256 profile.");
}

TEST(PaletteFont, GlyphEdges) {
  FontSpec spec = sample_font_spec({5, 5, 5, 6, 6, 6});
  // The first glyph has width 4 - 4 = 0 and height 5, so it holds no pixels and is accepted. The
  // second uses pixel 2, the highest value that a palette of two colours allows; 3 is refused
  // below.
  spec.glyphs = {FontGlyphSpec{4, 4, 4, 9, {}}, FontGlyphSpec{0, 0, 1, 1, {2}}};  // empty glyph, pixel = c
  PaletteRegistry registry = full_registry();
  const auto loaded = team_font_style(write_font(spec), registry);
  ASSERT_TRUE(loaded) << loaded.error().message();
  ASSERT_EQ(loaded->style->glyphs.size(), 2u);
  EXPECT_TRUE(loaded->style->glyphs[0].pixels.empty());

  spec.glyphs = {FontGlyphSpec{0, 0, 1, 1, {3}}};
  EXPECT_EQ(refusal(spec), "Font glyph index has no source palette entry.");
  // Right below left here, then bottom below top in the next case, so both axes are covered. Equal
  // edges are merely empty, as the first glyph above shows.
  spec.glyphs = {FontGlyphSpec{2, 0, 1, 1, {}}};
  EXPECT_EQ(refusal(spec), "Font glyph bounds are reversed.");
  spec.glyphs = {FontGlyphSpec{0, 3, 1, 2, {}}};
  EXPECT_EQ(refusal(spec), "Font glyph bounds are reversed.");
}

TEST(PaletteFont, GlyphPixelTotalIsBoundedBeforeItIsRead) {
  FontSpec spec = sample_font_spec({});
  // 1024 * 1024 is 1,048,576 pixels. The limit applies to the sum over the glyphs: the added 1 by
  // 1 glyph is tiny by itself but brings the total to 1,048,577.
  spec.glyphs = {FontGlyphSpec{0, 0, 1024, 1024, {}}};
  PaletteRegistry registry = full_registry();
  EXPECT_TRUE(team_font_style(write_font(spec), registry).has_value());  // exactly one MiB
  spec.glyphs.push_back(FontGlyphSpec{0, 0, 1, 1, {}});
  EXPECT_EQ(refusal(spec), "Font glyph pixels exceed one MiB.");
  // A glyph that claims more than the limit is refused without its pixels being present.
  FontSpec head = sample_font_spec({});
  head.glyphs.clear();
  head.glyph_count = 1;
  // With the glyph list emptied and the count forced to 1, the file stops where the first glyph's
  // bounds would begin. The loop appends just those bounds, 0, 0, 2048, 2048, low byte first, so
  // 2048 becomes 0x00, 0x08. They claim four MiB of pixels; a loader that read pixels before
  // checking would report truncation instead.
  std::vector<std::uint8_t> claim = write_font(head);
  for (const std::uint16_t v :
       {std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{2048}, std::uint16_t{2048}}) {
    claim.push_back(static_cast<std::uint8_t>(v));
    claim.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  EXPECT_EQ(team_font_style(claim, registry).error().message(), "Font glyph pixels exceed one MiB.");
}

TEST(PaletteFont, NoVisiblePixelsGiveAnEmptyUsageList) {
  FontSpec spec = sample_font_spec({7, 7, 7});
  spec.glyphs = {FontGlyphSpec{0, 0, 2, 1, {0, 0}}};
  PaletteRegistry registry = full_registry();
  const auto loaded = team_font_style(write_font(spec), registry);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->colour_use.empty());
  EXPECT_EQ(registry.order().size(), 1u);  // the palette is registered all the same
}

TEST(PaletteFont, EveryCutIsRefusedAsTruncated) {
  const auto bytes = write_font(sample_font_spec({1, 2, 3, 4, 5, 6}));
  PaletteRegistry registry = full_registry();
  // From just after the name's NUL, every shorter file is missing a field.
  for (std::size_t size = 8 + 5; size < bytes.size(); ++size) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    const auto style = team_font_style(cut, registry);
    ASSERT_FALSE(style) << size;
    EXPECT_EQ(style.error().message(), "Font style source is truncated.") << size;
  }
  // One registry serves all the cuts, including those late in the glyph data where the palette is
  // already complete, so registration must wait until the whole font has been read.
  EXPECT_EQ(registry.order().size(), 0u);
}

TEST(PaletteFont, FileSizeLimit) {
  FontSpec spec = sample_font_spec({1, 2, 3});
  const std::size_t plain = write_font(spec).size();
  // The padding goes into trailing bytes, which the loader ignores, so nothing but the file size
  // can decide the outcome. The result is exactly kMaxFontFileBytes long, and one more byte is
  // refused.
  spec.trailing.assign(kMaxFontFileBytes - plain, 0);
  PaletteRegistry registry = full_registry();
  EXPECT_TRUE(team_font_style(write_font(spec), registry).has_value());
  spec.trailing.push_back(0);
  EXPECT_EQ(refusal(spec), "Font style source exceeds four MiB.");
}

TEST(PaletteFont, FullRegistryFailsAndStaysUnchanged) {
  // Two slots with one already taken leave room for the font's first colour but not its second.
  // Registration therefore fails halfway, and the comparison with the copy in before shows that
  // the first colour doesn't stay behind.
  PaletteRegistry registry = *palette_registry_with_range(1, 2);
  ASSERT_TRUE(palette_index_for(registry, colour_key(200, 200, 200)));
  const PaletteRegistry before = registry;
  const auto style = team_font_style(write_font(sample_font_spec({1, 1, 1, 2, 2, 2})), registry);
  ASSERT_FALSE(style);
  EXPECT_EQ(style.error().message(), "Font palette registration has no free colour slot.");
  EXPECT_EQ(registry.free_count(), before.free_count());
  EXPECT_EQ(std::vector<std::uint8_t>(registry.order().begin(), registry.order().end()),
            std::vector<std::uint8_t>(before.order().begin(), before.order().end()));
}

TEST(PaletteFont, FontsWithTheSameColoursShareSlots) {
  PaletteRegistry registry = full_registry();
  const auto bytes = write_font(sample_font_spec({1, 2, 3, 4, 5, 6}));
  const auto first = team_font_style(bytes, registry);
  ASSERT_TRUE(first);
  // The second load finds both colours by value and takes no new slot, so the registry stays at 2
  // and the usage lists match.
  const auto second = team_font_style(bytes, registry);
  ASSERT_TRUE(second);
  EXPECT_EQ(registry.order().size(), 2u);
  EXPECT_EQ(first->colour_use, second->colour_use);
}

TEST(PaletteFont, ReaderAdvancesOnlyOnSuccess) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  FontReader reader{bytes, 0};
  EXPECT_EQ(*read_font_u16(reader), 0x0201);
  // One byte is left at position 2, too few for a 16-bit value. The position must stay put, since
  // the one-byte read below still expects to get that byte.
  EXPECT_EQ(read_font_u16(reader).error().message(), "Font style source is truncated.");
  EXPECT_EQ(reader.position, 2u);
  // Position 2 plus the largest size_t wraps to 1, which would look like an end inside the three
  // bytes. The sum has to be checked for overflow before it is compared with the length.
  EXPECT_EQ(read_font_bytes(reader, static_cast<std::size_t>(-1)).error().message(),
            "Font field size overflow.");
  EXPECT_EQ(read_font_bytes(reader, 1)->size(), 1u);
  EXPECT_EQ(reader.position, 3u);
}

}  // namespace
}  // namespace zk::formats
