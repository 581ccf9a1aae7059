// Team record accessors, display decoding, the team pool and the GAME block team import.
#include "zk/formats/team_record.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/debug_text.h"
#include "zk/base/try.h"
#include "zk/base/windows_1252.h"
#include "zk/formats/byte_reader.h"
#include "zk/formats/game_config.h"

namespace zk::formats {
namespace {

// Offsets count from the start of the GAME block. The count byte sits directly before the six
// slots, which end at 1128 + 6 * 264 = 2712.
constexpr std::size_t kGameSelectedCountOffset = 1127;
constexpr std::size_t kGameTeamSlotsOffset = 1128;
constexpr std::size_t kGameTeamSlotBytes = 264;
constexpr std::size_t kGameTeamSlots = 6;
// A terminator must lie inside the window, so a name here has at most 16 bytes of text and a
// speech bank at most 32.
constexpr std::size_t kGameNameWindow = 17;
constexpr std::size_t kGameSpeechBankWindow = 33;
constexpr std::size_t kGameSecondSlotByte = 262;

// What first and second hold depends on the kind; TeamPoolError::message() shows the pairing, such
// as needed and received bytes for TruncatedRecord.
TeamPoolError pool_error_of(TeamPoolError::Kind kind, std::uint64_t first = 0, std::uint64_t second = 0) {
  TeamPoolError error;
  error.kind = kind;
  error.first = first;
  error.second = second;
  return error;
}

TeamPoolError missing_terminator(TeamNameField field) {
  TeamPoolError error = pool_error_of(TeamPoolError::Kind::MissingTerminator);
  error.field = field;
  return error;
}

// Used for display, where a field without a NUL should still show something: the whole window is
// taken instead of failing.
base::Bytes terminated_or_whole(base::Bytes window) {
  return terminated_prefix(window).value_or(window);
}

// Each byte becomes the code point with the same number, so 0xE9 turns into U+00E9. Bytes 0x80 to
// 0x9F therefore become control characters, not the punctuation Windows-1252 has there.
std::string latin1_text(base::Bytes bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) zk::base::append_utf8(out, char32_t{b});
  return out;
}

}  // namespace

// The slot matters only for TumbetName and is printed counting from zero; the other kinds leave it
// out.
std::string TeamNameField::debug_string() const {
  switch (kind) {
    case Kind::TeamName:
      return "TeamName";
    case Kind::SpeechBank:
      return "SpeechBank";
    case Kind::TumbetName:
      return fmt::format("TumbetName({})", slot);
  }
  return {};
}

std::string TeamPoolError::message() const {
  switch (kind) {
    case Kind::TruncatedRecord:
      return fmt::format("Team record requires {} bytes; received {}.", first, second);
    case Kind::TrailingBytes:
      return fmt::format("Team record has {} unexplained trailing bytes.", first);
    case Kind::PartialPoolRecord:
      return fmt::format("Team pool has a partial {}-byte final record.", first);
    case Kind::TooManyRecords:
      return fmt::format("Team pool has {} records; supported maximum is {}.", first, second);
    case Kind::RecordIndexOutOfBounds:
      return fmt::format("Team record index {} is outside {} stored records.", first, second);
    case Kind::TumbetIndexOutOfBounds:
      // The word eight is fixed text, while the bounds test uses kTeamTumbetSlots, so the two have
      // to change together.
      return fmt::format("Tumbet name index {} is outside the eight proved slots.", first);
    case Kind::MissingTerminator:
      return fmt::format("Team {} has no NUL in its bounded byte window.", field.debug_string());
  }
  return {};
}

// Follows the same first and second pairing as message(), but prints it as named fields for logs
// and tests rather than as a sentence.
std::string TeamPoolError::debug_string() const {
  switch (kind) {
    case Kind::TruncatedRecord:
      return fmt::format("TruncatedRecord {{ expected: {}, actual: {} }}", first, second);
    case Kind::TrailingBytes:
      return fmt::format("TrailingBytes {{ bytes: {} }}", first);
    case Kind::PartialPoolRecord:
      return fmt::format("PartialPoolRecord {{ bytes: {} }}", first);
    case Kind::TooManyRecords:
      return fmt::format("TooManyRecords {{ records: {}, maximum: {} }}", first, second);
    case Kind::RecordIndexOutOfBounds:
      return fmt::format("RecordIndexOutOfBounds {{ index: {}, records: {} }}", first, second);
    case Kind::TumbetIndexOutOfBounds:
      return fmt::format("TumbetIndexOutOfBounds {{ index: {} }}", first);
    case Kind::MissingTerminator:
      return fmt::format("MissingTerminator {{ field: {} }}", zk::base::quoted(field.debug_string()));
  }
  return {};
}

