// Packed sprite frames with their palette identity: every frame is bounded before anything is
// decoded, the sprite's palette is mapped into its registered palette group, and the frame cache
// decodes each compressed group once.
#include <fmt/format.h>

#include <new>

#include "zk/base/try.h"
#include "zk/formats/palette.h"
#include "zk/formats/spr_decode.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/theme_frames.h"

namespace zk::presentation {

namespace {

// Decodes sprites of the packed profiles into RGBA frames that each carry a palette identity, and
// copies device rows into tight buffers. packed_palette_frames drives the work: it checks profile
// and group, reads the metadata, bounds all frames, resolves the palette to group slots and builds
// one frame cache that the packed_frame calls share. The bounding pass and the decoding pass walk
// the same phases through packed_step, so the limits apply to the very frames decoded later. Any
// failure drops the frames finished so far.
constexpr std::uint64_t kMaxDeviceRowBytes = 0x200000;

[[nodiscard]] base::TextError packed_fail(std::string_view text) {
  return base::TextError(text);
}

// These names go into error text and differ from the enumerators in three cases: Packed32, Theme80
// and Theme32.
[[nodiscard]] std::string_view profile_name(formats::SprProfile profile) noexcept {
  switch (profile) {
    case formats::SprProfile::Packed80:
      return "Packed80";
    case formats::SprProfile::Packed16:
      return "Packed16";
    case formats::SprProfile::Packed32:
      return "ThemePacked32";
    case formats::SprProfile::Theme80:
      return "ThemeUnpacked80";
    case formats::SprProfile::Theme32:
      return "ThemeUnpacked32";
  }
  return "";
}

// The selection of step k, which must address frame k.
[[nodiscard]] std::expected<formats::SprFrameSelection, base::TextError> packed_step(
    const formats::SprMetadata& metadata, std::uint32_t phase, std::uint16_t k) {
  auto selection = formats::spr_frame_for_phase(metadata, static_cast<std::int32_t>(phase));
  if (!selection) return std::unexpected(base::TextError(selection.error().message()));
  if (selection->frame != k)
    return std::unexpected(packed_fail("The packed sprite phase cannot address its checked frame."));
  return *selection;
}

// Walks the whole cycle without decoding, so an oversized sprite is refused before the mapping and
// the cache are built. Empty frames count for nothing.
[[nodiscard]] std::expected<void, base::TextError> check_packed_frames(const formats::SprMetadata& metadata,
                                                                       std::uint64_t decoded_budget,
                                                                       std::uint64_t sidecar_budget) {
  const std::uint16_t n = metadata.frame_count;
  const std::uint64_t cycle = cycle_length(n, metadata.flags);
  std::uint64_t pixels_total = 0;
  for (std::uint16_t k = 0; k < n; ++k) {
    const formats::SprFrameSelection selection = ZK_TRY(packed_step(metadata, cycle_phase(k, cycle), k));
    if (selection.width < 1 || selection.height < 1) continue;
    if (selection.width > kMaxThemeFrameSide || selection.height > kMaxThemeFrameSide) {
      return std::unexpected(packed_fail("A packed frame exceeds the normal sprite dimension bound."));
    }
    const std::uint64_t pixels = std::uint64_t(selection.width) * std::uint64_t(selection.height);
    if (pixels > kMaxThemeFramePixels) {
      return std::unexpected(packed_fail("Packed frame expansion exceeds the normal pixel bound."));
    }
    pixels_total += pixels;
    // The total is in pixels. For the decoded budget it is weighed as RGBA, so 5000 pixels need
    // 20000 bytes, while the sidecar check below compares the 5000 directly.
    if (pixels_total * 4 > decoded_budget) {
      return std::unexpected(packed_fail("Packed frames exceed the bounded decoded cache."));
    }
    if (pixels_total > sidecar_budget) {
      return std::unexpected(packed_fail("Packed palette frames exceed the bounded sidecar cache."));
    }
  }
  return {};
}

// Expects a selection that is not empty and belongs to the same phase, as the caller ensures.
// Pixels come out of the cache as device slots, because the cache was built with the group
// mapping, so they index the presentation palette's table directly.
[[nodiscard]] std::expected<ThemeFrame, base::TextError> packed_frame(
    formats::SprFrameCache& cache, const PresentationPalette& palette,
    const formats::SprFrameSelection& selection, std::uint32_t phase, std::uint64_t sidecar_budget) {
  auto decoded = formats::decode_spr_phase_frame(cache, static_cast<std::int32_t>(phase));
  if (!decoded) return std::unexpected(base::TextError(decoded.error().message()));
  const auto width = static_cast<std::size_t>(selection.width);
  const auto height = static_cast<std::size_t>(selection.height);
  // Stride and row length are equal here, so the copy mainly checks the size: too few decoded
  // pixels are an error, and the result holds exactly width times height slots.
  const std::vector<std::uint8_t> slots = ZK_TRY(pack_device_rows(decoded->pixels, width, width, height));
  ThemeFrame frame;
  try {
    frame.rgba.assign(slots.size() * 4, 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected(packed_fail("Could not reserve bounded packed frame RGBA."));
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::uint8_t p = slots[i];
    // Slot 0 keeps the zero fill and is transparent, whether or not the table has an entry for it.
    if (p == 0) continue;
    const formats::PaletteEntry& entry = palette.colour_table[p];
    if (entry.present == 0)
      return std::unexpected(packed_fail("A packed frame uses an unresolved nonzero device color."));
    frame.rgba[4 * i] = entry.red;
    frame.rgba[4 * i + 1] = entry.green;
    frame.rgba[4 * i + 2] = entry.blue;
    frame.rgba[4 * i + 3] = 255;
  }
  // Needs the finished colours as well as the slots, so it has to follow the loop. The budget is
  // passed whole for each frame; the sum was checked beforehand.
  frame.palette_identity = ZK_TRY(slot_class_map(slots, frame.rgba, sidecar_budget));
  frame.label = kPackedFrameLabel;
  frame.width = static_cast<std::uint16_t>(width);
  frame.height = static_cast<std::uint16_t>(height);
  frame.phase = static_cast<std::uint16_t>(phase);
  frame.geometry = selection;
  return frame;
}

}  // namespace

// Sprite 0x2a with Packed80 and group 3 gives "Packed atlas resource0x2a, profilePacked80, native
// group3: " followed by the text.
std::string packed_atlas_resource_error(std::uint32_t sprite_id, formats::SprProfile profile,
                                        std::uint64_t native_group, std::string_view text) {
  return fmt::format("Packed atlas resource{:#x}, profile{}, native group{}: {}", sprite_id,
                     profile_name(profile), native_group, text);
}

// Copies the first row_length bytes of each row and drops the padding up to stride. Zero rows,
// zero length or a row longer than its stride is an error, not an empty result.
std::expected<std::vector<std::uint8_t>, base::TextError> pack_device_rows(base::Bytes source,
                                                                           std::size_t stride,
                                                                           std::size_t row_length,
                                                                           std::size_t rows) {
  if (rows < 1 || row_length < 1 || row_length > stride) {
    return std::unexpected(packed_fail("Packed frame device rows have invalid dimensions or stride."));
  }
  std::size_t span = 0;
  // The last row needs no padding behind it: stride 8, length 5 and 3 rows need 8 * 2 + 5 = 21
  // source bytes. Overflow in either step counts as out of range.
  if (__builtin_mul_overflow(stride, rows - 1, &span) || __builtin_add_overflow(span, row_length, &span) ||
      span > source.size()) {
    return std::unexpected(packed_fail("Packed frame device rows exceed their checked span."));
  }
  std::size_t total = 0;
  // Bounds the packed size, not the source span; in the example above that is 15 bytes.
  if (__builtin_mul_overflow(row_length, rows, &total) || total > kMaxDeviceRowBytes) {
    return std::unexpected(packed_fail("Packed frame device rows exceed the normal pixel bound."));
  }
  std::vector<std::uint8_t> packed;
  try {
    packed.reserve(total);
  } catch (const std::bad_alloc&) {
    return std::unexpected(packed_fail("Could not reserve bounded packed device rows."));
  }
  for (std::size_t row = 0; row < rows; ++row) {
    // The span check keeps each slice inside the source, and the reserved capacity means that the
    // inserts do not reallocate.
    const base::Bytes line = source.subspan(row * stride, row_length);
    packed.insert(packed.end(), line.begin(), line.end());
  }
  return packed;
}

std::expected<ThemeFrames, base::TextError> packed_palette_frames(
    base::Bytes bytes, formats::SprProfile profile, std::uint64_t decoded_budget,
    std::uint64_t sidecar_budget, const PresentationPalette& palette, std::uint32_t sprite_id) {
  if (!formats::spr_profile_is_packed(profile)) {
    return std::unexpected(packed_fail("Packed palette frames require a checked packed sprite profile."));
  }
  const auto group = registered_group(palette, sprite_id);
  if (!group)
    return std::unexpected(
        packed_fail("Packed palette frames require the actual registered resource group."));
  // The whole-file read refuses records above 4 MiB and bytes after the record.
  auto envelope = formats::read_spr_envelope_for_profile(bytes, profile);
  if (!envelope) return std::unexpected(base::TextError(envelope.error().message()));
  auto metadata = formats::parse_spr_metadata(*envelope, profile);
  if (!metadata) return std::unexpected(base::TextError(metadata.error().message()));
  const std::uint16_t n = metadata->frame_count;
  // A sprite without frames returns an empty list here, so its palette is never resolved.
  if (n == 0) return ThemeFrames{};
  ZK_TRY(check_packed_frames(*metadata, decoded_budget, sidecar_budget));

  // Of the errors in this function, this is the one that gets the resource prefix; the others pass
  // on their plain message.
  auto mapping = resolve_group_slots(palette.groups, *group, envelope->palette);
  if (!mapping) {
    return std::unexpected(
        base::TextError(packed_atlas_resource_error(sprite_id, profile, *group, mapping.error().message())));
  }
  ZK_TRY(check_compact_mapping(mapping->size()));
  // Built once outside the loop, so the decoding state is shared by all frames of the sprite.
  auto cache = formats::new_spr_frame_cache(*metadata, *mapping);
  if (!cache) return std::unexpected(base::TextError(cache.error().message()));

  ThemeFrames frames;
  try {
    frames.reserve(n);
  } catch (const std::bad_alloc&) {
    return std::unexpected(packed_fail("Could not reserve the bounded packed frame list."));
  }
  // Must be the same cycle that check_packed_frames used, or the phases decoded below would not be
  // the ones that were bounded.
  const std::uint64_t cycle = cycle_length(n, metadata->flags);
  for (std::uint16_t k = 0; k < n; ++k) {
    const std::uint32_t phase = cycle_phase(k, cycle);
    const formats::SprFrameSelection selection = ZK_TRY(packed_step(*metadata, phase, k));
    if (selection.width < 1 || selection.height < 1) {
      // A default entry holds the place of an empty frame, so list positions remain frame indices.
      frames.emplace_back();
      continue;
    }
    frames.push_back(ZK_TRY(packed_frame(*cache, palette, selection, phase, sidecar_budget)));
  }
  return frames;
}

}  // namespace zk::presentation
