// Object placement: cell masks, the fit test, the three ways of drawing an object and the object
// stage with its random draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/terrain_objects.h"

namespace zk::terrain {
namespace {

// The default value is non-zero because pixel value 0 counts as transparent, so every cell of the
// object shows. The plane flags and the reservation flag keep the defaults of ThemeObject; a test
// that needs them sets them itself.
ThemeObject opaque_object(std::uint16_t width, std::uint16_t height, std::uint8_t direction,
                          std::uint8_t value = 7) {
  ThemeObject object;
  object.width = width;
  object.height = height;
  // One factor is widened first: two 16-bit values would otherwise be multiplied as int, which
  // 65535 × 65535 overflows.
  object.pixels.assign(static_cast<std::size_t>(width) * height, value);
  object.direction = direction;
  object.weight = 1;
  return object;
}

// Cells are 8 pixels high, so the floor row decides how its cell row is classified: 400 starts
// cell row 50 exactly and makes it solid, while 404 leaves pixel rows 400 to 403 in the air and
// makes it partly rock. The row must not be negative, as the cast would turn it into a huge number
// and no floor would be drawn.
IndexedImage landscape_with_floor(std::int32_t floor_row) {
  IndexedImage image{std::vector<std::uint8_t>(1920u * 696u, 0), 1920, 696};
  for (std::size_t y = static_cast<std::size_t>(floor_row); y < 696; ++y) {
    std::fill_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y * 1920), 1920, std::uint8_t{1});
  }
  return image;
}

// One bit per pixel, so a row takes 1920 / 8 = 240 bytes.
OneBitPlane empty_plane() {
  return OneBitPlane{std::vector<std::uint8_t>(240u * 696u, 0), 1920, 696};
}

// Codes lie row after row. Neither index is checked, so callers have to stay inside the mask's
// columns and rows.
std::uint8_t code_at(const CellMask& mask, std::int32_t column, std::int32_t row) {
  return mask.codes[static_cast<std::size_t>(row * mask.columns + column)];
}

// The expected counts agree with amount × 32 / 100 rounded down: 3 gives 0.96 and so no object, 4
// gives 1.28 and so one.
TEST(TerrainObjects, ObjectCountFollowsTheAmount) {
  EXPECT_EQ(theme_object_count(0), 0);
  EXPECT_EQ(theme_object_count(3), 0);
  EXPECT_EQ(theme_object_count(4), 1);
  EXPECT_EQ(theme_object_count(50), 16);
  EXPECT_EQ(theme_object_count(100), 32);
}

// 16 × 16 pixels make 2 × 2 cells, listed from the top row. Direction 3 rests on the bottom, so
// the lower row carries the anchor code 2 and the upper row the shown code 0.
TEST(TerrainObjects, SmallBottomAnchoredMask) {
  const ThemeObject object = opaque_object(16, 16, 3);
  const CellMask mask = build_object_cell_mask(object);
  ASSERT_EQ(mask.columns, 2);
  ASSERT_EQ(mask.rows, 2);
  EXPECT_EQ(mask.codes, (std::vector<std::uint8_t>{0, 0, 2, 2}));
}

TEST(TerrainObjects, LeftAnchoredMaskHasAnchorBandAndBody) {
  ThemeObject object = opaque_object(64, 64, 0);
  // Clear the cell at column 0, row 3: its anchor code becomes free.
  for (std::size_t y = 24; y < 32; ++y)
    std::fill_n(object.pixels.begin() + static_cast<std::ptrdiff_t>(y * 64), 8, 0);
  const CellMask mask = build_object_cell_mask(object);
  ASSERT_EQ(mask.columns, 8);
  // With direction 0 the anchors stand in column 0, and the next two columns are free although
  // their pixels are opaque. Only from column 3 on does the mask count the cells as shown.
  for (std::int32_t row = 0; row < 8; ++row) {
    EXPECT_EQ(code_at(mask, 0, row), row == 3 ? kMaskFree : kMaskAnchor) << row;
    EXPECT_EQ(code_at(mask, 1, row), kMaskFree);
    EXPECT_EQ(code_at(mask, 2, row), kMaskFree);
    for (std::int32_t column = 3; column < 8; ++column) EXPECT_EQ(code_at(mask, column, row), kMaskShows);
  }
}

