/*
 * Checks the arithmetic and pixel routines of terrain generation against values worked out by hand
 * or by a second, simpler calculation made in the test. Routines that can fail give back either a
 * value or a `TerrainGenError`, and the tests read whichever side they expect. The drawing and
 * palette routines change the buffer passed to them, so a test calls them and then inspects that
 * buffer, and a later call in the same test works on what the earlier one left. Tests share no
 * state, and generated inputs start from fixed seeds.
 */
#include "zk/terrain/terrain_math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace zk::terrain {
namespace {

TEST(TerrainGenErrorText, CodesAndOtherBytes) {
  EXPECT_EQ(terrain_gen_error_text(TerrainGenError::InvalidImage),
            "Terrain image dimensions or pixels are invalid.");
  EXPECT_EQ(terrain_gen_error_text(TerrainGenError::CurveComplexity),
            "Terrain shape exceeds the supported curve complexity. Choose another seed or roughness.");
  EXPECT_EQ(terrain_gen_error_message(TerrainGenError::Cancelled), "Terrain generation cancelled.");
  // Success is a step's value, not a code: a byte outside the codes has no text.
  EXPECT_TRUE(terrain_gen_error_text(static_cast<TerrainGenError>(255)).empty());
  // Pins the numeric value of a code, so that renumbering the list shows up here.
  EXPECT_EQ(static_cast<int>(TerrainGenError::StartingPositions), 8);
}

TEST(CheckedBuffers, IndexedImageBounds) {
  // 2048 × 2048 is 4194304 pixels and is accepted. One more row is refused although its buffer has
  // the matching length, so the dimensions are what fails. The last case has 8 pixels where 3 × 3
  // needs 9.
  EXPECT_TRUE(checked_indexed_image(2048, 2048, std::vector<std::uint8_t>(4194304)));
  EXPECT_EQ(checked_indexed_image(2048, 2049, std::vector<std::uint8_t>(2048u * 2049u)).error(),
            TerrainGenError::InvalidImage);
  EXPECT_EQ(checked_indexed_image(0, 5, {}).error(), TerrainGenError::InvalidImage);
  EXPECT_EQ(checked_indexed_image(3, 3, std::vector<std::uint8_t>(8)).error(), TerrainGenError::InvalidImage);
}

TEST(CheckedBuffers, PlaneBounds) {
  // A row of 9 pixels needs 2 whole bytes, so two rows need 4. The widest case has 8192 bytes a
  // row and a buffer of exactly 513 rows, so its refusal is about size and not about a wrong
  // length.
  EXPECT_TRUE(checked_plane(9, 2, std::vector<std::uint8_t>(4)));
  EXPECT_EQ(checked_plane(9, 2, std::vector<std::uint8_t>(3)).error(), TerrainGenError::InvalidImage);
  EXPECT_EQ(checked_plane(9, 0, {}).error(), TerrainGenError::InvalidImage);
  EXPECT_EQ(checked_plane(65535, 513, std::vector<std::uint8_t>(8192u * 513u)).error(),
            TerrainGenError::InvalidImage);
}

TEST(CheckedBuffers, IndexedToPlaneAndBits) {
  // Non-zero pixels sit at columns 1 and 8 of the first row. The lowest bit is the leftmost pixel,
  // so they become bit 1 of byte 0 (0x02) and bit 0 of byte 1 (0x01).
  const IndexedImage image{{0, 3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 2};
  OneBitPlane plane = indexed_to_plane(image);
  EXPECT_EQ(plane.bytes, (std::vector<std::uint8_t>{0x02, 0x01, 0x00, 0x00}));
  // Row 1 starts at byte 2, so column 8 lands in byte 3, bit 0. Column 9 would still fit in that
  // byte, but it is past the width and must leave the padding bits alone.
  set_plane_bit(plane, 8, 1, true);
  set_plane_bit(plane, 9, 1, true);   // outside: nothing
  set_plane_bit(plane, -1, 0, true);  // outside: nothing
  set_plane_bit(plane, 1, 0, false);
  EXPECT_EQ(plane.bytes, (std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0x01}));
}

// The packed plane against a pixel-by-pixel packing, for rows that end inside a byte and for every
// kind of non-zero value (low bits only, the top bit only, both).
TEST(CheckedBuffers, IndexedToPlaneMatchesPixelByPixelPacking) {
  // 21 pixels take 3 bytes with 5 bits used in the last one; 8 and 64 end exactly on a byte, and 1
  // uses a single bit.
  for (const std::uint16_t width :
       {std::uint16_t{1}, std::uint16_t{8}, std::uint16_t{21}, std::uint16_t{64}}) {
    IndexedImage image{std::vector<std::uint8_t>(std::size_t{width} * 5), width, 5};
    std::uint32_t state = 12345;
    for (std::uint8_t& pixel : image.pixels) {
      state = state * 1664525u + 1013904223u;
      constexpr std::array<std::uint8_t, 6> kValues = {0, 0, 1, 0x7F, 0x80, 0xFF};
      // The low bits of this kind of generator repeat after a few steps, so the choice is made
      // from bit 16 upwards.
      pixel = kValues[(state >> 16) % kValues.size()];
    }
    const std::size_t row = plane_row_bytes(width);
    std::vector<std::uint8_t> expected(row * 5, 0);
    for (std::size_t y = 0; y < 5; ++y) {
      for (std::size_t x = 0; x < width; ++x) {
        // Column 10, for example, goes to byte 1, bit 2. The padding bits of a row stay zero in
        // the expected bytes, so the packing has to leave them zero too.
        if (image.pixels[y * width + x] != 0)
          expected[y * row + x / 8] |= static_cast<std::uint8_t>(1u << (x & 7));
      }
    }
    EXPECT_EQ(indexed_to_plane(image).bytes, expected) << width;
  }
}

TEST(ShapeParametersTest, DerivedValues) {
  const ShapeParameters low = shape_parameters(7, 0, 100);
  EXPECT_EQ(low.first_scale, 32768);
  EXPECT_EQ(low.second_scale, 163840);
  // Three steps of the same generator from seed 7, each wrapping at 32 bits. The first gives
  // 1025555898, whose low 16 bits are 48570, so the third scale is 65536 + 48570 = 114106.
  const std::uint32_t s1 = 7u * 1664525u + 1013904223u;
  const std::uint32_t s2 = s1 * 1664525u + 1013904223u;
  const std::uint32_t s3 = s2 * 1664525u + 1013904223u;
  EXPECT_EQ(low.seed_hash, s3);
  EXPECT_EQ(low.third_scale, static_cast<std::int32_t>(65536 + (s1 & 0xFFFF)));
  EXPECT_EQ(low.fourth_scale, static_cast<std::int32_t>(65536 + ((s2 >> 1) & 0x7FFF)));
  // Three bits of the last hash are joined with 8, which gives 8 to 15 here; the other settings
  // below must give a variant under 8.
  EXPECT_EQ(low.variant, static_cast<std::int32_t>(((s3 >> 16) & 7) | 8));
  EXPECT_LT(shape_parameters(8, 50, 50).variant, 8);
}

TEST(UnitVector, WorkedExamples) {
  // Directions are scaled so that 65536 is one, and fractions are dropped: 3 × 65536 / 5 is
  // 39321.6 and gives 39321. The zero vector has no direction and gives zeros instead of a
  // division by zero.
  EXPECT_EQ(*terrain_unit_vector(3, 4, 53), (FixedDirection{39321, 52428, 5}));
  EXPECT_EQ(*terrain_unit_vector(-7, 0, 53), (FixedDirection{-65536, 0, 7}));
  EXPECT_EQ(*terrain_unit_vector(0, 0, 53), (FixedDirection{0, 0, 0}));
}

// The emulation must equal IEEE double arithmetic for 53 bits; the test compares with the hardware.
TEST(UnitVector, AgreesWithDoublePrecision) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
  std::uniform_int_distribution<std::int32_t> small(-5000000, 5000000);
  for (int i = 0; i < 20000; ++i) {
    // The right shifts spread the values over many magnitudes, and the differing 2 and 3 pair
    // small and wide values in all four ways.
    const std::int32_t x = i % 2 == 0 ? small(random) : any(random) >> (i % 17);
    const std::int32_t y = i % 3 == 0 ? small(random) : any(random) >> (i % 13);
    const double dx = x;
    const double dy = y;
    // Storing through a volatile rounds the sum to a double, so extra precision held in a register
    // cannot reach the square root.
    const volatile double sum = dx * dx + dy * dy;
    const double len = std::sqrt(sum);
    const auto result = terrain_unit_vector(x, y, 53);
    // 2 to the 31 is the first length that does not fit in a signed 32-bit integer, so a refusal
    // is expected and there is nothing more to compare.
    if (len >= 2147483648.0) {
      EXPECT_FALSE(result) << x << ", " << y;
      continue;
    }
    ASSERT_TRUE(result) << x << ", " << y;
    EXPECT_EQ(result->length, static_cast<std::int32_t>(len)) << x << ", " << y;
    // At length zero the divisions below would be 0 / 0, and converting that result to an integer
    // is undefined.
    if (len == 0) continue;
    // Multiplying by 65536 is exact in a double, so the division is the one step that rounds
    // before the fraction is dropped.
    const volatile double ux = dx * 65536.0;
    const volatile double uy = dy * 65536.0;
    EXPECT_EQ(result->unit_x, static_cast<std::int32_t>(ux / len)) << x << ", " << y;
    EXPECT_EQ(result->unit_y, static_cast<std::int32_t>(uy / len)) << x << ", " << y;
  }
}

