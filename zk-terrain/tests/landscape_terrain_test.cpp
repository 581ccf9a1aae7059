/*
 * Feeds synthetic LND containers to load_lnd_terrain and checks the monochrome plane it returns or
 * the exact error it gives. The containers come from the testkit writers, mostly by swapping image
 * 1 of a full-size landscape for a plane with one unsuitable property. Sizes on both sides of a
 * limit show which check answers first: container bytes, then the plane's own limits, then
 * agreement with the header. The last two tests build TerrainError values by hand to pin message
 * texts that the container cases do not reach.
 */
#include "zk/terrain/landscape_terrain.h"

#include <gtest/gtest.h>

#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::terrain {
namespace {

// Replaces only image 1, the plane the loader reads. The header keeps its 1920 × 696, so any other
// plane size is also a mismatch with the header.
std::vector<std::uint8_t> landscape_with_plane(std::uint16_t width, std::uint16_t height, bool eight_bits) {
  testkit::LndSpec spec = testkit::full_size_lnd_spec();
  testkit::ImgSpec plane;
  plane.name = "plane";
  plane.eight_bits = eight_bits;
  plane.width = width;
  plane.height = height;
  spec.images[1] = testkit::write_img(plane);
  return testkit::write_lnd(spec);
}

TEST(LandscapeTerrain, FullSizePlaneIsPaddedToFourByteRows) {
  testkit::LndSpec spec = testkit::full_size_lnd_spec();
  const auto bytes = testkit::write_lnd(spec);
  const auto terrain = load_lnd_terrain(bytes);
  ASSERT_TRUE(terrain) << terrain.error().message();
  // 1920 pixels at one bit each are 240 bytes, already a multiple of four, so no padding is added.
  // 240 × 696 rows gives the 167040 bytes below.
  EXPECT_EQ(terrain->stride, 240u);
  EXPECT_EQ(terrain->plane_bytes, 167040u);
  EXPECT_EQ(terrain->plane.size(), 167040u);
  // Height sits in the upper 16 bits and width in the lower 16.
  EXPECT_EQ(terrain->dimensions, 696u * 65536u + 1920u);
  EXPECT_EQ(terrain->width, 1920);
  EXPECT_EQ(terrain->height, 696);
  // The rows are the container's own plane bits.
  const auto parsed = formats::read_lnd_exact(bytes);
  ASSERT_TRUE(parsed);
  // std::equal reads as many bytes from the parsed image as the terrain plane holds; the size
  // check above pins that number.
  EXPECT_TRUE(std::equal(terrain->plane.begin(), terrain->plane.end(), parsed->images[1].pixels.begin()));
}

TEST(LandscapeTerrain, Refusals) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  auto trailing = testkit::write_lnd(testkit::full_size_lnd_spec());
  trailing.push_back(0);
  // Order matters between the checks. The 4097-wide plane and the 4096 × 1025 plane also differ
  // from the header, yet each must report its own limit first. 4096 × 1025 is 4198400 pixels, 4096
  // over the limit, with both axes still allowed.
  const Case cases[] = {
      {landscape_with_plane(4097, 696, false),
       "Terrain plane is 4097 \u00D7 696; each axis is limited to 4096."},
      {landscape_with_plane(1920, 696, true),
       "Terrain overlap plane requires monochrome rows; found Indexed8."},
      {landscape_with_plane(4096, 1025, false), "Terrain plane has 4198400 pixels; the limit is 4194304."},
      {landscape_with_plane(1920, 695, false),
       "Terrain plane dimensions [1920, 695] differ from header [1920, 696]; this profile requires matching "
       "dimensions."},
      {trailing, "Could not read terrain: invalid or unsupported LND container: TrailingBytes(1)"},
      {{'L', 'N', 'D'},
       "Could not read terrain: invalid or unsupported LND container: Truncated(Truncated { offset: 0, "
       "requested: 4, remaining: 3 })"},
  };
  for (const Case& c : cases) {
    const auto result = load_lnd_terrain(c.bytes);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().message(), c.message);
  }
}

