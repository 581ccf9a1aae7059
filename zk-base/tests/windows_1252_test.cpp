/*
 * Converts between Windows-1252 bytes and UTF-8 text in both directions and checks what is
 * refused, with the exact wording of the messages. Results of one direction are fed to the other
 * to show that nothing is lost. A refusal carries its kind and a position, which is a byte offset
 * when decoding and a character index when encoding. The last tests cover the escaped display of
 * legacy bytes and the quoted debug form of text.
 */
#include "zk/base/windows_1252.h"

#include <gtest/gtest.h>

#include "zk/base/debug_text.h"

namespace zk::base {
namespace {

using Kind = LegacyTextError::Kind;

TEST(LegacyText, DecodesTheLimitAndRefusesOneMore) {
  // The limit is inclusive: exactly this many bytes decode, and one more is refused.
  std::vector<std::uint8_t> bytes(kMaxLegacyTextBytes, 'a');
  ASSERT_TRUE(decode_windows_1252(bytes).has_value());
  bytes.push_back('a');
  const auto result = decode_windows_1252(bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Kind::TooLong);
  EXPECT_EQ(result.error().message(), "Legacy text exceeds the 64 KiB encoded-byte limit.");
}

TEST(LegacyText, EncodesTheLimitAndRefusesOneMore) {
  std::string text(kMaxLegacyTextBytes, 'a');
  ASSERT_EQ(encode_windows_1252(text)->size(), kMaxLegacyTextBytes);
  text += "\xC3\xA9";  // é still needs a byte past the limit
  EXPECT_EQ(encode_windows_1252(text).error().kind, Kind::TooLong);
}

TEST(LegacyText, UndefinedByteNamesByteAndOffset) {
  // Seven letters come first, so the undefined byte stands at offset 7.
  const std::vector<std::uint8_t> bytes = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x9D};
  const auto result = decode_windows_1252(bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "Original byte 0x9D at 7 is undefined in Windows-1252; original bytes retained.");
}

TEST(LegacyText, EuroRoundTripsThroughByte0x80) {
  const std::vector<std::uint8_t> euro = {0x80};
  EXPECT_EQ(*decode_windows_1252(euro), "\xE2\x82\xAC");
  EXPECT_EQ(*encode_windows_1252("\xE2\x82\xAC"), euro);
}

TEST(LegacyText, EveryDefinedByteRoundTrips) {
  std::vector<std::uint8_t> all;
  for (int b = 0; b < 256; ++b) {
    // Skips the bytes that have no character in Windows-1252. There are five of them, which leaves
    // 256 - 5 = 251.
    if (windows_1252_char(static_cast<std::uint8_t>(b))) all.push_back(static_cast<std::uint8_t>(b));
  }
  EXPECT_EQ(all.size(), 251u);
  EXPECT_EQ(*encode_windows_1252(*decode_windows_1252(all)), all);
}

TEST(LegacyText, C1ControlCannotBeEncoded) {
  // The UTF-8 form of U+0081. Byte 0x81 is undefined in Windows-1252, so the control must be
  // refused and not passed through as the byte of equal value.
  const auto result = encode_windows_1252("\xC2\x81");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Kind::Unrepresentable);
  EXPECT_EQ(result.error().character, U'\u0081');
  EXPECT_EQ(result.error().message(),
            "Character '\\u{81}' at 0 cannot be represented in Windows-1252; previous text retained.");
}

TEST(LegacyText, UnrepresentableIndexCountsCharactersNotBytes) {
  // é, ü and € take several bytes each in UTF-8; the Japanese character is the fourth character.
  const auto result = encode_windows_1252("\xC3\xA9\xC3\xBC\xE2\x82\xAC\xE6\x97\xA5");
  ASSERT_FALSE(result);
  // A byte offset would be 2 + 2 + 3 = 7 here.
  EXPECT_EQ(result.error().offset, 3u);
  EXPECT_EQ(result.error().message(),
            "Character '\xE6\x97\xA5' at 3 cannot be represented in Windows-1252; previous text retained.");
}

TEST(LegacyText, EscapedForm) {
  // The backslash is doubled so that a literal one cannot be mistaken for the start of an escape.
  // Tab and the undefined 0x81 become hex escapes, while 0xE9 appears as its character.
  const std::vector<std::uint8_t> bytes = {0x41, 0x5C, 0x09, 0x81, 0xE9};
  EXPECT_EQ(escape_legacy_text(bytes), "A\\\\\\x09\\x81\xC3\xA9");
  const std::vector<std::uint8_t> del = {0x7F, 0x00};
  EXPECT_EQ(escape_legacy_text(del), "\\x7F\\x00");
}

TEST(DebugText, QuotedEscapesLikeADebugForm) {
  EXPECT_EQ(quoted("Data/Gfx/Gfx.dir"), "\"Data/Gfx/Gfx.dir\"");
  EXPECT_EQ(quoted("a\\b\"c\n\t\x01"), "\"a\\\\b\\\"c\\n\\t\\u{1}\"");
  // A single quote stays bare between double quotes, but quoted_char must escape it because it is
  // the delimiter there.
  EXPECT_EQ(quoted("caf\xC3\xA9 '"), "\"caf\xC3\xA9 '\"");
  EXPECT_EQ(quoted_char(U'\''), "'\\''");
  EXPECT_EQ(quoted_char(U'\u0085'), "'\\u{85}'");
}

}  // namespace
}  // namespace zk::base
