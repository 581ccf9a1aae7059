// The fast forms of the integer sine series and the arctangent end their loops early where the
// remaining terms can no longer change a bit of the result. These tests hold them against plain
// reference forms that run every step of the rules as written, over every angle of a turn.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "trig_reference.h"
#include "zk/sim/trig.h"

namespace zk::sim {
namespace {

using test_reference::reference_sine_series;

// Expects t from 0 to 1. Above tan(pi/8) it uses atan(t) = pi/4 + atan((t - 1) / (t + 1)), which
// keeps |u| small enough for 32 terms to converge; t = 1 gives u = 0 and returns pi/4 exactly.
double reference_arctangent(double t) {
  const double tan_pi_8 = std::bit_cast<double>(std::uint64_t{0x3FDA827999FCEF34});
  const bool reduced = t > tan_pi_8;
  const double u = reduced ? (-1.0 + t) / (1.0 + t) : t;
  const double m = (-u) * u;
  double p = u;
  double s = u;
  for (int k = 1; k <= 32; ++k) {
    // m is negative, so p alternates in sign while its power of u rises by two each step.
    p = p * m;
    s = p / static_cast<double>(2 * k + 1) + s;
  }
  return (reduced ? 0.7853981633974483 : 0.0) + s;
}

// Angles run from +y towards +x with 65536 to a turn, so (1, 0) gives pi/2 and then 16384. The
// zero vector returns early because its ratio would be 0/0.
std::optional<std::int32_t> reference_direction_angle(std::int32_t x, std::int32_t y) {
  if (x == 0 && y == 0) return std::nullopt;
  const auto magnitude = [](std::int32_t v) {
    // Negating as unsigned gives 2147483648 for the minimum, where signed negation would overflow.
    return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  };
  const double c = static_cast<double>(magnitude(x));
  const double e = static_cast<double>(magnitude(y));
  const double half_pi = 1.5707963267948966, pi = 3.141592653589793;
  double theta = 0.0;
  if (y >= 0) {
    // Dividing the smaller magnitude by the larger keeps the ratio within 0 to 1 and the divisor
    // nonzero.
    theta = e >= c ? reference_arctangent(c / e) : half_pi - reference_arctangent(e / c);
  } else {
    theta = e >= c ? pi - reference_arctangent(c / e) : pi - (half_pi - reference_arctangent(e / c));
  }
  // The test is strict, so (0, -1) stays at +32768.
  if (x < 0) theta = -theta;
  const double v = theta * std::bit_cast<double>(std::uint64_t{0x3FC45F306DC9C883}) * 65536.0;
  if (v != v) return 0;
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  // The cast truncates toward zero, so mirrored x values give exactly opposite angles.
  return static_cast<std::int32_t>(v);
}

TEST(SimTrigReference, SineSeriesMatchesEveryAngleOfATurn) {
  int mismatches = 0;
  for (std::int32_t a = 0; a < 65536; ++a) {
    if (fixed_sine_series(a) != reference_sine_series(a) && ++mismatches < 5) ADD_FAILURE() << a;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(SimTrigReference, SineSeriesMatchesBeyondOneTurn) {
  // At 0x7FFFFFFF the reference's product needs 84 bits, so its rounding to 64 drops 20.
  const std::int32_t angles[] = {
      -1,         -4096,           -65536,     -65537,     131072 + 5, -200000, 65536 * 1000 + 4096,
      0x7FFFFFFF, -0x7FFFFFFF - 1, 0x40000001, -0x12345678};
  for (const std::int32_t a : angles) EXPECT_EQ(fixed_sine_series(a), reference_sine_series(a)) << a;
}

TEST(SimTrigReference, DirectionAngleMatchesEveryAngleOfATurn) {
  int mismatches = 0;
  const auto check = [&](std::int32_t x, std::int32_t y) {
    if (direction_angle(x, y) != reference_direction_angle(x, y) && ++mismatches < 5) {
      ADD_FAILURE() << x << "," << y;
    }
  };
  for (std::uint32_t a = 0; a < 65536; ++a) {
    const FixedPair d = angle_direction(static_cast<BinaryAngle>(a));
    check(d.x, d.y);
    check(d.x / 4096, d.y / 1024 + 1);
    // 65536 * 32767 is 2147418112, which still fits in 32 bits; a factor of 32768 would overflow.
    check(d.x * 32767, -d.y * 7);
  }
  for (std::int32_t x = -40; x <= 40; ++x) {
    for (std::int32_t y = -40; y <= 40; ++y) check(x, y);
  }
  check(std::numeric_limits<std::int32_t>::min(), 1);
  check(1, std::numeric_limits<std::int32_t>::min());
  check(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace zk::sim
