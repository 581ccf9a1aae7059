// Full Unicode lower case: ASCII letter by letter, other scripts by the character database, the
// final sigma by its place in the word, and invalid bytes as U+FFFD.
#include <gtest/gtest.h>

#include "zk/base/unicode_case.h"

namespace zk::base {
namespace {

TEST(UnicodeLowerCase, LowersEveryScript) {
  EXPECT_EQ(unicode_lower_case("Programs\\PELMORA"), "programs\\pelmora");
  EXPECT_EQ(unicode_lower_case("\xC3\x84RGER"), "\xC3\xA4rger");  // ÄRGER
  EXPECT_EQ(unicode_lower_case("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"),
            "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");  // ΟΔΟΣ
  EXPECT_EQ(unicode_lower_case("A\xFF"), "a\xEF\xBF\xBD");
  EXPECT_EQ(unicode_lower_case(""), "");
}

}  // namespace
}  // namespace zk::base
