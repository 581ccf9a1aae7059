// DIR archives, the earlier game's container of named files: the strict parse that turns an
// archive's bytes into a borrowed `DirArchive` view, the entry name rules and name hash, the lookup
// of an entry by name, and `DirArchiveError` with its debugging form and message.
//
// A parsed archive has been checked completely: every index byte belongs to exactly one node, each
// node sits in the bucket its name hashes to, payloads lie inside the data area without overlapping,
// names are valid and nested records state their own length correctly. Its entries can therefore be
// read without further bounds checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/byte_reader.h"

namespace zk::formats {

// The whole archive file, the index (marker, bucket heads and nodes) and the number of entries.
inline constexpr std::size_t kMaxDirArchiveBytes = 64u * 1024 * 1024;
inline constexpr std::size_t kMaxDirIndexBytes = 4u * 1024 * 1024;
inline constexpr std::size_t kMaxDirEntries = 65536;
// Entry names are 1 to this many bytes.
inline constexpr std::size_t kMaxDirEntryNameBytes = 255;
// Names hash to 10 bits, one bucket each.
inline constexpr std::size_t kDirBucketCount = 1024;
// The marker that opens every index the program can read.
inline constexpr std::uint32_t kDirIndexMarker = 10;

struct DirArchiveError {
  // In this order; the number of a variant is its position.
  enum class Kind : std::uint8_t {
    Truncated,
    WrongSignature,
    LimitExceeded,
    LengthMismatch,
    UnsupportedIndexMarker,
    InvalidIndexOffset,
    InvalidNodeOffset,
    RepeatedNode,
    InvalidName,
    WrongBucket,
    InvalidPayloadRange,
    NestedLengthMismatch,
    IndexOverlapOrUnexplainedBytes,
    PayloadOverlap,
    DuplicateName,
    ArithmeticOverflow,
    AllocationFailed,
  };

  Kind kind = Kind::Truncated;
  base::Truncated truncated;  // Truncated
  std::string_view label;     // LimitExceeded: "archive bytes", "index bytes" or "entry count"
  // The single value of UnsupportedIndexMarker, InvalidIndexOffset, InvalidNodeOffset, RepeatedNode,
  // InvalidName, IndexOverlapOrUnexplainedBytes and PayloadOverlap.
  std::uint64_t value = 0;
  std::uint64_t declared = 0;  // LengthMismatch, NestedLengthMismatch
  std::uint64_t actual = 0;    // LengthMismatch, NestedLengthMismatch
  std::uint64_t offset = 0;    // InvalidPayloadRange, NestedLengthMismatch
  std::uint64_t length = 0;    // InvalidPayloadRange
  std::uint64_t node = 0;      // WrongBucket
  std::uint64_t bucket = 0;    // WrongBucket

  // The variant name, then a tuple variant's value in parentheses or a struct variant's fields in
  // braces, e.g. "LengthMismatch { declared: 100, actual: 120 }".
  [[nodiscard]] std::string debug_string() const;
  // "invalid or unsupported DIR archive: " followed by the debugging form.
  [[nodiscard]] std::string message() const;

  friend bool operator==(const DirArchiveError&, const DirArchiveError&) = default;
};

// One file of an archive; the views borrow the archive's bytes.
struct DirEntry {
  std::string_view name;  // validated, so plain printable ASCII without upper-case letters
  base::Bytes payload;
  std::uint32_t payload_offset = 0;  // from the start of the file
  std::uint32_t payload_length = 0;
  std::uint32_t node_offset = 0;  // from the start of the index
  std::uint64_t name_end = 0;     // node offset + name length + 13: just past the name's zero byte
  std::uint64_t padding = 0;      // 0 to 3 bytes after the zero byte
  std::uint16_t bucket = 0;       // the name's hash
  FormatMagic kind = FormatMagic::Unknown;
  bool length_verified = false;  // a nested DIR, SPR, IMG or LND record whose length was checked
};

class OwnedDirArchive;

// A checked archive over bytes the caller keeps alive. Entries are sorted by name in byte order.
class DirArchive {
 public:
  [[nodiscard]] std::span<const DirEntry> entries() const noexcept { return entries_; }
  // From the index offset to the end of the file.
  [[nodiscard]] base::Bytes index_bytes() const noexcept { return index_; }
  [[nodiscard]] std::uint32_t index_offset() const noexcept { return index_offset_; }
  // Data-area bytes that no payload covers: gaps after the header, between payloads and before
  // the index.
  [[nodiscard]] std::uint64_t uncovered_bytes() const noexcept { return uncovered_; }
  [[nodiscard]] std::uint32_t index_marker() const noexcept { return marker_; }

 private:
  friend std::expected<DirArchive, DirArchiveError> parse_dir_archive(base::Bytes bytes);
  friend DirArchive view_owned_dir_archive(const OwnedDirArchive& archive);
  friend const DirEntry* find_dir_entry(const DirArchive& archive, base::Bytes name) noexcept;

  // Lookups go through the buckets rather than the whole entry list. Large archives split each
  // bucket further by the top bits of a 32-bit fingerprint of the name, so that a lookup in an
  // archive of tens of thousands of entries looks at about one candidate before comparing bytes.
  struct LookupSlot {
    std::uint32_t entry = 0;
    std::uint32_t fingerprint = 0;
  };

  DirArchive() = default;
  // Groups the entries by bucket (and fingerprint bits); `fingerprints` holds one per entry when
  // the parse has already computed them.
  void build_lookup();
  void build_lookup(std::span<const std::uint32_t> fingerprints);

  std::vector<DirEntry> entries_;
  base::Bytes index_;
  std::uint32_t index_offset_ = 0;
  std::uint64_t uncovered_ = 0;
  std::uint32_t marker_ = kDirIndexMarker;
  std::uint32_t split_bits_ = 0;            // fingerprint bits that split each bucket
  std::vector<std::uint32_t> group_begin_;  // (kDirBucketCount << split_bits_) + 1 positions into slots_
  std::vector<LookupSlot> slots_;
};

// The 10-bit name hash: h = (h rotated left by one bit within 10 bits + the byte with ASCII letters
// in lower case) mod 1024, over the bytes in order. The empty name hashes to 0.
[[nodiscard]] std::uint16_t dir_name_hash(base::Bytes name) noexcept;
[[nodiscard]] std::uint16_t dir_name_hash(std::string_view name) noexcept;

// Whether `name` may name an archive entry: 1 to 255 printable ASCII bytes, no upper-case letters,
// none of ? : *, and "/" or "\" separated components that are neither empty nor "." or "..".
[[nodiscard]] bool check_entry_name(base::Bytes name) noexcept;
[[nodiscard]] bool check_entry_name(std::string_view name) noexcept;

[[nodiscard]] std::expected<DirArchive, DirArchiveError> parse_dir_archive(base::Bytes bytes);

// The entry whose name equals `name` with ASCII letters compared without regard to case, or null.
// Nothing else is normalised: "/" and "\" are different bytes, so callers use the archive's own
// separators (backslashes in the earlier game's archives).
[[nodiscard]] const DirEntry* find_dir_entry(const DirArchive& archive, base::Bytes name) noexcept;
[[nodiscard]] const DirEntry* find_dir_entry(const DirArchive& archive, std::string_view name) noexcept;

// The same result with the error replaced by its message, for callers that report errors as text.
[[nodiscard]] std::expected<DirArchive, base::TextError> dir_archive_result_to_string(
    std::expected<DirArchive, DirArchiveError> result);

}  // namespace zk::formats
