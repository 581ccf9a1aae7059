// The trigonometric series. Results are compared between peers and replays, so every operation is
// written out in the order that fixes its bits: binary64 arithmetic without contraction for the
// double series, exact 128-bit integers for the integer series.
#include "zk/sim/trig.h"

#include <bit>
#include <limits>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/fixed_point.h"

namespace zk::sim {

namespace {

__extension__ typedef __int128 I128;
__extension__ typedef unsigned __int128 U128;

const double kAngleUnit = std::bit_cast<double>(std::uint64_t{0x3F1921FB54442D18});  // pi / 32,768
const double kTanPiOver8 = std::bit_cast<double>(std::uint64_t{0x3FDA827999FCEF34});
const double kInvTwoPi = std::bit_cast<double>(std::uint64_t{0x3FC45F306DC9C883});
constexpr double kPiOver4 = 0.7853981633974483;
constexpr double kPiOver2 = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// Double to signed 32-bit: clamped, truncated toward zero, not-a-number as 0.
std::int32_t double_to_word(double v) noexcept {
  if (v != v) return 0;
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// sin(r * U) * 65,536 for r in 0..16,384 by the 14-term Taylor series.
std::int32_t sine_series(std::int32_t r) noexcept {
  const double x = static_cast<double>(r) * kAngleUnit;
  const double m = (-x) * x;
  double sum = x;
  double term = x;
  for (int i = 1; i <= 13; ++i) {
    term = (m / static_cast<double>((2 * i + 1) * (2 * i))) * term;
    sum = sum + term;
  }
  return double_to_word(sum * 65536.0);
}

std::int32_t signed_sine(std::uint32_t t) noexcept {
  if (t < 16384) return sine_series(static_cast<std::int32_t>(t));
  if (t == 16384) return kFixedOne.raw();
  if (t <= 32768) return sine_series(static_cast<std::int32_t>(32768 - t));
  if (t < 49152) return -sine_series(static_cast<std::int32_t>(t - 32768));
  if (t == 49152) return -kFixedOne.raw();
  return -sine_series(static_cast<std::int32_t>(65536 - t));
}

// The arctangent of t in [0, 1] by the 33-term series, reduced around pi/4 above tan(pi/8).
double arctangent_series(double t) noexcept {
  const bool reduced = t > kTanPiOver8;
  const double u = reduced ? (-1.0 + t) / (1.0 + t) : t;
  const double m = (-u) * u;
  double p = u;
  double s = u;
  // The sum never falls below 0.94 |u|, so a power below 2^-56 |u| is below 2^-55 of the sum and its
  // term (at most a third of the power) below a quarter of the spacing of doubles around the sum on
  // either side: adding it rounds back to the same sum. The later powers are smaller still
  // (|m| < 0.18), so the rest of the series adds nothing and the loop may end without changing a bit
  // of the result.
  const double negligible = (u < 0.0 ? -u : u) * 0x1p-56;
  for (int k = 1; k <= 32; ++k) {
    p = p * m;
    if ((p < 0.0 ? -p : p) < negligible) break;
    s = p / static_cast<double>(2 * k + 1) + s;
  }
  return (reduced ? kPiOver4 : 0.0) + s;
}

// The exact floor square root by the bit-by-bit method.
U128 isqrt(U128 v) noexcept {
  U128 res = 0;
  U128 bit = U128{1} << 126;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= res + bit) {
      v -= res + bit;
      res = (res >> 1) + bit;
    } else {
      res >>= 1;
    }
    bit >>= 2;
  }
  return res;
}

constexpr I128 make_i128(std::uint64_t hi, std::uint64_t lo) noexcept {
  return static_cast<I128>((static_cast<U128>(hi) << 64) | lo);
}
constexpr I128 kTwoPi96 = make_i128(0x6487ED511, 0x0B4611A62633145C);
constexpr I128 kPi96 = make_i128(0x3243F6A88, 0x85A308D313198A2E);
constexpr I128 kHalfPi96 = make_i128(0x1921FB544, 0x42D18469898CC517);
constexpr U128 kAngleMultiplier = 0x1921FB54442D18;  // pi * 2^51, rounded down

// The remainder of a non-negative V by 2 pi. The series passes values below 2^115, whose top
// bits give a quotient estimate by one 64-bit division: dividing by a divisor rounded up never
// overestimates the quotient, and it falls short by at most 2 (the relative error of the rounded
// divisor is below 2^-46 and the quotient below 2^17), so a few exact subtractions finish it.
I128 remainder_two_pi_far(I128 v) noexcept {
  const auto u = static_cast<U128>(v);
  if ((u >> 115) != 0) return v % kTwoPi96;
  constexpr auto kDivisorTop = static_cast<std::uint64_t>(static_cast<U128>(kTwoPi96) >> 52) + 1;
  const std::uint64_t estimate = static_cast<std::uint64_t>(u >> 52) / kDivisorTop;
  U128 r = u - static_cast<U128>(estimate) * static_cast<U128>(kTwoPi96);
  while (r >= static_cast<U128>(kTwoPi96)) r -= static_cast<U128>(kTwoPi96);
  return static_cast<I128>(r);
}

// The remainder of X by 2 pi, truncated toward zero like the 128-bit remainder; the usual angles
// need at most a few subtractions, so the division is only made for values far outside a turn.
I128 remainder_two_pi(I128 x) noexcept {
  if (x >= 0) {
    for (int i = 0; i < 4 && x >= kTwoPi96; ++i) x -= kTwoPi96;
    return x >= kTwoPi96 ? remainder_two_pi_far(x) : x;
  }
  for (int i = 0; i < 4 && x <= -kTwoPi96; ++i) x += kTwoPi96;
  return x <= -kTwoPi96 ? -remainder_two_pi_far(-x) : x;
}

// The reduced argument of one sine: x with 60 fractional bits in [0, pi/2], and whether the sine
// is negated.
struct Reduced {
  std::int64_t x = 0;
  bool negative = false;
};

// X modulo 2 pi, in [0, 2 pi).
I128 turn_remainder(I128 x96) noexcept {
  const I128 r = remainder_two_pi(x96);
  return r < 0 ? r + kTwoPi96 : r;
}

// The reduced argument of an angle R in [0, 2 pi).
Reduced reduce_turn(I128 r) noexcept {
  const bool negative = r > kPi96;
  const I128 r1 = negative ? kTwoPi96 - r : r;
  const I128 r2 = r1 > kHalfPi96 ? kPi96 - r1 : r1;
  return Reduced{static_cast<std::int64_t>((r2 + (I128{1} << 35)) >> 36), negative};  // rounded half up
}

// The 16.16 value of a series sum with 60 fractional bits: the product by 2^16 divided by 2^60,
// truncated toward zero.
std::int32_t sum_to_fixed(std::int64_t sum) noexcept {
  const std::int64_t magnitude = (sum < 0 ? -sum : sum) >> 44;
  return static_cast<std::int32_t>(sum < 0 ? -magnitude : magnitude);
}

// Whether the 16.16 value of a chain is already fixed. The terms alternate in sign and their
// magnitudes never grow (each is at most 2.5 / 6 of the one before), so whatever the rest of the
// series adds lies between 0 and the next term, whose magnitude is at most the current one: the
// final sum lies within sum +- term. When both ends are non-negative and fall into the same unit
// of 2^44, the result cannot change any more.
bool chain_settled(std::int64_t sum, std::uint64_t term) noexcept {
  const std::int64_t t = static_cast<std::int64_t>(term);
  const std::int64_t low = sum - t;
  return low >= 0 && (low >> 44) == ((sum + t) >> 44);
}

// The series of two sines at once (their chains are independent, so they overlap in the pipeline).
// x is never negative and the terms alternate in sign, so each chain runs on magnitudes: the
// truncations toward zero of the signed series are the floors of the magnitudes. A chain whose
// term reached zero stays at zero, so running it on until the other one ends adds nothing; the
// loop also ends once both results are settled, as more terms would only move the sums inside the
// bounds that settled them. |term| <= x < 2^61 and x2 < 2^62, so every quotient fits 64 bits, and
// the sums stay below 2^62 in magnitude.
std::pair<std::int32_t, std::int32_t> integer_sines(const Reduced& ra, const Reduced& rb) noexcept {
  const auto ma0 = static_cast<std::uint64_t>(ra.x), mb0 = static_cast<std::uint64_t>(rb.x);
  const auto a2 = static_cast<std::uint64_t>((static_cast<U128>(ma0) * ma0) >> 60);
  const auto b2 = static_cast<std::uint64_t>((static_cast<U128>(mb0) * mb0) >> 60);
  std::int64_t sa = ra.x, sb = rb.x;
  std::uint64_t ma = ma0, mb = mb0;
#pragma GCC unroll 15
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
    if (chain_settled(sa, ma) && chain_settled(sb, mb)) break;
  }
  const std::int32_t a = sum_to_fixed(sa), b = sum_to_fixed(sb);
  return {ra.negative ? -a : a, rb.negative ? -b : b};
}

}  // namespace

