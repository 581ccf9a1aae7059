/*
 * Writes replays to bytes, reads them back, and collects them in memory while a match is recorded.
 * A file is a 100-byte header, then length-prefixed command records, then snapshot records, with
 * integers in little-endian order. Reading makes two passes: the first checks the structure
 * without storing records, and the second allocates and fills them. The same ordering and size
 * rules apply in validate_replay, in the reader and in the recorder, so a change to one has to be
 * carried to the others. Failures come back as a ReplayError, including failed reservations of
 * memory.
 */
#include "zk/replay/replay_file.h"

#include <fmt/core.h>
#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "replay_bytes.h"

namespace zk::replay {
namespace {

// The two weights are used for the memory estimate and not for the file size. A command is weighed
// at 64 although its record takes 30 to 54 bytes, so the estimate is never below the encoded size.
constexpr std::uint64_t kCommandWeight = 64;
constexpr std::uint64_t kSnapshotWeight = 32;
constexpr std::uint64_t kCommandMinRecord = 30;  // 4-byte length + 26-byte smallest body
// An 8-byte tick and a 4-byte length come before the snapshot's own bytes.
constexpr std::uint64_t kSnapshotRecordFixed = 12;
constexpr std::uint64_t kOrdinalBytes = 8;
// Offsets within a command body: tick, receipt and epoch take 8 bytes each, so the ordinal flag is
// at 24. The optional ordinal starts at 25, and the input record follows at 25 or, after an
// ordinal, at 33.
constexpr std::size_t kFlagOffset = 24;
constexpr std::size_t kOrdinalOffset = 25;

// Gives no value when the sum does not fit in 64 bits, so that a wrapped, small number can never
// slip under a limit.
std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

std::unexpected<ReplayError> fail(ReplayErrorKind kind, std::uint64_t first = 0, std::uint64_t second = 0) {
  return std::unexpected(ReplayError{kind, first, second});
}

using detail::append_le;
using detail::load_le;

// The memory estimate: 100 + 64 per command + 32 per snapshot + the snapshot bytes.
std::optional<std::uint64_t> replay_memory_estimate(std::uint64_t commands, std::uint64_t snapshots,
                                                    std::uint64_t snapshot_bytes) noexcept {
  // For 10 commands and 2 snapshots holding 500 bytes in total, the estimate is 100 + 640 + 64 +
  // 500 = 1304. An overflow at any step gives no value.
  const std::optional<std::uint64_t> c = checked_mul(commands, kCommandWeight);
  const std::optional<std::uint64_t> s = checked_mul(snapshots, kSnapshotWeight);
  if (!c || !s) return std::nullopt;
  std::optional<std::uint64_t> sum = checked_add(kReplayHeaderBytes, *c);
  if (sum) sum = checked_add(*sum, *s);
  if (sum) sum = checked_add(*sum, snapshot_bytes);
  return sum;
}

// Adds the rest of the input record to the minimum, which already counts the one-byte tag; hence
// the minus one. A press with an ordinal takes 30 + 2 - 1 + 8 = 39 bytes. The kind must be known:
// an unknown one has size 0 and would come out a byte short.
std::uint64_t command_record_bytes(const ReplayCommand& command) noexcept {
  return kCommandMinRecord + recorded_input_size(command.input) - 1 +
         (command.input_ordinal ? kOrdinalBytes : 0);
}

// Receipts must strictly rise, while ticks may repeat, so several commands can share a tick.
// Receipts 4 and 5 on tick 9 are in order; receipt 5 twice is not.
std::expected<void, ReplayError> check_command_order(const ReplayCommand& previous,
                                                     const ReplayCommand& next) {
  if (next.receipt <= previous.receipt)
    return fail(ReplayErrorKind::kReceiptOrder, previous.receipt, next.receipt);
  if (next.tick < previous.tick) return fail(ReplayErrorKind::kTickOrder, previous.tick, next.tick);
  return {};
}

// Holds the memory estimate to the same bound as the file size. An estimate too large to compute
// is reported as an overflow, not as a limit.
std::expected<void, ReplayError> check_estimate(std::uint64_t commands, std::uint64_t snapshots,
                                                std::uint64_t snapshot_bytes, const ReplayLimits& limits) {
  const std::optional<std::uint64_t> estimate = replay_memory_estimate(commands, snapshots, snapshot_bytes);
  if (!estimate) return fail(ReplayErrorKind::kOverflow);
  if (*estimate > limits.max_total_bytes)
    return fail(ReplayErrorKind::kLimit, *estimate, limits.max_total_bytes);
  return {};
}

// The payload of a tag: the kind it stands for and what follows the tag.
enum class Payload : std::uint8_t { kNone, kByte, kWord, kFourWords, kPoint };
// The position of an entry in the table below is part of the file format: tag 4 means kind 3 and
// tag 12 means kind 4. Moving or inserting entries would change what existing files say, so a new
// kind can only go at the end.
struct TagEntry {
  std::uint8_t kind;
  Payload payload;
};
// Indexed by tag − 1; tags are not kind numbers.
constexpr std::array<TagEntry, 23> kTags{{
    {0, Payload::kByte},   {1, Payload::kByte},  {2, Payload::kNone},  {3, Payload::kWord},
    {7, Payload::kNone},   {8, Payload::kNone},  {9, Payload::kNone},  {11, Payload::kNone},
    {12, Payload::kNone},  {13, Payload::kByte}, {14, Payload::kNone}, {4, Payload::kFourWords},
    {5, Payload::kWord},   {6, Payload::kWord},  {10, Payload::kByte}, {15, Payload::kNone},
    {20, Payload::kPoint}, {16, Payload::kNone}, {17, Payload::kNone}, {18, Payload::kNone},
    {19, Payload::kByte},  {21, Payload::kByte}, {22, Payload::kByte},
}};

// Searches the table, since tags do not follow the order of kinds. Kind 4 sits at index 11 and
// yields tag 12; a kind above 22 yields nothing.
std::optional<std::uint8_t> tag_of_kind(std::uint8_t kind) noexcept {
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    if (kTags[i].kind == kind) return static_cast<std::uint8_t>(i + 1);
  }
  return std::nullopt;
}

// Whether a byte value is one the kind accepts; the error when it is not.
std::expected<void, ReplayError> check_byte_value(std::uint8_t kind, std::uint8_t value) {
  switch (kind) {
    case 0:
    case 1:
      if (value > 13) return fail(ReplayErrorKind::kInvalidTag, value);
      return {};
    case 10:
    case 13:
      if (value > 1) return fail(ReplayErrorKind::kInvalidBoolean, value);
      return {};
    case 19:
      if (value > 22) return fail(ReplayErrorKind::kInvalidTag, value);
      return {};
    case 21:
      if (value < 1 || value > 7) return fail(ReplayErrorKind::kInvalidTag, value);
      return {};
    case 22:
      // Besides 0 and 1 this kind has one more value, 0xFF, so a plain upper bound would not do.
      if (value != 0xFF && value > 1) return fail(ReplayErrorKind::kInvalidTag, value);
      return {};
    default:
      return {};
  }
}

}  // namespace

