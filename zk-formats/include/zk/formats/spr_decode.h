// Pixels of packed sprites (profiles 0 to 2): the group decompressor, the per-sprite frame cache that
// decodes each group once and remaps it to the caller's palette slots, and the decoding of the frame
// an animation phase selects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/palette.h"
#include "zk/formats/spr.h"

namespace zk::formats {

// A compressed stream's command bytes lie below this offset.
inline constexpr std::uint64_t kMaxSprCompressedBytes = 4ull * 1024 * 1024;
// One group, and all groups of one sprite together, decode to at most this many bytes.
inline constexpr std::uint64_t kMaxSprDecodedBytes = 16'777'216;

struct SprCompressionError {
  enum class Kind : std::uint8_t {
    CompressedLimitExceeded,
    DecodedLimitExceeded,
    MissingTerminator,
    TruncatedCommand,
    InvalidBackReference,
    OutputOverrun,
    OutputLengthMismatch,
    TrailingBytes,
    ArithmeticOverflow,
    AllocationFailed,
  };
  Kind kind = Kind::CompressedLimitExceeded;
  std::uint64_t value = 0;      // DecodedLimitExceeded (size), TrailingBytes (count)
  std::uint64_t offset = 0;     // TruncatedCommand, InvalidBackReference, OutputOverrun
  std::uint64_t distance = 0;   // InvalidBackReference
  std::uint64_t produced = 0;   // InvalidBackReference
  std::uint64_t expected = 0;   // OutputOverrun, OutputLengthMismatch
  std::uint64_t attempted = 0;  // OutputOverrun
  std::uint64_t actual = 0;     // OutputLengthMismatch

  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const SprCompressionError&, const SprCompressionError&) = default;
};

struct SprGroupError {
  enum class Kind : std::uint8_t {
    RecordTooLarge,
    UnsupportedMarker,
    SizeOverflow,
    TotalDecodedLimitExceeded,
    UnsupportedCacheWord,
    InvalidSourceOffset,
    MissingProfileMapping,
    GroupOutOfRange,
    StoredIndexOutsideProfile,
    Compression,
    Palette,
    AllocationFailed,
  };
  Kind kind = Kind::RecordTooLarge;
  // RecordTooLarge, UnsupportedMarker, TotalDecodedLimitExceeded (byte counts or the marker),
  // MissingProfileMapping (the profile's palette count).
  std::uint64_t value = 0;
  std::uint64_t group = 0;          // UnsupportedCacheWord, InvalidSourceOffset, GroupOutOfRange
  std::uint32_t word = 0;           // UnsupportedCacheWord
  std::uint64_t offset = 0;         // InvalidSourceOffset, StoredIndexOutsideProfile
  std::uint64_t blob_bytes = 0;     // InvalidSourceOffset
  std::uint64_t groups = 0;         // GroupOutOfRange
  std::uint8_t index = 0;           // StoredIndexOutsideProfile
  std::uint8_t maximum = 0;         // StoredIndexOutsideProfile
  SprCompressionError compression;  // Compression
  CompactPaletteError palette;      // Palette

  [[nodiscard]] static SprGroupError of(Kind kind, std::uint64_t value = 0) noexcept {
    SprGroupError error;
    error.kind = kind;
    error.value = value;
    return error;
  }
  // The allocation sentence for AllocationFailed and Compression(AllocationFailed); otherwise
  // "invalid or unsupported packed SPR group: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const SprGroupError&, const SprGroupError&) = default;
};

struct SprFrameError {
  enum class Kind : std::uint8_t {
    Selection,
    Decode,
    NegativeGroupSelector,
    GroupOutOfRange,
    NonPositiveDimensions,
    SizeOverflow,
    FrameOutsideGroup,
  };
  Kind kind = Kind::Selection;
  SprPhaseError selection;        // Selection
  SprGroupError decode;           // Decode
  std::int32_t selector = 0;      // NegativeGroupSelector
  std::uint64_t group = 0;        // GroupOutOfRange
  std::uint64_t groups = 0;       // GroupOutOfRange
  std::int32_t width = 0;         // NonPositiveDimensions
  std::int32_t height = 0;        // NonPositiveDimensions
  std::uint64_t offset = 0;       // FrameOutsideGroup
  std::uint64_t bytes = 0;        // FrameOutsideGroup
  std::uint64_t group_bytes = 0;  // FrameOutsideGroup

