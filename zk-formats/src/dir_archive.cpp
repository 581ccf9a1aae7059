// The DIR archive parse, the entry name rules, the name hash, lookups and the error texts.
//
// The parse walks every bucket chain once, checking each node as it is reached, and then proves
// that the nodes tile the index exactly, that non-empty payloads do not overlap and that no name
// occurs twice. The first failure ends the parse; no partial archive is ever returned.
#include "zk/formats/dir_archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"
#include "zk/base/debug_text.h"
#include "zk/base/try.h"

namespace zk::formats {
namespace {

using base::ascii_lower;
using DirKind = DirArchiveError::Kind;

constexpr std::array<std::uint8_t, 4> kSignature = {'D', 'I', 'R', 0x1A};
constexpr std::uint64_t kHeaderBytes = 12;
// The marker and the bucket heads come before the first node.
constexpr std::uint64_t kBucketHeadBytes = 4 * kDirBucketCount;
constexpr std::uint64_t kFirstNodeOffset = 4 + kBucketHeadBytes;
// A node is three u32 fields, a name of at least one byte and its zero byte, padded to 16 bytes.
constexpr std::uint64_t kNodeFieldBytes = 12;
constexpr std::uint64_t kMinNodeBytes = 16;
// The name field is searched for its zero byte this far: the longest name and its terminator.
constexpr std::uint64_t kNameFieldBytes = kMaxDirEntryNameBytes + 1;

constexpr std::string_view kArchiveBytesLabel = "archive bytes";
constexpr std::string_view kIndexBytesLabel = "index bytes";
constexpr std::string_view kEntryCountLabel = "entry count";

constexpr std::uint32_t kFingerprintBasis = 2166136261u;
constexpr std::uint32_t kFingerprintPrime = 16777619u;

std::unexpected<DirArchiveError> dir_fail(DirKind kind) {
  return std::unexpected(DirArchiveError{.kind = kind});
}

std::unexpected<DirArchiveError> dir_fail(DirKind kind, std::uint64_t value) {
  return std::unexpected(DirArchiveError{.kind = kind, .value = value});
}

DirArchiveError dir_truncated_error(const base::Truncated& truncated) {
  return DirArchiveError{.kind = DirKind::Truncated, .truncated = truncated};
}

std::unexpected<DirArchiveError> fail_limit(std::string_view label) {
  return std::unexpected(DirArchiveError{.kind = DirKind::LimitExceeded, .label = label});
}

constexpr std::uint16_t hash_step(std::uint16_t h, std::uint8_t lowered) noexcept {
  const auto rotated = static_cast<std::uint16_t>(((h << 1) | (h >> 9)) & 0x3FF);
  return static_cast<std::uint16_t>((rotated + lowered) & 0x3FF);
}

constexpr std::uint32_t fingerprint_step(std::uint32_t f, std::uint8_t lowered) noexcept {
  return (f ^ lowered) * kFingerprintPrime;
}

// Records of the earlier game's own formats carry their length at offset 4; an archive only
// passes when those lengths agree with the entry's payload length.
constexpr bool has_nested_length(FormatMagic kind) noexcept {
  return kind == FormatMagic::Dir || kind == FormatMagic::Spr || kind == FormatMagic::Img ||
         kind == FormatMagic::Lnd;
}

// The bucket and the fingerprint of a name, in one pass over its bytes.
struct NameHashes {
  std::uint16_t bucket = 0;
  std::uint32_t fingerprint = kFingerprintBasis;
};

NameHashes name_hashes(base::Bytes name) noexcept {
  NameHashes out;
  for (const std::uint8_t c : name) {
    const std::uint8_t lowered = ascii_lower(c);
    out.bucket = hash_step(out.bucket, lowered);
    out.fingerprint = fingerprint_step(out.fingerprint, lowered);
  }
  return out;
}

// Fingerprint bits that split each bucket of the lookup: enough for about one entry per group,
// at most 6 (65,536 groups for the largest archives).
constexpr std::uint32_t kMaxLookupSplitBits = 6;

std::uint32_t lookup_split_bits(std::size_t entries) noexcept {
  std::uint32_t bits = 0;
  while (bits < kMaxLookupSplitBits && (kDirBucketCount << bits) < entries) ++bits;
  return bits;
}

std::size_t lookup_group(std::uint16_t bucket, std::uint32_t fingerprint, std::uint32_t split_bits) noexcept {
  if (split_bits == 0) return bucket;
  return (std::size_t{bucket} << split_bits) | (fingerprint >> (32 - split_bits));
}

// A sort key and the position of the entry it belongs to.
struct SortKey {
  std::uint64_t key = 0;
  std::uint32_t entry = 0;
};

// Stable least-significant-digit radix sort by key, one byte per pass. A pass in which every key
// has the same byte is skipped, so keys that differ in few bytes cost few passes. This keeps the
// parse of the largest archives within a few milliseconds, where comparison sorts took several
// times as long.
void radix_sort(std::vector<SortKey>& keys, std::vector<SortKey>& scratch) {
  if (keys.size() < 2) return;
  std::array<std::array<std::uint32_t, 256>, 8> counts{};
  for (const SortKey& k : keys) {
    for (std::size_t d = 0; d < 8; ++d) ++counts[d][(k.key >> (8 * d)) & 0xFF];
  }
  scratch.resize(keys.size());
  for (std::size_t d = 0; d < 8; ++d) {
    auto& count = counts[d];
    if (count[(keys.front().key >> (8 * d)) & 0xFF] == keys.size()) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& c : count) sum += std::exchange(c, sum);
    for (const SortKey& k : keys) scratch[count[(k.key >> (8 * d)) & 0xFF]++] = k;
    keys.swap(scratch);
  }
}

// Eight bytes of `name` from `from` on, big-endian and padded with zero bytes. Names hold no zero
// bytes, so comparing keys orders names as their bytes do, a shorter name first.
std::uint64_t name_key(std::string_view name, std::size_t from) noexcept {
  std::uint64_t key = 0;
  for (std::size_t i = from; i < from + 8; ++i) {
    key = (key << 8) | (i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0u);
  }
  return key;
}

// What a byte may be in an entry name: refused, part of a component, a dot (which matters for the
// components "." and ".."), or a separator.
enum class NameByte : std::uint8_t { Refused, Plain, Dot, Separator };

constexpr std::array<NameByte, 256> kNameBytes = [] {
  std::array<NameByte, 256> table{};
  for (std::size_t c = 0x20; c <= 0x7E; ++c) table[c] = NameByte::Plain;
  for (std::size_t c = 'A'; c <= 'Z'; ++c) table[c] = NameByte::Refused;
  table['?'] = table[':'] = table['*'] = NameByte::Refused;
  table['.'] = NameByte::Dot;
  table['/'] = table['\\'] = NameByte::Separator;
  return table;
}();

// A component is refused when it is empty, "." or "..".
constexpr bool refused_component(std::size_t size, bool only_dots) noexcept {
  return size == 0 || (only_dots && size <= 2);
}

// Checks the name rules and hashes the name in the same pass. Valid names hold no upper-case
// letters, so their bytes need no lowering before they are hashed.
std::optional<NameHashes> scan_entry_name(base::Bytes name) noexcept {
  if (name.empty() || name.size() > kMaxDirEntryNameBytes) return std::nullopt;
  NameHashes out;
  std::size_t component = 0;
  bool only_dots = true;
  for (const std::uint8_t c : name) {
    switch (kNameBytes[c]) {
      case NameByte::Refused:
        return std::nullopt;
      case NameByte::Separator:
        if (refused_component(component, only_dots)) return std::nullopt;
        component = 0;
        only_dots = true;
        break;
      case NameByte::Dot:
        ++component;
        break;
      case NameByte::Plain:
        ++component;
        only_dots = false;
        break;
    }
    out.bucket = hash_step(out.bucket, c);
    out.fingerprint = fingerprint_step(out.fingerprint, c);
  }
  if (refused_component(component, only_dots)) return std::nullopt;
  return out;
}

// What the chain walk keeps of a node until the entries are built in name order.
struct NodeRecord {
  std::uint32_t node = 0;
  std::uint32_t payload_offset = 0;
  std::uint32_t payload_length = 0;
  std::uint32_t fingerprint = 0;
  std::uint16_t bucket = 0;
  std::uint8_t name_length = 0;
  FormatMagic kind = FormatMagic::Unknown;
  bool length_verified = false;
};

// The first index of a non-zero byte in `words` at or after `from`, or the size. Most of the node
// map is zero, so it is skipped eight bytes at a time.
std::size_t next_node_start(const std::vector<std::uint8_t>& words, std::size_t from) noexcept {
  std::size_t w = from;
  while (w + 8 <= words.size()) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, words.data() + w, sizeof eight);
    if (eight != 0) break;
    w += 8;
  }
  while (w < words.size() && words[w] == 0) ++w;
  return w;
}

}  // namespace

