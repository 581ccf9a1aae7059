/*
 * Checks the functions that build, read, clone, checkpoint, restore and measure a TerrainSource.
 * Small blank sources with a few known pixels serve as input, and one helper adds a nested staged
 * source whose contents differ from those of its owner. The clone and checkpoint tests compare
 * data pointers as well as contents, because equal bytes alone would not show that a plane was
 * duplicated. Length errors are tested throughout: a plane or copy whose size differs from what
 * the layout asks for is refused, not read in part.
 */
#include "zk/terrain_source/terrain_views.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain_source/cluster_terrain.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::terrain_source {
namespace {

using terrain::MonochromeStorageError;

// A source of the given size with every pixel clear, optionally with a narrower clip rectangle.
TerrainSource blank_source(std::uint16_t width, std::uint16_t height) {
  // Both results are dereferenced without a check, so callers must pass a size that has a layout.
  // The plane is sized from valid_len, which is the length from_plane insists on.
  const auto layout = terrain::monochrome_plane_layout(width, height);
  auto source = TerrainSource::from_plane(std::vector<std::uint8_t>(layout->valid_len, 0), *layout);
  return std::move(*source);
}

// The lowest bit of a byte is its leftmost pixel. With a stride of 8, pixel (9, 2) is byte 2 × 8 +
// 9 / 8 = 17, bit 1. The bit is ORed in, so pixels set earlier stay set; x and y must lie inside
// the plane, as nothing here checks them.
void set_pixel(std::span<std::uint8_t> plane, std::uint64_t stride, int x, int y) {
  plane[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) / 8] |=
      static_cast<std::uint8_t>(1u << (x % 8));
}

// A source with a staged copy that holds its own planes and shared resources.
TerrainSource source_with_staged() {
  TerrainSource source = blank_source(64, 16);
  set_pixel(source.plane_for_change(), source.layout().stride, 3, 4);
  // The second plane has one byte per pixel, 64 × 16 = 1,024, while the bit plane needs only 128.
  // Its fill of 7 differs from the staged copy's 5, so a mix-up between the two would show.
  source.second_plane.assign(64 * 16, 7);
  auto staged = std::make_unique<TerrainSource>(blank_source(64, 16));
  set_pixel(staged->plane_for_change(), staged->layout().stride, 9, 2);
  staged->second_plane.assign(64 * 16, 5);
  staged->resources =
      std::make_shared<const TerrainResources>(TerrainResources{std::vector<std::uint8_t>(4, 1), 9});
  // Each staged field gets a value the tests can recognise later, so a clone that takes a field
  // from the outer source, or leaves it at its default, is caught.
  staged->palette[3] = 200;
  staged->identity[0] = 0xAB;
  staged->flag = 9;
  staged->words[1] = 77;
  staged->resources_word = 5;
  source.staged = std::move(staged);
  return source;
}

TEST(TerrainSourceFromLandscape, TakesThePlaneRoofColoursAndPalette) {
  testkit::LndSpec spec = testkit::full_size_lnd_spec();
  // A nonzero roof word must come out as a true roof flag; the next test covers the word being
  // zero.
  spec.roof_word = 1;
  const std::vector<std::uint8_t> bytes = testkit::write_lnd(spec);
  const auto landscape = terrain::load_lnd_terrain(bytes);
  ASSERT_TRUE(landscape) << landscape.error().message();

  const auto source = terrain_source_from_landscape(*landscape);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->layout().stride, 240u);
  EXPECT_EQ(source->row_extent(), 167040u);
  EXPECT_EQ(source->dimensions(), 696u * 65536u + 1920u);
  EXPECT_TRUE(source->roof);
  EXPECT_TRUE(std::equal(source->plane().begin(), source->plane().end(), landscape->plane.begin(),
                         landscape->plane.end()));
  const formats::ImgRecord& colours = landscape->landscape.images[0];
  // The colours arrive as one byte per pixel with no row padding, so the size is exactly width
  // times height.
  ASSERT_EQ(source->second_plane.size(), 1920u * 696u);
  EXPECT_TRUE(std::equal(source->second_plane.begin(), source->second_plane.end(), colours.pixels.begin()));
  // Compact entry 0 is slot 1.
  ASSERT_TRUE(colours.palette);
  // The palette has three bytes per slot. Slot 0 is absent from the compact palette and stays
  // zero, so compact byte 0 lands at byte 3 and compact byte 2 at byte 5.
  EXPECT_EQ(source->palette[0], 0);
  EXPECT_EQ(source->palette[3], (*colours.palette)[0]);
  EXPECT_EQ(source->palette[5], (*colours.palette)[2]);
}

