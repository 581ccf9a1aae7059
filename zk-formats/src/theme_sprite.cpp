// Ordinary theme sprites (read, decode, frame views) and plain theme sprites (read, frames).
#include "zk/formats/theme_sprite.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>
#include "zk/base/try.h"
#include "zk/formats/byte_reader.h"

namespace zk::formats {
namespace {

using OrdinaryKind = OrdinaryThemeSprError::Kind;
using PlainKind = PlainThemeSprError::Kind;

// A frame's rectangle after the checks every ordinary theme frame must pass.
struct CheckedThemeFrame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t location = 0;
};

// The order of the tests matters: negative sizes go out first, because the later tests and casts
// take both sides as zero or more. A frame of zero height may have any width from zero up, and a
// frame of zero width any height. `index` serves for the error alone.
[[nodiscard]] std::expected<CheckedThemeFrame, OrdinaryThemeSprError> check_theme_frame(
    std::size_t index, const SprFrame& frame, std::uint64_t blob_bytes) noexcept {
  const std::int32_t width = frame.width();
  const std::int32_t height = frame.height();
  if (width < 0 || height < 0) {
    auto error = OrdinaryThemeSprError::of(OrdinaryKind::NegativeExtent);
    error.frame = index;
    error.width = width;
    error.height = height;
    return std::unexpected(error);
  }
  // Rows of 1 to 3 pixels consist only of tail colours, which the drawing code cannot place safely.
  if (height != 0 && width >= 1 && width <= 3) {
    auto error = OrdinaryThemeSprError::of(OrdinaryKind::UnsafeNarrowFrame);
    error.frame = index;
    error.width = width;
    return std::unexpected(error);
  }
  // Both sides are non-negative 32-bit values here, so the product stays below 2^62 and fits the
  // 64-bit type. Multiplying as int32 could overflow, for example with 65536 x 65536.
  const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // A frame that ends exactly at the end of the blob passes. An empty frame is held to the rule
  // too: its location may equal `blob_bytes` but not exceed it.
  if (frame.location + bytes > blob_bytes) {
    auto error = OrdinaryThemeSprError::of(OrdinaryKind::FrameOutsideBlob);
    error.frame = index;
    error.offset = frame.location;
    error.bytes = bytes;
    error.blob_bytes = blob_bytes;
    return std::unexpected(error);
  }
  return CheckedThemeFrame{width, height, frame.location};
}

// Checks every frame and the remap work they add up to.
[[nodiscard]] std::expected<void, OrdinaryThemeSprError> check_theme_frames(
    const SprMetadata& metadata, std::uint64_t blob_bytes) noexcept {
  // The sum counts frames, not distinct bytes. Two frames that share the same pixels are both
  // counted, because the remap loop in decode_ordinary_theme_sprite() walks both of them.
  std::uint64_t work = 0;
  std::size_t index = 0;
  for (const SprFrame frame : spr_frames(metadata)) {
    const auto checked = ZK_TRY(check_theme_frame(index, frame, blob_bytes));
    // Only whole groups of four pixels in a row are remapped, so the odd 0 to 3 pixels at the end
    // cost nothing here. A frame 10 wide and 3 high adds 8 * 3 = 24, not 30.
    work += static_cast<std::uint64_t>(checked.width & ~3) * static_cast<std::uint64_t>(checked.height);
    // Testing inside the loop stops at the first frame that passes the limit, so `error.bytes` is
    // the running sum up to that frame and not the total of the sprite. A sum equal to the limit
    // is accepted.
    if (work > kMaxThemeSpriteWork) {
      auto error = OrdinaryThemeSprError::of(OrdinaryKind::WorkLimitExceeded);
      error.bytes = work;
      error.maximum = kMaxThemeSpriteWork;
      return std::unexpected(error);
    }
    ++index;
  }
  return {};
}

// Converts the reader's error for ZK_TRY_WITH. It leaves `kind` at the default of
// PlainThemeSprError, so that default has to stay Truncated for debug_string() to print the stored
// details.
[[nodiscard]] PlainThemeSprError plain_truncated(const base::Truncated& truncated) noexcept {
  PlainThemeSprError error;
  error.truncated = truncated;
  return error;
}

}  // namespace

