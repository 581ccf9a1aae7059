// Decoding the replay indicator sprite into checked RGBA frames, once per prepared match.
#include "zk/match_ui_resources/replay_animation.h"

#include <fmt/format.h>

#include <algorithm>
#include <new>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/formats/palette.h"
#include "zk/formats/palette_registry.h"
#include "zk/formats/spr.h"
#include "zk/formats/spr_decode.h"
#include "zk/formats/theme_sprite.h"

namespace zk::match_ui_resources {

namespace {

// The number of phases in one cycle. A phase p lies in band p * cycle / 65536, the same division
// replay_animation_phase uses.
constexpr std::int64_t kRaPhaseOne = 65536;
constexpr std::uint64_t kRaChannelMask = 0xFF;
constexpr std::size_t kRaMaxSlots = 255;
// The profiles the sprite may be stored in, tried in this order.
constexpr std::array<formats::SprProfile, 3> kRaProfiles = {
    formats::SprProfile::Packed80, formats::SprProfile::Packed32, formats::SprProfile::Theme80};

[[nodiscard]] std::unexpected<std::string> ra_fail(std::string_view reason) {
  return std::unexpected(std::string(reason));
}

// The phase that addresses frame j of a cycle: the smallest phase whose band is j.
[[nodiscard]] std::int32_t ra_phase_of(std::int64_t j, std::int64_t cycle) noexcept {
  // Rounds j * 65536 / cycle up, because rounding down could land in the band before. For j = 1
  // and a cycle of 3 it gives 21846, and 21846 * 3 / 65536 is 1, while 21845 would still give 0.
  // Since j is below the cycle, the result stays below 65536.
  return static_cast<std::int32_t>((j * kRaPhaseOne + cycle - 1) / cycle);
}

// The two halves of one mapping: a sprite's colour index leads through slots to a compact slot,
// and that slot leads through colours to the RGB value.
struct RaPalette {
  std::vector<std::uint8_t> slots;  // per sprite colour, its compact slot
  ReplayColourMap colours{};
};

// Slots start at 1 because convert_replay_frame reads value 0 as a pixel that is not drawn. A
// colour placed in slot 0 would vanish.
[[nodiscard]] std::expected<RaPalette, std::string> ra_compact_palette(base::Bytes palette) {
  auto registry = formats::palette_registry_with_range(1, 255);
  ZK_CHECK(registry.has_value(), "the replay palette range 1 to 255 is valid");
  RaPalette made;
  // Bytes after the last whole triple are not a colour.
  for (std::size_t at = 0; at + 3 <= palette.size(); at += 3) {
    const auto slot = formats::palette_index_for(
        *registry, formats::colour_key(palette[at], palette[at + 1], palette[at + 2]));
    if (!slot) return ra_fail(kReplayPaletteExhausted);
    made.slots.push_back(*slot);
  }
  for (std::size_t slot = 0; slot < made.colours.size(); ++slot) {
    const formats::PaletteRegistry::Slot& entry = registry->slot(static_cast<std::uint8_t>(slot));
    // An unused slot keeps present at false, so a pixel that names it is refused instead of being
    // drawn black.
    if (entry.used == 0) continue;
    // The key holds each channel in the low byte of a 16-bit lane: red at bit 0, green at bit 16
    // and blue at bit 32.
    made.colours[slot] = ReplayColour{true, static_cast<std::uint8_t>(entry.key & kRaChannelMask),
                                      static_cast<std::uint8_t>((entry.key >> 16) & kRaChannelMask),
                                      static_cast<std::uint8_t>((entry.key >> 32) & kRaChannelMask)};
  }
  // This counts palette entries, not distinct slots, so a palette with 256 entries is refused even
  // if its colours fit the registry.
  if (made.slots.size() > kRaMaxSlots) {
    formats::CompactPaletteError error;
    error.kind = formats::CompactPaletteError::Kind::TooManyMappings;
    error.entries = made.slots.size();
    return std::unexpected(error.message());
  }
  return made;
}

// Two frames of an ordinary theme sprite whose pixel spans overlap would be remapped twice.
[[nodiscard]] bool ra_spans_overlap(const formats::SprMetadata& metadata) {
  // Each span is half open, from the frame's location up to but not including its end. After
  // sorting, comparing neighbours is enough, since any overlap also shows up between some adjacent
  // pair. Spans 0 to 100 and 100 to 150 merely touch and pass; a second span starting at 99
  // overlaps.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  for (std::size_t i = 0; i < metadata.frame_count; ++i) {
    const std::optional<formats::SprFrame> frame = formats::spr_frame_record(metadata, i);
    // Frames without area own no pixels. Skipping them also ensures that both sides are positive
    // before they are converted to unsigned.
    if (!frame || frame->x0 >= frame->x1 || frame->y0 >= frame->y1) continue;
    const std::uint64_t length = std::uint64_t(frame->width()) * std::uint64_t(frame->height());
    spans.emplace_back(frame->location, std::uint64_t{frame->location} + length);
  }
  std::ranges::sort(spans);
  for (std::size_t k = 1; k < spans.size(); ++k) {
    if (spans[k].first < spans[k - 1].second) return true;
  }
  return false;
}

[[nodiscard]] ReplayFrameGeometry ra_geometry(const formats::SprFrameSelection& selection) noexcept {
  return {selection.width, selection.height, selection.hotspot_x, selection.hotspot_y, selection.frame};
}

}  // namespace