FixedPair angle_direction(BinaryAngle angle) noexcept {
  const std::uint32_t a = angle;
  return FixedPair{signed_sine(a), -signed_sine((a + 16384) & 0xFFFF)};
}

std::optional<std::int32_t> direction_angle(std::int32_t x, std::int32_t y) noexcept {
  if (x == 0 && y == 0) return std::nullopt;
  const auto magnitude = [](std::int32_t v) {
    return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  };
  const double c = static_cast<double>(magnitude(x));
  const double e = static_cast<double>(magnitude(y));
  double theta = 0.0;
  if (y >= 0) {
    theta = e >= c ? arctangent_series(c / e) : kPiOver2 - arctangent_series(e / c);
  } else {
    theta = e >= c ? kPi - arctangent_series(c / e) : kPi - (kPiOver2 - arctangent_series(e / c));
  }
  if (x < 0) theta = -theta;
  return double_to_word(theta * kInvTwoPi * 65536.0);
}

std::optional<FixedDirection> fixed_direction(std::int32_t x, std::int32_t y) noexcept {
  const auto magnitude = [](std::int32_t v) -> U128 {
    return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  };
  const U128 ax = magnitude(x), ay = magnitude(y);
  const U128 s = ax * ax + ay * ay;
  if (s == 0) return std::nullopt;
  const auto low_word = [](U128 v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); };
  std::int32_t ux = low_word(isqrt((ax * ax << 32) / s));
  std::int32_t uy = low_word(isqrt((ay * ay << 32) / s));
  if (x < 0) ux = -ux;
  if (y < 0) uy = -uy;
  return FixedDirection{ux, uy, low_word(isqrt(s))};
}

