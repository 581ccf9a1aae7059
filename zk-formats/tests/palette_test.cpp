// The palette registry, image palettes and compact remaps, RGBA expansion, palette groups and the
// theme side texts.
#include "zk/formats/palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/formats/img.h"
#include "zk/formats/palette_registry.h"
#include "zk/testkit/img_writer.h"

namespace zk::formats {
namespace {

// Checks the path a colour takes from a 48-bit key to a registry slot, then through image
// remapping and on to RGBA output. The registry hands out slots from the top of its range
// downwards, and the theme, cluster and lookup tests rely on that to predict slot numbers. Images
// with their own compact palette are translated through a mapping, while images without one must
// already use registered slots. Many refusals are built with inputs that break two rules at once,
// so the expected message fixes the order of the checks. The last tests cover palette group ranges
// and the small decimal texts for friction and water colour.
PaletteRegistry registry(std::uint8_t first, std::uint8_t last) {
  auto made = palette_registry_with_range(first, last);
  EXPECT_TRUE(made);
  return *made;
}

TEST(PaletteRegistry, HandsOutSlotsFromTheTopDown) {
  PaletteRegistry r = registry(1, 255);
  EXPECT_FALSE(r.dirty());
  EXPECT_EQ(r.free_count(), 255u);
  EXPECT_EQ(palette_index_for(r, colour_key(10, 20, 30)), 255);
  EXPECT_TRUE(r.dirty());
  EXPECT_EQ(palette_index_for(r, colour_key(1, 2, 3)), 254);
  r.clear_dirty();
  // Asking for a known colour returns its slot without setting the dirty flag; only a new
  // registration sets it. The flag is cleared first so that this can be seen.
  EXPECT_EQ(palette_index_for(r, colour_key(10, 20, 30)), 255);
  EXPECT_FALSE(r.dirty());
  // The order lists slots as they were handed out, not ascending, and its length plus the free
  // count equals the size of the range.
  const auto order = registered_palette_order(r);
  EXPECT_EQ(std::vector<std::uint8_t>(order.begin(), order.end()), (std::vector<std::uint8_t>{255, 254}));
  EXPECT_EQ(r.free_count() + order.size(), 255u);
}

TEST(PaletteRegistry, SingleSlotRangeAndReversedRange) {
  PaletteRegistry one = registry(5, 5);
  EXPECT_EQ(palette_index_for(one, colour_key(1, 1, 1)), 5);
  // A full registry returns nullopt for a new colour but keeps answering for the ones it holds, as
  // the next line checks.
  EXPECT_EQ(palette_index_for(one, colour_key(2, 2, 2)), std::nullopt);
  EXPECT_EQ(palette_index_for(one, colour_key(1, 1, 1)), 5);

  const auto reversed = palette_registry_with_range(6, 5);
  ASSERT_FALSE(reversed);
  EXPECT_EQ(reversed.error(), (PaletteRangeError{6, 5}));
  EXPECT_EQ(reversed.error().message(),
            "Palette range 6 through 5 is reversed; the first slot must not exceed the last slot.");

  // A range starting at 0 is allowed and offers 256 slots, so the last key, k = 255, gets slot 0.
  // That makes 0 a valid result here, distinct from nullopt.
  PaletteRegistry all = registry(0, 255);
  for (unsigned k = 0; k < 256; ++k)
    EXPECT_EQ(palette_index_for(all, colour_key(0, 0, static_cast<std::uint8_t>(k))), 255 - k);
  EXPECT_EQ(palette_index_for(all, colour_key(1, 0, 0)), std::nullopt);
  // A full registry still finds each colour, and looking for one it never took ends.
  for (unsigned k = 0; k < 256; ++k)
    EXPECT_EQ(find_registered_colour(all, colour_key(0, 0, static_cast<std::uint8_t>(k))), 255 - k);
  EXPECT_EQ(find_registered_colour(all, colour_key(0, 1, 0)), std::nullopt);
}

TEST(PaletteRegistry, KeysCompareInTheirLowFortyEightBits) {
  PaletteRegistry r = registry(1, 255);
  // A key holds three 16-bit channel fields, 48 bits in all. The calls below set bits 48 to 63,
  // which must be ignored both when registering and when finding; otherwise the same colour would
  // take a second slot.
  const ColourKey key = colour_key(7, 8, 9);
  EXPECT_EQ(palette_index_for(r, key), 255);
  EXPECT_EQ(palette_index_for(r, key | (ColourKey{0xABCD} << 48)), 255);
  EXPECT_EQ(find_registered_colour(r, key | (ColourKey{1} << 63)), 255);
  EXPECT_EQ(find_registered_colour(r, colour_key(7, 8, 10)), std::nullopt);
}

TEST(PaletteRegistry, RgbPaletteAndColourTable) {
  auto terrain = new_terrain_palette_registry();
  ASSERT_TRUE(terrain);
  EXPECT_EQ(terrain->first(), 1);
  EXPECT_EQ(terrain->last(), 255);
  EXPECT_EQ(palette_index_for(*terrain, colour_key(10, 20, 30)), 255);
  EXPECT_EQ(palette_index_for(*terrain, colour_key(40, 50, 60)), 254);
  const auto rgb = registry_rgb_palette(*terrain);
  ASSERT_TRUE(rgb);
  // The palette stores three bytes per slot, so a channel sits at 3 * slot + channel, with red 0,
  // green 1 and blue 2.
  EXPECT_EQ((*rgb)[3 * 255], 10);
  EXPECT_EQ((*rgb)[3 * 255 + 2], 30);
  EXPECT_EQ((*rgb)[3 * 254 + 1], 50);
  EXPECT_EQ((*rgb)[0], 0);
  // Slot 100 was never handed out and reads as black. The RGB palette can't tell that from a
  // registered black; the colour table below can, through its present field.
  EXPECT_EQ((*rgb)[3 * 100], 0);
  const SuppliedPalette table = registry_colour_table(*terrain);
  EXPECT_EQ(table[255], (PaletteEntry{1, 10, 20, 30}));
  EXPECT_EQ(table[254], (PaletteEntry{1, 40, 50, 60}));
  EXPECT_EQ(table[253].present, 0);
  EXPECT_EQ(table[0].present, 0);

  // Each key puts 256 into one channel field: red at bit 0, green at bit 16, blue at bit 32. The
  // registry accepts such a key, and the fault appears only when the palette is written out as
  // bytes, which is why registration is asserted to succeed in the loop.
  const struct {
    ColourKey key;
    const char* message;
  } wide[] = {
      {ColourKey{256}, "Terrain red channel exceeds its stored byte."},
      {ColourKey{256} << 16, "Terrain green channel exceeds its stored byte."},
      {ColourKey{256} << 32, "Terrain blue channel exceeds its stored byte."},
  };
  for (const auto& c : wide) {
    PaletteRegistry r = registry(1, 255);
    ASSERT_TRUE(palette_index_for(r, c.key));
    EXPECT_EQ(registry_rgb_palette(r).error().message(), c.message);
  }
}

// Builds an image of a single row, so a pixel's position is also its byte offset in error
// messages. Without a palette, the pixels are read as registry slots by the theme code. The width
// must be taken before pixels is moved into the spec, and it is stored in 16 bits, so keep rows to
// at most 65535 pixels.
std::vector<std::uint8_t> img8(bool palette, std::vector<std::uint8_t> colours,
                               std::vector<std::uint8_t> pixels, bool eight_bits = true) {
  testkit::ImgSpec spec;
  spec.has_palette = palette;
  spec.palette = std::move(colours);
  spec.eight_bits = eight_bits;
  spec.width = static_cast<std::uint16_t>(pixels.size());
  spec.height = 1;
  spec.pixels = std::move(pixels);
  return testkit::write_img(spec);
}

TEST(ThemePalette, RegistersAndRemapsAnImagePalette) {
  PaletteRegistry r = registry(1, 255);
  const auto bytes = img8(true, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {0, 1, 2, 3, 1});
  const auto image = read_img_exact(bytes);
  ASSERT_TRUE(image);
  const auto slots = build_theme_palette(r, *image);
  ASSERT_TRUE(slots) << slots.error().message();
  // Pixel 0 stays 0 and pixel n takes the slot of palette entry n - 1: entries 1, 2 and 3 got 255,
  // 254 and 253, so the final 1 becomes 255 again.
  EXPECT_EQ(*slots, (std::vector<std::uint8_t>{0, 255, 254, 253, 255}));
}

TEST(ThemePalette, Refusals) {
  PaletteRegistry r = registry(1, 255);
  const auto one_bit = img8(false, {}, {1}, false);
  EXPECT_EQ(build_theme_palette(r, *read_img_exact(one_bit)).error().message(),
            "Terrain themes require indexed IMG resources.");

  // Three entries allow indices 0 to 3, so the 4 at byte 2 is refused. The three colours have been
  // registered in r by then and stay there, which the slot-based cases below depend on.
  const auto beyond = img8(true, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {0, 1, 4});
  EXPECT_EQ(build_theme_palette(r, *read_img_exact(beyond)).error().message(),
            "Stored index 4 at byte 2 has no mapping in a compact palette with 3 entries.");

  // Slot 17 was never handed out, so an image without its own palette can't use it.
  const auto unregistered = img8(false, {}, {0, 255, 17});
  EXPECT_EQ(build_theme_palette(r, *read_img_exact(unregistered)).error().message(),
            "Terrain image refers to a color unavailable in the current theme palette.");
  // Slots 255 and 254 are known only because the refused image above left its colours in r. Moving
  // or removing that case would make this one fail.
  const auto registered = img8(false, {}, {0, 255, 254});
  const auto kept = build_theme_palette(r, *read_img_exact(registered));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (std::vector<std::uint8_t>{0, 255, 254}));

