// Palette groups, class maps, shading and the palette images built from them.
#include "zk/presentation/palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/presentation/palette_image.h"

namespace zk::presentation {
namespace {

// Packs red into the low byte, so rgb(200, 100, 1) is 0x000164C8 and the top byte stays zero.
// Nothing is masked: a red or green above 255 would spill into the next channel.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r | g << 8 | b << 16;
}

std::vector<std::uint8_t> opaque_rgba(std::size_t pixels) {
  return std::vector<std::uint8_t>(4 * pixels, 255);
}

// Checks both sides of every class boundary: slots 1 to 105 are class 1, 106 to 137 class 2 and
// 138 to 249 class 3, while slot 0 shares class 0 with 250 to 255.
TEST(PaletteGroups, SlotClasses) {
  struct Case {
    std::uint8_t slot;
    std::uint8_t klass;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{105, 1}, Case{106, 2}, Case{137, 2}, Case{138, 3},
                       Case{249, 3}, Case{250, 0}, Case{255, 0}}) {
    // The int conversion makes a failing slot print as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(slot_class(c.slot), c.klass) << int{c.slot};
  }
}

// Each palette_index_for call registers its colour, and the first colour of a group takes that
// group's highest slot: 105, 137 or 249. The array index is one below the class number, so
// groups[0] fills class 1.
TEST(PaletteGroups, ColourTableHoldsBlackAndEveryGroup) {
  PaletteGroups groups = new_palette_groups();
  ASSERT_TRUE(formats::palette_index_for(groups[0], formats::colour_key(1, 2, 3)));
  ASSERT_TRUE(formats::palette_index_for(groups[1], formats::colour_key(4, 5, 6)));
  ASSERT_TRUE(formats::palette_index_for(groups[2], formats::colour_key(7, 8, 9)));
  const PresentationPalette palette = build_presentation_colour_table(std::move(groups));
  EXPECT_TRUE(palette.registrations.empty());
  // Slot 0 is present as black although no group registered it. The leading 1 is the present flag,
  // then come red, green and blue.
  EXPECT_EQ(palette.colour_table[0], (formats::PaletteEntry{1, 0, 0, 0}));
  EXPECT_EQ(palette.colour_table[105], (formats::PaletteEntry{1, 1, 2, 3}));
  EXPECT_EQ(palette.colour_table[137], (formats::PaletteEntry{1, 4, 5, 6}));
  EXPECT_EQ(palette.colour_table[249], (formats::PaletteEntry{1, 7, 8, 9}));
  for (int slot = 250; slot <= 255; ++slot) EXPECT_EQ(palette.colour_table[slot].present, 0);
}

TEST(PaletteGroups, ResolveFindsRegisteredColoursOnly) {
  PaletteGroups groups = new_palette_groups();
  ASSERT_TRUE(formats::palette_index_for(groups[2], formats::colour_key(10, 20, 30)));
  const std::vector<std::uint8_t> known = {10, 20, 30, 10, 20, 30, 99};  // the partial triple is ignored
  EXPECT_EQ(*resolve_group_slots(groups, 3, known), (std::vector<std::uint8_t>{249, 249}));
  // The second triple is the missing one. Compact indices count from 1, so the message calls it
  // index 2.
  const std::vector<std::uint8_t> unknown = {10, 20, 30, 1, 2, 3};
  EXPECT_EQ(resolve_group_slots(groups, 3, unknown).error().message(),
            "The selected color was not registered in its original palette group. Native group3, compact "
            "index2, RGB(1, 2, 3).");
  // Group numbers run from 1 to 3. With an empty colour list the refusal can come only from the
  // number.
  for (const std::uint64_t bad : {0u, 4u}) {
    EXPECT_EQ(resolve_group_slots(groups, bad, {}).error().message(), "Invalid scene palette group.");
  }
}

TEST(PaletteGroups, CheckGroupRgbaInOrder) {
  std::vector<std::uint8_t> twelve = opaque_rgba(3);
  // Byte 7 is the alpha of pixel 1 (4 x 1 + 3), and 128 is neither 0 nor 255.
  twelve[7] = 128;
  EXPECT_EQ(check_group_rgba(3, twelve, 10).error().message(),
            "Indexed palette pixels require the original binary alpha.");
  const std::vector<std::uint8_t> eleven(11, 255);
  EXPECT_EQ(check_group_rgba(3, eleven, 10).error().message(),
            "Palette group and base RGBA pixel counts differ.");
  // This call breaks three rules at once: 4 pixels exceed the limit of 3, 12 bytes are not 4 x 4,
  // and one alpha is still 128. Getting the limit's message pins that check as the first.
  EXPECT_EQ(check_group_rgba(4, twelve, 3).error().message(),
            "Palette group pixels exceed the bounded sidecar cache.");
}

