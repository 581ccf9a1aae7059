// Inspection of legacy sessions, statistics files and internet directories.
#include "zk/formats/legacy_files.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>
#include "zk/base/try.h"
#include "zk/formats/byte_reader.h"

namespace zk::formats {
namespace {

// Both offsets count from the start of the session and are read there directly by
// inspect_legacy_file, so they must stay inside the leading game block.
constexpr std::size_t kGameValueOffset = 3160;
constexpr std::size_t kGameByteOffset = 3230;

std::string_view field_name(DirectoryField field) {
  switch (field) {
    case DirectoryField::Label:
      return "Label";
    case DirectoryField::Host:
      return "Host";
    case DirectoryField::Description:
      return "Description";
  }
  return {};
}

// What the two numbers mean depends on kind: the leftover size alone for PartialRecord, the count
// and its maximum for TooManyRecords, the index and the stored count for RecordOutOfRange.
// message() prints them in that sense.
InternetDirectoryError directory_error(InternetDirectoryError::Kind kind, std::uint64_t first,
                                       std::uint64_t second = 0) {
  InternetDirectoryError error;
  error.kind = kind;
  error.first = first;
  error.second = second;
  return error;
}

// Numbers that do not apply to a kind stay zero; debug_string() prints just those that belong to
// the kind.
LegacySessionError session_error(LegacySessionError::Kind kind, std::uint64_t offset = 0,
                                 std::uint64_t length = 0, std::uint64_t maximum = 0) {
  LegacySessionError error;
  error.kind = kind;
  error.offset = offset;
  error.length = length;
  error.maximum = maximum;
  return error;
}

LegacySessionError session_truncated(base::Truncated record) {
  LegacySessionError error = session_error(LegacySessionError::Kind::Truncated);
  error.truncated = record;
  return error;
}

struct SessionWalk {
  std::size_t blocks = 0;
  // Sums the block payloads without their four-byte length prefixes.
  std::uint64_t content = 0;
};

// Walks a session as one game block followed by length-prefixed blocks that must end exactly at
// the end of the input. Failures are turned into text here, so callers see the message and not the
// structured error.
std::expected<SessionWalk, base::TextError> walk_session(base::Bytes bytes) {
  auto game = parse_game_configuration(bytes);
  if (!game) {
    LegacySessionError error = session_error(LegacySessionError::Kind::Configuration);
    error.configuration = game.error();
    return std::unexpected(base::TextError(error.message()));
  }
  SessionWalk walk;
  std::uint64_t offset = kGameBlockBytes;
  const std::uint64_t size = bytes.size();
  // The offset moves only after the block's end is known to lie within the input, so from one turn
  // to the next the subtraction below cannot wrap and the walk cannot step over the end.
  while (offset != size) {
    // Tested only while bytes remain, so a session with exactly kMaxSessionBlocks blocks passes
    // and one more is refused. Empty blocks count as well.
    if (walk.blocks == kMaxSessionBlocks)
      return std::unexpected(base::TextError("Legacy stream inspection reached its block budget"));
    const std::uint64_t remaining = size - offset;
    if (remaining < 4)
      return std::unexpected(base::TextError(session_truncated({offset, 4, remaining}).message()));
    const std::uint32_t length = base::read_u32_le(bytes, static_cast<std::size_t>(offset));
    // An oversized length is refused before the end is computed, so it reports the budget and not
    // a truncation.
    if (length > kMaxSessionBlockBytes)
      return std::unexpected(base::TextError(
          session_error(LegacySessionError::Kind::BlockBudgetExceeded, offset, length, kMaxSessionBlockBytes)
              .message()));
    std::uint64_t end = 0;
    if (__builtin_add_overflow(offset, std::uint64_t{4} + length, &end))
      return std::unexpected(base::TextError(
          session_error(LegacySessionError::Kind::BlockEndOverflow, offset, length).message()));
    // The payload's shortfall is measured from behind the prefix: a length of 10 with 9 bytes
    // remaining reports 10 needed and 5 present at offset + 4.
    if (end > size)
      return std::unexpected(
          base::TextError(session_truncated({offset + 4, length, remaining - 4}).message()));
    offset = end;
    // A block of length 10 moves the offset by 14 but adds only 10 to content.
    walk.blocks += 1;
    walk.content += length;
  }
  return walk;
}

}  // namespace

std::string LegacySessionError::debug_string() const {
  switch (kind) {
    case Kind::Configuration:
      return fmt::format("Configuration({})", configuration.debug_string());
    case Kind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case Kind::BlockBudgetExceeded:
      return fmt::format("BlockBudgetExceeded {{ offset: {}, length: {}, maximum: {} }}", offset, length,
                         maximum);
    case Kind::BlockLengthNotRepresentable:
      return fmt::format("BlockLengthNotRepresentable {{ offset: {}, length: {} }}", offset, length);
    case Kind::BlockEndOverflow:
      return fmt::format("BlockEndOverflow {{ offset: {}, length: {} }}", offset, length);
    case Kind::MissingTerminator:
      return fmt::format("MissingTerminator({})",
                         terminated == Terminated::Landscape ? "Landscape" : "Session");
  }
  return {};
}

std::string LegacySessionError::message() const {
  return fmt::format("invalid or unsupported legacy session: {}", debug_string());
}

std::string StatisticsBoundaryError::debug_string() const {
  // Any kind other than Truncated prints as TrailingBytes with its count.
  if (kind == Kind::Truncated) return fmt::format("Truncated({})", truncated.debug_string());
  return fmt::format("TrailingBytes({})", count);
}

std::string StatisticsBoundaryError::message() const {
  return fmt::format("invalid legacy statistics boundary: {}", debug_string());
}

std::string InternetDirectoryError::message() const {
  switch (kind) {
    case Kind::PartialRecord:
      return fmt::format("Internet directory has a partial {}-byte final record.", first);
    case Kind::TooManyRecords:
      return fmt::format("Internet directory has {} records; supported maximum is {}.", first, second);
    case Kind::RecordOutOfRange:
      return fmt::format("Internet directory record {} is outside {} stored records.", first, second);
    case Kind::UnterminatedField:
      // This kind ignores first and second and names the field instead, so field must be set by
      // whoever builds the error.
      return fmt::format("Internet directory {} has no NUL in its bounded byte window.", field_name(field));
  }
  return {};
}

// Checks the input's shape for the given kind, fills only the results that belong to that kind,
// then keeps a copy of the bytes. The copy comes last, so refused input is never duplicated.
std::expected<LegacyInspection, base::TextError> inspect_legacy_file(LegacyFileKind kind, base::Bytes bytes) {
  if (bytes.size() > kMaxLegacyInspectionBytes)
    return std::unexpected(base::TextError(
        fmt::format("Legacy file exceeds the {}-byte inspection limit", kMaxLegacyInspectionBytes)));
  LegacyInspection inspection;
  inspection.kind = kind;
  switch (kind) {
    case LegacyFileKind::Statistics: {
      StatisticsBoundaryError error;
      // A statistics file must have exactly kStatisticsFileBytes bytes. One byte too few reports
      // Truncated, one too many reports TrailingBytes(1).
      if (bytes.size() < kStatisticsFileBytes) {
        error.kind = StatisticsBoundaryError::Kind::Truncated;
        error.truncated = {0, kStatisticsFileBytes, bytes.size()};
        return std::unexpected(base::TextError(error.message()));
      }
      if (bytes.size() > kStatisticsFileBytes) {
        error.kind = StatisticsBoundaryError::Kind::TrailingBytes;
        error.count = bytes.size() - kStatisticsFileBytes;
        return std::unexpected(base::TextError(error.message()));
      }
      inspection.statistics_length = kStatisticsFileBytes;
      break;
    }
    case LegacyFileKind::InternetDirectory: {
      // Only whole records are accepted. Empty input passes as a directory of zero records.
      if (bytes.size() % kDirectoryRecordBytes != 0)
        return std::unexpected(base::TextError(
            directory_error(InternetDirectoryError::Kind::PartialRecord, bytes.size() % kDirectoryRecordBytes)
                .message()));
      const std::size_t records = bytes.size() / kDirectoryRecordBytes;
      if (records > kMaxDirectoryRecords)
        return std::unexpected(base::TextError(
            directory_error(InternetDirectoryError::Kind::TooManyRecords, records, kMaxDirectoryRecords)
                .message()));
      inspection.record_count = records;
      break;
    }
    case LegacyFileKind::Session: {
      // The walk goes first so that input with an unreadable configuration or a broken block chain
      // is refused before the game block is cut out and read in detail.
      const SessionWalk walk = ZK_TRY(walk_session(bytes));
      const GameConfigView game =
          ZK_TRY_WITH(read_game_configuration(bytes.first(kGameBlockBytes)),
                      [](const GameConfigError& e) { return base::TextError(e.message()); });
      inspection.teams = import_game_teams(game);
      inspection.block_count = walk.blocks;
      inspection.block_bytes = walk.content;
      inspection.game_value_3160 = base::read_u32_le(bytes, kGameValueOffset);
      inspection.game_byte_3230 = bytes[kGameByteOffset];
      break;
    }
    default:
      return std::unexpected(base::TextError("Unknown legacy file kind"));
  }
  // Running out of memory during this copy becomes a returned error, in line with the other
  // failures here, and does not escape as an exception.
  try {
    inspection.bytes.assign(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return std::unexpected(base::TextError("Could not retain legacy compatibility bytes"));
  }
  return inspection;
}

// Returns views into bytes, so the input must outlive the list. Unlike inspect_legacy_file this
// does not refuse odd input: a partial final record is dropped and records beyond
// kMaxDirectoryRecords are left out. Two and a half records yield two.
std::vector<base::Bytes> internet_directory_records(base::Bytes bytes) {
  std::vector<base::Bytes> out;
  const std::size_t records = std::min(bytes.size() / kDirectoryRecordBytes, kMaxDirectoryRecords);
  out.reserve(records);
  for (std::size_t i = 0; i < records; ++i)
    out.push_back(bytes.subspan(i * kDirectoryRecordBytes, kDirectoryRecordBytes));
  return out;
}

// A partial final record does not count, so with two and a half records stored, index 2 is refused
// with first = 2 and second = 2.
std::expected<base::Bytes, InternetDirectoryError> internet_directory_record(base::Bytes bytes,
                                                                             std::size_t index) {
  const std::size_t records = bytes.size() / kDirectoryRecordBytes;
  if (index >= records)
    return std::unexpected(directory_error(InternetDirectoryError::Kind::RecordOutOfRange, index, records));
  return bytes.subspan(index * kDirectoryRecordBytes, kDirectoryRecordBytes);
}

std::optional<base::Bytes> directory_entry_first_text(base::Bytes record) {
  // Ensures the fixed window can be cut; only its bytes are searched for the terminator, so text
  // cannot run into the next field.
  if (record.size() < kDirectoryLabelBytes) return std::nullopt;
  return terminated_prefix(record.first(kDirectoryLabelBytes));
}

std::optional<base::Bytes> directory_entry_second_text(base::Bytes record) {
  // The test covers the end of the window, not only its start, because subspan needs both inside
  // the record.
  if (record.size() < kDirectoryHostOffset + kDirectoryHostBytes) return std::nullopt;
  return terminated_prefix(record.subspan(kDirectoryHostOffset, kDirectoryHostBytes));
}

}  // namespace zk::formats