std::expected<sprite_preview::DecodedFrame, std::string> convert_replay_frame(
    base::Bytes rows, std::size_t stride, const ReplayFrameGeometry& geometry, std::int32_t phase,
    std::uint16_t frame_count, const ReplayColourMap& colours, bool raw_tail_check) {
  // A stride of 0 would divide by zero when the rows are counted, and one below the width would
  // read pixels from the next row.
  ZK_CHECK(stride >= 1 && geometry.width >= 0 && stride >= static_cast<std::size_t>(geometry.width),
           "a replay frame's rows hold at least its width");
  const auto width = static_cast<std::size_t>(geometry.width);
  const auto height = static_cast<std::size_t>(std::max(geometry.height, 0));
  sprite_preview::DecodedFrame frame;
  try {
    // The buffer starts as zeros, so every pixel the loop skips stays fully transparent.
    if (width * height > 0) frame.pixels.assign(width * height * 4, 0);
    frame.text = kReplayFrameLabel;
  } catch (const std::bad_alloc&) {
    return ra_fail(kReplayFrameReserve);
  }
  // Only complete rows are read. With 25 bytes, a stride of 10 and a height of 4, two rows are
  // converted and the other two stay transparent.
  const std::size_t whole_rows = std::min(rows.size() / stride, height);
  // For a width of 10 the tail starts at column 8 and covers columns 8 and 9. A width divisible by
  // 4 has no tail.
  const std::size_t tail_start = width / 4 * 4;
  for (std::size_t y = 0; y < whole_rows; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t value = rows[y * stride + x];
      // Zero is passed over before the tail test, so an empty tail never causes a refusal.
      if (value == 0) continue;
      if (raw_tail_check && x >= tail_start) return ra_fail(kReplayRawTail);
      const ReplayColour& colour = colours[value];
      if (!colour.present) return ra_fail(kReplayUnresolvedColour);
      std::uint8_t* pixel = &frame.pixels[(y * width + x) * 4];
      pixel[0] = colour.red;
      pixel[1] = colour.green;
      pixel[2] = colour.blue;
      pixel[3] = 255;
    }
  }
  frame.width = static_cast<std::uint16_t>(geometry.width);
  frame.height = static_cast<std::uint16_t>(geometry.height);
  frame.descriptor = sprite_preview::FrameDescriptor{
      phase, geometry.anchor_x, geometry.anchor_y, geometry.frame, frame_count, frame.width, frame.height};
  return frame;
}