// Accepts exactly one record. The accessors below cut fixed ranges without checking the length, so
// they depend on a view being full size. A long input reports only the surplus bytes.
std::expected<TeamRecordView, TeamPoolError> team_record_from_bytes(base::Bytes bytes) {
  if (bytes.size() < kTeamRecordBytes)
    return std::unexpected(
        pool_error_of(TeamPoolError::Kind::TruncatedRecord, kTeamRecordBytes, bytes.size()));
  if (bytes.size() > kTeamRecordBytes)
    return std::unexpected(
        pool_error_of(TeamPoolError::Kind::TrailingBytes, bytes.size() - kTeamRecordBytes));
  return TeamRecordView(bytes);
}

std::expected<TeamRecordView, TeamPoolError> team_pool_record(base::Bytes pool, std::size_t index) {
  // The division drops a partial record at the end, so it cannot be addressed. Testing the index
  // against this count also keeps the subspan inside the pool.
  const std::size_t records = pool.size() / kTeamRecordBytes;
  if (index >= records)
    return std::unexpected(pool_error_of(TeamPoolError::Kind::RecordIndexOutOfBounds, index, records));
  return TeamRecordView(pool.subspan(index * kTeamRecordBytes, kTeamRecordBytes));
}

// Counts whole records as team_pool_record does: an empty pool gives an empty list, and leftover
// bytes at the end are ignored without an error.
std::vector<TeamRecordView> team_pool_records(base::Bytes pool) {
  std::vector<TeamRecordView> out;
  const std::size_t records = pool.size() / kTeamRecordBytes;
  out.reserve(records);
  for (std::size_t i = 0; i < records; ++i)
    out.push_back(TeamRecordView(pool.subspan(i * kTeamRecordBytes, kTeamRecordBytes)));
  return out;
}

// The copy fits the array exactly because the views built here span kTeamRecordBytes.
std::array<std::uint8_t, kTeamRecordBytes> team_record_bytes(TeamRecordView record) {
  std::array<std::uint8_t, kTeamRecordBytes> out{};
  std::copy(record.bytes().begin(), record.bytes().end(), out.begin());
  return out;
}

// Returns the full fixed-width field, including whatever bytes follow the terminator;
// team_name_text gives the text alone.
base::Bytes team_name_window(TeamRecordView record) {
  return record.bytes().subspan(kTeamNameOffset, kTeamNameBytes);
}

base::Bytes team_speech_bank_window(TeamRecordView record) {
  return record.bytes().subspan(kTeamSpeechBankOffset, kTeamSpeechBankBytes);
}

// Slots lie back to back, so slot 3 starts 3 * kTeamTumbetBytes after the first. An index past the
// last slot is an error, as it would cut into other parts of the record.
std::expected<base::Bytes, TeamPoolError> team_member_name_window(TeamRecordView record, std::size_t slot) {
  if (slot >= kTeamTumbetSlots)
    return std::unexpected(pool_error_of(TeamPoolError::Kind::TumbetIndexOutOfBounds, slot));
  return record.bytes().subspan(kTeamTumbetOffset + kTeamTumbetBytes * slot, kTeamTumbetBytes);
}

std::expected<base::Bytes, TeamPoolError> team_name_text(TeamRecordView record) {
  if (auto text = terminated_prefix(team_name_window(record))) return *text;
  return std::unexpected(missing_terminator({TeamNameField::Kind::TeamName, 0}));
}

// Drops the error detail that team_name_text gives: a name without a terminator is simply absent.
std::optional<std::string> team_name_utf8(TeamRecordView record) {
  if (auto text = terminated_prefix(team_name_window(record))) return latin1_text(*text);
  return std::nullopt;
}

