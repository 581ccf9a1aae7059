/*
 * Exercises the building of a girder bank from an in-memory sprite archive, from file names and
 * digging footprints to colour translation and refusals. Most bank tests start from a complete set
 * of sample files, change one input and compare the result or the exact error text. Each build
 * goes through one helper that packs the files into an archive, while the footprint tests cut a
 * masks image directly. The last test covers how palette slots are handed out until none is left.
 */
#include "zk/terrain_tools/girder_bank.h"

#include <gtest/gtest.h>

#include "girder_test_data.h"
#include "zk/formats/img.h"

namespace zk::terrain_tools {
namespace {

using test::archive_of;
using test::girder_files;
using test::indexed_image;

// Returns a fresh registry by value, so colours registered in one test cannot reach another.
formats::PaletteRegistry terrain_palette() {
  return *formats::new_terrain_palette_registry();
}

// The archive lives only until this helper returns, so what the tests read from the build
// afterwards must not depend on it. A null palette stands for a terrain without one.
std::expected<GirderBankBuild, base::TextError> build_from(
    const std::map<std::string, std::vector<std::uint8_t>>& files, const formats::PaletteRegistry* palette,
    bool indexed_plane = true) {
  const formats::OwnedDirArchive archive = archive_of(files);
  return build_girder_bank(GirderBankInputs{&archive, palette, indexed_plane});
}

// Checks both ends of both name ranges: cells 0 to 8 use the grds names, and cell 9 restarts the
// digit at 0 under grdl.
TEST(GirderImagePaths, NameTheShortThenTheLongGirders) {
  EXPECT_EQ(girder_image_path(0), "data\\img\\grds0.img");
  EXPECT_EQ(girder_image_path(8), "data\\img\\grds8.img");
  EXPECT_EQ(girder_image_path(9), "data\\img\\grdl0.img");
  EXPECT_EQ(girder_image_path(17), "data\\img\\grdl8.img");
}

// An image without any set pixel is enough here, because sizes and offsets do not depend on the
// pixels.
TEST(ToolFootprints, AreCutWithTheTableSizesOffsetsAndRings) {
  const auto footprints = cut_tool_footprints(test::empty_masks_image());
  ASSERT_TRUE(footprints.has_value()) << footprints.error().message();
  const masks::OwnedFootprint& digging = footprints->masks[0];
  EXPECT_EQ(digging.width(), 19);
  EXPECT_EQ(digging.height(), 26);
  EXPECT_EQ(digging.offset_x, -9);
  EXPECT_EQ(digging.offset_y, -11);
  // 19 one-bit pixels fit in 3 bytes, so a stride of 4 shows that rows are padded.
  EXPECT_EQ(digging.stride, 4u);
  for (std::size_t i = 1; i < kToolFootprintCount; ++i) {
    EXPECT_EQ(footprints->masks[i].width(), 32);
    EXPECT_EQ(footprints->masks[i].height(), 32);
    EXPECT_EQ(footprints->masks[i].offset_x, -17);
    EXPECT_EQ(footprints->masks[i].offset_y, -19);
  }
  // Each ring is its mask grown by 5 pixels on every side.
  EXPECT_EQ(footprints->rings[0].width(), 29);
  // The growth adds 5 on both sides, so height 26 becomes 36, and the offsets move out by 5, from
  // -9 to -14 and from -11 to -16.
  EXPECT_EQ(footprints->rings[0].height(), 36);
  EXPECT_EQ(footprints->rings[0].offset_x, -14);
  EXPECT_EQ(footprints->rings[0].offset_y, -16);
  // The same growth on a 32-pixel mask: 32 + 10 = 42, and -17 - 5 = -22.
  EXPECT_EQ(footprints->rings[3].width(), 42);
  EXPECT_EQ(footprints->rings[3].offset_x, -22);
}

TEST(ToolFootprints, TheLowerBandMirrorsTheUpperBandAboutColumn305) {
  // The upper band has one solid pixel at image (330, 5), inside footprint 1 at (10, 5). The lower
  // band holds pixels that are never read (column 280, row 40) and one at column 257, which lies
  // left of the mirrored columns and is read where it stands (footprint 4 at (1, 8)).
  const auto image = indexed_image(352, 64, [](int x, int y) {
    // Each pixel tests one path: (330, 5) is read directly and mirrored, (280, 40) must be
    // ignored, and (257, 40) must be read in place. Mirroring adds up to 610, twice 305; column
    // 257 would mirror to 353, past the last column 351 of this image.
    return (x == 330 && y == 5) || (x == 280 && y == 40) || (x == 257 && y == 40) ? 3 : 0;
  });
  const auto footprints = cut_tool_footprints(image);
  ASSERT_TRUE(footprints.has_value()) << footprints.error().message();
  EXPECT_TRUE(footprints->masks[1].pixel(10, 5));
  // Footprint 4 reads column 256 + j of row 32 + i from column 354 - j of row i: (330, 5) is j = 24.
  EXPECT_TRUE(footprints->masks[4].pixel(24, 5));
  // Image pixel (257, 40) is column 257 - 256 = 1 and row 40 - 32 = 8 of footprint 4.
  EXPECT_TRUE(footprints->masks[4].pixel(1, 8));
  // Column 280 of row 40 is footprint 4's (24, 8), which mirrors to (330, 8): clear.
  EXPECT_FALSE(footprints->masks[4].pixel(24, 8));
  // Counting over all masks catches stray pixels that the single checks would miss. The three
  // expected are (10, 5) in footprint 1 and (24, 5) and (1, 8) in footprint 4.
  int set = 0;
  for (const auto& mask : footprints->masks) {
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x) set += mask.pixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(set, 3);
}

// The first two images are one column or one row short of the 352 × 64 that the tests above
// accept; the third has that size but one bit per pixel. All three give the same sentence, whereas
// bytes that are no image at all pass on the reader's own message.
TEST(ToolFootprints, RefuseAMasksImageWithoutThem) {
  const std::vector<std::uint8_t> narrow = indexed_image(351, 64, [](int, int) { return 0; });
  const std::vector<std::uint8_t> short_image = indexed_image(352, 63, [](int, int) { return 0; });
  const std::vector<std::uint8_t> one_bit = testkit::write_sample_img1(352, 64);
  for (const auto& image : {narrow, short_image, one_bit}) {
    const auto footprints = cut_tool_footprints(image);
    ASSERT_FALSE(footprints.has_value());
    EXPECT_EQ(footprints.error().message(), kToolMasksUnsupported);
  }
  const std::vector<std::uint8_t> garbage{1, 2, 3};
  const auto broken = cut_tool_footprints(garbage);
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().message(), formats::read_img_exact(garbage).error().message());
}

// The cell number serves as the red value, so every girder brings two colours of its own and a
// mix-up between cells would show in the indices.
TEST(GirderBankBuild, TranslatesEveryGirderToTheTerrainPalette) {
  formats::PaletteRegistry palette = terrain_palette();
  // Registered before the build so that its slot is already taken; the girder colours must get
  // other slots.
  const std::uint8_t earlier = *girder_palette_index(palette, 1, 2, 3);  // a landscape colour
  const auto files = girder_files();
  const auto build = build_from(files, &palette);
  ASSERT_TRUE(build.has_value()) << build.error().message();
  // The caller's registry is untouched; the build's copy holds the girder colours too.
  EXPECT_EQ(palette.order().size(), 1u);
  // The one earlier colour plus two for each girder; nothing is shared between cells, so no
  // registration is saved.
  EXPECT_EQ(build->palette.order().size(), 1u + 2 * kGirderCells);
  for (std::size_t i = 0; i < kGirderCells; ++i) {
    const GirderCell& cell = build->bank.cells[i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(cell.bound);
    EXPECT_EQ(cell.width, test::sample_girder_width(i));
    EXPECT_EQ(cell.height, test::sample_girder_height(i));
    ASSERT_EQ(cell.indices.size(), std::size_t{cell.width} * cell.height);
    const auto c = static_cast<std::uint8_t>(i);
    const std::uint8_t first =
        *formats::find_registered_colour(build->palette, formats::colour_key(c, 10, 20));
    const std::uint8_t second =
        *formats::find_registered_colour(build->palette, formats::colour_key(c, 30, 40));
    EXPECT_NE(first, earlier);
    EXPECT_EQ(cell.index_at(0, 0), 0);  // transparent stays 0
    EXPECT_EQ(cell.index_at(1, 0), first);
    EXPECT_EQ(cell.index_at(2, 0), second);
    EXPECT_EQ(cell.index_at(0, 1), first);
    // The colours of the file's own palette are kept as three bytes each, next to the translated
    // indices.
    EXPECT_EQ(cell.source_palette, (std::vector<std::uint8_t>{c, 10, 20, c, 30, 40}));
    // The cell keeps the bytes of the file it was read from.
    EXPECT_EQ(cell.source, files.at(girder_image_path(i)));
    // The 768-byte palette holds the colour of every registered slot.
    EXPECT_EQ(build->rgb_palette[3u * second], c);
    // Three bytes per slot, red first: slot s fills bytes 3s to 3s + 2, so slot 10 would fill
    // bytes 30 to 32.
    EXPECT_EQ(build->rgb_palette[3u * second + 1], 30);
    EXPECT_EQ(build->rgb_palette[3u * second + 2], 40);
  }
  // The colour registered before the build must be in the byte palette too; 3 is its blue part.
  EXPECT_EQ(build->rgb_palette[3u * earlier + 2], 3);
  EXPECT_EQ(build->footprints, *cut_tool_footprints(test::empty_masks_image()));
}

// Without a palette there is nothing to translate, so the indices must already name registered
// terrain colours. The first image uses a registered slot and is kept unchanged; the second uses
// index 5, which the registry does not hold, and is refused.
TEST(GirderBankBuild, KeepsTheIndicesOfAnImageWithoutPaletteWhenTheyAreTerrainColours) {
  formats::PaletteRegistry palette = terrain_palette();
  const std::uint8_t slot = *girder_palette_index(palette, 9, 9, 9);
  auto files = girder_files();
  files[girder_image_path(12)] = indexed_image(3, 1, [slot](int x, int) { return x == 1 ? slot : 0; });
  const auto build = build_from(files, &palette);
  ASSERT_TRUE(build.has_value()) << build.error().message();
  EXPECT_EQ(build->bank.cells[12].indices, (std::vector<std::uint8_t>{0, slot, 0}));
  // An absent palette stays absent and is not replaced by an empty list.
  EXPECT_FALSE(build->bank.cells[12].source_palette.has_value());

  files[girder_image_path(12)] = indexed_image(3, 1, [](int x, int) { return x == 1 ? 5 : 0; });
  const auto refused = build_from(files, &palette);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kGirderUnavailableColour);
}

// Takes the first and last cell of each name range. The file set is made anew in each round, so
// exactly one file is missing and the message must name that one.
TEST(GirderBankBuild, NamesTheMissingGirderFile) {
  for (const std::size_t cell : {std::size_t{0}, std::size_t{8}, std::size_t{9}, std::size_t{17}}) {
    auto files = girder_files();
    files.erase(girder_image_path(cell));
    const formats::PaletteRegistry palette = terrain_palette();
    const auto build = build_from(files, &palette);
    ASSERT_FALSE(build.has_value());
    EXPECT_EQ(build.error().message(), "The sprite archive is missing " + girder_image_path(cell) + ".");
  }
}

// Each case spoils a single input and leaves the others valid, so the expected sentence can only
// come from that input.
TEST(GirderBankBuild, RefusesEachMissingOrMalformedInputWithItsSentence) {
  const formats::PaletteRegistry palette = terrain_palette();
  struct Case {
    const char* what;
    std::map<std::string, std::vector<std::uint8_t>> files;
    bool palette;
    bool indexed_plane;
    std::string message;
  };
  auto no_masks = girder_files();
  no_masks.erase(std::string(kMasksImagePath));
  auto small_masks = girder_files();
  small_masks[std::string(kMasksImagePath)] = indexed_image(300, 64, [](int, int) { return 0; });
  auto broken_girder = girder_files();
  broken_girder[girder_image_path(4)] = {'N', 'O', 'T', ' ', 'I', 'M', 'G'};
  auto one_bit_girder = girder_files();
  one_bit_girder[girder_image_path(10)] = testkit::write_sample_img1(8, 2);
  // The palette {1, 1, 1} holds one colour, so index 1 is valid and index 2 is the first one
  // beyond it.
  auto beyond_palette = girder_files();
  beyond_palette[girder_image_path(3)] =
      indexed_image(2, 1, [](int x, int) { return x == 0 ? 1 : 2; }, {1, 1, 1});
  // Takes the reader's text from the same bytes, so the case checks the prefix with the file's
  // path without repeating the reader's wording.
  const std::string trailing = formats::read_img_exact(broken_girder[girder_image_path(4)]).error().message();
  const Case cases[] = {
      {"no masks image", no_masks, true, true, std::string(kMasksImageMissing)},
      {"masks image too small", small_masks, true, true, std::string(kToolMasksUnsupported)},
      {"malformed girder", broken_girder, true, true,
       "Invalid Girder image data\\img\\grds4.img: " + trailing},
      {"no terrain palette", girder_files(), false, true, std::string(kGirderNeedsTerrainPalette)},
      {"1-bit girder", one_bit_girder, true, true, std::string(kGirderNeedsIndexed8)},
      {"pixel beyond its palette", beyond_palette, true, true, std::string(kGirderCompactIndexInvalid)},
      {"no indexed plane", girder_files(), true, false, std::string(kGirderNeedsIndexedPlane)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto build = build_from(c.files, c.palette ? &palette : nullptr, c.indexed_plane);
    ASSERT_FALSE(build.has_value());
    EXPECT_EQ(build.error().message(), c.message);
  }
}

// The limit applies to the sum of the girder files, so one enlarged file has to be sized around
// the other seventeen.
TEST(GirderBankBuild, BoundsTheGirderFilesTogether) {
  // Seventeen small girders and one that brings the sum to just above 16 MiB.
  auto files = girder_files();
  std::uint64_t others = 0;
  for (std::size_t cell = 1; cell < kGirderCells; ++cell) others += files[girder_image_path(cell)].size();
  testkit::ImgSpec big;
  big.name = "big";
  big.width = 4096;
  big.height = 1;
  // The header size is measured, not assumed: a file with one row of 4096 pixels minus those 4096
  // bytes leaves everything else.
  const std::size_t header = testkit::write_img(big).size() - 4096;
  const std::uint64_t wanted = kGirderImageByteLimit - others + 1;
  // Rounds up to whole rows so that the sum cannot fall short of the wanted size. If 10000 pixel
  // bytes were needed, (10000 + 4095) / 4096 = 3 rows would give 12288.
  big.height = static_cast<std::uint16_t>((wanted - header + 4095) / 4096);
  files[girder_image_path(0)] = testkit::write_img(big);
  // Confirms the sizing itself, so that a failure below points at the build and not at the test
  // data.
  ASSERT_GT(others + files[girder_image_path(0)].size(), kGirderImageByteLimit);
  const formats::PaletteRegistry palette = terrain_palette();
  const auto build = build_from(files, &palette);
  ASSERT_FALSE(build.has_value());
  EXPECT_EQ(build.error().message(), kGirderImagesTooLarge);
}

// The registry has just two free slots, so the third new colour is the first that cannot be
// placed.
TEST(GirderPaletteIndex, RegistersNewColoursUntilThePaletteIsFull) {
  formats::PaletteRegistry palette = *formats::palette_registry_with_range(1, 2);
  const auto first = girder_palette_index(palette, 5, 5, 5);
  ASSERT_TRUE(first.has_value());
  // A colour already registered returns its slot again and uses up no new one; otherwise the next
  // registration would fail.
  EXPECT_EQ(*girder_palette_index(palette, 5, 5, 5), *first);
  ASSERT_TRUE(girder_palette_index(palette, 6, 6, 6).has_value());
  const auto full = girder_palette_index(palette, 7, 7, 7);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().message(), kGirderPaletteFull);

  // A build that runs out of slots refuses with the same sentence and leaves the registry alone.
  const auto build = build_from(girder_files(), &palette);
  ASSERT_FALSE(build.has_value());
  EXPECT_EQ(build.error().message(), kGirderPaletteFull);
  // Still the two colours from above: the failed build registered nothing in the caller's
  // registry.
  EXPECT_EQ(palette.order().size(), 2u);
}

}  // namespace
}  // namespace zk::terrain_tools