std::string DirArchiveError::debug_string() const {
  switch (kind) {
    case DirKind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case DirKind::WrongSignature:
      return "WrongSignature";
    case DirKind::LimitExceeded:
      return fmt::format("LimitExceeded({})", zk::base::quoted(label));
    case DirKind::LengthMismatch:
      return fmt::format("LengthMismatch {{ declared: {}, actual: {} }}", declared, actual);
    case DirKind::UnsupportedIndexMarker:
      return fmt::format("UnsupportedIndexMarker({})", value);
    case DirKind::InvalidIndexOffset:
      return fmt::format("InvalidIndexOffset({})", value);
    case DirKind::InvalidNodeOffset:
      return fmt::format("InvalidNodeOffset({})", value);
    case DirKind::RepeatedNode:
      return fmt::format("RepeatedNode({})", value);
    case DirKind::InvalidName:
      return fmt::format("InvalidName({})", value);
    case DirKind::WrongBucket:
      return fmt::format("WrongBucket {{ node: {}, bucket: {} }}", node, bucket);
    case DirKind::InvalidPayloadRange:
      return fmt::format("InvalidPayloadRange {{ offset: {}, length: {} }}", offset, length);
    case DirKind::NestedLengthMismatch:
      return fmt::format("NestedLengthMismatch {{ offset: {}, declared: {}, actual: {} }}", offset, declared,
                         actual);
    case DirKind::IndexOverlapOrUnexplainedBytes:
      return fmt::format("IndexOverlapOrUnexplainedBytes({})", value);
    case DirKind::PayloadOverlap:
      return fmt::format("PayloadOverlap({})", value);
    case DirKind::DuplicateName:
      return "DuplicateName";
    case DirKind::ArithmeticOverflow:
      return "ArithmeticOverflow";
    case DirKind::AllocationFailed:
      return "AllocationFailed";
  }
  return "Unknown";
}