  // Slots 10 and 11 take the first two colours and the third finds none free. The message names
  // 255 whatever the size of the range.
  PaletteRegistry small = registry(10, 11);
  const auto three = img8(true, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {1});
  EXPECT_EQ(build_theme_palette(small, *read_img_exact(three)).error().message(),
            "Terrain theme exceeds 255 distinct colors.");
  EXPECT_EQ(small.order().size(), 2u);  // the colours registered so far stay
}

TEST(CompactPalette, RemapChecksEveryPixelFirst) {
  const std::vector<std::uint8_t> mapping = {50, 60, 70};
  // Index 3 is the last one that three mappings cover; 4 at offset 4 is the first that fails. The
  // valid pixels before it must come back unchanged, so the whole buffer is checked before the
  // first write.
  std::vector<std::uint8_t> pixels = {0, 1, 2, 3, 4, 1};
  const auto refused = remap_compact_palette(mapping, pixels);
  ASSERT_FALSE(refused);
  CompactPaletteError expected;
  expected.kind = CompactPaletteError::Kind::UnmappedIndex;
  expected.offset = 4;
  expected.index = 4;
  expected.entries = 3;
  EXPECT_EQ(refused.error(), expected);
  EXPECT_EQ(refused.error().message(),
            "Stored index 4 at byte 4 has no mapping in a compact palette with 3 entries.");
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 1}));

  // Without the bad index the buffer is rewritten in place, each n becoming mapping[n - 1] and 0
  // staying 0.
  pixels = {0, 1, 2, 3, 1};
  ASSERT_TRUE(remap_compact_palette(mapping, pixels));
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0, 50, 60, 70, 50}));
}

