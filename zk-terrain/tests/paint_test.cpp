#include "zk/terrain/paint.h"

#include <gtest/gtest.h>

#include "generation_stage_support.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::terrain {
namespace {

using stage_support::blank_colour_plane;
using stage_support::sample_grass;
using stage_support::sample_texture;

std::uint8_t& at(IndexedImage& plane, std::size_t x, std::size_t y) {
  return plane.pixels[y * plane.width + x];
}

void fill_column(IndexedImage& plane, std::size_t x, std::size_t from, std::size_t to) {
  for (std::size_t y = from; y <= to; ++y) at(plane, x, y) = 1;
}

std::uint8_t texel(const IndexedImage& texture, std::size_t x, std::size_t y) {
  return texture.pixels[(y & 255) * 256 + (x & 255)];
}

// A grass picture whose every pixel of the first 128 columns is 10 + column + row, never 0.
IndexedImage opaque_grass(std::uint16_t height) {
  IndexedImage grass{std::vector<std::uint8_t>(std::size_t{128} * height), 128, height};
  for (std::size_t l = 0; l < height; ++l) {
    for (std::size_t c = 0; c < 128; ++c)
      grass.pixels[l * 128 + c] = static_cast<std::uint8_t>(10 + (c + l) % 200);
  }
  return grass;
}

TEST(GrassProfile, FirstAndLastRowsPerColumn) {
  IndexedImage grass{std::vector<std::uint8_t>(128u * 6u, 0), 128, 6};
  grass.pixels[2 * 128 + 0] = 5;
  grass.pixels[4 * 128 + 0] = 5;
  grass.pixels[0 * 128 + 127] = 9;
  const GrassProfile profile = grass_profile(grass);
  EXPECT_EQ(profile[0], (GrassColumnExtent{2, 4}));
  EXPECT_EQ(profile[127], (GrassColumnExtent{0, 0}));
  EXPECT_EQ(profile[1], (GrassColumnExtent{6, -1}));

  const IndexedImage flat{{}, 128, 0};
  for (const GrassColumnExtent& extent : grass_profile(flat)) EXPECT_EQ(extent, (GrassColumnExtent{0, -1}));
}

TEST(TexturePainting, EmptyPlaneStaysEmpty) {
  IndexedImage plane = blank_colour_plane();
  ASSERT_TRUE(paint_terrain_texture(plane, sample_texture(), sample_grass()));
  EXPECT_EQ(plane, blank_colour_plane());
}

TEST(TexturePainting, FullColumnShowsOnlyTheTextureAndRowZeroKeepsIt) {
  IndexedImage plane = blank_colour_plane();
  const IndexedImage texture = sample_texture();
  fill_column(plane, 300, 0, 695);
  // A run starting at row 0 with air below it: its upper edge is never dressed.
  fill_column(plane, 301, 0, 10);
  ASSERT_TRUE(paint_terrain_texture(plane, texture, opaque_grass(30)));
  for (std::size_t y = 0; y < 696; ++y) ASSERT_EQ(at(plane, 300, y), texel(texture, 300, y)) << y;
  EXPECT_EQ(at(plane, 301, 0), texel(texture, 301, 0));
}

TEST(TexturePainting, RunOfOneHundredAndOneRows) {
  IndexedImage plane = blank_colour_plane();
  const IndexedImage grass = opaque_grass(60);
  const std::size_t x = 1000;  // upper-edge column 1000 % 64 = 40, lower-edge column 104
  fill_column(plane, x, 400, 500);
  ASSERT_TRUE(paint_terrain_texture(plane, sample_texture(), grass));
  const auto g = [&](std::size_t column, std::size_t row) { return grass.pixels[row * 128 + column]; };
  // Upper edge: rows 400 ..= 450 from grass column 40, rows 0 ..= 50 (all before `last`, 59).
  for (std::size_t j = 0; j <= 50; ++j) ASSERT_EQ(at(plane, x, 400 + j), g(40, j)) << j;
  // Lower edge: row 500 takes grass row 59, which is `last` and therefore cleared; rows 499 up to
  // 451 take grass rows 58 down to 10.
  EXPECT_EQ(at(plane, x, 500), 0);
  for (std::size_t k = 1; k < 50; ++k) ASSERT_EQ(at(plane, x, 500 - k), g(104, 59 - k)) << k;
  EXPECT_EQ(at(plane, x, 399), 0);
  EXPECT_EQ(at(plane, x, 501), 0);
}

TEST(TexturePainting, SinglePixelRunAndBottomRun) {
  IndexedImage plane = blank_colour_plane();
  const IndexedImage grass = opaque_grass(8);
  fill_column(plane, 5, 200, 200);
  // A run touching the bottom row gets no lower edge: its bottom keeps the texture.
  fill_column(plane, 6, 690, 695);
  const IndexedImage texture = sample_texture();
  ASSERT_TRUE(paint_terrain_texture(plane, texture, grass));
  EXPECT_EQ(at(plane, 5, 200), grass.pixels[5]);
  EXPECT_EQ(at(plane, 6, 690), grass.pixels[6]);
  EXPECT_EQ(at(plane, 6, 692), grass.pixels[2 * 128 + 6]);
  EXPECT_EQ(at(plane, 6, 693), texel(texture, 6, 693));
  EXPECT_EQ(at(plane, 6, 695), texel(texture, 6, 695));
}

TEST(TexturePainting, TransparentGrassTrimsRuns) {
  IndexedImage grass = opaque_grass(10);
  // Upper-edge column 3 starts at row 4; lower-edge column 64 + 3 ends at row 5 (`last` 5).
  for (std::size_t l = 0; l < 4; ++l) grass.pixels[l * 128 + 3] = 0;
  for (std::size_t l = 6; l < 10; ++l) grass.pixels[l * 128 + 67] = 0;
  // Upper-edge column 7 and lower-edge column 71 are empty.
  for (std::size_t l = 0; l < 10; ++l) grass.pixels[l * 128 + 7] = grass.pixels[l * 128 + 71] = 0;

  IndexedImage plane = blank_colour_plane();
  fill_column(plane, 3, 100, 139);
  fill_column(plane, 64 + 7, 100, 139);
  const IndexedImage texture = sample_texture();
  ASSERT_TRUE(paint_terrain_texture(plane, texture, grass));
  // The surface is lowered by four rows, and the underside raised: rows 136 ..= 139 face grass rows
  // 9 ..= 6 (transparent), row 135 faces `last` (5), both cleared; 134 takes grass row 4.
  for (std::size_t y = 100; y < 104; ++y) EXPECT_EQ(at(plane, 3, y), 0) << y;
  EXPECT_EQ(at(plane, 3, 104), grass.pixels[4 * 128 + 3]);
  for (std::size_t y = 135; y <= 139; ++y) EXPECT_EQ(at(plane, 3, y), 0) << y;
  EXPECT_EQ(at(plane, 3, 134), grass.pixels[4 * 128 + 67]);
  EXPECT_EQ(at(plane, 3, 120), texel(texture, 3, 120));
  // Empty grass columns clear up to ten rows at the top and at the bottom of the run.
  for (std::size_t y = 100; y < 110; ++y) EXPECT_EQ(at(plane, 71, y), 0) << y;
  for (std::size_t y = 130; y <= 139; ++y) EXPECT_EQ(at(plane, 71, y), 0) << y;
  EXPECT_EQ(at(plane, 71, 110), texel(texture, 71, 110));
  EXPECT_EQ(at(plane, 71, 129), texel(texture, 71, 129));
}

TEST(TexturePainting, GrassWithoutRowsOnlyTextures) {
  IndexedImage plane = blank_colour_plane();
  fill_column(plane, 9, 50, 60);
  IndexedImage expected = plane;
  const IndexedImage texture = sample_texture();
  for (std::size_t y = 50; y <= 60; ++y) at(expected, 9, y) = texel(texture, 9, y);
  ASSERT_TRUE(paint_terrain_texture(plane, texture, IndexedImage{{}, 200, 0}));
  EXPECT_EQ(plane, expected);
}

TEST(TexturePainting, RefusesWrongSizesAndHonoursCancellation) {
  IndexedImage plane = blank_colour_plane();
  const IndexedImage small_texture{std::vector<std::uint8_t>(255u * 256u, 1), 255, 256};
  EXPECT_EQ(paint_terrain_texture(plane, small_texture, sample_grass()).error(),
            TerrainGenError::InvalidImage);
  EXPECT_EQ(paint_terrain_texture(plane, sample_texture(), sample_grass(127, 4)).error(),
            TerrainGenError::InvalidImage);
  IndexedImage short_grass = sample_grass();
  short_grass.pixels.pop_back();
  EXPECT_EQ(paint_terrain_texture(plane, sample_texture(), short_grass).error(),
            TerrainGenError::InvalidImage);
  IndexedImage narrow{std::vector<std::uint8_t>(100u * 696u, 1), 100, 696};
  EXPECT_EQ(paint_terrain_texture(narrow, sample_texture(), sample_grass()).error(),
            TerrainGenError::InvalidImage);

  TerrainCancelToken token;
  token.request_cancel();
  EXPECT_EQ(paint_terrain_texture(plane, sample_texture(), sample_grass(), &token).error(),
            TerrainGenError::Cancelled);
  EXPECT_EQ(token.message, std::string(kLoadCancelledMessage));
}

}  // namespace
}  // namespace zk::terrain
