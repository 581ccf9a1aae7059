// The view plane projection with its eligibility and division failures, the rounding of the plane
// origin, motion interpolation and the anchoring of an entity view.
#include "zk/presentation/view_plane.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string_view>
#include <vector>

namespace zk::presentation {
namespace {

// Checks how fixed-point world points, with 65536 units to the pixel, become plane points and then
// screen positions. A plane is built from origin, depth and distance and handed to
// project_view_plane directly, or through project_view_point, which looks at a flag first.
// interpolate_motion finds a record by key and yields a position together with a reference point,
// and anchor_entity_view turns such a pair into a shift of an existing view. Failures of the plane
// come back as errors with exact sentences, and the last step passes them on.
constexpr std::int32_t kPx = 0x10000;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

ViewPlane plane_at(std::int32_t x, std::int32_t y, std::int32_t depth, std::int32_t distance) {
  return ViewPlane{x, y, depth, distance};
}

// The scale is distance / (distance - depth) in 16.16: depth 50 and distance 100 give 100 / 50 =
// 2.0, while depth -100 gives 100 / 200 = 0.5. Depth 0 leaves the point its size whatever the
// distance, so the second row keeps its 5 subpixel units.
TEST(ViewPlane, ScaleFollowsDistanceOverDepthSpan) {
  struct Case {
    std::int32_t depth;
    std::int32_t distance;
    sim::FixedPair point;
    sim::FixedPair projected;
  };
  const std::vector<Case> cases = {
      {0, 100, {10 * kPx, -3 * kPx}, {10 * kPx, -3 * kPx}},  // n = 0: a plain shift by the origin
      {0, 1, {7 * kPx + 5, 2 * kPx}, {7 * kPx + 5, 2 * kPx}},
      {50, 100, {10 * kPx, 0}, {20 * kPx, 0}},  // s = 131072
      {50, 100, {-10 * kPx, kPx / 2}, {-20 * kPx, kPx}},
      {-100, 100, {10 * kPx, 4 * kPx}, {5 * kPx, 2 * kPx}},  // s = 32768
  };
  for (const Case& c : cases) {
    const auto result = project_view_plane(plane_at(0, 0, c.depth, c.distance), c.point);
    ASSERT_TRUE(result.has_value()) << c.depth << " " << c.distance;
    EXPECT_EQ(*result, c.projected) << c.depth << " " << c.distance;
  }
  // n = d - 1 with d = 1 also gives the scale 1.0.
  EXPECT_EQ(project_view_plane(plane_at(0, 0, 0, 1), {3 * kPx, 0}), (sim::FixedPair{3 * kPx, 0}));
}

TEST(ViewPlane, TheProjectedPointIsRelativeToTheRoundedOrigin) {
  // 10.5 pixels rounds up to 11, 10.49 down to 10.
  const auto up = project_view_plane(plane_at(0xA8000, 0xA7D70, 0, 1), {20 * kPx, 20 * kPx});
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(*up, (sim::FixedPair{9 * kPx, 10 * kPx}));
  // Rounding comes before scaling: (21 - 11) x 2 = 20, where an unrounded origin would give (21 -
  // 10.5) x 2 = 21.
  const auto doubled = project_view_plane(plane_at(0xA8000, 0, 50, 100), {21 * kPx, 0});
  ASSERT_TRUE(doubled.has_value());
  EXPECT_EQ(*doubled, (sim::FixedPair{20 * kPx, 0}));
}

TEST(ViewPlane, UnusablePlanesFailWithTheirSentences) {
  struct Case {
    std::int32_t depth;
    std::int32_t distance;
    std::string_view message;
  };
  // The distance has to be greater than the depth, so equality already fails. The third row would
  // overflow a 32-bit subtraction, and a wrapped span could look positive. The last row passes the
  // eligibility test with a span of 1, but its scale of 2147483647.0 has no 16.16 form.
  const std::vector<Case> cases = {
      {100, 100, "The normal world view plane is ineligible."},
      {101, 100, "The normal world view plane is ineligible."},
      {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
       "The normal world view plane is ineligible."},
      // The scale of distance 0 is 0, which fits, and the plane still cannot be used.
      {-1, 0, "fixed division denominator is zero"},
      {2147483646, 2147483647, "fixed division quotient exceeds a signed word"},
  };
  for (const Case& c : cases) {
    const auto result = project_view_plane(plane_at(0, 0, c.depth, c.distance), {kPx, kPx});
    ASSERT_FALSE(result.has_value()) << c.depth << " " << c.distance;
    EXPECT_EQ(result.error().message(), c.message);
  }
}

TEST(ViewPlane, ViewPointProjectsWholePixelsOnlyWithThePlaneFlag) {
  const ViewPlane plane = plane_at(0, 0, 50, 100);
  // The inputs are 1.5 and 2.5 pixels. Their fractions go before the doubling, so the result is 2
  // and 4 rather than 3 and 5.
  EXPECT_EQ(project_view_point(1, plane, {0x18000, 0x28000}), (sim::FixedPair{2 * kPx, 4 * kPx}));
  EXPECT_EQ(project_view_point(0, plane, {0x18000, 0x28000}), (sim::FixedPair{0x18000, 0x28000}));
  // Flag 2 is not zero and still does not project, so a plain test for nonzero would break this.
  // The fractions stay too, which shows that the truncation belongs to the projection alone.
  EXPECT_EQ(project_view_point(2, plane, {0x18000, -0x28000}), (sim::FixedPair{0x18000, -0x28000}));
  const auto failed = project_view_point(1, plane_at(0, 0, 5, 5), {0, 0});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), kViewPlaneIneligible);
  // An ineligible plane is not consulted without the flag.
  EXPECT_TRUE(project_view_point(0, plane_at(0, 0, 5, 5), {0, 0}).has_value());
}