TEST(TerrainObjects, MirroredLeftRestingObjectRestsOnTheRight) {
  const ThemeObject left = opaque_object(32, 16, 0);
  const auto mirrored = mirror_theme_object(left);
  ASSERT_TRUE(mirrored.has_value()) << mirrored.error().message();
  const ThemeObject& right = *mirrored;
  EXPECT_EQ(right.direction, 1);
  const CellMask mask = build_object_cell_mask(right);
  ASSERT_EQ(mask.columns, 4);
  for (std::int32_t row = 0; row < 2; ++row) {
    EXPECT_EQ(code_at(mask, 3, row), kMaskAnchor);
    EXPECT_EQ(code_at(mask, 0, row), kMaskShows);
  }
  // Against a wall on the right it slides right until the anchors touch the wall.
  IndexedImage colour{std::vector<std::uint8_t>(1920u * 696u, 0), 1920, 696};
  // Pixels 800 to 1919 of each row become wall, which makes cell columns 100 to 239 solid.
  for (std::size_t y = 0; y < 696; ++y)
    std::fill_n(colour.pixels.begin() + static_cast<std::ptrdiff_t>(y * 1920 + 800), 1120, 1);
  OneBitPlane terrain = empty_plane();
  OneBitPlane second = empty_plane();
  TerrainCellGrid grid = new_cell_grid();
  // The fit test reads the grid and not the pixels, so the picture has to be classified before an
  // object is placed. On a fresh grid each cell is empty and no anchor would find rock.
  ASSERT_TRUE(classify_cells(grid, colour, CellRect{}, nullptr));
  auto placed = place_object({colour, terrain, second, grid}, mask, 10, 20, right.direction, nullptr);
  // Two results are nested here: the outer one tells whether the call failed, the inner one
  // whether a place was found.
  ASSERT_TRUE(placed);
  EXPECT_TRUE(*placed);
  // The object is four cells wide and stops with its anchor column 3 on cell column 100. Its left
  // edge is then column 97, pixel 776, and cell row 20 starts at pixel row 160.
  EXPECT_EQ(colour.pixels[160u * 1920 + 97u * 8], 7);  // columns 97 ..= 99 in the air, 100 on the wall
}

// 40 × 8 pixels give five cells in a single row. There is no second row to keep a body above the
// anchors, so all five cells are plain shown cells.
TEST(TerrainObjects, OneLineObjectHasNoAnchor) {
  const CellMask mask = build_object_cell_mask(opaque_object(40, 8, 3));
  EXPECT_EQ(mask.codes, std::vector<std::uint8_t>(5, kMaskShows));
}