TEST(CompactPalette, ByteLimitBeforeReadingPixels) {
  // Every pixel is also unmapped, since the mapping is empty. Getting the byte limit error shows
  // that the size is judged before any pixel is looked at.
  std::vector<std::uint8_t> pixels(kMaxRemapBytes + 1, 200);
  const auto refused = remap_compact_palette({}, pixels);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, CompactPaletteError::Kind::ByteLimitExceeded);
  EXPECT_EQ(refused.error().message(),
            "Remapping 16777217 bytes exceeds the per-operation limit of 16777216.");
  // The error is built by hand to check its text alone; no remap call is made.
  CompactPaletteError many;
  many.kind = CompactPaletteError::Kind::TooManyMappings;
  many.entries = 256;
  EXPECT_EQ(many.message(),
            "Compact palette has 256 mappings; at most 255 nonzero stored indices are supported.");
}

TEST(ClusterImages, SlotsThroughMappingOrRegistry) {
  PaletteRegistry r = registry(1, 255);
  const std::vector<std::uint8_t> palette = {5, 5, 5, 6, 6, 6};
  const auto mapping = register_palette_colours(r, base::Bytes(palette));
  // The result has two layers: the outer one tells success from refusal, the inner one whether the
  // image had a palette. Passing nullopt below is therefore a success that carries no mapping.
  ASSERT_TRUE(mapping && *mapping);
  EXPECT_EQ(**mapping, (std::vector<std::uint8_t>{255, 254}));
  EXPECT_EQ(*register_palette_colours(r, std::nullopt), std::nullopt);

  // With a mapping, pixel 2 selects the second slot, 254, and 3 lies past its end. Without one,
  // the pixel itself is the slot and must be registered: 255 is, 9 is not.
  const base::Bytes map(**mapping);
  EXPECT_EQ(cluster_pixel_slot(0, map, r), 0);
  EXPECT_EQ(cluster_pixel_slot(2, map, r), 254);
  EXPECT_EQ(cluster_pixel_slot(3, map, r).error().message(),
            "Cluster image has an invalid compact palette index.");
  EXPECT_EQ(cluster_pixel_slot(255, std::nullopt, r), 255);
  EXPECT_EQ(cluster_pixel_slot(9, std::nullopt, r).error().message(),
            "Cluster image refers to an unavailable palette slot.");

  const std::vector<std::uint8_t> pixels = {0, 2, 1};
  // These colours are already in r, so they resolve to 255 and 254 again and no new slot is used.
  EXPECT_EQ(*remap_cluster_image(r, pixels, base::Bytes(palette)), (std::vector<std::uint8_t>{0, 254, 255}));
  const std::vector<std::uint8_t> slots = {0, 254, 3};
  EXPECT_EQ(remap_cluster_image(r, slots, std::nullopt).error().message(),
            "Cluster image refers to an unavailable palette slot.");

  // One slot for two colours fails with the same message as a palette that is too long.
  PaletteRegistry tiny = registry(3, 3);
  EXPECT_EQ(remap_cluster_image(tiny, pixels, base::Bytes(palette)).error().message(),
            "Cluster terrain exceeds 255 source colours.");
  // All 256 entries are the same colour, which would need only one slot. The refusal therefore
  // counts palette entries, not distinct colours.
  const std::vector<std::uint8_t> too_many(3 * 256, 1);
  EXPECT_EQ(register_palette_colours(r, base::Bytes(too_many)).error().message(),
            "Cluster terrain exceeds 255 source colours.");
}

