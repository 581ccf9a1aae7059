// The heap box: a copy owns a value of its own, a move hands the same storage over, comparisons
// look at the values, and the box costs one pointer wherever it is stored.
#include "zk/base/boxed.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace zk::base {
namespace {

// Checks a box that owns its value on the heap, using a payload large enough to make the
// difference in size plain. The tests tell a deep copy from a handed-over value by comparing the
// address of the boxed payload before and after. Later ones use the box where a plain payload
// reference is expected and as the error type of a result.
struct Payload {
  std::string text;
  std::array<std::uint32_t, 100> words{};
  friend bool operator==(const Payload&, const Payload&) = default;
};

Payload payload(std::string text, std::uint32_t word) {
  Payload out{.text = std::move(text)};
  out.words.fill(word);
  return out;
}

TEST(Boxed, ACopyIsDeep) {
  Boxed<Payload> original = payload("original", 1);
  Boxed<Payload> copy = original;
  // Equal values at different addresses show a real copy; the writes that follow must then leave
  // the original alone.
  EXPECT_NE(&*copy, &*original);
  EXPECT_EQ(copy, original);
  copy->text = "changed";
  copy->words[50] = 9;
  EXPECT_EQ(original->text, "original");
  EXPECT_EQ(original->words[50], 1u);
  EXPECT_EQ(copy->text, "changed");
}

TEST(Boxed, CopyAssignmentIsDeepAndSelfAssignmentKeepsTheValue) {
  Boxed<Payload> a = payload("a", 1);
  Boxed<Payload> b = payload("b", 2);
  b = a;
  EXPECT_NE(&*a, &*b);
  EXPECT_EQ(*b, payload("a", 1));
  // Changing the source after the assignment shows that the target does not share its storage.
  a->text = "a2";
  EXPECT_EQ(b->text, "a");
  Boxed<Payload>& same = b;
  // Source and target are the same box here, so an assignment that released the old value before
  // copying would lose it.
  b = same;
  EXPECT_EQ(*b, payload("a", 1));
}

TEST(Boxed, AMoveHandsTheStorageOver) {
  Boxed<Payload> from = payload("moved", 3);
  // The address is noted before the moves, so that no moved-from box has to be read afterwards.
  const Payload* storage = &*from;
  Boxed<Payload> to = std::move(from);
  EXPECT_EQ(&*to, storage);
  Boxed<Payload> assigned = payload("other", 4);
  assigned = std::move(to);
  EXPECT_EQ(&*assigned, storage);
  EXPECT_EQ(*assigned, payload("moved", 3));
  // An expiring box gives its value up.
  const Payload out = *std::move(assigned);
  EXPECT_EQ(out, payload("moved", 3));
}

TEST(Boxed, ComparesByValue) {
  struct Case {
    Payload a;
    Payload b;
    bool equal;
  };
  const Case cases[] = {
      {payload("x", 1), payload("x", 1), true},
      {payload("x", 1), payload("y", 1), false},
      {payload("x", 1), payload("x", 2), false},
  };
  for (const Case& c : cases) {
    const Boxed<Payload> a = c.a;
    const Boxed<Payload> b = c.b;
    EXPECT_EQ(a == b, c.equal);
    // A box also compares directly with a bare payload.
    EXPECT_EQ(a == c.b, c.equal);
    EXPECT_EQ(a != b, !c.equal);
  }
}

std::size_t text_size(const Payload& value) {
  return value.text.size();
}

TEST(Boxed, StandsWhereTheValueIsPassedByReference) {
  const Boxed<Payload> box = payload("seven", 0);
  // text_size takes a plain Payload reference, so this call compiles only because the box converts
  // implicitly.
  EXPECT_EQ(text_size(box), 5u);
  const Payload& view = box;
  // The same address shows that the reference binds to the boxed value itself and not to a
  // temporary copy.
  EXPECT_EQ(&view, &*box);
}

std::expected<std::uint32_t, Boxed<Payload>> step(bool fail) {
  // The error is given as a bare payload and boxed on its way into the result.
  if (fail) return std::unexpected(payload("failed", 7));
  return 42u;
}

TEST(Boxed, KeepsAResultTheSizeOfItsValueAndAPointer) {
  static_assert(sizeof(Boxed<Payload>) == sizeof(void*));
  static_assert(sizeof(Payload) > 400);
  // The result needs room for the larger of its two alternatives plus a flag. With the payload
  // held inline that would exceed 400 bytes; boxed, it is a pointer and a padded flag.
  static_assert(sizeof(std::expected<std::uint32_t, Boxed<Payload>>) <= 2 * sizeof(void*));
  static_assert(std::is_nothrow_move_constructible_v<Boxed<Payload>>);
  EXPECT_EQ(step(false), 42u);
  const auto failed = step(true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), payload("failed", 7));
}

}  // namespace
}  // namespace zk::base