// Each case prints the fields that belong to its kind, as the other fields may hold nothing but
// defaults. A new kind needs a case here, or it falls through to "Unknown". Doubled braces in the
// format strings come out as single ones, as in `NegativeExtent { frame: 2, width: -1, height: 5
// }`.
std::string OrdinaryThemeSprError::debug_string() const {
  switch (kind) {
    case OrdinaryKind::Envelope:
      return fmt::format("Envelope({})", envelope.debug_string());
    case OrdinaryKind::UnsupportedProfile:
      return fmt::format("UnsupportedProfile({})", profile);
    case OrdinaryKind::Layout:
      return fmt::format("Layout({})", layout.debug_string());
    case OrdinaryKind::Selection:
      return fmt::format("Selection({})", selection.debug_string());
    case OrdinaryKind::NegativeExtent:
      return fmt::format("NegativeExtent {{ frame: {}, width: {}, height: {} }}", frame, width, height);
    case OrdinaryKind::UnsafeNarrowFrame:
      return fmt::format("UnsafeNarrowFrame {{ frame: {}, width: {} }}", frame, width);
    case OrdinaryKind::FrameOutsideBlob:
      return fmt::format("FrameOutsideBlob {{ frame: {}, offset: {}, bytes: {}, blob_bytes: {} }}", frame,
                         offset, bytes, blob_bytes);
    case OrdinaryKind::WorkLimitExceeded:
      return fmt::format("WorkLimitExceeded {{ bytes: {}, maximum: {} }}", bytes, maximum);
    case OrdinaryKind::MissingProfileMapping:
      return fmt::format("MissingProfileMapping {{ index: {} }}", index);
    case OrdinaryKind::UnmappedIndex:
      return fmt::format("UnmappedIndex {{ frame: {}, offset: {}, index: {}, maximum: {} }}", frame, offset,
                         index, maximum);
    case OrdinaryKind::SizeOverflow:
      return "SizeOverflow";
    case OrdinaryKind::AllocationFailed:
      return "AllocationFailed";
  }
  return "Unknown";
}

std::string OrdinaryThemeSprError::message() const {
  return "invalid or unsupported ordinary theme SPR: " + debug_string();
}

std::string PlainThemeSprError::debug_string() const {
  switch (kind) {
    case PlainKind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case PlainKind::WrongSignature:
      return "WrongSignature";
    case PlainKind::InvalidDeclaredLength:
      return fmt::format("InvalidDeclaredLength({})", value);
    case PlainKind::RecordTooLarge:
      return fmt::format("RecordTooLarge({})", value);
    case PlainKind::TrailingBytes:
      return fmt::format("TrailingBytes({})", value);
    case PlainKind::UnterminatedOrExcessiveName:
      return "UnterminatedOrExcessiveName";
    case PlainKind::UnsupportedMarker:
      return fmt::format("UnsupportedMarker({})", value);
    case PlainKind::ExcessivePaletteCount:
      return fmt::format("ExcessivePaletteCount({})", value);
    case PlainKind::NegativeFrameCount:
      return fmt::format("NegativeFrameCount({})", value);
    case PlainKind::ExcessiveFrameCount:
      return fmt::format("ExcessiveFrameCount({})", value);
    case PlainKind::NegativeExtent:
      return fmt::format("NegativeExtent {{ frame: {} }}", frame);
    case PlainKind::UnsafeNarrowFrame:
      return fmt::format("UnsafeNarrowFrame {{ frame: {}, width: {} }}", frame, width);
    case PlainKind::AxisLimit:
      // `axis_frame` tells the two sources of this error apart: it is empty when the width or
      // height in the sprite header is too large, and set when a frame record is at fault. The
      // second text does not pass through fmt, hence its single braces.
      return axis_frame ? fmt::format("AxisLimit {{ frame: Some({}) }}", *axis_frame)
                        : std::string("AxisLimit { frame: None }");
    case PlainKind::FramePixelLimit:
      return fmt::format("FramePixelLimit {{ frame: {} }}", frame);
    case PlainKind::TotalPixelLimit:
      return "TotalPixelLimit";
    case PlainKind::ArithmeticOverflow:
      return "ArithmeticOverflow";
    case PlainKind::PixelLengthMismatch:
      return fmt::format("PixelLengthMismatch {{ declared: {}, expected: {} }}", declared, expected);
  }
  return "Unknown";
}