TEST(TerrainObjects, FitTestCases) {
  const ThemeObject object = opaque_object(16, 16, 3);
  const CellMask anchored = build_object_cell_mask(object);
  const CellMask hanging = build_object_cell_mask(opaque_object(16, 8, 3));  // codes 0 only
  TerrainCellGrid grid = new_cell_grid();
  // Row 86 is the last of the 87 grid rows and the only one with rock, so the two-row mask can
  // rest only with its top at row 85.
  for (std::int32_t column = 0; column < 240; ++column) grid.at(column, 86) = kCellSolid;

  EXPECT_TRUE(object_mask_fits(grid, anchored, 10, 85));   // anchors on row 86
  EXPECT_FALSE(object_mask_fits(grid, anchored, 10, 84));  // anchors on empty row 85
  EXPECT_FALSE(object_mask_fits(grid, anchored, 10, 86));  // anchors below the grid
  EXPECT_TRUE(object_mask_fits(grid, hanging, 10, 87));    // only shown cells below the grid
  EXPECT_FALSE(object_mask_fits(grid, anchored, -1, 85));  // an anchor left of column 0
  EXPECT_TRUE(object_mask_fits(grid, hanging, -1, 3));     // a shown cell left of column 0

  ThemeObject framed = opaque_object(24, 8, 3);
  std::fill_n(framed.pixels.begin(), 8, 0);  // first cell free
  // 24 is the object's row stride. Clearing eight pixels in each of the eight rows empties the
  // first cell completely and leaves the other two opaque.
  for (std::size_t y = 0; y < 8; ++y)
    std::fill_n(framed.pixels.begin() + static_cast<std::ptrdiff_t>(y * 24), 8, 0);
  const CellMask free_first = build_object_cell_mask(framed);
  ASSERT_EQ(free_first.codes.front(), kMaskFree);
  EXPECT_TRUE(object_mask_fits(grid, free_first, 20, 10));
  // Cells 21 and 22, under the shown part, stay empty, so only the state of cell 20 can change the
  // answer in the next checks.
  grid.at(20, 10) = kCellPartly;
  EXPECT_TRUE(object_mask_fits(grid, free_first, 20, 10));  // a free cell accepts rock
  grid.at(20, 10) = kCellReserved;
  EXPECT_FALSE(object_mask_fits(grid, free_first, 20, 10));
  grid.at(20, 10) = kCellBlocked;
  EXPECT_FALSE(object_mask_fits(grid, free_first, 20, 10));
  // Cell 20 is emptied again below, so the refusal can come only from the shown cell over column
  // 21.
  grid.at(21, 10) = kCellPartly;
  grid.at(20, 10) = kCellEmpty;
  EXPECT_FALSE(object_mask_fits(grid, free_first, 20, 10));  // a shown cell over rock
}

TEST(TerrainObjects, ClassifyCellsAndClipsTheRectangle) {
  IndexedImage image = landscape_with_floor(404);  // cell row 50 partly, 51 onward solid
  TerrainCellGrid grid = new_cell_grid();
  // A value planted beforehand proves that cells in the air are written as empty and not just
  // skipped.
  grid.at(0, 0) = 9;
  // The rectangle is given by its edges and the far ones are exclusive: row 50 is classified, row
  // 51 is not. Read as a height, 51 counted from row -5 would already end at row 46.
  ASSERT_TRUE(classify_cells(grid, image, CellRect{-5, -5, 300, 51}, nullptr));
  EXPECT_EQ(grid.at(0, 0), kCellEmpty);
  EXPECT_EQ(grid.at(239, 50), kCellPartly);
  EXPECT_EQ(grid.at(239, 51), kCellEmpty);  // outside the rectangle, untouched
  // A default CellRect stands for the whole grid.
  ASSERT_TRUE(classify_cells(grid, image, CellRect{}, nullptr));
  EXPECT_EQ(grid.at(239, 51), kCellSolid);
  EXPECT_EQ(grid.at(0, 86), kCellSolid);

  TerrainCancelToken token;
  token.request_cancel();
  EXPECT_EQ(classify_cells(grid, image, CellRect{}, &token).error(), TerrainGenError::Cancelled);
  EXPECT_EQ(token.message, std::string(kLoadCancelledMessage));
}

TEST(TerrainObjects, BehindFillsOnlyAirAndOverCoversEverything) {
  IndexedImage image{std::vector<std::uint8_t>(8 * 4, 0), 8, 4};
  image.pixels[1] = 3;
  ThemeObject object = opaque_object(4, 2, 0, 9);
  object.pixels[3] = 0;
  paint_object_behind(image, object, 0, 0);
  EXPECT_EQ(image.pixels[0], 9);
  EXPECT_EQ(image.pixels[1], 3);             // non-zero pixels stay
  EXPECT_EQ(image.pixels[3], 0);             // transparent object pixel
  // At (6, 3) only the first two pixels of the object's top row fall inside the 8 × 4 image, at x
  // = 6 and 7.
  paint_object_behind(image, object, 6, 3);  // clipped on the right and below
  EXPECT_EQ(image.pixels[3 * 8 + 7], 9);

  ASSERT_TRUE(paint_object_over(image, object, 0, 0, false));
  EXPECT_EQ(image.pixels[1], 9);
  // Mirrored, the transparent last column of the object lands in column 0.
  ASSERT_TRUE(paint_object_over(image, object, 0, 2, true));
  EXPECT_EQ(image.pixels[2 * 8 + 0], 0);
  EXPECT_EQ(image.pixels[2 * 8 + 1], 9);

  IndexedImage empty;
  EXPECT_EQ(paint_object_over(empty, object, 0, 0, false).error(), TerrainGenError::InvalidImage);
}