// What first and second hold depends on the kind: an offset and a width for a truncation, the
// actual and the allowed amount for a limit, the earlier and the later value for an order error.
// Doubled braces in the formats print as single ones, as in "Limit { actual: 9, maximum: 8 }".
std::string ReplayError::text() const {
  std::string out(kReplayErrorPrefix);
  switch (kind) {
    case ReplayErrorKind::kMagic:
      return out + "Magic";
    case ReplayErrorKind::kVersion:
      return out + fmt::format("Version({})", first);
    case ReplayErrorKind::kTickRate:
      return out + fmt::format("TickRate({})", first);
    case ReplayErrorKind::kIncompatibleHeader:
      return out + "IncompatibleHeader";
    case ReplayErrorKind::kTruncated:
      return out + fmt::format("Truncated {{ offset: {}, requested: {} }}", first, second);
    case ReplayErrorKind::kLimit:
      return out + fmt::format("Limit {{ actual: {}, maximum: {} }}", first, second);
    case ReplayErrorKind::kOverflow:
      return out + "Overflow";
    case ReplayErrorKind::kAllocation:
      return out + "Allocation";
    case ReplayErrorKind::kTrailingData:
      return out + "TrailingData";
    case ReplayErrorKind::kCountLength:
      return out + "CountLength";
    case ReplayErrorKind::kInvalidTag:
      return out + fmt::format("InvalidTag({})", first);
    case ReplayErrorKind::kInvalidBoolean:
      return out + fmt::format("InvalidBoolean({})", first);
    case ReplayErrorKind::kReceiptOrder:
      return out + fmt::format("ReceiptOrder {{ previous: {}, actual: {} }}", first, second);
    case ReplayErrorKind::kTickOrder:
      return out + fmt::format("TickOrder {{ previous: {}, actual: {} }}", first, second);
  }
  return out;
}

ReplayError replay_truncated(std::uint64_t offset, std::uint64_t requested) noexcept {
  return ReplayError{ReplayErrorKind::kTruncated, offset, requested};
}

ReplayError replay_limit(std::uint64_t actual, std::uint64_t maximum) noexcept {
  return ReplayError{ReplayErrorKind::kLimit, actual, maximum};
}

// A caller may tighten the limits but not raise them past the fixed ceilings. The first bound that
// is too high is the one reported.
std::expected<void, ReplayError> check_replay_limits(const ReplayLimits& limits) noexcept {
  const std::array<std::pair<std::uint64_t, std::uint64_t>, 4> bounds{{
      {limits.max_total_bytes, kReplayCeilings.max_total_bytes},
      {limits.max_commands, kReplayCeilings.max_commands},
      {limits.max_snapshots, kReplayCeilings.max_snapshots},
      {limits.max_snapshot_bytes, kReplayCeilings.max_snapshot_bytes},
  }};
  for (const auto& [bound, ceiling] : bounds) {
    if (bound > ceiling) return std::unexpected(replay_limit(bound, ceiling));
  }
  return {};
}

