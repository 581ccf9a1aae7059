// The integer sine series reduces angles far outside a turn with a quotient estimate from one
// 64-bit division and exact corrections, and takes the cosine's remainder from the sine's. These
// tests hold it against the plain reference form, which takes the full 128-bit remainder of each
// argument, over seeded random angles from the whole 32-bit range and around its edges.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>

#include "trig_reference.h"
#include "zk/sim/trig.h"

namespace zk::sim {
namespace {

using test_reference::reference_sine_series;

// Compares one angle and counts it; only the first few mismatches are listed.
void expect_same(std::int32_t angle, int& mismatches) {
  const FixedPair now = fixed_sine_series(angle);
  const FixedPair reference = reference_sine_series(angle);
  if ((now.x != reference.x || now.y != reference.y) && ++mismatches <= 5) {
    ADD_FAILURE() << "angle " << angle << ": " << now.x << ", " << now.y << " against " << reference.x << ", "
                  << reference.y;
  }
}

TEST(SimTrigReduction, MatchesTheReferenceOverRandomAngles) {
  std::mt19937 rng(0x5EED7A1u);
  std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
  int mismatches = 0;
  for (int i = 0; i < 400000; ++i) expect_same(any(rng), mismatches);
  EXPECT_EQ(mismatches, 0);
}

TEST(SimTrigReduction, MatchesTheReferenceAtTheEdges) {
  // The extremes of the range, the quarter turns around them, and the angles where the quotient
  // estimate or the folding of the cosine's remainder changes: whole turns and a step either side.
  int mismatches = 0;
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t d = 0; d < 70000; ++d) {
    expect_same(kMin + d, mismatches);
    expect_same(kMax - d, mismatches);
  }
  for (std::int64_t turns = -32768; turns <= 32767; ++turns) {
    for (const std::int64_t offset :
         std::array<std::int64_t, 9>{-16385, -16384, -16383, -1, 0, 1, 16383, 16384, 16385}) {
      const std::int64_t a = turns * 65536 + offset;
      if (a >= kMin && a <= kMax) expect_same(static_cast<std::int32_t>(a), mismatches);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace zk::sim
