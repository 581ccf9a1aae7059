// Envelope checks of front-end payloads. Fixed lengths and the 64 KiB bounds are tested before
// anything is allocated; only decoded pixels and names are.
#include "zk/frontend_menu/envelopes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "resource_failure.h"
#include "zk/base/try.h"
#include "zk/formats/menu_resource_fields.h"
#include "zk/frontend_menu/indexed_dib.h"

namespace zk::frontend_menu {

using detail::fail;

namespace {

using formats::read_resource_u16;
using formats::read_resource_u32;
using formats::resource_range;

// Checks that front-end payloads have the expected shape, and decodes bitmaps to RGBA and names to
// strings. The bitmap checks with fixed sizes first test their own length and fields, then hand
// over to check_indexed_dib_profile, which does the shared header checks and the decoding. Errors
// come back as text, and nothing is kept between calls.
bool tagged(base::Bytes bytes, std::size_t at, std::string_view tag) {
  return std::ranges::equal(bytes.subspan(at, tag.size()), tag,
                            [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
}

std::int32_t read_i32(base::Bytes bytes, std::size_t at) {
  return base::read_i32_le(bytes, at);
}

}  // namespace

std::expected<void, TextError> check_wave_envelope(base::Bytes payload) {
  // The length bounds come first, so that || stops before the reads at offsets 0, 4 and 8. The
  // RIFF size leaves out the first 8 bytes, so a 100-byte payload must hold 92; adding in 64 bits
  // keeps the sum from wrapping.
  if (payload.size() < kMinWaveEnvelopeBytes || payload.size() > kMaxWaveEnvelopeBytes ||
      !tagged(payload, 0, "RIFF") || !tagged(payload, 8, "WAVE") ||
      std::uint64_t{base::read_u32_le(payload, 4)} + 8 != payload.size())
    return fail("Original frontend sample has a corrupt or unsupported WAVE envelope.");
  return {};
}

// Tests the header field by field, most after their own length check, so a short payload with a
// wrong early field reports the profile and not the truncation. The total length is not compared
// here; callers that need an exact size test it themselves.
std::expected<DecodedMenuBitmap, TextError> check_indexed_dib_profile(std::uint16_t number,
                                                                      std::uint16_t width,
                                                                      std::uint16_t height,
                                                                      base::Bytes payload) {
  const std::string profile =
      fmt::format("Menu bitmap {} does not match its observed indexed DIB profile.", number);
  if (payload.size() < 4) return fail(detail::kTruncatedResource);
  if (base::read_u32_le(payload, 0) != kDibHeaderBytes) return fail(profile);
  if (payload.size() < 8) return fail(detail::kTruncatedResource);
  if (read_i32(payload, 4) != width) return fail(profile);
  if (payload.size() < 12) return fail(detail::kTruncatedResource);
  const std::int32_t height_field = read_i32(payload, 8);
  // A negative height marks a DIB stored top row first, so only the magnitude is compared.
  // Widening to 64 bits keeps the lowest 32-bit value from overflowing when negated.
  if (std::llabs(std::int64_t{height_field}) != height) return fail(profile);
  const std::uint16_t planes = ZK_TRY(read_resource_u16(payload, 12));
  if (planes != 1) return fail(profile);
  const std::uint16_t bits = ZK_TRY(read_resource_u16(payload, 14));
  if (bits != 8) return fail(profile);
  const std::uint32_t compression = ZK_TRY(read_resource_u32(payload, 16));
  if (compression != 0) return fail(profile);
  const std::uint32_t colours = ZK_TRY(read_resource_u32(payload, 32));
  if (colours > kMaxMenuPaletteColours) return fail("Menu bitmap palette exceeds 256 colors.");

  // A count of 0 stands for the full palette, so the pixels start 1024 bytes after the header; a
  // count of 16 puts them at 64.
  const std::uint64_t palette_bytes = std::uint64_t{colours == 0 ? kMaxMenuPaletteColours : colours} * 4;
  const std::uint64_t row_bytes = (std::uint64_t{width} + 3) / 4 * 4;
  const base::Bytes palette = ZK_TRY(resource_range(payload, kDibHeaderBytes, palette_bytes));
  const base::Bytes pixels =
      ZK_TRY(resource_range(payload, kDibHeaderBytes + palette_bytes, row_bytes * height));
  std::vector<std::uint8_t> rgba =
      decode_indexed_rows(palette, pixels, width, height, 8, height_field < 0, kNoDibColourKey);
  // Zero width or height can give no pixels, so empty output counts as a failure only when both
  // are nonzero.
  if (rgba.empty() && width != 0 && height != 0) return fail(detail::kTruncatedResource);
  return DecodedMenuBitmap{std::move(rgba), number, width, height};
}

std::expected<std::array<DecodedMenuBitmap, 2>, TextError> check_mission_button_faces(base::Bytes group) {
  if (group.size() != kMissionButtonFacesBytes)
    return fail("Original Missions button faces have an unsupported group envelope.");
  std::array<DecodedMenuBitmap, 2> faces;
  constexpr std::array<std::uint16_t, 2> kNumbers = {238, 239};
  for (std::size_t k = 0; k < kNumbers.size(); ++k) {
    // Each face has a 6-byte header, so the second one starts at 6 + kMissionButtonFaceBytes. The
    // group length was matched exactly above, which keeps these reads in range.
    const std::size_t at = k * (6 + kMissionButtonFaceBytes);
    if (base::read_u16_le(group, at) != kNumbers[k] ||
        base::read_u32_le(group, at + 2) != kMissionButtonFaceBytes)
      return fail("Original Missions button faces are incomplete, duplicate or reordered.");
    const base::Bytes dib = group.subspan(at + 6, kMissionButtonFaceBytes);
    const std::uint32_t colours = base::read_u32_le(dib, 32);
    // Stricter than the shared check, which would also take a height of -88 and smaller palettes:
    // here rows must be stored bottom first.
    if (read_i32(dib, 8) != 88 || (colours != 0 && colours != kMaxMenuPaletteColours))
      return fail("Original Missions button face has an unsupported indexed profile.");
    faces[k] = ZK_TRY(check_indexed_dib_profile(kNumbers[k], 70, 88, dib));
  }
  return faces;
}

std::expected<DecodedMenuBitmap, TextError> check_statistics_background(base::Bytes payload) {
  if (payload.size() != kStatisticsBackgroundBytes || base::read_u16_le(payload, 14) != 8)
    return fail("Original statistics background has an unsupported DIB envelope.");
  return check_indexed_dib_profile(231, 630, 360, payload);
}

std::expected<DecodedMenuBitmap, TextError> check_mission_failure_background(base::Bytes payload) {
  if (payload.size() != kMissionFailureBackgroundBytes || base::read_u16_le(payload, 14) != 8)
    return fail("Original mission failure background has an unsupported DIB envelope.");
  const std::uint32_t colours = base::read_u32_le(payload, 32);
  // A smaller palette would bring the start of the pixels forward within the fixed length.
  if (colours != 0 && colours != kMaxMenuPaletteColours)
    return fail("Original mission failure background has an unsupported DIB envelope.");
  return check_indexed_dib_profile(290, 366, 317, payload);
}

std::expected<std::vector<std::string>, TextError> parse_random_names(base::Bytes payload) {
  if (payload.size() > kMaxRandomNameBytes) return fail("Original random-name resource exceeds its bound.");
  if (payload.size() < 4) return fail(detail::kTruncatedResource);
  const std::uint32_t first = base::read_u32_le(payload, 0);
  if (first < 2) return fail("Original random-name resource has no selectable entries.");
  // The stored number is one more than the slots present: 3 means two slots, which need 4 + 2 * 17
  // = 38 bytes. That size is tested before reserve, so a huge number cannot cause a large
  // allocation.
  const std::uint64_t slots = first - 1U;
  if (4 + kRandomNameSlotBytes * slots > payload.size()) return fail(detail::kTruncatedResource);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(slots));
  for (std::uint64_t k = 0; k < slots; ++k) {
    const base::Bytes slot =
        payload.subspan(static_cast<std::size_t>(4 + kRandomNameSlotBytes * k), kRandomNameSlotBytes);
    if (slot[0] == 0) return fail("Original random-name entry is empty.");
    const auto end = std::ranges::find(slot.subspan(1), std::uint8_t{0});
    // The subspan shares its end with slot, so the iterators can be compared. A name has 1 to 16
    // bytes before its NUL.
    if (end == slot.end())
      return fail("Original random-name entry is not NUL terminated within its 17-byte slot.");
    names.emplace_back(slot.begin(), end);
  }
  return names;
}

}  // namespace zk::frontend_menu