TEST(UnitVector, LengthAtTwoToThe31IsRefused) {
  EXPECT_EQ(terrain_unit_vector(std::numeric_limits<std::int32_t>::min(), 0, 53).error(),
            TerrainGenError::CoordinateRange);
  EXPECT_TRUE(terrain_unit_vector(std::numeric_limits<std::int32_t>::max(), 0, 53));
}

TEST(BSpline, Weights) {
  const std::vector<CurvePoint> points = {{600000, -60000}, {1, 2}, {3, 4}, {5, 6}};
  // The second argument limits how many points count. With 0 the result is the origin; with 1 just
  // the first point adds its weight of one sixth, so 600000 becomes 100000.
  EXPECT_EQ(bspline_point(points, 0, 1234), (CurvePoint{0, 0}));
  EXPECT_EQ(bspline_point(points, 1, 0), (CurvePoint{100000, -10000}));
  // At t = 0 the uniform cubic B-spline is (P0 + 4 P1 + P2) / 6.
  const std::vector<CurvePoint> line = {{0, 0}, {6 << 16, 0}, {12 << 16, 0}, {18 << 16, 0}};
  EXPECT_EQ(bspline_point(line, 4, 0), (CurvePoint{6 << 16, 0}));
  // At t = 65536, which is one, the weights move on by a point: (6 + 4 × 12 + 18) / 6 = 12.
  EXPECT_EQ(bspline_point(line, 4, 65536), (CurvePoint{12 << 16, 0}));
}

