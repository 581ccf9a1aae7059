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

}  // namespace
}  // namespace zk::base
