/*
 * Tests the outline generator from its parts to the whole: the template polygons, the shape
 * parameters derived from a seed, the recursive splitting of one edge and the finished plane.
 * Splitting works on 16.16 fixed-point coordinates, appends control points to a list and draws
 * into the same plane that it examines for collisions. That shared plane is why generation must
 * start from a blank one. The whole-outline tests then check land and air at chosen pixels, the
 * control points, the final seed, the thumbnail variant, cancellation and repeatability.
 */
#include "zk/terrain/outline.h"

#include <gtest/gtest.h>

#include "generation_stage_support.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/terrain_random.h"

namespace zk::terrain {
namespace {

using stage_support::blank_colour_plane;

// Converts whole pixels to 16.16 fixed point, so 100 becomes 6553600. Values outside -32768 to
// 32767 would overflow the 32-bit product.
constexpr CurvePoint fixed(std::int32_t x, std::int32_t y) {
  return {x * 65536, y * 65536};
}

// Uses the plane's own width for the row step, so it serves the full plane and the smaller
// thumbnail alike.
std::uint8_t at(const IndexedImage& plane, std::size_t x, std::size_t y) {
  return plane.pixels[y * plane.width + x];
}

struct Outline {
  IndexedImage plane;
  OutlineResult result;
};

Outline build(std::uint32_t seed, std::uint8_t short_roughness, std::uint8_t long_roughness,
              std::uint32_t kind = 0) {
  Outline outline{blank_colour_plane(), {}};
  auto result =
      generate_outline(outline.plane, shape_parameters(seed, short_roughness, long_roughness), kind, nullptr);
  // A failure is recorded without ending the calling test, which then receives an empty result
  // with no control points. Callers that index the points check their number first.
  EXPECT_TRUE(result) << static_cast<int>(result.error());
  if (result) outline.result = std::move(*result);
  return outline;
}

TEST(OutlineTemplates, RowsAndSharedPolygons) {
  EXPECT_EQ(outline_template(0).size(), 4u);
  EXPECT_EQ(outline_template(3).size(), 8u);
  // Template points may lie just outside the plane: 696 is one past the last row, 695, and x =
  // -120 below is left of the first column.
  EXPECT_EQ(outline_template(3)[3], (CurvePoint{720, 696}));
  EXPECT_EQ(outline_template(6).size(), 12u);
  // Rows 3 and 5 hold the same zigzag polygon.
  EXPECT_EQ(outline_template(6).data(), outline_template(11).data());
  EXPECT_EQ(outline_template(15)[0], (CurvePoint{-120, 43}));
  // Valid indices end at 15; one past them gives an empty polygon.
  EXPECT_TRUE(outline_template(16).empty());
}

TEST(OutlineShapes, SeedsSelectShapesAndScales) {
  const ShapeParameters open = shape_parameters(0, 0, 0);
  EXPECT_EQ(open.variant, 4);
  // In 16.16, 32768 is 0.5 and 163840 is 2.5: the scales for roughness 0 and 100.
  EXPECT_EQ(open.first_scale, 32768);
  EXPECT_EQ(open.second_scale, 32768);
  const ShapeParameters cave = shape_parameters(1, 100, 100);
  EXPECT_EQ(cave.variant, 14);
  EXPECT_EQ(cave.first_scale, 163840);
  EXPECT_EQ(cave.second_scale, 163840);
  for (const ShapeParameters& p : {open, cave}) {
    // The remaining two scales vary with the seed, so only their half-open ranges are checked: 1.0
    // up to 2.0, and 1.0 up to 1.5.
    EXPECT_GE(p.third_scale, 0x10000);
    EXPECT_LT(p.third_scale, 0x20000);
    EXPECT_GE(p.fourth_scale, 0x10000);
    EXPECT_LT(p.fourth_scale, 0x18000);
  }
}

SubdivisionContext context_for(IndexedImage& plane, std::vector<CurvePoint>& points,
                               TerrainCancelToken* token = nullptr) {
  // The context holds pointers to the caller's plane, list and token, which must outlive it. Each
  // of the four factors is 1.0, so they leave the displacement unscaled.
  return SubdivisionContext{&plane, &points, token, 0x10000, 0x10000, 0x10000, 0x10000};
}

TEST(OutlineSubdivision, ShortSegmentGoesStraightToTheList) {
  IndexedImage plane = blank_colour_plane();
  std::vector<CurvePoint> points;
  SubdivisionContext context = context_for(plane, points);
  ASSERT_TRUE(subdivide_segment(context, fixed(100, 100), fixed(163, 100), 12345, 0));
  // Only the start of the 63-pixel segment is stored. Its end is the start of the next segment,
  // and storing both would duplicate every joint.
  EXPECT_EQ(points, (std::vector<CurvePoint>{fixed(100, 100)}));
  EXPECT_EQ(plane, blank_colour_plane());
}

TEST(OutlineSubdivision, MidpointMovesAlongThePerpendicular) {
  // A 100-pixel edge splits once: with unit roughness and scales, L = 100.0 and u = 0x1000 move the
  // midpoint down by 100 × 4096 / 65536 = 6.25 pixels.
  IndexedImage plane = blank_colour_plane();
  std::vector<CurvePoint> points;
  SubdivisionContext context = context_for(plane, points);
  ASSERT_TRUE(subdivide_segment(context, fixed(500, 300), fixed(600, 300), 0x9000, 0));
  // The moved midpoint leaves two halves of about 50.4 pixels, shorter than the 63 that already
  // goes unsplit, so recursion stops after one level with two start points.
  EXPECT_EQ(points, (std::vector<CurvePoint>{fixed(500, 300), {550 * 65536, 300 * 65536 + 409600}}));
  // Both halves are drawn into the plane as the outline so far.
  EXPECT_EQ(at(plane, 500, 300), 1);
  // The midpoint's y of 306.25 is drawn in row 306.
  EXPECT_EQ(at(plane, 550, 306), 1);
}

TEST(OutlineSubdivision, CandidateTouchingTheOutlineKeepsThePlainMidpoint) {
  IndexedImage plane = blank_colour_plane();
  // An outline pixel right under the displaced midpoint blocks the displacement.
  plane.pixels[306u * kOutlineWidth + 550] = 1;
  std::vector<CurvePoint> points;
  SubdivisionContext context = context_for(plane, points);
  // The same edge and seed as in the previous test, so the one blocking pixel is the only cause of
  // the different midpoint.
  ASSERT_TRUE(subdivide_segment(context, fixed(500, 300), fixed(600, 300), 0x9000, 0));
  EXPECT_EQ(points, (std::vector<CurvePoint>{fixed(500, 300), fixed(550, 300)}));
}

TEST(OutlineSubdivision, MidpointNearTheBorderIsNotDisplaced) {
  IndexedImage plane = blank_colour_plane();
  std::vector<CurvePoint> points;
  SubdivisionContext context = context_for(plane, points);
  ASSERT_TRUE(subdivide_segment(context, fixed(500, 10), fixed(600, 10), 0x9000, 0));
  // The edge is still split, hence two points, but the second keeps y = 10.
  EXPECT_EQ(points, (std::vector<CurvePoint>{fixed(500, 10), fixed(550, 10)}));
}

TEST(OutlineSubdivision, LimitsAndCancellation) {
  IndexedImage plane = blank_colour_plane();
  std::vector<CurvePoint> points;
  SubdivisionContext context = context_for(plane, points);
  // A 500-pixel edge has to be split, and at this depth no further level is allowed. The result is
  // an error, not a coarser curve.
  EXPECT_EQ(subdivide_segment(context, fixed(0, 0), fixed(500, 0), 1, kMaxSubdivisionDepth - 1).error(),
            TerrainGenError::CurveComplexity);

  // The list is filled to its limit beforehand, so even a 10-pixel segment that needs no split
  // fails, and the size check shows that nothing was appended.
  std::vector<CurvePoint> full(kMaxCurvePoints);
  SubdivisionContext full_context = context_for(plane, full);
  EXPECT_EQ(subdivide_segment(full_context, fixed(0, 0), fixed(10, 0), 1, 0).error(),
            TerrainGenError::CurveComplexity);
  EXPECT_EQ(full.size(), kMaxCurvePoints);

  // A length of 2^31 or more does not fit the 16.16 length.
  EXPECT_EQ(subdivide_segment(context, {0, 0}, {2147483647, 2147483647}, 1, 0).error(),
            TerrainGenError::CoordinateRange);

  TerrainCancelToken token;
  token.request_cancel();
  SubdivisionContext cancelled = context_for(plane, points, &token);
  EXPECT_EQ(subdivide_segment(cancelled, fixed(0, 0), fixed(10, 0), 1, 0).error(),
            TerrainGenError::Cancelled);
  // Subdivision itself writes the message into the token, so a cancellation noticed deep in the
  // recursion is already explained to the caller.
  EXPECT_EQ(token.message, std::string(kLoadCancelledMessage));
}

TEST(OutlineGeneration, OpenPlateauHasAirAboveLandAndFourEndCopies) {
  const Outline outline = build(0, 50, 50);
  EXPECT_FALSE(outline.result.inverted);
  for (std::size_t x = 0; x < kOutlineWidth; x += 97) EXPECT_EQ(at(outline.plane, x, 0), 0) << x;
  EXPECT_EQ(at(outline.plane, 960, 695), 1);
  EXPECT_EQ(at(outline.plane, 960, 200), 0);
  // Outside the template's ends the field is air down to the bottom.
  EXPECT_EQ(at(outline.plane, 40, 695), 0);
  // Filling must leave only air (0) and land (1), with no working value behind.
  for (const std::uint8_t pixel : outline.plane.pixels) ASSERT_LE(pixel, 1);

  const auto& points = outline.result.control_points;
  // With eight or more points, the four copies at each end cannot overlap.
  ASSERT_GE(points.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(points[i], fixed(120, 695));
    EXPECT_EQ(points[points.size() - 1 - i], fixed(1800, 695));
  }
  // Three edges, one seed step each from the shape parameters' seed.
  const std::uint32_t s = shape_parameters(0, 50, 50).seed_hash;
  // The seed advances once per template edge, however often that edge is split, so three steps
  // from the hash must give the final value.
  EXPECT_EQ(outline.result.seed, TerrainRandom::step3(s));
}

TEST(OutlineGeneration, InvertedCaveIsSolidAlongTheTop) {
  const Outline outline = build(1, 30, 60);
  EXPECT_TRUE(outline.result.inverted);
  for (std::size_t x = 0; x < kOutlineWidth; ++x) ASSERT_EQ(at(outline.plane, x, 0), 1) << x;
  std::size_t air = 0;
  for (const std::uint8_t pixel : outline.plane.pixels) air += pixel == 0 ? 1 : 0;
  // The solid top row alone would also hold for a plane filled with land; at least a quarter of
  // air shows that there is a cave.
  EXPECT_GT(air, outline.plane.pixels.size() / 4);
  // A closed outline wraps around: its last four control points repeat the first four.
  const auto& points = outline.result.control_points;
  ASSERT_GE(points.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(points[points.size() - 4 + i], points[i]);
  EXPECT_EQ(points[0], fixed(-120, 652));
}

TEST(OutlineGeneration, TwoHillsAreSeparatedByTheGap) {
  // Shape seed 4 has shape 2 or 3: the two-hill template whose gap reaches the bottom edge.
  std::uint32_t seed = 0;
  while ((shape_parameters(seed, 0, 0).variant >> 1) != 1) seed += 2;
  const Outline outline = build(seed, 0, 0);
  // All three samples are in the last row: the middle of the gap at 960 and one point 540 pixels
  // to each side of it.
  EXPECT_EQ(at(outline.plane, 960, 695), 0);
  EXPECT_EQ(at(outline.plane, 420, 695), 1);
  EXPECT_EQ(at(outline.plane, 1500, 695), 1);
}

TEST(OutlineGeneration, ThumbnailSamplesEveryTwelfthPixel) {
  for (const std::uint32_t seed : {0u, 1u, 0x1E240u, 0xDEADBEEFu}) {
    const Outline full = build(seed, 50, 7);
    const Outline thumb = build(seed, 50, 7, kThumbnailBuildKind);
    // Equal control points show that the thumbnail kind changes only how the curve is drawn, not
    // how it is generated.
    EXPECT_EQ(thumb.result.control_points, full.result.control_points);
    for (std::size_t r = 0; r < kThumbnailHeight; ++r) {
      for (std::size_t c = 0; c < kThumbnailWidth; ++c) {
        ASSERT_EQ(at(thumb.plane, c, r), at(full.plane, 12 * c, 12 * r)) << seed << " " << c << " " << r;
      }
    }
  }
}

TEST(OutlineGeneration, RefusesAWrongOrUsedPlane) {
  // The buffer matches its stated 1920 × 695, so the missing row alone is the reason for the
  // refusal.
  IndexedImage small{std::vector<std::uint8_t>(1920u * 695u, 0), 1920, 695};
  EXPECT_EQ(generate_outline(small, shape_parameters(0, 0, 0), 0, nullptr).error(),
            TerrainGenError::InvalidImage);
  IndexedImage used = blank_colour_plane();
  // A single set pixel is enough: left-over land could block midpoint displacements and change the
  // curve.
  used.pixels[77] = 1;
  EXPECT_EQ(generate_outline(used, shape_parameters(0, 0, 0), 0, nullptr).error(),
            TerrainGenError::InvalidImage);
}

TEST(OutlineGeneration, CancelledBuildStoresTheMessage) {
  TerrainCancelToken token;
  // Starts with a stale text to show that cancelling replaces it.
  token.message = "older text";
  token.request_cancel();
  IndexedImage plane = blank_colour_plane();
  EXPECT_EQ(generate_outline(plane, shape_parameters(5, 10, 10), 0, &token).error(),
            TerrainGenError::Cancelled);
  EXPECT_EQ(token.message, std::string(kLoadCancelledMessage));
}

TEST(OutlineGeneration, TwoRunsAreIdentical) {
  // Compares two runs with each other, which catches state carried over between calls without
  // depending on a stored digest.
  const Outline first = build(0xC0FFEE, 80, 20);
  const Outline second = build(0xC0FFEE, 80, 20);
  EXPECT_EQ(first.plane, second.plane);
  EXPECT_EQ(first.result.control_points, second.result.control_points);
  EXPECT_EQ(first.result.seed, second.result.seed);
}

}  // namespace
}  // namespace zk::terrain