std::expected<base::Bytes, TeamPoolError> team_speech_bank_text(TeamRecordView record) {
  if (auto text = terminated_prefix(team_speech_bank_window(record))) return *text;
  return std::unexpected(missing_terminator({TeamNameField::Kind::SpeechBank, 0}));
}

std::expected<base::Bytes, TeamPoolError> team_member_name_text(TeamRecordView record, std::size_t slot) {
  // A bad slot index leaves through ZK_TRY as TumbetIndexOutOfBounds, so the missing terminator
  // error is given only for a slot that exists.
  if (auto text = terminated_prefix(ZK_TRY(team_member_name_window(record, slot)))) return *text;
  return std::unexpected(missing_terminator({TeamNameField::Kind::TumbetName, slot}));
}

std::uint8_t team_control_value(TeamRecordView record) {
  // The byte is stored negated modulo 256: 0xFF reads as 1, 0xFE as 2, and 0 stays 0.
  // import_game_teams writes it with the same operation, which is its own inverse.
  return static_cast<std::uint8_t>(0u - record.bytes()[kTeamControlOffset]);
}

// Reads four bytes from the same offset in little-endian order, so the byte used by
// team_control_value is the low byte here, not negated.
std::uint32_t team_control_word(TeamRecordView record) {
  return base::read_u32_le(record.bytes(), kTeamControlOffset);
}

// Cannot fail on the record's contents, since fields without a terminator are shown whole. That
// makes it fit for displaying damaged records that the *_text functions refuse.
DecodedTeamRecord decode_team_record(TeamRecordView record) {
  DecodedTeamRecord out;
  out.name = zk::base::escape_legacy_text(terminated_or_whole(team_name_window(record)));
  out.speech_bank = zk::base::escape_legacy_text(terminated_or_whole(team_speech_bank_window(record)));
  // The loop bound keeps the slot in range, so the window is cut directly instead of through the
  // checked accessor and its error result.
  for (std::size_t slot = 0; slot < kTeamTumbetSlots; ++slot)
    out.tumbet_names[slot] = zk::base::escape_legacy_text(terminated_or_whole(
        record.bytes().subspan(kTeamTumbetOffset + kTeamTumbetBytes * slot, kTeamTumbetBytes)));
  out.control_word = team_control_word(record);
  return out;
}

// The first index that is not negative settles the result, by name or by fallback, and later ones
// are not tried. The result is empty only when the list has no such index.
std::optional<std::string> first_listed_team_name(base::Bytes pool, std::span<const std::int32_t> indices) {
  for (const std::int32_t index : indices) {
    if (index < 0) continue;
    if (auto record = team_pool_record(pool, static_cast<std::size_t>(index))) {
      if (auto name = team_name_utf8(*record)) return name;
    }
    // Reached when the record is outside the pool or its name has no terminator. The number shown
    // counts from one, so index 4 gives "Team 5"; widening first keeps the largest 32-bit index
    // from overflowing.
    return fmt::format("Team {}", std::int64_t{index} + 1);
  }
  return std::nullopt;
}

