// The debugging forms: the UTF-8 step and its inverse over every scalar value, the replacement of
// ill-formed bytes, and the escapes of each kind of unprintable character.
#include "zk/base/debug_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zk::base {
namespace {

using namespace std::string_view_literals;

TEST(DebugText, EveryScalarValueRoundTripsWithItsLength) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string text;
    append_utf8(text, c);
    const std::size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    std::size_t pos = 0;
    const char32_t decoded = next_utf8(text, pos);
    if (text.size() != length || decoded != c || pos != length) {
      ADD_FAILURE() << "code point " << static_cast<std::uint32_t>(c);
      break;
    }
  }
}

TEST(DebugText, IllFormedBytesGiveOneReplacementPerByte) {
  struct Case {
    std::string_view bytes;
    std::u32string decoded;
  };
  const Case cases[] = {
      {"\xFF", U"\uFFFD"},
      {"\xC3", U"\uFFFD"},
      {"\xC3(", U"\uFFFD("},
      {"\xC0\x80", U"\uFFFD\uFFFD"},
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a\xE2\x82", U"a\uFFFD\uFFFD"},
      {"\xEF\xBF\xBD", U"\uFFFD"},
      {"\xC3\xA9\x80z", U"\u00E9\uFFFDz"},
  };
  for (const Case& c : cases) {
    std::u32string decoded;
    for (std::size_t pos = 0; pos < c.bytes.size();) decoded += next_utf8(c.bytes, pos);
    EXPECT_EQ(decoded, c.decoded) << quoted(c.bytes);
  }
}

TEST(DebugText, QuotedEscapes) {
  struct Case {
    std::string_view text;
    std::string_view form;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"\r\n\t", "\"\\r\\n\\t\""},
      {"a\0b"sv, "\"a\\0b\""},
      {"\"quoted\" 'single'", "\"\\\"quoted\\\" 'single'\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"\x1B[0m", "\"\\u{1b}[0m\""},
      {"\x7F", "\"\\u{7f}\""},
      {"\xC2\x9F", "\"\\u{9f}\""},                   // a C1 control
      {"\xC2\xA0", "\"\\u{a0}\""},                   // no-break space, a space separator
      {"\xE2\x80\x8B", "\"\\u{200b}\""},             // zero width space, a format character
      {"\xE2\x80\xA8", "\"\\u{2028}\""},             // line separator
      {"\xE2\x80\xA9", "\"\\u{2029}\""},             // paragraph separator
      {"\xEE\x80\x80", "\"\\u{e000}\""},             // private use
      {"\xCD\xB8", "\"\\u{378}\""},                  // unassigned
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // printable outside the first plane
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"\xFF", "\"\xEF\xBF\xBD\""},  // an ill-formed byte shows as U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(quoted(c.text), c.form) << c.form;
}

TEST(DebugText, QuotedCharEscapesItsOwnQuoteOnly) {
  struct Case {
    char32_t character;
    std::string_view form;
  };
  const Case cases[] = {
      {U'a', "'a'"},
      {U'\'', "'\\''"},
      {U'"', "'\"'"},
      {U'\\', "'\\\\'"},
      {U'\n', "'\\n'"},
      {U'\0', "'\\0'"},
      {U' ', "' '"},
      {U'\u00A0', "'\\u{a0}'"},
      {U'\u20AC', "'\xE2\x82\xAC'"},
      {U'\U0010FFFF', "'\\u{10ffff}'"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_char(c.character), c.form) << c.form;
}

}  // namespace
}  // namespace zk::base