// The size includes the tag, and 0 means the kind has none. It must agree with what
// encode_recorded_input writes, because file sizes are computed from it before anything is
// encoded. Only the kind and the point's presence are looked at, so a nonzero size does not mean
// that the values are valid.
std::size_t recorded_input_size(const RecordedInput& input) noexcept {
  const std::optional<std::uint8_t> tag = tag_of_kind(input.kind);
  if (!tag) return 0;
  switch (kTags[*tag - 1].payload) {
    case Payload::kNone:
      return 1;
    case Payload::kByte:
      return 2;
    case Payload::kWord:
      return 5;
    case Payload::kFourWords:
      return 17;
    case Payload::kPoint:
      // A present point takes a tag, a presence byte and two 4-byte words, 10 bytes in all; an
      // absent one stops after the presence byte.
      return input.words[0] == 1 ? 10 : 2;
  }
  return 0;
}

// Reads one input from the front of the cursor and moves the cursor past it only on success.
// Callers therefore test for an empty cursor afterwards to find leftover bytes. The base is added
// to the offsets in truncation errors and has no other effect.
std::expected<RecordedInput, ReplayError> decode_recorded_input(std::span<const std::uint8_t>& cursor,
                                                                std::uint64_t base) {
  if (cursor.empty()) return std::unexpected(replay_truncated(base, 1));
  const std::uint8_t tag = cursor[0];
  // Tag 0 is refused along with those above 23, as the lookup subtracts one from the tag.
  if (tag == 0 || tag > kTags.size()) return fail(ReplayErrorKind::kInvalidTag, tag);
  const TagEntry entry = kTags[tag - 1];
  RecordedInput input;
  input.kind = entry.kind;
  std::size_t at = 1;
  // Must be called before each read, because load_le does no bounds check. The subtraction cannot
  // wrap, since the position only advances over bytes already found present.
  const auto need = [&](std::size_t width) -> std::expected<void, ReplayError> {
    if (cursor.size() - at < width) return std::unexpected(replay_truncated(base + at, width));
    return {};
  };
  switch (entry.payload) {
    case Payload::kNone:
      break;
    case Payload::kByte: {
      if (auto present = need(1); !present) return std::unexpected(present.error());
      input.value = cursor[at++];
      if (auto valid = check_byte_value(input.kind, input.value); !valid)
        return std::unexpected(valid.error());
      break;
    }
    case Payload::kWord: {
      if (auto present = need(4); !present) return std::unexpected(present.error());
      input.words[0] = static_cast<std::uint32_t>(load_le(cursor, at, 4));
      at += 4;
      break;
    }
    case Payload::kFourWords: {
      // The presence of each word is checked separately, so the error names the exact word
      // missing. With a base of 0 the words start at 1, 5, 9 and 13, and a record cut after two of
      // them reports offset 9.
      for (std::uint32_t& word : input.words) {
        if (auto present = need(4); !present) return std::unexpected(present.error());
        word = static_cast<std::uint32_t>(load_le(cursor, at, 4));
        at += 4;
      }
      break;
    }
    case Payload::kPoint: {
      if (auto present = need(1); !present) return std::unexpected(present.error());
      const std::uint8_t presence = cursor[at++];
      // Refused before any word is read, so a presence byte of 2 gives a boolean error even if the
      // record ends there.
      if (presence > 1) return fail(ReplayErrorKind::kInvalidBoolean, presence);
      input.words[0] = presence;
      if (presence == 1) {
        for (std::size_t i = 1; i <= 2; ++i) {
          if (auto present = need(4); !present) return std::unexpected(present.error());
          input.words[i] = static_cast<std::uint32_t>(load_le(cursor, at, 4));
          at += 4;
        }
      }
      break;
    }
  }
  cursor = cursor.subspan(at);
  return input;
}

