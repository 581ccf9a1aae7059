// A use's weapon-use mark: set while the use lasts, cleared when it is over, but never a mark that
// another use had set first.
#include "use_mark_latch.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zk::factory {
namespace {

TEST(UseMarkLatch, ClearsOnlyTheMarkItSet) {
  UseMarkLatch latch;
  std::uint8_t mark = 0;
  EXPECT_FALSE(latch.follow(mark, 3, true));
  EXPECT_EQ(mark, 1);
  EXPECT_FALSE(latch.follow(mark, 3, true));
  EXPECT_TRUE(latch.follow(mark, 3, false));
  EXPECT_EQ(mark, 0);
  // Over and already let go: nothing more to do.
  EXPECT_FALSE(latch.follow(mark, 3, false));

  // A mark another use set stays when this use ends, even if this use ran meanwhile.
  std::uint8_t other = 1;
  EXPECT_FALSE(latch.follow(other, 4, true));
  EXPECT_FALSE(latch.follow(other, 4, false));
  EXPECT_EQ(other, 1);
}

TEST(UseMarkLatch, KeepsEachSlotApart) {
  UseMarkLatch latch;
  std::uint8_t first = 0;
  std::uint8_t last = 0;
  latch.follow(first, 0, true);
  EXPECT_FALSE(latch.follow(last, 47, false));
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(latch.follow(first, 0, false));
}

}  // namespace
}  // namespace zk::factory