// Unlike the lookup functions, this refuses a pool with a partial last record. An empty input
// passes as a pool with no records.
std::expected<TeamPool, base::TextError> retain_team_pool(base::Bytes bytes) {
  if (bytes.size() % kTeamRecordBytes != 0)
    return std::unexpected(base::TextError(
        pool_error_of(TeamPoolError::Kind::PartialPoolRecord, bytes.size() % kTeamRecordBytes).message()));
  const std::size_t records = bytes.size() / kTeamRecordBytes;
  if (records > kMaxTeamPoolRecords)
    return std::unexpected(base::TextError(
        pool_error_of(TeamPoolError::Kind::TooManyRecords, records, kMaxTeamPoolRecords).message()));
  try {
    // Copies the bytes into a vector that the pool takes over, so the caller's buffer need not
    // live on.
    return TeamPool(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  } catch (const std::bad_alloc&) {
    return std::unexpected(base::TextError("Could not retain the team pool"));
  }
}

std::expected<std::vector<GameTeamSummary>, base::TextError> read_game_team_summaries(GameConfigView game) {
  const base::Bytes block = game.bytes();
  // Indexed without a length test, so the view has to supply the GAME block at least through the
  // end of the sixth slot.
  const std::uint8_t declared = block[kGameSelectedCountOffset];
  if (declared > kGameTeamSlots)
    return std::unexpected(base::TextError("GAME declares more than six selected teams"));
  std::vector<GameTeamSummary> summaries;
  summaries.reserve(kGameTeamSlots);
  // Copies the text out of the block so that a summary owns its data, and puts the label into the
  // error to show which field failed.
  auto field = [](base::Bytes window,
                  std::string_view label) -> std::expected<std::vector<std::uint8_t>, base::TextError> {
    auto text = terminated_prefix(window);
    if (!text)
      return std::unexpected(
          base::TextError(fmt::format("{} has no terminator in its supported constructor span", label)));
    return std::vector<std::uint8_t>(text->begin(), text->end());
  };
  for (std::size_t s = 0; s < kGameTeamSlots; ++s) {
    // Slot 2, for example, starts at 1128 + 2 * 264 = 1656. Inside a slot the text fields sit at
    // the same offsets as in a team record, but they are read through the narrower GAME windows.
    const base::Bytes slot = block.subspan(kGameTeamSlotsOffset + kGameTeamSlotBytes * s, kGameTeamSlotBytes);
    // A slot whose name starts with NUL counts as unused, and its other fields are not examined.
    if (slot[kTeamNameOffset] == 0) continue;
    GameTeamSummary summary;
    // Keeps the physical slot number, because after a skipped slot it no longer matches the
    // position in the result.
    summary.slot = static_cast<std::uint8_t>(s);
    summary.name = ZK_TRY(field(slot.subspan(kTeamNameOffset, kGameNameWindow), "GAME team name"));
    summary.speech_bank =
        ZK_TRY(field(slot.subspan(kTeamSpeechBankOffset, kGameSpeechBankWindow), "GAME speech bank"));
    for (std::size_t j = 0; j < kTeamTumbetSlots; ++j) {
      summary.member_names[j] = ZK_TRY(
          field(slot.subspan(kTeamTumbetOffset + kTeamTumbetBytes * j, kGameNameWindow), "GAME tumbet name"));
    }
    // Kept as stored, without the negation that team records apply.
    summary.slot_byte = slot[0];
    summary.second_slot_byte = slot[kGameSecondSlotByte];
    summaries.push_back(std::move(summary));
  }
  // The declared count has to match the slots in use, wherever the gaps are. With 3 declared and
  // only slots 0 and 2 filled, 2 differs from 3 and the read fails.
  if (summaries.size() != declared)
    return std::unexpected(base::TextError("GAME selected count disagrees with physical entries"));
  return summaries;
}

// Builds one record for each used slot, in slot order and with the gaps closed. The result goes
// through retain_team_pool, so it meets the same size rules as a pool from other sources.
std::expected<TeamPool, base::TextError> import_game_teams(GameConfigView game) {
  const std::vector<GameTeamSummary> summaries = ZK_TRY(read_game_team_summaries(game));
  // The zero fill matters: it supplies the terminators after the copied texts and clears the
  // record bytes that have no source in a summary.
  std::vector<std::uint8_t> pool(summaries.size() * kTeamRecordBytes, 0);
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const GameTeamSummary& team = summaries[i];
    const auto record = pool.begin() + static_cast<std::ptrdiff_t>(i * kTeamRecordBytes);
    // Every text came from a window shorter than the record's, so each keeps its terminator here.
    std::copy(team.name.begin(), team.name.end(), record + kTeamNameOffset);
    std::copy(team.speech_bank.begin(), team.speech_bank.end(), record + kTeamSpeechBankOffset);
    for (std::size_t j = 0; j < kTeamTumbetSlots; ++j)
      std::copy(team.member_names[j].begin(), team.member_names[j].end(),
                record + static_cast<std::ptrdiff_t>(kTeamTumbetOffset + kTeamTumbetBytes * j));
    // Negated so that team_control_value returns the original slot byte: 2 is stored as 0xFE and
    // reads back as 2.
    record[kTeamControlOffset] = static_cast<std::uint8_t>(0u - team.slot_byte);
  }
  return retain_team_pool(pool);
}

}  // namespace zk::formats