TEST(LookupRegisteredColours, FindsWithoutRegistering) {
  PaletteRegistry r = registry(1, 255);
  ASSERT_TRUE(palette_index_for(r, colour_key(1, 2, 3)));
  ASSERT_TRUE(palette_index_for(r, colour_key(4, 5, 6)));
  // The slots come back in the order of the input, not of registration: (4, 5, 6) gives 254 first.
  // The seventh byte doesn't complete a triple and is ignored.
  const std::vector<std::uint8_t> known = {4, 5, 6, 1, 2, 3, 9};
  EXPECT_EQ(*lookup_registered_colours(r, known, 3), (std::vector<std::uint8_t>{254, 255}));
  // The message counts entries from 1, so the second triple is reported as index2. The order size
  // below confirms that a failed lookup doesn't register the colour.
  const std::vector<std::uint8_t> unknown = {1, 2, 3, 7, 8, 9};
  EXPECT_EQ(
      lookup_registered_colours(r, unknown, 2).error().message(),
      "The selected color was not registered in its original palette group. Native group2, compact index2, "
      "RGB(7, 8, 9).");
  EXPECT_EQ(r.order().size(), 2u);
}

TEST(IndexedToRgba, ExpandsThroughTheSuppliedPalette) {
  // Value initialisation leaves present at 0 in each entry, so only the slots set here count as
  // registered.
  SuppliedPalette palette{};
  palette[0] = {1, 9, 9, 9};  // index 0 is transparent whatever the table says
  palette[7] = {1, 10, 20, 30};
  const std::vector<std::uint8_t> pixels = {0, 7};
  const auto rgba = indexed_to_rgba(pixels, palette);
  ASSERT_TRUE(rgba);
  EXPECT_EQ(*rgba, (std::vector<std::uint8_t>{0, 0, 0, 0, 10, 20, 30, 255}));

  // The position in the message counts from 0 and includes the transparent pixel, so the 8 is
  // pixel 2.
  const std::vector<std::uint8_t> missing = {7, 0, 8};
  const auto refused = indexed_to_rgba(missing, palette);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, IndexedRgbaError::Kind::UnregisteredSlot);
  EXPECT_EQ(refused.error().message(), "Sprite pixel 2 uses palette slot 8, which has no registered color.");

  // Index 0 would expand without any palette entry, so only the pixel count, one above 2 * 1024 *
  // 1024, can cause the refusal.
  const std::vector<std::uint8_t> huge(kMaxRgbaPixels + 1, 0);
  const auto limit = indexed_to_rgba(huge, palette);
  ASSERT_FALSE(limit);
  EXPECT_EQ(limit.error().message(),
            "Sprite frame has 2097153 pixels; previews are limited to 2097152. Choose a smaller sprite.");
}

// Both sides of each border are tested: group 1 covers 1 to 105, group 2 covers 106 to 137, group
// 3 covers 138 to 249. Slot 0 and the slots from 250 up belong to group 0.
TEST(PaletteGroups, Boundaries) {
  EXPECT_EQ(palette_group_of(0), 0);
  EXPECT_EQ(palette_group_of(1), 1);
  EXPECT_EQ(palette_group_of(105), 1);
  EXPECT_EQ(palette_group_of(106), 2);
  EXPECT_EQ(palette_group_of(137), 2);
  EXPECT_EQ(palette_group_of(138), 3);
  EXPECT_EQ(palette_group_of(249), 3);
  EXPECT_EQ(palette_group_of(250), 0);
  EXPECT_EQ(palette_group_of(255), 0);
}

