/*
 * Runs the mask, girder and footprint loaders against a small sprite archive built in memory, and
 * compares their results and refusal texts exactly. The fixture puts that archive on a shelf of
 * files, wraps the shelf in a PreparationReads and starts from an empty match; the loaders read
 * through the wrapper and leave their results in the match. Tests swap the archive on the shelf
 * before the first read to provoke refusals, and then check that the match kept what it had.
 * Because the images have known sizes and colours, a cut mask or a girder cell can be traced back
 * to the entry it came from.
 */
#include "zk/capabilities/mask_capabilities.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/formats/palette_registry.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/img_writer.h"

namespace zk::capabilities {
namespace {

constexpr std::string_view kArchive = "Data/Gfx/Gfx.dir";

// Serves whole files by path; a path it does not hold is missing.
class FileShelf final : public preparation_reads::AssetFileReader {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;
  int reads = 0;
  std::expected<assets::AssetFile, assets::AssetError> read_file(std::string_view path) override {
    // Counted before the lookup, so a request for a missing path shows up too; a count of 0
    // therefore proves that nothing was asked for at all.
    ++reads;
    const auto it = files.find(std::string(path));
    if (it == files.end()) return std::unexpected(assets::AssetError::missing(std::string(path)));
    return assets::AssetFile{std::string(path), it->second.size(), it->second};
  }
};

// A masks image whose every pixel is solid.
std::vector<std::uint8_t> solid_masks_image() {
  testkit::ImgSpec image;
  image.name = "masks";
  image.width = 352;
  image.height = 64;
  // With every source pixel set, any cut taken from inside the image is solid as well, so tests
  // can expect set pixels even in the corners of a mask.
  image.pixels.assign(std::size_t{352} * 64, 1);
  return testkit::write_img(image);
}

// Makes each cell recognisable in two ways: its width is 10 + cell and its only palette colour is
// (cell, 1, 2). Cell 7 is thus 17 pixels wide with the colour (7, 1, 2), and all its pixels hold
// the value 1, which refers to that colour.
std::vector<std::uint8_t> girder_image(std::size_t cell) {
  testkit::ImgSpec image;
  image.name = "girder";
  image.width = static_cast<std::uint16_t>(10 + cell);
  image.height = 3;
  image.has_palette = true;
  image.palette = {static_cast<std::uint8_t>(cell), 1, 2};
  image.pixels.assign(std::size_t{image.width} * 3, 1);
  return testkit::write_img(image);
}

// Leaving out a group still gives a well-formed archive, so a refusal concerns the absent entry
// and not the container.
std::vector<std::uint8_t> sprite_archive(bool with_masks = true, bool with_girders = true) {
  testkit::DirWriter writer;
  if (with_masks) writer.add(terrain_tools::kMasksImagePath, solid_masks_image());
  if (with_girders) {
    for (std::size_t cell = 0; cell < terrain_tools::kGirderCells; ++cell) {
      writer.add(terrain_tools::girder_image_path(cell), girder_image(cell));
    }
  }
  return writer.bytes();
}

struct CapabilityFixture : ::testing::Test {
  std::shared_ptr<FileShelf> shelf = std::make_shared<FileShelf>();
  // Built from the shelf, which must therefore be declared first. The shelf is shared, so a test
  // can still change its files or read its counter after this wrapper exists.
  preparation_reads::PreparationReads reads{shelf};
  resources::MatchResources match;