TEST(CurvePoints, BoundedList) {
  // The limit is 2048 points: the first push fills the list, and the second is refused and leaves
  // the size unchanged.
  std::vector<CurvePoint> points(2047);
  EXPECT_TRUE(push_curve_point(points, {1, 1}));
  EXPECT_EQ(push_curve_point(points, {1, 1}).error(), TerrainGenError::CurveComplexity);
  EXPECT_EQ(points.size(), 2048u);
}

TEST(WalkLine, DrawsTenPixels) {
  IndexedImage image{std::vector<std::uint8_t>(16 * 4, 0), 16, 4};
  // 256 units make a pixel, so 2560 is ten pixels. The walk covers columns 0 to 9 and leaves out
  // the end pixel; the second call draws nothing and adds up the ten fives just drawn.
  EXPECT_EQ(walk_line(image, {0, 0}, {2560, 0}, true, 5), 0u);
  for (std::size_t x = 0; x < 16; ++x) EXPECT_EQ(image.pixels[x], x < 10 ? 5 : 0) << x;
  EXPECT_EQ(walk_line(image, {0, 0}, {2560, 0}, false, 0), 50u);
  // Equal pixels at both ends draw nothing.
  EXPECT_EQ(walk_line(image, {0, 0}, {100, 0}, false, 0), 0u);
}

TEST(WalkLine, SumAddsTheNeighbourWhereTheMinorIndexSteps) {
  IndexedImage image{std::vector<std::uint8_t>(8 * 8, 1), 8, 8};
  // A diagonal steps its minor index on every pixel: each of the 4 pixels adds itself and a neighbour.
  EXPECT_EQ(walk_line(image, {0, 0}, {1024, 1024}, false, 0), 8u);
  IndexedImage steep{std::vector<std::uint8_t>(8 * 8, 0), 8, 8};
  // One pixel across and six down: rows lead this time, and 1536 / 256 = 6 pixels are drawn.
  // Drawing adds no neighbour where the column steps, unlike the sum above.
  walk_line(steep, {0, 0}, {256, 1536}, true, 1);
  std::size_t drawn = 0;
  for (const std::uint8_t p : steep.pixels) drawn += p;
  EXPECT_EQ(drawn, 6u);
  EXPECT_EQ(steep.pixels[0], 1);
}

