// Boundary inspection of legacy sessions, statistics files and internet directories.
#include "zk/formats/legacy_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/testkit/game_writer.h"
#include "zk/testkit/legacy_writer.h"

namespace zk::formats {
namespace {

// A game block with one named team in slot 1 and two marker values. The four bytes of 0x01020304
// all differ, so a read in the wrong byte order would show up.
std::vector<std::uint8_t> game_block() {
  testkit::GameBlockContent content;
  testkit::GameTeamSlot slot;
  slot.name = "Session Team";
  slot.speech_bank = "Bank";
  content.slots[1] = slot;
  content.value_3160 = 0x01020304;
  content.byte_3230 = 0x77;
  return testkit::write_game_block(content);
}

TEST(LegacyFiles, StatisticsBoundary) {
  // 4,572 bytes is the accepted length; one byte less is reported as truncated, one more as
  // trailing.
  auto exact = inspect_legacy_file(LegacyFileKind::Statistics, testkit::write_statistics_file());
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->statistics_length, 4572u);
  EXPECT_EQ(exact->bytes, testkit::write_statistics_file());
  EXPECT_EQ(
      inspect_legacy_file(LegacyFileKind::Statistics, testkit::write_statistics_file(4571)).error().message(),
      "invalid legacy statistics boundary: Truncated(Truncated { offset: 0, requested: 4572, "
      "remaining: 4571 })");
  EXPECT_EQ(
      inspect_legacy_file(LegacyFileKind::Statistics, testkit::write_statistics_file(4573)).error().message(),
      "invalid legacy statistics boundary: TrailingBytes(1)");
}

TEST(LegacyFiles, DirectoryBoundary) {
  auto full =
      inspect_legacy_file(LegacyFileKind::InternetDirectory, testkit::write_numbered_internet_directory(200));
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->bytes.size(), 69600u);
  EXPECT_EQ(full->record_count, 200u);
  // A record takes 69,600 / 200 = 348 bytes, so 201 records take 69,948. The count comes from the
  // length of the file.
  const auto too_many = testkit::write_numbered_internet_directory(201);
  ASSERT_EQ(too_many.size(), 69948u);
  EXPECT_EQ(inspect_legacy_file(LegacyFileKind::InternetDirectory, too_many).error().message(),
            "Internet directory has 201 records; supported maximum is 200.");
  auto partial = testkit::write_numbered_internet_directory(1);
  // One whole record of 348 bytes plus 2.
  partial.resize(350);
  EXPECT_EQ(inspect_legacy_file(LegacyFileKind::InternetDirectory, partial).error().message(),
            "Internet directory has a partial 2-byte final record.");
  // An empty file is a valid directory with no records.
  EXPECT_EQ(inspect_legacy_file(LegacyFileKind::InternetDirectory, {})->record_count, 0u);
}

TEST(LegacyFiles, DirectoryRecordsAndFields) {
  std::vector<testkit::DirectoryRecordContent> contents(3);
  contents[0] = {"Lobby", "lobby.example", 1};
  // Texts of 33 and 49 characters leave no NUL inside their field windows, so both readers return
  // nothing instead of a cut-off text.
  contents[1] = {std::string(33, 'L'), std::string(49, 'H'), 2};
  contents[2] = {"", "h", 3};
  auto bytes = testkit::write_internet_directory(contents);
  // Ten stray bytes are too few for a fourth record. The record walk drops them, whereas
  // inspect_legacy_file refuses a partial record.
  bytes.resize(bytes.size() + 10, 9);
  const auto records = internet_directory_records(bytes);
  ASSERT_EQ(records.size(), 3u);
  // Keeps a missing terminator (nullopt) distinct from an empty text, which the third record has.
  auto text = [](std::optional<base::Bytes> b) {
    return b ? std::optional<std::string>(std::string(b->begin(), b->end())) : std::nullopt;
  };
  EXPECT_EQ(text(directory_entry_first_text(records[0])), "Lobby");
  EXPECT_EQ(text(directory_entry_second_text(records[0])), "lobby.example");
  EXPECT_EQ(directory_entry_first_text(records[1]), std::nullopt);
  EXPECT_EQ(directory_entry_second_text(records[1]), std::nullopt);
  EXPECT_EQ(text(directory_entry_first_text(records[2])), "");
  EXPECT_EQ(internet_directory_record(bytes, 3).error().message(),
            "Internet directory record 3 is outside 3 stored records.");
  // The field readers above return an optional that carries no reason, so the message is checked
  // on an error filled in by hand.
  InternetDirectoryError unterminated;
  unterminated.kind = InternetDirectoryError::Kind::UnterminatedField;
  unterminated.field = DirectoryField::Host;
  EXPECT_EQ(unterminated.message(), "Internet directory Host has no NUL in its bounded byte window.");
}

