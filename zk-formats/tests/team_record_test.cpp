// Team records, the team pool and the team import from a GAME block.
#include "zk/formats/team_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/formats/game_config.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::formats {
namespace {

using testkit::TeamRecordContent;
using testkit::write_team_record;

// Copies the whole span, NUL bytes included, so a text accessor that returned its terminator or
// the bytes behind it would fail the comparison with a plain string.
std::string text_of(base::Bytes bytes) {
  return {bytes.begin(), bytes.end()};
}

// The member names count from 1 while the slots count from 0, so slot 7 holds "Rover 8" and an
// accessor that is off by one returns a visibly different name.
TeamRecordContent sample_team() {
  TeamRecordContent content;
  content.name = "Red Rovers";
  content.speech_bank = "Cockney";
  for (std::size_t i = 0; i < 8; ++i) content.tumbets[i] = "Rover " + std::to_string(i + 1);
  content.control_word = 0x000000FF;
  content.filler = 0xAA;
  return content;
}

// The length check is exact in both directions. A short input reports the size needed and the size
// received, while a long one reports just the surplus, so 413 bytes give 1.
TEST(TeamRecord, RecordLengthIsExact) {
  const auto record = write_team_record(sample_team());
  EXPECT_TRUE(team_record_from_bytes(record).has_value());
  auto shorter = team_record_from_bytes(base::Bytes(record).first(411));
  EXPECT_EQ(shorter.error().message(), "Team record requires 412 bytes; received 411.");
  auto longer_bytes = record;
  longer_bytes.push_back(0);
  EXPECT_EQ(team_record_from_bytes(longer_bytes).error().message(),
            "Team record has 1 unexplained trailing bytes.");
  EXPECT_EQ(team_record_from_bytes(longer_bytes).error().debug_string(), "TrailingBytes { bytes: 1 }");
}

TEST(TeamRecord, WindowsAndTexts) {
  const auto bytes = write_team_record(sample_team());
  const TeamRecordView record = *team_record_from_bytes(bytes);
  EXPECT_EQ(text_of(*team_name_text(record)), "Red Rovers");
  EXPECT_EQ(team_name_utf8(record), "Red Rovers");
  EXPECT_EQ(text_of(*team_speech_bank_text(record)), "Cockney");
  EXPECT_EQ(team_name_window(record).size(), 66u);
  EXPECT_EQ(team_speech_bank_window(record).size(), 36u);
  EXPECT_EQ(text_of(*team_member_name_text(record, 7)), "Rover 8");
  // Comparing addresses instead of contents pins the layout: the eighth name window starts at byte
  // 244 of the record. It also shows that the window is a view of the input, so `bytes` has to
  // outlive `record`.
  EXPECT_EQ(team_member_name_window(record, 7)->data(), bytes.data() + 244);
  EXPECT_EQ(team_member_name_text(record, 8).error().message(),
            "Tumbet name index 8 is outside the eight proved slots.");
  // The word 0xFF reads as 1 here, which fits a signed byte of -1 with its sign reversed;
  // team_control_word returns the word unchanged.
  EXPECT_EQ(team_control_value(record), 1);
  EXPECT_EQ(team_control_word(record), 0xFFu);
  EXPECT_EQ(team_record_bytes(record)[0], bytes[0]);
}

TEST(TeamRecord, ControlValueOfZeroIsZero) {
  TeamRecordContent content = sample_team();
  content.control_word = 0;
  const auto bytes = write_team_record(content);
  EXPECT_EQ(team_control_value(*team_record_from_bytes(bytes)), 0);
}

// The three strings fill their windows to the last byte (66, 20 and 36), which leaves no room for
// a terminator. The text accessors then return an error naming the field, and team_name_utf8
// returns no value.
TEST(TeamRecord, UnterminatedWindows) {
  TeamRecordContent content = sample_team();
  content.name = std::string(66, 'N');
  content.tumbets[3] = std::string(20, 'T');
  content.speech_bank = std::string(36, 'S');
  const auto bytes = write_team_record(content);
  const TeamRecordView record = *team_record_from_bytes(bytes);
  EXPECT_EQ(team_name_text(record).error().message(), "Team TeamName has no NUL in its bounded byte window.");
  EXPECT_EQ(team_name_utf8(record), std::nullopt);
  EXPECT_EQ(team_speech_bank_text(record).error().message(),
            "Team SpeechBank has no NUL in its bounded byte window.");
  EXPECT_EQ(team_member_name_text(record, 3).error().message(),
            "Team TumbetName(3) has no NUL in its bounded byte window.");
  // Decoding gives a record where the text accessors give an error: for an unterminated window it
  // falls back to all of the window's bytes.
  const DecodedTeamRecord decoded = decode_team_record(record);
  EXPECT_EQ(decoded.name, std::string(66, 'N'));
  EXPECT_EQ(decoded.tumbet_names[3], std::string(20, 'T'));
}

TEST(TeamRecord, DecodedDisplayForms) {
  TeamRecordContent content = sample_team();
  content.name = "";
  // The literal holds one backslash and the decoded form doubles it, so a decoded string can't be
  // compared byte for byte with the stored text.
  content.speech_bank = "Back\\slash";
  const auto bytes = write_team_record(content);
  const DecodedTeamRecord decoded = decode_team_record(*team_record_from_bytes(bytes));
  EXPECT_EQ(decoded.name, "");
  EXPECT_EQ(team_name_utf8(*team_record_from_bytes(bytes)), "");
  EXPECT_EQ(decoded.speech_bank, "Back\\\\slash");
  EXPECT_EQ(decoded.tumbet_names[0], "Rover 1");
  EXPECT_EQ(decoded.control_word, 0xFFu);
}

TEST(TeamRecord, PoolRecordsAndFirstListedName) {
  std::vector<TeamRecordContent> teams(3, sample_team());
  // Stored bytes above 0x7F become the code point with the same number: 0xE9 gives U+00E9, and
  // 0x80 gives U+0080, not the euro sign that Windows-1252 has there. The escape in the next
  // literal ends at 'u', which is no hex digit.
  teams[1].name = "Caf\xE9";
  teams[2].name = "\x80uro";
  const auto pool = testkit::write_team_pool(teams);
  EXPECT_EQ(team_pool_records(pool).size(), 3u);
  auto partial = pool;
  // Three records take 1,236 bytes, so the pool is now 1,336 bytes long. Listing counts whole
  // records and ignores the rest, whereas retain_team_pool refuses a pool with a partial record.
  partial.resize(pool.size() + 100);
  EXPECT_EQ(team_pool_records(partial).size(), 3u);
  EXPECT_EQ(team_pool_record(pool, 3).error().message(), "Team record index 3 is outside 3 stored records.");
  // Negative entries are skipped and the first entry at or above zero decides. Index 7 is outside
  // the three records, so the result is a label built from index plus one, "Team 8". The list {-3,
  // 1, 0} below gives record 1, and a list of negatives gives no value.
  const std::vector<std::int32_t> missing = {-1, 7};
  EXPECT_EQ(first_listed_team_name(pool, missing), "Team 8");
  EXPECT_EQ(first_listed_team_name(pool, std::vector<std::int32_t>{-3, 1, 0}), "Caf\u00e9");
  EXPECT_EQ(first_listed_team_name(pool, std::vector<std::int32_t>{2}), "\u0080uro");
  EXPECT_EQ(team_name_utf8(*team_pool_record(pool, 1)), "Caf\u00e9");
  EXPECT_EQ(first_listed_team_name(pool, std::vector<std::int32_t>{-1, -1}), std::nullopt);
}

TEST(TeamPool, RetainChecksWholeRecordsAndTheLimit) {
  EXPECT_EQ(retain_team_pool({})->record_count(), 0u);
  const auto hundred = testkit::write_numbered_team_pool(100);
  ASSERT_EQ(hundred.size(), 41200u);
  EXPECT_EQ(retain_team_pool(hundred)->record_count(), 100u);
  auto one_more = testkit::write_numbered_team_pool(101);
  EXPECT_EQ(retain_team_pool(one_more).error().message(),
            "Team pool has 101 records; supported maximum is 100.");
  // 100 records are still within the limit, so the extra byte can fail the partial-record check
  // alone: 41,201 divided by 412 leaves 1.
  auto partial = hundred;
  partial.push_back(0);
  EXPECT_EQ(retain_team_pool(partial).error().message(), "Team pool has a partial 1-byte final record.");
}

testkit::GameTeamSlot game_slot(std::string name) {
  testkit::GameTeamSlot slot;
  // The two slot bytes differ, so a reader that swapped them would fail in
  // SummariesKeepSlotPositions. On import, 255 negated in eight bits becomes record byte 1 (256 -
  // 255).
  slot.cpu_byte = 255;
  slot.name = std::move(name);
  slot.speech_bank = "Cockney";
  for (std::size_t j = 0; j < 8; ++j) slot.tumbets[j] = "T" + std::to_string(j);
  slot.second_slot_byte = 9;
  return slot;
}

TEST(GameTeams, SummariesKeepSlotPositions) {
  testkit::GameBlockContent content;
  content.slots[0] = game_slot("Alpha");
  // Filling slots 0 and 3 leaves a gap. Summaries are packed, so this one sits at index 1 and
  // keeps its origin, 3, in its slot field. The imported pool is packed too, so a record index is
  // not a slot number.
  content.slots[3] = game_slot(std::string(16, 'B'));
  const auto block = testkit::write_game_block(content);
  auto summaries = read_game_team_summaries(*read_game_configuration(block));
  ASSERT_TRUE(summaries.has_value()) << summaries.error().message();
  ASSERT_EQ(summaries->size(), 2u);
  EXPECT_EQ((*summaries)[1].slot, 3);
  EXPECT_EQ((*summaries)[1].name.size(), 16u);
  EXPECT_EQ((*summaries)[0].slot_byte, 255);
  EXPECT_EQ((*summaries)[0].second_slot_byte, 9);

  auto pool = import_game_teams(*read_game_configuration(block));
  ASSERT_TRUE(pool.has_value()) << pool.error().message();
  ASSERT_EQ(pool->record_count(), 2u);
  const TeamRecordView first = *team_pool_record(pool->bytes(), 0);
  EXPECT_EQ(text_of(*team_name_text(first)), "Alpha");
  EXPECT_EQ(text_of(*team_speech_bank_text(first)), "Cockney");
  EXPECT_EQ(text_of(*team_member_name_text(first, 7)), "T7");
  EXPECT_EQ(first.bytes()[384], 1);  // the slot's CPU byte negates the record's control byte
}

TEST(GameTeams, Refusals) {
  struct Case {
    testkit::GameBlockContent content;
    std::string message;
  };
  std::vector<Case> cases(4);
  cases[0].content.declared_teams = 7;
  cases[0].message = "GAME declares more than six selected teams";
  cases[1].content.slots[0] = game_slot(std::string(17, 'C'));
  cases[1].message = "GAME team name has no terminator in its supported constructor span";
  cases[2].content.slots[2] = game_slot("Delta");
  cases[2].content.slots[2]->tumbets[4] = std::string(17, 'x');
  cases[2].message = "GAME tumbet name has no terminator in its supported constructor span";
  cases[3].content.slots[0] = game_slot("One");
  // Two slots are filled and the count is then forced to 3. When a test leaves declared_teams
  // alone, the written count agrees with the filled slots, as the successful reads show.
  cases[3].content.slots[1] = game_slot("Two");
  cases[3].content.declared_teams = 3;
  cases[3].message = "GAME selected count disagrees with physical entries";
  for (const Case& c : cases) {
    const auto block = testkit::write_game_block(c.content);
    auto summaries = read_game_team_summaries(*read_game_configuration(block));
    ASSERT_FALSE(summaries.has_value()) << c.message;
    EXPECT_EQ(summaries.error().message(), c.message);
    EXPECT_EQ(import_game_teams(*read_game_configuration(block)).error().message(), c.message);
  }
  testkit::GameBlockContent bank;
  bank.slots[0] = game_slot("Echo");
  bank.slots[0]->speech_bank = std::string(33, 's');
  const auto block = testkit::write_game_block(bank);
  EXPECT_EQ(read_game_team_summaries(*read_game_configuration(block)).error().message(),
            "GAME speech bank has no terminator in its supported constructor span");
}

TEST(GameTeams, WindowEdgesAndTheCountFirst) {
  // A 16-byte name and a 32-byte speech bank keep their terminators.
  testkit::GameBlockContent full;
  full.slots[0] = game_slot(std::string(16, 'N'));
  full.slots[0]->speech_bank = std::string(32, 's');
  const auto block = testkit::write_game_block(full);
  const auto summaries = read_game_team_summaries(*read_game_configuration(block));
  ASSERT_TRUE(summaries.has_value()) << summaries.error().message();
  EXPECT_EQ((*summaries)[0].speech_bank.size(), 32u);
  // A declared count of 7 refuses before the slot without a terminator is read.
  testkit::GameBlockContent seven;
  seven.slots[0] = game_slot(std::string(17, 'C'));
  seven.declared_teams = 7;
  const auto refused = testkit::write_game_block(seven);
  EXPECT_EQ(read_game_team_summaries(*read_game_configuration(refused)).error().message(),
            "GAME declares more than six selected teams");
}

TEST(TeamPoolError, DebugFormNamesTheVariantAndItsFieldsInOrder) {
  // The meaning of `first` and `second` depends on `kind`: record count and maximum, then index
  // and record count, then expected and actual size. Code that changes `kind` on an existing error
  // has to set both again.
  TeamPoolError error;
  error.kind = TeamPoolError::Kind::TooManyRecords;
  error.first = 101;
  error.second = 100;
  EXPECT_EQ(error.debug_string(), "TooManyRecords { records: 101, maximum: 100 }");
  error.kind = TeamPoolError::Kind::RecordIndexOutOfBounds;
  error.first = 40;
  error.second = 3;
  EXPECT_EQ(error.debug_string(), "RecordIndexOutOfBounds { index: 40, records: 3 }");
  error.kind = TeamPoolError::Kind::TruncatedRecord;
  error.first = 412;
  error.second = 7;
  EXPECT_EQ(error.debug_string(), "TruncatedRecord { expected: 412, actual: 7 }");
}

}  // namespace
}  // namespace zk::formats