TEST(TerrainSourceFromLandscape, InconsistentPlaneIsRefused) {
  const std::vector<std::uint8_t> bytes = testkit::write_lnd(testkit::full_size_lnd_spec());
  auto landscape = terrain::load_lnd_terrain(bytes);
  ASSERT_TRUE(landscape);
  EXPECT_FALSE(landscape->landscape.roof_word != 0);
  // The plane is shortened after loading, so the refusal must come from the conversion and not
  // from the loader.
  landscape->plane.pop_back();
  const auto refused = terrain_source_from_landscape(*landscape);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            (MonochromeStorageError{MonochromeStorageError::Cause::WrongStorageLength, 167040, 167039}));
}

TEST(TerrainSourceFromPlane, PackedRowsAreCopiedIntoTheStride) {
  // Ten pixels need 2 bytes when packed, but the source's stride is 4. Row 1 therefore begins at
  // byte 2 here and at byte 4 in the source, and a plain copy of the whole buffer would put the
  // rows in the wrong place.
  terrain::OneBitPlane plane{std::vector<std::uint8_t>(2 * 3, 0), 10, 3};
  plane.bytes[2 * 1 + 1] = 0x02;  // pixel (9, 1)
  const auto source = terrain_source_from_plane(plane, true);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->layout().stride, 4u);
  EXPECT_EQ(source->row_extent(), 12u);
  EXPECT_TRUE(source->roof);
  // The set bit moves from packed byte 3 to byte 4 + 1 = 5. Its neighbour (8, 1) shares that byte
  // and must stay clear, which also fixes the bit order.
  EXPECT_EQ(*plane_pixel_solid(*source, source->plane(), 9, 1), true);
  EXPECT_EQ(*plane_pixel_solid(*source, source->plane(), 8, 1), false);

  // At this width the packed row and the stride are both 240 bytes. The last pixel of the last row
  // is read to show that the copy reaches the end.
  terrain::OneBitPlane generated{std::vector<std::uint8_t>(terrain::kDrawingBytes, 0xFF), 1920, 696};
  const auto full = terrain_source_from_plane(generated, false);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->row_extent(), 167040u);
  EXPECT_EQ(*plane_pixel_solid(*full, full->plane(), 1919, 695), true);

  generated.bytes.pop_back();
  EXPECT_FALSE(terrain_source_from_plane(generated, false));
}

TEST(PlanePixelSolid, ReadsWithTheSourceLayoutAndRefusesAnotherLength) {
  TerrainSource source = blank_source(16, 4);
  // The plane read here is separate from the source's own, which stays blank, so a solid answer
  // can only come from the bytes passed in.
  std::vector<std::uint8_t> plane(source.row_extent(), 0);
  set_pixel(plane, source.layout().stride, 15, 3);
  EXPECT_EQ(plane_pixel_solid(source, plane, 15, 3), true);
  EXPECT_EQ(plane_pixel_solid(source, plane, 14, 3), false);
  // A coordinate just past the right or bottom edge is an ordinary clear pixel and not an error.
  EXPECT_EQ(plane_pixel_solid(source, plane, 16, 3), false);
  EXPECT_EQ(plane_pixel_solid(source, plane, 15, 4), false);
  // The length must match exactly. Pixel (15, 3) is still within the 17 bytes, yet the read is
  // refused because the layout asks for 16.
  plane.push_back(0);
  EXPECT_EQ(plane_pixel_solid(source, plane, 15, 3).error(),
            (MonochromeStorageError{MonochromeStorageError::Cause::WrongStorageLength, 16, 17}));
}