TEST(LegacyFiles, SessionBlocks) {
  const auto block = game_block();
  // The game block alone is a complete session with zero stream blocks.
  auto bare = inspect_legacy_file(LegacyFileKind::Session, block);
  ASSERT_TRUE(bare.has_value()) << bare.error().message();
  EXPECT_EQ(bare->block_count, 0u);
  EXPECT_EQ(bare->game_value_3160, 0x01020304u);
  EXPECT_EQ(bare->game_byte_3230, 0x77);
  // There are two layers: the outer optional tells whether a team result exists, the inner one
  // holds either the teams or the import error.
  ASSERT_TRUE(bare->teams.has_value());
  ASSERT_TRUE(bare->teams->has_value());
  EXPECT_EQ((*bare->teams)->record_count(), 1u);

  const std::vector<std::vector<std::uint8_t>> blocks = {{}, {1, 2, 3}, std::vector<std::uint8_t>(1000, 4)};
  const auto session = testkit::write_legacy_session(block, blocks);
  auto walked = inspect_legacy_file(LegacyFileKind::Session, session);
  ASSERT_TRUE(walked.has_value()) << walked.error().message();
  EXPECT_EQ(walked->block_count, 3u);
  // 0 + 3 + 1,000 content bytes; the 4-byte length before each block isn't included, and the empty
  // block still counts as a block.
  EXPECT_EQ(walked->block_bytes, 1003u);
  EXPECT_EQ(walked->bytes, session);
}

TEST(LegacyFiles, SessionRefusals) {
  const auto block = game_block();
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  auto short_length = testkit::write_legacy_session(block, {});
  // Half of a four-byte block length. The first length is read at offset 3284, right behind the
  // game block.
  short_length.insert(short_length.end(), {1, 0});
  auto over_budget = testkit::write_legacy_session(block, {});
  // Little-endian 0x00100001, one above the maximum. No content follows, yet the budget error is
  // expected rather than a truncation, so the length is judged before the remaining bytes.
  over_budget.insert(over_budget.end(), {0x01, 0x00, 0x10, 0x00});  // 1,048,577
  const std::vector<std::vector<std::uint8_t>> one = {{1, 2, 3, 4, 5}};
  auto short_content = testkit::write_legacy_session(block, one);
  // The length sits at 3284 and the content at 3288, where 4 of the 5 announced bytes remain.
  short_content.pop_back();
  auto bad_game = block;
  // Byte 9 is the second byte of a little-endian field, so 4 reads as 4 * 256 = 1024.
  bad_game[9] = 4;
  const std::vector<Case> cases = {
      {short_length,
       "invalid or unsupported legacy session: Truncated(Truncated { offset: 3284, requested: 4, remaining: "
       "2 })"},
      {over_budget,
       "invalid or unsupported legacy session: BlockBudgetExceeded { offset: 3284, length: 1048577, maximum: "
       "1048576 "
       "}"},
      {short_content,
       "invalid or unsupported legacy session: Truncated(Truncated { offset: 3288, requested: 5, remaining: "
       "4 })"},
      {bad_game, "invalid or unsupported legacy session: Configuration(UnsupportedLayout(1024))"},
      {std::vector<std::uint8_t>(4194305, 0), "Legacy file exceeds the 4194304-byte inspection limit"},
  };
  for (const Case& c : cases) {
    auto inspected = inspect_legacy_file(LegacyFileKind::Session, c.bytes);
    ASSERT_FALSE(inspected.has_value()) << c.message;
    EXPECT_EQ(inspected.error().message(), c.message);
  }
}

TEST(LegacyFiles, SessionBlockBudget) {
  const auto block = game_block();
  // The blocks are empty, so it is their number that reaches the limit here and not their content.
  const std::vector<std::vector<std::uint8_t>> budget(4096);
  EXPECT_EQ(
      inspect_legacy_file(LegacyFileKind::Session, testkit::write_legacy_session(block, budget))->block_count,
      4096u);
  const std::vector<std::vector<std::uint8_t>> over(4097);
  EXPECT_EQ(inspect_legacy_file(LegacyFileKind::Session, testkit::write_legacy_session(block, over))
                .error()
                .message(),
            "Legacy stream inspection reached its block budget");
}

TEST(LegacyFiles, SessionKeepsAFailedTeamImport) {
  testkit::GameBlockContent content;
  // Seven is one above the limit of six. The inspection still succeeds and the error is kept in
  // the teams result, so a caller has to check that result separately.
  content.declared_teams = 7;
  auto inspected = inspect_legacy_file(LegacyFileKind::Session, testkit::write_game_block(content));
  ASSERT_TRUE(inspected.has_value());
  ASSERT_TRUE(inspected->teams.has_value());
  EXPECT_EQ(inspected->teams->error().message(), "GAME declares more than six selected teams");
}

}  // namespace
}  // namespace zk::formats
