// The integer sine series reduces angles far outside a turn with a quotient estimate from one
// 64-bit division and exact corrections, and takes the cosine's remainder from the sine's. These
// tests hold it against the earlier form, which divided with the full 128-bit remainder and reduced
// both arguments on their own, over seeded random angles from the whole 32-bit range.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>

#include "zk/sim/trig.h"

namespace zk::sim {
namespace {

__extension__ typedef __int128 I128;
__extension__ typedef unsigned __int128 U128;

constexpr I128 make_i128(std::uint64_t hi, std::uint64_t lo) {
  return static_cast<I128>((static_cast<U128>(hi) << 64) | lo);
}
constexpr I128 kTwoPi = make_i128(0x6487ED511, 0x0B4611A62633145C);
constexpr I128 kPi = make_i128(0x3243F6A88, 0x85A308D313198A2E);
constexpr I128 kHalfPi = make_i128(0x1921FB544, 0x42D18469898CC517);
constexpr U128 kMultiplier = 0x1921FB54442D18;

// The earlier reduction: a few subtractions, then the 128-bit remainder truncated toward zero.
I128 earlier_remainder(I128 x) {
  if (x >= 0) {
    for (int i = 0; i < 4 && x >= kTwoPi; ++i) x -= kTwoPi;
    return x >= kTwoPi ? x % kTwoPi : x;
  }
  for (int i = 0; i < 4 && x <= -kTwoPi; ++i) x += kTwoPi;
  return x <= -kTwoPi ? x % kTwoPi : x;
}

struct EarlierReduced {
  std::int64_t x = 0;
  bool negative = false;
};

EarlierReduced earlier_reduce(I128 x96) {
  I128 r = earlier_remainder(x96);
  if (r < 0) r += kTwoPi;
  const bool negative = r > kPi;
  const I128 r1 = negative ? kTwoPi - r : r;
  const I128 r2 = r1 > kHalfPi ? kPi - r1 : r1;
  return EarlierReduced{static_cast<std::int64_t>((r2 + (I128{1} << 35)) >> 36), negative};
}

bool earlier_settled(std::int64_t sum, std::uint64_t term) {
  const auto t = static_cast<std::int64_t>(term);
  const std::int64_t low = sum - t;
  return low >= 0 && (low >> 44) == ((sum + t) >> 44);
}

std::int32_t earlier_to_fixed(std::int64_t sum) {
  const std::int64_t magnitude = (sum < 0 ? -sum : sum) >> 44;
  return static_cast<std::int32_t>(sum < 0 ? -magnitude : magnitude);
}

std::pair<std::int32_t, std::int32_t> earlier_sines(I128 a96, I128 b96) {
  const EarlierReduced ra = earlier_reduce(a96), rb = earlier_reduce(b96);
  const auto ma0 = static_cast<std::uint64_t>(ra.x), mb0 = static_cast<std::uint64_t>(rb.x);
  const auto a2 = static_cast<std::uint64_t>((static_cast<U128>(ma0) * ma0) >> 60);
  const auto b2 = static_cast<std::uint64_t>((static_cast<U128>(mb0) * mb0) >> 60);
  std::int64_t sa = ra.x, sb = rb.x;
  std::uint64_t ma = ma0, mb = mb0;
  for (int k = 1; k <= 15; ++k) {
    const auto d = static_cast<std::uint64_t>((2 * k) * (2 * k + 1));
    ma = static_cast<std::uint64_t>((static_cast<U128>(ma) * a2) >> 60) / d;
    mb = static_cast<std::uint64_t>((static_cast<U128>(mb) * b2) >> 60) / d;
    if (k % 2 == 1) {
      sa -= static_cast<std::int64_t>(ma);
      sb -= static_cast<std::int64_t>(mb);
    } else {
      sa += static_cast<std::int64_t>(ma);
      sb += static_cast<std::int64_t>(mb);
    }
    if (earlier_settled(sa, ma) && earlier_settled(sb, mb)) break;
  }
  const std::int32_t a = earlier_to_fixed(sa), b = earlier_to_fixed(sb);
  return {ra.negative ? -a : a, rb.negative ? -b : b};
}

FixedPair earlier_sine_series(std::int32_t angle) {
  const std::uint32_t mag =
      angle < 0 ? 0u - static_cast<std::uint32_t>(angle) : static_cast<std::uint32_t>(angle);
  U128 m = static_cast<U128>(mag) * kMultiplier;
  const auto high = static_cast<std::uint64_t>(m >> 64);
  if (high != 0) {
    const int bits = 128 - std::countl_zero(high);
    const int drop = bits - 64;
    U128 kept = m >> drop;
    const U128 rem = m & ((U128{1} << drop) - 1);
    const U128 half = U128{1} << (drop - 1);
    if (rem > half || (rem == half && (kept & 1) != 0)) ++kept;
    m = kept << drop;
  }
  I128 x96 = static_cast<I128>(m) << 30;
  if (angle < 0) x96 = -x96;
  auto [sin, cos] = earlier_sines(x96, x96 + kHalfPi);
  const std::uint32_t turn = static_cast<std::uint32_t>(angle) & 0xFFFF;
  if (((turn ^ 0x8000) & 0x3FFF) == 0) {
    if (turn == 0) cos = 65536;
    if (turn == 16384) sin = 65536;
    if (turn == 32768) cos = -65536;
    if (turn == 49152) sin = -65536;
  }
  return FixedPair{sin, cos};
}

// Compares one angle and counts it; only the first few mismatches are listed.
void expect_same(std::int32_t angle, int& mismatches) {
  const FixedPair now = fixed_sine_series(angle);
  const FixedPair earlier = earlier_sine_series(angle);
  if ((now.x != earlier.x || now.y != earlier.y) && ++mismatches <= 5) {
    ADD_FAILURE() << "angle " << angle << ": " << now.x << ", " << now.y << " against " << earlier.x << ", "
                  << earlier.y;
  }
}

TEST(SimTrigReduction, MatchesTheEarlierFormOverRandomAngles) {
  std::mt19937 rng(0x5EED7A1u);
  std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
  int mismatches = 0;
  for (int i = 0; i < 400000; ++i) expect_same(any(rng), mismatches);
  EXPECT_EQ(mismatches, 0);
}

TEST(SimTrigReduction, MatchesTheEarlierFormAtTheEdges) {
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
