// Full Unicode lower and upper case: ASCII letter by letter, other scripts by the character database,
// the final sigma by its place in the word, expansions to two or three characters, and invalid bytes
// as U+FFFD.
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

TEST(UnicodeUpperCase, RaisesEveryScriptWithItsExpansions) {
  struct Case {
    const char* text;
    const char* upper;
  };
  const Case cases[] = {
      {"Programs\\pelmora", "PROGRAMS\\PELMORA"},
      {"\xC3\xA9"
       "cole",
       "\xC3\x89"
       "COLE"},                                                                  // école
      {"\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3"},  // οδός: the final sigma too
      {"stra\xC3\x9F"
       "e",
       "STRASSE"},                               // ß becomes two letters
      {"\xEF\xAC\x83", "FFI"},                   // the ligature ﬃ becomes three
      {"\xCE\x90", "\xCE\x99\xCC\x88\xCC\x81"},  // ΐ: a capital and two accents
      {"\xD1\x91\xD0\xB6", "\xD0\x81\xD0\x96"},  // ёж
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // 𐐨, outside the first plane
      {"1-2_3", "1-2_3"},
      {"a\xFF", "A\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(unicode_upper_case(c.text), c.upper) << c.text;
}

}  // namespace
}  // namespace zk::base
