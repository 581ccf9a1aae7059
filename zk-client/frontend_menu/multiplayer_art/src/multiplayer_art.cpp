// The multiplayer artwork group. The profile check reads every header field before anything is
// allocated; only the decoded pixels are, at their final size.
#include "zk/multiplayer_art/multiplayer_art.h"

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/frontend_menu/indexed_dib.h"
#include "zk/frontend_menu/resource_directory.h"

namespace zk::multiplayer_art {

namespace {

// Import gathers the raw resource bytes of the table's bitmaps, checks each against its row and
// writes them as one bundle record; reading takes that record apart, checks each entry again and
// returns decoded pixels. Both directions walk the same table, so it fixes the order inside the
// record as well as the sizes. One check serves both, and import keeps only its verdict, not the
// pixels it decoded. The reader moves the caller's position only after the whole record has been
// accepted.
constexpr std::string_view kTruncated = "Truncated original menu resource.";

std::unexpected<base::TextError> fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

// Rows are padded to whole 32-bit words. For example, 90 pixels at 8 bits are 720 bits, so 23
// words or 92 bytes; 572 pixels at 4 bits take 72 words or 288 bytes.
std::uint64_t row_stride(std::uint64_t width, std::uint64_t bits) {
  return ((width * bits + 31) / 32) * 4;
}

}  // namespace

const std::array<MultiplayerBitmapRow, kMultiplayerBitmapCount>& multiplayer_bitmap_table() noexcept {
  // Built once, on the first call, so the returned reference stays valid for later callers.
  static const std::array<MultiplayerBitmapRow, kMultiplayerBitmapCount> table = [] {
    std::array<MultiplayerBitmapRow, kMultiplayerBitmapCount> rows{};
    std::size_t n = 0;
    // The index has no range check, so the calls below must add exactly kMultiplayerBitmapCount
    // rows: 4 + 3 + 1 + 12 + 2 + 52 + 2 = 76. One missing would leave a zero row at the end.
    const auto add = [&](std::uint16_t id, std::uint16_t width, std::uint16_t height, std::uint16_t bits) {
      rows[n++] = MultiplayerBitmapRow{id, width, height, bits};
    };
    // The order of these calls is the order of entries in the record, and it does not follow the
    // ids: 438 to 449 come before 340. The reader refuses a bundle written in another order.
    add(230, 518, 88, 8);
    add(233, 70, 88, 8);
    add(234, 70, 88, 8);
    add(242, 319, 150, 8);
    for (const std::uint16_t id : {std::uint16_t{256}, std::uint16_t{257}, std::uint16_t{258}})
      add(id, 70, 88, 8);
    add(260, 629, 358, 8);
    add(438, 208, 200, 8);
    add(439, 208, 200, 8);
    add(440, 319, 150, 8);
    add(441, 630, 360, 8);
    add(442, 319, 150, 8);
    add(443, 90, 54, 8);
    add(444, 96, 54, 8);
    add(445, 96, 54, 8);
    add(446, 208, 200, 8);
    add(447, 90, 54, 8);
    add(448, 90, 54, 8);
    add(449, 96, 54, 8);
    add(340, 572, 18, 4);
    add(341, 968, 18, 4);
    for (std::uint16_t id = 342; id <= 393; ++id) add(id, 572, 18, 4);
    add(394, 1320, 36, 4);
    add(395, 970, 36, 4);
    return rows;
  }();
  return table;
}

// Tests the size before each group of reads, then the header, palette count and exact length, and
// decodes last. The caller supplies the expected shape; the table is not consulted here, so `bits`
// must be a depth the decoders take, 4 or 8 in the table.
std::expected<DecodedMenuBitmap, base::TextError> check_multiplayer_bitmap(
    std::uint16_t id, std::uint16_t width, std::uint16_t height, std::uint16_t bits, base::Bytes dib) {
  const std::string profile =
      fmt::format("Multiplayer bitmap {} does not match its selected bottom-up indexed DIB profile.", id);
  if (dib.size() < 4) return fail(std::string(kTruncated));
  if (base::read_u32_le(dib, 0) != frontend_menu::kDibHeaderBytes) return fail(profile);
  if (dib.size() < frontend_menu::kDibHeaderBytes) return fail(std::string(kTruncated));
  // The height is read as signed, so a top-down bitmap, which stores it negative, fails the
  // comparison. The field at 16 is the compression, where 0 means plain rows.
  if (base::read_i32_le(dib, 4) != width || base::read_i32_le(dib, 8) != height ||
      base::read_u16_le(dib, 12) != 1 || base::read_u16_le(dib, 14) != bits ||
      base::read_u32_le(dib, 16) != 0)
    return fail(profile);
  const std::uint64_t depth_entries = std::uint64_t{1} << bits;
  const std::uint32_t used = base::read_u32_le(dib, 32);
  // A colour count of 0 stands for the full palette of the depth, 16 entries at 4 bits. Smaller
  // counts are accepted and shorten the palette; 17 at 4 bits is refused.
  const std::uint64_t entries = used == 0 ? depth_entries : used;
  if (entries > depth_entries)
    return fail(fmt::format("Multiplayer bitmap {} palette exceeds its depth.", id));
  const std::uint64_t pixel_bytes = row_stride(width, bits) * height;
  const std::uint32_t image_size = base::read_u32_le(dib, 20);
  // The length must match exactly, not just suffice. A strip of 572 by 18 at 4 bits with 16
  // colours needs the header, 64 palette bytes and 288 * 18 = 5184 pixel bytes. The stored image
  // size may be 0, but any other value must agree.
  if (dib.size() != frontend_menu::kDibHeaderBytes + 4 * entries + pixel_bytes ||
      (image_size != 0 && image_size != pixel_bytes))
    return fail(fmt::format("Multiplayer bitmap {} contains truncated or trailing indexed-DIB bytes.", id));
  // The 8-bit pictures go to the shared check and take no strip colour key; the code below handles
  // the 4-bit strips.
  if (bits == 8) return frontend_menu::check_indexed_dib_profile(id, width, height, dib);
  const base::Bytes palette = dib.subspan(frontend_menu::kDibHeaderBytes, 4 * entries);
  const base::Bytes pixels = dib.subspan(frontend_menu::kDibHeaderBytes + 4 * entries);
  std::vector<std::uint8_t> rgba =
      frontend_menu::decode_indexed_rows(palette, pixels, width, height, bits, false, kStripColourKey);
  // The table has no zero-sized bitmap, so an empty result cannot be a valid picture and serves as
  // the decoder's failure sign.
  if (rgba.empty()) return fail(fmt::format("Multiplayer bitmap {} indexes outside its palette.", id));
  return DecodedMenuBitmap{std::move(rgba), id, width, height};
}

std::expected<void, base::TextError> import_multiplayer_artwork(const formats::FrontendImage& image,
                                                                std::vector<std::uint8_t>& bundle) {
  if (bundle.size() > frontend_menu::kMaxMenuBundleBytes)
    return fail("Multiplayer artwork exceeds the bounded frontend import.");
  const auto& table = multiplayer_bitmap_table();
  std::vector<std::optional<base::Bytes>> found;
  found.reserve(table.size());
  bool any = false;
  for (const MultiplayerBitmapRow& row : table) {
    const std::uint16_t language =
        row.id == kUsEnglishBitmap ? kUsEnglishLanguage : frontend_menu::kDefaultFrontendLanguage;
    // A lookup error ends the import at once, while a bitmap that is simply absent arrives as an
    // empty optional and is judged below.
    found.push_back(ZK_TRY(frontend_dib::frontend_bitmap_bytes(image, row.id, language)));
    any = any || found.back().has_value();
  }
  // With none of the bitmaps present the import succeeds and leaves the bundle untouched; from one
  // present onwards, all of them are required.
  if (!any) return {};
  std::vector<frontend_dib::ArtworkItem> items;
  items.reserve(table.size());
  // Presence is settled for the whole table first, so a missing bitmap is reported ahead of a
  // malformed one, wherever each stands.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!found[i])
      return fail(
          fmt::format("Multiplayer artwork is incomplete: original bitmap {} is missing.", table[i].id));
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    const MultiplayerBitmapRow& row = table[i];
    ZK_TRY(check_multiplayer_bitmap(row.id, row.width, row.height, row.bits, *found[i]));
    items.emplace_back(row.id, *found[i]);
  }
  return frontend_dib::write_artwork_group(kMultiplayerArtworkGroup, items, bundle);
}