// Builds the record and then decodes it again, so a record is returned only if the reader would
// accept it. This spares the writer a second copy of the value rules.
std::expected<std::vector<std::uint8_t>, ReplayError> encode_recorded_input(const RecordedInput& input) {
  const std::optional<std::uint8_t> tag = tag_of_kind(input.kind);
  if (!tag) return fail(ReplayErrorKind::kInvalidTag, input.kind);
  std::vector<std::uint8_t> record;
  try {
    // Room is taken up front, so that running out of memory is reported as an error.
    record.reserve(kMaxInputRecordBytes);
  } catch (const std::bad_alloc&) {
    return fail(ReplayErrorKind::kAllocation);
  }
  record.push_back(*tag);
  switch (kTags[*tag - 1].payload) {
    case Payload::kNone:
      break;
    case Payload::kByte:
      record.push_back(input.value);
      break;
    case Payload::kWord:
      append_le(record, input.words[0], 4);
      break;
    case Payload::kFourWords:
      for (const std::uint32_t word : input.words) append_le(record, word, 4);
      break;
    // The presence word is capped at 0xFF before it is narrowed. Without the cap, 256 would become
    // 0 and pass for an absent point.
    case Payload::kPoint:
      // A presence word other than 0 or 1 is written as it is, so that the decoder refuses it.
      record.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(input.words[0], 0xFF)));
      if (input.words[0] == 1) {
        append_le(record, input.words[1], 4);
        append_le(record, input.words[2], 4);
      }
      break;
  }
  if (record.size() > kMaxInputRecordBytes)
    return fail(ReplayErrorKind::kLimit, record.size(), kMaxInputRecordBytes);
  std::span<const std::uint8_t> cursor(record);
  if (auto decoded = decode_recorded_input(cursor); !decoded) return std::unexpected(decoded.error());
  // Leftover bytes would mean that the writing and reading sides disagree about the payload's
  // length.
  if (!cursor.empty()) return fail(ReplayErrorKind::kTrailingData);
  return record;
}

// Adds up the size from the record lengths alone, without encoding. It counts the header, each
// command record and each snapshot with its 12 fixed bytes.
std::expected<std::uint64_t, ReplayError> encoded_replay_size(const Replay& replay) noexcept {
  std::uint64_t size = kReplayHeaderBytes;
  for (const ReplayCommand& command : replay.commands) {
    const std::optional<std::uint64_t> next = checked_add(size, command_record_bytes(command));
    if (!next) return fail(ReplayErrorKind::kOverflow);
    size = *next;
  }
  for (const ReplaySnapshot& snapshot : replay.snapshots) {
    std::optional<std::uint64_t> next = checked_add(size, kSnapshotRecordFixed);
    if (next) next = checked_add(*next, snapshot.bytes.size());
    if (!next) return fail(ReplayErrorKind::kOverflow);
    size = *next;
  }
  return size;
}

// Runs the cheap count checks first, then walks the snapshots, then the commands, and last
// compares the totals. The values inside the inputs are not looked at; those are checked by
// encode_recorded_input.
std::expected<void, ReplayError> validate_replay(const Replay& replay, const ReplayLimits& limits) {
  if (auto checked = check_replay_limits(limits); !checked) return checked;
  if (replay.commands.size() > limits.max_commands) {
    return fail(ReplayErrorKind::kLimit, replay.commands.size(), limits.max_commands);
  }
  if (replay.snapshots.size() > limits.max_snapshots) {
    return fail(ReplayErrorKind::kLimit, replay.snapshots.size(), limits.max_snapshots);
  }
  std::uint64_t running = 0;
  std::uint64_t snapshot_bytes = 0;
  for (std::size_t i = 0; i < replay.snapshots.size(); ++i) {
    const ReplaySnapshot& snapshot = replay.snapshots[i];
    if (snapshot.bytes.size() > limits.max_snapshot_bytes) {
      return fail(ReplayErrorKind::kLimit, snapshot.bytes.size(), limits.max_snapshot_bytes);
    }
    // Adding 12 to the length cannot overflow, because the length has just been held to its limit.
    std::optional<std::uint64_t> next = checked_add(running, kSnapshotRecordFixed + snapshot.bytes.size());
    if (!next) return fail(ReplayErrorKind::kOverflow);
    running = *next;
    // This total leaves out the header and the commands, so it only stops an oversized set of
    // snapshots early. The full size is compared further down.
    if (running > limits.max_total_bytes)
      return fail(ReplayErrorKind::kLimit, running, limits.max_total_bytes);
    // Snapshot ticks must strictly rise, unlike command ticks. prune_snapshots relies on this
    // order for its binary search.
    if (i > 0 && snapshot.tick <= replay.snapshots[i - 1].tick) {
      return fail(ReplayErrorKind::kTickOrder, replay.snapshots[i - 1].tick, snapshot.tick);
    }
    // A plain addition is enough here: this sum is never above the running total, which has
    // already passed its limit.
    snapshot_bytes += snapshot.bytes.size();
  }
  for (std::size_t i = 1; i < replay.commands.size(); ++i) {
    if (auto ordered = check_command_order(replay.commands[i - 1], replay.commands[i]); !ordered)
      return ordered;
  }
  const std::expected<std::uint64_t, ReplayError> size = encoded_replay_size(replay);
  if (!size) return std::unexpected(size.error());
  if (*size > limits.max_total_bytes) return fail(ReplayErrorKind::kLimit, *size, limits.max_total_bytes);
  return check_estimate(replay.commands.size(), replay.snapshots.size(), snapshot_bytes, limits);
}

