// The results artwork group and the Credits background.
#include "zk/frontend_results/results_artwork.h"

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/frontend_menu/resource_directory.h"

namespace zk::frontend_results {

namespace {

// Moves the results bitmaps and the Credits background from a front-end image into the menu
// bundle, and reads the results record back. Import looks bitmaps up by number, checks them and
// only then appends, so a refusal leaves the bundle as it was. Import and reading of the results
// group share check_results_bitmap and the row table, whose order is also the order of entries in
// the record.
constexpr std::string_view kTruncated = "Truncated original menu resource.";

std::unexpected<base::TextError> fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

}  // namespace

std::expected<DecodedMenuBitmap, base::TextError> check_results_bitmap(std::uint16_t id, std::uint16_t width,
                                                                       std::uint16_t height,
                                                                       base::Bytes dib) {
  // The colour count takes bytes 32 to 35, so at least 36 bytes are needed to read it.
  if (dib.size() <= 35) return fail(std::string(kTruncated));
  const std::uint32_t used = base::read_u32_le(dib, 32);
  if (used > frontend_menu::kMaxMenuPaletteColours) return fail("Results bitmap palette exceeds256 colours.");
  // A count of 0 means a full palette of 256 four-byte entries, hence 1024.
  const std::uint64_t palette = used == 0 ? 1024 : 4 * std::uint64_t{used};
  // Rows are padded to a multiple of four bytes: width 143 takes 144 and width 630 takes 632.
  const std::uint64_t stride = (std::uint64_t{width} + 3) / 4 * 4;
  // The exact total is tested here because check_indexed_dib_profile does not compare it. A 72 by
  // 91 bitmap with count 0 needs the header plus 1024 + 6552 bytes.
  if (dib.size() != frontend_menu::kDibHeaderBytes + palette + std::uint64_t{height} * stride)
    return fail("Results bitmap contains truncated or trailing indexed-DIB bytes.");
  return frontend_menu::check_indexed_dib_profile(id, width, height, dib);
}

std::expected<void, base::TextError> import_results_artwork(const formats::FrontendImage& image,
                                                            std::vector<std::uint8_t>& bundle) {
  if (bundle.size() > frontend_menu::kMaxMenuBundleBytes)
    return fail("Results artwork exceeds the bounded frontend import.");
  std::array<std::optional<base::Bytes>, kResultsBitmapTable.size()> found;
  bool any = false;
  for (std::size_t i = 0; i < found.size(); ++i) {
    found[i] = ZK_TRY(frontend_dib::frontend_bitmap_bytes(image, kResultsBitmapTable[i].id,
                                                          frontend_menu::kDefaultFrontendLanguage));
    any = any || found[i].has_value();
  }
  // No bitmap at all is accepted and adds no record; once one is found, the required rows must all
  // be present.
  if (!any) return {};
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (kResultsBitmapTable[i].required && !found[i])
      return fail("Results artwork requires the battle background and both normal award images.");
  }
  std::vector<frontend_dib::ArtworkItem> items;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!found[i]) continue;
    const ResultsBitmapRow& row = kResultsBitmapTable[i];
    ZK_TRY(check_results_bitmap(row.id, row.width, row.height, *found[i]));
    items.emplace_back(row.id, *found[i]);
  }
  return frontend_dib::write_artwork_group(kResultsArtworkGroup, items, bundle);
}

// Walks the record's entries and the table side by side. The caller's position moves past the
// record only on success; it stays put on an error, or when another tag or the end of the bundle
// comes next.
std::expected<std::optional<std::vector<DecodedMenuBitmap>>, base::TextError> read_results_artwork(
    base::Bytes bundle, std::size_t& position) {
  const std::string_view name = kResultsArtworkGroup.name;
  if (position > bundle.size())
    return fail(fmt::format("{} artwork exceeds the bounded frontend range.", name));
  const std::optional<frontend_menu::BundleRecord> record =
      ZK_TRY(frontend_menu::find_bundle_record(bundle, position, kResultsArtworkTag));
  if (!record) return std::nullopt;
  const base::Bytes payload = record->payload;
  std::vector<DecodedMenuBitmap> bitmaps;
  std::size_t at = 0;
  std::size_t row = 0;
  while (row < kResultsBitmapTable.size()) {
    // The payload may end early only if the rows still unmatched are optional: 250, 262, 265 ends
    // before 266 and passes.
    if (at == payload.size()) {
      for (; row < kResultsBitmapTable.size(); ++row) {
        if (kResultsBitmapTable[row].required) return fail(std::string(kTruncated));
      }
      break;
    }
    if (payload.size() - at < 2) return fail(std::string(kTruncated));
    const std::uint16_t next = base::read_u16_le(payload, at);
    // Steps over optional rows the record left out: after 262, an entry 265 skips row 264. It
    // stops at a required row, so a missing one is caught by the id comparison below.
    while (row < kResultsBitmapTable.size() && !kResultsBitmapTable[row].required &&
           kResultsBitmapTable[row].id != next)
      ++row;
    // An optional id that comes too late runs off the table: after 265, an entry 264 skips row 266
    // and finds no row left.
    if (row == kResultsBitmapTable.size())
      return fail(fmt::format("{} artwork contains trailing rows or bytes.", name));
    const ResultsBitmapRow& expected = kResultsBitmapTable[row];
    if (expected.id != next)
      return fail(fmt::format("{} artwork is incomplete, duplicated or unordered.", name));
    const frontend_dib::ArtworkEntry entry = ZK_TRY(frontend_dib::read_artwork_entry(payload, at));
    bitmaps.push_back(ZK_TRY(check_results_bitmap(expected.id, expected.width, expected.height, entry.body)));
    ++row;
  }
  if (at != payload.size()) return fail(fmt::format("{} artwork contains trailing rows or bytes.", name));
  position = record->end;
  return bitmaps;
}

std::expected<void, base::TextError> import_credits_background(const formats::FrontendImage& image,
                                                               std::vector<std::uint8_t>& bundle) {
  const std::optional<base::Bytes> bytes = ZK_TRY(frontend_dib::frontend_bitmap_bytes(
      image, kCreditsBackgroundNumber, frontend_menu::kDefaultFrontendLanguage));
  if (!bytes) return {};
  ZK_TRY(frontend_menu::check_indexed_dib_profile(kCreditsBackgroundNumber, kCreditsBackgroundWidth,
                                                  kCreditsBackgroundHeight, *bytes));
  // append_bundle_record does no bounds check, so room for the header and payload must be
  // confirmed first.
  if (!frontend_menu::bundle_record_fits(bundle.size(), bytes->size()))
    return fail("Original Credits resources exceed the bounded frontend import.");
  frontend_menu::append_bundle_record(bundle, kCreditsBackgroundTag, *bytes);
  return {};
}

}  // namespace zk::frontend_results
