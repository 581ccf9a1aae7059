// The typed seed's reader over the texts people type: the range ends, the sign, white space, and
// the texts that must be refused rather than read as some other number.
#include "zk/base/decimal_seed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zk::base {
namespace {

TEST(DecimalSeed, ReadsTheWholeRange) {
  struct Case {
    std::string_view text;
    std::uint32_t seed;
  };
  for (const Case& c : {Case{"0", 0}, Case{"42", 42}, Case{" 42 ", 42}, Case{"\t+7\n", 7},
                        Case{"\u2003"
                             "9\u00A0",
                             9},
                        Case{"+0", 0}, Case{"0004294967295", 4294967295u}, Case{"4294967295", 4294967295u}}) {
    const auto read = parse_decimal_seed(c.text);
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_EQ(*read, std::optional<std::uint32_t>(c.seed)) << c.text;
  }
}

TEST(DecimalSeed, ABlankTextIsNoSeed) {
  for (const std::string_view text : {"", "   ", "\t\r\n", "\u00A0\u3000"}) {
    const auto read = parse_decimal_seed(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, std::nullopt) << text;
  }
}

TEST(DecimalSeed, RefusesWhatIsNotADecimalSeed) {
  struct Case {
    std::string_view text;
    DecimalSeedError error;
  };
  for (const Case& c : {Case{"-1", DecimalSeedError::NotDecimal}, Case{"4a", DecimalSeedError::NotDecimal},
                        Case{"+", DecimalSeedError::NotDecimal}, Case{"++1", DecimalSeedError::NotDecimal},
                        Case{"1 2", DecimalSeedError::NotDecimal}, Case{"0x10", DecimalSeedError::NotDecimal},
                        Case{"4294967296", DecimalSeedError::OutOfRange},
                        Case{"18446744073709551617", DecimalSeedError::OutOfRange}}) {
    const auto read = parse_decimal_seed(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error(), c.error) << c.text;
  }
  // A long run of digits past the range is still refused, never wrapped to a small seed.
  EXPECT_FALSE(parse_decimal_seed("4294967296" + std::string(5000, '0')).has_value());
  // A letter after an overflowing run says the text is not decimal.
  EXPECT_EQ(parse_decimal_seed("99999999999x").error(), DecimalSeedError::NotDecimal);
}

TEST(DecimalSeed, WhiteSpaceIsTheUnicodeTable) {
  for (const char32_t code : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680',
                              U'\u2000', U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'})
    EXPECT_TRUE(is_unicode_white_space(code)) << static_cast<std::uint32_t>(code);
  for (const char32_t code : {U'\0', U'\x08', U'\x0E', U'\x1F', U'a', U'\u0084', U'\u200B', U'\u2027',
                              U'\u2030', U'\u205E', U'\u3001', U'\uFEFF', U'\U0001F600'})
    EXPECT_FALSE(is_unicode_white_space(code)) << static_cast<std::uint32_t>(code);
}

}  // namespace
}  // namespace zk::base