// Validates first, then writes the fields in the order and widths that read_replay expects at its
// fixed offsets. An input with a bad value is found only when its record is encoded, and the
// partly filled output is then dropped.
std::expected<std::vector<std::uint8_t>, ReplayError> write_replay(const Replay& replay,
                                                                   const ReplayLimits& limits) {
  if (auto valid = validate_replay(replay, limits); !valid) return std::unexpected(valid.error());
  const std::expected<std::uint64_t, ReplayError> size = encoded_replay_size(replay);
  if (!size) return std::unexpected(size.error());
  constexpr std::uint64_t kCountMax = std::numeric_limits<std::uint32_t>::max();
  // Both counts are stored in 4 bytes, so a larger number would be cut short without this test.
  if (replay.commands.size() > kCountMax || replay.snapshots.size() > kCountMax) {
    return fail(ReplayErrorKind::kOverflow);
  }
  std::vector<std::uint8_t> out;
  try {
    // The exact size is known, so the buffer is taken once and does not grow during the appends.
    out.reserve(*size);
  } catch (const std::bad_alloc&) {
    return fail(ReplayErrorKind::kAllocation);
  }
  out.insert(out.end(), kReplayMagic.begin(), kReplayMagic.end());
  append_le(out, kReplayFormatVersion, 2);
  append_le(out, kReplayTickRate, 2);
  append_le(out, replay.header.profile, 8);
  append_le(out, replay.header.seed, 4);
  out.insert(out.end(), replay.header.configuration_digest.begin(), replay.header.configuration_digest.end());
  out.insert(out.end(), replay.header.resources_digest.begin(), replay.header.resources_digest.end());
  append_le(out, replay.header.schema_version, 4);
  append_le(out, replay.commands.size(), 4);
  append_le(out, replay.snapshots.size(), 4);
  for (const ReplayCommand& command : replay.commands) {
    std::expected<std::vector<std::uint8_t>, ReplayError> record = encode_recorded_input(command.input);
    if (!record) return std::unexpected(record.error());
    // The stored length leaves out its own 4 bytes. A press with an ordinal has a body of 25 + 8 +
    // 2 = 35.
    const std::uint64_t body = kOrdinalOffset + (command.input_ordinal ? kOrdinalBytes : 0) + record->size();
    append_le(out, body, 4);
    append_le(out, command.tick, 8);
    append_le(out, command.receipt, 8);
    append_le(out, command.epoch, 8);
    out.push_back(command.input_ordinal ? 1 : 0);
    if (command.input_ordinal) append_le(out, *command.input_ordinal, 8);
    out.insert(out.end(), record->begin(), record->end());
  }
  for (const ReplaySnapshot& snapshot : replay.snapshots) {
    // The length field is also 4 bytes wide.
    if (snapshot.bytes.size() > kCountMax) return fail(ReplayErrorKind::kOverflow);
    append_le(out, snapshot.tick, 8);
    append_le(out, snapshot.bytes.size(), 4);
    out.insert(out.end(), snapshot.bytes.begin(), snapshot.bytes.end());
  }
  return out;
}

