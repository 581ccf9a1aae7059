// The video preview record. Its reader also knows which records may follow it, so that a record out
// of its place is refused here with a sentence of its own.
#include "zk/menu_bundle/video_previews.h"

#include <algorithm>

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/artwork_group.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/frontend_menu/resource_directory.h"

namespace zk::menu_bundle {

namespace {

constexpr std::string_view kTruncatedPreview = "Truncated original menu resource.";
// The tags that may stand directly behind the previews. A new record type placed after them must
// be added here, or the preview reader will refuse the bundle.
constexpr std::array<std::uint16_t, 3> kFollowingTags = {0x7FF1, 0x7FF2, 0x7FF3};

std::unexpected<base::TextError> refuse_preview(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

bool may_follow(std::uint16_t tag) {
  return std::ranges::find(kFollowingTags, tag) != kFollowingTags.end();
}

// One preview is a pixel wider than the others, which matters below because it changes the padded
// row length.
std::uint16_t preview_width(std::uint16_t id) {
  return id == kWideVideoPreview ? 321 : 320;
}

}  // namespace

// Runs on import and again on reading. The exact size is settled before any header field is read,
// so the fixed offsets used below are known to lie inside the data.
std::expected<DecodedMenuBitmap, base::TextError> check_video_preview(std::uint16_t id, base::Bytes dib) {
  if (std::ranges::find(kVideoPreviewIds, id) == kVideoPreviewIds.end())
    return refuse_preview(fmt::format("Unsupported original video preview resource {}.", id));
  const std::uint16_t width = preview_width(id);
  // Rows of a DIB are padded to a multiple of four bytes. A width of 320 stays at 320, while 321
  // gives (321 + 3) / 4 * 4 = 324. The 64-bit type keeps the product from being worked out in a
  // narrower one.
  const std::uint64_t pixel_bytes = std::uint64_t{(width + 3U) / 4U * 4U} * kVideoPreviewHeight;
  const std::string profile = fmt::format(
      "Original video preview {} does not match its complete bottom-up 256-colour DIB profile.", id);
  // 1064 is the 40-byte DIB header plus 256 colours of 4 bytes each. Extra bytes are refused as
  // well as missing ones.
  if (dib.size() != 1064 + pixel_bytes) return refuse_preview(profile);
  // Offset 8 is the height, where a positive value means bottom-up rows. Offset 20 is the image
  // size, which must be given in full, and offset 32 is the number of colours used, where 0 stands
  // for the complete palette.
  if (base::read_i32_le(dib, 8) != kVideoPreviewHeight || base::read_u32_le(dib, 20) != pixel_bytes ||
      base::read_u32_le(dib, 32) != 0)
    return refuse_preview(profile);
  auto decoded = frontend_menu::check_indexed_dib_profile(id, width, kVideoPreviewHeight, dib);
  // Adds the preview's id to the general checker's message, so the failing image can be told from
  // the other five.
  if (!decoded)
    return refuse_preview(fmt::format("Original video preview {}: {}", id, decoded.error().message()));
  return std::move(*decoded);
}

// All six previews go into one record or none do. Lookup, counting and checking are finished
// before the first byte is appended, so a failure leaves the bundle unchanged.
std::expected<void, base::TextError> import_video_previews(const formats::FrontendImage& image,
                                                           std::vector<std::uint8_t>& bundle) {
  if (bundle.size() > frontend_menu::kMaxMenuBundleBytes)
    return refuse_preview("Original video previews exceed the bounded frontend import.");
  std::array<std::optional<base::Bytes>, kVideoPreviewIds.size()> found;
  std::size_t present = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    found[i] = ZK_TRY(frontend_dib::frontend_bitmap_bytes(image, kVideoPreviewIds[i],
                                                          frontend_menu::kDefaultFrontendLanguage));
    present += found[i].has_value() ? 1 : 0;
  }
  // No previews at all is a normal case and writes nothing. A count from one to five is an
  // incomplete set and is refused.
  if (present == 0) return {};
  if (present != found.size())
    return refuse_preview("Original video preview resources must contain all six bitmaps.");
  std::uint64_t sum = 12;
  for (const auto& bytes : found) {
    if (bytes->size() > UINT32_MAX || sum > UINT32_MAX - 6 - bytes->size())
      return refuse_preview("Original video preview import size overflows.");
    sum += 6 + bytes->size();
  }
  if (!frontend_menu::bundle_record_fits(bundle.size(), sum))
    return refuse_preview("Original video previews exceed the bounded frontend import.");
  std::uint32_t payload = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    ZK_TRY(check_video_preview(kVideoPreviewIds[i], *found[i]));
    // The 6 covers what precedes each image in the payload: a 2-byte id and a 4-byte length. It
    // must agree with the writing loop below, because the record header carries this total.
    payload += static_cast<std::uint32_t>(6 + found[i]->size());
  }
  frontend_menu::append_bundle_record_header(bundle, kVideoPreviewTag, payload);
  for (std::size_t i = 0; i < found.size(); ++i) {
    frontend_menu::append_u16_le(bundle, kVideoPreviewIds[i]);
    frontend_menu::append_u32_le(bundle, static_cast<std::uint32_t>(found[i]->size()));
    bundle.insert(bundle.end(), found[i]->begin(), found[i]->end());
  }
  return {};
}

// Returns an empty optional when there is no preview record, either at the end of the bundle or in
// front of a permitted later tag. Any other tag is an error here, unlike for most optional
// records, which simply pass it by.
std::expected<std::optional<std::array<DecodedMenuBitmap, 6>>, base::TextError> read_video_previews(
    base::Bytes bundle, std::size_t& position) {
  if (position > bundle.size())
    return refuse_preview("Original video preview bundle exceeds its bounded range.");
  const std::optional<std::uint16_t> tag = ZK_TRY(frontend_menu::peek_bundle_tag(bundle, position));
  if (!tag || may_follow(*tag)) return std::nullopt;
  if (*tag != kVideoPreviewTag)
    return refuse_preview("Unsupported trailing original frontend resource record.");
  const frontend_menu::BundleRecord record = ZK_TRY(frontend_menu::read_bundle_record(bundle, position));
  // Looks one record ahead. A second preview record is refused here, since its tag is not among
  // those that may follow.
  if (record.end < bundle.size()) {
    const std::optional<std::uint16_t> next = ZK_TRY(frontend_menu::peek_bundle_tag(bundle, record.end));
    if (!next || !may_follow(*next))
      return refuse_preview("Original video previews contain duplicate or trailing records.");
  }
  std::array<DecodedMenuBitmap, 6> previews;
  std::size_t at = 0;
  for (std::size_t i = 0; i < kVideoPreviewIds.size(); ++i) {
    // Subtracting is sound because at stays within the payload, and this test must come before the
    // 2-byte id is read.
    if (record.payload.size() - at < 2) return refuse_preview(std::string(kTruncatedPreview));
    if (base::read_u16_le(record.payload, at) != kVideoPreviewIds[i])
      return refuse_preview("Original video previews are missing, duplicated or out of order.");
    // The loop has no step of its own for at. This call moves it past the entry, so the next turn
    // finds the next id.
    const frontend_dib::ArtworkEntry entry = ZK_TRY(frontend_dib::read_artwork_entry(record.payload, at));
    previews[i] = ZK_TRY(check_video_preview(kVideoPreviewIds[i], entry.body));
  }
  if (at != record.payload.size())
    return refuse_preview("Original video preview record has trailing rows or data.");
  // Set only once all six images have passed, so an error leaves the caller's position where it
  // was.
  position = record.end;
  return previews;
}

}  // namespace zk::menu_bundle
