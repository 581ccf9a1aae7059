// The plain reference forms of the sine series for the trigonometry tests: signed 128-bit
// arithmetic throughout, a full remainder and every term until one is zero, written apart from the
// library's faster forms so that the tests compare two independent computations.
#pragma once

#include <bit>
#include <cstdint>

#include "zk/sim/trig.h"

namespace zk::sim::test_reference {

__extension__ typedef __int128 I128;
__extension__ typedef unsigned __int128 U128;

constexpr I128 make_i128(std::uint64_t hi, std::uint64_t lo) {
  return static_cast<I128>((static_cast<U128>(hi) << 64) | lo);
}
constexpr I128 kTwoPi = make_i128(0x6487ED511, 0x0B4611A62633145C);
constexpr I128 kPi = make_i128(0x3243F6A88, 0x85A308D313198A2E);
constexpr I128 kHalfPi = make_i128(0x1921FB544, 0x42D18469898CC517);
constexpr U128 kMultiplier = 0x1921FB54442D18;

// One sine of the series, signed 128-bit arithmetic throughout, every term until one is zero.
inline std::int32_t reference_sin_of(I128 x) {
  I128 r = x % kTwoPi;
  if (r < 0) r += kTwoPi;
  const bool negative = r > kPi;
  const I128 r1 = negative ? kTwoPi - r : r;
  const I128 r2 = r1 > kHalfPi ? kPi - r1 : r1;
  const I128 v = (r2 + (I128{1} << 35)) >> 36;
  const I128 v2 = (v * v) >> 60;
  I128 sum = v;
  I128 term = v;
  for (int k = 1; k <= 15; ++k) {
    const I128 q = (term * v2) / (I128{1} << 60);
    term = (-q) / ((2 * k) * (2 * k + 1));
    if (term == 0) break;
    sum += term;
  }
  const auto result = static_cast<std::int32_t>((sum * 65536) / (I128{1} << 60));
  return negative ? -result : result;
}

inline FixedPair reference_sine_series(std::int32_t angle) {
  const std::uint32_t mag =
      angle < 0 ? 0u - static_cast<std::uint32_t>(angle) : static_cast<std::uint32_t>(angle);
  U128 m = static_cast<U128>(mag) * kMultiplier;
  if ((m >> 64) != 0) {
    const int bits = 128 - std::countl_zero(static_cast<std::uint64_t>(m >> 64));
    const int drop = bits - 64;
    U128 kept = m >> drop;
    const U128 rem = m & ((U128{1} << drop) - 1);
    const U128 half = U128{1} << (drop - 1);
    if (rem > half || (rem == half && (kept & 1) != 0)) ++kept;
    m = kept << drop;
  }
  I128 x = static_cast<I128>(m) << 30;
  if (angle < 0) x = -x;
  FixedPair out{reference_sin_of(x), reference_sin_of(x + kHalfPi)};
  const std::uint32_t turn = static_cast<std::uint32_t>(angle) & 0xFFFF;
  if (((turn ^ 0x8000) & 0x3FFF) == 0) {
    if (turn == 0) out.y = 65536;
    if (turn == 16384) out.x = 65536;
    if (turn == 32768) out.y = -65536;
    if (turn == 49152) out.x = -65536;
  }
  return out;
}

}  // namespace zk::sim::test_reference
