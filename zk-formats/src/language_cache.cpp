// Front-end language catalogue validation, the cache file encoder and decoder, and readout units.
#include "zk/formats/language_cache.h"

#include <algorithm>
#include <new>
#include <optional>

#include "zk/base/byte_text.h"
#include "zk/base/debug_text.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/formats/menu_resource_fields.h"

namespace zk::formats {
namespace {

constexpr std::array<std::uint8_t, 8> kLanguageMagic = {'Z', 'K', 'L', 'A', 'N', 'G', 0x01, 0x00};

base::TextError text(const char* sentence) {
  return base::TextError(sentence);
}

// Running totals of the catalogue's text bounds.
struct TextTotals {
  std::size_t utf16_bytes = 0;
  std::size_t utf8_bytes = 0;

  // Each string costs one unit beyond its text, so three units add 2 * (3 + 1) = 8 bytes. The
  // totals grow before the comparison and stay grown on failure, so a false result must end the
  // walk, as both callers do.
  [[nodiscard]] bool add(std::size_t units, std::size_t bytes) {
    utf16_bytes += 2 * (units + 1);
    utf8_bytes += bytes;
    return utf16_bytes <= kMaxLanguageUtf16Total && utf8_bytes <= kMaxLanguageUtf8Total;
  }
};

}  // namespace

// Checks the catalogue and returns the exact size of its encoded form. The encoder and the decoder
// both go through here, so they hold to the same rules.
std::expected<std::size_t, base::TextError> validate_frontend_language_catalog(
    const FrontendLanguageCatalog& catalog) {
  const auto& langs = catalog.languages;
  // Looks for a neighbouring pair that does not rise, so {1, 2, 2} and {3, 1} both fail. The
  // condition below tests this before its binary search, which needs sorted input.
  const bool ascending =
      std::adjacent_find(langs.begin(), langs.end(), std::greater_equal<>()) == langs.end();
  if (langs.empty() || langs.size() > kMaxLanguageCount || !ascending ||
      !std::binary_search(langs.begin(), langs.end(), catalog.default_language) || catalog.strings.empty() ||
      catalog.strings.size() > kMaxLanguageStringCount)
    return std::unexpected(text("Frontend language catalog has invalid language or string identities."));
  TextTotals totals;
  // The size mirrors the encoder's layout: two bytes per language, then six bytes of id and length
  // plus the text for each string. Two languages and one five-byte string add 4 + 11 = 15 to the
  // header.
  std::size_t encoded = kLanguageCacheHeaderBytes + 2 * langs.size();
  for (const auto& [id, value] : catalog.strings) {
    const std::size_t units = ZK_TRY(frontend_text_utf16_units(value));
    if (!totals.add(units, value.size()))
      return std::unexpected(text("Frontend language catalog text exceeds its total bound."));
    encoded += 6 + value.size();
  }
  if (encoded > kMaxLanguageCacheBytes)
    return std::unexpected(text("Frontend language catalog exceeds its cache bound."));
  return encoded;
}

std::expected<std::vector<std::uint8_t>, base::TextError> encode_frontend_language_cache(
    const FrontendLanguageCatalog& catalog) {
  // Validation runs before anything is written, so a bad catalogue yields an error and no partial
  // output.
  base::ByteWriter out(ZK_TRY(validate_frontend_language_catalog(catalog)));
  // The decoder reads these fields at the fixed offsets 8, 10 and 14, so their order and widths
  // must change on both sides together.
  out.raw(kLanguageMagic)
      .u16_le(catalog.default_language)
      .u32_le(static_cast<std::uint32_t>(catalog.languages.size()))
      .u32_le(static_cast<std::uint32_t>(catalog.strings.size()));
  for (const std::uint16_t lang : catalog.languages) out.u16_le(lang);
  // The decoder refuses ids that do not rise, so this loop relies on strings being iterated in
  // ascending id order.
  for (const auto& [id, value] : catalog.strings)
    out.u16_le(id).u32_le(static_cast<std::uint32_t>(value.size())).text(value);
  return std::move(out).take();
}

std::expected<FrontendLanguageCatalog, base::TextError> decode_frontend_language_cache(base::Bytes bytes) {
  if (bytes.size() < kLanguageMagic.size() || bytes.size() > kMaxLanguageCacheBytes ||
      !std::equal(kLanguageMagic.begin(), kLanguageMagic.end(), bytes.begin()))
    return std::unexpected(text("Unsupported or oversized frontend language cache."));
  // The last fixed field is the four-byte string count at offset 14, which ends at byte 17. The
  // direct reads below therefore need at least 18 bytes.
  if (bytes.size() <= 17) return std::unexpected(text("Truncated original menu resource."));
  const std::uint16_t default_language = base::read_u16_le(bytes, 8);
  const std::uint32_t language_count = base::read_u32_le(bytes, 10);
  const std::uint32_t string_count = base::read_u32_le(bytes, 14);
  // Capping both counts here keeps the loops below bounded by constants, not by numbers taken from
  // the file.
  if (language_count < 1 || language_count > kMaxLanguageCount || string_count < 1 ||
      string_count > kMaxLanguageStringCount)
    return std::unexpected(text("Frontend language cache counts exceed their bounds."));

  FrontendLanguageCatalog catalog;
  catalog.default_language = default_language;
  std::uint64_t offset = kLanguageCacheHeaderBytes;
  // Each LANGID is read through the bounded reads, so a short file is refused before much is reserved.
  for (std::uint32_t i = 0; i < language_count; ++i) {
    const std::uint16_t lang = ZK_TRY(read_resource_u16(bytes, offset));
    // Demanding a strictly larger value than the last one refuses duplicates and disorder in a
    // single test, and leaves the list sorted for the binary search after the loop.
    if (!catalog.languages.empty() && lang <= catalog.languages.back())
      return std::unexpected(text("Frontend language cache has duplicate, unordered or missing LANGIDs."));
    catalog.languages.push_back(lang);
    offset += 2;
  }
  if (!std::binary_search(catalog.languages.begin(), catalog.languages.end(), default_language))
    return std::unexpected(text("Frontend language cache has duplicate, unordered or missing LANGIDs."));

  TextTotals totals;
  // Stays empty until the first string is read, so an id of 0 is acceptable in first place; a
  // plain zero start would refuse it.
  std::optional<std::uint16_t> previous;
  for (std::uint32_t i = 0; i < string_count; ++i) {
    const std::uint16_t id = ZK_TRY(read_resource_u16(bytes, offset));
    const std::uint32_t length = ZK_TRY(read_resource_u32(bytes, offset + 2));
    // The length is capped before its range is requested, and the id must exceed the one before
    // it.
    if ((previous && id <= *previous) || length > kMaxLanguageRecordTextBytes)
      return std::unexpected(text("Frontend language cache has unordered IDs or oversized text."));
    const base::Bytes body = ZK_TRY(resource_range(bytes, offset + 6, length));
    // The bytes are proven to be UTF-8 before they become a string and have their UTF-16 units
    // counted.
    if (!base::is_utf8(body)) return std::unexpected(text("Frontend language cache contains invalid UTF8."));
    std::string value(base::bytes_text(body));
    const std::size_t units = ZK_TRY(frontend_text_utf16_units(value));
    if (!totals.add(units, value.size()))
      return std::unexpected(text("Frontend language cache text exceeds its total bound."));
    // Ids strictly rise, so the end is the right place for each new entry and no insertion can
    // meet an existing key.
    catalog.strings.emplace_hint(catalog.strings.end(), id, std::move(value));
    previous = id;
    // Moves past the id, the length and the text: a five-byte text advances the offset by 11.
    offset += 6 + std::uint64_t{length};
  }
  if (offset != bytes.size())
    return std::unexpected(text("Unexpected trailing frontend language cache data."));
  // The finished catalogue must also pass the encoder's check, so what is returned here can be
  // encoded again. The size it yields is not needed.
  ZK_TRY(validate_frontend_language_catalog(catalog));
  return catalog;
}

// Turns a four-byte, zero-padded field into UTF-8. The text is one to three bytes long: {0xB0,
// 0x43, 0, 0} becomes the three bytes C2 B0 43.
std::expected<std::string, base::TextError> decode_readout_unit(std::span<const std::uint8_t, 4> bytes) {
  // Refusing a field without a zero first guarantees that the search below finds one, so zero
  // never equals the end.
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }))
    return std::unexpected(text("Unterminated frontend readout unit."));
  const auto zero = std::find(bytes.begin(), bytes.end(), 0);
  // Once the text has ended, the rest must be zero too: {'m', 0, 's', 0} is refused.
  const bool padded = std::all_of(zero, bytes.end(), [](std::uint8_t b) { return b == 0; });
  // Control codes and the range 0x7F to 0x9F are excluded; bytes from 0xA0 upwards are allowed.
  const bool printable =
      std::all_of(bytes.begin(), zero, [](std::uint8_t b) { return (b >= 0x20 && b <= 0x7E) || b >= 0xA0; });
  if (zero == bytes.begin() || !padded || !printable)
    return std::unexpected(text("Unsupported frontend readout unit encoding."));
  std::string out;
  // Each byte is used directly as the code point of the same value, as in Latin-1.
  for (auto it = bytes.begin(); it != zero; ++it) zk::base::append_utf8(out, char32_t{*it});
  return out;
}

}  // namespace zk::formats
