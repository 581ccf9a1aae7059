// Signed 16.16 fixed point, the number type of every simulation quantity that is not a whole count:
// positions, velocities, factors and animation phases. A value with raw word v stands for v / 65,536.
// Records keep their words as plain 32-bit integers, because that is how they are journalled and
// digested; arithmetic on those words goes through Fixed so that a reader sees 0.6 rather than 39,321.
//
// The arithmetic is that of 32-bit words: sums and differences wrap, a product is formed in 64 bits
// and floored back to 16.16 keeping its low 32 bits. The literals `7.0_fx` and `7_fx` are evaluated
// by the compiler only (a fractional literal truncates toward zero, so 0.4_fx is 26,214), and a
// literal outside the 16.16 range does not compile.
#pragma once

#include <compare>
#include <cstdint>

namespace zk::base {

class Fixed {
 public:
  static constexpr std::int32_t kRawOne = 0x10000;

  constexpr Fixed() noexcept = default;

  [[nodiscard]] static constexpr Fixed from_raw(std::int32_t raw) noexcept { return Fixed(raw); }

  // A whole number of units; the word keeps its low 32 bits, as a shifted word does.
  [[nodiscard]] static constexpr Fixed from_int(std::int32_t whole) noexcept {
    return Fixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) << 16));
  }

  // A signed percentage: p * 65,536 / 100 formed in 64 bits and truncated toward zero, so -1 %
  // becomes -655 and 60 % becomes 39,321.
  [[nodiscard]] static constexpr Fixed from_percent(std::int32_t p) noexcept {
    return Fixed(static_cast<std::int32_t>(static_cast<std::int64_t>(p) * kRawOne / 100));
  }

  [[nodiscard]] constexpr std::int32_t raw() const noexcept { return raw_; }

  // The whole part, floored: the arithmetic shift takes -0.5 to -1.
  [[nodiscard]] constexpr std::int32_t floor() const noexcept { return raw_ >> 16; }

  [[nodiscard]] constexpr Fixed abs() const noexcept { return raw_ < 0 ? -*this : *this; }

  friend constexpr Fixed operator+(Fixed a, Fixed b) noexcept {
    return Fixed(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(a.raw_) + static_cast<std::uint32_t>(b.raw_)));
  }
  friend constexpr Fixed operator-(Fixed a, Fixed b) noexcept {
    return Fixed(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(a.raw_) - static_cast<std::uint32_t>(b.raw_)));
  }
  friend constexpr Fixed operator-(Fixed a) noexcept {
    return Fixed(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a.raw_)));
  }
  friend constexpr Fixed operator*(Fixed a, Fixed b) noexcept {
    return Fixed(static_cast<std::int32_t>((static_cast<std::int64_t>(a.raw_) * b.raw_) >> 16));
  }
  // Scaling by a whole number keeps the low 32 bits of the word product.
  friend constexpr Fixed operator*(Fixed a, std::int32_t n) noexcept {
    return Fixed(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(a.raw_) * static_cast<std::uint32_t>(n)));
  }
  // Division by a whole number truncates toward zero. The divisor must not be zero.
  friend constexpr Fixed operator/(Fixed a, std::int32_t n) noexcept { return Fixed(a.raw_ / n); }

  constexpr Fixed& operator+=(Fixed b) noexcept { return *this = *this + b; }
  constexpr Fixed& operator-=(Fixed b) noexcept { return *this = *this - b; }

  friend constexpr bool operator==(Fixed, Fixed) noexcept = default;
  friend constexpr std::strong_ordering operator<=>(Fixed, Fixed) noexcept = default;

 private:
  constexpr explicit Fixed(std::int32_t raw) noexcept : raw_(raw) {}

  std::int32_t raw_ = 0;
};

inline constexpr Fixed kFixedOne = Fixed::from_raw(Fixed::kRawOne);

namespace fixed_detail {
// Reached only when a literal does not fit; being non-constexpr, it makes the literal ill-formed.
inline void literal_outside_fixed_range() {}
}  // namespace fixed_detail

inline namespace fixed_literals {

consteval Fixed operator""_fx(unsigned long long whole) {
  if (whole > 0x7FFF) fixed_detail::literal_outside_fixed_range();
  return Fixed::from_int(static_cast<std::int32_t>(whole));
}

// The scaled value truncated toward zero; scaling by a power of two is exact, so the truncation
// sees the literal's own value.
consteval Fixed operator""_fx(long double value) {
  const long double scaled = value * static_cast<long double>(Fixed::kRawOne);
  if (!(scaled < 2147483648.0L)) fixed_detail::literal_outside_fixed_range();
  return Fixed::from_raw(static_cast<std::int32_t>(scaled));
}

}  // namespace fixed_literals

}  // namespace zk::base