std::string PlainThemeSprError::message() const {
  return "invalid or unsupported plain theme SPR: " + debug_string();
}

// Works from the outside in: profile, envelope, metadata, then frames, and each step relies on the
// one before. Packed profiles are turned away before a byte is read. Errors of the inner readers
// are kept whole inside the returned error, so the caller can still see the exact cause.
std::expected<ThemeSprite, OrdinaryThemeSprError> parse_theme_spr(base::Bytes bytes,
                                                                  SprProfile profile) noexcept {
  if (spr_profile_is_packed(profile)) {
    auto error = OrdinaryThemeSprError::of(OrdinaryKind::UnsupportedProfile);
    error.profile = spr_profile_number(profile);
    return std::unexpected(error);
  }
  // The whole-file envelope read refuses input over 4 MiB and bytes after the record.
  const auto envelope = read_spr_envelope_for_profile(bytes, profile);
  if (!envelope) {
    auto error = OrdinaryThemeSprError::of(OrdinaryKind::Envelope);
    error.envelope = envelope.error();
    return std::unexpected(error);
  }
  const auto metadata = parse_spr_metadata(*envelope, profile);
  if (!metadata) {
    auto error = OrdinaryThemeSprError::of(OrdinaryKind::Layout);
    error.layout = metadata.error();
    return std::unexpected(error);
  }
  // The metadata step yields the frame list and blob, while this step ties the two together: every
  // rectangle must lie inside the blob and the remap work must stay within its limit.
  ZK_TRY(check_theme_frames(*metadata, metadata->blob.size()));
  return ThemeSprite{*envelope, *metadata, profile};
}

