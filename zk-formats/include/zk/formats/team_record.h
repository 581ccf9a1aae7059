// Team records of the earlier game (412 bytes: team name, speech bank, eight tumbet names and a
// control word), their checked accessors and display decoding, the owned team pool of whole records
// and the team import from a GAME configuration block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::formats {

class GameConfigView;

inline constexpr std::size_t kTeamRecordBytes = 412;
inline constexpr std::size_t kMaxTeamPoolRecords = 100;
inline constexpr std::size_t kTeamTumbetSlots = 8;
inline constexpr std::size_t kTeamNameOffset = 2;
inline constexpr std::size_t kTeamNameBytes = 66;
inline constexpr std::size_t kTeamSpeechBankOffset = 68;
inline constexpr std::size_t kTeamSpeechBankBytes = 36;
inline constexpr std::size_t kTeamTumbetOffset = 104;
inline constexpr std::size_t kTeamTumbetBytes = 20;
inline constexpr std::size_t kTeamControlOffset = 384;

struct TeamNameField {
  enum class Kind : std::uint8_t { TeamName, SpeechBank, TumbetName };
  Kind kind = Kind::TeamName;
  std::size_t slot = 0;  // TumbetName

  // "TeamName", "SpeechBank" or "TumbetName(3)"
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const TeamNameField&, const TeamNameField&) = default;
};

struct TeamPoolError {
  enum class Kind : std::uint8_t {
    TruncatedRecord,
    TrailingBytes,
    PartialPoolRecord,
    TooManyRecords,
    RecordIndexOutOfBounds,
    TumbetIndexOutOfBounds,
    MissingTerminator
  };
  Kind kind = Kind::TruncatedRecord;
  std::uint64_t first = 0;   // expected, bytes, partial bytes, records, index
  std::uint64_t second = 0;  // actual, maximum, records
  TeamNameField field;       // MissingTerminator

  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const TeamPoolError&, const TeamPoolError&) = default;
};

// A borrowed 412-byte record.
class TeamRecordView {
 public:
  [[nodiscard]] base::Bytes bytes() const noexcept { return bytes_; }

 private:
  explicit TeamRecordView(base::Bytes bytes) noexcept : bytes_(bytes) {}
  friend std::expected<TeamRecordView, TeamPoolError> team_record_from_bytes(base::Bytes bytes);
  friend std::expected<TeamRecordView, TeamPoolError> team_pool_record(base::Bytes pool, std::size_t index);
  friend std::vector<TeamRecordView> team_pool_records(base::Bytes pool);
  base::Bytes bytes_;
};

[[nodiscard]] std::expected<TeamRecordView, TeamPoolError> team_record_from_bytes(base::Bytes bytes);
[[nodiscard]] std::expected<TeamRecordView, TeamPoolError> team_pool_record(base::Bytes pool,
                                                                            std::size_t index);
// The whole records in order; a partial tail is not visited.
[[nodiscard]] std::vector<TeamRecordView> team_pool_records(base::Bytes pool);
[[nodiscard]] std::array<std::uint8_t, kTeamRecordBytes> team_record_bytes(TeamRecordView record);

[[nodiscard]] base::Bytes team_name_window(TeamRecordView record);
[[nodiscard]] base::Bytes team_speech_bank_window(TeamRecordView record);
[[nodiscard]] std::expected<base::Bytes, TeamPoolError> team_member_name_window(TeamRecordView record,
                                                                                std::size_t slot);
[[nodiscard]] std::expected<base::Bytes, TeamPoolError> team_name_text(TeamRecordView record);
// The team's name before its zero byte, each byte the character of its code (0x80 to 0xFF are
// U+0080 to U+00FF) written as UTF-8, or none when the name window holds no zero byte.
[[nodiscard]] std::optional<std::string> team_name_utf8(TeamRecordView record);
[[nodiscard]] std::expected<base::Bytes, TeamPoolError> team_speech_bank_text(TeamRecordView record);
[[nodiscard]] std::expected<base::Bytes, TeamPoolError> team_member_name_text(TeamRecordView record,
                                                                              std::size_t slot);
[[nodiscard]] std::uint8_t team_control_value(TeamRecordView record);
[[nodiscard]] std::uint32_t team_control_word(TeamRecordView record);

struct DecodedTeamRecord {
  std::string name;
  std::string speech_bank;
  std::array<std::string, kTeamTumbetSlots> tumbet_names;
  std::uint32_t control_word = 0;
};

[[nodiscard]] DecodedTeamRecord decode_team_record(TeamRecordView record);
[[nodiscard]] std::optional<std::string> first_listed_team_name(base::Bytes pool,
                                                                std::span<const std::int32_t> indices);

// An owned pool of whole records, at most 100. Only made by `retain_team_pool`.
class TeamPool {
 public:
  [[nodiscard]] base::Bytes bytes() const noexcept { return bytes_; }
  [[nodiscard]] std::size_t record_count() const noexcept { return bytes_.size() / kTeamRecordBytes; }

 private:
  explicit TeamPool(std::vector<std::uint8_t> bytes) noexcept : bytes_(std::move(bytes)) {}
  friend std::expected<TeamPool, base::TextError> retain_team_pool(base::Bytes bytes);
  std::vector<std::uint8_t> bytes_;
};

[[nodiscard]] std::expected<TeamPool, base::TextError> retain_team_pool(base::Bytes bytes);

// One occupied team slot of a GAME block; the texts stay raw Windows-1252 bytes.
struct GameTeamSummary {
  std::uint8_t slot = 0;
  std::vector<std::uint8_t> name;
  std::vector<std::uint8_t> speech_bank;
  std::array<std::vector<std::uint8_t>, kTeamTumbetSlots> member_names;
  std::uint8_t slot_byte = 0;
  std::uint8_t second_slot_byte = 0;
};

[[nodiscard]] std::expected<std::vector<GameTeamSummary>, base::TextError> read_game_team_summaries(
    GameConfigView game);

// The teams a GAME block selects, as a pool of records built from its slots (names, speech bank,
// tumbet names and the control byte that the slot's CPU byte negates).
[[nodiscard]] std::expected<TeamPool, base::TextError> import_game_teams(GameConfigView game);

}  // namespace zk::formats
