// String-table blocks to texts. Blocks are read in place; only the decoded texts are allocated,
// each after the bounds that cover it have been checked.
#include "zk/frontend_menu/string_tables.h"

#include <fmt/format.h>

#include <algorithm>

#include "resource_failure.h"
#include "zk/base/try.h"
#include "zk/formats/menu_resource_fields.h"
#include "zk/frontend_menu/resource_text.h"

namespace zk::frontend_menu {

using detail::fail;

namespace {

// Reads the 16 strings of block `number` into `strings`.
std::expected<void, TextError> read_block(base::Bytes block, std::uint16_t number,
                                          std::map<std::uint16_t, std::string>& strings,
                                          std::uint64_t& text_bytes) {
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < kStringsPerBlock; ++i) {
    const std::uint16_t units = ZK_TRY(formats::read_resource_u16(block, at));
    if (units > kMaxStringUnits) return fail("Frontend resource text exceeds its bounded string size.");
    at += 2;
    // The length word counts units of two bytes, so 7 units need 14 more bytes.
    if (at + 2U * units > block.size()) return fail("Truncated original menu resource.");
    auto text = decode_resource_utf16(block.subspan(static_cast<std::size_t>(at), 2U * units));
    if (!text) {
      return fail(text.error() == Utf16Fault::UnpairedSurrogate
                      ? "Frontend resource text contains invalid UTF16."
                      : "Frontend resource text has an embedded terminator.");
    }
    at += 2U * units;
    // Counts decoded UTF-8 bytes, and the caller passes the same total for each block, so the
    // bound covers the whole language.
    text_bytes += text->size();
    if (text_bytes > kMaxSelectedTextBytes)
      return fail("Selected frontend text exceeds its owned byte bound.");
    // Block 2 and slot 5 give (2 - 1) * 16 + 5 = 21. Block 4096 and slot 15 give 65535, the last
    // id that fits 16 bits.
    const auto id = static_cast<std::uint16_t>((number - 1U) * kStringsPerBlock + i);
    // Empty strings are stored as well, so they count towards the entry limit. An id repeats when
    // a block number occurs twice for one language.
    if (strings.size() >= kMaxStringEntries || strings.contains(id))
      return fail("Duplicate or excessive frontend string IDs.");
    strings.emplace(id, std::move(*text));
  }
  if (at != block.size()) return fail("Unexpected trailing frontend string-table data.");
  return {};
}

}  // namespace

std::expected<std::vector<ListedResource>, TextError> frontend_string_blocks(const FrontendImage& image) {
  std::vector<ListedResource> blocks =
      ZK_TRY(list_frontend_resources(image, ResourceKey::id(kStringResourceType)));
  for (const ListedResource& block : blocks) {
    // Blocks of all languages are checked, not just those of the one in use. Block 0 would wrap in
    // the id sum of read_block.
    if (block.id == 0 || block.id > kMaxStringBlockNumber)
      return fail("Frontend string-table block must be in1..=4096.");
  }
  return blocks;
}

// Opens the image, lists its string blocks and decodes those of one language into the catalog. The
// catalog still names all the languages found, and asking for one that is not there is an error.
std::expected<formats::FrontendLanguageCatalog, TextError> load_frontend_string_tables(
    base::Bytes executable, std::uint16_t language) {
  const FrontendImage image = ZK_TRY(formats::open_frontend_image(executable));
  const std::vector<ListedResource> blocks = ZK_TRY(frontend_string_blocks(image));
  formats::FrontendLanguageCatalog catalog;
  catalog.languages = frontend_languages(blocks);
  if (!std::ranges::binary_search(catalog.languages, language))
    return std::unexpected(
        TextError(fmt::format("Frontend string language {} is not present in this file.", language)));
  catalog.default_language = language;

  // Two totals are kept because raw block size and decoded text size have separate bounds.
  std::uint64_t block_bytes = 0;
  std::uint64_t text_bytes = 0;
  for (const ListedResource& block : blocks) {
    if (block.language != language) continue;
    block_bytes += block.payload.size();
    // Checked before the block is decoded, so an oversized selection stops without that work.
    if (block_bytes > kMaxSelectedBlockBytes)
      return fail("Selected frontend string tables exceed their total bound.");
    ZK_TRY(read_block(block.payload, block.id, catalog.strings, text_bytes));
  }
  return catalog;
}

}  // namespace zk::frontend_menu
