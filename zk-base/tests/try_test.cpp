// The early-return macros: the value passes through on success, the enclosing function returns the
// error (converted or mapped) on failure and nothing after the failed step runs.
#include "zk/base/try.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "zk/base/boxed.h"
#include "zk/base/text_error.h"

namespace zk::base {
namespace {

enum class LowError : std::uint8_t { Short, Bad };

// Equality covers both the cause and the step, so a case fails when the right error is reported
// for the wrong step.
struct HighError {
  LowError cause = LowError::Short;
  int step = 0;
  friend bool operator==(const HighError&, const HighError&) = default;
};

// Gives two distinguishable failures: -1 is Short and every other negative value is Bad. The
// tables below use this to tell which operand's error came back.
std::expected<int, LowError> low(int value) {
  if (value < 0) return std::unexpected(value == -1 ? LowError::Short : LowError::Bad);
  return value;
}

std::expected<void, LowError> check(bool ok) {
  if (!ok) return std::unexpected(LowError::Bad);
  return {};
}

// Adds two values; `reached` counts the steps that ran.
std::expected<int, LowError> add(int a, int b, int& reached) {
  // On failure the macro returns from add itself, so the increment below is skipped and `reached`
  // still shows how far the function came.
  const int first = ZK_TRY(low(a));
  ++reached;
  const int second = ZK_TRY(low(b));
  ++reached;
  return first + second;
}

TEST(Try, ValuesPassThroughAndTheFirstFailureReturns) {
  struct Case {
    int a;
    int b;
    std::expected<int, LowError> result;
    int reached;
  };
  // In the last case both operands would fail. The result Bad, which belongs to -2, together with
  // a count of 0 shows that the second operand was not tried.
  const std::array<Case, 5> cases = {{
      {2, 3, 5, 2},
      {0, 0, 0, 2},
      {-1, 3, std::unexpected(LowError::Short), 0},
      {2, -2, std::unexpected(LowError::Bad), 1},
      {-2, -1, std::unexpected(LowError::Bad), 0},
  }};
  for (const Case& c : cases) {
    int reached = 0;
    EXPECT_EQ(add(c.a, c.b, reached), c.result) << c.a << " " << c.b;
    EXPECT_EQ(reached, c.reached) << c.a << " " << c.b;
  }
}

// A void result has no value to bind, so the macro stands as a statement here. The trace reaches
// the caller only when both checks succeed.
std::expected<std::string, LowError> checked_twice(bool first, bool second) {
  std::string trace;
  ZK_TRY(check(first));
  trace += "first ";
  ZK_TRY(check(second));
  trace += "second";
  return trace;
}

TEST(Try, VoidResultsAreStatements) {
  EXPECT_EQ(checked_twice(true, true), "first second");
  EXPECT_EQ(checked_twice(true, false), std::unexpected(LowError::Bad));
  EXPECT_EQ(checked_twice(false, true), std::unexpected(LowError::Bad));
}

// The error converts to the enclosing function's error type.
std::expected<long, long> widened(int value) {
  // The outer parentheses keep the comma in the template arguments from separating macro
  // arguments, since the preprocessor does not group by angle brackets. A negative value becomes
  // the int error itself, which must then convert to long.
  const int out = ZK_TRY((value < 0 ? std::expected<int, int>(std::unexpect, value) : value));
  return out * 2L;
}

TEST(Try, TheErrorConvertsToTheFunctionsErrorType) {
  EXPECT_EQ(widened(21), 42L);
  EXPECT_EQ(widened(-7), std::unexpected(-7L));
}

std::expected<std::unique_ptr<int>, LowError> make_box(int value) {
  if (value < 0) return std::unexpected(LowError::Bad);
  return std::make_unique<int>(value);
}

// A unique_ptr cannot be copied, so this compiles only when the macro hands the value out as an
// rvalue.
std::expected<int, LowError> unbox(int value) {
  std::unique_ptr<int> box = ZK_TRY(make_box(value));
  return *box + 1;
}

TEST(Try, MoveOnlyValuesAreMovedOut) {
  EXPECT_EQ(unbox(41), 42);
  EXPECT_EQ(unbox(-1), std::unexpected(LowError::Bad));
}

std::expected<int, std::unique_ptr<std::string>> fails_with_owner(const char* text) {
  return std::unexpected(std::make_unique<std::string>(text));
}

// Value types are the same on both sides, but the error is move-only: the early return has to move
// it into the new result.
std::expected<int, std::unique_ptr<std::string>> forwards_owner() {
  const int value = ZK_TRY(fails_with_owner("owned"));
  return value;
}

TEST(Try, MoveOnlyErrorsAreMovedOut) {
  const auto result = forwards_owner();
  ASSERT_FALSE(result);
  // A null pointer here would mean the owner was lost on the way; the assertion also guards the
  // dereference below.
  ASSERT_NE(result.error(), nullptr);
  EXPECT_EQ(*result.error(), "owned");
}

// The operand is a const lvalue that belongs to the caller, so the macro may only copy from it.
std::expected<std::size_t, LowError> length_of(const std::expected<std::string, LowError>& kept) {
  const std::string copy = ZK_TRY(kept);
  return copy.size();
}

TEST(Try, AnLvalueOperandIsCopiedNotMovedFrom) {
  // 64 characters exceed the inline buffer of the common string implementations, so the text lives
  // on the heap and a wrongly moved string would come back changed.
  const std::expected<std::string, LowError> kept = std::string(64, 'x');
  EXPECT_EQ(length_of(kept), 64u);
  EXPECT_EQ(kept, std::string(64, 'x'));
  EXPECT_EQ(length_of(std::unexpected(LowError::Short)), std::unexpected(LowError::Short));
}

std::expected<int, LowError> counted(int& calls, int value) {
  ++calls;
  return low(value);
}

// The macro's value is used as an operand of a larger expression, not only as an initialiser.
std::expected<int, LowError> once(int& calls, int value) {
  return ZK_TRY(counted(calls, value)) + 1;
}

TEST(Try, TheOperandIsEvaluatedOnce) {
  // Both paths are counted, because reading the value and reading the error are separate places
  // where the operand could be evaluated again.
  for (const int value : {5, -1}) {
    int calls = 0;
    (void)once(calls, value);
    EXPECT_EQ(calls, 1) << value;
  }
}

// Each step's error is wrapped into the caller's own error with the step that failed.
std::expected<int, HighError> two_steps(int a, int b, int& mapped) {
  // Builds the mapper for one step. The inner lambda outlives the call to at, so it holds the step
  // by value; the counter is captured by reference so that each mapping shows in the caller's
  // variable.
  const auto at = [&mapped](int step) {
    return [&mapped, step](LowError cause) {
      ++mapped;
      return HighError{cause, step};
    };
  };
  const int first = ZK_TRY_WITH(low(a), at(1));
  const int second = ZK_TRY_WITH(low(b), at(2));
  // Equal operands fail here with Bad, so 3 and 3 pass the first two steps and end as step 3.
  ZK_TRY_WITH(check(first != second), at(3));
  return first * second;
}

TEST(TryWith, TheMapperWrapsTheFailingStepOnly) {
  struct Case {
    int a;
    int b;
    std::expected<int, HighError> result;
    int mapped;
  };
  // The count is 0 on success and 1 on failure: the mapper runs for the failing step alone, not
  // for those that passed before it.
  const std::array<Case, 4> cases = {{
      {6, 7, 42, 0},
      {-1, 7, std::unexpected(HighError{LowError::Short, 1}), 1},
      {6, -2, std::unexpected(HighError{LowError::Bad, 2}), 1},
      {3, 3, std::unexpected(HighError{LowError::Bad, 3}), 1},
  }};
  for (const Case& c : cases) {
    int mapped = 0;
    EXPECT_EQ(two_steps(c.a, c.b, mapped), c.result) << c.a << " " << c.b;
    EXPECT_EQ(mapped, c.mapped) << c.a << " " << c.b;
  }
}

TextError describe(LowError cause) {
  return TextError(cause == LowError::Short ? "The file ends early." : "The file is damaged.");
}

std::expected<int, TextError> as_text(int value) {
  return ZK_TRY_WITH(low(value), describe);
}

TEST(TryWith, AFunctionNameServesAsTheMapper) {
  EXPECT_EQ(as_text(9), 9);
  EXPECT_EQ(as_text(-1), std::unexpected(TextError("The file ends early.")));
  EXPECT_EQ(as_text(-5), std::unexpected(TextError("The file is damaged.")));
}

// Every byte of the detail takes part in the comparison, so a partly copied error would be
// noticed.
struct LargeError {
  std::array<std::uint8_t, 400> detail{};
  friend bool operator==(const LargeError&, const LargeError&) = default;
};

std::expected<int, LargeError> large_failure(std::uint8_t mark) {
  LargeError error;
  error.detail.fill(mark);
  return std::unexpected(error);
}

// The callee's error is a plain LargeError while this function returns a boxed one; the conversion
// happens in the macro's early return.
std::expected<int, Boxed<LargeError>> boxed_forward(std::uint8_t mark) {
  return ZK_TRY(large_failure(mark));
}

TEST(Try, AnUnboxedErrorIsBoxedOnTheWayUp) {
  const auto result = boxed_forward(7);
  ASSERT_FALSE(result);
  // Compared unboxed against the box: all 400 bytes must be 7, whereas a freshly made detail would
  // hold zeros.
  LargeError expected;
  expected.detail.fill(7);
  EXPECT_EQ(result.error(), expected);
}

}  // namespace
}  // namespace zk::base