std::expected<std::optional<std::vector<DecodedMenuBitmap>>, base::TextError> read_multiplayer_artwork(
    base::Bytes bundle, std::size_t& position) {
  const std::string_view name = kMultiplayerArtworkGroup.name;
  // This also keeps the subtraction below from wrapping; a position equal to the bundle size
  // passes.
  if (position > bundle.size())
    return fail(fmt::format("{} artwork exceeds the bounded frontend range.", name));
  const std::optional<std::uint16_t> tag = ZK_TRY(frontend_menu::peek_bundle_tag(bundle, position));
  // Another group's tag is no error: the position stays put, so the caller can try a different
  // reader there.
  if (!tag || *tag != kMultiplayerArtworkTag) return std::nullopt;
  if (bundle.size() - position < frontend_menu::kBundleRecordHeaderBytes)
    return fail(std::string(kTruncated));
  // The payload length follows the two-byte tag. The budget counts the record header too, so that
  // is taken off before comparing, and an oversized length gets this message before the record
  // itself is read.
  if (base::read_u32_le(bundle, position + 2) >
      kMultiplayerArtworkBudget - frontend_menu::kBundleRecordHeaderBytes)
    return fail(fmt::format("{} artwork exceeds its exact wire budget.", name));
  const frontend_menu::BundleRecord record = ZK_TRY(frontend_menu::read_bundle_record(bundle, position));
  std::vector<DecodedMenuBitmap> bitmaps;
  bitmaps.reserve(kMultiplayerBitmapCount);
  std::size_t at = 0;
  for (const MultiplayerBitmapRow& row : multiplayer_bitmap_table()) {
    if (record.payload.size() - at < 2) return fail(std::string(kTruncated));
    // A missing, repeated or swapped entry shows up the same way, as an id that differs from the
    // one this row expects.
    if (base::read_u16_le(record.payload, at) != row.id)
      return fail(fmt::format("{} artwork is incomplete, duplicated or unordered.", name));
    // This call must move `at` past the entry, because the next turn and the trailing-bytes test
    // rely on it.
    const frontend_dib::ArtworkEntry entry = ZK_TRY(frontend_dib::read_artwork_entry(record.payload, at));
    bitmaps.push_back(ZK_TRY(check_multiplayer_bitmap(row.id, row.width, row.height, row.bits, entry.body)));
  }
  if (at != record.payload.size())
    return fail(fmt::format("{} artwork contains trailing rows or bytes.", name));
  position = record.end;
  return bitmaps;
}

}  // namespace zk::multiplayer_art
