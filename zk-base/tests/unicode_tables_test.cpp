// The generated Unicode tables against ICU, over every code point: the lower case of each code point
// alone and in the final sigma's contexts, the alphanumeric class and the escaped categories. An ICU
// update that changes any of them fails here; scripts/gen-unicode-tables then writes the tables anew.
// The Windows build has no ICU, so there the tables are checked by the worked examples only.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "unicode_tables.h"
#include "zk/base/debug_text.h"

namespace zk::base {
namespace {

TEST(UnicodeTables, LowerCaseKeepsTheFinalSigmaRule) {
  struct Case {
    const char* text;
    const char* lower;
  };
  const Case cases[] = {
      {"\xCE\xA3", "\xCF\x83"},                                  // Σ alone
      {"\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x82"},                  // ΑΣ
      {"\xCE\x91\xCE\xA3\xCE\x91", "\xCE\xB1\xCF\x83\xCE\xB1"},  // ΑΣΑ
      {"\xCE\x91.\xCE\xA3", "\xCE\xB1.\xCF\x82"},                // Α.Σ: the full stop is case-ignorable
      {"\xCE\x91\xCE\xA3.\xCE\x91", "\xCE\xB1\xCF\x83.\xCE\xB1"},
      {"\xCE\x91 \xCE\xA3", "\xCE\xB1 \xCF\x83"},  // a space ends the word
      {"\xC4\xB0", "i\xCC\x87"},                   // İ lower-cases to two code points
      {"\xE1\xBE\x88", "\xE1\xBE\x80"},            // ᾈ
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},    // 𐐀
  };
  for (const Case& c : cases) EXPECT_EQ(unicode_tables::lower_case(c.text), c.lower) << c.text;
}

#if !defined(_WIN32)

std::string utf8_of(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

bool encodable(char32_t c) {
  return c < 0xD800 || c > 0xDFFF;
}

// Texts of many code points at once, each in its own word, so that a difference is found in a few
// calls and then named code point by code point.
void compare_lower_case(const char* form, const std::function<std::string(char32_t)>& word) {
  constexpr char32_t kBlock = 0x1000;
  for (char32_t first = 0; first <= 0x10FFFF; first += kBlock) {
    std::string text;
    for (char32_t c = first; c < first + kBlock; ++c) {
      if (encodable(c)) text += word(c) + " ";
    }
    if (unicode_tables::lower_case(text) == unicode_icu::lower_case(text)) continue;
    for (char32_t c = first; c < first + kBlock; ++c) {
      if (!encodable(c)) continue;
      const std::string one = word(c);
      EXPECT_EQ(unicode_tables::lower_case(one), unicode_icu::lower_case(one))
          << form << " of U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
}

TEST(UnicodeTables, LowerCaseMatchesIcuOverEveryCodePoint) {
  compare_lower_case("the lower case", [](char32_t c) { return utf8_of(c); });
  // A capital sigma after a cased letter and the code point: final when the code point is cased or
  // case-ignorable.
  compare_lower_case("the sigma after", [](char32_t c) { return "\xCE\x91" + utf8_of(c) + "\xCE\xA3"; });
  compare_lower_case("the sigma before", [](char32_t c) { return "\xCE\x91\xCE\xA3" + utf8_of(c); });
  compare_lower_case("the sigma first", [](char32_t c) { return utf8_of(c) + "\xCE\xA3"; });
}

TEST(UnicodeTables, ClassesMatchIcuOverEveryCodePoint) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(unicode_tables::alphanumeric(c), unicode_icu::alphanumeric(c))
        << "alphanumeric U+" << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(unicode_tables::unprintable_category(c), unicode_icu::unprintable_category(c))
        << "category of U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

#endif

}  // namespace
}  // namespace zk::base
