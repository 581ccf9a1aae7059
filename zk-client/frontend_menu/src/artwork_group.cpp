// Artwork group records and the shared bitmap lookup.
#include "zk/frontend_menu/artwork_group.h"

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/frontend_menu/resource_directory.h"

namespace zk::frontend_dib {

namespace {
// Packs a group of bitmaps into one bundle record, finds a bitmap's bytes in the executable's
// resources, and parses group entries again. Entries inside the record are framed like the records
// around them: a 16-bit id, a 32-bit length and the bytes. write_artwork_group and
// read_artwork_entry must therefore change together.
std::unexpected<base::TextError> fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}
}  // namespace

std::expected<void, base::TextError> write_artwork_group(const ArtworkGroup& group,
                                                         std::span<const ArtworkItem> items,
                                                         std::vector<std::uint8_t>& bundle) {
  std::uint64_t sum = 0;
  for (const auto& [id, bytes] : items) {
    const std::uint64_t item = frontend_menu::kBundleRecordHeaderBytes + std::uint64_t{bytes.size()};
    // The sum must fit the 32-bit length field. If item alone is above UINT32_MAX, the subtraction
    // wraps to a large value, and the second test catches that case.
    if (sum > UINT32_MAX - item || item > UINT32_MAX)
      return fail(fmt::format("{} artwork import size overflows.", group.name));
    sum += item;
  }
  // The budget covers the group's own header too, while bundle_record_fits adds it by itself and
  // so gets the bare sum. Two items of 100 bytes give 212, compared with the budget as 218.
  if ((group.budget && sum + frontend_menu::kBundleRecordHeaderBytes > *group.budget) ||
      !frontend_menu::bundle_record_fits(bundle.size(), sum))
    return fail(fmt::format("{} artwork exceeds the bounded frontend import.", group.name));
  frontend_menu::append_bundle_record_header(bundle, group.tag, static_cast<std::uint32_t>(sum));
  for (const auto& [id, bytes] : items) {
    frontend_menu::append_u16_le(bundle, id);
    frontend_menu::append_u32_le(bundle, static_cast<std::uint32_t>(bytes.size()));
    bundle.insert(bundle.end(), bytes.begin(), bytes.end());
  }
  return {};
}

std::expected<std::optional<base::Bytes>, base::TextError> frontend_bitmap_bytes(
    const formats::FrontendImage& image, std::uint16_t id, std::uint16_t language) {
  const std::optional<std::uint32_t> type = ZK_TRY(
      frontend_menu::find_directory_entry(image.resources, 0, frontend_menu::kBitmapResourceType, true));
  // A resource tree without a bitmap type is an error, whereas the lookup below can give an empty
  // result, which the importers take as an absent bitmap.
  if (!type)
    return fail(fmt::format("Missing original frontend resource {}.", frontend_menu::kBitmapResourceType));
  return frontend_menu::find_resource_leaf(image, *type, id, language, "Menu bitmap precedes resources.");
}

std::expected<ArtworkEntry, base::TextError> read_artwork_entry(base::Bytes payload, std::size_t& position) {
  if (position > payload.size() || payload.size() - position < frontend_menu::kBundleRecordHeaderBytes)
    return fail("Truncated original menu resource.");
  ArtworkEntry entry;
  entry.id = base::read_u16_le(payload, position);
  const std::uint32_t length = base::read_u32_le(payload, position + 2);
  const std::size_t start = position + frontend_menu::kBundleRecordHeaderBytes;
  if (length > payload.size() - start) return fail("Truncated original menu resource.");
  entry.body = payload.subspan(start, length);
  // The position moves only here, so a failed read leaves it at the start of the entry.
  position = start + length;
  return entry;
}

}  // namespace zk::frontend_dib
