// A mission's own rules: the descriptor's checks in their order, the option scheme it builds from a
// 131- or 135-byte file, the team pool's computer team (damaged pools refused, never a crash), the
// fixed seeds and the imposed hotseat counts.
#include "zk/mission_setup/mission_rules.h"

#include <gtest/gtest.h>

#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::mission_setup {
namespace {

using W = MissionDescriptor::Word;

// The baseline passes the descriptor check, so a test can break one word and know the cause of the
// refusal. The paired values differ, 3 and 5 tumbets, 100 and 150 health, so that swapped sides
// would show.
DescriptorWords good_words() {
  // round, turn, mines, select, artillery, first, human, cpu, human health, cpu health, secret,
  // booby traps, crates, energy reduce, water, oil drums
  return {10, 45, 4, 1, 0, 1, 3, 5, 100, 150, 0, 1, 40, 0, 12, 1};
}

// The result is taken without a check, which holds as long as good_words stays inside the ranges;
// the first test below reports it if it does not.
MissionDescriptor good_descriptor() {
  return *check_mission_descriptor(good_words());
}

// Valid for words 0 to 31, which the 135-byte image holds after its seven signature bytes: 7 + 32
// * 4 = 135.
std::int32_t word_of(const MissionOptions& image, std::size_t word) {
  return *formats::option_word(image, word);
}

TEST(MissionDescriptorCheck, AcceptsAMissionsOwnRanges) {
  const auto descriptor = check_mission_descriptor(good_words());
  ASSERT_TRUE(descriptor.has_value()) << descriptor.error();
  EXPECT_EQ((*descriptor)[W::HumanTumbets], 3);
}

TEST(MissionDescriptorCheck, RefusesWithTheFirstFailedCheck) {
  struct Case {
    std::size_t word;
    std::int32_t value;
    std::string_view text;
  };
  // Most values sit one step outside their range, such as 201 health against a limit of 200 or a
  // turn time of 14 against a minimum of 15, so a limit that moved by one would be noticed.
  const Case cases[] = {
      {3, 2, "Mission descriptor word3 needs a checked 0/1 profile."},
      {15, -1, "Mission descriptor word15 needs a checked 0/1 profile."},
      {6, 9, "Mission descriptor word6 needs one through eight tumbets."},
      {7, 0, "Mission descriptor word7 needs one through eight tumbets."},
      {8, 0, "Mission descriptor word8 has unsupported initial health."},
      {9, 201, "Mission descriptor word9 has unsupported initial health."},
      {1, 14, kTimerHazardCrateText},
      {1, 91, kTimerHazardCrateText},
      {0, 31, kTimerHazardCrateText},
      {2, 9, kTimerHazardCrateText},
      {12, 101, kTimerHazardCrateText},
      {14, 33, kTimerHazardCrateText},
  };
  for (const Case& c : cases) {
    // Starting again from the good words keeps one case's bad value out of the next.
    DescriptorWords words = good_words();
    words[c.word] = c.value;
    EXPECT_EQ(check_mission_descriptor(words).error(), c.text) << c.word << "=" << c.value;
  }
  // Two words are wrong at once. The flag check runs before the tumbet counts, so word 3 is the
  // one reported.
  DescriptorWords both = good_words();
  both[3] = 2;
  both[6] = 9;
  EXPECT_EQ(check_mission_descriptor(both).error(), "Mission descriptor word3 needs a checked 0/1 profile.");
}

TEST(MissionOptionScheme, AShortFileGetsTheOilDrumsWordFromTheDescriptor) {
  // The false argument gives the short form, 7 + 31 * 4 = 131 bytes, which ends after word 30.
  const std::vector<std::uint8_t> file = testkit::write_default_option_scheme(false);
  ASSERT_EQ(file.size(), 131u);
  const auto image = build_mission_options(good_descriptor(), file);
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_EQ(image->size(), 135u);
  EXPECT_EQ(std::string(image->begin(), image->begin() + 7), "OPTFILE");
  // The short file has no word 31, so this 1 can come only from the descriptor's last word.
  EXPECT_EQ(word_of(*image, 31), 1);
  EXPECT_EQ(word_of(*image, 0), 10);
  EXPECT_EQ(word_of(*image, 1), 45);
  EXPECT_EQ(word_of(*image, 4), 4);
  // Descriptor and option positions differ: water rise is descriptor word 14 but option word 15,
  // and energy reduce is 13 but goes to 16. Copying by equal index would fail here.
  EXPECT_EQ(word_of(*image, 15), 12);
  EXPECT_EQ(word_of(*image, 16), 0);
  EXPECT_EQ(word_of(*image, 19), 2);  // tumbet selection set
  EXPECT_EQ(word_of(*image, 23), 40);
  EXPECT_EQ(word_of(*image, 26), 1);
  EXPECT_EQ(word_of(*image, 27), 0);
  EXPECT_EQ(word_of(*image, 29), 0);
  const testkit::OptionWords defaults = testkit::default_option_words();
  // A sample of the words that must come through from the file unchanged.
  for (const std::size_t copied : {2u, 3u, 5u, 14u, 17u, 18u, 20u, 22u, 24u, 25u, 28u, 30u})
    EXPECT_EQ(word_of(*image, copied), defaults[copied]) << copied;
}

TEST(MissionOptionScheme, AFullFileKeepsItsCopiedWords) {
  testkit::OptionWords words = testkit::default_option_words();
  // The file says 0 and the descriptor says 1, so the final 1 shows that the descriptor wins even
  // when the file has the word. Word 3 is the opposite case, set in the file and kept.
  words[31] = 0;
  words[3] = 2;
  const auto image = build_mission_options(good_descriptor(), testkit::write_option_scheme(words));
  ASSERT_TRUE(image.has_value()) << (image ? "" : image.error());
  EXPECT_EQ(word_of(*image, 3), 2);
  EXPECT_EQ(word_of(*image, 31), 1);
}

TEST(MissionOptionScheme, RefusesOtherFilesWithTheOptionSchemeTexts) {
  // Three ways to fail before any word is read: a damaged signature, one byte too many and no
  // bytes at all. They share the beginning of their message.
  std::vector<std::uint8_t> wrong = testkit::write_default_option_scheme(true);
  wrong[0] = 'X';
  std::vector<std::uint8_t> odd = testkit::write_default_option_scheme(true);
  odd.push_back(0);
  const std::vector<std::uint8_t> empty;
  for (const auto& file : {wrong, odd, empty}) {
    const auto image = build_mission_options(good_descriptor(), file);
    ASSERT_FALSE(image.has_value());
    EXPECT_TRUE(image.error().starts_with("invalid or unsupported opaque scheme: ")) << image.error();
  }
  // This file has a sound form, so it gets past the signature and size checks; the range check on
  // the finished image refuses it and names the word.
  testkit::OptionWords words = testkit::default_option_words();
  words[2] = -5;  // a copied word outside its range
  const auto ranged = build_mission_options(good_descriptor(), testkit::write_option_scheme(words));
  ASSERT_FALSE(ranged.has_value());
  EXPECT_TRUE(ranged.error().starts_with("Option word 2 ")) << ranged.error();
}

// The control values used in these tests fit in one byte, which is the part the pool and team
// checks look at.
std::vector<std::uint8_t> team(std::string name, std::uint32_t control) {
  testkit::TeamRecordContent content;
  content.name = std::move(name);
  content.control_word = control;
  return testkit::write_team_record(content);
}

TEST(MissionTeamPool, TheFirstRecordIsTheComputerTeam) {
  std::vector<std::uint8_t> pool = team("Opponents", 1);
  // The second team has control 0 and would be refused as an opponent, so success shows that the
  // records after the first do not affect the choice.
  const std::vector<std::uint8_t> second = team("Others", 0);
  pool.insert(pool.end(), second.begin(), second.end());
  const auto computer = mission_computer_team(pool);
  ASSERT_TRUE(computer.has_value()) << computer.error();
  EXPECT_TRUE(std::equal(computer->begin(), computer->end(), pool.begin()));
  // The highest accepted control value.
  EXPECT_TRUE(mission_computer_team(team("Hard", 128)).has_value());
}

TEST(MissionTeamPool, DamagedPoolsAndUnsupportedOpponentsAreRefused) {
  // One whole record and one extra byte, 413 in all, leave a remainder of 1, the number quoted in
  // the message.
  std::vector<std::uint8_t> partial = team("Opponents", 1);
  partial.push_back(0);
  std::vector<std::uint8_t> many;
  // One record more than the limit of 100. The records are whole, so the size check passes and the
  // count is what refuses them.
  for (int i = 0; i < 101; ++i) {
    const auto record = team("T", 1);
    many.insert(many.end(), record.begin(), record.end());
  }
  const std::vector<std::uint8_t> empty;
  EXPECT_EQ(mission_computer_team(partial).error(), "Team pool has a partial 1-byte final record.");
  EXPECT_EQ(mission_computer_team(many).error(), "Team pool has 101 records; supported maximum is 100.");
  // Zero bytes are zero whole records, so the refusal comes from reading record 0.
  EXPECT_EQ(mission_computer_team(empty).error(), "Team record index 0 is outside 0 stored records.");
  // Control values 0 and 200 lie on either side of the accepted 1 to 128 and give the same
  // sentence.
  EXPECT_EQ(mission_computer_team(team("Human", 0)).error(), kComputerTeamText);
  EXPECT_EQ(mission_computer_team(team("Odd", 200)).error(), kComputerTeamText);
}

TEST(MissionTeams, TheHumanTeamMustBePlayedByAPerson) {
  // An all-zero record has control byte 0, which is enough for this check; the rest of the record
  // is not looked at.
  TeamRecord human{};
  EXPECT_TRUE(check_mission_human_team(human).has_value());
  human[formats::kTeamControlOffset] = 1;
  EXPECT_EQ(check_mission_human_team(human).error(), kHumanTeamText);
  TeamRecord computer{};
  computer[0] = 9;
  // Joining does not check the control bytes again, so the two marks set above serve to find each
  // record: 1 in the human one, 9 at byte 412, where the computer one begins.
  const std::vector<std::uint8_t> pool = two_team_pool(human, computer);
  ASSERT_EQ(pool.size(), 824u);
  EXPECT_EQ(pool[formats::kTeamControlOffset], 1);
  EXPECT_EQ(pool[412], 9);
}

TEST(MissionSeeds, AreFixedPerMission) {
  // The expected seeds follow (n - 1) * 14,627,238 - 123,456,789, kept to 32 bits. Mission 1 has
  // nothing to add and wraps to 4,171,510,507; mission 45 gives 520,141,683.
  EXPECT_EQ(mission_seed_text(*mission_progress::original_mission_number(1)),
            std::to_string(4'294'967'296ull - 123'456'789ull));
  EXPECT_EQ(mission_seed_text(*mission_progress::original_mission_number(45)),
            std::to_string(44ull * 14'627'238ull - 123'456'789ull));
  // Missions 1 to 9 wrap below zero; mission 10 is the first without wrapping.
  EXPECT_EQ(mission_seed(*mission_progress::original_mission_number(9)),
            static_cast<std::uint32_t>(8ull * 14'627'238ull + 4'294'967'296ull - 123'456'789ull));
  // 131,645,142 - 123,456,789 = 8,188,353, while mission 9 would still be 6,438,885 below zero.
  EXPECT_EQ(mission_seed(*mission_progress::original_mission_number(10)), 9u * 14'627'238u - 123'456'789u);
  EXPECT_EQ(mission_terrain_label(*mission_progress::original_mission_number(12)), "MissionTerrain/12.lnd");
}

TEST(MissionCounts, AreTheDescriptorsTumbetsAndStartFlag) {
  EXPECT_EQ(mission_tumbet_counts(good_descriptor()),
            (std::array<std::uint8_t, 9>{3, 5, 0, 0, 0, 0, 1, 100, 3}));
  DescriptorWords words = good_words();
  // Word 5 is the player-first flag, which lands in the seventh count byte; the baseline has it
  // set, so the cleared case is tried here.
  words[5] = 0;
  EXPECT_EQ(mission_tumbet_counts(*check_mission_descriptor(words))[6], 0);
}

}  // namespace
}  // namespace zk::mission_setup