TEST(TerrainObjects, SilhouetteSetsPlaneBitsInside) {
  // Ten pixels need two bytes per row, with the leftmost pixel in the lowest bit. So x = 8 is bit
  // 0 of a row's second byte, which for row 2 has index 2 × 2 + 1 = 5.
  OneBitPlane plane{std::vector<std::uint8_t>(2 * 3, 0), 10, 3};
  ThemeObject object = opaque_object(3, 2, 0);
  object.pixels[1] = 0;
  or_object_into_plane(plane, object, 8, 2);
  EXPECT_EQ(plane.bytes[2 * 2 + 1], 0x01);  // (8, 2); (9, 2) is transparent, row 3 is outside
  // One step left of the plane the object loses its first column: row 0 keeps only x = 1 (0x02),
  // row 1 keeps x = 0 and 1 (0x03).
  or_object_into_plane(plane, object, -1, 0);
  EXPECT_EQ(plane.bytes[0], 0x02);  // only (1, 0); the clear pixel lands at x = 0
  EXPECT_EQ(plane.bytes[2], 0x03);
}

TEST(TerrainObjects, DownwardObjectSlidesOntoRock) {
  IndexedImage colour = landscape_with_floor(400);  // cell rows 50 onward solid
  OneBitPlane terrain = empty_plane();
  OneBitPlane second = empty_plane();
  TerrainCellGrid grid = new_cell_grid();
  ASSERT_TRUE(classify_cells(grid, colour, CellRect{}, nullptr));
  ThemeObject object = opaque_object(16, 16, 3, 5);
  object.reserve_cells = true;
  object.terrain_plane = true;
  const CellMask mask = build_object_cell_mask(object);
  const ObjectPlanes planes{colour, terrain, second, grid};
  // The slide starts in the air at row 5 and goes down until the mask fits, with its top on cell
  // row 49 (pixel row 392) and its anchors on row 50.
  auto placed = place_object(planes, mask, 10, 5, 3, nullptr);
  ASSERT_TRUE(placed);
  EXPECT_TRUE(*placed);
  // The bottom (anchor) row sits on cell row 50; the object is drawn behind, so only its air part shows.
  EXPECT_EQ(colour.pixels[392u * 1920 + 80], 5);
  EXPECT_EQ(colour.pixels[400u * 1920 + 80], 1);
  EXPECT_EQ(grid.at(10, 49), kCellReserved);
  EXPECT_EQ(grid.at(11, 50), kCellReserved);
  EXPECT_EQ(terrain.bytes[392u * 240 + 10], 0xFF);
  // Only terrain_plane was set on the object, so the second plane gets no silhouette.
  EXPECT_EQ(second.bytes[392u * 240 + 10], 0x00);
  // A reserved cell blocks a second copy there; sliding up from below the floor leaves the grid.
  auto again = place_object(planes, mask, 10, 70, 2, nullptr);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  auto off_grid = place_object(planes, mask, -1, 5, 3, nullptr);
  ASSERT_TRUE(off_grid);
  EXPECT_FALSE(*off_grid);
}

