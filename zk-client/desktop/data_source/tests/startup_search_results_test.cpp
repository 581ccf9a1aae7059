// The startup search as the desktop runs it: the candidate list of this system, the per-frame data
// step's handling of each outcome, and the user taking the folder choice over during the search.
#include "zk/data_source/startup_search_results.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <future>

#include "data_source_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/folder_panel.h"

namespace zk::data_source {
namespace {

using test_support::AcceptingScene;
using test_support::add_game_files;
using test_support::GatedScene;
using test_support::run_frames_until_settled;

// The list depends on three inputs: the current folder, the home folder and the wine prefix. Here
// the prefix is unset, so the five wine places are expected under .wine in the home folder.
TEST(DiscoveryCandidates, TheUsualPlacesInOrderWithTheRememberedFolderFirst) {
  const DiscoveryEnvironment environment{
      .current_folder = "/work", .home = "/home/p", .wine_prefix = std::nullopt};
  // The order is part of the contract, since the whole vector is compared: two places under the
  // current folder, four under the home folder, then five under the wine drive, eleven in all.
  const std::vector<std::string> expected{
      "/work/game",
      "/work/Tumbets2",
      "/home/p/GOG Games/Tumbets 2",
      "/home/p/Games/Heroic/Tumbets 2",
      "/home/p/.local/share/Steam/steamapps/common/Tumbets 2",
      "/home/p/.steam/steam/steamapps/common/Tumbets 2",
      "/home/p/.wine/drive_c/GOG Games/Tumbets 2",
      "/home/p/.wine/drive_c/Program Files (x86)/GOG Galaxy/Games/Tumbets 2",
      "/home/p/.wine/drive_c/Program Files (x86)/Steam/steamapps/common/Tumbets 2",
      "/home/p/.wine/drive_c/Program Files/GOG Galaxy/Games/Tumbets 2",
      "/home/p/.wine/drive_c/Program Files/Tumbets 2",
  };
  EXPECT_EQ(discovery_candidates(environment, std::nullopt), expected);
  // A remembered folder that is also the current folder's "game" is listed once, first.
  const auto remembered = discovery_candidates(environment, std::string("/work/game/"));
  // The remembered folder would make twelve entries, but it names the same place as "/work/game"
  // despite its trailing slash, so the count stays at eleven.
  ASSERT_EQ(remembered.size(), expected.size());
  // The entry keeps the spelling that was remembered, slash included; the duplicate is the one
  // dropped.
  EXPECT_EQ(remembered[0], "/work/game/");
  EXPECT_EQ(remembered[1], "/work/Tumbets2");
  // Without a home folder its candidates are absent and the order of the others is unchanged.
  const DiscoveryEnvironment homeless{
      .current_folder = "/work", .home = std::nullopt, .wine_prefix = "/prefix"};
  const auto without_home = discovery_candidates(homeless, std::nullopt);
  // Two places under the current folder and five under the explicit prefix make seven. The prefix
  // stands on its own, so its places survive the missing home folder, and the first of them moves
  // up to index 2.
  ASSERT_EQ(without_home.size(), 7U);
  EXPECT_EQ(without_home[2], "/prefix/drive_c/GOG Games/Tumbets 2");
}

// Follows one successful search from start to installed store, checking the panel's flags both
// while the job holds the slot and after its answer is handled.
TEST(StartupSearchResults, TheThirdCandidateIsFoundAndInstalledInOneFrame) {
  testkit::GameFolder absent;
  testkit::GameFolder game;
  add_game_files(game);
  const AcceptingScene scene;
  DataSourceState state;
  // The two absent paths come first, so the search has to pass over missing folders without ending
  // or reporting them.
  start_game_data_discovery(state, {absent.path("one"), absent.path("two"), game.root()}, {}, scene);
  EXPECT_EQ(state.status_line(), "Looking for your Tumbets 2 folder\u2026 You can also choose it now.");
  // While the search is pending the path field stays open for typing but the folder actions are
  // off, because those actions would need the slot that the search occupies.
  EXPECT_TRUE(state.startup_search_pending());
  EXPECT_TRUE(path_field_enabled(state));
  EXPECT_FALSE(folder_actions_enabled(state));
  // Any other start is refused while the search is in the slot.
  test_support::folder_panel_fields(state).typed_folder_path = game.root();
  // The refused job would answer Failed. Had it been accepted, the checks below for an installed
  // store and the found sentence could not hold.
  EXPECT_FALSE(data_inspection_job_start(state.slot,
                                         [](const DataJobContext&) -> DataJobMessage { return Failed{}; }));
  run_frames_until_settled(state);
  // The store, the folder, the typed path and the sentence are checked together, since one settled
  // answer has to update them all.
  ASSERT_NE(state.asset_store(), nullptr);
  EXPECT_EQ(state.data_folder(), game.root());
  EXPECT_EQ(state.typed_folder_path(), game.root());
  EXPECT_EQ(state.status_line(),
            "Found game data in " + game.root() + ". All required game files are present and readable.");
  ASSERT_TRUE(state.derived().walk_preview_resources);
  EXPECT_EQ(state.derived().walk_preview_resources->pose_value, 3);
  // Both flags must fall once the answer is handled; a leftover one would keep the panel in its
  // search state with no job running.
  EXPECT_FALSE(state.startup_search_pending());
  EXPECT_FALSE(state.path_editable_during_job());
}

// Failing to remember the folder is not a failure to load it: the store is installed and the
// reason is added to the success sentence.
TEST(StartupSearchResults, AFoundFolderThatCannotBeRememberedSaysSoAfterTheFoundSentence) {
  testkit::GameFolder game;
  add_game_files(game);
  testkit::GameFolder user;
  // The user folder is a file, so no record can be written under it.
  user.add_file("settings", "not a folder");
  const AcceptingScene scene;
  DataSourceState state;
  // Opening the storage has to work even though its path is a file. The trouble shows up later,
  // when the found folder is to be recorded.
  test_support::open_folder_fields(state).remembered_folder_storage =
      *settings_file::open_record_storage(user.path("settings"), settings_file::kDataFolderRecord);
  start_game_data_discovery(state, {game.root()}, {}, scene);
  run_frames_until_settled(state);
  ASSERT_NE(state.asset_store(), nullptr);
  const std::string found =
      "Found game data in " + game.root() + ". All required game files are present and readable.";
  // Only the start is compared, because the reason after the colon comes from the failed write and
  // its wording is not fixed here.
  EXPECT_TRUE(state.status_line().starts_with(found + " The game-data folder will not be remembered: "))
      << state.status_line();
}

// Two different endings without a store: when every candidate is absent the sentence stays
// general, and when one exists but cannot be used it is named with its reason.
TEST(StartupSearchResults, SentencesForNothingUsable) {
  testkit::GameFolder absent;
  std::vector<std::string> sixteen;
  // Sixteen distinct paths are still accepted as a list; the next test shows seventeen being
  // refused.
  for (int i = 0; i < 16; ++i) sixteen.push_back(absent.path("c" + std::to_string(i)));
  const AcceptingScene scene;
  DataSourceState state;
  start_game_data_discovery(state, sixteen, {}, scene);
  run_frames_until_settled(state);
  EXPECT_EQ(state.status_line(),
            "No game-data folder found in the usual locations. Choose your Tumbets 2 folder to continue.");

  // The first two absent and the third failing: the sentence names the third and its reason.
  testkit::GameFolder broken;
  // This folder exists, unlike the two before it, so there is a real reason to report rather than
  // mere absence.
  broken.add_file("Data/readme.txt", "not a game");
  DataSourceState named;
  start_game_data_discovery(named, {absent.path("a"), absent.path("b"), broken.root()}, {}, scene);
  run_frames_until_settled(named);
  // rfind with position 0 can match only at the very start, so a result of 0 means the sentence
  // begins with this text. The reason in the middle is left open, and the closing advice is
  // checked separately.
  EXPECT_EQ(named.status_line().rfind("No usable game-data folder found. " + broken.root() + ": ", 0), 0U)
      << named.status_line();
  EXPECT_TRUE(named.status_line().ends_with(" Choose your Tumbets 2 folder to continue."));
  EXPECT_EQ(named.asset_store(), nullptr);
}

// The job starts even with seventeen paths, as the assertion on the start shows. The refusal
// arrives as the job's answer, so frames must run before the sentence appears.
TEST(StartupSearchResults, AnInvalidListIsNamedInItsDebugForm) {
  const AcceptingScene scene;
  DataSourceState state;
  // The desktop never builds such a list; the search still refuses it whole.
  ASSERT_TRUE(startup_data_search_job(state.slot, std::vector<std::string>(17, "/x"), {}, scene, 0));
  run_frames_until_settled(state);
  EXPECT_EQ(
      state.status_line(),
      "Could not check game-data folders: TooManyCandidates { count: 17 }. Choose your Tumbets 2 folder to "
      "continue.");
}

// Covers a race the user can win: the folder is valid, but the path is edited before the search
// has delivered it, and the user's choice must stand.
TEST(StartupSearchResults, TypingDuringTheSearchCancelsItAndDropsEvenAFoundFolder) {
  testkit::GameFolder game;
  add_game_files(game);
  std::promise<void> gate;
  GatedScene scene;
  // The scene gets a shared future tied to the gate, so the test decides when the scene may go on
  // and the edit reliably comes before the answer.
  scene.opened = gate.get_future().share();
  DataSourceState state;
  start_game_data_discovery(state, {game.root()}, {}, scene);
  edit_typed_folder_path(state, "/");
  // The sentence and the pending flag change at the edit itself, before the gate opens, so the
  // panel does not wait for the worker.
  EXPECT_EQ(state.status_line(), "Choose your data folder, then Inspect folder.");
  EXPECT_FALSE(state.startup_search_pending());
  gate.set_value();
  // The cancelled job still has to be collected. Its late answer must neither install a store, nor
  // replace the typed "/", nor overwrite the sentence set by the edit.
  run_frames_until_settled(state);
  EXPECT_EQ(state.asset_store(), nullptr);
  EXPECT_EQ(state.typed_folder_path(), "/");
  EXPECT_EQ(state.status_line(), "Choose your data folder, then Inspect folder.");
  EXPECT_FALSE(state.path_editable_during_job());
}

// Differs from typing in the sentence left behind: an explicit cancel announces that it is
// waiting, and the job's late answer does not replace that text even after the frames have
// settled.
TEST(StartupSearchResults, CancelDuringTheSearchKeepsTheCancellationSentence) {
  testkit::GameFolder game;
  add_game_files(game);
  std::promise<void> gate;
  GatedScene scene;
  scene.opened = gate.get_future().share();
  DataSourceState state;
  start_game_data_discovery(state, {game.root()}, {}, scene);
  cancel_data_operation(state);
  gate.set_value();
  run_frames_until_settled(state);
  EXPECT_EQ(state.status_line(), "Cancellation requested. Waiting for the filesystem operation to finish.");
  EXPECT_EQ(state.asset_store(), nullptr);
}

TEST(StartupSearchResults, ASearchThreadThatCannotStartSaysWhy) {
  const AcceptingScene scene;
  DataSourceState state;
  // The replacement never calls the work it is given and returns an error at once, which stands in
  // for a system that has no thread to spare.
  state.slot.start_thread = [](std::string_view, std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("Resource temporarily unavailable"));
  };
  start_game_data_discovery(state, {"/nowhere"}, {}, scene);
  // The failure is reported by the start call itself, so no frame has to run, and the search must
  // not be left marked as pending.
  EXPECT_EQ(state.status_line(), "Could not start data inspection: Resource temporarily unavailable");
  EXPECT_FALSE(state.startup_search_pending());
  DataSourceState empty;
  // An empty candidate list is no error: the status keeps its initial sentence instead of claiming
  // that a search took place.
  start_game_data_discovery(empty, {}, {}, scene);
  EXPECT_EQ(empty.status_line(), kInitialDataStatus);
}

}  // namespace
}  // namespace zk::data_source
