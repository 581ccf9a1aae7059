// The rules column's worked examples: the option rows' steps and bounds, the tumbets per team, the
// option word refusals and the readiness of a setup.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/formats/option_scheme.h"
#include "zk/play_rules/play_rules.h"

namespace zk::play_rules {
namespace {

// Checks the rules functions against worked values, mostly in tables of cases. Schemes are built
// as raw bytes: the default scheme is cut or zero-filled to a length, then set_word writes words
// into it without any range check, so invalid schemes can be made as easily as valid ones. Each
// test builds its own bytes and passes them on as a view that owns nothing.
std::vector<std::uint8_t> default_scheme(std::size_t length = formats::kOptionShortBytes) {
  const formats::OptionScheme scheme = formats::default_option_scheme();
  std::vector<std::uint8_t> bytes(scheme.bytes().begin(), scheme.bytes().end());
  bytes.resize(length, 0);
  return bytes;
}

// Words follow a 7-byte header, four bytes each, lowest byte first. Word 28 starts at 7 + 4 * 28 =
// 119, and 5000 (0x1388) is stored as 88 13 00 00. Nothing checks the length, so `bytes` must
// reach past the word's last byte.
void set_word(std::vector<std::uint8_t>& bytes, std::size_t word, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t b = 0; b < 4; ++b) bytes[7 + 4 * word + b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

// The view borrows the vector's bytes, so the vector must outlive it and must not be resized
// meanwhile.
std::optional<std::span<const std::uint8_t>> view(const std::vector<std::uint8_t>& bytes) {
  return std::span<const std::uint8_t>(bytes);
}

TEST(PlayRules, OptionWordStepsStopAtTheirBounds) {
  struct Case {
    std::size_t word;
    std::int32_t value;
    std::int32_t step;
    std::optional<std::int32_t> expected;
  };
  // Limits are tried from both sides: a turn time of 15 cannot go down, while 16 steps to 15.
  // Round time may reach 0, unlike the starting energy, which stops at 1.
  for (const Case c :
       {Case{kTurnTimeWord, 15, -1, std::nullopt}, Case{kTurnTimeWord, 16, -1, 15},
        Case{kTurnTimeWord, 90, +1, std::nullopt}, Case{kTurnTimeWord, 45, +1, 46},
        Case{kRoundTimeWord, 0, -1, std::nullopt}, Case{kRoundTimeWord, 0, +1, 1},
        Case{kRoundTimeWord, 30, +1, std::nullopt}, Case{kStartingEnergyWord, 1, -1, std::nullopt},
        Case{kStartingEnergyWord, 200, +1, std::nullopt}, Case{kStartingEnergyWord, 100, -1, 99}}) {
    SCOPED_TRACE(testing::Message() << "word " << c.word << " value " << c.value << " step " << c.step);
    // A fresh scheme for each case, so that no word set by an earlier case remains.
    std::vector<std::uint8_t> scheme = default_scheme();
    set_word(scheme, c.word, c.value);
    EXPECT_EQ(step_option_word(scheme, c.word, c.step), c.expected);
  }
}

TEST(PlayRules, OptionRowsReadTheirWordsOrADash) {
  std::vector<std::uint8_t> scheme = default_scheme();
  set_word(scheme, kTurnTimeWord, 45);
  set_word(scheme, kRoundTimeWord, 15);
  set_word(scheme, kStartingEnergyWord, 100);
  // The same kind of stored number gets its unit from the word alone: seconds, minutes or none.
  EXPECT_EQ(option_row_text(view(scheme), kTurnTimeWord), "45 s");
  EXPECT_EQ(option_row_text(view(scheme), kRoundTimeWord), "15 min");
  EXPECT_EQ(option_row_text(view(scheme), kStartingEnergyWord), "100");
  EXPECT_EQ(option_row_text(std::nullopt, kTurnTimeWord), kNoValue);

  // A 131-byte scheme whose turn time is out of its range shows the dash in all three rows.
  std::vector<std::uint8_t> broken = default_scheme();
  set_word(broken, kTurnTimeWord, 5000);
  // Only the turn time was spoiled; the other two rows fail because the range check covers the
  // whole scheme.
  for (const std::size_t word : {kTurnTimeWord, kRoundTimeWord, kStartingEnergyWord}) {
    EXPECT_FALSE(option_row_valid(view(broken), word));
    EXPECT_EQ(option_row_text(view(broken), word), kNoValue);
  }
  // A 119-byte scheme that starts with "OPTFILE" is neither 131 nor 135 bytes long.
  const std::vector<std::uint8_t> short_scheme = default_scheme(119);
  // Words 0 and 1 end by byte 15 and fit into 119 bytes, so it is the length test that refuses
  // them. Word 28 would start at byte 119, just past the end.
  for (const std::size_t word : {kTurnTimeWord, kRoundTimeWord, kStartingEnergyWord})
    EXPECT_FALSE(option_row_valid(view(short_scheme), word));
}

TEST(PlayRules, TumbetStepsMakeEveryTeamEqual) {
  struct Case {
    TumbetCounts counts;
    std::size_t teams;
    std::int32_t step;
    std::optional<TumbetCounts> expected;
  };
  // In {3, 3, 5, 6, 2, 1} with 2 teams only the first two counts matter: 3 + 1 = 4 goes to both
  // and the leftovers are cleared. The {4, 4, 4, 4} case cannot rise because 4 is the limit for
  // four teams, as 6 is for three and 3 for six.
  for (const Case& c : {
           Case{{4, 4, 4, 4, 0, 0}, 4, +1, std::nullopt},
           Case{{3, 2, 1, 0, 0, 0}, 3, +1, TumbetCounts{4, 4, 4, 0, 0, 0}},
           Case{{3, 3, 5, 6, 2, 1}, 2, +1, TumbetCounts{4, 4, 0, 0, 0, 0}},
           Case{{1, 1, 0, 0, 0, 0}, 2, -1, std::nullopt},
           Case{{8, 8, 0, 0, 0, 0}, 2, +1, std::nullopt},
           Case{{6, 6, 6, 0, 0, 0}, 3, +1, std::nullopt},
           Case{{3, 3, 3, 3, 3, 3}, 6, +1, std::nullopt},
           Case{{2, 0, 0, 0, 0, 0}, 0, +1, TumbetCounts{3, 3, 0, 0, 0, 0}},
       }) {
    EXPECT_EQ(step_tumbets(c.counts, c.teams, c.step), c.expected);
  }
  EXPECT_EQ(tumbets_value_text({3, 2, 1, 0, 0, 0}, 3), "Mixed");
  // The 9 belongs to no team here and must not turn the text into "Mixed".
  EXPECT_EQ(tumbets_value_text({4, 4, 9, 0, 0, 0}, 2), "4");
  EXPECT_EQ(tumbets_value_text({5, 0, 0, 0, 0, 0}, 0), "5");
}

TEST(PlayRules, WinsNeededStayBetweenOneAndNine) {
  // At either end the clamp returns the old value, which is reported as no change.
  EXPECT_EQ(step_wins(1, -1), std::nullopt);
  EXPECT_EQ(step_wins(9, +1), std::nullopt);
  EXPECT_EQ(step_wins(2, +1), 3);
}

TEST(PlayRules, OptionWordChangesAreRefusedInTheirOrder) {
  const std::vector<std::uint8_t> scheme = default_scheme();
  // Scheme, word and value are all acceptable here, so the running job alone causes the refusal.
  EXPECT_EQ(edited_option_scheme(view(scheme), 1, 30, true).error(), kWaitForLoading);
  EXPECT_EQ(edited_option_scheme(std::nullopt, 1, 30, false).error(), kChooseOptionScheme);
  // Word 31 needs 135 bytes.
  EXPECT_EQ(edited_option_scheme(view(scheme), 31, 1, false).error(), kWordNotStored);
  // Word 28 set to 0 is outside its range of 1 to 200: the check's sentence names the word.
  const auto energy = edited_option_scheme(view(scheme), 28, 0, false);
  // Stops the test here, because reading error() from a result that holds a value is undefined.
  ASSERT_FALSE(energy.has_value());
  // Only the parts that matter are searched for, so the rest of the sentence may be reworded.
  EXPECT_NE(energy.error().find("Option word 28"), std::string::npos) << energy.error();
  EXPECT_NE(energy.error().find("1..=200"), std::string::npos) << energy.error();

  const auto edited = edited_option_scheme(view(scheme), 1, 30, false);
  ASSERT_TRUE(edited.has_value());
  // Reading the edit back through option_row_text also proves that the edited scheme is still
  // valid as a whole.
  EXPECT_EQ(option_row_text(view(*edited), kTurnTimeWord), "30 s");
  EXPECT_EQ(edited->size(), scheme.size());
}

TEST(PlayRules, TheReadyCheckSummarisesTumbetsAndEnergy) {
  // Both lists add up to 8 (3 + 3 + 2 and 4 + 4), so only the equality of the counts decides the
  // second half of the text.
  EXPECT_EQ(tumbets_summary(std::array<std::uint8_t, 3>{3, 3, 2}), "8 total \u00b7 mixed per team");
  EXPECT_EQ(tumbets_summary(std::array<std::uint8_t, 2>{4, 4}), "8 total \u00b7 4 per team");
  std::vector<std::uint8_t> scheme = default_scheme();
  set_word(scheme, kStartingEnergyWord, 150);
  // Word 28 ends at byte 123 and so fits into the 131-byte scheme.
  EXPECT_EQ(starting_energy_text(view(scheme)), "150");
  EXPECT_EQ(starting_energy_text(std::nullopt), kNoValue);
}

TEST(PlayRules, ReadinessNamesWhatIsMissing) {
  struct Case {
    std::vector<std::uint32_t> controls;
    std::vector<std::uint8_t> counts;
    bool job = false;
    std::optional<std::string> resources{};
    PlayReadiness expected;
  };
  // Control 0 is a human team, so {0} reaches Missions while {50} lacks teams. The counts {9, 9}
  // add up to exactly 18 and are refused for exceeding 8 per team. The last case has no teams at
  // all and must not read a first control word.
  const std::vector<Case> cases{
      {{50}, {4}, false, {}, {ReadinessKind::NotReady, std::string(kNeedTeams)}},
      {{0}, {4}, false, {}, {ReadinessKind::Missions, {}}},
      {{0}, {4}, true, {}, {ReadinessKind::NotReady, std::string(kFinishLoadingMissions)}},
      {{0, 0},
       {9, 9},
       false,
       {},
       {ReadinessKind::NotReady, "For 2 teams choose one through 8 tumbets each, at most 18 total."}},
      {{0, 50}, {4, 4}, false, {}, {ReadinessKind::Battle, {}}},
      {{0, 50}, {4, 4}, true, {}, {ReadinessKind::NotReady, std::string(kFinishPreparing)}},
      {{0, 50},
       {4, 4},
       false,
       std::string("Data/LEVEL is missing."),
       {ReadinessKind::NotReady,
        "The match resources of this data folder could not be loaded: Data/LEVEL is missing. Your setup "
        "remains editable."}},
      {{}, {}, false, {}, {ReadinessKind::NotReady, std::string(kNeedTeams)}},
  };
  for (const Case& c : cases) {
    // Fields not named here keep their defaults (preparation idle, no match pending, setup data
    // ready), so `job` is the only thing that can make a case busy. The spans point into `c`,
    // which outlives the call.
    const PlayReadiness readiness = play_readiness(ReadinessInputs{.controls = c.controls,
                                                                   .listed_counts = c.counts,
                                                                   .match_resources_error = c.resources,
                                                                   .job_running = c.job});
    // Compares kind and reason together; the reason is printed on a mismatch to show which test
    // answered.
    EXPECT_EQ(readiness, c.expected) << readiness.reason;
  }
}

}  // namespace
}  // namespace zk::play_rules
