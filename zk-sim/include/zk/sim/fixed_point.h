// The 16.16 fixed-point rules that every simulation step follows: pixels of a coordinate, products,
// percentages and the checked division. A value v stands for v / 65,536.
#pragma once

#include <cstdint>
#include <expected>

#include "zk/sim/errors.h"

namespace zk::sim {

inline constexpr std::int32_t kFixedOne = 0x10000;

// The whole pixel of a 16.16 coordinate; the arithmetic shift floors negative values.
[[nodiscard]] constexpr std::int32_t pixel_of(std::int32_t v) noexcept {
  return v >> 16;
}

// A product of two 16.16 values, formed in 64 bits and floored back to 16.16 (the result keeps its
// low 32 bits, as every caller stores it in a word).
[[nodiscard]] constexpr std::int32_t fixed_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 16);
}

// A signed percentage as 16.16, the division truncating toward zero (-1 % becomes -655).
[[nodiscard]] constexpr std::int32_t percent_to_fixed(std::int32_t p) noexcept {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(p) * 65536 / 100);
}

// An unsigned percentage byte as 16.16; never negative, so truncation is the floor.
[[nodiscard]] constexpr std::int32_t percent_byte_to_fixed(std::uint8_t p) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p) * 65536u / 100u);
}

// n / d in 16.16: the 64-bit quotient (n * 65,536) / d truncated toward zero, refused when d is zero
// or the quotient leaves the signed 32-bit range.
[[nodiscard]] std::expected<std::int32_t, FixedDivisionError> fixed_div(std::int32_t n,
                                                                        std::int32_t d) noexcept;

}  // namespace zk::sim
