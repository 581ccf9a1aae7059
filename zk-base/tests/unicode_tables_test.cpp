// The generated Unicode tables against ICU, over every code point: the lower case of each code point
// alone and in the final sigma's contexts, the upper case of each, the alphanumeric class and the escaped
// categories. An ICU update that changes any of them fails here; scripts/gen-unicode-tables then writes the
// tables anew. The Windows build has no ICU, so there the tables are checked by the worked examples only.
#include <gtest/gtest.h>

#include <cstdint>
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

TEST(UnicodeTables, UpperCaseExpandsWhereTheDatabaseSays) {
  struct Case {
    const char* text;
    const char* upper;
  };
  const Case cases[] = {
      {"\xC3\x9F", "SS"},                        // ß
      {"\xC5\x89", "\xCA\xBCN"},                 // ŉ
      {"\xCE\xB0", "\xCE\xA5\xCC\x88\xCC\x81"},  // ΰ
      {"\xE1\xBE\x80", "\xE1\xBC\x88\xCE\x99"},  // ᾀ
      {"\xC3\xBF\xC4\xB1", "\xC5\xB8I"},         // ÿı
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // 𐐨
  };
  for (const Case& c : cases) EXPECT_EQ(unicode_tables::upper_case(c.text), c.upper) << c.text;
}

#if !defined(_WIN32)

bool encodable(char32_t c) {
  return c < 0xD800 || c > 0xDFFF;
}

// Writes the word of one code point (the code point in a context) at the end of a text.
using WordWriter = void (*)(std::string& text, char32_t c);

// Which code points a comparison takes.
using CodePointFilter = bool (*)(char32_t c);

bool every(char32_t) {
  return true;
}

// The code points that the final sigma's rule treats apart (cased or case-ignorable to ICU), and
// every 64th of the others.
bool sigma_context(char32_t c) {
  return unicode_icu::cased(c) || unicode_icu::case_ignorable(c) || c % 64 == 0;
}

using CaseMapping = std::string (*)(std::string_view text);

// Texts of many code points at once, each in its own word, so that a difference is found in a few
// calls and then named code point by code point.
void compare_case(const char* form, CaseMapping tables, CaseMapping icu, WordWriter word,
                  CodePointFilter taken) {
  constexpr char32_t kBlock = 0x2000;
  std::string text;
  for (char32_t first = 0; first <= 0x10FFFF; first += kBlock) {
    text.clear();
    for (char32_t c = first; c < first + kBlock; ++c) {
      if (!encodable(c) || !taken(c)) continue;
      word(text, c);
      text += ' ';
    }
    if (tables(text) == icu(text)) continue;
    for (char32_t c = first; c < first + kBlock; ++c) {
      if (!encodable(c) || !taken(c)) continue;
      std::string one;
      word(one, c);
      EXPECT_EQ(tables(one), icu(one)) << form << " of U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
}

void compare_lower_case(const char* form, WordWriter word, CodePointFilter taken) {
  compare_case(form, unicode_tables::lower_case, unicode_icu::lower_case, word, taken);
}

TEST(UnicodeTables, LowerCaseMatchesIcuOverEveryCodePoint) {
  compare_lower_case(
      "the lower case", [](std::string& text, char32_t c) { append_utf8(text, c); }, every);
  // A capital sigma after a cased letter and the code point: final when the code point is cased or
  // case-ignorable. The two properties themselves are compared over every code point below.
  compare_lower_case(
      "the sigma after",
      [](std::string& text, char32_t c) {
        text += "\xCE\x91";
        append_utf8(text, c);
        text += "\xCE\xA3";
      },
      sigma_context);
  compare_lower_case(
      "the sigma before",
      [](std::string& text, char32_t c) {
        text += "\xCE\x91\xCE\xA3";
        append_utf8(text, c);
      },
      sigma_context);
  compare_lower_case(
      "the sigma first",
      [](std::string& text, char32_t c) {
        append_utf8(text, c);
        text += "\xCE\xA3";
      },
      sigma_context);
}

TEST(UnicodeTables, UpperCaseMatchesIcuOverEveryCodePoint) {
  compare_case(
      "the upper case", unicode_tables::upper_case, unicode_icu::upper_case,
      [](std::string& text, char32_t c) { append_utf8(text, c); }, every);
}

TEST(UnicodeTables, ClassesMatchIcuOverEveryCodePoint) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(unicode_tables::alphanumeric(c), unicode_icu::alphanumeric(c))
        << "alphanumeric U+" << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(unicode_tables::unprintable_category(c), unicode_icu::unprintable_category(c))
        << "category of U+" << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(unicode_tables::cased(c), unicode_icu::cased(c))
        << "cased U+" << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(unicode_tables::case_ignorable(c), unicode_icu::case_ignorable(c))
        << "case-ignorable U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

#endif

}  // namespace
}  // namespace zk::base
