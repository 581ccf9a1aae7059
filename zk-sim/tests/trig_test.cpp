// The worked values of the angle, direction and trigonometry operations; each is a bit-exact
// golden value that peers and replays depend on.
#include <gtest/gtest.h>

#include "zk/sim/trig.h"

namespace zk::sim {
namespace {

struct AngleCase {
  BinaryAngle angle;
  FixedPair expected;
};

TEST(SimTrigGolden, AngleDirection) {
  const AngleCase cases[] = {
      {0, {0, -65536}},        {16384, {65536, 0}}, {32768, {0, 65536}},   {49152, {-65536, 0}},
      {8192, {46340, -46340}}, {1, {6, -65535}},    {65535, {-6, -65535}},
  };
  for (const auto& c : cases) EXPECT_EQ(angle_direction(c.angle), c.expected) << c.angle;
}

TEST(SimTrigGolden, FixedSineSeries) {
  struct Case {
    std::int32_t angle;
    FixedPair expected;
  };
  const Case cases[] = {{8192, {46340, 46340}},        {4096, {25079, 60547}}, {0, {0, 65536}},
                        {32768, {0, -65536}},          {16384, {65536, 0}},    {-16384, {-65536, 0}},
                        {65536 + 4096, {25079, 60547}}};
  for (const auto& c : cases) EXPECT_EQ(fixed_sine_series(c.angle), c.expected) << c.angle;
  // Far outside one turn the radians are rounded to 64 significant bits and still reduce.
  const FixedPair far = fixed_sine_series(65536 * 1000 + 4096);
  EXPECT_NEAR(far.x, 25079, 1);
  EXPECT_NEAR(far.y, 60547, 1);
}

TEST(SimTrigGolden, DirectionAngle) {
  struct Case {
    std::int32_t x, y;
    std::int32_t expected;
  };
  const Case cases[] = {{0, -1, 32768},  {1, 0, 16384},  {0, 1, 0},
                        {-1, 0, -16384}, {1, -1, 24576}, {3, 4, 6711}};
  for (const auto& c : cases) EXPECT_EQ(direction_angle(c.x, c.y), c.expected) << c.x << "," << c.y;
  EXPECT_EQ(direction_angle(0, 0), std::nullopt);
  EXPECT_TRUE(direction_angle(INT32_MIN, INT32_MIN).has_value());
}

TEST(SimTrigGolden, FixedDirection) {
  EXPECT_EQ(fixed_direction(3, 4), (FixedDirection{39321, 52428, 5}));
  EXPECT_EQ(fixed_direction(-5, -12), (FixedDirection{-25206, -60494, 13}));
  EXPECT_EQ(fixed_direction(1, 0), (FixedDirection{65536, 0, 1}));
  EXPECT_EQ(fixed_direction(0, -7), (FixedDirection{0, -65536, 7}));
  EXPECT_EQ(fixed_direction(0, 0), std::nullopt);
}

TEST(SimTrig, ClampToWorldRect) {
  EXPECT_EQ(clamp_to_world_rect(5 << 16, 100 << 16, 40, 10).x, 20 << 16);
  EXPECT_EQ(clamp_to_world_rect(1915 << 16, 100 << 16, 40, 10).x, 1900 << 16);
  EXPECT_EQ(clamp_to_world_rect(100 << 16, 690 << 16, 10, 20).y, 686 << 16);
  EXPECT_EQ(clamp_to_world_rect(300 << 16, 300 << 16, 10, 10), (FixedPair{300 << 16, 300 << 16}));
}

TEST(SimTrig, LimitVelocity) {
  EXPECT_EQ(limit_velocity(0x180000, 0x80000).value(), (FixedPair{0x100000, 0x55555}));
  EXPECT_EQ(limit_velocity(0x10000, -0x200000).value(), (FixedPair{0x8000, -0x100000}));
  EXPECT_EQ(limit_velocity(0x100000, 0x100000).value(), (FixedPair{0x100000, 0x100000}));
  // A velocity steeper than the diagonal limited on x keeps its larger y.
  EXPECT_EQ(limit_velocity(0x200000, 0x400000).value(), (FixedPair{0x100000, 0x200000}));
}

TEST(SimTrig, Helpers) {
  EXPECT_EQ(slope_angle(0), 0);
  EXPECT_EQ(slope_angle(65536), 8192);
  EXPECT_EQ(scaled_direction(16384), (FixedPair{8 * 65536, 0}));
  EXPECT_EQ(rotate_vector(65536, 0, 0), (FixedPair{65536, 0}));
  EXPECT_EQ(rotate_vector(65536, 0, 16384), (FixedPair{0, -65536}));
  EXPECT_EQ(velocity_sign_vector(40000, 0), (FixedPair{65536, 0}));
  EXPECT_EQ(velocity_sign_vector(32768, -32768), (FixedPair{0, 0}));
  EXPECT_EQ(velocity_sign_vector(40000, -40000), (FixedPair{39321, -39322}));
  // Straight up at 90 degrees: speed (0 + 163,840) * 50 / 50 along +x.
  const FixedPair v = degrees_velocity(90, 50, 1, 0);
  EXPECT_EQ(v.y, 0);
  EXPECT_GT(v.x, 0);
  const FixedPair mirrored = degrees_velocity(90, 50, -1, 0);
  EXPECT_EQ(mirrored.x, -v.x);
  EXPECT_EQ(jittered_direction(32768, 1, 0, 32768), (FixedPair{65536, 0}));
}

TEST(SimTrig, ThrownChildRecord) {
  EXPECT_EQ(thrown_child_record(ThrownChildSource{2}), std::nullopt);
  const ThrownChildSource source{1, 0, 5, 1, 2, 100, 200, 3};
  const ThrownChild child = thrown_child_record(source).value();
  const FixedPair d = angle_direction(26214);
  EXPECT_EQ(child.vx, ((3276 * static_cast<std::int64_t>(d.x)) >> 16) * 24);
  EXPECT_EQ(child.vy, ((3276 * -static_cast<std::int64_t>(d.y)) >> 16) * 24);
  EXPECT_EQ(child.countdown, 60);
  EXPECT_EQ(child.fuse, 3000);
  EXPECT_EQ(child.owner, 3u);
  ThrownChildSource left = source;
  left.vx = -1;
  left.mode = 0;
  left.percentage = 50;
  left.fuse_index = 5;
  const ThrownChild other = thrown_child_record(left).value();
  EXPECT_LT(other.vx, 0);
  EXPECT_EQ(other.fuse, 0);
}

TEST(SimTrig, TimerCountdownStep) {
  std::int32_t first = 40, second = 30;
  EXPECT_EQ(timer_countdown_step(first, second, false), (CountdownStep{false, false}));
  EXPECT_EQ(first, 20);
  EXPECT_EQ(timer_countdown_step(first, second, false), (CountdownStep{true, false}));
  EXPECT_EQ(timer_countdown_step(first, second, true), (CountdownStep{false, false}));
  EXPECT_EQ(second, 30);
  EXPECT_EQ(timer_countdown_step(first, second, false), (CountdownStep{false, false}));
  EXPECT_EQ(timer_countdown_step(first, second, false), (CountdownStep{false, true}));
}

TEST(SimTrig, KeepInsideMargin) {
  struct Case {
    FixedPair point;
    bool clamp, keep;
    FixedPair expected;
  };
  const Case cases[] = {
      // Clamped to the margin on every side; a point inside keeps its whole pixels.
      {{(5 << 16) + 0x8000, 700 << 16}, true, false, {24 << 16, 672 << 16}},
      {{1900 << 16, -(3 << 16)}, true, true, {1896 << 16, 24 << 16}},
      {{(100 << 16) + 0x4000, (200 << 16) + 0xC000}, true, false, {100 << 16, 200 << 16}},
      // A point just beyond a limit with a fraction kept still ends on the limit, never outside.
      {{(1896 << 16) + 0x8000, (672 << 16) + 1}, true, true, {1896 << 16, 672 << 16}},
      // Without clamp nothing limits the point; keep leaves it exactly as it was.
      {{(2 << 16) + 0x1234, (900 << 16) + 0x10}, false, true, {(2 << 16) + 0x1234, (900 << 16) + 0x10}},
      {{(2 << 16) + 0x1234, -(1 << 16) + 0x10}, false, false, {2 << 16, -(1 << 16)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keep_inside_margin(c.point, c.clamp, c.keep), c.expected)
        << c.point.x << "," << c.point.y << " clamp " << c.clamp << " keep " << c.keep;
  }
}

TEST(SimTrig, RestartMovingRecord) {
  const MovingRecord record{1, 2, 100, 7, 9};
  EXPECT_EQ(restart_moving_record(record, 30 << 16, 40 << 16, 50),
            (MovingRecord{30 << 16, 40 << 16, 200, 0, 0}));
  // The division truncates toward zero.
  EXPECT_EQ(restart_moving_record(MovingRecord{0, 0, -7, 1, 1}, 0, 0, 10).speed, -2);
  // The product keeps its low 32 bits before the division.
  EXPECT_EQ(restart_moving_record(MovingRecord{0, 0, 0x40000000, 0, 0}, 0, 0, 4).speed, 0);
}

TEST(SimTrig, SnapPackedPoint) {
  const std::uint64_t packed = (std::uint64_t{(300u << 16) | 0x1234u} << 32) | ((100u << 16) | 0xFFFFu);
  const std::uint64_t snapped = snap_packed_point(packed, 0);
  EXPECT_EQ(snapped, (std::uint64_t{300u << 16} << 32) | (100u << 16));
  // The offset moves x by offset * 16; its reach into y loses y's low four bits.
  EXPECT_EQ(snap_packed_point(packed, 2), snapped + 32);
  const std::uint64_t carry = snap_packed_point(packed, (std::uint64_t{0x1F} << 28));
  EXPECT_EQ(carry >> 32, ((300u << 16) + 0x1Fu) & ~0xFu);
}

}  // namespace
}  // namespace zk::sim
