// The starter teams: their identities, names and record fields, the installation into an empty
// library only, and "Create starter teams" adding two more teams on every run.
#include <gtest/gtest.h>

#include "zk/random_names/random_names.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/terrain/terrain_code.h"

namespace zk::team_starters {
namespace {

using team_library::LibraryTeamId;
using team_library::TeamFields;
using team_library::TeamLibraryDocument;

// Owns the state that the functions under test change. Each test calls target() for every
// operation and then reads the results back from these members, so the Pages object must outlive
// the target it hands out.
struct Pages {
  TeamLibraryDocument library;
  MatchSlots slots{};
  std::optional<LibraryTeamId> selected;
  std::optional<TeamFields> draft;
  // Differs from the 50 that the install test expects, so that test passes only if the
  // installation wrote the difficulty.
  std::int32_t difficulty = 7;
  std::string status;
  StarterTeamsTarget target() { return {library, slots, selected, draft, difficulty, status}; }
};

TEST(StarterTeams, TwoHumanTeamsUnderTheFirstIdentities) {
  const team_library::TeamLibrary library = build_starter_teams();
  ASSERT_EQ(library.teams.size(), 2U);
  EXPECT_EQ(library.teams[0].id, 1U);
  EXPECT_EQ(library.teams[1].id, 2U);
  // The counter stands one past the highest identity given: teams 1 and 2 exist, so the next team
  // becomes 3. The competition counter is still at its first value.
  EXPECT_EQ(library.next_team_id, 3U);
  EXPECT_EQ(library.next_competition_id, 1U);
  EXPECT_EQ(library.credit_digest, team_library::CreditDigest{});
  // The index t counts from 0 and the names from 1: t = 1, m = 7 gives "P2 Tumbet 8" in team
  // "Player 2".
  for (std::size_t t = 0; t < 2; ++t) {
    const TeamFields fields = team_library::decode_team_fields(library.teams[t].record);
    EXPECT_EQ(fields.name, "Player " + std::to_string(t + 1));
    EXPECT_EQ(fields.speech_bank, "Default");
    EXPECT_EQ(fields.controller, 0);
    for (std::size_t m = 0; m < 8; ++m)
      EXPECT_EQ(fields.member_names[m], "P" + std::to_string(t + 1) + " Tumbet " + std::to_string(m + 1));
    // The activity word is read straight from the record as 32 little-endian bits, since the
    // decoded fields are not used for it here.
    EXPECT_EQ(base::read_u32_le(library.teams[t].record, team_library::kTeamActivityOffset), 1U);
  }
  EXPECT_EQ(team_library::decode_team_fields(library.teams[1].record).member_names[7], "P2 Tumbet 8");
  // The records lie back to back without a header: 2 × 412 = 824 bytes, so the second team starts
  // at byte 412 and must match the library's copy byte for byte.
  const std::vector<std::uint8_t> records = starter_team_records();
  ASSERT_EQ(records.size(), 824U);
  EXPECT_TRUE(
      std::equal(library.teams[1].record.begin(), library.teams[1].record.end(), records.begin() + 412));
}

TEST(StarterTeams, AnEmptyUnchangedLibraryReceivesThemAsSaved) {
  Pages pages;
  // A selection and a draft are set beforehand, so that the checks below show the installation
  // clearing them and not merely leaving them empty.
  pages.selected = 9;
  pages.draft = TeamFields{};
  ASSERT_TRUE(install_starter_teams_if_empty(pages.target()));
  // Both libraries receive the teams and the undo history stays empty, so a fresh installation
  // neither counts as an unsaved change nor can be undone.
  EXPECT_EQ(pages.library.saved, build_starter_teams());
  EXPECT_EQ(pages.library.current, build_starter_teams());
  EXPECT_TRUE(pages.library.undo.empty());
  EXPECT_EQ(pages.slots[0], 1U);
  EXPECT_EQ(pages.slots[1], 2U);
  // Two teams fill two slots; the slots after them must stay empty.
  EXPECT_FALSE(pages.slots[2].has_value());
  EXPECT_FALSE(pages.selected.has_value());
  EXPECT_FALSE(pages.draft.has_value());
  EXPECT_EQ(pages.difficulty, 50);
  EXPECT_EQ(pages.status, kStarterTeamsReady);
}

TEST(StarterTeams, NoInstallWhenTheSavedLibraryHasTeamsOrTheCountersDiffer) {
  // First case: the current library is empty but the saved one still holds two teams, as after
  // deleting them without saving. The starter teams must not come back by themselves.
  Pages deleted;
  deleted.library = team_library::open_team_library_document(build_starter_teams());
  deleted.library.current.teams.clear();
  Pages counters;
  // Second case: both libraries end up without teams, but the upsert has moved the current next
  // team id from 1 to 2 while the saved library is back at its defaults.
  ASSERT_TRUE(team_library::upsert_team(counters.library).has_value());
  counters.library.current.teams.clear();
  counters.library.saved = team_library::TeamLibrary{};
  // Pointers let the loop work on the two prepared objects themselves; each refusal must leave the
  // whole document equal and write no status.
  for (Pages* pages : {&deleted, &counters}) {
    const TeamLibraryDocument before = pages->library;
    EXPECT_FALSE(install_starter_teams_if_empty(pages->target()));
    EXPECT_EQ(pages->library, before);
    EXPECT_TRUE(pages->status.empty());
  }
}

TEST(StarterTeams, CreatingThemTwiceAddsFourTeamsWithTheSlotsOnTheLastTwo) {
  Pages pages;
  // Each run must add a fresh pair even though teams of the same names exist. On an empty library
  // the first run gives ids 1 and 2, the second 3 and 4.
  ASSERT_TRUE(use_starter_teams_in_setup(pages.target()).has_value());
  ASSERT_TRUE(use_starter_teams_in_setup(pages.target()).has_value());
  const auto& teams = pages.library.current.teams;
  ASSERT_EQ(teams.size(), 4U);
  const char* names[] = {"Player 1", "Player 2", "Player 1", "Player 2"};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(team_library::decode_team_fields(teams[i].record).name, names[i]);
  // The slots follow the newest pair, so the second run replaces the choice made by the first.
  EXPECT_EQ(pages.slots[0], teams[2].id);
  EXPECT_EQ(pages.slots[1], teams[3].id);
  EXPECT_NE(teams[0].id, teams[2].id);
  EXPECT_EQ(pages.status, kStarterTeamsAdded);
  // One run is one undo entry although it adds two teams: two runs give 2 entries, not 4.
  EXPECT_EQ(pages.library.undo.size(), 2U);
}

TEST(StarterTeams, AFullLibraryRefusesAndKeepsItsTeams) {
  Pages pages;
  // With 99 teams one place is left under the limit of 100, but the pair needs two. The call must
  // refuse as a whole and not add "Player 1" alone.
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(team_library::upsert_team(pages.library).has_value());
  const TeamLibraryDocument before = pages.library;
  const auto refused = use_starter_teams_in_setup(pages.target());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), team_library::kLibraryFull);
  EXPECT_EQ(pages.library, before);
  EXPECT_FALSE(pages.slots[0].has_value());
}

