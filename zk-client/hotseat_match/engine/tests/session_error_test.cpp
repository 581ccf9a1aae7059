// The engine step error: its texts, its size, and the text adapter of step results.
#include <gtest/gtest.h>

#include "zk/engine/session_error.h"

namespace zk::engine {
namespace {

using sim::PreparedMovementError;

// The error travels by value through every step, so its rare large payload is boxed.
static_assert(sizeof(MovementSessionError) <= 64, "MovementSessionError keeps its large payload boxed");

// The number of an unavailable input is printed in hexadecimal, so 1023 reads 0x3ff. A slot error
// puts its own prefix in front of the text of the failure it wraps.
TEST(EngineSessionError, Texts) {
  EXPECT_EQ(MovementSessionError::unavailable_input(1023).message(), "unavailable movement input 0x3ff");
  EXPECT_EQ(MovementSessionError::actor_slot(
                17, PreparedMovementError::simple(PreparedMovementError::Cause::ControlInputCapacity))
                .message(),
            "movement actor slot 17: prepared control input capacity exceeded");
  EXPECT_EQ(MovementSessionError::invalid("registry obstacles").message(),
            "movement session: invalid registry obstacles");
  EXPECT_EQ(MovementSessionError::tick_exhausted().message(), "movement session tick exhausted");
}

// The wrapped failure lives in a box, so copying and comparing must work on its content and not on
// the box's address.
TEST(EngineSessionError, CopiesAndComparesTheBoxedFailure) {
  const auto capacity = PreparedMovementError::simple(PreparedMovementError::Cause::ControlInputCapacity);
  const MovementSessionError a = MovementSessionError::actor_slot(3, capacity);
  MovementSessionError b = a;
  EXPECT_EQ(a, b);
  // Assigning a new failure to the copy must not reach `a`; its message is read again below to
  // show that the two share nothing.
  b = MovementSessionError::actor_slot(3,
                                       PreparedMovementError::simple(PreparedMovementError::Cause::Walking));
  EXPECT_NE(a, b);
  EXPECT_EQ(a.message(), "movement actor slot 3: prepared control input capacity exceeded");
  EXPECT_NE(a, MovementSessionError::invalid("match actor slot"));
  EXPECT_EQ(MovementSessionError::invalid("x"), MovementSessionError::invalid("x"));
}

TEST(EngineSessionError, TextAdapter) {
  // A success passes through the adapter as a success. A failure keeps its message but becomes the
  // plain text error.
  EXPECT_TRUE(movement_error_text({}).has_value());
  const std::expected<void, MovementSessionError> failed =
      std::unexpected(MovementSessionError::invalid("match actor slot"));
  EXPECT_EQ(movement_error_text(failed).error().message(), "movement session: invalid match actor slot");
}

}  // namespace
}  // namespace zk::engine