TEST(TerrainObjects, StageSkipsBelowFourAndRefusesZeroWeights) {
  IndexedImage colour = landscape_with_floor(400);
  OneBitPlane terrain = empty_plane();
  OneBitPlane second = empty_plane();
  TerrainCellGrid grid = new_cell_grid();
  const ObjectPlanes planes{colour, terrain, second, grid};
  std::vector<ThemeObject> objects{opaque_object(16, 16, 3)};
  TerrainRandom random{1234};
  // Amount 3 asks for no object, and the stage then ends before it draws a random number or
  // classifies the cells; otherwise the floor would show in the grid.
  ASSERT_TRUE(place_theme_objects(planes, objects, 3, random, nullptr));
  EXPECT_EQ(random.state, 1234u);
  EXPECT_EQ(grid, new_cell_grid());
  objects[0].weight = 0;
  // Amount 4 asks for one object, but weights that add up to 0 leave nothing to draw from.
  EXPECT_EQ(place_theme_objects(planes, objects, 4, random, nullptr).error(),
            TerrainGenError::CoordinateRange);
  EXPECT_TRUE(place_theme_objects(planes, {}, 100, random, nullptr));
  // Objects the theme check would refuse are refused here too.
  objects[0].weight = 1;
  // The pixel count is kept at 1913 × 16 so that the width is the only fault. Once a pixel is
  // missing as well, the image fault is the one reported.
  objects[0].width = 1913;
  objects[0].pixels.resize(1913u * 16u, 7);
  EXPECT_EQ(place_theme_objects(planes, objects, 4, random, nullptr).error(),
            TerrainGenError::InvalidObjectSettings);
  objects[0].pixels.pop_back();
  EXPECT_EQ(place_theme_objects(planes, objects, 4, random, nullptr).error(), TerrainGenError::InvalidImage);
}

TEST(TerrainObjects, StageDrawsInOrderAndNeverPicksWeightZero) {
  IndexedImage colour = landscape_with_floor(400);
  OneBitPlane terrain = empty_plane();
  OneBitPlane second = empty_plane();
  TerrainCellGrid grid = new_cell_grid();
  const ObjectPlanes planes{colour, terrain, second, grid};
  // The values 8 and 9 tell the two otherwise equal objects apart in the finished picture.
  std::vector<ThemeObject> objects{opaque_object(16, 16, 3, 8), opaque_object(16, 16, 3, 9)};
  objects[0].weight = 0;
  TerrainRandom random{99};
  ASSERT_TRUE(place_theme_objects(planes, objects, 100, random, nullptr));
  EXPECT_NE(random.state, 99u);
  EXPECT_EQ(std::count(colour.pixels.begin(), colour.pixels.end(), 8), 0);
  EXPECT_GT(std::count(colour.pixels.begin(), colour.pixels.end(), 9), 0);
  // Each placement makes the object's cells rock for the next ones (no reservation here).
  EXPECT_EQ(std::count(grid.cells.begin(), grid.cells.end(), kCellReserved), 0);

  // The same seed gives the same landscape.
  IndexedImage colour2 = landscape_with_floor(400);
  // A run writes into the picture, the grid and the random state it is given, so the second run
  // needs its own set to start from the same point.
  OneBitPlane terrain2 = empty_plane();
  OneBitPlane second2 = empty_plane();
  TerrainCellGrid grid2 = new_cell_grid();
  TerrainRandom random2{99};
  ASSERT_TRUE(place_theme_objects({colour2, terrain2, second2, grid2}, objects, 100, random2, nullptr));
  EXPECT_EQ(colour2, colour);
  EXPECT_EQ(random2.state, random.state);
}

TEST(TerrainObjects, StageStopsOnCancellation) {
  IndexedImage colour = landscape_with_floor(400);
  OneBitPlane terrain = empty_plane();
  OneBitPlane second = empty_plane();
  TerrainCellGrid grid = new_cell_grid();
  std::vector<ThemeObject> objects{opaque_object(16, 16, 3)};
  TerrainRandom random{5};
  TerrainCancelToken token;
  token.message = "old text";
  token.request_cancel();
  EXPECT_EQ(place_theme_objects({colour, terrain, second, grid}, objects, 50, random, &token).error(),
            TerrainGenError::Cancelled);
  EXPECT_EQ(token.message, std::string(kLoadCancelledMessage));
}

}  // namespace
}  // namespace zk::terrain