TEST(PaletteGroups, ImageChecksInOrder) {
  // Three RGBA pixels with alpha 255, 128 and 0. The 128 breaks the rule that alpha is either 0 or
  // 255, and it remains in the cases below so that the earlier checks have to win over it.
  const std::vector<std::uint8_t> twelve = {0, 0, 0, 255, 0, 0, 0, 128, 0, 0, 0, 0};
  EXPECT_EQ(check_palette_group_image(3, twelve, 10).error().message(),
            "Indexed palette pixels require the original binary alpha.");
  const std::vector<std::uint8_t> eleven(twelve.begin(), twelve.end() - 1);
  EXPECT_EQ(check_palette_group_image(3, eleven, 10).error().message(),
            "Palette group and base RGBA pixel counts differ.");
  // Four pixels exceed the limit of 3 and would also need 16 bytes instead of 12, so the limit is
  // checked before the length.
  EXPECT_EQ(check_palette_group_image(4, twelve, 3).error().message(),
            "Palette group pixels exceed the bounded sidecar cache.");
  // 2^62 pixels times four bytes is 2^64, which wraps to 0 in 64 bits. The limit is set to the
  // maximum so that it can't refuse the count first.
  EXPECT_EQ(check_palette_group_image(std::uint64_t{1} << 62, twelve, ~std::uint64_t{0}).error().message(),
            "Palette group RGBA length overflow.");
  const std::vector<std::uint8_t> good = {0, 0, 0, 255, 0, 0, 0, 0};
  EXPECT_TRUE(check_palette_group_image(2, good, 2));
}

TEST(ThemeTexts, FrictionValue) {
  // Leading whitespace is skipped, a sign is accepted, and parsing stops at the first character
  // that isn't a digit.
  EXPECT_EQ(*parse_friction_value("  -12abc"), (FrictionValue{-12, false}));
  // Text without a number yields 96, and the second field records that this is the default and not
  // a parsed value.
  EXPECT_EQ(*parse_friction_value("   "), (FrictionValue{96, true}));
  EXPECT_EQ(*parse_friction_value(""), (FrictionValue{96, true}));
  EXPECT_EQ(*parse_friction_value("\t\r\n+40\n"), (FrictionValue{40, false}));
  // The smallest 32-bit value is written as a subtraction because 2147483648 doesn't fit in an
  // int. Its magnitude is valid only with the minus sign; without it, the text below is out of
  // range.
  EXPECT_EQ(*parse_friction_value("-2147483648"), (FrictionValue{-2147483647 - 1, false}));
  EXPECT_EQ(*parse_friction_value("2147483647"), (FrictionValue{2147483647, false}));
  const auto overflow = parse_friction_value("  2147483648");
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().kind, ThemeTextError::Kind::DecimalOutOfRange);
  EXPECT_EQ(overflow.error().message(), "theme decimal at byte 2 exceeds signed 32-bit range");
  // The digits would overflow as well, so the message shows that the length is checked before
  // parsing.
  const std::string huge(4097, '1');
  EXPECT_EQ(parse_friction_value(huge).error().message(), "theme sidecar has 4097 bytes; limit is 4096");
}

TEST(ThemeTexts, WaterColour) {
  // Components keep only their low eight bits: 300 - 256 is 44, and -1 becomes 255.
  EXPECT_EQ(*parse_theme_colour_text("300 -1 7"), (std::array<std::uint8_t, 3>{44, 255, 7}));
  EXPECT_EQ(*parse_theme_colour_text("1\n2\n3 and more"), (std::array<std::uint8_t, 3>{1, 2, 3}));
  const auto two = parse_theme_colour_text("10 20");
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().kind, ThemeTextError::Kind::MissingColourComponent);
  // Components count from 0, so 2 is the third one. Its position, byte 5, is the end of the text.
  EXPECT_EQ(two.error().component, 2);
  EXPECT_EQ(two.error().message(), "water colour component 2 has no signed decimal at byte 5");
  EXPECT_EQ(parse_theme_colour_text("1 x").error().message(),
            "water colour component 1 has no signed decimal at byte 2");
  // Wrapping to a byte applies only to values that fit in 32 bits; larger ones are refused.
  EXPECT_EQ(parse_theme_colour_text("1 2 99999999999").error().kind, ThemeTextError::Kind::DecimalOutOfRange);
}

}  // namespace
}  // namespace zk::formats