TEST(PaletteGroups, CompactClassMapTreatsTailColumnsAsSlots) {
  const std::vector<std::uint8_t> compact = {1, 106};  // compact index 1 -> slot 1, 2 -> slot 106
  EXPECT_EQ(
      compact_class_map(std::vector<std::uint8_t>(10, 0), 4, compact, opaque_rgba(10), 100).error().message(),
      "Palette group rows require a nonzero exact row width.");
  EXPECT_EQ(compact_class_map({}, 0, compact, {}, 100).error().message(),
            "Palette group rows require a nonzero exact row width.");
  // Width 5: columns 0 to 3 are compact, column 4 a slot.
  const std::vector<std::uint8_t> beyond = {9, 0, 0, 0, 0};
  // Column 0 holds compact index 9, but the compact palette has two entries, so the lookup must
  // fail rather than read past its end.
  EXPECT_EQ(compact_class_map(beyond, 5, compact, opaque_rgba(5), 100).error().message(),
            "A palette group pixel has no checked compact mapping.");
  // Values 1 and 2 go through the compact palette to slots 1 and 106, giving classes 1 and 2.
  // Index 0 gives class 0 without an entry. The 140 in column 4 is already a slot, giving class 3.
  const std::vector<std::uint8_t> tail = {1, 2, 0, 0, 140};
  EXPECT_EQ(*compact_class_map(tail, 5, compact, opaque_rgba(5), 100),
            (std::vector<std::uint8_t>{1, 2, 0, 0, 3}));
  // Width 3 has only tail columns: the compact palette is not consulted.
  const std::vector<std::uint8_t> narrow = {9, 110, 250};
  EXPECT_EQ(*compact_class_map(narrow, 3, {}, opaque_rgba(3), 100), (std::vector<std::uint8_t>{1, 2, 0}));
}

TEST(PaletteGroups, SlotClassMapChecksFirst) {
  const std::vector<std::uint8_t> slots = {0, 5, 120, 200, 252};
  EXPECT_EQ(*slot_class_map(slots, opaque_rgba(5), 5), (std::vector<std::uint8_t>{0, 1, 2, 3, 0}));
  // The last argument is the pixel limit: five pixels pass with 5 and are refused with 4.
  EXPECT_FALSE(slot_class_map(slots, opaque_rgba(5), 4).has_value());
}

TEST(PaletteShading, WorkedExamples) {
  // 0x8000 is half of 0x10000. The amount taken off is rounded up, so 200 becomes 100, 100 becomes
  // 50 and 1 becomes 0.
  EXPECT_EQ(shade_colour(0x8000, 0, 1, rgb(200, 100, 1)), rgb(100, 50, 0));
  // Class 0 is returned untouched, including the 0xAB in the top byte.
  EXPECT_EQ(shade_colour(0x8000, 0, 0, 0xAB000000u | rgb(200, 100, 1)), 0xAB000000u | rgb(200, 100, 1));
  EXPECT_EQ(shade_colour(0, 0x10000, 2, rgb(3, 4, 5)), rgb(255, 255, 255));
  EXPECT_EQ(shade_colour(0x10000, 0, 3, rgb(255, 255, 255)), 0u);
  // Factors are clamped into 0 ..= 0x10000.
  EXPECT_EQ(shade_colour(-5, 0, 1, rgb(200, 100, 1)), rgb(200, 100, 1));
  EXPECT_EQ(shade_colour(0x20000, 0, 1, rgb(200, 100, 1)), 0u);
  EXPECT_EQ(shade_colour(0, 0x30000, 2, rgb(0, 0, 0)), rgb(255, 255, 255));
  // Brightening applies to class 2 only.
  EXPECT_EQ(shade_colour(0, 0x10000, 1, rgb(3, 4, 5)), rgb(3, 4, 5));
}

TEST(PaletteShading, RgbaPixelsKeepAlphaAndCheckItFirst) {
  const std::vector<std::uint8_t> rgba = {200, 100, 1, 255, 200, 100, 1, 0};
  const std::vector<std::uint8_t> classes = {1, 0};
  EXPECT_EQ(*shade_rgba_pixels(0x8000, 0, rgba, classes),
            (std::vector<std::uint8_t>{100, 50, 0, 255, 200, 100, 1, 0}));
  EXPECT_EQ(shade_rgba_pixels(0, 0, rgba, std::vector<std::uint8_t>{1}).error().message(),
            "Palette transform exceeds its checked RGBA pixel extent.");
  // Both factors are zero, so no colour would change, yet the alpha of 128 is still refused.
  const std::vector<std::uint8_t> half = {1, 2, 3, 128};
  EXPECT_EQ(shade_rgba_pixels(0, 0, half, std::vector<std::uint8_t>{1}).error().message(),
            "Palette transform requires the retained binary source alpha.");
}