  // Selection and Decode read like the errors they carry; the others read
  // "invalid or unsupported packed SPR frame: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const SprFrameError&, const SprFrameError&) = default;
};

// The sentences that pages, previews and the presentation show for the packed decoders' failures.
[[nodiscard]] std::string packed_spr_group_error_text(const SprGroupError& error);
[[nodiscard]] std::string packed_spr_frame_error_text(const SprFrameError& error);

struct SprDecodedGroup;

// A decompressed group and the input after its end command.
struct SprDecompressedGroup {
  std::vector<std::uint8_t> bytes;
  base::Bytes rest;
};

// Decompresses one group stream that must decode to exactly `expected_size` bytes. The whole stream is
// validated before any memory is taken.
[[nodiscard]] std::expected<SprDecompressedGroup, SprCompressionError> decompress_spr_group(
    base::Bytes compressed, std::uint64_t expected_size);

// The decoded groups of one packed sprite. It borrows the sprite's bytes (through the metadata) and the
// caller's palette mapping, whose entry k is the palette slot of stored value k + 1; both must outlive it.
class SprFrameCache {
 public:
  struct Slot {
    bool decoded = false;
    std::vector<std::uint8_t> bytes;  // palette slots once decoded
    std::uint64_t consumed = 0;       // compressed bytes, end command included
    std::uint32_t offset = 0;         // of the group's compressed bytes within the blob
    std::uint32_t decoded_size = 0;
  };

  SprFrameCache(SprFrameCache&&) noexcept = default;
  SprFrameCache& operator=(SprFrameCache&&) noexcept = default;
  SprFrameCache(const SprFrameCache&) = delete;
  SprFrameCache& operator=(const SprFrameCache&) = delete;

  [[nodiscard]] const SprMetadata& metadata() const noexcept { return metadata_; }
  [[nodiscard]] base::Bytes mapping() const noexcept { return mapping_; }
  [[nodiscard]] const std::vector<Slot>& slots() const noexcept { return slots_; }

 private:
  friend std::expected<SprFrameCache, SprGroupError> new_spr_frame_cache(const SprMetadata&, base::Bytes);
  friend std::expected<SprDecodedGroup, SprGroupError> decode_spr_group(SprFrameCache&, std::size_t);

  SprFrameCache(const SprMetadata& metadata, base::Bytes mapping) : metadata_(metadata), mapping_(mapping) {}

  SprMetadata metadata_;
  base::Bytes mapping_;
  std::vector<Slot> slots_;
};

[[nodiscard]] std::expected<SprFrameCache, SprGroupError> new_spr_frame_cache(const SprMetadata& metadata,
                                                                              base::Bytes mapping);

// A decoded group: a view of the cached palette slots.
struct SprDecodedGroup {
  base::Bytes bytes;
  std::uint32_t offset = 0;  // of the group's compressed bytes within the blob
  std::uint64_t consumed = 0;
};

// Decodes group `group` on first use and returns the cached bytes afterwards.
[[nodiscard]] std::expected<SprDecodedGroup, SprGroupError> decode_spr_group(SprFrameCache& cache,
                                                                             std::size_t group);

// The pixels of the frame a phase selects: width × height palette slots, row-major, rows of width bytes.
struct SprFramePixels {
  base::Bytes pixels;
  SprFrameSelection selection;
  std::uint8_t group = 0;
  std::uint32_t offset = 0;  // within the decoded group
};

[[nodiscard]] std::expected<SprFramePixels, SprFrameError> decode_spr_phase_frame(SprFrameCache& cache,
                                                                                  std::int32_t phase);

}  // namespace zk::formats