TEST(TerrainPixelInCopy, CopyOneByteShortFailsWithTheStorageText) {
  const TerrainSource source = blank_source(1920, 696);
  // Pixel (0, 0) lies well inside the short copy and is set, so the error shows that the length is
  // checked before any pixel is read.
  const std::vector<std::uint8_t> short_copy(source.row_extent() - 1, 0xFF);
  const auto refused = terrain_pixel_in_copy(source, short_copy, 0, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "mask storage has 167039 bytes; expected 167040");
}

TEST(TerrainPixelInCopy, PixelsOutsideTheLayoutReadAsClear) {
  // A clip rectangle narrower than the plane: [2, 12) × [1, 3).
  auto layout = *terrain::monochrome_plane_layout(16, 4);
  layout.clip_x0 = 2;
  layout.clip_y0 = 1;
  layout.clip_x1 = 12;
  layout.clip_y1 = 3;
  const auto source = TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len, 0), layout);
  ASSERT_TRUE(source);
  // All bits of the copy are set, so a clear result can only come from the clip rectangle.
  const std::vector<std::uint8_t> copy(layout.valid_len, 0xFF);
  struct Case {
    std::int32_t x, y;
    bool solid;
  };
  // The lower clip edges are inclusive and the upper ones exclusive: x = 2 and x = 11 are solid, x
  // = 12 is clear. The negative and the largest coordinates must be turned away before a byte
  // index is formed from them.
  for (const Case c : {Case{-1, 0, false}, Case{0, -1, false}, Case{1, 1, false}, Case{2, 1, true},
                       Case{11, 2, true}, Case{12, 2, false}, Case{5, 3, false}, Case{5, 0, false},
                       Case{std::numeric_limits<std::int32_t>::max(), 1, false}}) {
    const auto pixel = terrain_pixel_in_copy(*source, copy, c.x, c.y);
    ASSERT_TRUE(pixel);
    EXPECT_EQ(*pixel, c.solid) << c.x << ", " << c.y;
  }
}

TEST(StagedOrPrivateLayout, StagedBytesWinOverThePlane) {
  const TerrainSource source = blank_source(32, 2);
  // Three bytes are fewer than the 8 this source's layout needs. The staged span is handed back as
  // given, so its length is left for the later pixel read to check.
  const std::vector<std::uint8_t> staged(3, 1);
  EXPECT_EQ(staged_or_private_layout(std::span<const std::uint8_t>(staged), source).data(), staged.data());
  const auto own = staged_or_private_layout(std::nullopt, source);
  EXPECT_EQ(own.data(), source.plane().data());
  EXPECT_EQ(own.size(), source.row_extent());
}

TEST(CheckpointTerrain, WithoutStagedCopyHoldsOnlyThePlane) {
  TerrainSource source = blank_source(64, 16);
  set_pixel(source.plane_for_change(), source.layout().stride, 1, 1);
  const TerrainCheckpoint checkpoint = checkpoint_terrain(source);
  EXPECT_EQ(checkpoint.staged, nullptr);
  EXPECT_TRUE(std::equal(checkpoint.plane.begin(), checkpoint.plane.end(), source.plane().begin(),
                         source.plane().end()));
  // The checkpoint must own its bytes; a view of the source's plane would change along with the
  // source.
  EXPECT_NE(checkpoint.plane.data(), source.plane().data());
}

