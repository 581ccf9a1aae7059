// The one small text error: the sentence is kept byte for byte whichever way it is made, and two
// errors are equal exactly when their sentences are.
#include "zk/base/text_error.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

namespace zk::base {
namespace {

TEST(TextError, EveryConstructorKeepsTheSentenceWhole) {
  using namespace std::string_view_literals;
  // Plain text, UTF-8, trailing white space and an embedded zero byte all survive unchanged.
  const std::string_view sentences[] = {
      "The scheme file is damaged.",
      "Das Schema \xC3\xA4ndert sich nicht \xE2\x80\x94 bitte erneut versuchen.",
      "Ends with spaces and a line break  \n",
      "before\0after"sv,
      "",
  };
  for (const std::string_view sentence : sentences) {
    const std::string owned(sentence);
    EXPECT_EQ(TextError(sentence).message(), sentence);
    EXPECT_EQ(TextError(owned).message(), sentence);
    EXPECT_EQ(TextError(std::string(owned)).message(), sentence);
    EXPECT_EQ(TextError(sentence).message().size(), sentence.size());
  }
  EXPECT_EQ(TextError("from a literal").message(), "from a literal");
}

TEST(TextError, DefaultIsEmpty) {
  EXPECT_EQ(TextError().message(), "");
  EXPECT_EQ(TextError(), TextError(""));
}

TEST(TextError, EqualExactlyWhenTheSentencesAre) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"Same.", "Same.", true}, {"Same.", "same.", false}, {"Same.", "Same. ", false},
      {"", "", true},           {"a", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextError(c.a) == TextError(c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(TextError(c.a) != TextError(c.b), !c.equal) << c.a << " / " << c.b;
  }
}

TEST(TextError, AnExpiringErrorGivesUpItsSentence) {
  const std::string long_sentence(200, 'z');
  TextError error{std::string(long_sentence)};
  const char* const storage = error.message().data();
  std::string taken = std::move(error).message();
  EXPECT_EQ(taken, long_sentence);
  // The heap buffer moved with the text instead of being copied.
  EXPECT_EQ(taken.data(), storage);
}

TEST(TextError, IsTheErrorOfAnExpectedResult) {
  const auto refuse = []() -> std::expected<int, TextError> {
    return std::unexpected(TextError("The name is already taken."));
  };
  const auto result = refuse();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "The name is already taken.");
  // Not implicitly made from a string, so that a bare text cannot stand where an error is meant.
  EXPECT_FALSE((std::is_convertible_v<std::string, TextError>));
  EXPECT_FALSE((std::is_convertible_v<const char*, TextError>));
}

}  // namespace
}  // namespace zk::base