// Accepts a file only if its header equals the expected one, its records fill it exactly and its
// totals stay within the limits. Claimed counts and lengths are compared with the bytes at hand
// before memory is reserved for them, so a short file with huge counts costs nothing.
std::expected<Replay, ReplayError> read_replay(std::span<const std::uint8_t> bytes,
                                               const ReplayHeader& expected, const ReplayLimits& limits) {
  if (auto checked = check_replay_limits(limits); !checked) return std::unexpected(checked.error());
  const std::uint64_t length = bytes.size();
  if (length > limits.max_total_bytes) return fail(ReplayErrorKind::kLimit, length, limits.max_total_bytes);

  // The header, each field checked for presence before use, in file order.
  const auto present = [&](std::uint64_t offset, std::uint64_t width) -> std::expected<void, ReplayError> {
    if (length < offset + width) return std::unexpected(replay_truncated(offset, width));
    return {};
  };
  if (auto p = present(0, 8); !p) return std::unexpected(p.error());
  if (!std::equal(kReplayMagic.begin(), kReplayMagic.end(), bytes.begin()))
    return fail(ReplayErrorKind::kMagic);
  if (auto p = present(8, 2); !p) return std::unexpected(p.error());
  // Version and tick rate are judged as soon as they are present, so a file of another version
  // gets that error even when the rest of its header is cut off.
  if (const std::uint64_t version = load_le(bytes, 8, 2); version != kReplayFormatVersion) {
    return fail(ReplayErrorKind::kVersion, version);
  }
  if (auto p = present(10, 2); !p) return std::unexpected(p.error());
  if (const std::uint64_t rate = load_le(bytes, 10, 2); rate != kReplayTickRate) {
    return fail(ReplayErrorKind::kTickRate, rate);
  }
  // The profile, seed, two digests and schema version fill bytes 12 to 91 without gaps.
  for (const auto& [offset, width] :
       {std::pair<std::uint64_t, std::uint64_t>{12, 8}, {20, 4}, {24, 32}, {56, 32}, {88, 4}}) {
    if (auto p = present(offset, width); !p) return std::unexpected(p.error());
  }
  ReplayHeader header;
  header.profile = load_le(bytes, 12, 8);
  header.seed = static_cast<std::uint32_t>(load_le(bytes, 20, 4));
  std::copy_n(bytes.begin() + 24, 32, header.configuration_digest.begin());
  std::copy_n(bytes.begin() + 56, 32, header.resources_digest.begin());
  header.schema_version = static_cast<std::uint32_t>(load_le(bytes, 88, 4));
  // Compared before the counts are read, so a replay made for another setup is refused as
  // incompatible and not for some later detail.
  if (!(header == expected)) return fail(ReplayErrorKind::kIncompatibleHeader);

  if (auto p = present(92, 4); !p) return std::unexpected(p.error());
  // With this the whole 100-byte header is known to be present, which the subtraction and the
  // subspan below depend on.
  if (auto p = present(96, 4); !p) return std::unexpected(p.error());
  const std::uint64_t command_count = load_le(bytes, 92, 4);
  const std::uint64_t snapshot_count = load_le(bytes, 96, 4);
  if (command_count > limits.max_commands)
    return fail(ReplayErrorKind::kLimit, command_count, limits.max_commands);
  if (snapshot_count > limits.max_snapshots) {
    return fail(ReplayErrorKind::kLimit, snapshot_count, limits.max_snapshots);
  }
  // Each record has a smallest size, so the counts give a lower bound on the length. Ten commands
  // and one snapshot need at least 312 bytes after the header. The counts are 32-bit values, so
  // the products cannot overflow.
  if (kCommandMinRecord * command_count + kSnapshotRecordFixed * snapshot_count >
      length - kReplayHeaderBytes) {
    return fail(ReplayErrorKind::kCountLength);
  }

  // First pass: every length, order and bound, with offsets counted from the first byte after the
  // header. Nothing is kept but the previous receipt and tick.
  const std::span<const std::uint8_t> body_bytes = bytes.subspan(kReplayHeaderBytes);
  const std::uint64_t rest = body_bytes.size();
  std::uint64_t at = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> previous;  // receipt, tick
  // Used by both passes so that they apply the same rules. The output pointer is touched only when
  // keep is set, which is why the first pass may give a null one.
  const auto scan_command = [&](bool keep,
                                std::vector<ReplayCommand>* out) -> std::expected<void, ReplayError> {
    if (rest - at < 4) return std::unexpected(replay_truncated(at, 4));
    const std::uint64_t body_length = load_le(body_bytes, at, 4);
    // The lower bound makes the fixed reads up to the flag at offset 24 possible without further
    // checks.
    if (body_length < kMinCommandBody || body_length > kMaxCommandBody)
      return fail(ReplayErrorKind::kCountLength);
    const std::uint64_t start = at + 4;
    // Written as a subtraction from what remains, so that the position plus a large length is
    // never formed.
    if (rest - start < body_length) return std::unexpected(replay_truncated(start, body_length));
    const std::span<const std::uint8_t> body = body_bytes.subspan(start, body_length);
    ReplayCommand command;
    command.tick = load_le(body, 0, 8);
    command.receipt = load_le(body, 8, 8);
    command.epoch = load_le(body, 16, 8);
    const std::uint8_t flag = body[kFlagOffset];
    if (flag > 1) return fail(ReplayErrorKind::kInvalidBoolean, flag);
    std::size_t record_at = kOrdinalOffset;
    if (flag == 1) {
      if (body_length < kOrdinalOffset + kOrdinalBytes) {
        // From here on, truncation offsets count from the start of the command's body.
        return std::unexpected(replay_truncated(kOrdinalOffset, kOrdinalBytes));
      }
      command.input_ordinal = load_le(body, kOrdinalOffset, 8);
      record_at += kOrdinalBytes;
    }
    std::span<const std::uint8_t> cursor = body.subspan(record_at);
    // A body of 33 bytes with an ordinal leaves nothing for the input, and the decoder reports
    // offset 33 with one byte requested.
    std::expected<RecordedInput, ReplayError> input = decode_recorded_input(cursor, record_at);
    if (!input) return std::unexpected(input.error());
    // The stored length must match the decoded record exactly; otherwise extra bytes could hide
    // inside a command.
    if (!cursor.empty()) return fail(ReplayErrorKind::kTrailingData);
    command.input = *input;
    if (previous) {
      if (command.receipt <= previous->first) {
        return fail(ReplayErrorKind::kReceiptOrder, previous->first, command.receipt);
      }
      if (command.tick < previous->second)
        return fail(ReplayErrorKind::kTickOrder, previous->second, command.tick);
    }
    previous = std::pair{command.receipt, command.tick};
    // The position moves only after the whole record has passed.
    at = start + body_length;
    if (keep) out->push_back(command);
    return {};
  };
  for (std::uint64_t i = 0; i < command_count; ++i) {
    if (auto scanned = scan_command(false, nullptr); !scanned) return std::unexpected(scanned.error());
  }
  // Kept so that the second pass can go straight to the snapshots.
  const std::uint64_t snapshots_at = at;
  std::uint64_t snapshot_total = 0;
  std::optional<std::uint64_t> previous_tick;
  for (std::uint64_t i = 0; i < snapshot_count; ++i) {
    const std::uint64_t record = at;
    if (rest - at < 8) return std::unexpected(replay_truncated(record, 8));
    const std::uint64_t tick = load_le(body_bytes, at, 8);
    if (rest - at - 8 < 4) return std::unexpected(replay_truncated(record + 8, 4));
    const std::uint64_t n = load_le(body_bytes, at + 8, 4);
    // The length is held to its limit before it is compared with the remaining bytes, so an
    // oversized claim is reported as a limit even in a cut file.
    if (n > limits.max_snapshot_bytes) return fail(ReplayErrorKind::kLimit, n, limits.max_snapshot_bytes);
    if (previous_tick && tick <= *previous_tick)
      return fail(ReplayErrorKind::kTickOrder, *previous_tick, tick);
    previous_tick = tick;
    const std::optional<std::uint64_t> total = checked_add(snapshot_total, n);
    if (!total) return fail(ReplayErrorKind::kOverflow);
    snapshot_total = *total;
    // The 12 fixed bytes have been found present above, so this subtraction cannot wrap.
    if (rest - at - 12 < n) return std::unexpected(replay_truncated(record + 12, n));
    at += 12 + n;
  }
  // The records must end exactly where the file does.
  if (at != rest) return fail(ReplayErrorKind::kTrailingData);
  if (auto estimate = check_estimate(command_count, snapshot_count, snapshot_total, limits); !estimate) {
    return std::unexpected(estimate.error());
  }

  // Second pass: everything is known to fit, so memory is taken once.
  Replay replay;
  replay.header = header;
  try {
    replay.commands.reserve(command_count);
    replay.snapshots.reserve(snapshot_count);
    at = 0;
    // Without this reset the first command would be compared with the last one of the first pass,
    // and its lower receipt would be refused.
    previous.reset();
    for (std::uint64_t i = 0; i < command_count; ++i) {
      if (auto scanned = scan_command(true, &replay.commands); !scanned)
        return std::unexpected(scanned.error());
    }
    at = snapshots_at;
    for (std::uint64_t i = 0; i < snapshot_count; ++i) {
      ReplaySnapshot snapshot;
      snapshot.tick = load_le(body_bytes, at, 8);
      const std::uint64_t n = load_le(body_bytes, at + 8, 4);
      const auto first = body_bytes.begin() + static_cast<std::ptrdiff_t>(at + 12);
      // The bytes are copied, so the replay does not depend on the input buffer after the return.
      snapshot.bytes.assign(first, first + static_cast<std::ptrdiff_t>(n));
      replay.snapshots.push_back(std::move(snapshot));
      at += 12 + n;
    }
  } catch (const std::bad_alloc&) {
    return fail(ReplayErrorKind::kAllocation);
  }
  // Repeats the shared rules on the finished object, so a replay that was read meets the same
  // conditions as an assembled one.
  if (auto valid = validate_replay(replay, limits); !valid) return std::unexpected(valid.error());
  return replay;
}