TEST(CheckpointTerrain, StagedCloneSharesTheResourcesAndOwnsBothPlanes) {
  const TerrainSource source = source_with_staged();
  // The count is taken before the checkpoint, so a rise of exactly one shows that the clone holds
  // the same resources object and did not copy it.
  const long uses = source.staged->resources.use_count();
  const TerrainCheckpoint checkpoint = checkpoint_terrain(source);
  ASSERT_NE(checkpoint.staged, nullptr);
  EXPECT_EQ(source.staged->resources.use_count(), uses + 1);
  EXPECT_EQ(checkpoint.staged->resources, source.staged->resources);
  EXPECT_NE(checkpoint.staged->plane().data(), source.staged->plane().data());
  EXPECT_NE(checkpoint.staged->second_plane.data(), source.staged->second_plane.data());
  EXPECT_TRUE(std::ranges::equal(checkpoint.staged->plane(), source.staged->plane()));
  EXPECT_EQ(checkpoint.staged->second_plane, source.staged->second_plane);
}

TEST(CloneTerrainSource, CopiesEveryFieldAndDuplicatesThePlanes) {
  TerrainSource source = source_with_staged();
  source.roof = true;
  source.words[1] = 12;
  source.resources_word = 3;
  // Indexes 767 and 31 lie far into their arrays, so a copy that stops early would be noticed.
  source.palette[767] = 4;
  source.identity[31] = 5;
  source.flag = 6;
  const TerrainSource clone = clone_terrain_source(source);
  EXPECT_EQ(clone.layout(), source.layout());
  EXPECT_TRUE(std::ranges::equal(clone.plane(), source.plane()));
  EXPECT_NE(clone.plane().data(), source.plane().data());
  EXPECT_EQ(clone.plane().size(), clone.row_extent());
  EXPECT_EQ(clone.second_plane, source.second_plane);
  // The duplicated buffer is allocated at its exact size, with no spare capacity.
  EXPECT_EQ(clone.second_plane.capacity(), clone.second_plane.size());
  EXPECT_EQ(clone.roof, true);
  EXPECT_EQ(clone.words[0], source.words[0]);
  EXPECT_EQ(clone.words[1], 12u);
  EXPECT_EQ(clone.resources_word, 3u);
  EXPECT_EQ(clone.palette, source.palette);
  EXPECT_EQ(clone.identity, source.identity);
  EXPECT_EQ(clone.flag, 6);
  // The clone can change independently of its source, so it needs a number of its own, unlike a
  // moved source, which keeps the old one.
  EXPECT_NE(clone.instance(), source.instance());
  ASSERT_NE(clone.staged, nullptr);
  EXPECT_EQ(clone.staged->resources, source.staged->resources);
  EXPECT_EQ(clone.staged->words[1], 77u);
  EXPECT_EQ(clone.staged->resources_word, 5u);
  EXPECT_EQ(clone.staged->flag, 9);
  EXPECT_EQ(clone.staged->palette[3], 200);
  EXPECT_EQ(clone.staged->identity[0], 0xAB);

  // Changing the source leaves the clone as it was.
  set_pixel(source.plane_for_change(), source.layout().stride, 0, 0);
  EXPECT_FALSE(*plane_pixel_solid(clone, clone.plane(), 0, 0));
}

TEST(RestoreTerrainCheckpoint, PutsBackPlaneAndStagedCopy) {
  TerrainSource source = source_with_staged();
  TerrainCheckpoint checkpoint = checkpoint_terrain(source);
  set_pixel(source.plane_for_change(), source.layout().stride, 0, 0);
  source.staged.reset();
  // The number is read after the edit, which had already renewed it, so the difference checked
  // below is due to the restore itself.
  const std::uint64_t before = source.instance();
  ASSERT_TRUE(restore_terrain_checkpoint(source, std::move(checkpoint)));
  EXPECT_FALSE(*plane_pixel_solid(source, source.plane(), 0, 0));
  EXPECT_TRUE(*plane_pixel_solid(source, source.plane(), 3, 4));
  ASSERT_NE(source.staged, nullptr);
  EXPECT_TRUE(*plane_pixel_solid(*source.staged, source.staged->plane(), 9, 2));
  EXPECT_NE(source.instance(), before);

  // This checkpoint has no staged copy and a plane one byte too long. That the source still has
  // both its pixel and its staged copy shows that the length is checked before either is replaced.
  TerrainCheckpoint wrong;
  wrong.plane.assign(source.row_extent() + 1, 0);
  const auto refused = restore_terrain_checkpoint(source, std::move(wrong));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().cause, MonochromeStorageError::Cause::WrongStorageLength);
  EXPECT_TRUE(*plane_pixel_solid(source, source.plane(), 3, 4));
  EXPECT_NE(source.staged, nullptr);
}

