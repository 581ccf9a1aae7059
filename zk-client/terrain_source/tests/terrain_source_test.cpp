/*
 * Pins down how a TerrainSource keeps its plane, its layout and its instance number in step.
 * Creation and replacement take a plane only when its byte count equals the layout's valid length,
 * and a refused replacement leaves plane, view and number alone. The number goes along with a
 * move, while a new plane or a request for write access renews it.
 */
#include "zk/terrain_source/terrain_source.h"

#include <gtest/gtest.h>

#include <utility>

namespace zk::terrain_source {
namespace {

using terrain::MonochromeStorageError;

terrain::PlaneLayout layout_of(std::uint16_t width, std::uint16_t height) {
  return *terrain::monochrome_plane_layout(width, height);
}

TEST(TerrainSource, PlaneOfAnotherLengthIsRefusedAndTheViewStaysValid) {
  // 1920 pixels take 240 bytes a row, and 240 × 696 rows make 167,040 bytes, so the two refused
  // planes are one byte short and one byte long.
  const terrain::PlaneLayout layout = layout_of(1920, 696);
  EXPECT_EQ(TerrainSource::from_plane(std::vector<std::uint8_t>(167039, 0), layout).error(),
            (MonochromeStorageError{MonochromeStorageError::Cause::WrongStorageLength, 167040, 167039}));

  auto source = TerrainSource::from_plane(std::vector<std::uint8_t>(167040, 0), layout);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->replace_plane(std::vector<std::uint8_t>(167041, 1)).error(),
            (MonochromeStorageError{MonochromeStorageError::Cause::WrongStorageLength, 167040, 167041}));
  const TerrainLayoutView view = terrain_layout_view(*source);
  EXPECT_EQ(view.plane.data_len, 167040u);
  EXPECT_EQ(view.plane.valid_len, 167040u);
  EXPECT_EQ(view.plane.stride, 240u);
  EXPECT_EQ(view.plane.clip_x1, 1920);
  EXPECT_EQ(view.plane.clip_y1, 696);
  EXPECT_EQ(view.width, 1920);
  EXPECT_EQ(view.height, 696);
  // The refused plane was filled with ones, so a zero here shows that none of it was copied in.
  EXPECT_EQ(source->plane()[0], 0);
  // Height sits in the upper 16 bits and width in the lower 16.
  EXPECT_EQ(source->words[0], 696u * 65536u + 1920u);
}

TEST(TerrainSource, InstanceIsRenewedWhenThePlaneChangesAndKeptByAMove) {
  auto made = TerrainSource::from_plane(std::vector<std::uint8_t>(8, 0), layout_of(8, 2));
  ASSERT_TRUE(made);
  TerrainSource source = std::move(*made);
  const std::uint64_t first = source.instance();
  // The moved-from source is read on purpose: it must have another number and a plane that still
  // matches its own row extent.
  EXPECT_NE(made->instance(), first);
  EXPECT_EQ(made->plane().size(), made->row_extent());

  TerrainSource moved = std::move(source);
  EXPECT_EQ(moved.instance(), first);

  ASSERT_TRUE(moved.replace_plane(std::vector<std::uint8_t>(8, 1)));
  const std::uint64_t second = moved.instance();
  EXPECT_NE(second, first);
  (void)moved.plane_for_change();
  // Asking for the writable span renews the number, even though nothing is written through it.
  EXPECT_NE(moved.instance(), second);

  const std::uint64_t kept = moved.instance();
  EXPECT_FALSE(moved.replace_plane(std::vector<std::uint8_t>(7, 1)));
  EXPECT_EQ(moved.instance(), kept);
}

}  // namespace
}  // namespace zk::terrain_source