// Takes ownership of both lists and checks them only once they are joined. On failure they are
// gone, so a caller that still needs them has to pass copies.
std::expected<Replay, ReplayError> assemble_replay(const ReplayHeader& header,
                                                   std::vector<ReplayCommand> commands,
                                                   std::vector<ReplaySnapshot> snapshots,
                                                   const ReplayLimits& limits) {
  Replay replay{header, std::move(commands), std::move(snapshots)};
  if (auto valid = validate_replay(replay, limits); !valid) return std::unexpected(valid.error());
  return replay;
}

ReplayRecorder::ReplayRecorder(const ReplayHeader& header, const ReplayLimits& limits) : limits_(limits) {
  replay_.header = header;
}

// Checks the limits before a recorder exists, so the push methods can use them without testing
// them again. A total below the 100 bytes of an empty replay is refused, since not even the header
// would fit.
std::expected<ReplayRecorder, ReplayError> ReplayRecorder::create(const ReplayHeader& header,
                                                                  const ReplayLimits& limits) {
  if (auto checked = check_replay_limits(limits); !checked) return std::unexpected(checked.error());
  if (limits.max_total_bytes < kReplayHeaderBytes) {
    return fail(ReplayErrorKind::kLimit, kReplayHeaderBytes, limits.max_total_bytes);
  }
  return ReplayRecorder(header, limits);
}

