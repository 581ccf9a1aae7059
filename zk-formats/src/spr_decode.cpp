// The packed-group decompressor, the frame cache and frame decoding of packed sprites.
#include "zk/formats/spr_decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"

namespace zk::formats {
namespace {

using CompressionKind = SprCompressionError::Kind;
using GroupKind = SprGroupError::Kind;
using FrameKind = SprFrameError::Kind;

// Only the kind is set here; callers fill in the fields that debug_string() prints for that kind.
[[nodiscard]] SprCompressionError compression(CompressionKind kind) noexcept {
  SprCompressionError error;
  error.kind = kind;
  return error;
}

// What the validating walk learned about a stream that decodes as its size says.
struct StreamCheck {
  std::size_t consumed = 0;  // command bytes up to and including the end command
  // Stays false when no literal exceeds the limit, and the two fields after it mean something only
  // when it is true.
  bool has_excess_literal = false;
  std::uint64_t excess_position = 0;  // output position of the first literal above the limit
  std::uint8_t excess_value = 0;
};

// Walks every command without writing anything. Every value a stream produces comes from a literal
// (copies repeat earlier output), so the first literal above `literal_limit` is also the first decoded
// value above it.
[[nodiscard]] std::expected<StreamCheck, SprCompressionError> validate_stream(
    base::Bytes in, std::uint64_t expected, std::uint8_t literal_limit) noexcept {
  // Tested before the stream is read. Since produced never passes expected, this cap also bounds
  // the running total in the loop below.
  if (expected > kMaxSprDecodedBytes) {
    SprCompressionError error = compression(CompressionKind::DecodedLimitExceeded);
    error.value = expected;
    return std::unexpected(error);
  }
  if (in.empty()) return std::unexpected(compression(CompressionKind::MissingTerminator));
  // Fetches the second or third byte of a command. A missing one gives TruncatedCommand with the
  // offset of that missing byte, not of the command's start, whereas input that stops between
  // commands gives MissingTerminator.
  const auto byte_at = [&](std::size_t offset) -> std::expected<std::uint8_t, SprCompressionError> {
    if (offset >= kMaxSprCompressedBytes)
      return std::unexpected(compression(CompressionKind::CompressedLimitExceeded));
    if (offset >= in.size()) {
      SprCompressionError error = compression(CompressionKind::TruncatedCommand);
      error.offset = offset;
      return std::unexpected(error);
    }
    return in[offset];
  };
  // The offset is where the offending command starts, and attempted is the total output there
  // would be after it, not the size of that command alone.
  const auto overrun = [&](std::size_t offset, std::uint64_t attempted) {
    SprCompressionError error = compression(CompressionKind::OutputOverrun);
    error.offset = offset;
    error.expected = expected;
    error.attempted = attempted;
    return std::unexpected(error);
  };

  StreamCheck check;
  std::uint64_t produced = 0;
  std::size_t p = 0;
  for (;;) {
    // The size cap is tested before the end of input, so a stream that fills the cap without an
    // end command reports the cap. The equality test after it is enough because p moves only past
    // bytes already known to exist, so it can reach in.size() but not jump over it.
    if (p >= kMaxSprCompressedBytes)
      return std::unexpected(compression(CompressionKind::CompressedLimitExceeded));
    if (p == in.size()) return std::unexpected(compression(CompressionKind::MissingTerminator));
    const std::uint8_t b = in[p];
    // A clear top bit marks a literal, so literals range from 0 to 0x7F and larger byte values
    // start commands.
    if (b < 0x80) {
      if (produced + 1 > expected) return overrun(p, produced + 1);
      // Only the first excess is recorded and the walk goes on. A malformed stream therefore
      // reports its structural error even if it also holds an excess literal.
      if (b > literal_limit && !check.has_excess_literal) {
        check.has_excess_literal = true;
        check.excess_position = produced;
        check.excess_value = b;
      }
      ++produced;
      ++p;
      continue;
    }
    const std::uint8_t c = ZK_TRY(byte_at(p + 1));
    // A command byte holds the top bit, four bits of n and the three high bits of d; the next byte
    // supplies the low eight bits of d. For example 0x8A 0x05 gives n = 1 and d = 0x205 = 517,
    // which is a copy of 3 bytes from 518 bytes back.
    const unsigned n = (b >> 3) & 15u;
    const unsigned d = ((b & 7u) << 8) | c;
    std::uint64_t count = 0;
    std::uint64_t distance = 0;
    std::size_t size = 0;
    if (n != 0) {
      // The short form covers counts 3 to 17 and distances 1 to 2048. The distance is stored less
      // one, so d = 0 is usable here and means the previous byte.
      count = n + 2;
      distance = d + 1;
      size = 2;
    } else if (d == 0) {
      // With n and d both zero (0x80 0x00, for instance) this is the end command. It is accepted
      // only when the output has exactly the expected length; stopping early is an error, and
      // going past it was already refused by the overrun tests.
      if (produced != expected) {
        SprCompressionError error = compression(CompressionKind::OutputLengthMismatch);
        error.expected = expected;
        error.actual = produced;
        return std::unexpected(error);
      }
      // Counts the two bytes of the end command, so a caller can slice the input here to get
      // whatever follows the stream.
      check.consumed = p + 2;
      return check;
    } else {
      // The long form takes a third byte and covers counts 18 to 273, starting just above the
      // short form. Its distance is d itself, 1 to 2047, because d = 0 is taken by the end
      // command. For example 0x80 0x01 0x00 repeats the previous byte 18 times.
      count = std::uint64_t{ZK_TRY(byte_at(p + 2))} + 18;
      distance = d;
      size = 3;
    }
    std::uint64_t next = 0;
    // A wrapped sum would look small and slip through the comparison with expected, so the
    // addition is checked first.
    if (__builtin_add_overflow(produced, count, &next)) {
      return std::unexpected(compression(CompressionKind::ArithmeticOverflow));
    }
    // This test comes before the distance test, so a copy that is both too long and reaches too
    // far back reports OutputOverrun.
    if (next > expected) return overrun(p, next);
    // A distance equal to produced is valid and starts at the first output byte. Nothing requires
    // distance to be at least count: a copy may read bytes that it writes itself.
    if (distance > produced) {
      SprCompressionError error = compression(CompressionKind::InvalidBackReference);
      error.offset = p;
      error.distance = distance;
      error.produced = produced;
      return std::unexpected(error);
    }
    // Both counters move only after the whole command has passed, which keeps the offsets in the
    // errors pointing at the start of the failing command.
    produced = next;
    p += size;
  }
}

// Runs a stream that validate_stream accepted into `out`, which holds exactly the expected size;
// literals go through `table`, copies repeat bytes already written.
void execute_stream(base::Bytes in, std::uint8_t* out, std::size_t out_size,
                    const std::array<std::uint8_t, 256>& table) noexcept {
  // There are no bounds checks in this loop. It relies on validate_stream having accepted the same
  // input with an expected size equal to out_size, and it must go on reading commands exactly as
  // that function does.
  std::size_t p = 0;
  std::size_t o = 0;
  for (;;) {
    const std::uint8_t b = in[p];
    if (b < 0x80) {
      // The table is applied only to literals. Copies take bytes that are already translated, and
      // running them through the table again would map them twice.
      out[o++] = table[b];
      ++p;
      continue;
    }
    const unsigned n = (b >> 3) & 15u;
    const unsigned d = ((b & 7u) << 8) | in[p + 1];
    std::size_t count = 0;
    std::size_t distance = 0;
    if (n != 0) {
      // These count and distance formulas repeat those of validate_stream. Changing one side alone
      // would let this loop read or write outside the ranges that were checked.
      count = n + 2;
      distance = d + 1;
      p += 2;
    } else if (d == 0) {
      break;
    } else {
      count = std::size_t{in[p + 2]} + 18;
      distance = d;
      p += 3;
    }
    std::uint8_t* dst = out + o;
    // The subtraction stays inside the output buffer because validation required the distance to
    // be no more than the bytes produced so far.
    const std::uint8_t* src = dst - distance;
    // With the distance at least as large as the count, source and destination do not overlap,
    // which memcpy requires.
    if (distance >= count) {
      std::memcpy(dst, src, count);
    } else if (distance == 1) {
      // A distance of 1 repeats the last byte written, so the whole run is a fill.
      std::memset(dst, *src, count);
    } else {
      // The ranges overlap, and bytes written early in the copy are read again later in it. After
      // output A B, distance 2 and count 5 append A B A B A. The copy must run forward one byte at
      // a time; memmove would keep the old source contents and give a different result.
      for (std::size_t i = 0; i < count; ++i) dst[i] = src[i];
    }
    o += count;
  }
  // Ties the two passes together: if their readings of the commands drift apart in length, this
  // check fails.
  ZK_CHECK(o == out_size, "A validated sprite group stream decoded to a different length.");
}

// Maps each value to itself, for callers that want the stored values without a palette mapping.
[[nodiscard]] std::array<std::uint8_t, 256> identity_table() noexcept {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  return table;
}

// Has the shape ZK_TRY_WITH needs to convert a stream error into a group error, and keeps the full
// cause so its offsets still appear in the text.
[[nodiscard]] SprGroupError group_compression(const SprCompressionError& cause) noexcept {
  SprGroupError error = SprGroupError::of(GroupKind::Compression);
  error.compression = cause;
  return error;
}

[[nodiscard]] SprFrameError frame_error(FrameKind kind) noexcept {
  SprFrameError error;
  error.kind = kind;
  return error;
}

}  // namespace

// Each case prints only the fields that belong to its kind. Doubled braces in the format strings
// come out as single ones, and the final return covers a kind value outside the enumeration.
std::string SprCompressionError::debug_string() const {
  switch (kind) {
    case CompressionKind::CompressedLimitExceeded:
      return "CompressedLimitExceeded";
    case CompressionKind::DecodedLimitExceeded:
      return fmt::format("DecodedLimitExceeded({})", value);
    case CompressionKind::MissingTerminator:
      return "MissingTerminator";
    case CompressionKind::TruncatedCommand:
      return fmt::format("TruncatedCommand({})", offset);
    case CompressionKind::InvalidBackReference:
      return fmt::format("InvalidBackReference {{ offset: {}, distance: {}, produced: {} }}", offset,
                         distance, produced);
    case CompressionKind::OutputOverrun:
      return fmt::format("OutputOverrun {{ offset: {}, expected: {}, attempted: {} }}", offset, expected,
                         attempted);
    case CompressionKind::OutputLengthMismatch:
      return fmt::format("OutputLengthMismatch {{ expected: {}, actual: {} }}", expected, actual);
    case CompressionKind::TrailingBytes:
      return fmt::format("TrailingBytes({})", value);
    case CompressionKind::ArithmeticOverflow:
      return "ArithmeticOverflow";
    case CompressionKind::AllocationFailed:
      return "AllocationFailed";
  }
  return "Unknown";
}

// The meaning of value depends on the kind: the end of the blob in bytes for RecordTooLarge, the
// marker for UnsupportedMarker, the running sum for TotalDecodedLimitExceeded and the required
// entry count for MissingProfileMapping.
std::string SprGroupError::debug_string() const {
  switch (kind) {
    case GroupKind::RecordTooLarge:
      return fmt::format("RecordTooLarge({})", value);
    case GroupKind::UnsupportedMarker:
      return fmt::format("UnsupportedMarker({})", value);
    case GroupKind::SizeOverflow:
      return "SizeOverflow";
    case GroupKind::TotalDecodedLimitExceeded:
      return fmt::format("TotalDecodedLimitExceeded({})", value);
    case GroupKind::UnsupportedCacheWord:
      return fmt::format("UnsupportedCacheWord {{ group: {}, word: {} }}", group, word);
    case GroupKind::InvalidSourceOffset:
      return fmt::format("InvalidSourceOffset {{ group: {}, offset: {}, blob_bytes: {} }}", group, offset,
                         blob_bytes);
    case GroupKind::MissingProfileMapping:
      return fmt::format("MissingProfileMapping({})", value);
    case GroupKind::GroupOutOfRange:
      return fmt::format("GroupOutOfRange {{ group: {}, groups: {} }}", group, groups);
    case GroupKind::StoredIndexOutsideProfile:
      return fmt::format("StoredIndexOutsideProfile {{ offset: {}, index: {}, maximum: {} }}", offset, index,
                         maximum);
    case GroupKind::Compression:
      return fmt::format("Compression({})", compression.debug_string());
    case GroupKind::Palette:
      return fmt::format("Palette({})", palette.debug_string());
    case GroupKind::AllocationFailed:
      return "AllocationFailed";
  }
  return "Unknown";
}

// Running out of memory says nothing about the data, so it gets a text that suggests a retry. It
// arrives in two forms: directly when the cache's slot table cannot be allocated, and wrapped in
// Compression when a group's output cannot.
std::string SprGroupError::message() const {
  if (kind == GroupKind::AllocationFailed ||
      (kind == GroupKind::Compression && compression.kind == CompressionKind::AllocationFailed)) {
    return "SPR decoder allocation failed; release other decoded resources and retry";
  }
  return "invalid or unsupported packed SPR group: " + debug_string();
}

std::string SprFrameError::debug_string() const {
  switch (kind) {
    case FrameKind::Selection:
      return fmt::format("Selection({})", selection.debug_string());
    case FrameKind::Decode:
      return fmt::format("Decode({})", decode.debug_string());
    case FrameKind::NegativeGroupSelector:
      return fmt::format("NegativeGroupSelector({})", selector);
    case FrameKind::GroupOutOfRange:
      return fmt::format("GroupOutOfRange {{ group: {}, groups: {} }}", group, groups);
    case FrameKind::NonPositiveDimensions:
      return fmt::format("NonPositiveDimensions {{ width: {}, height: {} }}", width, height);
    case FrameKind::SizeOverflow:
      return "SizeOverflow";
    case FrameKind::FrameOutsideGroup:
      return fmt::format("FrameOutsideGroup {{ offset: {}, bytes: {}, group_bytes: {} }}", offset, bytes,
                         group_bytes);
  }
  return "Unknown";
}

// Nested errors supply their own text, so an allocation failure during decoding keeps its retry
// advice instead of being called an invalid frame.
std::string SprFrameError::message() const {
  if (kind == FrameKind::Selection) return selection.message();
  if (kind == FrameKind::Decode) return packed_spr_group_error_text(decode);
  return "invalid or unsupported packed SPR frame: " + debug_string();
}

std::string packed_spr_group_error_text(const SprGroupError& error) {
  return error.message();
}

std::string packed_spr_frame_error_text(const SprFrameError& error) {
  return error.message();
}

std::expected<SprDecompressedGroup, SprCompressionError> decompress_spr_group(base::Bytes compressed,
                                                                              std::uint64_t expected_size) {
  // The limit 0xFF can never be exceeded, as literals stay below 0x80, so the excess fields are
  // ignored here. Validating first also means that no output is allocated for a stream that would
  // be refused. An expected size of 0 is met only by a stream that begins with the end command.
  const auto check = ZK_TRY(validate_stream(compressed, expected_size, 0xFF));
  SprDecompressedGroup result;
  try {
    result.bytes.resize(static_cast<std::size_t>(expected_size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(compression(CompressionKind::AllocationFailed));
  }
  execute_stream(compressed, result.bytes.data(), result.bytes.size(), identity_table());
  // Bytes after the end command are not an error here; they are handed back as a view into the
  // caller's input.
  result.rest = compressed.subspan(check.consumed);
  return result;
}

// Checks the whole group table up front but decodes no stream, so a damaged stream is reported
// only when decode_spr_group reaches it.
std::expected<SprFrameCache, SprGroupError> new_spr_frame_cache(const SprMetadata& metadata,
                                                                base::Bytes mapping) {
  if (!spr_profile_is_packed(metadata.profile))
    return std::unexpected(SprGroupError::of(GroupKind::UnsupportedMarker, kSprThemeMarker));
  std::uint64_t blob_end = 0;
  // The limit applies to where the blob ends within the record, not to its length alone, and the
  // sum is checked for wrapping before it is compared.
  if (__builtin_add_overflow(metadata.blob_offset, static_cast<std::uint64_t>(metadata.blob.size()),
                             &blob_end)) {
    return std::unexpected(SprGroupError::of(GroupKind::SizeOverflow));
  }
  if (blob_end > kMaxSprRecordBytes)
    return std::unexpected(SprGroupError::of(GroupKind::RecordTooLarge, blob_end));

  const std::size_t group_count = metadata.groups.size() / kSprGroupRecordBytes;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < group_count; ++i) {
    // The result is dereferenced without a test, so this relies on spr_group_record succeeding for
    // indices below group_count.
    const SprGroupRecord record = *spr_group_record(metadata, i);
    if (record.reserved != 0) {
      SprGroupError error = SprGroupError::of(GroupKind::UnsupportedCacheWord);
      error.group = i;
      error.word = record.reserved;
      return std::unexpected(error);
    }
    // An offset equal to the blob size is refused too, which leaves at least one byte for each
    // group's stream. decode_spr_group depends on this when it calls subspan without a check.
    if (record.offset >= metadata.blob.size()) {
      SprGroupError error = SprGroupError::of(GroupKind::InvalidSourceOffset);
      error.group = i;
      error.offset = record.offset;
      error.blob_bytes = metadata.blob.size();
      return std::unexpected(error);
    }
    // Decoded groups stay in the cache, so the limit is put on their sum. It also keeps any single
    // group within the cap that validate_stream applies.
    total += record.decoded_size;
    if (total > kMaxSprDecodedBytes)
      return std::unexpected(SprGroupError::of(GroupKind::TotalDecodedLimitExceeded, total));
  }
  const std::uint16_t colours = spr_profile_palette_count(metadata.profile);
  // A mapping longer than the palette count is accepted; the entries beyond it are not used.
  if (mapping.size() < colours)
    return std::unexpected(SprGroupError::of(GroupKind::MissingProfileMapping, colours));

  SprFrameCache cache(metadata, mapping);
  try {
    cache.slots_.resize(group_count);
  } catch (const std::bad_alloc&) {
    return std::unexpected(SprGroupError::of(GroupKind::AllocationFailed));
  }
  for (std::size_t i = 0; i < group_count; ++i) {
    const SprGroupRecord record = *spr_group_record(metadata, i);
    // The slots keep their own offset and size, so later decoding does not go back to the group
    // records.
    cache.slots_[i].offset = record.offset;
    cache.slots_[i].decoded_size = record.decoded_size;
  }
  return cache;
}

// Decodes a group on first use and answers later calls from its slot. A failure leaves the slot
// unchanged, so calling again repeats the work. The returned bytes view the slot's buffer and must
// not outlive it.
std::expected<SprDecodedGroup, SprGroupError> decode_spr_group(SprFrameCache& cache, std::size_t group) {
  if (group >= cache.slots_.size()) {
    SprGroupError error = SprGroupError::of(GroupKind::GroupOutOfRange);
    error.group = group;
    error.groups = cache.slots_.size();
    return std::unexpected(error);
  }
  SprFrameCache::Slot& slot = cache.slots_[group];
  if (slot.decoded) return SprDecodedGroup{slot.bytes, slot.offset, slot.consumed};

  // The cache was built over this metadata, so the offset lies inside the blob.
  const base::Bytes stream = cache.metadata_.blob.subspan(slot.offset);
  const auto colours = static_cast<std::uint8_t>(spr_profile_palette_count(cache.metadata_.profile));
  // The limit is the palette count itself rather than one less, because stored values start at 1
  // and 0 is kept apart.
  const auto check = ZK_TRY_WITH(validate_stream(stream, slot.decoded_size, colours), group_compression);
  if (check.has_excess_literal) {
    SprGroupError error = SprGroupError::of(GroupKind::StoredIndexOutsideProfile);
    // This offset is a position in the decoded output, not in the compressed stream.
    error.offset = check.excess_position;
    error.index = check.excess_value;
    error.maximum = colours;
    return std::unexpected(error);
  }
  // Every stored value is now at most the profile's palette count, and the mapping was checked at
  // construction to hold at least that many entries, so each non-zero value has its slot.
  std::array<std::uint8_t, 256> table{};
  // Stored value 1 takes mapping entry 0 and value 5 takes entry 4, while 0 stays 0. Table entries
  // above the palette count are never looked up, since such literals were refused above.
  for (std::size_t v = 1; v <= colours; ++v) table[v] = cache.mapping_[v - 1];
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(slot.decoded_size);
  } catch (const std::bad_alloc&) {
    // Wrapped as a Compression error, a form that SprGroupError::message() recognises as an
    // allocation failure.
    return std::unexpected(group_compression(compression(CompressionKind::AllocationFailed)));
  }
  execute_stream(stream, bytes.data(), bytes.size(), table);
  // The slot is filled only after the stream has run in full, and the flag is set last, so a slot
  // marked as decoded holds complete data.
  slot.bytes = std::move(bytes);
  slot.consumed = check.consumed;
  slot.decoded = true;
  return SprDecodedGroup{slot.bytes, slot.offset, slot.consumed};
}

// Turns a phase into a frame record, splits the record's location into group and offset, and cuts
// the frame out of the decoded group. The checks that need no pixels come first, so a bad record
// fails without any decompression.
std::expected<SprFramePixels, SprFrameError> decode_spr_phase_frame(SprFrameCache& cache,
                                                                    std::int32_t phase) {
  const auto selection = spr_frame_for_phase(cache.metadata(), phase);
  if (!selection) {
    SprFrameError error = frame_error(FrameKind::Selection);
    error.selection = selection.error();
    return std::unexpected(error);
  }
  const std::uint32_t location = selection->record.location;
  // The top byte of the location is a signed group number and the low 24 bits are a byte offset in
  // the decoded group. 0x02000400 means group 2, offset 1024; a top byte of 0xFF reads as -1 and
  // is refused.
  const auto selector = static_cast<std::int8_t>(static_cast<std::uint8_t>(location >> 24));
  if (selector < 0) {
    SprFrameError error = frame_error(FrameKind::NegativeGroupSelector);
    error.selector = selector;
    return std::unexpected(error);
  }
  const auto group = static_cast<std::uint8_t>(selector);
  const std::uint32_t offset = location & 0x00FFFFFFu;
  // Must come before the slot lookup further down, which indexes without a check of its own.
  if (group >= cache.slots().size()) {
    SprFrameError error = frame_error(FrameKind::GroupOutOfRange);
    error.group = group;
    error.groups = cache.slots().size();
    return std::unexpected(error);
  }
  // Must precede the casts to unsigned below, where a negative dimension would turn into a huge
  // one.
  if (selection->width <= 0 || selection->height <= 0) {
    SprFrameError error = frame_error(FrameKind::NonPositiveDimensions);
    error.width = selection->width;
    error.height = selection->height;
    return std::unexpected(error);
  }
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(selection->width) * static_cast<std::uint64_t>(selection->height);
  const auto outside = [&](std::uint64_t group_bytes) {
    SprFrameError error = frame_error(FrameKind::FrameOutsideGroup);
    error.offset = offset;
    error.bytes = bytes;
    error.group_bytes = group_bytes;
    return std::unexpected(error);
  };
  const std::uint64_t declared_size = cache.slots()[group].decoded_size;
  // Compares with the declared size, which is known before decoding. A frame may end exactly at
  // the end of its group: 32 by 32 at offset 1024 needs a group of at least 2048 bytes.
  if (offset + bytes > declared_size) return outside(declared_size);
  const auto decoded = decode_spr_group(cache, group);
  if (!decoded) {
    SprFrameError error = frame_error(FrameKind::Decode);
    error.decode = decoded.error();
    return std::unexpected(error);
  }
  // A successful decode has exactly the declared length, so this repeats the test against the very
  // bytes that subspan is about to cut.
  if (offset + bytes > decoded->bytes.size()) return outside(decoded->bytes.size());
  return SprFramePixels{decoded->bytes.subspan(offset, static_cast<std::size_t>(bytes)), *selection, group,
                        offset};
}

}  // namespace zk::formats