TEST(MeasureTerrainReplayResources, SumsTheRowExtentFixedBytesAndEveryBuffer) {
  const TerrainSource plain = blank_source(64, 16);  // row extent 128
  const std::vector<std::uint64_t> before = {10, 20, 30};
  const std::vector<std::uint64_t> after = {1, 2};
  // The sum is the row extent of 128, the fixed 1,466,368 bytes and the listed sizes, 60 + 3. An
  // absent girder list adds nothing.
  EXPECT_EQ(measure_terrain_replay_resources(plain, {before, after, std::nullopt}), 128u + 1466368u + 63u);
  EXPECT_EQ(measure_terrain_replay_resources(plain, {}), 128u + 1466368u);

  // The staged copy's two planes (128 and 1,024 bytes) and the girder images' pixels and palettes.
  const TerrainSource staged = source_with_staged();
  const std::vector<GirderImageBytes> girders(kGirderBankImages, GirderImageBytes{100, 768});
  // Each of the 18 girder images adds 100 pixel bytes and 768 palette bytes, 868 together. The
  // owner's second plane and the staged copy's resources have no term of their own in the sum.
  EXPECT_EQ(measure_terrain_replay_resources(staged, {before, after, girders}),
            128u + 1466368u + 60u + 128u + 1024u + 3u + 18u * 868u);
}

TEST(MeasureTerrainReplayResources, OverflowAndUnboundGirderPalette) {
  const TerrainSource plain = blank_source(64, 16);
  // This size brings the total to exactly the largest 64-bit value, which is still a valid result;
  // one byte more is the first overflow.
  const std::vector<std::uint64_t> huge = {std::numeric_limits<std::uint64_t>::max() - 1466368 - 128};
  EXPECT_EQ(measure_terrain_replay_resources(plain, {huge, {}, std::nullopt}),
            std::numeric_limits<std::uint64_t>::max());
  const std::vector<std::uint64_t> one = {1};
  EXPECT_EQ(measure_terrain_replay_resources(plain, {huge, one, std::nullopt}).error().message(),
            "Replay resource size overflow.");

  std::vector<GirderImageBytes> girders(kGirderBankImages, GirderImageBytes{10, 30});
  // Only the last image lacks its palette, so the check has to go through the whole bank.
  girders[17].palette.reset();
  EXPECT_EQ(measure_terrain_replay_resources(plain, {{}, {}, girders}).error().message(),
            "The Girder image palette is not bound to this match.");
  // An overflow is found before the unbound palette.
  EXPECT_EQ(measure_terrain_replay_resources(plain, {huge, one, girders}).error().message(),
            "Replay resource size overflow.");
}

struct Entry40 {
  std::uint8_t bytes[40];
};
struct Entry80 {
  std::uint8_t bytes[80];
};

TEST(ReservePreviewPoseLists, TwoEmptyListsWithRoomFor256Entries) {
  // Capacity is compared with at least 256, since a vector may reserve more than it was asked for.
  const auto lists = reserve_preview_pose_lists<Entry40, Entry80>();
  ASSERT_TRUE(lists);
  EXPECT_TRUE(lists->first.empty());
  EXPECT_TRUE(lists->second.empty());
  EXPECT_GE(lists->first.capacity(), 256u);
  EXPECT_GE(lists->second.capacity(), 256u);
}

}  // namespace
}  // namespace zk::terrain_source
