// Boundary inspection of three further files of the earlier game that the program can take over: a
// saved session (a GAME block and length-prefixed blocks), a statistics file of fixed size and an
// internet directory of fixed-size server records. Nothing beyond the boundaries is interpreted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/game_config.h"
#include "zk/formats/team_record.h"

namespace zk::formats {

inline constexpr std::size_t kMaxLegacyInspectionBytes = 4194304;
inline constexpr std::size_t kMaxSessionBlockBytes = 1048576;
inline constexpr std::size_t kMaxSessionBlocks = 4096;
inline constexpr std::size_t kStatisticsFileBytes = 4572;
inline constexpr std::size_t kDirectoryRecordBytes = 348;
inline constexpr std::size_t kMaxDirectoryRecords = 200;
inline constexpr std::size_t kDirectoryLabelBytes = 33;
inline constexpr std::size_t kDirectoryHostOffset = 33;
inline constexpr std::size_t kDirectoryHostBytes = 49;

enum class LegacyFileKind : std::uint8_t { Session = 0, Statistics = 1, InternetDirectory = 2 };

struct LegacySessionError {
  enum class Kind : std::uint8_t {
    Configuration,
    Truncated,
    BlockBudgetExceeded,
    BlockLengthNotRepresentable,
    BlockEndOverflow,
    MissingTerminator
  };
  enum class Terminated : std::uint8_t { Landscape, Session };
  Kind kind = Kind::Configuration;
  GameConfigError configuration;  // Configuration
  base::Truncated truncated;      // Truncated
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t maximum = 0;
  Terminated terminated = Terminated::Session;  // MissingTerminator

  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const LegacySessionError&, const LegacySessionError&) = default;
};

struct StatisticsBoundaryError {
  enum class Kind : std::uint8_t { Truncated, TrailingBytes };
  Kind kind = Kind::Truncated;
  base::Truncated truncated;
  std::uint64_t count = 0;

  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const StatisticsBoundaryError&, const StatisticsBoundaryError&) = default;
};

enum class DirectoryField : std::uint8_t { Label, Host, Description };

struct InternetDirectoryError {
  enum class Kind : std::uint8_t { PartialRecord, TooManyRecords, RecordOutOfRange, UnterminatedField };
  Kind kind = Kind::PartialRecord;
  std::uint64_t first = 0;   // remainder, record count, index
  std::uint64_t second = 0;  // maximum, record count
  DirectoryField field = DirectoryField::Label;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const InternetDirectoryError&, const InternetDirectoryError&) = default;
};

struct LegacyInspection {
  LegacyFileKind kind = LegacyFileKind::Session;
  std::vector<std::uint8_t> bytes;
  // Session: the import of the GAME block's teams (kept whatever it gave), the blocks, and the two
  // GAME values that are only reported.
  std::optional<std::expected<TeamPool, base::TextError>> teams;
  std::size_t block_count = 0;
  std::uint64_t block_bytes = 0;
  std::uint32_t game_value_3160 = 0;
  std::uint8_t game_byte_3230 = 0;
  std::size_t statistics_length = 0;  // Statistics
  std::size_t record_count = 0;       // InternetDirectory
};

[[nodiscard]] std::expected<LegacyInspection, base::TextError> inspect_legacy_file(LegacyFileKind kind,
                                                                                   base::Bytes bytes);

// The records of a checked directory in file order; a trailing partial record is never produced.
[[nodiscard]] std::vector<base::Bytes> internet_directory_records(base::Bytes bytes);
[[nodiscard]] std::expected<base::Bytes, InternetDirectoryError> internet_directory_record(base::Bytes bytes,
                                                                                           std::size_t index);
// A record's first text (its label, bytes 0 to 32) and second text (its host, bytes 33 to 81), each up
// to its first NUL; none when the field holds no NUL.
[[nodiscard]] std::optional<base::Bytes> directory_entry_first_text(base::Bytes record);
[[nodiscard]] std::optional<base::Bytes> directory_entry_second_text(base::Bytes record);

}  // namespace zk::formats