  CapabilityFixture() { shelf->files[std::string(kArchive)] = sprite_archive(); }
};

// One row high, so the width alone tells footprints apart in the tests. The result is dereferenced
// directly, so the width must be one that new_mask_plane accepts.
masks::OwnedFootprint footprint(std::uint16_t width) {
  return *masks::new_mask_plane(width, 1);
}

TEST_F(CapabilityFixture, SelectorsChooseTheirFootprintsOrRefuse) {
  match.projectile_footprint = footprint(7);
  for (const std::uint32_t selector : {0u, 2u, 7u, 99u}) {
    const auto refused = select_projectile_footprint(match, selector);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "The projectile footprint selector " + std::to_string(selector) + " is unsupported.");
  }
  // Compares addresses: the selection hands out the match's own footprint, not a copy, so the
  // pointer depends on the match staying alive.
  EXPECT_EQ(*select_projectile_footprint(match, 3), &match.projectile_footprint);
  // Selectors 4, 5 and 6 are supported but have nothing to point at yet, so they report what is
  // unavailable instead of the unsupported text used above.
  EXPECT_EQ(select_projectile_footprint(match, 5).error().message(), masks::kSelector5Unavailable);
  EXPECT_EQ(select_projectile_footprint(match, 4).error().message(), masks::kWorldObjectFootprintUnavailable);
  EXPECT_EQ(select_projectile_footprint(match, 6).error().message(), masks::kWorldObjectFootprintUnavailable);

  match.selector5_footprint = footprint(5);
  // The first holder belongs to selector 4 and the second to selector 6; the widths 4 and 6 would
  // expose a swap.
  match.world_holders = std::array<masks::OwnedFootprint, 2>{footprint(4), footprint(6)};
  EXPECT_EQ(*select_projectile_footprint(match, 5), &*match.selector5_footprint);
  EXPECT_EQ((*select_projectile_footprint(match, 4))->width(), 4);
  EXPECT_EQ((*select_projectile_footprint(match, 6))->width(), 6);
}

TEST_F(CapabilityFixture, FireMasksAndRingsAreCutFromTheMasksImage) {
  ASSERT_TRUE(load_fire_masks(match, reads, kArchive).has_value());
  ASSERT_TRUE(match.fire_masks && match.fire_ring);
  EXPECT_EQ((*match.fire_masks)[0].width(), 6);
  EXPECT_EQ((*match.fire_masks)[0].offset_x, -3);
  EXPECT_EQ((*match.fire_masks)[3].width(), 3);
  // Fire ring 3 is 13 x 13 pixels with offset (-6, -6).
  const masks::OwnedFootprint& ring = (*match.fire_ring)[3];
  EXPECT_EQ(ring.width(), 13);
  EXPECT_EQ(ring.height(), 13);
  EXPECT_EQ(ring.offset_x, -6);
  EXPECT_EQ(ring.offset_y, -6);
  // Opposite corners of the 13 x 13 cut, at indices 0 and 12; both are set only if the whole cut
  // lies on solid source pixels.
  EXPECT_TRUE(ring.pixel(0, 0) && ring.pixel(12, 12));
}

TEST_F(CapabilityFixture, MeleeMasksAndRingsAreCutFromTheMasksImage) {
  ASSERT_TRUE(load_melee_masks(match, reads, kArchive).has_value());
  ASSERT_TRUE(match.melee_masks && match.melee_ring);
  EXPECT_EQ((*match.melee_masks)[1].width(), 19);
  EXPECT_EQ((*match.melee_masks)[1].height(), 19);
  EXPECT_EQ((*match.melee_masks)[2].offset_x, -11);
  // Melee ring 0 is 29 x 33 pixels with offset (-14, -19).
  const masks::OwnedFootprint& ring = (*match.melee_ring)[0];
  EXPECT_EQ(ring.width(), 29);
  EXPECT_EQ(ring.height(), 33);
  EXPECT_EQ(ring.offset_x, -14);
  // The vertical offset is not half the height (33 / 2 is 16), so offsets cannot be derived from
  // the mask sizes.
  EXPECT_EQ(ring.offset_y, -19);
}

TEST_F(CapabilityFixture, ASecondFireLoadReadsNothingAndASecondMeleeLoadCutsAgain) {
  ASSERT_TRUE(load_fire_masks(match, reads, kArchive).has_value());
  ASSERT_TRUE(load_melee_masks(match, reads, kArchive).has_value());
  // Copies taken before the repeated loads, to tell afterwards whether a set was kept, replaced by
  // an equal one or lost.
  const auto fire = match.fire_ring;
  const auto melee = match.melee_ring;
  // Reads that find no file: the fire loader does not read, the melee loader does.
  auto empty = std::make_shared<FileShelf>();
  preparation_reads::PreparationReads nothing{empty};
  EXPECT_TRUE(load_fire_masks(match, nothing, kArchive).has_value());
  EXPECT_EQ(empty->reads, 0);
  const auto refused = load_melee_masks(match, nothing, kArchive);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            assets::display_asset_error(assets::AssetError::missing(std::string(kArchive))));
  // The failed load must leave the earlier ring in place, not clear it before reading.
  EXPECT_EQ(match.melee_ring, melee);
  // With the archive the melee sets are replaced by equal ones.
  ASSERT_TRUE(load_melee_masks(match, reads, kArchive).has_value());
  EXPECT_EQ(match.melee_ring, melee);
  EXPECT_EQ(match.fire_ring, fire);
}