// Turns stored colour numbers into the values of `mapping`, in a copy of the blob. Stored value v
// becomes mapping[v - 1], and 0 stays 0. The last width % 4 pixels of a row keep their stored
// values, as do blob bytes outside the remapped columns. `mapping` needs one entry per palette
// colour and may be longer.
std::expected<DecodedThemeSprite, OrdinaryThemeSprError> decode_ordinary_theme_sprite(
    const ThemeSprite& sprite, base::Bytes mapping) {
  const std::uint16_t colours = spr_profile_palette_count(sprite.metadata.profile);
  if (mapping.size() < colours) {
    auto error = OrdinaryThemeSprError::of(OrdinaryKind::MissingProfileMapping);
    error.index = static_cast<std::uint8_t>(colours);
    return std::unexpected(error);
  }
  const base::Bytes blob = sprite.metadata.blob;
  // The frames are checked again (with the work total) because a sprite value may have been put
  // together by hand rather than by parse_theme_spr.
  ZK_TRY(check_theme_frames(sprite.metadata, blob.size()));
  DecodedThemeSprite decoded;
  decoded.metadata = sprite.metadata;
  // The copy is as large as the blob, so running out of memory here is reported as an ordinary
  // error. The frame checks come first, so a bad sprite costs no allocation.
  try {
    decoded.pixels.assign(blob.begin(), blob.end());
  } catch (const std::bad_alloc&) {
    return std::unexpected(OrdinaryThemeSprError::of(OrdinaryKind::AllocationFailed));
  }
  // Values are read from the stored blob and written to the copy, so frames that share bytes are
  // remapped once rather than twice.
  std::size_t index = 0;
  for (const SprFrame frame : spr_frames(sprite.metadata)) {
    const std::size_t width = static_cast<std::size_t>(frame.width());
    const std::size_t height = static_cast<std::size_t>(frame.height());
    // Rounds down to a multiple of four, matching the work sum in check_theme_frames(). With a
    // width of 10, row 2 starts at location + 20; bytes 20 to 27 are remapped and 28 and 29 are
    // left as they were copied.
    const std::size_t mapped_width = width & ~std::size_t{3};
    // The test for zero columns ends the loop at once for a frame of zero width. Such a frame adds
    // nothing to the work sum, so its height is not bounded by the work limit and could otherwise
    // mean a very long empty loop.
    for (std::size_t row = 0; row < height && mapped_width != 0; ++row) {
      const std::size_t start = frame.location + row * width;
      for (std::size_t i = start; i < start + mapped_width; ++i) {
        const std::uint8_t v = blob[i];
        // Zero has to be handled before the lookup, because v - 1u would wrap round to a huge
        // index.
        if (v == 0) {
          decoded.pixels[i] = 0;
          continue;
        }
        // A value above the palette count is refused even if a longer `mapping` has an entry for
        // it. With 112 colours, 112 reads mapping[111] and 113 is an error.
        if (v > colours || v - 1u >= mapping.size()) {
          auto error = OrdinaryThemeSprError::of(OrdinaryKind::UnmappedIndex);
          error.frame = index;
          // The position is counted from the start of the blob, not from the start of the frame.
          error.offset = i;
          error.index = v;
          error.maximum = colours;
          return std::unexpected(error);
        }
        decoded.pixels[i] = mapping[v - 1u];
      }
    }
    ++index;
  }
  return decoded;
}

// The returned view points into `sprite.pixels`, so the decoded sprite must outlive it and its
// pixel vector must not be resized meanwhile.
std::expected<ThemeFrameView, OrdinaryThemeSprError> spr_phase_frame_rect(const DecodedThemeSprite& sprite,
                                                                          std::int32_t phase) noexcept {
  const auto selection = spr_frame_for_phase(sprite.metadata, phase);
  if (!selection) {
    auto error = OrdinaryThemeSprError::of(OrdinaryKind::Selection);
    error.selection = selection.error();
    return std::unexpected(error);
  }
  // The rectangle is tested against the pixel vector itself, which is separate from the metadata
  // and may have another length in a value put together by hand. The subspan below depends on
  // this.
  const auto checked = ZK_TRY(check_theme_frame(selection->frame, selection->record, sprite.pixels.size()));
  const std::size_t bytes =
      static_cast<std::size_t>(checked.width) * static_cast<std::size_t>(checked.height);
  return ThemeFrameView{base::Bytes(sprite.pixels).subspan(static_cast<std::size_t>(checked.location), bytes),
                        *selection};
}

