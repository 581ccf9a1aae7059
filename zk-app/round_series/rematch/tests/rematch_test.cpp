// The rematch seed sentence and the rematch rotation.
#include "zk/round_series/rematch.h"

#include <gtest/gtest.h>

#include <vector>

namespace zk::round_series {
namespace {

TEST(Rematch, SeedFormatSentence) {
  EXPECT_EQ(rematch_seed_format_text(), "Enter a decimal rematch seed from 0 through 4294967295.");
  EXPECT_EQ(rematch_seed_format_text().size(), 55u);
}

TEST(Rematch, Rotation) {
  const std::vector<std::uint32_t> rounds = {1, 2, 1, 1};
  // Without teams the modulus is 1, so the index is 0.
  EXPECT_EQ(rematch_rotation({0, 99, rounds}, false), (std::pair<std::uint32_t, std::uint8_t>{99, 0}));
  // Three rounds have status 1, and a changed seed adds one: 4 % 2 = 0, against 3 % 2 = 1 for the
  // same seed.
  EXPECT_EQ(rematch_rotation({2, 99, rounds}, false).second, 0);
  EXPECT_EQ(rematch_rotation({2, 99, rounds}, true).second, 1);
  // No rounds count, so the added one gives 1 % 3 = 1.
  EXPECT_EQ(rematch_rotation({3, 7, {}}, false), (std::pair<std::uint32_t, std::uint8_t>{7, 1}));
}

}  // namespace
}  // namespace zk::round_series