TEST_F(CapabilityFixture, AnArchiveWithoutTheMasksImageIsRefused) {
  // Replaced before anything is read, so no earlier content of the archive can satisfy the
  // loaders.
  shelf->files[std::string(kArchive)] = sprite_archive(false);
  for (const bool fire : {true, false}) {
    const auto refused =
        fire ? load_fire_masks(match, reads, kArchive) : load_melee_masks(match, reads, kArchive);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kMasksImageMissing);
  }
  // A refusal must not leave one set of a pair filled, since all four are still empty after both
  // loaders failed.
  EXPECT_FALSE(match.fire_masks || match.fire_ring || match.melee_masks || match.melee_ring);
}

TEST_F(CapabilityFixture, TheSpriteArchiveIsBoundedAndParsedOnce) {
  ASSERT_TRUE(load_sprite_archive(match, reads, kArchive).has_value());
  ASSERT_TRUE(load_sprite_archive(match, reads, kArchive).has_value());
  // The second load neither parses again nor reaches the shelf, whose own counter is also still 1.
  EXPECT_EQ(match.archive_cache.parses(), 1u);
  EXPECT_EQ(shelf->reads, 1);

  // Exactly one byte over the limit. The expected text concerns the size and not the format, so
  // the bound is enforced before the content matters.
  shelf->files["big.dir"].assign(resources::kMaxMatchFileBytes + 1, 0);
  const auto big = load_sprite_archive(match, reads, "big.dir");
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().message(), resources::kMatchResourcesTooLarge);
  const auto missing = load_sprite_archive(match, reads, "none.dir");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), assets::display_asset_error(assets::AssetError::missing("none.dir")));
}

