/*
 * Runs place_starting_positions on made-up landscapes and checks both the places it returns and
 * what it leaves in the planes, the cell grid and the random state. A Landscape owns all of that
 * state, and place() changes it in place, so a test copies anything it wants to compare before the
 * call. Places come from two phases: a search for standing room on existing ground, then carving
 * of holes with a bridge floor when the search finds too few. The tests separate the phases by
 * choosing ground that makes the search fail, succeed fully or succeed in part.
 */
#include "zk/terrain/starting_positions.h"

#include <gtest/gtest.h>

#include "generation_stage_support.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/terrain_objects.h"

namespace zk::terrain {
namespace {

using stage_support::blank_bit_plane;
using stage_support::blank_colour_plane;
using stage_support::sample_bridge;
using stage_support::sample_grass;

// A row takes 240 bytes (1920 / 8) and the lowest bit of a byte is its leftmost pixel. For x 10, y
// 1 this reads byte 241, bit 2.
bool bit(const OneBitPlane& plane, std::int32_t x, std::int32_t y) {
  return ((plane.bytes[static_cast<std::size_t>(y) * 240 + static_cast<std::size_t>(x) / 8] >> (x & 7)) &
          1) != 0;
}

std::uint8_t colour_at(const IndexedImage& plane, std::int32_t x, std::int32_t y) {
  return plane.pixels[static_cast<std::size_t>(y) * 1920 + static_cast<std::size_t>(x)];
}

// The distance stays squared so that it can be compared exactly with 16900, which is 130 * 130,
// without a square root.
std::int64_t distance_squared(StartingPosition a, StartingPosition b) {
  const std::int64_t dx = a.x - b.x;
  const std::int64_t dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// A landscape whose colour plane is `value` where `solid` says so, with both planes and the grid
// made from it as the pipeline makes them.
struct Landscape {
  // All five members are changed by place(), so a second call on the same Landscape would start
  // from the planes, grid and random state the first one left.
  IndexedImage colour = blank_colour_plane();
  OneBitPlane terrain_plane = blank_bit_plane();
  OneBitPlane second_plane = blank_bit_plane();
  TerrainCellGrid grid = new_cell_grid();
  TerrainRandom random{0x12345678};

  // Pixels where `solid` is false keep the blank colour. The bit planes and the grid are derived
  // only after the colour plane is complete, since they would otherwise describe a half-filled
  // landscape.
  template <typename Solid>
  explicit Landscape(Solid solid, std::uint8_t value = 7) {
    for (std::int32_t y = 0; y < 696; ++y) {
      for (std::int32_t x = 0; x < 1920; ++x) {
        if (solid(x, y))
          colour.pixels[static_cast<std::size_t>(y) * 1920 + static_cast<std::size_t>(x)] = value;
      }
    }
    terrain_plane = indexed_to_plane(colour);
    // Both planes start out equal; the carving tests later tell them apart, because a floor is set
    // in terrain_plane only.
    second_plane = terrain_plane;
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure
    // here is recorded and the test goes on.
    EXPECT_TRUE(classify_cells(grid, colour, CellRect{}, nullptr));
  }

  // The default grass is a temporary that lives until the full call expression ends, which is long
  // enough because the result is returned by value.
  std::expected<std::vector<StartingPosition>, TerrainGenError> place(
      const IndexedImage& grass = sample_grass(), TerrainCancelToken* token = nullptr) {
    return place_starting_positions(colour, terrain_plane, second_plane, grid, grass, sample_bridge(), random,
                                    token);
  }
};

// Checks the places from index first_carved on. Earlier ones are not held to the carving range,
// but each carved place must still be at least 130 pixels from them, which is why the inner loop
// starts at 0.
void expect_carved_spacing(const std::vector<StartingPosition>& positions, std::size_t first_carved) {
  for (std::size_t i = first_carved; i < positions.size(); ++i) {
    EXPECT_GE(positions[i].x, 65);
    EXPECT_LE(positions[i].x, 1854);
    EXPECT_GE(positions[i].y, 65);
    EXPECT_LE(positions[i].y, 630);
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_GE(distance_squared(positions[i], positions[j]), 16900) << i << " " << j;
  }
}

TEST(StartingPositions, EmptyLandscapeGetsEighteenCarvedPlaces) {
  Landscape land([](std::int32_t, std::int32_t) { return false; });
  const auto positions = land.place();
  ASSERT_TRUE(positions) << static_cast<int>(positions.error());
  ASSERT_EQ(positions->size(), 18u);
  expect_carved_spacing(*positions, 0);
  for (const StartingPosition& p : *positions) {
    // The floor: bridge row 0 lies at py − 5 + 24; its clear end columns stay clear.
    EXPECT_TRUE(bit(land.terrain_plane, p.x, p.y + 19));
    EXPECT_EQ(colour_at(land.colour, p.x, p.y + 19), 200);
    EXPECT_EQ(colour_at(land.colour, p.x, p.y + 21), 201);
    EXPECT_FALSE(bit(land.terrain_plane, p.x - 20, p.y + 19));
    // The floor is ground in terrain_plane but leaves no trace in second_plane.
    EXPECT_FALSE(bit(land.second_plane, p.x, p.y + 19));
    EXPECT_EQ(colour_at(land.colour, p.x, p.y), 0);
  }
  // Nothing else was drawn: every non-zero colour pixel belongs to a floor.
  std::size_t painted = 0;
  for (const std::uint8_t pixel : land.colour.pixels) painted += pixel != 0 ? 1 : 0;
  // Each floor paints 36 columns in 10 rows. Places at least 130 apart cannot have overlapping
  // floors, so the total is exactly 18 * 360 = 6480.
  EXPECT_EQ(painted, 18u * 36u * 10u);
}

TEST(StartingPositions, SolidLandscapeIsCarvedWithRimsAndFloors) {
  Landscape land([](std::int32_t, std::int32_t) { return true; });
  const IndexedImage grass = sample_grass();
  // The expected rim colour is the grass pixel at index 128.
  const std::uint8_t rim = grass.pixels[128];
  const auto positions = land.place(grass);
  ASSERT_TRUE(positions);
  ASSERT_EQ(positions->size(), 18u);
  expect_carved_spacing(*positions, 0);
  for (const StartingPosition& p : *positions) {
    // The hole: air inside radius 50, except the floor.
    EXPECT_EQ(colour_at(land.colour, p.x, p.y - 30), 0);
    EXPECT_FALSE(bit(land.terrain_plane, p.x, p.y - 30));
    EXPECT_FALSE(bit(land.second_plane, p.x, p.y - 30));
    EXPECT_FALSE(bit(land.second_plane, p.x, p.y + 19));
    EXPECT_TRUE(bit(land.terrain_plane, p.x, p.y + 19));
    // The rim between radius 50 and 55 takes the rim colour, and the rock beyond it stays.
    EXPECT_EQ(colour_at(land.colour, p.x, p.y - 52), rim);
    EXPECT_TRUE(bit(land.terrain_plane, p.x, p.y - 52));
    // Row p.y - 60 exists because p.y is at least 65. No neighbour can have cut it either: another
    // centre is at least 130 - 60 = 70 away, outside its rim radius of 55.
    EXPECT_EQ(colour_at(land.colour, p.x, p.y - 60), 7);
  }
}

TEST(StartingPositions, NarrowGrassGivesAnEmptyRim) {
  Landscape land([](std::int32_t, std::int32_t) { return true; });
  const auto positions = land.place(sample_grass(128, 20));
  ASSERT_TRUE(positions);
  const StartingPosition p = positions->front();
  EXPECT_EQ(colour_at(land.colour, p.x, p.y - 52), 0);
  // The rim is still ground in the bit plane although its colour is 0, so colour alone does not
  // tell ground from air here.
  EXPECT_TRUE(bit(land.terrain_plane, p.x, p.y - 52));
}

TEST(StartingPositions, LedgesFillAllThirtyTwoBySearch) {
  // Four ledges, 16 rows thick, leave room for more than 32 places: every place is found standing
  // on one, 16 pixels below the row that passed and with the ground pixel 43 rows under that row.
  Landscape land([](std::int32_t, std::int32_t y) { return y >= 152 && (y - 152) % 144 < 16; });
  const std::vector<std::uint8_t> colour_before = land.colour.pixels;
  const auto positions = land.place();
  ASSERT_TRUE(positions);
  ASSERT_EQ(positions->size(), 32u);
  for (const StartingPosition& p : *positions) {
    EXPECT_GE(p.x, 31);
    EXPECT_LE(p.x, 1888);
    // Undoes the 16 pixel offset to get back the row that passed. A place at y 125 comes from row
    // 109, whose ground pixel is at 109 + 43 = 152, the top of the first ledge.
    const std::int32_t y = p.y - 16;
    EXPECT_TRUE(bit(land.terrain_plane, p.x, y + 43));
    // Cells are 8 pixels wide and high, and the reserved one is looked up from the row that
    // passed, not from the place's own y.
    EXPECT_EQ(land.grid.at(p.x / 8, y / 8), kReservedCell);
  }
  // No carving: the planes are untouched.
  EXPECT_EQ(land.colour.pixels, colour_before);
}

TEST(StartingPositions, FewFoundPlacesAreCompletedByCarving) {
  // Ground only under x 200 ..= 500: the search finds a few places there (at y 557 ..= 568, so
  // positions at 573 ..= 584), carving adds the rest.
  Landscape land([](std::int32_t x, std::int32_t y) { return y >= 600 && x >= 200 && x <= 500; });
  const auto positions = land.place();
  ASSERT_TRUE(positions);
  ASSERT_EQ(positions->size(), 18u);
  // Found places come before carved ones in the result, so the length of the leading run is the
  // index from which the carving rules are checked.
  std::size_t found = 0;
  while (found < positions->size() && (*positions)[found].y >= 573 && (*positions)[found].y <= 584) ++found;
  EXPECT_GE(found, 1u);
  EXPECT_LT(found, 18u);
  expect_carved_spacing(*positions, found);
}

TEST(StartingPositions, SameInputsSameResult) {
  // The ground has a sawtooth surface, its first solid row running from 301 to 397 every 97
  // columns, which gives the search uneven footing.
  const auto solid = [](std::int32_t x, std::int32_t y) { return y > 300 + (x % 97); };
  Landscape first(solid);
  Landscape second(solid);
  const auto a = first.place();
  const auto b = second.place();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(first.random.state, second.random.state);
  EXPECT_EQ(first.colour, second.colour);
  EXPECT_EQ(first.terrain_plane, second.terrain_plane);
  EXPECT_EQ(first.grid, second.grid);
}

TEST(StartingPositions, EveryAttemptTakesTwoSteps) {
  // An empty landscape: 500 failed search attempts, then carving attempts until 18 places exist.
  Landscape land([](std::int32_t, std::int32_t) { return false; });
  const std::uint32_t start = land.random.state;
  const auto positions = land.place();
  ASSERT_TRUE(positions);
  TerrainRandom replay{start};
  // The 500 failed searches take two draws each, hence 1000. Their values do not matter, only that
  // the state moves on.
  for (int i = 0; i < 1000; ++i) (void)replay.draw_high();
  std::size_t made = 0;
  std::vector<StartingPosition> expected;
  while (made < 18) {
    // x is drawn before y, and both use the low half of the state. A draw of 62303 gives x 62303 %
    // 1790 + 65 = 1508.
    const auto px = static_cast<std::int32_t>(replay.draw_low() % 1790) + 65;
    const auto py = static_cast<std::int32_t>(replay.draw_low() % 566) + 65;
    bool close = false;
    for (const StartingPosition& p : expected) close = close || distance_squared(p, {px, py}) < 16900;
    // A refused attempt has already spent its two draws, so the closeness check has to come after
    // both.
    if (close) continue;
    expected.push_back({px, py});
    ++made;
  }
  EXPECT_EQ(*positions, expected);
  // Equal states show that drawing the holes and floors takes no random numbers of its own.
  EXPECT_EQ(land.random.state, replay.state);
}

TEST(StartingPositions, CancelBeforeTheFirstAttemptDrawsNothing) {
  Landscape land([](std::int32_t, std::int32_t) { return false; });
  TerrainCancelToken token;
  token.request_cancel();
  const auto positions = land.place(sample_grass(), &token);
  ASSERT_FALSE(positions);
  EXPECT_EQ(positions.error(), TerrainGenError::Cancelled);
  // The state is still the seed of Landscape, so the token is looked at before the first draw.
  EXPECT_EQ(land.random.state, 0x12345678u);
  EXPECT_EQ(token.message, std::string(kLoadCancelledMessage));
}

TEST(StartingPositions, InvalidPlanesAndBridge) {
  Landscape land([](std::int32_t, std::int32_t) { return false; });
  OneBitPlane short_plane = blank_bit_plane();
  // One missing byte is enough for the plane to be refused.
  short_plane.bytes.pop_back();
  EXPECT_EQ(place_starting_positions(land.colour, short_plane, land.second_plane, land.grid, sample_grass(),
                                     sample_bridge(), land.random)
                .error(),
            TerrainGenError::InvalidImage);
  TerrainCellGrid small_grid;
  small_grid.cells.resize(100);
  EXPECT_EQ(place_starting_positions(land.colour, land.terrain_plane, land.second_plane, small_grid,
                                     sample_grass(), sample_bridge(), land.random)
                .error(),
            TerrainGenError::InvalidImage);
  // The bridge is only used when carving: a broken one fails the first floor.
  IndexedImage broken = sample_bridge();
  broken.pixels.resize(10);
  // The empty landscape matters here: no search can succeed, so carving, and with it the bridge,
  // is reached.
  EXPECT_EQ(place_starting_positions(land.colour, land.terrain_plane, land.second_plane, land.grid,
                                     sample_grass(), broken, land.random)
                .error(),
            TerrainGenError::InvalidImage);
}

}  // namespace
}  // namespace zk::terrain