// Checks everything before it changes anything, so a refused command leaves the recorder as it
// was. It uses the running totals, so the cost of a push does not grow with the length of the
// recording through re-measuring.
std::expected<void, ReplayError> ReplayRecorder::push_command(const ReplayCommand& command) {
  if (!replay_.commands.empty()) {
    if (auto ordered = check_command_order(replay_.commands.back(), command); !ordered) return ordered;
  }
  const std::uint64_t count = replay_.commands.size() + 1;
  if (count > limits_.max_commands) return fail(ReplayErrorKind::kLimit, count, limits_.max_commands);
  // Must come before the size is computed, because command_record_bytes needs a known kind. Only
  // the kind is tested here, not the value.
  if (recorded_input_size(command.input) == 0) return fail(ReplayErrorKind::kInvalidTag, command.input.kind);
  const std::optional<std::uint64_t> size = checked_add(encoded_size_, command_record_bytes(command));
  if (!size) return fail(ReplayErrorKind::kOverflow);
  if (*size > limits_.max_total_bytes) return fail(ReplayErrorKind::kLimit, *size, limits_.max_total_bytes);
  if (auto estimate = check_estimate(count, replay_.snapshots.size(), snapshot_total_, limits_); !estimate) {
    return estimate;
  }
  try {
    replay_.commands.push_back(command);
  } catch (const std::bad_alloc&) {
    return fail(ReplayErrorKind::kAllocation);
  }
  // Updated after the push has succeeded, so the total keeps matching the stored commands when
  // memory runs out.
  encoded_size_ = *size;
  return {};
}

// Follows the same plan as push_command, with two totals to keep: the encoded size, which includes
// the 12 fixed bytes, and the sum of the snapshot bytes alone, which the memory estimate needs.
std::expected<void, ReplayError> ReplayRecorder::push_snapshot(ReplaySnapshot snapshot) {
  const std::uint64_t n = snapshot.bytes.size();
  if (n > limits_.max_snapshot_bytes) return fail(ReplayErrorKind::kLimit, n, limits_.max_snapshot_bytes);
  if (!replay_.snapshots.empty() && snapshot.tick <= replay_.snapshots.back().tick) {
    return fail(ReplayErrorKind::kTickOrder, replay_.snapshots.back().tick, snapshot.tick);
  }
  const std::uint64_t count = replay_.snapshots.size() + 1;
  if (count > limits_.max_snapshots) return fail(ReplayErrorKind::kLimit, count, limits_.max_snapshots);
  std::optional<std::uint64_t> size = checked_add(encoded_size_, kSnapshotRecordFixed);
  if (size) size = checked_add(*size, n);
  if (!size) return fail(ReplayErrorKind::kOverflow);
  if (*size > limits_.max_total_bytes) return fail(ReplayErrorKind::kLimit, *size, limits_.max_total_bytes);
  // The new sum is held apart until the snapshot is stored, so that a later refusal leaves the old
  // one in place.
  const std::optional<std::uint64_t> total = checked_add(snapshot_total_, n);
  if (!total) return fail(ReplayErrorKind::kOverflow);
  if (auto estimate = check_estimate(replay_.commands.size(), count, *total, limits_); !estimate)
    return estimate;
  try {
    replay_.snapshots.push_back(std::move(snapshot));
  } catch (const std::bad_alloc&) {
    return fail(ReplayErrorKind::kAllocation);
  }
  encoded_size_ = *size;
  snapshot_total_ = *total;
  return {};
}

// Drops the snapshots made unnecessary by a newer one at or before the given tick, and keeps that
// one and all later ones. With snapshots at 10, 20, 30 and 40, pruning at 35 removes 10 and 20.
// Commands are left alone.
void ReplayRecorder::prune_snapshots(std::uint64_t tick) {
  std::vector<ReplaySnapshot>& snapshots = replay_.snapshots;
  // Finds the first snapshot past the tick; the number before it is what may be pruned, less the
  // newest.
  const auto end = std::upper_bound(snapshots.begin(), snapshots.end(), tick,
                                    [](std::uint64_t t, const ReplaySnapshot& s) { return t < s.tick; });
  const auto at_most = static_cast<std::size_t>(end - snapshots.begin());
  // With none or one at or before the tick there is nothing older to drop. Pruning at 15 in the
  // example finds only 10 and keeps it.
  if (at_most < 2) return;
  const auto removed_end = snapshots.begin() + static_cast<std::ptrdiff_t>(at_most - 1);
  // The totals are reduced before the erase, while the removed snapshots can still be measured.
  // This gives the room back to later pushes.
  for (auto it = snapshots.begin(); it != removed_end; ++it) {
    encoded_size_ -= kSnapshotRecordFixed + it->bytes.size();
    snapshot_total_ -= it->bytes.size();
  }
  snapshots.erase(snapshots.begin(), removed_end);
}

}  // namespace zk::replay
