/*
 * Fills small arrays through the random source and compares byte arrays of equal and unequal
 * length; the tests share no state.
 */
#include "zk/base/secure_random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace zk::base {
namespace {

TEST(SecureRandom, FillsDistinctBuffers) {
  std::array<std::uint8_t, 16> first{};
  std::array<std::uint8_t, 16> second{};
  ASSERT_TRUE(secure_random_bytes(first).has_value());
  ASSERT_TRUE(secure_random_bytes(second).has_value());
  // Two 128-bit draws agree by chance with probability 2^-128.
  EXPECT_NE(first, second);
  // A call that reported success without writing would leave the array at its initial zeros.
  EXPECT_NE(first, (std::array<std::uint8_t, 16>{}));
  EXPECT_TRUE(secure_random_bytes(MutableBytes{}).has_value());
}

TEST(ConstantTimeEqual, ComparesContentAndLength) {
  const std::array<std::uint8_t, 4> a{1, 2, 3, 4};
  const std::array<std::uint8_t, 4> same{1, 2, 3, 4};
  // The difference sits in the last byte, so a comparison that stopped early would miss it.
  const std::array<std::uint8_t, 4> last_differs{1, 2, 3, 5};
  // A prefix of a, so only the length tells the two apart.
  const std::array<std::uint8_t, 3> shorter{1, 2, 3};
  EXPECT_TRUE(constant_time_equal(a, same));
  EXPECT_FALSE(constant_time_equal(a, last_differs));
  EXPECT_FALSE(constant_time_equal(a, shorter));
  EXPECT_TRUE(constant_time_equal(Bytes{}, Bytes{}));
}

}  // namespace
}  // namespace zk::base