FixedPair fixed_sine_series(std::int32_t angle) noexcept {
  const std::uint32_t mag =
      angle < 0 ? 0u - static_cast<std::uint32_t>(angle) : static_cast<std::uint32_t>(angle);
  U128 m = static_cast<U128>(mag) * kAngleMultiplier;
  const auto high = static_cast<std::uint64_t>(m >> 64);
  if (high != 0) {
    // Round to 64 significant bits, ties to even.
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

  // The cosine's argument is a quarter turn further on; both remainders lie in one turn, so the
  // second follows from the first without another division.
  const I128 sine_turn = turn_remainder(x96);
  const I128 cosine_turn =
      sine_turn + kHalfPi96 >= kTwoPi96 ? sine_turn + kHalfPi96 - kTwoPi96 : sine_turn + kHalfPi96;
  auto [sin, cos] = integer_sines(reduce_turn(sine_turn), reduce_turn(cosine_turn));
  const std::uint32_t q = (static_cast<std::uint32_t>(angle) & 0xFFFF) ^ 0x8000;
  if ((q & 0x3FFF) == 0) {
    switch (static_cast<std::uint32_t>(angle) & 0xFFFF) {
      case 0:
        cos = kFixedOne.raw();
        break;
      case 16384:
        sin = kFixedOne.raw();
        break;
      case 32768:
        cos = -kFixedOne.raw();
        break;
      default:
        sin = -kFixedOne.raw();
        break;
    }
  }
  return FixedPair{sin, cos};
}

FixedPair clamp_to_world_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) noexcept {
  const auto axis = [](std::int32_t centre, std::int32_t size, std::int32_t world) {
    const std::int64_t left = static_cast<std::int64_t>(centre >> 16) - size / 2;
    std::int64_t moved = centre;
    if (left < 0) moved += (-left) * Fixed::kRawOne;
    if (left + size > world) moved -= (left + size - world) * Fixed::kRawOne;
    return static_cast<std::int32_t>(moved);
  };
  return FixedPair{axis(x, w, kWorldWidth), axis(y, h, kWorldHeight)};
}