TEST_F(CapabilityFixture, TheGirderBankIsPreparedAgainstTheTerrainPalette) {
  // Absence is reported in two ways: the entry lookup returns an error, while the bank accessor
  // returns null.
  EXPECT_EQ(girder_bank_entry(match, 0).error().message(), terrain_tools::kGirderBankUnavailable);
  EXPECT_EQ(match_girder_bank(match), nullptr);
  match.landscape.second_plane.assign(16, 0);

  // Without the prepared terrain palette the build is refused and nothing changes.
  auto refused = prepare_girder_bank(match, reads, kArchive);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), terrain_tools::kGirderNeedsTerrainPalette);
  // The bank, the tool masks and the tool rings appear together or not at all.
  EXPECT_FALSE(match.girder_bank || match.tool_masks || match.tool_rings);

  match.prepared_terrain_palette =
      std::make_shared<const PreparedTerrainPalette>(*formats::new_terrain_palette_registry());
  ASSERT_TRUE(prepare_girder_bank(match, reads, kArchive).has_value());
  ASSERT_TRUE(match.tool_masks && match.tool_rings);
  EXPECT_EQ((*match.tool_masks)[0].width(), 19);
  EXPECT_EQ((*match.tool_rings)[0].width(), 29);
  for (std::uint32_t i = 0; i < terrain_tools::kGirderCells; ++i) {
    const auto cell = girder_bank_entry(match, i);
    ASSERT_TRUE(cell.has_value());
    // The width identifies the source image, so this also proves that cell i was built from the
    // image of cell i.
    EXPECT_EQ((*cell)->width, 10 + i);
    EXPECT_TRUE((*cell)->bound);
  }
  // Fetched from the match after the build, because that is where the registry with the girder
  // colours is found; the match holds it through a base type, hence the cast.
  const auto* palette = dynamic_cast<const PreparedTerrainPalette*>(match.prepared_terrain_palette.get());
  ASSERT_NE(palette, nullptr);
  // Each cell brings one colour of its own, so there is one registered entry per cell.
  EXPECT_EQ(palette->registry.order().size(), terrain_tools::kGirderCells);
  // The pixels no longer hold the image's value 1 but a slot of the terrain palette. That palette
  // is a flat run of three bytes per slot, so slot 5 would occupy bytes 15 to 17. Cell 7 must find
  // its first component 7 and its third component 2 there.
  const std::uint8_t slot = (*girder_bank_entry(match, 7))->indices[0];
  EXPECT_EQ(match.landscape.palette[3u * slot], 7);
  EXPECT_EQ(match.landscape.palette[3u * slot + 2], 2);
}

TEST_F(CapabilityFixture, AMissingGirderFileNamesItsPath) {
  testkit::DirWriter writer;
  writer.add(terrain_tools::kMasksImagePath, solid_masks_image());
  for (std::size_t cell = 0; cell < terrain_tools::kGirderCells; ++cell) {
    // Only cell 11 is left out, and the masks image and terrain palette are supplied, so the
    // refusal can come from nothing else.
    if (cell != 11) writer.add(terrain_tools::girder_image_path(cell), girder_image(cell));
  }
  shelf->files[std::string(kArchive)] = writer.bytes();
  match.landscape.second_plane.assign(16, 0);
  match.prepared_terrain_palette =
      std::make_shared<const PreparedTerrainPalette>(*formats::new_terrain_palette_registry());
  const auto refused = prepare_girder_bank(match, reads, kArchive);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "The sprite archive is missing data\\img\\grdl2.img.");
  EXPECT_FALSE(match.girder_bank);
}

TEST_F(CapabilityFixture, TheStampSourcesBorrowWhatTheMatchHolds) {
  // A set that has not been loaded is given as a null pointer, not as an error.
  EXPECT_EQ(terrain_stamp_sources(match).fire_masks, nullptr);
  ASSERT_TRUE(load_fire_masks(match, reads, kArchive).has_value());
  ASSERT_TRUE(load_melee_masks(match, reads, kArchive).has_value());
  match.landscape.second_plane.assign(16, 0);
  match.prepared_terrain_palette =
      std::make_shared<const PreparedTerrainPalette>(*formats::new_terrain_palette_registry());
  ASSERT_TRUE(prepare_girder_bank(match, reads, kArchive).has_value());
  // Taken after all three loads, since the sources hold plain pointers into the match. They must
  // not outlive it or the sets they point to.
  const terrain_tools::TerrainStampSources sources = terrain_stamp_sources(match);
  EXPECT_EQ(sources.girders, match_girder_bank(match));
  EXPECT_EQ(sources.tool_masks, &*match.tool_masks);
  EXPECT_EQ(sources.tool_rings, &*match.tool_rings);
  EXPECT_EQ(sources.melee_masks, &*match.melee_masks);
  EXPECT_EQ(sources.melee_rings, &*match.melee_ring);
  EXPECT_EQ(sources.fire_masks, &*match.fire_masks);
  EXPECT_EQ(sources.fire_rings, &*match.fire_ring);
}

}  // namespace
}  // namespace zk::capabilities
