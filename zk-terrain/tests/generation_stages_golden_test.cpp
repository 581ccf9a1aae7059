// Golden digests of the in-memory generation stages: outlines, painting and starting positions for
// fixed inputs must give the same bytes in every build type and on every computer.
#include <gtest/gtest.h>

#include <algorithm>

#include "generation_stage_support.h"
#include "zk/base/bytes.h"
#include "zk/terrain/outline.h"
#include "zk/terrain/paint.h"
#include "zk/terrain/starting_positions.h"
#include "zk/terrain/terrain_objects.h"

namespace zk::terrain {
namespace {

using stage_support::blank_colour_plane;

// One outline request and the hex digest its result must have. The seed and both roughness values
// pass through shape_parameters, while the kind goes straight to generate_outline.
struct OutlineCase {
  std::uint32_t seed;
  std::uint8_t short_roughness;
  std::uint8_t long_roughness;
  std::uint32_t kind;
  const char* digest;
};

// The plane, then the inverted flag, the final seed and every control point.
std::string outline_digest(const IndexedImage& plane, const OutlineResult& result) {
  base::ByteWriter bytes;
  // The little-endian writers fix the byte order, so the host's integer layout can't reach the
  // digest. The order of the fields is part of the golden values: moving one changes every digest
  // in FixedRequests.
  bytes.raw(plane.pixels).u8(result.inverted ? 1 : 0).u32_le(result.seed);
  bytes.u32_le(static_cast<std::uint32_t>(result.control_points.size()));
  for (const CurvePoint& point : result.control_points) bytes.i32_le(point.x).i32_le(point.y);
  return stage_support::digest_hex(bytes.bytes());
}

// The last case repeats the seed and roughness of the third with kind 4 instead of 0, so the pair
// shows that the kind alone changes the digested result.
TEST(TerrainOutlineGolden, FixedRequests) {
  const OutlineCase cases[] = {
      {0, 0, 0, 0, "ec11368d1bd88bf7eb963998cda59829251d15dcc382d5916318383e5c08eebf"},
      {1, 30, 60, 0, "16fb8f3f855df935b87f5c3677eab2cb1a21e187f8ebcde41e2ca05b14319911"},
      {0x1E240, 50, 7, 0, "6ea5e86f463e9c441e5da3dc780fad886e1f51313bceed911faee91ddf4fb89a"},
      {0xDEADBEEF, 100, 100, 0, "31a63a561d3e4d42008cbaa38df72cf28e6c6c93baecdfca009c4953c5e83a94"},
      {6, 0, 100, 0, "ab762a204646677d191c71acd01ad9fb252f47ebd18fac4ae8867e9e48b3a722"},
      {0x1E240, 50, 7, 4, "cde43650b8aaad86f7f5e821a207219ffe5be1879f5edcffa31f17e0ccb6f1bb"},
  };
  for (const OutlineCase& c : cases) {
    // Each case needs a new blank plane, because generate_outline draws into it and refuses one
    // that already holds a set pixel.
    IndexedImage plane = blank_colour_plane();
    const auto result = generate_outline(plane, shape_parameters(c.seed, c.short_roughness, c.long_roughness),
                                         c.kind, nullptr);
    // A failed request has no result to dereference, so the whole test stops here. A digest
    // mismatch on the next line lets the remaining cases run.
    ASSERT_TRUE(result) << c.seed;
    EXPECT_EQ(outline_digest(plane, *result), c.digest) << c.seed << " kind " << c.kind;
  }
}

// The outline of one request, painted, decorated with nothing and given its starting positions.
struct Chain {
  IndexedImage colour = blank_colour_plane();
  OneBitPlane terrain_plane;
  OneBitPlane second_plane;
  TerrainCellGrid grid = new_cell_grid();
  TerrainRandom random;
  std::vector<StartingPosition> positions;
};

// The two seeds are independent: shape_seed fixes the outline, and decoration_seed is the random
// state that placement starts from. The seed left over in the outline's result is not carried on.
Chain run_chain(std::uint32_t shape_seed, std::uint32_t decoration_seed) {
  Chain chain;
  // EXPECT stands here because the ASSERT macros need a function that returns void. A failed stage
  // is recorded and the chain still runs on.
  EXPECT_TRUE(generate_outline(chain.colour, shape_parameters(shape_seed, 40, 70), 0, nullptr));
  EXPECT_TRUE(
      paint_terrain_texture(chain.colour, stage_support::sample_texture(), stage_support::sample_grass()));
  // The plane is derived from the painted colours, so this must follow painting. Both one-bit
  // planes start as equal copies, and placement receives them as separate arguments.
  chain.second_plane = indexed_to_plane(chain.colour);
  chain.terrain_plane = chain.second_plane;
  EXPECT_TRUE(classify_cells(chain.grid, chain.colour, CellRect{}, nullptr));
  chain.random.state = decoration_seed;
  auto positions =
      place_starting_positions(chain.colour, chain.terrain_plane, chain.second_plane, chain.grid,
                               stage_support::sample_grass(), stage_support::sample_bridge(), chain.random);
  EXPECT_TRUE(positions);
  // Without this check a failed placement would be dereferenced. The list then stays empty and the
  // digest is taken over zero positions.
  if (positions) chain.positions = std::move(*positions);
  return chain;
}

// The positions, the final random state and every plane and cell the stage may change.
std::string chain_digest(const Chain& chain) {
  base::ByteWriter bytes;
  bytes.u32_le(static_cast<std::uint32_t>(chain.positions.size()));
  for (const StartingPosition& p : chain.positions) bytes.i32_le(p.x).i32_le(p.y);
  // Hashing the final random state also catches a changed number of random draws when the
  // positions and pixels happen to agree.
  bytes.u32_le(chain.random.state).raw(chain.colour.pixels).raw(chain.terrain_plane.bytes);
  bytes.raw(chain.second_plane.bytes).raw(chain.grid.cells);
  return stage_support::digest_hex(bytes.bytes());
}

TEST(TerrainPaintGolden, PaintedOutline) {
  IndexedImage plane = blank_colour_plane();
  // These are the inputs of the third FixedRequests case. If that case passes and this one fails,
  // the difference arose in painting.
  ASSERT_TRUE(generate_outline(plane, shape_parameters(0x1E240, 50, 7), 0, nullptr));
  ASSERT_TRUE(paint_terrain_texture(plane, stage_support::sample_texture(), stage_support::sample_grass()));
  EXPECT_EQ(stage_support::digest_hex(plane.pixels),
            "6902e845630a7af0850197183b3db4d5a8aa77134e7ea8cb060dc4d7bd871e45");
}

TEST(TerrainStartingPositionsGolden, OutlineToPositions) {
  struct PositionCase {
    std::uint32_t shape_seed;
    std::uint32_t decoration_seed;
    const char* digest;
  };
  // The decoration seeds include both ends of the 32-bit range, 0 and 0xFFFFFFFF.
  const PositionCase cases[] = {
      {0x1E240, 77, "a2a6b3a779f0b5ca622aa981546cdc16354044383adacf05f42e8e4bb6ad3b98"},
      {1, 0xFFFFFFFF, "b3d90a1fe67d4303853bcb08ebb7996db186b9abb5fd4c33bb7166a313d11740"},
      {6, 0, "e345d6f8734c9b3c8b2b446527154af4d6b7865b6e081303e87e5f2932696cda"}};
  for (const PositionCase& c : cases) {
    const Chain chain = run_chain(c.shape_seed, c.decoration_seed);
    EXPECT_EQ(chain_digest(chain), c.digest) << c.shape_seed;
  }
}

TEST(TerrainStartingPositionsGolden, CarvedSolidLandscape) {
  // Solid rock everywhere: the search finds nothing and all 18 places are carved.
  Chain chain;
  // Any non-zero index counts as land here, so one value fills the plane and the outline and
  // painting stages are not needed.
  std::fill(chain.colour.pixels.begin(), chain.colour.pixels.end(), std::uint8_t{7});
  chain.terrain_plane = indexed_to_plane(chain.colour);
  chain.second_plane = chain.terrain_plane;
  ASSERT_TRUE(classify_cells(chain.grid, chain.colour, CellRect{}, nullptr));
  chain.random.state = 0x5EED;
  auto positions =
      place_starting_positions(chain.colour, chain.terrain_plane, chain.second_plane, chain.grid,
                               stage_support::sample_grass(), stage_support::sample_bridge(), chain.random);
  ASSERT_TRUE(positions);
  chain.positions = std::move(*positions);
  // Checked apart from the digest, so that a wrong number of positions is reported as a number and
  // not just as a different hash.
  EXPECT_EQ(chain.positions.size(), 18u);
  EXPECT_EQ(chain_digest(chain), "3191d60509ded11ddd4c42a5a0225c11c5652069cc94fcef476f00a5e2fa1e07");
}

}  // namespace
}  // namespace zk::terrain
