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
                        Case{"42\xC0\xA0", DecimalSeedError::NotDecimal},
                        Case{"\xC0\xA0"
                             "42",
                             DecimalSeedError::NotDecimal},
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

// Ill-formed UTF-8 is no character, so it is never white space: at either end it stays, and the
// white space beyond it stays too.
TEST(DecimalSeed, IllFormedUtf8IsNotWhiteSpace) {
  for (const std::string_view bytes : {
           std::string_view("\xC0\x80"),          // overlong NUL
           std::string_view("\xC0\xA0"),          // overlong space
           std::string_view("\xC1\xA0"),          // overlong with the other two-byte lead
           std::string_view("\xE0\x80\xA0"),      // overlong space in three bytes
           std::string_view("\xF0\x80\x80\xA0"),  // overlong space in four bytes
           std::string_view("\xED\xA0\x80"),      // a surrogate, U+D800
           std::string_view("\xF4\x90\x80\x80"),  // past U+10FFFF
           std::string_view("\xE2\x80"),          // U+2000 cut after two bytes
           std::string_view("\xC2"),              // U+00A0 without its second byte
           std::string_view("\xA0"),              // a lone continuation byte
           std::string_view("\xFF"),              // never a UTF-8 byte
       }) {
    const std::string bare(bytes);
    EXPECT_EQ(trim_unicode_white_space(bare), bare);
    EXPECT_EQ(trim_unicode_white_space("x" + bare), "x" + bare);
    EXPECT_EQ(trim_unicode_white_space(bare + "x"), bare + "x");
    EXPECT_EQ(trim_unicode_white_space(" " + bare + "x "), bare + "x");
    EXPECT_EQ(trim_unicode_white_space(" x" + bare + " "), "x" + bare);
  }
  // Well-formed white space next to them is still trimmed.
  EXPECT_EQ(trim_unicode_white_space("\u00A0\u2000a\u3000\u00A0"), "a");
}

}  // namespace
}  // namespace zk::base