// Reads one record from the front of `bytes` and hands back whatever follows it. Limits are
// applied before the sizes they guard are used. The sprite's pixels are a slice of the input, not
// a copy, so the input must outlive the sprite.
std::expected<PlainThemeSprParse, PlainThemeSprError> parse_plain_theme_spr(base::Bytes bytes) noexcept {
  const std::uint64_t length = bytes.size();
  if (length < 4) return std::unexpected(plain_truncated({0, 4, length}));
  if (!std::equal(std::begin(kSprSignature), std::end(kSprSignature), bytes.begin())) {
    return std::unexpected(PlainThemeSprError::of(PlainKind::WrongSignature));
  }
  // The signature is compared first, so a short input with a wrong signature reports
  // WrongSignature and not truncation. The three numbers are offset, bytes needed and bytes
  // present: a 6-byte input gives {4, 4, 2}.
  if (length < 8) return std::unexpected(plain_truncated({4, 4, length - 4}));
  const std::uint32_t declared = base::read_u32_le(bytes, 4);
  if (declared < kMinPlainThemeSpriteDeclaredLength) {
    return std::unexpected(PlainThemeSprError::of(PlainKind::InvalidDeclaredLength, declared));
  }
  if (declared > kMaxPlainThemeSpriteBytes)
    return std::unexpected(PlainThemeSprError::of(PlainKind::RecordTooLarge, declared));
  if (length < declared) return std::unexpected(plain_truncated({0, declared, length}));

  PlainThemeSprite sprite;
  // The declared length counts from the first signature byte, so it covers the 8 header bytes as
  // well. From here on reading is confined to `record`, and no field can run into the trailing
  // bytes.
  sprite.trailing = bytes.subspan(declared);
  const base::Bytes record = bytes.first(declared);
  const auto name_length = find_record_name_end(record, kMaxPlainThemeSpriteNameBytes);
  if (!name_length) return std::unexpected(PlainThemeSprError::of(PlainKind::UnterminatedOrExcessiveName));
  base::ByteReader cursor(record);
  (void)cursor.take(8);  // the header and the name were bounded above
  // The search for the name's end succeeded within `record`, so this read can be dereferenced
  // without a test. The one byte skipped next is the terminator, which is not part of the name.
  sprite.name = *cursor.take(*name_length);
  (void)cursor.take(1);

  const auto marker = ZK_TRY_WITH(cursor.read_u16_le(), plain_truncated);
  if (marker != kSprThemeMarker)
    return std::unexpected(PlainThemeSprError::of(PlainKind::UnsupportedMarker, marker));
  const auto count = ZK_TRY_WITH(cursor.read_u16_le(), plain_truncated);
  if (count > kMaxPlainThemeSpritePaletteCount) {
    return std::unexpected(PlainThemeSprError::of(PlainKind::ExcessivePaletteCount, count));
  }
  const auto palette = ZK_TRY_WITH(cursor.take(3u * count), plain_truncated);

  const auto header_word = ZK_TRY_WITH(cursor.read_u32_le(), plain_truncated);
  const auto flags = ZK_TRY_WITH(cursor.read_u16_le(), plain_truncated);
  const auto width = ZK_TRY_WITH(cursor.read_u16_le(), plain_truncated);
  const auto height = ZK_TRY_WITH(cursor.read_u16_le(), plain_truncated);
  const auto raw_frame_count = ZK_TRY_WITH(cursor.read_u16_le(), plain_truncated);
  // The stored 16 bits are taken as a signed number, so 0xFFFF is reported as a count of -1 rather
  // than as 65535 frames.
  const auto frame_count = static_cast<std::int16_t>(raw_frame_count);
  if (frame_count < 0)
    return std::unexpected(PlainThemeSprError::of(PlainKind::NegativeFrameCount, frame_count));
  if (frame_count > kMaxPlainThemeSpriteFrames) {
    return std::unexpected(PlainThemeSprError::of(PlainKind::ExcessiveFrameCount, frame_count));
  }
  if (width > kMaxPlainThemeSpriteAxis || height > kMaxPlainThemeSpriteAxis) {
    return std::unexpected(PlainThemeSprError::of(PlainKind::AxisLimit));
  }
  const auto frames =
      ZK_TRY_WITH(cursor.take(kSprFrameRecordBytes * static_cast<std::size_t>(frame_count)), plain_truncated);

  // Frame locations are not looked at in this format: pixels lie one frame after another in list
  // order. The loop therefore needs the sizes alone, and their sum gives the length of the pixel
  // block.
  std::uint64_t total = 0;
  std::size_t index = 0;
  for (const SprFrame frame : SprFrameList(frames)) {
    const std::int32_t w = frame.width();
    const std::int32_t h = frame.height();
    if (w < 0 || h < 0) {
      auto error = PlainThemeSprError::of(PlainKind::NegativeExtent);
      error.frame = index;
      return std::unexpected(error);
    }
    if (h != 0 && w >= 1 && w <= 3) {
      auto error = PlainThemeSprError::of(PlainKind::UnsafeNarrowFrame);
      error.frame = index;
      error.width = w;
      return std::unexpected(error);
    }
    if (w > kMaxPlainThemeSpriteAxis || h > kMaxPlainThemeSpriteAxis) {
      auto error = PlainThemeSprError::of(PlainKind::AxisLimit);
      error.axis_frame = index;
      return std::unexpected(error);
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    if (pixels > kMaxPlainThemeSpriteFramePixels) {
      auto error = PlainThemeSprError::of(PlainKind::FramePixelLimit);
      error.frame = index;
      return std::unexpected(error);
    }
    total += pixels;
    // Each frame is already bounded by its own limit, so stopping as soon as the sum passes the
    // total limit keeps `total` far from wrapping.
    if (total > kMaxPlainThemeSpritePixels)
      return std::unexpected(PlainThemeSprError::of(PlainKind::TotalPixelLimit));
    ++index;
  }

  std::uint64_t end = 0;
  if (__builtin_add_overflow(static_cast<std::uint64_t>(cursor.position()), total, &end)) {
    return std::unexpected(PlainThemeSprError::of(PlainKind::ArithmeticOverflow));
  }
  // The pixels must fill the rest of the record exactly; both a gap and a shortage are errors.
  // Frames of 4 x 5 and 8 x 2 need 36 bytes, so with the cursor at 100 the declared length has to
  // be 136. That equality is also why the take() below cannot fail.
  if (end != declared) {
    auto error = PlainThemeSprError::of(PlainKind::PixelLengthMismatch);
    error.declared = declared;
    error.expected = end;
    return std::unexpected(error);
  }
  sprite.pixels = *cursor.take(static_cast<std::size_t>(total));
  sprite.palette = palette;
  sprite.palette_count = count;
  sprite.frames = frames;
  sprite.header_word = header_word;
  sprite.flags = flags;
  sprite.width = width;
  sprite.height = height;
  sprite.frame_count = static_cast<std::uint16_t>(frame_count);
  sprite.marker = marker;
  return PlainThemeSprParse{sprite, sprite.trailing};
}

// The strict form for a buffer that should hold one record and nothing else. Callers with data
// behind the record use parse_plain_theme_spr() and read on from its `trailing`.
std::expected<PlainThemeSprite, PlainThemeSprError> read_plain_theme_spr(base::Bytes bytes) noexcept {
  const auto parsed = ZK_TRY(parse_plain_theme_spr(bytes));
  if (!parsed.trailing.empty()) {
    return std::unexpected(
        PlainThemeSprError::of(PlainKind::TrailingBytes, static_cast<std::int64_t>(parsed.trailing.size())));
  }
  return parsed.sprite;
}

// Pairs each record with its slice of `sprite.pixels` by adding up the sizes: frames of 4 x 5 and
// 8 x 2 get bytes 0 to 19 and 20 to 35. An empty frame still gets an entry, so positions match
// frame numbers. The slices are views, and the result can be shorter than the frame list.
std::vector<PlainThemeFrame> plain_theme_frames(const PlainThemeSprite& sprite) {
  std::vector<PlainThemeFrame> frames;
  frames.reserve(sprite.frames.size() / kSprFrameRecordBytes);
  std::size_t at = 0;
  for (const SprFrame frame : SprFrameList(sprite.frames)) {
    // A parsed sprite always has its pixels; a hand-made value that does not is cut where it ends.
    if (frame.width() < 0 || frame.height() < 0) break;
    const std::size_t bytes =
        static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(frame.height());
    // Comparing with what is left, instead of adding to `at`, avoids overflow. The subtraction
    // cannot wrap, since `at` grows by sizes that have passed this same test.
    if (bytes > sprite.pixels.size() - at) break;
    frames.push_back({frame, sprite.pixels.subspan(at, bytes)});
    at += bytes;
  }
  return frames;
}

}  // namespace zk::formats
