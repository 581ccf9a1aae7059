// The front-end language cache: validation, encoding, strict decoding, and readout units.
#include "zk/formats/language_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/menu_resource_fields.h"

namespace zk::formats {
namespace {

// Builds a valid catalog with one language, 2057, which is also the default, and one text under ID
// 7. Tests break a single property of it, so a refusal has one cause.
FrontendLanguageCatalog one_string(std::string text) {
  FrontendLanguageCatalog catalog;
  catalog.languages = {2057};
  catalog.default_language = 2057;
  catalog.strings[7] = std::move(text);
  return catalog;
}

// The cache header and records written by hand, independent of the encoder.
std::vector<std::uint8_t> cache(std::uint16_t default_language, std::vector<std::uint16_t> languages,
                                std::vector<std::pair<std::uint16_t, std::string>> strings) {
  // The header takes 18 bytes: six letters, a byte 1 at offset 6, a zero at 7, the default
  // language at 8, the language count at 10 and the string count at 14. Values are written as
  // given, without sorting or checks, so callers can produce duplicates or an unlisted default.
  zk::base::ByteWriter out;
  out.text("ZKLANG").u8(1).u8(0).u16_le(default_language);
  out.u32_le(static_cast<std::uint32_t>(languages.size())).u32_le(static_cast<std::uint32_t>(strings.size()));
  for (const std::uint16_t lang : languages) out.u16_le(lang);
  for (const auto& [id, text] : strings)
    out.u16_le(id).u32_le(static_cast<std::uint32_t>(text.size())).text(text);
  return std::move(out).take();
}

TEST(LanguageCache, SmallestCacheRoundTrips) {
  const FrontendLanguageCatalog catalog = one_string("OK");
  // 18 header bytes, 2 for the language, 2 for the ID, 4 for the text length and 2 for the text
  // make 28. Validation returns the size that the encoder must then produce.
  EXPECT_EQ(validate_frontend_language_catalog(catalog), 28u);
  auto encoded = encode_frontend_language_cache(catalog);
  ASSERT_TRUE(encoded.has_value());
  ASSERT_EQ(encoded->size(), 28u);
  // Comparing with hand-written bytes pins the format itself; a round trip alone would still pass
  // if encoder and decoder shared a mistake.
  EXPECT_EQ(*encoded, cache(2057, {2057}, {{7, "OK"}}));
  auto decoded = decode_frontend_language_cache(*encoded);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(*decoded, catalog);
}

TEST(LanguageCache, LargerCatalogueRoundTrips) {
  FrontendLanguageCatalog catalog;
  catalog.languages = {1031, 1033, 2057};
  catalog.default_language = 1033;
  // An empty text is legal, and 65535 is the highest ID that fits the 16-bit field.
  catalog.strings = {{1, ""}, {2, "Gr\u00fc\u00dfe"}, {300, "\U0001F600 wide"}, {65535, "last"}};
  auto decoded = decode_frontend_language_cache(*encode_frontend_language_cache(catalog));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(*decoded, catalog);
}

TEST(LanguageCache, InvalidCachesEachHaveTheirSentence) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string sentence;
  };
  auto trailing = cache(2057, {2057}, {{7, "OK"}});
  trailing.push_back(0);
  auto wrong_magic = cache(2057, {2057}, {{7, "OK"}});
  // Offset 6 follows the six letters, which stay intact; the cache is refused all the same.
  wrong_magic[6] = 2;
  std::string exact;
  for (int i = 0; i < 4096; ++i) exact += "\u20ac";  // 12,288 bytes, 4,096 UTF-16 units
  // This text also has 4,097 UTF-16 units, yet the byte-length sentence is expected, so the byte
  // limit is checked first.
  const std::string over = exact + "a";
  auto counts = cache(1, {1}, {{1, "a"}});
  // The low byte of the language count: 1 becomes 0, and an empty language list is out of bounds.
  counts[10] = 0;
  auto huge_count = cache(1, {1}, {{1, "a"}});
  // The third byte of the little-endian string count, so 2 adds 2 * 65,536 to the 1 already there.
  huge_count[16] = 2;  // 131,073 strings
  // Three bytes count as unsupported, while 17 bytes get past that check and fail as truncated,
  // one short of the header. The 4,097 letters fit the byte limit and fail on units alone. The
  // last case cuts 29 bytes to 26, removing both text bytes behind a stated length of 2.
  const std::vector<Case> cases = {
      {{'Z', 'K', 'L'}, "Unsupported or oversized frontend language cache."},
      {wrong_magic, "Unsupported or oversized frontend language cache."},
      {std::vector<std::uint8_t>(4194305, 0), "Unsupported or oversized frontend language cache."},
      {std::vector<std::uint8_t>(trailing.begin(), trailing.begin() + 17),
       "Truncated original menu resource."},
      {counts, "Frontend language cache counts exceed their bounds."},
      {huge_count, "Frontend language cache counts exceed their bounds."},
      {cache(2058, {2057}, {{7, "OK"}}),
       "Frontend language cache has duplicate, unordered or missing LANGIDs."},
      {cache(2057, {2057, 2057}, {{7, "OK"}}),
       "Frontend language cache has duplicate, unordered or missing LANGIDs."},
      {cache(2057, {2057}, {{7, "OK"}, {7, "again"}}),
       "Frontend language cache has unordered IDs or oversized text."},
      {cache(2057, {2057}, {{7, over}}), "Frontend language cache has unordered IDs or oversized text."},
      {cache(2057, {2057}, {{7, "\xC3("}}), "Frontend language cache contains invalid UTF8."},
      {cache(2057, {2057}, {{7, std::string("a\0b", 3)}}),
       "Frontend language label has excessive UTF16 units or an embedded terminator."},
      {cache(2057, {2057}, {{7, std::string(4097, 'u')}}),
       "Frontend language label has excessive UTF16 units or an embedded terminator."},
      {trailing, "Unexpected trailing frontend language cache data."},
      {std::vector<std::uint8_t>(trailing.begin(), trailing.end() - 3), "Truncated original menu resource."},
  };
  for (const Case& c : cases) {
    auto decoded = decode_frontend_language_cache(c.bytes);
    ASSERT_FALSE(decoded.has_value()) << c.sentence;
    EXPECT_EQ(decoded.error().message(), c.sentence);
  }
  EXPECT_TRUE(decode_frontend_language_cache(cache(2057, {2057}, {{7, exact}})).has_value());
}

