// The last battle setup's restoration: its gate, the teams chosen from the library, the tumbet
// counts and wins, the notice that names what was not restored, and the pending landscape's checks.
#include "zk/setup_modern/battle_setup_restoration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_team_pool.h"
#include "setup_rig.h"
#include "zk/shell/setup_shell.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::setup_modern {
namespace {

// Pins how the last battle setup comes back. The helpers for teams, counts, wins and folder names
// are checked with plain values first; the fixture then runs the whole restoration against a
// three-team library, and its tests read the result from the shell's draft, the scheme records and
// the restoration state. The restoration starts no landscape job itself: it leaves the landscape
// in the state's pending_landscape, which prepare_pending_landscape takes up in a separate call.
TEST(SavedTeamChoice, EachIdTakesItsFirstLibraryEntryOnceAndAtMostSix) {
  // The id 12 stands at index 1 and again at index 7. The chosen values are library indices, not
  // ids, so {12, 12, 11} has to give {1, 0}.
  const std::vector<std::uint64_t> library{11, 12, 13, 14, 15, 16, 17, 12};
  struct Case {
    const char* name;
    std::vector<std::uint64_t> saved;
    std::vector<std::size_t> chosen;
  };
  const std::vector<Case> cases{
      {"in saved order", {13, 11}, {2, 0}},
      {"a repeated id is chosen once", {12, 12, 11}, {1, 0}},
      {"ids not in the library are skipped", {99, 14, 98}, {3}},
      {"none in the library", {98, 99}, {}},
      {"a seventh match is ignored", {11, 12, 13, 14, 15, 16, 17}, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_saved_teams(c.saved, library), c.chosen);
  }
}

TEST(SavedTumbetCounts, ZeroTakesTheFirstSlotsCountAndEachIsHeldToTheTeamsLimit) {
  // The first slot's own 0 becomes 1, and the later zeros take that 1. With five teams the limit
  // is 3, so 4 and 7 both drop to 3 while 2 stays. The sixth slot has no team and ends at 0.
  EXPECT_EQ(restored_tumbet_counts({0, 4, 0, 7, 2, 0}, 5), (TumbetCounts{1, 3, 1, 3, 2, 0}));
  EXPECT_EQ(restored_tumbet_counts({5, 0, 8, 0, 0, 0}, 2), (TumbetCounts{5, 5, 0, 0, 0, 0}));
  // Asking for 8 in each slot shows the limit itself: 6 for three teams, 4 for four and 3 for six.
  EXPECT_EQ(restored_tumbet_counts({8, 8, 8, 8, 8, 8}, 3), (TumbetCounts{6, 6, 6, 0, 0, 0}));
  EXPECT_EQ(restored_tumbet_counts({8, 8, 8, 8, 8, 8}, 4), (TumbetCounts{4, 4, 4, 4, 0, 0}));
  EXPECT_EQ(restored_tumbet_counts({8, 8, 8, 8, 8, 8}, 6), (TumbetCounts{3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(restored_tumbet_counts({4, 4, 4, 4, 4, 4}, 0), (TumbetCounts{}));
}

TEST(SavedWins, OnlyOneToNineReplaceTheWinsNeeded) {
  // 0 and 10 lie just outside the accepted range, so the current 3 is kept; 1 and 9 are its two
  // ends.
  EXPECT_EQ(restored_wins(0, 3), 3);
  EXPECT_EQ(restored_wins(10, 3), 3);
  EXPECT_EQ(restored_wins(1, 3), 1);
  EXPECT_EQ(restored_wins(9, 3), 9);
}

TEST(LandscapeFolders, AMissingThemeOrWaterIsNamed) {
  terrain::TerrainRequest request;
  request.theme = "Beach";
  request.water = "blue";
  const std::vector<std::string> levels{"Beach", "Forest"};
  const std::vector<std::string> waters{"green"};
  EXPECT_EQ(landscape_folder_problem(request, levels, waters), "blue is not in this game-data folder.");
  // Both names are now missing from the lists, and the theme is the one reported, so it is checked
  // before the water.
  request.theme = "beach";
  EXPECT_EQ(landscape_folder_problem(request, levels, waters), "beach is not in this game-data folder.")
      << "the names compare byte for byte";
  request.theme = "Forest";
  request.water = "green";
  EXPECT_FALSE(landscape_folder_problem(request, levels, waters).has_value());
}

class RestorationTest : public ::testing::Test {
 protected:
  RestorationTest() {
    std::vector<testkit::TeamRecordContent> teams(3);
    for (std::size_t i = 0; i < teams.size(); ++i) teams[i].name = "Team " + std::to_string(i);
    library.records = testkit::write_team_pool(teams);
    // Ids and records match by position: 101 is record 0 and 103 is record 2. The tests below rely
    // on this when they compare pool slots.
    library.ids = {101, 102, 103};
    library.ready = true;
  }
  // The desktop is made of pointers into the fixture, so a test can change the library or the
  // saved setup between calls and the next call sees it.
  RestorationDesktop desktop() {
    return {&setup_shell,
            [this](setup_selectors::SchemeKind kind, setup_selectors::SchemeChoiceRecord record) {
              setup_selectors::record_scheme_choice(schemes, kind, std::move(record));
            },
            &state,
            &saved,
            &library,
            &pool_teams};
  }

  shell::ShellState shell = testing::shell_on_setup();
  // Built on the shell above, so the shell must be declared first; members are initialised in
  // declaration order.
  shell::StateSetupShell setup_shell{shell};
  setup_selectors::SetupSchemeFields schemes;
  SetupRestorationState state;
  std::optional<battle_setup::BattleSetup> saved;
  SetupTeamLibrary library;
  shell::testing::FakeTeamPoolService pool_teams;
};

TEST_F(RestorationTest, WithoutASavedSetupTheFirstReadyFrameOnlySetsTheFlag) {
  library.ready = false;
  EXPECT_FALSE(restore_saved_battle_setup(desktop()));
  EXPECT_FALSE(state.setup_restored) << "the restoration waits for the team library";
  library.ready = true;
  // Ready and idle are held back one after the other to show that either one alone stops the
  // restoration.
  library.idle = false;
  EXPECT_FALSE(restore_saved_battle_setup(desktop()));
  library.idle = true;
  // Taken as a copy, so that the comparison below would notice a change made to the draft in
  // place.
  const app::SetupDraft draft = shell.app->setup_draft();
  EXPECT_TRUE(restore_saved_battle_setup(desktop()));
  EXPECT_TRUE(state.setup_restored);
  EXPECT_EQ(shell.app->setup_draft(), draft);
  EXPECT_TRUE(state.setup_notice.empty());
}

TEST_F(RestorationTest, TheWholeSetupComesBackOncePerRun) {
  battle_setup::BattleSetup setup;
  // 103 is library record 2 and 101 is record 0, which gives the pool slots {2, 0}, with -1 in the
  // unused ones. The origins keep the ids themselves, with 0 for an unused slot.
  setup.teams = {103, 101};
  setup.options = battle_setup::SetupScheme{testkit::write_default_option_scheme(), "Tournament.opt"};
  // The two dots check that only the last extension is dropped for the label: "a.b.wep" reads
  // "a.b".
  setup.weapons = battle_setup::SetupScheme{testkit::write_playable_weapon_scheme(), "a.b.wep"};
  setup.terrain = terrain::TerrainRequest{};
  setup.terrain->theme = "Beach";
  setup.terrain->water = "blue";
  setup.top_border = 1;
  setup.tumbets_per_team = {0, 4, 0, 0, 0, 0};
  setup.wins = 4;
  saved = setup;
  // These counts must be replaced. The saved {0, 4} becomes {1, 4}, since the leading 0 turns into
  // 1 and two teams leave room for 4.
  state.tumbets_per_team = {2, 2, 0, 0, 0, 0};
  ASSERT_TRUE(restore_saved_battle_setup(desktop()));
  EXPECT_FALSE(saved.has_value()) << "the saved setup is consumed";
  EXPECT_EQ(shell.app->setup_draft().teams.size(), 2U);
  EXPECT_EQ(shell.pool_slots, (shell::PoolSlots{2, 0, -1, -1, -1, -1}));
  EXPECT_EQ(state.setup_team_origins, (std::array<std::uint64_t, 6>{103, 101, 0, 0, 0, 0}));
  EXPECT_EQ(state.tumbets_per_team, (TumbetCounts{1, 4, 0, 0, 0, 0}));
  EXPECT_EQ(state.wins_needed, 4);
  ASSERT_TRUE(state.pending_landscape.has_value());
  EXPECT_EQ(state.pending_landscape->request.theme, "Beach");
  EXPECT_EQ(state.pending_landscape->top_border, 1);
  EXPECT_EQ(setup_selectors::scheme_choice_label(schemes.option_record, shell.app->setup_draft().options),
            "Tournament");
  EXPECT_EQ(setup_selectors::scheme_choice_label(schemes.weapon_record, shell.app->setup_draft().weapons),
            "a.b");
  EXPECT_TRUE(state.setup_notice.empty());

  // A second frame restores nothing again.
  saved = setup;
  // The saved setup is filled in again, so the refusal can only come from the restored flag, and a
  // refused call must leave the saved setup where it is.
  EXPECT_FALSE(restore_saved_battle_setup(desktop()));
  EXPECT_TRUE(saved.has_value());
}

TEST_F(RestorationTest, WhatCannotBeRestoredIsNamedAndTheRestStays) {
  battle_setup::BattleSetup setup;
  setup.teams = {7, 8};
  // One byte over the 4096 limit. The leading signature is put in place so that size is the reason
  // given for the refusal.
  std::vector<std::uint8_t> big(4097, 0);
  std::copy_n("OPTFILE", 7, big.begin());
  setup.options = battle_setup::SetupScheme{big, "Big.opt"};
  // A saved 0 is outside one to nine, so the 3 set below stays. That counts as no failure, and the
  // notice says nothing about wins.
  setup.wins = 0;
  saved = setup;
  state.wins_needed = 3;
  const app::SetupDraft draft = shell.app->setup_draft();
  ASSERT_TRUE(restore_saved_battle_setup(desktop()));
  EXPECT_EQ(shell.app->setup_draft(), draft);
  EXPECT_EQ(state.wins_needed, 3);
  // The reasons are joined with a semicolon, the options before the teams, and the full stop comes
  // once at the end.
  EXPECT_EQ(
      state.setup_notice,
      "Part of your last battle setup was not restored: Option import has 4097 bytes; limit is 4096; its "
      "teams are no longer in your library.");
}

TEST_F(RestorationTest, SavedTeamsNoneOfWhichIsInTheLibrary) {
  battle_setup::BattleSetup setup;
  setup.teams = {7, 8};
  saved = setup;
  ASSERT_TRUE(restore_saved_battle_setup(desktop()));
  EXPECT_TRUE(shell.app->setup_draft().teams.empty());
  EXPECT_EQ(state.setup_notice,
            "Part of your last battle setup was not restored: its teams are no longer in your library.");
}

TEST_F(RestorationTest, AWorkshopSchemeIsAppliedNamelessAndARefusalIsTheNotice) {
  std::optional<std::vector<std::uint8_t>> pending = testkit::write_default_option_scheme();
  apply_workshop_scheme(desktop(), setup_selectors::SchemeKind::Options, pending);
  EXPECT_FALSE(pending.has_value());
  // The bytes arrive without a file name, so the label falls back to the custom text although the
  // draft holds the scheme.
  EXPECT_EQ(setup_selectors::scheme_choice_label(schemes.option_record, shell.app->setup_draft().options),
            setup_selectors::kCustomScheme);
  pending = std::vector<std::uint8_t>(6, 0);
  apply_workshop_scheme(desktop(), setup_selectors::SchemeKind::Options, pending);
  // Only the opening words are compared, which leaves the reason that follows them free to change.
  EXPECT_EQ(state.setup_notice.substr(0, kWorkshopSchemeRefused.size()), kWorkshopSchemeRefused);
}

TEST(PendingLandscape, WaitsForTheSetupThenChecksItsFoldersBeforeTheJob) {
  SetupRestorationState state;
  terrain::TerrainRequest request;
  request.theme = "Beach";
  request.water = "blue";
  state.pending_landscape = PendingLandscape{request, 2};
  std::vector<std::string> waters{"green"};
  // The water list is captured by reference, so the new list assigned further down is what the
  // second attempt sees.
  const FoldersWithFile folders = [&](std::string_view file) {
    return file == "Level.dir" ? std::vector<std::string>{"Beach"} : waters;
  };
  int started = 0;
  const LandscapeJobStart start = [&](const PendingLandscape& landscape, std::string_view progress) {
    ++started;
    EXPECT_EQ(landscape.top_border, 2);
    EXPECT_EQ(progress, kPreparingLastLandscape);
    return std::expected<void, std::string>{};
  };
  // While a preparation runs (the setup is not idle) it stays pending.
  EXPECT_FALSE(prepare_pending_landscape(state, {.on_setup = true, .setup_idle = false}, folders, start));
  EXPECT_TRUE(state.pending_landscape.has_value());
  // The missing water folder uses up the pending landscape: it is dropped with a notice and no job
  // starts. The next attempt therefore has to set it again.
  EXPECT_FALSE(prepare_pending_landscape(state, {.on_setup = true, .setup_idle = true}, folders, start));
  EXPECT_FALSE(state.pending_landscape.has_value());
  EXPECT_EQ(state.setup_notice,
            "Your last landscape could not be prepared: blue is not in this game-data folder.");
  EXPECT_EQ(started, 0);

  waters = {"blue"};
  state.pending_landscape = PendingLandscape{request, 2};
  EXPECT_TRUE(prepare_pending_landscape(state, {.on_setup = true, .setup_idle = true}, folders, start));
  EXPECT_EQ(started, 1);
  // The user's selected terrain already in use: dropped without a job.
  state.pending_landscape = PendingLandscape{request, 2};
  // The folders still match here, so the drop comes from uses_selected_terrain and not from a
  // missing folder.
  EXPECT_FALSE(prepare_pending_landscape(
      state, {.on_setup = true, .setup_idle = true, .uses_selected_terrain = true}, folders, start));
  EXPECT_FALSE(state.pending_landscape.has_value());
  EXPECT_EQ(started, 1);
}

}  // namespace
}  // namespace zk::setup_modern
