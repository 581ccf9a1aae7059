// Shared fixed texts, small error messages and the rematch rotation.
#include "zk/formats/message_texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace zk::formats {
namespace {

TEST(MessageTexts, FixedTexts) {
  EXPECT_EQ(option_editor_closed_text(), "The Setup option editor is no longer open.");
  // Pins the exact length as well as the wording, so an added newline or terminator would be
  // noticed.
  EXPECT_EQ(option_editor_closed_text().size(), 42u);
  EXPECT_EQ(rematch_seed_format_text(), "Enter a decimal rematch seed from 0 through 4294967295.");
  EXPECT_EQ(rematch_seed_format_text().size(), 55u);
}

TEST(MessageTexts, ErrorMessages) {
  EXPECT_EQ(fixed_division_error_message(FixedDivisionError::DenominatorZero),
            "fixed division denominator is zero");
  EXPECT_EQ(fixed_division_error_message(FixedDivisionError::QuotientOverflow),
            "fixed division quotient exceeds a signed word");
  // The numeric value and the one-byte size are fixed too, so reordering the enumerators or
  // widening the underlying type fails here.
  EXPECT_EQ(static_cast<int>(FixedDivisionError::QuotientOverflow), 1);
  EXPECT_EQ(sizeof(FixedDivisionError), 1u);
  EXPECT_EQ((GroundSearchLimitError{-5, 4096}).message(),
            "Ground search limit -5 exceeds the supported maximum 4096");
  // The word is printed as eight lowercase hex digits with leading zeros: 42 is 0x2a and becomes
  // 0x0000002a.
  EXPECT_EQ((BodyContactResponseError{42}).message(), "body contact response word 0x0000002a is unsupported");
  EXPECT_EQ((BodyContactResponseError{0xFFFFFFFF}).message(),
            "body contact response word 0xffffffff is unsupported");
  EXPECT_EQ((IndexedDrawRequestError{"ClipOutside"}).message(),
            "invalid or unsupported indexed drawing request: ClipOutside");
}

TEST(MessageTexts, RematchRotation) {
  const std::vector<std::uint32_t> rounds = {1, 2, 1, 1};
  // The first element of the result is the second input field, unchanged.
  EXPECT_EQ(rematch_rotation({0, 99, rounds}, false), (std::pair<std::uint32_t, std::uint8_t>{99, 0}));
  EXPECT_EQ(rematch_rotation({2, 99, rounds}, false).second, 0);
  // The same input as the line above gives 1 instead of 0 once the flag is set, so the flag alone
  // changes the outcome.
  EXPECT_EQ(rematch_rotation({2, 99, rounds}, true).second, 1);
  // With the flag off, an empty list of rounds is accepted.
  EXPECT_EQ(rematch_rotation({3, 7, {}}, false), (std::pair<std::uint32_t, std::uint8_t>{7, 1}));
}

}  // namespace
}  // namespace zk::formats