TEST(LandscapeTerrain, OversizedContainerIsRefusedBeforeParsing) {
  const std::vector<std::uint8_t> bytes(formats::kMaxLndContainerBytes + 1, 0);
  const auto result = load_lnd_terrain(bytes);
  ASSERT_FALSE(result);
  // The outer error says that the landscape could not be read, and the nested LND error carries
  // the reason and the refused size in bytes.
  EXPECT_EQ(result.error().kind, TerrainError::Kind::LandscapeUnreadable);
  EXPECT_EQ(result.error().landscape->kind, formats::LndError::Kind::RecordTooLarge);
  EXPECT_EQ(result.error().landscape->value, formats::kMaxLndContainerBytes + 1);
}

TEST(LandscapeTerrain, LargestPlaneOfTheAxisAndPixelLimitsPassesThoseChecks) {
  // 4096 × 1024 is exactly the pixel limit and its 512-byte rows need 524,288 bytes, under the row
  // limit; such a plane is refused only because the container's header is the program's own size.
  const auto result = load_lnd_terrain(landscape_with_plane(4096, 1024, false));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, TerrainError::Kind::DimensionMismatch);
  EXPECT_EQ(result.error().message(),
            "Terrain plane dimensions [4096, 1024] differ from header [1920, 696]; this profile requires "
            "matching dimensions.");
  // The layout is asked for directly because the loader's refusal hides it. 4096 / 8 gives 512
  // bytes a row, and 1024 rows give 524288.
  const auto layout = monochrome_plane_layout(4096, 1024);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->stride, 512u);
  EXPECT_EQ(layout->valid_len, 524288u);
  EXPECT_LE(layout->valid_len, kMaxTerrainRowBytes);
}

TEST(LandscapeTerrain, ContainerOfExactlyTheByteLimitIsParsed) {
  static_assert(formats::kMaxLndContainerBytes == 67108864);
  const std::vector<std::uint8_t> bytes(formats::kMaxLndContainerBytes, 0);
  const auto result = load_lnd_terrain(bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, TerrainError::Kind::LandscapeUnreadable);
  // Zero bytes are no valid container, so a refusal is expected either way. Only its kind shows
  // that the byte limit is inclusive and that parsing began.
  EXPECT_NE(result.error().landscape->kind, formats::LndError::Kind::RecordTooLarge);
}

TEST(LandscapeTerrain, PlaneAndReservationTexts) {
  TerrainError mono;
  // The found format is left at its default, which prints as Mono1. A real refusal of an eight-bit
  // plane prints Indexed8, as in Refusals.
  mono.kind = TerrainError::Kind::IndexedPlane;
  EXPECT_EQ(terrain_error_fmt(mono), "Terrain overlap plane requires monochrome rows; found Mono1.");
  TerrainError rows;
  rows.kind = TerrainError::Kind::RowImport;
  rows.rows = MonochromeStorageError{MonochromeStorageError::Cause::EmptyDimensions};
  EXPECT_EQ(terrain_error_fmt(rows),
            "Could not import terrain rows: invalid monochrome storage: EmptyDimensions");
  TerrainError reserve;
  reserve.kind = TerrainError::Kind::ReserveFailed;
  reserve.count = 167040;
  EXPECT_EQ(terrain_error_fmt(reserve),
            "Could not reserve 167040 bytes for terrain. Close other resources and retry.");
}

TEST(LandscapeTerrain, DirectoryAndStorageTexts) {
  TerrainError error;
  // A default-constructed error already has a kind with a text of its own, the one for dimensions.
  EXPECT_EQ(error.message(), "Terrain dimensions exceed supported storage.");
  error.kind = TerrainError::Kind::DirectoryNotWindows1252;
  *error.directory = "data/level/x";
  EXPECT_EQ(error.message(),
            "Terrain archive directory data/level/x/ is outside the supported Windows-1252 profile.");
  error.kind = TerrainError::Kind::RowsTooLarge;
  error.count = 1048577;
  EXPECT_EQ(error.message(), "Terrain rows need 1048577 bytes; the limit is 1048576.");
}

}  // namespace
}  // namespace zk::terrain
