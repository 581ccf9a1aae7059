// The ASCII-only character rules over every byte value: only A to Z fold (in compares, in the name
// order and in lowered copies), and only the six white-space characters count as space.
#include "zk/base/ascii.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk::base {
namespace {

TEST(Ascii, LowerFoldsOnlyTheTwentySixCapitals) {
  constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
  int folded = 0;
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    const auto c = static_cast<char>(value);
    const std::size_t letter = kUpper.find(c);
    const char expected = letter == std::string_view::npos ? c : kLower[letter];
    EXPECT_EQ(ascii_lower(c), expected) << value;
    EXPECT_EQ(ascii_lower(byte), static_cast<std::uint8_t>(expected)) << value;
    if (expected != c) ++folded;
  }
  EXPECT_EQ(folded, 26);
}

TEST(Ascii, EqualIgnoringCase) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"LEVEL.DIR", "level.dir", true},
      {"Data/Water/Blue", "DATA/water/BLUE", true},
      {"Gfx.dir", "Gfx.dir", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {"abc", "", false},
      // Pairs that differ in the bit that separates the cases but are not letters.
      {"[", "{", false},
      {"@", "`", false},
      {"^", "~", false},
      // Letters outside ASCII are compared as bytes: a capital A with grave accent in UTF-8 and in
      // Windows-1252 stays apart from its small form.
      {"\xC3\x80", "\xC3\xA0", false},
      {"\xC0", "\xE0", false},
      {"\xC3\xA9", "\xC3\xA9", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii_equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(ascii_equal_ignoring_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  static_assert(ascii_equal_ignoring_case("MiXeD", "mixed"));
}

TEST(Ascii, StartsAndEndsWithIgnoringCase) {
  struct Case {
    std::string_view text;
    std::string_view part;
    bool starts;
    bool ends;
  };
  const Case cases[] = {
      {"Location: /x", "location:", true, false},
      {"SCHEME.WEP", ".wep", false, true},
      {"wep", "wep", true, true},
      {"abc", "", true, true},
      {"", "a", false, false},
      {"ab", "abc", false, false},
      {"{bc", "[bc", false, false},
      {"\xC3\x80x", "\xC3\xA0x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii_starts_with_ignoring_case(c.text, c.part), c.starts) << c.text << " / " << c.part;
    EXPECT_EQ(ascii_ends_with_ignoring_case(c.text, c.part), c.ends) << c.text << " / " << c.part;
  }
}

TEST(Ascii, CaseInsensitiveNameOrder) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool less;
  };
  const Case cases[] = {
      {"", "", false},
      {"", "a", true},
      {"a", "Z", true},
      {"Apple", "banana", true},
      {"ab", "AB", false},
      // A prefix sorts first, whatever its case.
      {"AB", "abc", true},
      // Underscore (0x5F) lies between the capitals and the small letters: folded, it sorts first.
      {"a_b", "ab", true},
      {"A_B", "ab", true},
      // Bytes of non-ASCII characters are unsigned and keep their values.
      {"z", "\xC3\xA9", true},
      {"\xC3\x80", "\xC3\xA0", true},
      {"\xFF", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(case_insensitive_name_order(c.a, c.b), c.less) << c.a << " / " << c.b;
    // Equivalent names (neither before the other) are equal ignoring case.
    if (!c.less && !case_insensitive_name_order(c.b, c.a))
      EXPECT_TRUE(ascii_equal_ignoring_case(c.a, c.b)) << c.a << " / " << c.b;
  }
  static_assert(case_insensitive_name_order("alpha", "BETA"));
}

TEST(Ascii, NameOrderWorkedExamples) {
  std::vector<std::string> names{"alpha", "Beta", "ALPHA", "al"};
  std::ranges::stable_sort(names, case_insensitive_name_order);
  EXPECT_EQ(names, (std::vector<std::string>{"al", "alpha", "ALPHA", "Beta"}));
  EXPECT_TRUE(case_insensitive_name_order("a_b", "ab"));
  EXPECT_TRUE(case_insensitive_name_order("a", "Z"));
  EXPECT_FALSE(case_insensitive_name_order("Z", "a"));
  EXPECT_FALSE(case_insensitive_name_order("Ab", "aB"));
  // Bytes of non-ASCII characters stay as they are and compare unsigned, after every ASCII letter.
  EXPECT_TRUE(case_insensitive_name_order("z", "\xC3\xA9"));
}

TEST(Ascii, LoweredChangesOnlyTheCapitals) {
  EXPECT_EQ(ascii_lowered(""), "");
  EXPECT_EQ(ascii_lowered("Options/Scheme.OPT"), "options/scheme.opt");
  EXPECT_EQ(ascii_lowered("[@]^_`{~}"), "[@]^_`{~}");
  EXPECT_EQ(ascii_lowered("\xC3\x80\xC0x"), "\xC3\x80\xC0x");
}

TEST(Ascii, SpaceIsTheSixWhiteSpaceCharacters) {
  constexpr std::string_view kSpaces = "\t\n\v\f\r ";
  int spaces = 0;
  for (int value = 0; value < 256; ++value) {
    const auto c = static_cast<char>(value);
    const bool expected = kSpaces.find(c) != std::string_view::npos;
    EXPECT_EQ(is_ascii_space(c), expected) << value;
    spaces += is_ascii_space(c) ? 1 : 0;
  }
  EXPECT_EQ(spaces, 6);
  // The no-break space of Windows-1252 and the first byte of its UTF-8 form are not spaces.
  EXPECT_FALSE(is_ascii_space('\xA0'));
  EXPECT_FALSE(is_ascii_space('\xC2'));
}

TEST(Ascii, TrimDropsTheSixSpacesAtEitherEnd) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\t name \r\n", "name"},
      {"a b", "a b"},
      {"\v\fx\f\v", "x"},
      // The no-break space of Windows-1252 and of UTF-8 stays.
      {"\xA0x\xA0", "\xA0x\xA0"},
      {"\xC2\xA0x", "\xC2\xA0x"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_ascii_space(c.text), c.trimmed) << c.text;
  static_assert(trim_ascii_space("  x ") == "x");
}

}  // namespace
}  // namespace zk::base
