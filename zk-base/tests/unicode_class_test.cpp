// Unicode alphanumeric class: letters and numbers of any kind in, punctuation and symbols out.
#include "zk/base/unicode_class.h"

#include <gtest/gtest.h>

namespace zk::base {
namespace {

TEST(UnicodeClass, LettersAndNumbersOfEveryKindAreAlphanumeric) {
  for (char32_t c : {U'a', U'Z', U'7', U'\u00e9', U'\u00df', U'\u00b5', U'\u00b2', U'\u00bd', U'\u0101'})
    EXPECT_TRUE(is_unicode_alphanumeric(c)) << static_cast<unsigned>(c);
}

TEST(UnicodeClass, PunctuationSymbolsAndBlanksAreNot) {
  for (char32_t c : {U' ', U'.', U'_', U'-', U'\u20ac', U'\u00d7', U'\u2122', U'\u00a0'})
    EXPECT_FALSE(is_unicode_alphanumeric(c)) << static_cast<unsigned>(c);
}

// The control characters are the C0 range, DEL and the C1 range; their neighbours are not.
TEST(UnicodeClass, ControlCharactersAreC0DelAndC1) {
  for (const char32_t code : {U'\0', U'\t', U'\x1F', U'\x7F', U'\x80', U'\x9F'})
    EXPECT_TRUE(is_control_character(code)) << static_cast<unsigned>(code);
  for (const char32_t code : {U' ', U'~', U'\xA0', U'\xE9', U'\x2028'})
    EXPECT_FALSE(is_control_character(code)) << static_cast<unsigned>(code);
}

}  // namespace
}  // namespace zk::base
