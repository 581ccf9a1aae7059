// The sentences of the small errors that other subsystems embed: fixed-point division, the ground
// search limit and the unsupported body contact response word.
#include <gtest/gtest.h>

#include "zk/sim/errors.h"

namespace zk::sim {
namespace {

TEST(MessageSentences, FixedDivision) {
  EXPECT_EQ(FixedDivisionError{FixedDivisionError::Cause::DenominatorZero}.message(),
            "fixed division denominator is zero");
  EXPECT_EQ(FixedDivisionError{FixedDivisionError::Cause::QuotientOverflow}.message(),
            "fixed division quotient exceeds a signed word");
  EXPECT_EQ(static_cast<int>(FixedDivisionError::Cause::DenominatorZero), 0);
  EXPECT_EQ(static_cast<int>(FixedDivisionError::Cause::QuotientOverflow), 1);
  EXPECT_EQ(sizeof(FixedDivisionError), 1u);
}

TEST(MessageSentences, GroundSearchLimitWritesANegativeLimitWithItsSign) {
  EXPECT_EQ((GroundSearchLimitError{-5, 4096}).message(),
            "Ground search limit -5 exceeds the supported maximum 4096");
}

// The word 0x2a (leading zeros) is covered with the other simulation error texts.
TEST(MessageSentences, BodyContactResponseWordWithEveryBitSet) {
  MovementContactError error;
  error.cause = MovementContactError::Cause::BodyPosition;
  error.unsupported_word = true;
  error.value = 0xFFFFFFFF;
  EXPECT_EQ(error.message(), "body contact response word 0xffffffff is unsupported");
}

}  // namespace
}  // namespace zk::sim