std::expected<FixedPair, FixedDivisionError> limit_velocity(std::int32_t x, std::int32_t y) noexcept {
  const auto within = [](std::int32_t v) { return v >= -kVelocityLimit && v <= kVelocityLimit; };
  const auto clamp = [](std::int32_t v) {
    return v > kVelocityLimit ? kVelocityLimit : (v < -kVelocityLimit ? -kVelocityLimit : v);
  };
  if (within(x) && within(y)) return FixedPair{x, y};
  if (within(x)) {
    const std::int32_t ly = clamp(y);
    const Fixed lx = ZK_TRY(fixed_div(Fixed::from_raw(x) * Fixed::from_raw(ly), Fixed::from_raw(y)));
    return FixedPair{lx.raw(), ly};
  }
  const std::int32_t lx = clamp(x);
  const Fixed ly = ZK_TRY(fixed_div(Fixed::from_raw(y) * Fixed::from_raw(lx), Fixed::from_raw(x)));
  return FixedPair{lx, ly.raw()};
}

std::int32_t slope_angle(std::int32_t dx) noexcept {
  const auto angle = direction_angle(dx, kFixedOne.raw());
  ZK_CHECK(angle.has_value(), "positive unit Y always defines a direction");
  return *angle;
}

FixedPair scaled_direction(BinaryAngle angle) noexcept {
  const FixedPair d = angle_direction(angle);
  return FixedPair{static_cast<std::int32_t>(static_cast<std::uint32_t>(d.x) * 8u),
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(d.y) * 8u)};
}

FixedPair degrees_velocity(std::int32_t degrees, std::int32_t power, std::int32_t sign,
                           std::uint32_t jitter) noexcept {
  const auto scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(degrees) * 46604u);
  const auto angle = static_cast<BinaryAngle>(static_cast<std::uint32_t>(scaled / 256));
  const std::uint32_t speed_word = ((jitter & 0xFFFFu) + 163840u) * static_cast<std::uint32_t>(power);
  const std::int64_t g = static_cast<std::int64_t>(speed_word & 0x7FFFFFFFu) / 50;
  const FixedPair d = angle_direction(angle);
  const std::int64_t sin = d.x, cos = -static_cast<std::int64_t>(d.y);
  return FixedPair{static_cast<std::int32_t>(sign * static_cast<std::int32_t>((g * sin) >> 16)),
                   static_cast<std::int32_t>((g * cos) >> 16)};
}

FixedPair jittered_direction(std::int32_t angle, std::int32_t facing, std::int32_t spread,
                             std::uint32_t draw) noexcept {
  const std::int64_t base = facing < 0 ? 131072 - static_cast<std::int64_t>(angle) : angle;
  const std::int64_t scatter =
      static_cast<std::int64_t>(spread) * (static_cast<std::int64_t>(draw & 0xFFFF) - 32768) / 360;
  const std::int64_t a = (base + scatter) / 2;
  const FixedPair d = angle_direction(static_cast<BinaryAngle>(static_cast<std::uint64_t>(a)));
  return FixedPair{d.x, -d.y};
}

