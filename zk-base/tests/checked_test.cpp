// Overflow-checked arithmetic at the edges of each type: the exact result when it fits, nothing
// when it does not.
#include "zk/base/checked.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace zk::base {
namespace {

// Runs tables of operand pairs through checked addition, subtraction and multiplication for signed
// and unsigned types of several widths. Each row holds two operands and the three expected
// results, where an empty optional means that the exact result does not fit the type. One helper
// evaluates the rows for every table, and a last test repeats a few edges at compile time.
template <class T>
struct Case {
  T a;
  T b;
  std::optional<T> sum;
  std::optional<T> difference;
  std::optional<T> product;
};

template <class T>
void expect_cases(std::initializer_list<Case<T>> cases) {
  for (const Case<T>& c : cases) {
    // The unary plus promotes the 8-bit types to int, so a failure message prints numbers instead
    // of characters.
    EXPECT_EQ(checked_add(c.a, c.b), c.sum) << +c.a << " + " << +c.b;
    EXPECT_EQ(checked_sub(c.a, c.b), c.difference) << +c.a << " - " << +c.b;
    EXPECT_EQ(checked_mul(c.a, c.b), c.product) << +c.a << " * " << +c.b;
  }
}

TEST(Checked, UnsignedThirtyTwoBits) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  // The products sit on both sides of the limit: 65535 * 65537 is exactly 2^32 - 1 and fits, while
  // 65536 * 65536 is 2^32 and does not. Subtraction fails as soon as the result would be negative,
  // as in 5 - 7.
  expect_cases<std::uint32_t>({
      {0, 0, 0u, 0u, 0u},
      {7, 5, 12u, 2u, 35u},
      {5, 7, 12u, std::nullopt, 35u},
      {kMax, 0, kMax, kMax, 0u},
      {kMax, 1, std::nullopt, kMax - 1, kMax},
      {kMax - 1, 1, kMax, kMax - 2, kMax - 1},
      {65536, 65536, 131072u, 0u, std::nullopt},
      {65535, 65537, 131072u, std::nullopt, kMax},
  });
}

TEST(Checked, SignedThirtyTwoBits) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // The minimum has no positive counterpart, so kMin * -1 and 0 - kMin overflow, yet -1 - kMin is
  // exactly kMax. 46340 squared is 2147395600 and fits; 46341 squared is 2147488281 and does not.
  expect_cases<std::int32_t>({
      {-3, 4, 1, -7, -12},
      {kMax, 1, std::nullopt, kMax - 1, kMax},
      {kMin, -1, std::nullopt, kMin + 1, std::nullopt},
      {kMin, 1, kMin + 1, std::nullopt, kMin},
      {0, kMin, kMin, std::nullopt, 0},
      {-1, kMin, std::nullopt, kMax, std::nullopt},
      {46341, 46341, 92682, 0, std::nullopt},
      {46340, -46340, 0, 92680, -2147395600},
  });
}

TEST(Checked, SmallAndWideTypes) {
  // Plain arithmetic on these operands is done in int, where 200 + 56 is simply 256, so the result
  // must be judged against the 8-bit range.
  expect_cases<std::uint8_t>({
      {200, 55, std::uint8_t{255}, std::uint8_t{145}, std::nullopt},
      {200, 56, std::nullopt, std::uint8_t{144}, std::nullopt},
      {15, 17, std::uint8_t{32}, std::nullopt, std::uint8_t{255}},
      {16, 16, std::uint8_t{32}, std::uint8_t{0}, std::nullopt},
  });
  // -64 * 2 lands exactly on the minimum, -128, and must still count as fitting.
  expect_cases<std::int8_t>({
      {-128, -1, std::nullopt, std::int8_t{-127}, std::nullopt},
      {127, -128, std::int8_t{-1}, std::nullopt, std::nullopt},
      {-64, 2, std::int8_t{-62}, std::int8_t{-66}, std::int8_t{-128}},
  });
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // (2^32 - 1) * (2^32 + 1) is 2^64 - 1, the largest value; 2^32 * 2^32 is one more and overflows.
  expect_cases<std::uint64_t>({
      {kMax, 1, std::nullopt, kMax - 1, kMax},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, std::uint64_t{1} << 33, 0u, std::nullopt},
      {(std::uint64_t{1} << 32) - 1, (std::uint64_t{1} << 32) + 1, std::uint64_t{1} << 33, std::nullopt,
       kMax},
  });
}

TEST(Checked, UsableInConstantExpressions) {
  static_assert(checked_add<std::uint16_t>(65535, 0) == std::uint16_t{65535});
  static_assert(!checked_add<std::uint16_t>(65535, 1));
  // -2^32 * 2^31 is -2^63, exactly the minimum, so a result is expected.
  static_assert(checked_mul<std::int64_t>(-4294967296, 2147483648) ==
                std::numeric_limits<std::int64_t>::min());
  static_assert(!checked_sub<std::int64_t>(std::numeric_limits<std::int64_t>::min(), 1));
  // The assertions above are settled when the test is compiled, so nothing is left to check at run
  // time.
  SUCCEED();
}

}  // namespace
}  // namespace zk::base