TEST(PaletteImage, EntriesInOrderOfFirstAppearance) {
  // Each entry is five bytes: class, red, green, blue, alpha. Pixels 0 and 2 share entry 0, while
  // pixel 3 has the same colour but class 2 and gets its own. The plane therefore holds indices 0,
  // 1, 0, 2.
  const std::vector<std::uint8_t> rgba = {9, 9, 9, 255, 0, 0, 0, 0, 9, 9, 9, 255, 9, 9, 9, 255};
  const std::vector<std::uint8_t> classes = {1, 0, 1, 2};
  const auto image = build_atlas_palette_image(rgba, classes, 2, 2);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(*image->entries, (std::vector<std::uint8_t>{1, 9, 9, 9, 255, 0, 0, 0, 0, 0, 2, 9, 9, 9, 255}));
  EXPECT_EQ(image->plane->bits, 16);
  EXPECT_EQ(image->plane->largest_index, 2u);
  EXPECT_EQ(image->plane->index_at(3), 2u);
  // Full darkening turns entry 0 black but keeps its alpha, which is the top byte of 0xFF000000.
  // The transparent class 0 entry stays 0.
  const auto shaded = shade_palette_image(*image, 0x10000, 0);
  ASSERT_TRUE(shaded.has_value());
  EXPECT_EQ((*shaded)->palette[0], ui::Color32{0xFF000000u});
  EXPECT_EQ((*shaded)->palette[1], ui::Color32{0});
}

TEST(PaletteImage, ShadingNeedsAPaletteThatCoversThePlane) {
  const std::vector<std::uint8_t> rgba = {9, 9, 9, 255, 0, 0, 0, 0};
  const auto image = build_atlas_palette_image(rgba, std::vector<std::uint8_t>{1, 0}, 2, 1);
  ASSERT_TRUE(image.has_value());
  const std::string text = "Indexed image palette does not cover its checked indices.";
  // An empty palette always fails; so does one entry short of the largest index.
  for (const std::size_t entries : {std::size_t{0}, std::size_t{1}}) {
    // Sharing accepts the shortened palette without complaint; the check happens on shading. The
    // plane still uses indices 0 and 1, so it needs two entries.
    const PaletteImage cut = share_indexed_palette_image(
        image->plane, std::vector<std::uint8_t>(image->entries->begin(),
                                                image->entries->begin() + static_cast<std::ptrdiff_t>(
                                                                              entries * kPaletteEntryBytes)));
    EXPECT_EQ(shade_palette_image(cut, 0, 0).error().message(), text) << entries;
  }
  EXPECT_TRUE(shade_palette_image(*image, 0, 0).has_value());
}

TEST(PaletteImage, RefusesHalfAlphaAndTooManyColours) {
  EXPECT_EQ(
      build_atlas_palette_image(std::vector<std::uint8_t>{1, 2, 3, 128}, std::vector<std::uint8_t>{1}, 1, 1)
          .error()
          .message(),
      "Palette image requires retained binary source alpha.");
  EXPECT_EQ(build_atlas_palette_image(std::vector<std::uint8_t>(8, 255), std::vector<std::uint8_t>{1}, 1, 1)
                .error()
                .message(),
            "Palette image exceeds its checked pixel extent.");
  // 4096 distinct (class, colour) keys fit; one more does not.
  for (const std::size_t count : {std::size_t{4096}, std::size_t{4097}}) {
    std::vector<std::uint8_t> rgba;
    std::vector<std::uint8_t> classes;
    for (std::size_t i = 0; i < count; ++i) {
      // The casts keep the low eight bits on purpose. Every i here gives a different red and green
      // pair: 300 becomes red 44, green 1, and 4096 becomes red 0, green 16 with class 1.
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0, 255});
      classes.push_back(static_cast<std::uint8_t>(i >> 12));
    }
    const auto image = build_atlas_palette_image(rgba, classes, count, 1);
    if (count == 4096) {
      EXPECT_TRUE(image.has_value());
    } else {
      EXPECT_EQ(image.error().message(), "Palette image exceeds its4096-colour bound.");
    }
  }
}

}  // namespace
}  // namespace zk::presentation