TEST(ToggleEdge, TwiceRestoresAndTopRowsUseRowZero) {
  IndexedImage image{std::vector<std::uint8_t>(16 * 16, 0), 16, 16};
  toggle_edge_pixels(image, {3000, 2000}, {0, 0});
  const auto once = image.pixels;
  // Without this check a routine that does nothing would pass the test for restoring the image.
  EXPECT_NE(std::count(once.begin(), once.end(), 1), 0);
  // The ends are swapped, so an edge must toggle the same pixels whichever way it is walked.
  toggle_edge_pixels(image, {0, 0}, {3000, 2000});
  EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint8_t p) { return p == 0; }));
  IndexedImage top{std::vector<std::uint8_t>(8 * 4, 0), 8, 4};
  // The edge lies above the image, and its 2048 units span all 8 columns; each toggles its pixel
  // in row 0 once.
  toggle_edge_pixels(top, {0, -5000}, {2048, -5000});
  for (std::size_t x = 0; x < 8; ++x) EXPECT_EQ(top.pixels[x], 1) << x;
}

TEST(Palette, CompactsUsedIndices) {
  std::array<std::uint8_t, 768> palette{};
  for (std::size_t i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<std::uint8_t>(i);
    palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
    palette[3 * i + 2] = 9;
  }
  std::vector<std::uint8_t> pixels = {0, 7, 3, 7};
  // Indices 3 and 7 are used, so in rising order they become 1 and 2. Index 0 stays 0 and gets no
  // entry: the compacted palette starts with the colour of index 1.
  const auto compacted = compact_palette(pixels, palette);
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0, 2, 1, 2}));
  EXPECT_EQ(compacted, (std::vector<std::uint8_t>{3, 252, 9, 7, 248, 9}));
}

// Long runs of air are skipped, the tail after the last whole group of eight is renumbered, and a
// plane whose used indices are already 1..n keeps its pixels.
TEST(Palette, CompactsAcrossAirRunsAndTails) {
  std::array<std::uint8_t, 768> palette{};
  for (std::size_t i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i * 5);
  // 43 pixels are five groups of eight and a tail of three. Index 200 occurs both in a group and
  // in the tail, and must get the same new number, 3, in both.
  std::vector<std::uint8_t> pixels(43, 0);
  pixels[9] = 200;
  pixels[17] = 4;
  pixels[42] = 200;
  pixels[41] = 9;
  const auto compacted = compact_palette(pixels, palette);
  std::vector<std::uint8_t> expected(43, 0);
  expected[9] = 3;
  expected[17] = 1;
  expected[42] = 3;
  expected[41] = 2;
  EXPECT_EQ(pixels, expected);
  ASSERT_EQ(compacted.size(), 9u);
  // The third entry starts at byte 6 and must hold old colour 200, which starts at 3 × 200 = 600.
  EXPECT_EQ(compacted[6], palette[600]);

  std::vector<std::uint8_t> dense = {0, 1, 2, 0, 2, 1, 0, 0, 3, 3, 0};
  const std::vector<std::uint8_t> before = dense;
  EXPECT_EQ(compact_palette(dense, palette).size(), 9u);
  EXPECT_EQ(dense, before);
}

TEST(RoundStamps, DiscAndRing) {
  EXPECT_EQ(integer_sqrt(0), 0u);
  // Roots are rounded down. The largest input must give 65535, since 65536 squared no longer fits
  // in 32 bits.
  EXPECT_EQ(integer_sqrt(24), 4u);
  EXPECT_EQ(integer_sqrt(25), 5u);
  EXPECT_EQ(integer_sqrt(0xFFFFFFFFu), 65535u);
  const RoundStamps stamps = build_round_stamps();
  // 111 rows of 14 bytes each, centred on column and row 55.
  ASSERT_EQ(stamps.disc.bytes.size(), 1554u);
  const auto bit = [](const OneBitPlane& plane, int x, int y) {
    return (plane.bytes[static_cast<std::size_t>(y) * 14 + static_cast<std::size_t>(x) / 8] >> (x & 7)) & 1;
  };
  EXPECT_EQ(bit(stamps.disc, 55, 55), 1);
  // Row 55: q = isqrt(50 × 51) = 50, so columns 6 to 104.
  EXPECT_EQ(bit(stamps.disc, 6, 55), 1);
  EXPECT_EQ(bit(stamps.disc, 5, 55), 0);
  EXPECT_EQ(bit(stamps.disc, 104, 55), 1);
  EXPECT_EQ(bit(stamps.disc, 105, 55), 0);
  // The ring begins where the disc ends: on this row column 5 belongs to the ring and column 6 to
  // the disc, with no overlap, and column 0 is outside both.
  EXPECT_EQ(bit(stamps.ring, 55, 55), 0);
  EXPECT_EQ(bit(stamps.ring, 1, 55), 1);
  EXPECT_EQ(bit(stamps.ring, 5, 55), 1);
  EXPECT_EQ(bit(stamps.ring, 6, 55), 0);
  EXPECT_EQ(bit(stamps.ring, 0, 55), 0);
}

}  // namespace
}  // namespace zk::terrain