std::string DirArchiveError::message() const {
  return fmt::format("invalid or unsupported DIR archive: {}", debug_string());
}

std::uint16_t dir_name_hash(base::Bytes name) noexcept {
  std::uint16_t h = 0;
  for (const std::uint8_t c : name) h = hash_step(h, ascii_lower(c));
  return h;
}

std::uint16_t dir_name_hash(std::string_view name) noexcept {
  return dir_name_hash(base::text_bytes(name));
}

bool check_entry_name(base::Bytes name) noexcept {
  return scan_entry_name(name).has_value();
}

bool check_entry_name(std::string_view name) noexcept {
  return check_entry_name(base::text_bytes(name));
}

void DirArchive::build_lookup() {
  std::vector<std::uint32_t> fingerprints(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i)
    fingerprints[i] = name_hashes(base::text_bytes(entries_[i].name)).fingerprint;
  build_lookup(fingerprints);
}

void DirArchive::build_lookup(std::span<const std::uint32_t> fingerprints) {
  split_bits_ = lookup_split_bits(entries_.size());
  const std::size_t groups = kDirBucketCount << split_bits_;
  group_begin_.assign(groups + 1, 0);
  slots_.resize(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    ++group_begin_[lookup_group(entries_[i].bucket, fingerprints[i], split_bits_) + 1];
  }
  for (std::size_t g = 0; g < groups; ++g) group_begin_[g + 1] += group_begin_[g];
  // Stored names are distinct and hold no upper-case letters, so at most one entry matches any
  // wanted name and the order within a group cannot change a lookup's result.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::size_t group = lookup_group(entries_[i].bucket, fingerprints[i], split_bits_);
    slots_[group_begin_[group + 1] - 1] = {static_cast<std::uint32_t>(i), fingerprints[i]};
    --group_begin_[group + 1];
  }
  // Filling from each group's end moved every boundary down to the start of its own group; shift
  // them back so that entry g + 1 again marks the end of group g.
  std::rotate(group_begin_.begin(), group_begin_.begin() + 1, group_begin_.end());
  group_begin_.back() = static_cast<std::uint32_t>(entries_.size());
}

