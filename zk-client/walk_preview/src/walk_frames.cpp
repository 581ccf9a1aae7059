// Preparing the walking preview: the footprint image is checked and cropped first, then the walk
// sprite's profile and every frame's size are checked before anything is rendered, and the banks are
// filled last, so that a failure leaves nothing behind.
#include "zk/walk_preview/walk_frames.h"

#include <fmt/format.h>

#include <new>
#include <utility>

#include "zk/base/crash.h"
#include "zk/formats/spr.h"

namespace zk::walk_preview {
namespace {

using Kind = WalkingPreviewError::Kind;
using SpriteKind = sprite_preview::SpritePreviewError::Kind;

// Every sprite failure leaves through this wrapper, so a caller sees the kind Frames and finds the
// cause nested inside; message() then puts the nested sentence after its own.
[[nodiscard]] WalkingPreviewError wf_frames_error(sprite_preview::SpritePreviewError nested) {
  WalkingPreviewError error = WalkingPreviewError::of(Kind::Frames);
  error.frames = std::move(nested);
  return error;
}

// Nests twice: the envelope error goes into a sprite preview error, and that into a walking error.
[[nodiscard]] WalkingPreviewError wf_envelope_error(formats::SprEnvelopeError nested) {
  sprite_preview::SpritePreviewError error = sprite_preview::SpritePreviewError::of(SpriteKind::Envelope);
  error.envelope = nested;
  return wf_frames_error(std::move(error));
}

// Keeps the signed width and height as the sprite gave them, so a zero or negative size can be
// reported unchanged.
[[nodiscard]] WalkingPreviewError wf_size_error(SpriteKind kind, std::int32_t width, std::int32_t height) {
  sprite_preview::SpritePreviewError error = sprite_preview::SpritePreviewError::of(kind);
  error.width = width;
  error.height = height;
  return wf_frames_error(std::move(error));
}

// Turns the footprint image into one word per row. The checks run from cheap to specific: byte
// count, record, pixel format, then dimensions; the crop loop relies on all of them and has no
// bounds checks of its own.
[[nodiscard]] std::expected<WalkFootprint, WalkingPreviewError> wf_read_footprint(base::Bytes bytes) {
  if (bytes.size() > kMaxWalkingResourceBytes) {
    return std::unexpected(
        WalkingPreviewError::of(Kind::ResourceTooLarge, bytes.size(), kMaxWalkingResourceBytes));
  }
  auto parsed = formats::parse_img_record(bytes);
  // The parser succeeds even when bytes follow the record. Here that counts as a failure, and it
  // is rewritten as an image error so that both cases leave through the branch below.
  if (parsed && !parsed->trailing.empty()) {
    parsed = std::unexpected(
        formats::ImgError::of(formats::ImgError::Kind::TrailingBytes, parsed->trailing.size()));
  }
  if (!parsed) {
    WalkingPreviewError error = WalkingPreviewError::of(Kind::Footprint);
    error.image = parsed.error();
    return std::unexpected(std::move(error));
  }
  const formats::ImgRecord& image = parsed->record;
  // The crop reads one byte per pixel, which holds only for an 8-bit image.
  if (!image.eight_bits) return std::unexpected(WalkingPreviewError::of(Kind::FootprintNotIndexed));
  // The crop ends at column 13 + 9 = 22 and row 10 + 16 = 26, so a smaller image would be read
  // past its edge.
  if (image.width < kMinFootprintImageWidth || image.height < kMinFootprintImageHeight) {
    WalkingPreviewError error = WalkingPreviewError::of(Kind::FootprintCrop);
    error.width = image.width;
    error.height = image.height;
    return std::unexpected(std::move(error));
  }
  ZK_CHECK(image.pixels.size() >= image.row_bytes * image.height, "an IMG record holds all its rows");
  WalkFootprint footprint{};
  for (std::size_t r = 0; r < kFootprintHeight; ++r) {
    // Rows are found by row_bytes and not by width, so any padding at the end of a row is skipped.
    // Footprint rows 0 to 15 are image rows 10 to 25.
    const base::Bytes row = image.pixels.subspan((kFootprintCropRow + r) * image.row_bytes, image.row_bytes);
    for (std::size_t c = 0; c < kFootprintWidth; ++c) {
      // Any palette index other than 0 counts as solid, whatever its colour. The reference point
      // at column 4, row 9 comes from image column 17, row 19.
      if (row[kFootprintCropColumn + c] != 0) footprint[r] |= 1u << c;
    }
  }
  return footprint;
}

// Bank s holds the footprint shifted right by s pixels, in rows of 4 bytes (8 once it passes 32
// columns), the layout a collision plane of that size has.
void wf_fill_banks(const WalkFootprint& footprint, WalkPreviewState& state) {
  for (std::size_t s = 0; s < kFootprintBanks; ++s) {
    // The width grows from 9 to 40 pixels. Up to s = 23 it is at most 32 and a row takes 4 bytes;
    // from s = 24 it takes 8, and 16 rows then fill the bank's 128 bytes exactly.
    auto layout =
        terrain::monochrome_plane_layout(static_cast<std::uint16_t>(kFootprintWidth + s), kFootprintHeight);
    ZK_CHECK(layout.has_value() && layout->valid_len <= kFootprintBankBytes,
             "a footprint bank fits its 128 bytes");
    state.bank_views[s] = *layout;
    std::uint8_t* bank = state.footprint_banks.data() + s * kFootprintBankBytes;
    for (std::size_t r = 0; r < kFootprintHeight; ++r) {
      for (std::size_t c = 0; c < kFootprintWidth; ++c) {
        // Clear pixels are skipped and set ones are ORed in, so the banks must be all zero on
        // entry, as they are in a newly made state.
        if (((footprint[r] >> c) & 1u) == 0) continue;
        const std::size_t bit = s + c;
        // For s = 30 and column 4 the bit is 34, which is bit 2 of byte 4 in its row; in row 9,
        // with a stride of 8, that is byte 76 of the bank.
        bank[r * layout->stride + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
      }
    }
  }
}

}  // namespace

std::string WalkingPreviewError::message() const {
  // There is no default case; the sentence after the switch is reached only when kind holds a
  // value outside the enumeration.
  switch (kind) {
    case Kind::ResourceTooLarge:
      return fmt::format("Walking resource has {} bytes; the limit is {}.", value, limit);
    case Kind::Footprint:
      return fmt::format("Could not read the walking footprint: {}", image.message());
    case Kind::FootprintNotIndexed:
      return "Walking requires an indexed footprint image.";
    case Kind::FootprintCrop:
      return fmt::format("The {} × {} footprint image does not contain the supported crop.", width, height);
    case Kind::FootprintRows:
      return fmt::format("Could not prepare footprint rows: {}", detail);
    case Kind::FootprintContact:
      return fmt::format("Could not query footprint contact: {}", detail);
    case Kind::Contacts:
      return fmt::format("Could not prepare walking contacts: {}", detail);
    case Kind::TooManyHolders:
      return fmt::format("Walking has {} contact holders; the limit is {}.", value, limit);
    case Kind::UnsupportedCategory:
      return fmt::format("Walking contact {} has unsupported category {}.", value, category);
    case Kind::Frames:
      return fmt::format("Could not prepare walking frames: {}", frames.message());
    case Kind::FrameProfile:
      return "The sprite does not use the supported flat-walking frame profile.";
    case Kind::FrameBytes:
      return fmt::format("Walking frames need {} color bytes; the limit is {}.", value, limit);
    case Kind::Reserve:
      return fmt::format("Could not reserve {} bytes for the walking preview.", value);
    case Kind::UnsupportedResource:
      return "Walking preview supports only the flat walking resource.";
    case Kind::Step:
      return fmt::format("Could not step the walking preview: {}", detail);
    case Kind::UnsupportedGround:
      return "Place the preview on supported terrain; the previous pose has been retained.";
  }
  return "The walking preview failed.";
}

std::string walking_preview_error_text(const WalkingPreviewError& error) {
  return error.message();
}

std::expected<WalkPreviewState, WalkingPreviewError> prepare_walking_frames(base::Bytes walk_sprite,
                                                                            base::Bytes footprint_image,
                                                                            std::int32_t pose_x,
                                                                            std::int32_t pose_y) {
  // The footprint goes first, so when both inputs are bad the caller is told about the footprint.
  auto footprint = wf_read_footprint(footprint_image);
  if (!footprint) return std::unexpected(std::move(footprint).error());

  // The size limit is applied before any parsing and is reported as an envelope error, like the
  // other faults in the record's outer form.
  if (walk_sprite.size() > kMaxWalkSpriteBytes) {
    return std::unexpected(wf_envelope_error(
        formats::SprEnvelopeError::of(formats::SprEnvelopeError::Kind::RecordTooLarge, walk_sprite.size())));
  }
  constexpr formats::SprProfile profile = formats::SprProfile::Packed80;
  auto envelope = formats::parse_spr_envelope(walk_sprite, profile);
  if (!envelope) return std::unexpected(wf_envelope_error(envelope.error()));
  if (!envelope->trailing.empty()) {
    return std::unexpected(wf_envelope_error(formats::SprEnvelopeError::of(
        formats::SprEnvelopeError::Kind::TrailingBytes, envelope->trailing.size())));
  }
  auto metadata = formats::parse_spr_metadata(*envelope, profile);
  if (!metadata) {
    sprite_preview::SpritePreviewError error = sprite_preview::SpritePreviewError::of(SpriteKind::Metadata);
    error.metadata = metadata.error();
    return std::unexpected(wf_frames_error(std::move(error)));
  }
  // One frame shown fifteen times, or fifteen frames that wrap without playing back and forth.
  const bool one_frame = metadata->frame_count == 1;
  // Only the wrap and ping-pong bits are compared: wrap must be set and ping-pong clear. Other
  // flags do not affect the choice.
  const bool flat_walk =
      metadata->frame_count == kWalkFrameCount &&
      (metadata->flags & (formats::kSprFlagWrap | formats::kSprFlagPingPong)) == formats::kSprFlagWrap;
  if (!one_frame && !flat_walk) return std::unexpected(WalkingPreviewError::of(Kind::FrameProfile));

  // This pass goes through the same fifteen phases as the rendering loop below, so an oversized
  // sprite is refused before any frame is rendered. A one-frame sprite is counted fifteen times,
  // because it is rendered fifteen times.
  std::uint64_t colour_bytes = 0;
  for (std::size_t i = 0; i < kWalkFrameCount; ++i) {
    auto selection = formats::spr_frame_for_phase(*metadata, walk_frame_phase(i));
    if (!selection) {
      sprite_preview::SpritePreviewError error =
          sprite_preview::SpritePreviewError::of(SpriteKind::FrameSelection);
      error.selection = selection.error();
      return std::unexpected(wf_frames_error(std::move(error)));
    }
    const std::int32_t w = selection->width;
    const std::int32_t h = selection->height;
    // Sizes are signed and must be positive before the unsigned conversion below, where a negative
    // value would become a huge one.
    if (w <= 0 || h <= 0) return std::unexpected(wf_size_error(SpriteKind::NonPositiveSize, w, h));
    if (w > sprite_preview::kMaxPreviewAxis || h > sprite_preview::kMaxPreviewAxis) {
      return std::unexpected(wf_size_error(SpriteKind::AxisLimit, w, h));
    }
    const std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
    if (pixels > sprite_preview::kMaxPreviewPixels) {
      return std::unexpected(
          wf_frames_error(sprite_preview::SpritePreviewError::of(SpriteKind::PixelLimit, pixels)));
    }
    // Each pixel costs 4 colour bytes: fifteen frames of 60 × 60 need 216,000. The limit is tested
    // after each frame, so the sum cannot wrap, and the reported value is the total up to the
    // failing frame, not that of all fifteen.
    colour_bytes += pixels * 4;
    if (colour_bytes > kMaxWalkFrameColourBytes) {
      return std::unexpected(
          WalkingPreviewError::of(Kind::FrameBytes, colour_bytes, kMaxWalkFrameColourBytes));
    }
  }

  WalkPreviewState state;
  try {
    // With room for all fifteen set aside here, the push_back calls below do not reallocate the
    // list.
    state.frames.reserve(kWalkFrameCount);
  } catch (const std::bad_alloc&) {
    return std::unexpected(WalkingPreviewError::of(Kind::Reserve, kWalkFrameListBytes));
  }
  for (std::size_t i = 0; i < kWalkFrameCount; ++i) {
    // The renderer gets the raw sprite bytes and not the metadata parsed above, so it can still
    // fail on its own, and its error is passed on.
    auto frame = sprite_preview::render_sprite_frame_preview(walk_sprite, profile, walk_frame_phase(i));
    if (!frame) return std::unexpected(wf_frames_error(std::move(frame).error()));
    state.frames.push_back(*std::move(frame));
  }

  wf_fill_banks(*footprint, state);
  state.airborne = AirborneHandOff{};
  // The values follow the member order of WalkerState: idle, facing right, at the pose, with phase
  // and cycle count zero. pose_x appears twice because the first cycle starts where the walker
  // stands.
  state.walker = WalkerState{kWalkerIdleMode, 1, pose_x, pose_y, 0, 0, pose_x};
  return state;
}

}  // namespace zk::walk_preview
