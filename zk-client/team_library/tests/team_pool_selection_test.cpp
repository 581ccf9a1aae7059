/*
 * Checks which teams a row of slots picks out of a stored pool, and which sentence refuses a bad
 * pick. The helpers turn readable contents into record bytes with the test kit's writer and pass
 * them through retain_team_pool, so the functions under test work on a real pool. A slot holds a
 * pool index counted from 0, or -1 when empty. select_pool_teams refuses bad indexes and names,
 * while single_selected_human_team reads the same slots more leniently. Selected records point
 * into the pool's bytes, so the pool must outlive the selection.
 */
#include "zk/team_library/team_pool_selection.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "zk/testkit/team_writer.h"

namespace zk::team_library {
namespace {

using Slots = std::array<std::int32_t, kSelectionSlots>;
// Must have one entry for each of the kSelectionSlots slots; an entry left out would become 0,
// which picks the first team.
constexpr Slots kNoSlots{-1, -1, -1, -1, -1, -1};

// A control word of 0, the default, makes a human team. The speech bank and tumbet names stay
// within their limits, so a test changes just the field it is about.
testkit::TeamRecordContent team(std::string name, std::uint32_t control_word = 0) {
  testkit::TeamRecordContent content;
  content.name = std::move(name);
  content.speech_bank = "English";
  for (std::size_t i = 0; i < content.tumbets.size(); ++i)
    content.tumbets[i] = "Tumbet " + std::to_string(i + 1);
  content.control_word = control_word;
  return content;
}

formats::TeamPool pool_of(const std::vector<testkit::TeamRecordContent>& teams) {
  const std::vector<std::uint8_t> bytes = testkit::write_team_pool(teams);
  auto pool = formats::retain_team_pool(bytes);
  EXPECT_TRUE(pool);
  return std::move(*pool);
}

// A record is 412 bytes, so 41,200 is exactly 100 records, 41,201 leaves one byte over and 41,612
// is 101 records. The bytes are all zero, so length alone decides and empty names are no obstacle
// at this stage.
TEST(TeamPool, RetainedByLength) {
  struct Case {
    std::size_t bytes;
    std::optional<std::size_t> records;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, ""},
      {41'200, 100, ""},
      {41'201, std::nullopt, "Team pool has a partial 1-byte final record."},
      {41'612, std::nullopt, "Team pool has 101 records; supported maximum is 100."},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes(c.bytes, 0);
    const auto pool = formats::retain_team_pool(bytes);
    // Stops the test on a mismatch, so the accepted branch below can read c.records without
    // checking it.
    ASSERT_EQ(pool.has_value(), c.records.has_value()) << c.bytes;
    if (pool) {
      EXPECT_EQ(pool->record_count(), *c.records);
      EXPECT_EQ(pool->bytes().size(), c.bytes);
    } else {
      EXPECT_EQ(pool.error().message(), c.message);
    }
  }
}

TEST(SelectPoolTeams, EmptySlotsAreSkipped) {
  const formats::TeamPool empty = pool_of({});
  const auto none = select_pool_teams(empty, kNoSlots);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  const formats::TeamPool pool = pool_of({team("Red"), team("Blue"), team("Green")});
  // The result follows slot order and not pool order: slot 1 with team 2 comes before slot 3 with
  // team 0.
  const auto selected = select_pool_teams(pool, Slots{-1, 2, -1, 0, -1, -1});
  ASSERT_TRUE(selected) << selected.error();
  ASSERT_EQ(selected->size(), 2u);
  EXPECT_EQ((*selected)[0].slot, 1);
  EXPECT_EQ((*selected)[0].pool_index, 2u);
  // Equal addresses show that the record is a view into the pool and not a copy.
  EXPECT_EQ((*selected)[0].record.bytes().data(), pool.bytes().data() + 2 * formats::kTeamRecordBytes);
  EXPECT_EQ((*selected)[1].slot, 3);
  EXPECT_EQ((*selected)[1].pool_index, 0u);
}

// Limits are tried on both sides: 16 and 17 bytes for names and tumbets, 32 and 33 for the speech
// bank. A text that fills its window without a NUL gets a different sentence from one that is
// merely too long.
TEST(SelectPoolTeams, EachCheckHasItsSentence) {
  testkit::TeamRecordContent long_bank = team("Bank");
  long_bank.speech_bank = std::string(33, 'b');
  testkit::TeamRecordContent bank_of_32 = team("Bank32");
  bank_of_32.speech_bank = std::string(32, 'b');
  testkit::TeamRecordContent long_tumbet = team("Tumbets");
  // Index 3 here is tumbet 4 in the sentence, whereas the missing-NUL sentence for tumbet 0 keeps
  // the index as it is.
  long_tumbet.tumbets[3] = std::string(17, 't');
  testkit::TeamRecordContent tumbet_of_16 = team("Tumbets16");
  tumbet_of_16.tumbets[7] = std::string(16, 't');
  testkit::TeamRecordContent unterminated_tumbet = team("Open");
  unterminated_tumbet.tumbets[0] = std::string(20, 't');
  const formats::TeamPool pool = pool_of({
      team("Red"),                 // 0
      team(std::string(16, 'x')),  // 1
      team(std::string(17, 'y')),  // 2
      team(""),                    // 3
      team(std::string(66, 'z')),  // 4: no terminator in the name window
      long_bank,                   // 5
      bank_of_32,                  // 6
      long_tumbet,                 // 7
      tumbet_of_16,                // 8
      unterminated_tumbet,         // 9
      team("Red"),                 // 10
  });
  struct Case {
    Slots slots;
    const char* message;  // empty when accepted
  };
  // Slots and selected teams are numbered from 1 in the sentences, so pool index 2 is reported as
  // team 3. Index 11 is one past the last of 11 records. Slots 0 and 10 hold separate records that
  // share the name Red, and they are refused like the same record taken twice.
  const Case cases[] = {
      {{1, -1, -1, -1, -1, -1}, ""},
      {{2, -1, -1, -1, -1, -1}, "Selected team 3 needs a nonempty name of at most 16 narrow bytes"},
      {{3, -1, -1, -1, -1, -1}, "Selected team 4 needs a nonempty name of at most 16 narrow bytes"},
      {{4, -1, -1, -1, -1, -1}, "Team TeamName has no NUL in its bounded byte window."},
      {{-2, -1, -1, -1, -1, -1}, "Team slot 1 has invalid pool index -2"},
      {{0, -1, -1, -1, -7, -1}, "Team slot 5 has invalid pool index -7"},
      {{11, -1, -1, -1, -1, -1}, "Team record index 11 is outside 11 stored records."},
      {{0, -1, -1, 0, -1, -1}, "Selected team names must be distinct (original byte comparison)"},
      {{0, 10, -1, -1, -1, -1}, "Selected team names must be distinct (original byte comparison)"},
      {{5, -1, -1, -1, -1, -1}, "Selected team 6 has an unsupported long speech-bank name"},
      {{6, -1, -1, -1, -1, -1}, ""},
      {{7, -1, -1, -1, -1, -1}, "Selected team 8 tumbet 4 has an unsupported long name"},
      {{8, -1, -1, -1, -1, -1}, ""},
      {{9, -1, -1, -1, -1, -1}, "Team TumbetName(0) has no NUL in its bounded byte window."},
  };
  for (const Case& c : cases) {
    const auto selected = select_pool_teams(pool, c.slots);
    if (std::string_view(c.message).empty()) {
      EXPECT_TRUE(selected) << c.slots[0] << ": " << selected.error();
    } else {
      ASSERT_FALSE(selected) << c.message;
      EXPECT_EQ(selected.error(), c.message);
    }
  }
}

// No separate sentence exists for a repeated index; the record's name simply equals itself.
TEST(SelectPoolTeams, TheSameIndexTwiceIsARepeatedName) {
  const formats::TeamPool pool = pool_of({team("Red"), team("Blue"), team("Green")});
  const auto selected = select_pool_teams(pool, Slots{2, -1, -1, 2, -1, -1});
  ASSERT_FALSE(selected);
  EXPECT_EQ(selected.error(), "Selected team names must be distinct (original byte comparison)");
}

TEST(SingleSelectedHumanTeam, TheWholeWordDecides) {
  // 256 has a zero low byte: the team is still a computer team.
  const formats::TeamPool pool =
      pool_of({team("Human"), team("Computer", 256), team("Easy", 1), team("Other")});
  struct Case {
    Slots slots;
    std::optional<SingleSelectedTeam> team;
  };
  // Negative values other than -1 count as empty here, so {2, -2} still gives team 2. Index 9 lies
  // outside the four records and is returned all the same, with human false because there is no
  // word to read.
  const Case cases[] = {
      {kNoSlots, std::nullopt},
      {{-1, -1, 0, -1, -1, -1}, SingleSelectedTeam{.pool_index = 0, .human = true}},
      {{1, -1, -1, -1, -1, -1}, SingleSelectedTeam{.pool_index = 1, .human = false}},
      {{2, -2, -1, -1, -1, -1}, SingleSelectedTeam{.pool_index = 2, .human = false}},
      {{-1, 9, -1, -1, -1, -1}, SingleSelectedTeam{.pool_index = 9, .human = false}},
      // Two human teams: no single team, so the Play page starts a hotseat match.
      {{0, -1, -1, 3, -1, -1}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(single_selected_human_team(&pool, c.slots), c.team) << c.slots[0];
  // Without a pool the index is still reported, but the team cannot be called human.
  EXPECT_EQ(single_selected_human_team(nullptr, Slots{0, -1, -1, -1, -1, -1}),
            (SingleSelectedTeam{.pool_index = 0, .human = false}));
}

// 0xFFFFFFFB is -5 as a signed word. 256 would read as 0 if just the low byte were taken.
TEST(TeamCpuWord, SignedWord) {
  const formats::TeamPool pool = pool_of({team("A", 0xFFFF'FFFBu), team("B", 256)});
  EXPECT_EQ(team_cpu_word(*formats::team_pool_record(pool.bytes(), 0)), -5);
  EXPECT_EQ(team_cpu_word(*formats::team_pool_record(pool.bytes(), 1)), 256);
}

}  // namespace
}  // namespace zk::team_library
