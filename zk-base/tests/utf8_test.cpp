// The strict UTF-8 check: a table of well-formed and ill-formed sequences at every boundary of the
// encoding, every scalar value's encoding, and the surrogates' would-be encodings.
#include "zk/base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "text_bytes.h"
#include "zk/base/debug_text.h"

namespace zk::base {
namespace {

using namespace std::string_view_literals;

using test_support::bytes_of;

TEST(Utf8, WellFormedAndIllFormedSequences) {
  struct Case {
    std::string_view bytes;
    bool valid;
    std::string_view what;
  };
  // The range of the second byte depends on the lead: E0 starts at A0, ED stops at 9F, F0 starts
  // at 90 and F4 stops at 8F. The table has a sequence on each side of these limits, such as ED 9F
  // BF for U+D7FF and ED A0 80 for the first surrogate. The zero byte needs its sv suffix, because
  // a view made from a plain literal stops at the first zero and would merely repeat the empty
  // case.
  const Case cases[] = {
      {"", true, "empty"},
      {"Data/Gfx/Gfx.dir", true, "ASCII"},
      {"\0"sv, true, "a zero byte"},
      {"\x7F", true, "U+007F"},
      {"\xC2\x80", true, "U+0080, the first two-byte value"},
      {"\xDF\xBF", true, "U+07FF, the last two-byte value"},
      {"\xE0\xA0\x80", true, "U+0800, the first three-byte value"},
      {"\xED\x9F\xBF", true, "U+D7FF, just below the surrogates"},
      {"\xEE\x80\x80", true, "U+E000, just above the surrogates"},
      {"\xEF\xBF\xBD", true, "U+FFFD itself"},
      {"\xEF\xBF\xBF", true, "U+FFFF, the last three-byte value"},
      {"\xF0\x90\x80\x80", true, "U+10000, the first four-byte value"},
      {"\xF4\x8F\xBF\xBF", true, "U+10FFFF, the last scalar value"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, "mixed lengths"},
      {"\x80", false, "a lone continuation byte"},
      {"\xBF", false, "the last continuation byte alone"},
      {"\xC0\x80", false, "an overlong zero"},
      {"\xC1\xBF", false, "an overlong U+007F"},
      {"\xE0\x9F\xBF", false, "an overlong U+07FF"},
      {"\xF0\x8F\xBF\xBF", false, "an overlong U+FFFF"},
      {"\xED\xA0\x80", false, "the first surrogate"},
      {"\xED\xBF\xBF", false, "the last surrogate"},
      {"\xF4\x90\x80\x80", false, "U+110000"},
      {"\xF5\x80\x80\x80", false, "a lead byte past U+10FFFF"},
      {"\xF8\x88\x80\x80\x80", false, "a five-byte form"},
      {"\xFE", false, "0xFE"},
      {"\xFF", false, "0xFF"},
      {"\xC3", false, "a two-byte form cut after its lead"},
      {"\xE2\x82", false, "a three-byte form cut short"},
      {"\xF0\x9F\x98", false, "a four-byte form cut short"},
      {"a\xC3", false, "a cut form after valid text"},
      {"\xC3\x28", false, "a lead followed by ASCII"},
      {"\xE2\x28\xA1", false, "a bad second byte"},
      {"\xE2\x82\x28", false, "a bad third byte"},
      {"\xF0\x9F\x98\x28", false, "a bad fourth byte"},
      {"\xC3\xA9\xC3", false, "a cut form after a whole one"},
  };
  for (const Case& c : cases) {
    // The text form and the byte-view form must give the same answer for each case.
    EXPECT_EQ(is_utf8(c.bytes), c.valid) << c.what;
    EXPECT_EQ(is_utf8(bytes_of(c.bytes)), c.valid) << c.what;
  }
}

TEST(Utf8, EveryScalarValueIsAcceptedAndNoSurrogate) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values and have no valid encoding; their forms are built by hand
    // below.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string text;
    append_utf8(text, c);
    if (!is_utf8(text)) {
      ADD_FAILURE() << "code point " << static_cast<std::uint32_t>(c);
      // One failure is enough; without the break a broken check could report over a million code
      // points.
      break;
    }
  }
  // The surrogates would be ED A0 80 to ED BF BF; none of the 2,048 forms is accepted.
  std::size_t refused = 0;
  // 32 second bytes times 64 third bytes give the 2,048 forms. Both counters stop at 0xBF, well
  // below 255, so the eight-bit increments cannot wrap.
  for (std::uint8_t second = 0xA0; second <= 0xBF; ++second) {
    for (std::uint8_t third = 0x80; third <= 0xBF; ++third) {
      const std::uint8_t form[3] = {0xED, second, third};
      // Counts refusals instead of asserting on each form, so a single accepted surrogate shows as
      // a total below 2,048.
      refused += is_utf8(std::span<const std::uint8_t>(form)) ? 0 : 1;
    }
  }
  EXPECT_EQ(refused, 2048u);
}

TEST(Utf8, EveryTwoByteSequence) {
  // Exhaustive over the pairs: both ASCII, or a lead of C2 to DF with one continuation byte.
  for (int first = 0; first < 256; ++first) {
    // The counters are int because an eight-bit one would wrap from 255 to 0 and the loop would
    // not end.
    for (int second = 0; second < 256; ++second) {
      const std::uint8_t pair[2] = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)};
      // Accepts 128 * 128 ASCII pairs and 30 * 64 two-byte forms, 18,304 of the 65,536 pairs.
      // Leads C0 and C1 stay out because they could only spell values below U+0080, which fit in
      // one byte.
      const bool expected = (first < 0x80 && second < 0x80) ||
                            (first >= 0xC2 && first <= 0xDF && second >= 0x80 && second <= 0xBF);
      ASSERT_EQ(is_utf8(std::span<const std::uint8_t>(pair)), expected) << first << " " << second;
    }
  }
}

}  // namespace
}  // namespace zk::base