// The current position fills both the second and the last member, with the previous one between
// them, so the order differs from that of the parameters.
MotionRecord moved_actor(std::uint8_t slot, sim::FixedPair previous, sim::FixedPair current) {
  return MotionRecord{MotionKey::actor(slot), current, previous, current};
}

TEST(MotionInterpolation, PlacesTheEntityBetweenWholePixelPositions) {
  // 10.75 and 20.5 lose their fractions first: 10 + 0.25 x 10.
  const std::vector<MotionRecord> records = {moved_actor(3, {0xAC000, 5 * kPx}, {0x148000, 5 * kPx})};
  const auto result = interpolate_motion(records, MotionKey::actor(3), 0.25);
  ASSERT_TRUE(result.has_value());
  EXPECT_DOUBLE_EQ(result->position[0], 12.5);
  EXPECT_DOUBLE_EQ(result->position[1], 5.0);
  // The reference keeps its half pixel, although the interpolated position was computed from whole
  // pixels.
  EXPECT_EQ(result->reference, (sim::FixedPair{0x148000, 5 * kPx}));
  // A negative fraction is clamped to the previous position and does not extrapolate to 5.
  EXPECT_DOUBLE_EQ(interpolate_motion(records, MotionKey::actor(3), -0.5)->position[0], 10.0);
  EXPECT_FALSE(interpolate_motion(records, MotionKey::actor(4), 0.5).has_value());
}

TEST(MotionInterpolation, UnusableFractionsAndLongJumpsGiveTheCurrentPosition) {
  // Actor 1 crosses 12768 + 20000 = 32768 pixels, one over the limit, and actor 2 crosses 16767 +
  // 16000 = 32767 along the other axis.
  const std::vector<MotionRecord> records = {
      moved_actor(0, {10 * kPx, 0}, {20 * kPx, 0}),
      // More than 32767 pixels across in one tick.
      moved_actor(1, {-20000 * kPx, 0}, {12768 * kPx, 0}),
      // Exactly 32767 pixels is still interpolated.
      moved_actor(2, {0, -16000 * kPx}, {0, 16767 * kPx}),
  };
  // Above 1 the result is the current position, not an extrapolation: 1.5 would otherwise give 25.
  for (const double fraction : {kNan, 1.5, std::numeric_limits<double>::infinity()}) {
    EXPECT_DOUBLE_EQ(interpolate_motion(records, MotionKey::actor(0), fraction)->position[0], 20.0);
  }
  EXPECT_DOUBLE_EQ(interpolate_motion(records, MotionKey::actor(1), 0.5)->position[0], 12768.0);
  // Fraction 0 tells the two outcomes apart: interpolation gives the previous -16000, the fallback
  // would give 16767.
  EXPECT_DOUBLE_EQ(interpolate_motion(records, MotionKey::actor(2), 0.0)->position[1], -16000.0);
}

