// The SPR envelope and metadata readings, frame and group records, phase selection and error texts.
#include "zk/formats/spr.h"

#include <algorithm>

#include <fmt/format.h>
#include "zk/base/try.h"
#include "zk/formats/byte_reader.h"

namespace zk::formats {
namespace {

using EnvelopeKind = SprEnvelopeError::Kind;
using MetadataKind = SprMetadataError::Kind;

// Keeps the 16 bits and reads them as signed: 0xFFFE becomes -2. Frame coordinates need this, as
// they may be negative.
[[nodiscard]] std::int16_t load_i16_le(base::Bytes bytes, std::size_t offset) noexcept {
  return static_cast<std::int16_t>(base::read_u16_le(bytes, offset));
}

}  // namespace

std::string SprEnvelopeError::debug_string() const {
  switch (kind) {
    case EnvelopeKind::Truncated:
      // Nests the description of the failed read, which carries the position and sizes, inside
      // this kind's name.
      return fmt::format("Truncated({})", truncated.debug_string());
    case EnvelopeKind::WrongSignature:
      return "WrongSignature";
    case EnvelopeKind::InvalidDeclaredLength:
      return fmt::format("InvalidDeclaredLength({})", value);
    case EnvelopeKind::RecordTooLarge:
      return fmt::format("RecordTooLarge({})", value);
    case EnvelopeKind::UnterminatedOrExcessiveName:
      return "UnterminatedOrExcessiveName";
    case EnvelopeKind::UnsupportedMarker:
      return fmt::format("UnsupportedMarker({})", value);
    case EnvelopeKind::UnsupportedPaletteCount:
      return fmt::format("UnsupportedPaletteCount({})", value);
    case EnvelopeKind::EmptyOpaqueTail:
      return "EmptyOpaqueTail";
    case EnvelopeKind::TrailingBytes:
      return fmt::format("TrailingBytes({})", value);
  }
  return "Unknown";
}

std::string SprEnvelopeError::message() const {
  return "invalid or unsupported SPR envelope: " + debug_string();
}

std::string SprMetadataError::debug_string() const {
  switch (kind) {
    case MetadataKind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case MetadataKind::UnsupportedProfile:
      // Doubled braces print as single ones: "UnsupportedProfile { marker: 5, palette_entry_count:
      // 80 }".
      return fmt::format("UnsupportedProfile {{ marker: {}, palette_entry_count: {} }}", marker,
                         palette_entry_count);
    case MetadataKind::InconsistentEnvelope:
      return "InconsistentEnvelope";
    case MetadataKind::RecordTooLarge:
      return fmt::format("RecordTooLarge({})", value);
    case MetadataKind::SizeOverflow:
      return "SizeOverflow";
  }
  return "Unknown";
}

std::string SprMetadataError::message() const {
  return "invalid or unsupported SPR metadata: " + debug_string();
}

std::string SprPhaseError::debug_string() const {
  switch (kind) {
    case Kind::NoFrames:
      return "NoFrames";
    case Kind::NegativeFrameIndex:
      return fmt::format("NegativeFrameIndex({})", index);
    case Kind::FrameIndexOutOfRange:
      return fmt::format("FrameIndexOutOfRange {{ index: {}, frame_count: {} }}", index, frame_count);
  }
  return "Unknown";
}

std::string SprPhaseError::message() const {
  return "unsupported SPR phase selection: " + debug_string();
}

// Reads, in order, the signature, a 32-bit declared length, a zero-terminated name, the marker,
// the palette count, 3 bytes per palette entry, and the rest as the tail. The declared length
// counts from the signature. Bytes after it are handed back in `trailing` and are not an error
// here. The spans in the result refer to `bytes`.
std::expected<SprEnvelope, SprEnvelopeError> parse_spr_envelope(base::Bytes bytes,
                                                                SprProfile profile) noexcept {
  const std::uint64_t length = bytes.size();
  // The three numbers are the offset of the read, the bytes wanted and the bytes left. An input of
  // 6 bytes passes here and fails below with 4, 4 and 2.
  if (length < 4) return std::unexpected(SprEnvelopeError::from({0, 4, length}));
  if (!std::equal(std::begin(kSprSignature), std::end(kSprSignature), bytes.begin())) {
    return std::unexpected(SprEnvelopeError::of(EnvelopeKind::WrongSignature));
  }
  if (length < 8) return std::unexpected(SprEnvelopeError::from({4, 4, length - 4}));
  const std::uint32_t declared = base::read_u32_le(bytes, 4);
  // Tested before the length comparison, so an oversized declaration is reported as such even when
  // the input is also too short for it.
  if (declared > kMaxSprRecordBytes)
    return std::unexpected(SprEnvelopeError::of(EnvelopeKind::RecordTooLarge, declared));
  if (declared < kMinSprDeclaredLength) {
    return std::unexpected(SprEnvelopeError::of(EnvelopeKind::InvalidDeclaredLength, declared));
  }
  // With a declared length of 100 and 60 bytes present, the error says that 92 bytes were wanted
  // at offset 8 and 52 were there.
  if (length < declared) return std::unexpected(SprEnvelopeError::from({8, declared - 8ull, length - 8}));

  // Later reads go through this narrowed span, so a field that runs past the declared length fails
  // instead of picking up trailing bytes.
  const base::Bytes record = bytes.first(declared);
  // Besides rejecting a bad name, this is what allows the unchecked dereference of the name's take
  // below; the two must stay in this order.
  const auto name_length = find_record_name_end(record, kMaxSprNameBytes);
  if (!name_length) return std::unexpected(SprEnvelopeError::of(EnvelopeKind::UnterminatedOrExcessiveName));
  base::ByteReader cursor(record);
  SprEnvelope envelope;
  (void)cursor.take(8);  // the header and the name were bounded above
  envelope.name = *cursor.take(*name_length);
  (void)cursor.take(1);

  const auto marker = ZK_TRY_WITH(cursor.read_u16_le(), SprEnvelopeError::from);
  if (marker != spr_profile_marker(profile)) {
    return std::unexpected(SprEnvelopeError::of(EnvelopeKind::UnsupportedMarker, marker));
  }
  const auto count = ZK_TRY_WITH(cursor.read_u16_le(), SprEnvelopeError::from);
  if (count != spr_profile_palette_count(profile)) {
    return std::unexpected(SprEnvelopeError::of(EnvelopeKind::UnsupportedPaletteCount, count));
  }
  // Three bytes for each entry, so a count of 80 takes 240.
  const auto palette = ZK_TRY_WITH(cursor.take(3u * count), SprEnvelopeError::from);
  // A record that ends with its palette is refused; parse_spr_metadata likewise requires a
  // non-empty tail.
  if (cursor.remaining() == 0) return std::unexpected(SprEnvelopeError::of(EnvelopeKind::EmptyOpaqueTail));

  envelope.marker = marker;
  envelope.palette_count = count;
  envelope.palette = palette;
  // Counted from the start of the record, so it equals 8 + name + 1 + 2 + 2 + palette. A 5-byte
  // name and 80 entries give 5 + 240 + 13 = 258.
  envelope.tail_offset = cursor.position();
  envelope.tail = cursor.rest();
  envelope.declared_length = declared;
  envelope.trailing = bytes.subspan(declared);
  return envelope;
}

// The strict form of parse_spr_envelope, for input that must be exactly one record. The size test
// covers the entire input, so an overlong one is reported as RecordTooLarge before its contents
// are looked at.
std::expected<SprEnvelope, SprEnvelopeError> read_spr_envelope_for_profile(base::Bytes bytes,
                                                                           SprProfile profile) noexcept {
  if (bytes.size() > kMaxSprRecordBytes) {
    return std::unexpected(SprEnvelopeError::of(EnvelopeKind::RecordTooLarge, bytes.size()));
  }
  SprEnvelope envelope = ZK_TRY(parse_spr_envelope(bytes, profile));
  if (!envelope.trailing.empty()) {
    return std::unexpected(SprEnvelopeError::of(EnvelopeKind::TrailingBytes, envelope.trailing.size()));
  }
  return envelope;
}

std::expected<SprEnvelope, SprEnvelopeError> read_spr_envelope(base::Bytes bytes) noexcept {
  return read_spr_envelope_for_profile(bytes, SprProfile::Packed80);
}

// Works on the envelope's tail, after confirming that the envelope is consistent with itself and
// with the profile. The tail holds an optional group table, a fixed header, the frame table, and
// then the blob. Both tables are kept as spans and decoded on request by spr_group_record and
// SprFrameList.
std::expected<SprMetadata, SprMetadataError> parse_spr_metadata(const SprEnvelope& envelope,
                                                                SprProfile profile) noexcept {
  if (envelope.marker != spr_profile_marker(profile) ||
      envelope.palette_count != spr_profile_palette_count(profile)) {
    return std::unexpected(SprMetadataError::unsupported_profile(envelope.marker, envelope.palette_count));
  }
  if (envelope.declared_length > kMaxSprRecordBytes) {
    return std::unexpected(SprMetadataError::of(MetadataKind::RecordTooLarge, envelope.declared_length));
  }
  // An envelope built by hand may not add up; everything below relies on it.
  const bool name_ok = envelope.name.size() <= kMaxSprNameBytes &&
                       std::find(envelope.name.begin(), envelope.name.end(), 0) == envelope.name.end();
  // The 13 bytes are the signature and length (8), the name's terminator (1), the marker (2) and
  // the palette count (2), the same sum that parse_spr_envelope arrives at.
  if (!name_ok || envelope.tail.empty() || envelope.palette.size() != 3ull * envelope.palette_count ||
      envelope.tail_offset != envelope.name.size() + 3ull * envelope.palette_count + 13) {
    return std::unexpected(SprMetadataError::of(MetadataKind::InconsistentEnvelope));
  }
  std::uint64_t tail_end = 0;
  if (__builtin_add_overflow(envelope.tail_offset, static_cast<std::uint64_t>(envelope.tail.size()),
                             &tail_end)) {
    return std::unexpected(SprMetadataError::of(MetadataKind::SizeOverflow));
  }
  // The size limit is tested before the comparison with the declared length, so a tail that is too
  // long is reported by its size and not as an inconsistency.
  if (tail_end > kMaxSprRecordBytes)
    return std::unexpected(SprMetadataError::of(MetadataKind::RecordTooLarge, tail_end));
  if (tail_end != envelope.declared_length)
    return std::unexpected(SprMetadataError::of(MetadataKind::InconsistentEnvelope));

  SprMetadata metadata;
  metadata.profile = profile;
  base::ByteReader cursor(envelope.tail);
  // The marker decides whether a group table precedes the header. Reading this wrongly would shift
  // the fields that follow, since nothing in the tail separates them.
  if ((envelope.marker & kSprGroupTableFlag) != 0) {
    const auto group_count = ZK_TRY_WITH(cursor.read_u16_le(), SprMetadataError::from);
    const auto groups = ZK_TRY_WITH(cursor.take(kSprGroupRecordBytes * group_count), SprMetadataError::from);
    metadata.group_count = group_count;
    metadata.groups = groups;
  }
  // These reads follow the stored order, a 32-bit word and then four 16-bit ones. The cursor
  // advances with each, so reordering them would swap their meanings.
  const auto header_word = ZK_TRY_WITH(cursor.read_u32_le(), SprMetadataError::from);
  const auto flags = ZK_TRY_WITH(cursor.read_u16_le(), SprMetadataError::from);
  const auto width = ZK_TRY_WITH(cursor.read_u16_le(), SprMetadataError::from);
  const auto height = ZK_TRY_WITH(cursor.read_u16_le(), SprMetadataError::from);
  const auto frame_count = ZK_TRY_WITH(cursor.read_u16_le(), SprMetadataError::from);
  // The table must be complete here. A frame count of zero takes no bytes and is accepted;
  // spr_frame_index_for_phase reports it later as NoFrames.
  const auto frames = ZK_TRY_WITH(cursor.take(kSprFrameRecordBytes * frame_count), SprMetadataError::from);

  std::uint64_t blob_offset = 0;
  // The cursor counts from the start of the tail. Adding tail_offset makes the blob's offset
  // relative to the start of the record.
  if (__builtin_add_overflow(envelope.tail_offset, static_cast<std::uint64_t>(cursor.position()),
                             &blob_offset)) {
    return std::unexpected(SprMetadataError::of(MetadataKind::SizeOverflow));
  }
  metadata.header_word = header_word;
  metadata.flags = flags;
  metadata.width = width;
  metadata.height = height;
  metadata.frame_count = frame_count;
  metadata.frames = frames;
  // Whatever remains is the blob, with no length check; it may be empty.
  metadata.blob = cursor.rest();
  metadata.blob_offset = blob_offset;
  return metadata;
}

SprFrame SprFrameList::Iterator::operator*() const noexcept {
  // Decodes one record at the moment of access: a 32-bit word, then four signed 16-bit values at
  // 4, 6, 8 and 10. The index is not checked here, so the caller must keep it within the list, as
  // spr_frame_record does.
  const std::size_t at = index_ * kSprFrameRecordBytes;
  return {base::read_u32_le(table_, at), load_i16_le(table_, at + 4), load_i16_le(table_, at + 6),
          load_i16_le(table_, at + 8), load_i16_le(table_, at + 10)};
}

std::optional<SprFrame> spr_frame_record(const SprMetadata& metadata, std::size_t i) noexcept {
  const SprFrameList list(metadata.frames);
  if (i >= list.size()) return std::nullopt;
  return list[i];
}

std::optional<SprGroupRecord> spr_group_record(const SprMetadata& metadata, std::size_t i) noexcept {
  // The bound comes from the span's length, not from group_count, so metadata whose count
  // disagrees with its table still cannot cause a read past the end. The division ignores an
  // incomplete last record.
  if (i >= metadata.groups.size() / kSprGroupRecordBytes) return std::nullopt;
  const std::size_t at = i * kSprGroupRecordBytes;
  return SprGroupRecord{base::read_u32_le(metadata.groups, at), base::read_u32_le(metadata.groups, at + 4),
                        base::read_u32_le(metadata.groups, at + 8)};
}

SprFrameList spr_frames(const SprMetadata& metadata) noexcept {
  return SprFrameList(metadata.frames);
}

// Treats the phase as a position in a cycle of 65536 steps and scales it to the frame count. With
// 8 frames and no ping-pong, phase 32768 gives 32768 * 8 >> 16 = 4.
std::expected<std::uint16_t, SprPhaseError> spr_frame_index_for_phase(const SprSpriteHeader& header,
                                                                      std::int32_t phase) noexcept {
  const std::int32_t n = header.frame_count;
  if (n == 0) return std::unexpected(SprPhaseError{SprPhaseError::Kind::NoFrames, 0, 0});
  // With the wrap flag the cycle repeats: 65536 becomes 0 and -1 becomes 65535. Without it the
  // phase stops at the ends: -1 becomes 0 and 70000 becomes 65535.
  const std::int32_t p = (header.flags & kSprFlagWrap) != 0 ? (phase & 0xFFFF) : std::clamp(phase, 0, 65535);
  // The products wrap around in 32 bits and the shift is arithmetic, as the earlier game computed them;
  // only frame counts far beyond any real sprite can reach a negative index.
  const auto wrap_mul = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
  };
  std::int32_t f = 0;
  if ((header.flags & kSprFlagPingPong) != 0) {
    // Ping-pong runs forward and back in 2n - 1 steps. For 4 frames that is 7 steps, and steps 4,
    // 5 and 6 fold to 7 - 4 = 3, 2 and 1. The sequence is 0 1 2 3 3 2 1, so the last frame is held
    // for two steps and frame 0 for one.
    const std::int32_t steps = 2 * n - 1;
    f = wrap_mul(p, steps) >> 16;
    if (f >= n) f = steps - f;
  } else {
    f = wrap_mul(p, n) >> 16;
  }
  // Without ping-pong, 40000 frames at phase 65535 give a product of 2621400000, which wraps below
  // zero and shifts to -25537. The check must stand before the cast to unsigned, which would hide
  // the sign.
  if (f < 0) return std::unexpected(SprPhaseError{SprPhaseError::Kind::NegativeFrameIndex, f, 0});
  if (f >= n) {
    return std::unexpected(SprPhaseError{SprPhaseError::Kind::FrameIndexOutOfRange, f, header.frame_count});
  }
  return static_cast<std::uint16_t>(f);
}

std::expected<SprFrameSelection, SprPhaseError> spr_frame_for_phase(const SprMetadata& metadata,
                                                                    std::int32_t phase) noexcept {
  const auto index = ZK_TRY(spr_frame_index_for_phase(metadata.header(), phase));
  const auto record = spr_frame_record(metadata, index);
  // The index was checked against frame_count, while the record comes from the `frames` span. In
  // metadata built by hand the span may hold fewer records than the count says.
  if (!record) {
    return std::unexpected(
        SprPhaseError{SprPhaseError::Kind::FrameIndexOutOfRange, std::int32_t{index}, metadata.frame_count});
  }
  SprFrameSelection selection;
  selection.frame = index;
  selection.record = *record;
  selection.width = record->width();
  selection.height = record->height();
  // The middle of the whole sprite, measured from this frame's x0. With a sprite width of 64, x0 =
  // 10 gives 22, and x0 = 40 gives -8, so the result can be negative. An odd width rounds down, 65
  // / 2 being 32. The vertical value works the same way.
  selection.hotspot_x = metadata.width / 2 - std::int32_t{record->x0};
  selection.hotspot_y = metadata.height / 2 - std::int32_t{record->y0};
  return selection;
}

}  // namespace zk::formats
