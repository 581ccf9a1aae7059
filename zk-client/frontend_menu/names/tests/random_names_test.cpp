// Random names: the index rule, the nine and the one draw, escaping of legacy bytes, the refusal
// without a list, the slot invariant, and the two small resource checks.
#include "zk/random_names/random_names.h"

#include <gtest/gtest.h>

#include "zk/terrain/terrain_code.h"

namespace zk::random_names {
namespace {

using Names = std::optional<std::vector<std::string>>;

// The tests start the stream from fixed states and compare both the names and the state
// afterwards, which pins the choice as well as the number of draws. Refusals are compared with the
// record and state from before the call. The remaining tests check the index rule, the escaping
// and the two small resource helpers on literal values.
TEST(RandomNames, IndexTakesTheNumberBelowTheCountAndTheRemainderAbove) {
  EXPECT_EQ(random_name_index(32767, 3), 1U);  // 32,767 mod 3
  EXPECT_EQ(random_name_index(2, 3), 2U);
  EXPECT_EQ(random_name_index(0, 1), 0U);
  // The count itself is the first number that wraps, back to index 0.
  EXPECT_EQ(random_name_index(16, 16), 0U);
}

TEST(RandomNames, AllNamesTakeNineDrawsInOrder) {
  const Names names = std::vector<std::string>{"Ann", "Bob", "Cy"};
  terrain::FrontendRandom random{12345};
  // A second copy of the stream makes the expected draws, so equal end states show that the call
  // took nine steps, no more and no fewer.
  terrain::FrontendRandom expected = random;
  std::vector<std::string> drawn;
  for (int i = 0; i < 9; ++i) drawn.push_back((*names)[random_name_index(expected.next(), 3)]);

  TeamNamesRecord record;
  record.team_name = "Old";
  ASSERT_TRUE(original_random_names(names, random, record, false, 0).has_value());
  EXPECT_EQ(random.state, expected.state);
  EXPECT_EQ(record.team_name, drawn[0]);
  for (std::size_t slot = 0; slot < kTeamMemberSlots; ++slot) {
    // The team name used the first draw, so slot 0 matches drawn[1] and slot 7 matches drawn[8].
    EXPECT_EQ(record.member_names[slot], drawn[slot + 1]) << slot;
  }
}

TEST(RandomNames, OneMemberTakesOneDrawAndLeavesTheRest) {
  const Names names = std::vector<std::string>{"Ann", "Bob", "Cy"};
  terrain::FrontendRandom random{0};
  TeamNamesRecord record;
  record.team_name = "Team";
  record.member_names[2] = "Kept";
  // State 0 advances to 2,531,011, whose draw is 38 and picks index 38 mod 3 = 2.
  ASSERT_TRUE(original_random_names(names, random, record, true, 5).has_value());
  EXPECT_EQ(random.state, 2531011U);
  EXPECT_EQ(record.member_names[5], "Cy");
  EXPECT_EQ(record.member_names[2], "Kept");
  EXPECT_EQ(record.team_name, "Team");
}

TEST(RandomNames, LegacyBytesAreEscaped) {
  // With one name in the list, any draw picks it. Byte 0x81 has no Windows-1252 character and is
  // written out as an escape; the backslash is doubled so that it cannot be mistaken for the start
  // of one.
  const Names names = std::vector<std::string>{"A\\B\x81"};
  terrain::FrontendRandom random{7};
  TeamNamesRecord record;
  ASSERT_TRUE(original_random_names(names, random, record, true, 0).has_value());
  EXPECT_EQ(record.member_names[0], "A\\\\B\\x81");
  // Byte 0x80 is the euro sign in Windows-1252, so it becomes its three UTF-8 bytes and not an
  // escape.
  const Names euro = std::vector<std::string>{"\x80uro"};
  ASSERT_TRUE(original_random_names(euro, random, record, true, 1).has_value());
  EXPECT_EQ(record.member_names[1],
            "\xE2\x82\xAC"
            "uro");
}

TEST(RandomNames, WithoutAListBothRequestsFailAndChangeNothing) {
  const Names names;
  terrain::FrontendRandom random{99};
  TeamNamesRecord record;
  record.team_name = "Mine";
  const TeamNamesRecord before = record;
  for (const bool one : {false, true}) {
    // Slot 3 is valid, so the missing list is the only reason for refusal in both modes.
    const auto result = original_random_names(names, random, record, one, 3);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(),
              "Original random names are missing. Reimport frontend resources in Settings; your names are "
              "retained.");
    EXPECT_EQ(record, before);
    EXPECT_EQ(random.state, 99U);
  }
}

TEST(RandomNamesDeathTest, AMemberSlotOutsideTheTeamIsABrokenInvariant) {
  const Names names = std::vector<std::string>{"Ann"};
  terrain::FrontendRandom random{1};
  TeamNamesRecord record;
  // 8 is the first slot past the team. The list holds a name, so a missing list cannot be what
  // ends the call.
  EXPECT_DEATH(static_cast<void>(original_random_names(names, random, record, true, 8)), "member slot");
}

TEST(RandomNames, ResultsBitmapCheckStopsAtTheFirstEmptySlot) {
  // Slots 1 and 4 are empty, yet the first list below passes, because slots it does not name have
  // no influence.
  std::array<std::optional<int>, 5> table{1, std::nullopt, 3, 4, std::nullopt};
  const std::vector<std::size_t> complete{0, 2, 3};
  const std::vector<std::size_t> gap{0, 1};
  const std::vector<std::size_t> last{3, 4};
  EXPECT_FALSE(any_missing_results_bitmap<int>(complete, table));
  EXPECT_TRUE(any_missing_results_bitmap<int>(gap, table));
  EXPECT_TRUE(any_missing_results_bitmap<int>(last, table));
  // With no slots listed, nothing can be missing.
  EXPECT_FALSE(any_missing_results_bitmap<int>({}, table));
}

TEST(RandomNames, VideoPreviewErrorNamesTheBitmap) {
  EXPECT_EQ(format_video_preview_error(352, "bitmap not found"),
            "Original video preview 352: bitmap not found");
}

}  // namespace
}  // namespace zk::random_names
