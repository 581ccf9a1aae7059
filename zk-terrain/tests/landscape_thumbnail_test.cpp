// The landscape thumbnail: the colour plane sampled at the top-left of every 4 x 4 block, in the
// landscape's own palette with the empty index (and an index past the palette) as the sky, and no
// thumbnail of a plane of another size.
#include "zk/terrain/landscape_thumbnail.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "zk/terrain/generated_terrain.h"

namespace zk::terrain {
namespace {

constexpr std::uint32_t kPlaneWidth = kLandscapeThumbnailWidth * kLandscapeThumbnailStep;
constexpr std::uint32_t kPlaneHeight = kLandscapeThumbnailHeight * kLandscapeThumbnailStep;

std::array<std::uint8_t, 4> pixel_at(const std::vector<std::uint8_t>& rgba, std::uint32_t x,
                                     std::uint32_t y) {
  const std::size_t at = (static_cast<std::size_t>(y) * kLandscapeThumbnailWidth + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

TEST(LandscapeThumbnail, EachBlockTakesTheColourOfItsTopLeftPixel) {
  // Two colours; the block at (1, 0) holds colour 2 at its top-left and colour 1 elsewhere, the block
  // at (2, 0) index 3, past the palette, and the block at (0, 1) colour 1.
  const std::vector<std::uint8_t> palette{200, 10, 20, 30, 140, 60};
  std::vector<std::uint8_t> plane(std::size_t{kPlaneWidth} * kPlaneHeight, 0);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 4; x < 8; ++x) plane[std::size_t{y} * kPlaneWidth + x] = 1;
  plane[4] = 2;
  plane[8] = 3;
  plane[std::size_t{4} * kPlaneWidth] = 1;
  const auto rgba = landscape_thumbnail_pixels(plane, kPlaneWidth, kPlaneHeight, palette);
  ASSERT_TRUE(rgba.has_value());
  ASSERT_EQ(rgba->size(), std::size_t{kLandscapeThumbnailWidth} * kLandscapeThumbnailHeight * 4);
  const std::array<std::uint8_t, 4> sky{kLandscapeThumbnailSky[0], kLandscapeThumbnailSky[1],
                                        kLandscapeThumbnailSky[2], 255};
  EXPECT_EQ(pixel_at(*rgba, 0, 0), sky) << "the empty index";
  EXPECT_EQ(pixel_at(*rgba, 1, 0), (std::array<std::uint8_t, 4>{30, 140, 60, 255})) << "colour 2";
  EXPECT_EQ(pixel_at(*rgba, 2, 0), sky) << "an index past the palette";
  EXPECT_EQ(pixel_at(*rgba, 0, 1), (std::array<std::uint8_t, 4>{200, 10, 20, 255})) << "colour 1";
  EXPECT_EQ(pixel_at(*rgba, kLandscapeThumbnailWidth - 1, kLandscapeThumbnailHeight - 1), sky);

  // A built terrain's thumbnail is that of its colour plane and palette; a monochrome preview has none.
  GeneratedTerrain terrain;
  terrain.palette = palette;
  EXPECT_EQ(landscape_thumbnail_pixels(terrain), std::nullopt);
  terrain.colour_plane =
      IndexedImage{plane, static_cast<std::uint16_t>(kPlaneWidth), static_cast<std::uint16_t>(kPlaneHeight)};
  EXPECT_EQ(landscape_thumbnail_pixels(terrain), rgba);
}

TEST(LandscapeThumbnail, APlaneOfAnotherSizeHasNone) {
  struct Case {
    std::uint32_t width, height;
    std::size_t bytes;
  };
  for (const Case& c : std::vector<Case>{
           {kPlaneWidth - 4, kPlaneHeight, std::size_t{kPlaneWidth - 4} * kPlaneHeight},    // narrower
           {kPlaneWidth, kPlaneHeight + 4, std::size_t{kPlaneWidth} * (kPlaneHeight + 4)},  // taller
           {kPlaneWidth, kPlaneHeight, std::size_t{kPlaneWidth} * kPlaneHeight - 1},        // bytes short
           {0, 0, 0},                                                                       // empty
       }) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.bytes);
    const std::vector<std::uint8_t> plane(c.bytes, 1);
    EXPECT_EQ(landscape_thumbnail_pixels(plane, c.width, c.height, std::vector<std::uint8_t>{1, 2, 3}),
              std::nullopt);
  }
}

}  // namespace
}  // namespace zk::terrain