TEST(MotionInterpolation, KeysCompareTheFieldsOfTheirTagAndTheFirstRecordWins) {
  const MotionKey entity = MotionKey::entity(MotionTag::CommonEntity, 7, 0xABCDEF);
  // Previous and current position are equal within each record, and x differs between records, so
  // the x that comes back names the record that matched.
  std::vector<MotionRecord> records = {
      {MotionKey{MotionTag::CommonEntity, 9, 7, 0xABCDEF}, {}, {kPx, 0}, {kPx, 0}},
      {entity, {}, {2 * kPx, 0}, {2 * kPx, 0}},
      {MotionKey::entity(MotionTag::Grave, 7, 0xABCDEF), {}, {3 * kPx, 0}, {3 * kPx, 0}},
  };
  // The actor slot takes no part in an entity key: the first record matches.
  EXPECT_DOUBLE_EQ(interpolate_motion(records, entity, 1.0)->position[0], 1.0);
  EXPECT_DOUBLE_EQ(
      interpolate_motion(records, MotionKey::entity(MotionTag::Grave, 7, 0xABCDEF), 1.0)->position[0], 3.0);
  // Tag and index match here, but the identity differs, so no record is found.
  EXPECT_FALSE(interpolate_motion(records, MotionKey::entity(MotionTag::CommonEntity, 7, 1), 1.0));
  // Index and identity take no part in an actor key.
  records.push_back({MotionKey{MotionTag::Actor, 4, 1, 1}, {}, {4 * kPx, 0}, {4 * kPx, 0}});
  // This key is an exact match, yet the record pushed before it is found first.
  records.push_back({MotionKey::actor(4), {}, {5 * kPx, 0}, {5 * kPx, 0}});
  EXPECT_DOUBLE_EQ(interpolate_motion(records, MotionKey::actor(4), 1.0)->position[0], 4.0);
}

// Origin and anchor shift start from different values, so a test can tell that both receive the
// same movement.
EntityView screen_view(std::uint8_t plane_flag, ViewPlane plane, float zoom) {
  EntityView view;
  view.plane_flag = plane_flag;
  view.plane = plane;
  view.screen_origin = {100.0F, 50.0F};
  view.zoom = zoom;
  view.anchor_shift = {1.0F, -1.0F};
  return view;
}

TEST(AnchorEntityView, MovesOriginAndShiftByTheScreenMovement) {
  const EntityView view = screen_view(0, {}, 2.0F);
  // Packets made at x = 20.5 (drawn from 20); the entity is now at 12.5 and 5.25.
  const MotionInterpolation motion{{0x148000, 3 * kPx}, {12.5, 5.25}};
  // The movement is (now - drawn from) x zoom: (12.5 - 20) x 2 = -15 across and (5.25 - 3) x 2 =
  // 4.5 down. The reference counts from its whole pixel, while the interpolated position keeps its
  // fraction.
  const auto shifted = anchor_entity_view(view, motion);
  ASSERT_TRUE(shifted.has_value());
  EXPECT_FLOAT_EQ(shifted->screen_origin[0], 100.0F - 15.0F);
  EXPECT_FLOAT_EQ(shifted->screen_origin[1], 50.0F + 4.5F);
  EXPECT_FLOAT_EQ(shifted->anchor_shift[0], 1.0F - 15.0F);
  EXPECT_FLOAT_EQ(shifted->anchor_shift[1], -1.0F + 4.5F);
  EXPECT_EQ(shifted->zoom, view.zoom);
  EXPECT_EQ(shifted->plane, view.plane);
  // Without a motion the view comes back unchanged.
  EXPECT_EQ(anchor_entity_view(view, std::nullopt), view);
}

TEST(AnchorEntityView, ProjectsBothEndsThroughThePlane) {
  // The plane doubles distances, so a movement of 3 pixels moves the view by 6 points at zoom 1.
  const EntityView view = screen_view(1, plane_at(0, 0, 50, 100), 1.0F);
  // The 7 extra units of the reference are dropped before projection: 10 becomes 20 and 13 becomes
  // 26, hence 6. Down the screen, -1 becomes -2, so 50 turns into 48.
  const auto shifted = anchor_entity_view(view, MotionInterpolation{{10 * kPx + 7, 0}, {13.0, -1.0}});
  ASSERT_TRUE(shifted.has_value());
  EXPECT_FLOAT_EQ(shifted->screen_origin[0], 106.0F);
  EXPECT_FLOAT_EQ(shifted->screen_origin[1], 48.0F);

  const auto failed =
      anchor_entity_view(screen_view(1, plane_at(0, 0, 9, 9), 1.0F), MotionInterpolation{{0, 0}, {1.0, 1.0}});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), kViewPlaneIneligible);
}

TEST(AnchorEntityView, AnUnrepresentablePositionIsSaturatedAndNaNIsZero) {
  const EntityView view = screen_view(0, {}, 1.0F);
  // 1e12 pixels do not fit a signed 16.16 word, so the position stops at the largest one, just
  // under 32768, which rounds to 32768 as a float. NaN counts as 0 and equals the reference, so y
  // does not move.
  const auto far = anchor_entity_view(view, MotionInterpolation{{0, 0}, {1e12, kNan}});
  ASSERT_TRUE(far.has_value());
  EXPECT_FLOAT_EQ(far->screen_origin[0], 100.0F + 32768.0F);
  EXPECT_FLOAT_EQ(far->screen_origin[1], 50.0F);
}

}  // namespace
}  // namespace zk::presentation