// The fixed seed makes the draws the same on each run. A desk is built anew for every call from
// the rig's list and generator, so a test can change the list between calls.
struct NamesRig {
  Pages pages;
  // Three names serve a team name and eight members, so names have to repeat within one team.
  std::optional<std::vector<std::string>> names = std::vector<std::string>{"Alpha", "Bravo", "Charlie"};
  terrain::FrontendRandom random{12345};
  TeamFields draft = team_library::decode_team_fields(team_library::new_team_record());
  RandomNamesDesk desk(bool idle, std::uint8_t page) { return {idle, page, 0, names, random}; }
};

TEST(RandomTeamNames, RefusedWhileBusyOffThePagesOrWithoutATeam) {
  struct Case {
    const char* what;
    bool idle;
    std::uint8_t page;
    bool selected;
  };
  // Each case breaks exactly one condition and meets the other two. The next test shows that pages
  // 10 and 11 are accepted when the desk is idle and a team is selected.
  for (const Case& c : {Case{"a library load runs", false, 10, true}, Case{"the Setup page", true, 2, true},
                        Case{"no team selected", true, 11, false}}) {
    NamesRig rig;
    if (c.selected) rig.pages.selected = 1;
    const TeamFields before = rig.draft;
    // The generator state is kept for comparison, because a refused call must not use up a random
    // number.
    const std::uint32_t stream = rig.random.state;
    const auto refused =
        choose_random_team_names(rig.desk(c.idle, c.page), rig.pages.target(), rig.draft, std::nullopt);
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_EQ(refused.error(), kRandomNamesRefused) << c.what;
    EXPECT_EQ(rig.draft, before) << c.what;
    EXPECT_EQ(rig.random.state, stream) << c.what;
    EXPECT_TRUE(rig.pages.status.empty()) << c.what;
  }
}

TEST(RandomTeamNames, TheWholeTeamOrOneMemberIsNamedInTheDraft) {
  NamesRig rig;
  rig.pages.selected = 1;
  ASSERT_TRUE(choose_random_team_names(rig.desk(true, 10), rig.pages.target(), rig.draft, std::nullopt));
  EXPECT_EQ(rig.pages.status, kRandomNamesChosen);
  const std::vector<std::string>& names = *rig.names;
  // Only membership in the list is checked, so the test does not depend on which name a draw
  // yields.
  EXPECT_NE(std::ranges::find(names, rig.draft.name), names.end());
  for (const std::string& member : rig.draft.member_names)
    EXPECT_NE(std::ranges::find(names, member), names.end());
  // Nothing is saved: the library keeps its records.
  EXPECT_TRUE(rig.pages.library.current.teams.empty());

  const TeamFields whole = rig.draft;
  // Neither text is in the list. Member 5 must therefore visibly change, while member 3 shows that
  // the others are left alone. The member argument counts from 0, and std::nullopt means the whole
  // team.
  rig.draft.member_names[3] = "Kept";
  rig.draft.member_names[5] = "Typed";
  ASSERT_TRUE(choose_random_team_names(rig.desk(true, 11), rig.pages.target(), rig.draft, 5));
  EXPECT_EQ(rig.draft.name, whole.name);
  EXPECT_EQ(rig.draft.member_names[3], "Kept");
  EXPECT_NE(std::ranges::find(names, rig.draft.member_names[5]), names.end());
}

TEST(RandomTeamNames, AMissingListGivesItsSentenceAndKeepsTheDraft) {
  NamesRig rig;
  rig.pages.selected = 1;
  // The desk is idle, on an accepted page and with a team selected, so only the missing list can
  // cause the refusal, which has a sentence of its own.
  rig.names.reset();
  const TeamFields before = rig.draft;
  const auto refused =
      choose_random_team_names(rig.desk(true, 10), rig.pages.target(), rig.draft, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), random_names::kRandomNamesMissing);
  EXPECT_EQ(rig.draft, before);
  EXPECT_TRUE(rig.pages.status.empty());
}

}  // namespace
}  // namespace zk::team_starters
