// The text records of the artwork bundle. Blocks are parsed on import as well as on reading, so a
// bundle never carries a block that its reader would refuse.
#include "zk/frontend_menu/frontend_text.h"

#include <fmt/format.h>

#include "resource_failure.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/formats/language_cache.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/frontend_menu/envelopes.h"
#include "zk/frontend_menu/resource_directory.h"
#include "zk/frontend_menu/resource_text.h"
#include "zk/frontend_menu/string_tables.h"

namespace zk::frontend_menu {

using detail::fail;

// Copies string blocks and the random-name resource from an executable image into tagged bundle
// records, and reads a text record back into a table of strings keyed by id. A text payload is a
// run of block number, byte length and raw block bytes, with the block numbers rising. Import
// decodes into a scratch table that is dropped, then stores the raw bytes, so the reader decodes
// them again. Nothing is added to the bundle until all checks on the new record have passed. The
// readout-unit and label-length checks stand apart from this path.
std::expected<void, base::TextError> parse_string_block(std::uint16_t block_id, base::Bytes bytes,
                                                        OriginalStringTable& table) {
  std::size_t position = 0;
  for (std::size_t i = 0; i < kStringsPerBlock; ++i) {
    // The position does not pass the end of the block, so this subtraction cannot wrap. An empty
    // block is refused here on its first string.
    if (bytes.size() - position < 2) return fail(detail::kTruncatedResource);
    const std::uint16_t units = base::read_u16_le(bytes, position);
    position += 2;
    if (units > kMaxTextStringUnits) return fail("Frontend resource text exceeds its bounded string size.");
    const std::size_t length = std::size_t{units} * 2;
    if (bytes.size() - position < length) return fail(detail::kTruncatedResource);
    const auto text = decode_resource_utf16(bytes.subspan(position, length));
    position += length;
    if (!text) {
      return fail(text.error() == Utf16Fault::UnpairedSurrogate
                      ? "Frontend text contains invalid UTF16."
                      : "Frontend text contains an embedded terminator.");
    }
    // An empty string still takes up its slot, but its id gets no entry in the table.
    if (!text->empty()) {
      // Block numbers start at 1, and 0 would wrap. With 16 strings to a block, block 3 and slot 2
      // give (3 - 1) * 16 + 2 = 34.
      const auto id = static_cast<std::uint16_t>((std::uint32_t{block_id} - 1) * kStringsPerBlock + i);
      table.insert_or_assign(id, *text);
    }
  }
  // The strings must use up the block exactly, so padding after the last one is refused.
  if (position != bytes.size()) return fail("Unexpected trailing frontend string-table data.");
  return {};
}

std::expected<void, base::TextError> import_frontend_text(const formats::FrontendImage& image,
                                                          std::vector<std::uint8_t>& bundle) {
  const std::optional<std::uint32_t> type =
      ZK_TRY(find_directory_entry(image.resources, 0, kStringResourceType, true));
  // An image without string resources is not an error; the bundle is left as it was.
  if (!type) return {};
  std::vector<std::uint8_t> payload;
  // Counting upwards writes the blocks in the rising order that read_frontend_text insists on.
  for (std::uint16_t block = kFirstTextBlock; block <= kLastTextBlock; ++block) {
    const std::optional<base::Bytes> bytes = ZK_TRY(find_resource_leaf(
        image, *type, block, kDefaultFrontendLanguage, "Frontend text precedes resources."));
    // A block number that is absent is skipped, while one that exists without the default language
    // has already failed in the lookup.
    if (!bytes) continue;
    // The header of the new block counts towards the bound too, because the reader applies the
    // same limit to the payload as a whole.
    if (std::uint64_t{payload.size()} + kBundleRecordHeaderBytes + bytes->size() > kMaxFrontendTextBytes)
      return fail("Selected frontend text exceeds its import bound.");
    OriginalStringTable scratch;
    ZK_TRY(parse_string_block(block, *bytes, scratch));
    append_u16_le(payload, block);
    append_u32_le(payload, static_cast<std::uint32_t>(bytes->size()));
    payload.insert(payload.end(), bytes->begin(), bytes->end());
  }
  if (payload.empty()) return {};
  if (!bundle_record_fits(bundle.size(), payload.size()))
    return fail("Original frontend resources exceed the bounded import.");
  append_bundle_record(bundle, kFrontendTextTag, payload);
  return {};
}

std::expected<OriginalStringTable, base::TextError> read_frontend_text(base::Bytes payload) {
  if (payload.size() > kMaxFrontendTextBytes) return fail("Selected frontend text exceeds its bound.");
  OriginalStringTable table;
  std::size_t position = 0;
  // Starting from 0 makes the one comparison below refuse block 0 as well as repeats and steps
  // backwards.
  std::uint16_t previous = 0;
  while (position < payload.size()) {
    if (payload.size() - position < kBundleRecordHeaderBytes) return fail(detail::kTruncatedResource);
    const std::uint16_t block = base::read_u16_le(payload, position);
    // The block number takes the first two bytes of the header and the length the next four.
    const std::uint32_t length = base::read_u32_le(payload, position + 2);
    position += kBundleRecordHeaderBytes;
    if (length > payload.size() - position) return fail(detail::kTruncatedResource);
    if (block <= previous || block > kLastTextBlock)
      return fail("Frontend text blocks are unsupported, duplicate or unordered.");
    previous = block;
    ZK_TRY(parse_string_block(block, payload.subspan(position, length), table));
    position += length;
  }
  return table;
}

std::expected<void, base::TextError> import_random_names(const formats::FrontendImage& image,
                                                         std::vector<std::uint8_t>& bundle) {
  const std::optional<base::Bytes> bytes =
      ZK_TRY(find_named_type_resource(image, kNamesTypeName, kRandomNamesNumber));
  if (!bytes) return {};
  // The parsed names are not kept; the call is there to refuse bad data before the raw bytes are
  // stored.
  ZK_TRY(parse_random_names(*bytes));
  if (!bundle_record_fits(bundle.size(), bytes->size()))
    return fail("Original random-name resources exceed the bounded frontend import.");
  append_bundle_record(bundle, kRandomNamesTag, *bytes);
  return {};
}

std::expected<std::array<std::string, 2>, base::TextError> check_readout_units(base::Bytes bytes) {
  // The fields below are built from a raw pointer with no bounds check, so the extent has to be
  // settled first.
  if (bytes.size() != kReadoutUnitBytes) return fail("Unsupported frontend unit-buffer extent.");
  std::array<std::string, 2> units;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::span<const std::uint8_t, 4> field(bytes.data() + 4 * i, 4);
    units[i] = ZK_TRY(formats::decode_readout_unit(field));
  }
  return units;
}

// Works out the UTF-16 length from the UTF-8 bytes without converting them: 41 C3 A9 is two
// characters and gives 2 units.
std::expected<std::size_t, base::TextError> language_label_units(std::string_view text) {
  constexpr std::string_view kRefused =
      "Frontend language label has excessive UTF16 units or an embedded terminator.";
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0) return fail(kRefused);
    // A lead byte starts a character; four-byte characters lie above U+FFFF and need two units.
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  if (units > kMaxLanguageLabelUnits) return fail(kRefused);
  return units;
}

}  // namespace zk::frontend_menu