std::expected<DirArchive, DirArchiveError> parse_dir_archive(base::Bytes bytes) {
  if (bytes.size() > kMaxDirArchiveBytes) return fail_limit(kArchiveBytesLabel);

  base::ByteReader header(bytes);
  const auto signature = ZK_TRY_WITH(header.take(kSignature.size()), dir_truncated_error);
  if (!std::equal(signature.begin(), signature.end(), kSignature.begin()))
    return dir_fail(DirKind::WrongSignature);
  const auto declared = ZK_TRY_WITH(header.read_u32_le(), dir_truncated_error);
  const auto index_offset = ZK_TRY_WITH(header.read_u32_le(), dir_truncated_error);

  if (declared != bytes.size()) {
    return std::unexpected(
        DirArchiveError{.kind = DirKind::LengthMismatch, .declared = declared, .actual = bytes.size()});
  }
  if (index_offset < kHeaderBytes || index_offset > bytes.size()) {
    return dir_fail(DirKind::InvalidIndexOffset, index_offset);
  }
  const base::Bytes index = bytes.subspan(index_offset);
  const std::uint64_t index_size = index.size();
  if (index_size > kMaxDirIndexBytes) return fail_limit(kIndexBytesLabel);

  base::ByteReader index_reader(index);
  const auto marker = ZK_TRY_WITH(index_reader.read_u32_le(), dir_truncated_error);
  if (marker != kDirIndexMarker) return dir_fail(DirKind::UnsupportedIndexMarker, marker);
  const auto heads = ZK_TRY_WITH(index_reader.take(kBucketHeadBytes), dir_truncated_error);
  if (index_size % 4 != 0) return dir_fail(DirKind::IndexOverlapOrUnexplainedBytes, index_size);

  // Every node takes at least 16 bytes, so this many is exactly as many as fit.
  const std::uint64_t node_limit =
      std::min<std::uint64_t>((index_size - kFirstNodeOffset) / kMinNodeBytes, kMaxDirEntries);

  // One byte per index word: zero where no node starts, otherwise the size of the node that starts
  // there in words (at most 67), which lets the tiling check run without sorting the nodes.
  std::vector<std::uint8_t> node_words;
  std::vector<NodeRecord> records;
  try {
    node_words.assign(index_size / 4, 0);
    records.reserve(node_limit);
  } catch (const std::bad_alloc&) {
    return dir_fail(DirKind::AllocationFailed);
  }

  for (std::uint16_t bucket = 0; bucket < kDirBucketCount; ++bucket) {
    std::uint64_t node = base::read_u32_le(heads, 4u * bucket);
    while (node != 0) {
      if (node < kFirstNodeOffset || node % 4 != 0 || node >= index_size) {
        return dir_fail(DirKind::InvalidNodeOffset, node);
      }
      std::uint8_t& word = node_words[node / 4];
      if (word != 0) return dir_fail(DirKind::RepeatedNode, node);
      word = 1;
      if (records.size() == node_limit) return fail_limit(kEntryCountLabel);

      base::ByteReader fields(index.subspan(node));
      const auto next = ZK_TRY_WITH(fields.read_u32_le(), dir_truncated_error);
      const auto payload_offset = ZK_TRY_WITH(fields.read_u32_le(), dir_truncated_error);
      const auto payload_length = ZK_TRY_WITH(fields.read_u32_le(), dir_truncated_error);

      const std::uint64_t name_start = node + kNodeFieldBytes;
      if (name_start >= index_size) return dir_fail(DirKind::InvalidName, node);
      const base::Bytes name_field =
          index.subspan(name_start, std::min(kNameFieldBytes, index_size - name_start));
      const auto zero = std::find(name_field.begin(), name_field.end(), std::uint8_t{0});
      if (zero == name_field.end()) return dir_fail(DirKind::InvalidName, node);
      const base::Bytes name = name_field.first(static_cast<std::size_t>(zero - name_field.begin()));
      // The name rules admit printable ASCII only, so a name that passes them is also UTF-8.
      const auto hashes = scan_entry_name(name);
      if (!hashes) return dir_fail(DirKind::InvalidName, node);
      if (hashes->bucket != bucket) {
        return std::unexpected(DirArchiveError{.kind = DirKind::WrongBucket, .node = node, .bucket = bucket});
      }
      const std::uint64_t padded_end = (node + name.size() + kMinNodeBytes) & ~std::uint64_t{3};
      if (padded_end > index_size) return dir_fail(DirKind::InvalidName, node);

      if (payload_offset < kHeaderBytes ||
          std::uint64_t{payload_offset} + payload_length > std::uint64_t{index_offset}) {
        return std::unexpected(DirArchiveError{
            .kind = DirKind::InvalidPayloadRange, .offset = payload_offset, .length = payload_length});
      }
      const base::Bytes payload = bytes.subspan(payload_offset, payload_length);
      const FormatMagic kind = classify_format_magic(payload);
      bool length_verified = false;
      if (has_nested_length(kind)) {
        // Every such kind needs four magic bytes, so the payload holds at least four.
        base::ByteReader nested(payload.subspan(4));
        const auto own_length = ZK_TRY_WITH(nested.read_u32_le(), dir_truncated_error);
        if (own_length != payload_length) {
          return std::unexpected(DirArchiveError{.kind = DirKind::NestedLengthMismatch,
                                                 .declared = own_length,
                                                 .actual = payload_length,
                                                 .offset = payload_offset});
        }
        length_verified = true;
      }

      word = static_cast<std::uint8_t>((padded_end - node) / 4);
      records.push_back(NodeRecord{
          .node = static_cast<std::uint32_t>(node),
          .payload_offset = payload_offset,
          .payload_length = payload_length,
          .fingerprint = hashes->fingerprint,
          .bucket = bucket,
          .name_length = static_cast<std::uint8_t>(name.size()),
          .kind = kind,
          .length_verified = length_verified,
      });
      node = next;
    }
  }

  // The nodes in offset order must follow one another from the first node offset to the index end.
  // Walking the node map upwards visits them in exactly that order.
  std::uint64_t running_end = kFirstNodeOffset;
  for (std::size_t w = next_node_start(node_words, kFirstNodeOffset / 4); w < node_words.size();
       w = next_node_start(node_words, w + 1)) {
    const std::uint64_t start = std::uint64_t{w} * 4;
    if (start != running_end) return dir_fail(DirKind::IndexOverlapOrUnexplainedBytes, start);
    running_end = start + 4u * node_words[w];
  }
  if (running_end != index_size) return dir_fail(DirKind::IndexOverlapOrUnexplainedBytes, running_end);

  const std::size_t count = records.size();
  DirArchive archive;
  std::vector<SortKey> keys;
  std::vector<SortKey> scratch;
  std::vector<std::uint32_t> fingerprints;
  try {
    keys.reserve(count);
    scratch.reserve(count);
    archive.entries_.reserve(count);
    fingerprints.reserve(count);
    // Reserved here so that building the lookup below cannot dir_fail.
    archive.group_begin_.reserve((kDirBucketCount << lookup_split_bits(count)) + 1);
    archive.slots_.reserve(count);
  } catch (const std::bad_alloc&) {
    return dir_fail(DirKind::AllocationFailed);
  }

  // Non-empty payloads in offset order may touch but not overlap; the gaps are counted. Offsets
  // of two non-empty payloads never tie without overlapping, so the order of ties does not matter.
  for (const NodeRecord& record : records) {
    if (record.payload_length != 0) {
      keys.push_back({(std::uint64_t{record.payload_offset} << 32) | record.payload_length, 0});
    }
  }
  radix_sort(keys, scratch);
  std::uint64_t covered_end = kHeaderBytes;
  std::uint64_t uncovered = 0;
  for (const SortKey& span : keys) {
    const std::uint64_t start = span.key >> 32;
    if (start < covered_end) return dir_fail(DirKind::PayloadOverlap, start);
    uncovered += start - covered_end;
    covered_end = start + (span.key & 0xFFFF'FFFFu);
  }
  uncovered += index_offset - covered_end;

  // Names in byte order. The radix sort orders them by the eight bytes that follow the prefix all
  // names share; names that agree in those bytes are then ordered by the rest.
  const auto name_of = [&](std::size_t i) {
    return base::bytes_text(index.subspan(records[i].node + kNodeFieldBytes, records[i].name_length));
  };
  std::size_t common = count == 0 ? 0 : records.front().name_length;
  for (std::size_t i = 1; i < count && common != 0; ++i) {
    const std::string_view first = name_of(0).substr(0, common);
    const std::string_view name = name_of(i);
    common = static_cast<std::size_t>(
        std::mismatch(first.begin(), first.end(), name.begin(), name.end()).first - first.begin());
  }
  keys.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    keys[i] = {name_key(name_of(i), common), static_cast<std::uint32_t>(i)};
  radix_sort(keys, scratch);
  const auto rest = [&](const SortKey& k) {
    const std::string_view name = name_of(k.entry);
    return name.substr(std::min(name.size(), common + 8));
  };
  for (auto run = keys.begin(); run != keys.end();) {
    const auto run_end =
        std::find_if(run + 1, keys.end(), [&](const SortKey& k) { return k.key != run->key; });
    if (run_end - run > 1) {
      std::sort(run, run_end, [&](const SortKey& a, const SortKey& b) { return rest(a) < rest(b); });
      const auto same = [&](const SortKey& a, const SortKey& b) { return rest(a) == rest(b); };
      if (std::adjacent_find(run, run_end, same) != run_end) return dir_fail(DirKind::DuplicateName);
    }
    run = run_end;
  }

  for (const SortKey& k : keys) {
    const NodeRecord& record = records[k.entry];
    const std::uint64_t name_end = record.node + kNodeFieldBytes + record.name_length + 1;
    archive.entries_.push_back(DirEntry{
        .name = name_of(k.entry),
        .payload = bytes.subspan(record.payload_offset, record.payload_length),
        .payload_offset = record.payload_offset,
        .payload_length = record.payload_length,
        .node_offset = record.node,
        .name_end = name_end,
        .padding = 4u * node_words[record.node / 4] - (name_end - record.node),
        .bucket = record.bucket,
        .kind = record.kind,
        .length_verified = record.length_verified,
    });
    fingerprints.push_back(record.fingerprint);
  }
  archive.index_ = index;
  archive.index_offset_ = index_offset;
  archive.uncovered_ = uncovered;
  archive.marker_ = marker;
  archive.build_lookup(fingerprints);
  return archive;
}

const DirEntry* find_dir_entry(const DirArchive& archive, base::Bytes name) noexcept {
  // Stored names are at most 255 bytes and never empty; the empty name hashes to 0 and matches
  // nothing.
  if (name.empty() || name.size() > kMaxDirEntryNameBytes) return nullptr;
  if (archive.group_begin_.empty()) return nullptr;
  const NameHashes wanted = name_hashes(name);
  const std::size_t group = lookup_group(wanted.bucket, wanted.fingerprint, archive.split_bits_);
  const std::uint32_t end = archive.group_begin_[group + 1];
  for (std::uint32_t s = archive.group_begin_[group]; s < end; ++s) {
    const DirArchive::LookupSlot slot = archive.slots_[s];
    if (slot.fingerprint != wanted.fingerprint) continue;
    const DirEntry& entry = archive.entries_[slot.entry];
    if (entry.name.size() != name.size()) continue;
    // Stored names hold no upper-case letters, so lowering the wanted name is the whole
    // case-insensitive comparison.
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same = ascii_lower(name[i]) == static_cast<std::uint8_t>(entry.name[i]);
    }
    if (same) return &entry;
  }
  return nullptr;
}

const DirEntry* find_dir_entry(const DirArchive& archive, std::string_view name) noexcept {
  return find_dir_entry(archive, base::text_bytes(name));
}

std::expected<DirArchive, base::TextError> dir_archive_result_to_string(
    std::expected<DirArchive, DirArchiveError> result) {
  return ZK_TRY_WITH(std::move(result),
                     [](const DirArchiveError& e) { return base::TextError(e.message()); });
}

}  // namespace zk::formats
