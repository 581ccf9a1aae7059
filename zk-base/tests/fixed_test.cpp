/*
 * Pins the exact 16.16 words that fixed-point literals, percentages and arithmetic must produce.
 * Literals are checked at compile time by static assertions and again at run time; the other tests
 * cover the direction of rounding, wrapping at 32 bits and ordering. Expected values are mostly
 * raw words, in which 65,536 stands for one.
 */
#include "zk/base/fixed.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace zk::base {
namespace {

// Fractional literals truncate toward zero; the words are the ones the simulation rules name.
static_assert((0.4_fx).raw() == 26214);
static_assert((0.995_fx).raw() == 65208);
static_assert((0.8_fx).raw() == 52428);
static_assert((0.6_fx).raw() == 39321);
static_assert((7.0_fx).raw() == 458752);
static_assert((7_fx).raw() == 458752);
static_assert((1.0_fx) == kFixedOne);
static_assert((16.0_fx).raw() == 0x100000);
static_assert((-208.0_fx).raw() == static_cast<std::int32_t>(0xFF300000u));

TEST(Fixed, LiteralsAreTheTruncatedWords) {
  struct Case {
    Fixed value;
    std::int32_t raw;
  };
  const Case cases[] = {
      {0.4_fx, 26214},   {0.995_fx, 65208}, {0.8_fx, 52428}, {0.6_fx, 39321},    {7.0_fx, 458752},
      {12.0_fx, 786432}, {8.0_fx, 524288},  {0.02_fx, 1310}, {0.6734_fx, 44131}, {0_fx, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.raw(), c.raw);
}

TEST(Fixed, PercentTruncatesTowardZero) {
  EXPECT_EQ(Fixed::from_percent(100), kFixedOne);
  EXPECT_EQ(Fixed::from_percent(60).raw(), 39321);
  // One hundredth of 65,536 is 655.36, so flooring would give -656 here instead of -655.
  EXPECT_EQ(Fixed::from_percent(-1).raw(), -655);
  EXPECT_EQ(Fixed::from_percent(255).raw(), 167116);
}

TEST(Fixed, FloorAndProductRoundDown) {
  EXPECT_EQ(Fixed::from_raw(-1).floor(), -1);
  EXPECT_EQ(Fixed::from_raw(0x18000).floor(), 1);
  EXPECT_EQ((Fixed::from_raw(-1) * Fixed::from_raw(1)).raw(), -1);
  EXPECT_EQ((0.6_fx * 7.0_fx).raw(), 275247);
  // Division by an integer truncates -3.5 to -3, unlike the product above, which floors -1/65,536
  // of a raw unit to -1.
  EXPECT_EQ((Fixed::from_raw(-7) / 2).raw(), -3);
}

TEST(Fixed, WordArithmeticWraps) {
  const Fixed top = Fixed::from_raw(INT32_MAX);
  EXPECT_EQ((top + Fixed::from_raw(1)).raw(), INT32_MIN);
  EXPECT_EQ((-Fixed::from_raw(INT32_MIN)).raw(), INT32_MIN);
  EXPECT_EQ(Fixed::from_int(0x8000).raw(), INT32_MIN);
  // Four times 0x40000000 is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ((Fixed::from_raw(0x40000000) * 4).raw(), 0);
}

TEST(Fixed, OrdersByWord) {
  EXPECT_LT(-0.4_fx, 0.4_fx);
  EXPECT_GT(1.0_fx, 0.995_fx);
  EXPECT_EQ((-0.4_fx).abs(), 0.4_fx);
}

}  // namespace
}  // namespace zk::base