// Works in stages: find the profile, check the phase and size of each frame, build the compact
// palette, then decode along the route the profile needs. The size checks come before decoding so
// that an oversized sprite is refused before its frames are built.
std::expected<ReplayAnimation, std::string> load_replay_animation(base::Bytes bytes) {
  if (bytes.size() > kMaxReplayAnimationBytes) return ra_fail(kReplayNoEnvelope);
  std::optional<formats::SprEnvelope> envelope;
  formats::SprProfile profile = formats::SprProfile::Packed80;
  for (const formats::SprProfile candidate : kRaProfiles) {
    auto parsed = formats::parse_spr_envelope(bytes, candidate);
    // A profile counts only if its envelope accounts for every byte, so one that happens to parse
    // a prefix is passed over. The first match wins, and the separate parse errors give way to one
    // common reason.
    if (parsed && parsed->trailing.empty() && parsed->declared_length == bytes.size()) {
      envelope = *std::move(parsed);
      profile = candidate;
      break;
    }
  }
  if (!envelope) return ra_fail(kReplayNoEnvelope);
  auto metadata = formats::parse_spr_metadata(*envelope, profile);
  if (!metadata) return std::unexpected(metadata.error().message());

  ReplayAnimation animation;
  animation.source_digest = base::sha256(bytes);
  animation.phase_flags = metadata->flags;
  animation.width = metadata->width;
  animation.height = metadata->height;
  animation.frame_count = metadata->frame_count;
  const std::int64_t n = metadata->frame_count;
  // A sprite without frames is a success with an empty list, which replay_animation_phase treats
  // as nothing to draw. Returning here also keeps a cycle of 0 or -1 out of the divisions below.
  if (n == 0) return animation;

  // Every frame must be the one its phase addresses, and all of them fit the bounds together.
  const std::int64_t cycle = (metadata->flags & kReplayForwardAndBack) != 0 ? 2 * n - 1 : n;
  std::uint64_t total = 0;
  for (std::int64_t j = 0; j < n; ++j) {
    auto selection = formats::spr_frame_for_phase(*metadata, ra_phase_of(j, cycle));
    if (!selection) return std::unexpected(selection.error().message());
    // Playback indexes the frame list by band, so a phase leading to some other frame would store
    // the wrong picture at position j.
    if (selection->frame != j) return ra_fail(kReplayPhaseMismatch);
    if (selection->width < 1 || selection->height < 1) continue;
    if (selection->width > kMaxReplayFrameWidth || selection->height > kMaxReplayFrameHeight)
      return ra_fail(kReplayFrameExtent);
    // Four bytes per pixel. Two frames of 1024 by 768 take 6,291,456 bytes and fit; a third brings
    // the sum to 9,437,184 and is refused.
    total += std::uint64_t(selection->width) * std::uint64_t(selection->height) * 4;
    if (total > kMaxReplayFramePixelBytes) return ra_fail(kReplayFrameCache);
  }

  const RaPalette palette = ZK_TRY(ra_compact_palette(envelope->palette));
  try {
    animation.frames.reserve(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return ra_fail(kReplayFrameListReserve);
  }
  const base::Bytes slots(palette.slots);

  // The theme route maps the whole sprite through the slots first and then cuts out each frame, so
  // overlapping spans must be ruled out before decoding.
  if (profile == formats::SprProfile::Theme80) {
    auto sprite = formats::parse_theme_spr(bytes, profile);
    if (!sprite) return std::unexpected(sprite.error().message());
    if (ra_spans_overlap(sprite->metadata)) return ra_fail(kReplayOverlappingSpans);
    auto decoded = formats::decode_ordinary_theme_sprite(*sprite, slots);
    if (!decoded) return std::unexpected(decoded.error().message());
    for (std::int64_t j = 0; j < n; ++j) {
      const std::int32_t phase = ra_phase_of(j, cycle);
      auto selection = formats::spr_frame_for_phase(decoded->metadata, phase);
      if (!selection) return std::unexpected(selection.error().message());
      if (selection->width < 1 || selection->height < 1) {
        // The empty entry holds the place, so later frames keep their own index.
        animation.frames.emplace_back();
        continue;
      }
      auto rows = formats::spr_phase_frame_rect(*decoded, phase);
      if (!rows) return std::unexpected(rows.error().message());
      auto frame = ZK_TRY(convert_replay_frame(rows->pixels, static_cast<std::size_t>(selection->width),
                                               ra_geometry(*selection), phase, animation.frame_count,
                                               palette.colours, true));
      animation.frames.emplace_back(std::move(frame));
    }
    return animation;
  }

  // The packed route decodes one frame at a time through a cache that is given the slots. It turns
  // the raw-tail check off, so coloured pixels in the last columns are accepted here.
  auto cache = formats::new_spr_frame_cache(*metadata, slots);
  if (!cache) return std::unexpected(cache.error().message());
  for (std::int64_t j = 0; j < n; ++j) {
    const std::int32_t phase = ra_phase_of(j, cycle);
    auto selection = formats::spr_frame_for_phase(*metadata, phase);
    if (!selection) return std::unexpected(selection.error().message());
    if (selection->width < 1 || selection->height < 1) {
      animation.frames.emplace_back();
      continue;
    }
    auto rows = formats::decode_spr_phase_frame(*cache, phase);
    if (!rows) return std::unexpected(rows.error().message());
    auto frame = ZK_TRY(convert_replay_frame(rows->pixels, static_cast<std::size_t>(selection->width),
                                             ra_geometry(*selection), phase, animation.frame_count,
                                             palette.colours, false));
    animation.frames.emplace_back(std::move(frame));
  }
  return animation;
}

}  // namespace zk::match_ui_resources