TEST(LanguageCache, ValidationRefusals) {
  FrontendLanguageCatalog no_default = one_string("OK");
  no_default.default_language = 1;
  EXPECT_EQ(validate_frontend_language_catalog(no_default).error().message(),
            "Frontend language catalog has invalid language or string identities.");
  FrontendLanguageCatalog unordered = one_string("OK");
  // The default is still listed, so the descending order is what gets refused.
  unordered.languages = {2057, 1033};
  EXPECT_EQ(encode_frontend_language_cache(unordered).error().message(),
            "Frontend language catalog has invalid language or string identities.");
  FrontendLanguageCatalog empty = one_string("OK");
  empty.strings.clear();
  EXPECT_FALSE(validate_frontend_language_catalog(empty).has_value());
  // The explicit length keeps the NUL; the literal alone would give an empty text, which is
  // allowed.
  EXPECT_EQ(validate_frontend_language_catalog(one_string(std::string("\0", 1))).error().message(),
            "Frontend language label has excessive UTF16 units or an embedded terminator.");
  FrontendLanguageCatalog big = one_string("x");
  // Each text stays under the 4,096-unit label limit, so the sum, 600 * 4,000 = 2,400,000 bytes,
  // is what gets refused. ID 7 is overwritten.
  for (std::uint16_t id = 0; id < 600; ++id) big.strings[id] = std::string(4000, 'w');
  EXPECT_EQ(validate_frontend_language_catalog(big).error().message(),
            "Frontend language catalog text exceeds its total bound.");
}

TEST(LanguageCache, Utf16UnitCount) {
  EXPECT_EQ(frontend_text_utf16_units("abc"), 3u);
  EXPECT_EQ(frontend_text_utf16_units("\U0001F600"), 2u);
  EXPECT_EQ(frontend_text_utf16_units(std::string(4096, 'a')), 4096u);
  // The emoji needs a surrogate pair, so this is 2,048 + 2 + 2,047 = 4,097 units; counting code
  // points would give 4,096 and let it through.
  EXPECT_FALSE(
      frontend_text_utf16_units(std::string(2048, 'a') + "\U0001F600" + std::string(2047, 'a')).has_value());
}

TEST(ReadoutUnit, DecodesPrintableLatin1) {
  using Unit = std::array<std::uint8_t, 4>;
  EXPECT_EQ(decode_readout_unit(Unit{'%', 0, 0, 0}), "%");
  EXPECT_EQ(decode_readout_unit(Unit{'m', 's', 0, 0}), "ms");
  EXPECT_EQ(decode_readout_unit(Unit{0xB0, 'C', 0, 0}), "\u00b0C");
  // After the first NUL the remaining bytes must be zero too.
  EXPECT_EQ(decode_readout_unit(Unit{'a', 0, 'b', 0}).error().message(),
            "Unsupported frontend readout unit encoding.");
  EXPECT_EQ(decode_readout_unit(Unit{0, 0, 0, 0}).error().message(),
            "Unsupported frontend readout unit encoding.");
  EXPECT_EQ(decode_readout_unit(Unit{0x7F, 0, 0, 0}).error().message(),
            "Unsupported frontend readout unit encoding.");
  EXPECT_EQ(decode_readout_unit(Unit{'a', 'b', 'c', 'd'}).error().message(),
            "Unterminated frontend readout unit.");
}

TEST(MenuResource, BoundedReads) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
  EXPECT_EQ(read_resource_u16(bytes, 3), 0x0504);
  EXPECT_EQ(read_resource_u32(bytes, 1), 0x05040302u);
  EXPECT_EQ(read_resource_u32(bytes, 2).error().message(), "Truncated original menu resource.");
  // UINT64_MAX + 2 wraps to 1, which would pass a plain comparison with the size.
  EXPECT_EQ(resource_range(bytes, UINT64_MAX, 2).error().message(), "Menu resource range overflows.");
  EXPECT_EQ(resource_range(bytes, 5, 0)->size(), 0u);
}

}  // namespace
}  // namespace zk::formats