FixedPair rotate_vector(std::int32_t x, std::int32_t y, BinaryAngle angle) noexcept {
  const FixedPair d = angle_direction(angle);
  const std::int64_t s = d.x, c = -static_cast<std::int64_t>(d.y);
  return FixedPair{static_cast<std::int32_t>(((s * y) >> 16) + ((c * x) >> 16)),
                   static_cast<std::int32_t>(((-s * x) >> 16) + ((c * y) >> 16))};
}

FixedPair velocity_sign_vector(std::int32_t x, std::int32_t y) noexcept {
  // A component beyond half a pixel per tick counts by its sign, as a whole unit.
  const auto sign = [](std::int32_t v) -> std::int64_t {
    constexpr std::int32_t kHalf = (0.5_fx).raw();
    return v < -kHalf ? -kFixedOne.raw() : (v > kHalf ? kFixedOne.raw() : 0);
  };
  std::int64_t sx = sign(x), sy = sign(y);
  if (sx != 0 && sy != 0) {
    sx = (sx * 5153960757) >> 33;
    sy = (sy * 5153960757) >> 33;
  }
  return FixedPair{static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)};
}

std::optional<ThrownChild> thrown_child_record(const ThrownChildSource& source) noexcept {
  if (source.mode == 2) return std::nullopt;
  const std::int64_t speed =
      source.mode == 1 ? (0.05_fx).raw() : Fixed::from_percent(source.percentage).raw();
  const FixedPair d = angle_direction(source.vx >= 0 ? BinaryAngle{26214} : BinaryAngle{39322});
  const std::int64_t sin = d.x, cos = -static_cast<std::int64_t>(d.y);
  ThrownChild child;
  child.x = source.x;
  child.y = source.y;
  child.vx = static_cast<std::int32_t>(((speed * sin) >> 16) * 24);
  child.vy = static_cast<std::int32_t>(((speed * cos) >> 16) * 24);
  child.countdown = source.kind == 0 ? 30 : (source.kind == 1 ? 60 : 0);
  child.fuse = source.fuse_index >= 0 && source.fuse_index <= 4 ? 1000 * (source.fuse_index + 1) : 0;
  child.owner = source.owner;
  return child;
}

CountdownStep timer_countdown_step(std::int32_t& first, std::int32_t& second, bool second_held) noexcept {
  const auto step = [](std::int32_t& v) {
    v = v <= 20 ? 0 : v - 20;
    return v == 0;
  };
  CountdownStep out;
  if (first > 0) {
    out.first_expired = step(first);
  } else if (second > 0 && !second_held) {
    out.second_expired = step(second);
  }
  return out;
}

FixedPair keep_inside_margin(FixedPair point, bool clamp, bool keep) noexcept {
  // The limits are whole pixels, so a clamped coordinate keeps its fraction only while it lies
  // strictly inside them; clearing a fraction afterwards never moves a point out of the margin.
  const auto limit = [](std::int32_t v, std::int32_t low, std::int32_t high) {
    return v < low ? low : (v > high ? high : v);
  };
  if (clamp) {
    point.x = limit(point.x, kMarginLeft, kMarginRight);
    point.y = limit(point.y, kMarginTop, kMarginBottom);
  }
  if (!keep) {
    point.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(point.x) & 0xFFFF0000u);
    point.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(point.y) & 0xFFFF0000u);
  }
  return point;
}

MovingRecord restart_moving_record(const MovingRecord& record, std::int32_t x, std::int32_t y,
                                   std::int32_t a) noexcept {
  MovingRecord out = record;
  out.x = x;
  out.y = y;
  const auto product =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(record.speed) * static_cast<std::uint32_t>(a));
  out.speed = product / 25;
  out.phase = 0;
  out.second_phase = 0;
  return out;
}

std::uint64_t snap_packed_point(std::uint64_t packed, std::uint64_t offset) noexcept {
  const std::uint64_t snapped = (packed & 0xFFFF0000FFFF0000u) + (offset << 4);
  return snapped & ~(std::uint64_t{0xF} << 32);
}

}  // namespace zk::sim
