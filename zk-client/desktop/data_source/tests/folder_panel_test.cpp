// The folder panel's actions and the installation of an inspected folder, on fixture folders made
// by our own writers.
#include "zk/data_source/folder_panel.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "data_source_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_folder_record.h"
#include "zk/data_source/result_pump.h"
#include "zk/data_source/startup_search_results.h"

namespace zk::data_source {
namespace {

using test_support::add_game_files;
using test_support::run_frames_until_settled;

// The limit counts characters, not bytes, and both ends are tried: no text at all, one character
// too many, and exactly the limit in two-byte characters.
TEST(FolderPanel, AnEmptyOrOverlongPathIsRefusedAndStartsNothing) {
  DataSourceState state;
  inspect_typed_data_folder(state);
  EXPECT_EQ(state.status_line(), "Enter a game-data folder path containing 1 through 4096 characters.");
  EXPECT_TRUE(state.slot.empty());
  // The slash and 4096 letters make 4097 characters, one over the limit.
  test_support::folder_panel_fields(state).typed_folder_path = "/" + std::string(4096, 'a');
  inspect_typed_data_folder(state);
  EXPECT_EQ(state.status_line(), "Enter a game-data folder path containing 1 through 4096 characters.");
  EXPECT_TRUE(state.slot.empty());
  // 4,096 characters of two-byte text, more than 4,096 bytes, are inspected.
  test_support::folder_panel_fields(state).typed_folder_path.clear();
  // Each pass adds one character of two bytes, giving 4096 characters in 8192 bytes. A check on
  // `size()` would refuse this path.
  for (int i = 0; i < 4096; ++i) test_support::folder_panel_fields(state).typed_folder_path += "\xC3\xA9";
  inspect_typed_data_folder(state);
  EXPECT_EQ(state.status_line(), kInspectingFolder);
  run_frames_until_settled(state);
  // Passing the length check only starts the job. The path names no folder, so the inspection ends
  // without a store.
  EXPECT_EQ(state.asset_store(), nullptr);
}

TEST(FolderPanel, ATypedFolderMissingTheWeaponsIsInstalledWithItsSentence) {
  testkit::GameFolder game;
  add_game_files(game, false);
  testkit::GameFolder user;
  DataSourceState state;
  // The record is kept in a second folder, apart from the game folder, so the storage cannot add
  // to the files being indexed.
  test_support::open_folder_fields(state).remembered_folder_storage =
      *settings_file::open_record_storage(user.root(), settings_file::kDataFolderRecord);
  test_support::folder_panel_fields(state).typed_folder_path = game.root();
  inspect_typed_data_folder(state);
  // Asked before the first poll. The slot is emptied by the data step and not by the worker, so
  // these hold even if the worker has already finished.
  EXPECT_FALSE(folder_actions_enabled(state));
  EXPECT_FALSE(path_field_enabled(state));
  run_frames_until_settled(state);
  ASSERT_NE(state.asset_store(), nullptr);
  EXPECT_EQ(state.data_folder(), game.root());
  // The fixture's three files less the weapons make 2. A missing required file is reported in the
  // status but does not prevent the installation.
  EXPECT_EQ(state.indexed_file_count(), 2U);
  EXPECT_EQ(state.status_line(),
            "Indexed 2 data files. Weapons/Tumbets.wep is missing. Replace these files from your original "
            "installation.");
  // Read back from the storage rather than from the state, which shows that installing the folder
  // also wrote the record.
  EXPECT_EQ(read_remembered_data_folder(*state.remembered_folder_storage()), game.root());
  EXPECT_TRUE(folder_actions_enabled(state));
}

TEST(FolderPanel, CancelDuringAnInspectionDiscardsItAndKeepsThePreviousFolder) {
  testkit::GameFolder game;
  add_game_files(game);
  DataSourceState state;
  test_support::folder_panel_fields(state).typed_folder_path = game.root();
  inspect_typed_data_folder(state);
  // Called before any poll, so the answer cannot have been installed yet, however quickly the
  // worker ran.
  cancel_data_operation(state);
  EXPECT_EQ(state.status_line(), kCancellationRequested);
  // Cancelling also turns away a startup search's result, so a late search cannot install a folder
  // after the user has stopped the operation.
  EXPECT_TRUE(state.search_result_refused());
  run_frames_until_settled(state);
  EXPECT_EQ(state.status_line(), "Loading cancelled. Previous folder, setup and previews retained.");
  EXPECT_EQ(state.asset_store(), nullptr);
  EXPECT_FALSE(state.data_folder());
}

// The revision tells a search whether the folder choice has changed since it began. At the largest
// value another step would wrap to 0 and could match an old revision, so it stays put and the
// refusal flag takes over.
TEST(FolderPanel, TheRevisionSaturatesAndThenRefusesTheSearchResult) {
  DataSourceState state;
  test_support::folder_panel_fields(state).folder_revision = std::numeric_limits<std::uint64_t>::max();
  edit_typed_folder_path(state, "/g");
  EXPECT_EQ(state.folder_revision(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(state.search_result_refused());
  EXPECT_TRUE(state.folder_choice_edited());
  DataSourceState fresh;
  // Entering the same path twice counts as one change: the revision stands at 1 after both calls.
  edit_typed_folder_path(fresh, "/g");
  edit_typed_folder_path(fresh, "/g");
  EXPECT_EQ(fresh.folder_revision(), 1U);
}

TEST(FolderInstall, SwitchingFoldersDropsEverythingDerivedFromThePreviousOne) {
  DataSourceState state;
  // The integers are mere non-null pointers. The test looks at whether they are dropped, not at
  // what they hold, so a new field derived from the folder needs a value here and a check below.
  test_support::folder_derived(state).scene_preview = std::make_shared<int>(1);
  test_support::folder_derived(state).scene_summary = "Terrain: Data/land.dat.";
  test_support::folder_derived(state).speech_cue_catalogue = std::make_shared<int>(2);
  test_support::folder_derived(state).speech_catalogue_summary = "names.wdb (10 bytes): 3 speech cues.";
  test_support::folder_derived(state).resource_preview = std::make_shared<int>(3);
  test_support::folder_derived(state).weapon_scheme = std::make_shared<int>(4);
  test_support::folder_derived(state).setup_record_import = std::make_shared<int>(5);
  test_support::folder_derived(state).walk_preview_resources = data_detection::StartupPreview{};
  // Pending requests belong to the previous folder too. Left set, they would outlive the data they
  // were made for.
  data_source::test_support::pending_markers(state).audio_sample_requested = true;
  data_source::test_support::pending_markers(state).speech_preview_request = true;
  test_support::open_folder_fields(state).bank_tool = std::make_shared<const std::vector<std::uint8_t>>(3, 1);
  auto store = std::make_shared<const assets::AssetStore>();
  const auto tool = std::make_shared<const std::vector<std::uint8_t>>(2, 7);
  // There is no game data report, so the sentence ends after the count. The 7 comes from the
  // message and is not counted from the store, which is empty.
  apply_inspected_data_folder(state, DataFolderIndexed{"/games/b", std::nullopt, store, 7, tool},
                              dropping_result_handlers());
  EXPECT_EQ(state.status_line(), "Indexed 7 data files.");
  EXPECT_EQ(state.asset_store(), store);
  EXPECT_EQ(state.bank_tool(), tool);
  // A folder without the tool drops the previous folder's.
  apply_inspected_data_folder(state, DataFolderIndexed{"/games/c", std::nullopt, store, 1},
                              dropping_result_handlers());
  EXPECT_EQ(state.bank_tool(), nullptr);
  // These checks follow both installations, so they show that the old values are gone but not
  // which of the two calls dropped them.
  EXPECT_EQ(state.derived().scene_preview, nullptr);
  EXPECT_TRUE(state.derived().scene_summary.empty());
  EXPECT_EQ(state.derived().speech_cue_catalogue, nullptr);
  EXPECT_TRUE(state.derived().speech_catalogue_summary.empty());
  EXPECT_EQ(state.derived().resource_preview, nullptr);
  EXPECT_EQ(state.derived().weapon_scheme, nullptr);
  EXPECT_EQ(state.derived().setup_record_import, nullptr);
  EXPECT_FALSE(state.derived().walk_preview_resources);
  // Unlike the fields above, this one is true after an installation, not cleared.
  EXPECT_TRUE(state.derived().scene_sources_open);
  EXPECT_FALSE(state.audio_sample_requested());
  EXPECT_FALSE(state.speech_preview_request());
}

TEST(FolderInstall, AFolderThatCannotBeRememberedSaysSoAfterTheInstalledSentence) {
  testkit::GameFolder user;
  DataSourceState state;
  test_support::open_folder_fields(state).remembered_folder_storage =
      *settings_file::open_record_storage(user.root(), settings_file::kDataFolderRecord);
  // The relative path is what cannot be remembered. The report is present but default-made, which
  // reads as nothing missing and adds the sentence about the required files.
  apply_inspected_data_folder(state,
                              DataFolderIndexed{"relative/games", data_detection::GameDataReport{},
                                                std::make_shared<const assets::AssetStore>(), 3},
                              dropping_result_handlers());
  EXPECT_EQ(
      state.status_line(),
      "Indexed 3 data files. All required game files are present and readable. The game-data folder will not "
      "be remembered: The game-data folder's path cannot be remembered.");
  // Failing to remember the folder does not undo the installation; the folder stays in use for
  // this run.
  EXPECT_EQ(state.data_folder(), std::string("relative/games"));
}

TEST(FolderPanel, BadFolderTreesAreRefusedWithTheirReasonAndKeepThePreviousFolder) {
  testkit::GameFolder good;
  add_game_files(good);
  DataSourceState state;
  // A good folder is installed first, because keeping the previous folder can be checked only when
  // there is one.
  test_support::folder_panel_fields(state).typed_folder_path = good.root();
  inspect_typed_data_folder(state);
  run_frames_until_settled(state);
  ASSERT_NE(state.asset_store(), nullptr);
  const auto previous = state.asset_store();

  // `make` fills an empty folder with one kind of bad tree, and `name` labels the failures.
  struct Case {
    std::string name;
    std::function<void(testkit::GameFolder&)> make;
  };
  const std::vector<Case> cases{
      {"a link inside",
       [&good](testkit::GameFolder& f) {
         add_game_files(f);
         // The link leads to a complete, already accepted folder, so the refusal comes from the
         // link itself and not from a broken target.
         f.add_link("Data/elsewhere", good.root());
       }},
      {"a case collision",
       [](testkit::GameFolder& f) {
         add_game_files(f);
         // Differs from the fixture's landscape path in letter case alone. The case needs a file
         // system that keeps both spellings as separate files.
         f.add_file("data/LAND.DAT", "x");
       }},
      {"a name that is not UTF-8",
       [](testkit::GameFolder& f) {
         add_game_files(f);
         // The byte 0xFF occurs nowhere in valid UTF-8, so the name cannot be read as text.
         f.add_file("Data/\xFF.bin", "x");
       }},
      {"16,385 entries",
       [](testkit::GameFolder& f) {
         // Indices 0 through 16384 give 16385 files. The required files are absent as well, but
         // that alone would not stop an installation, as the test with missing weapons shows; the
         // number of entries does.
         for (int i = 0; i < 16385; ++i) f.add_file("Many/f" + std::to_string(i), "");
       }},
  };
  // The state is shared by the cases on purpose: each refusal must leave the good folder in place
  // for the next.
  for (const Case& c : cases) {
    testkit::GameFolder bad;
    c.make(bad);
    test_support::folder_panel_fields(state).typed_folder_path = bad.root();
    inspect_typed_data_folder(state);
    run_frames_until_settled(state);
    // Compares pointers, so the very same store must remain, not an equal one built again.
    EXPECT_EQ(state.asset_store(), previous) << c.name;
    EXPECT_EQ(state.data_folder(), good.root()) << c.name;
    // The wording of each reason is left open here: the line must say something, and it must not
    // read like a successful installation.
    EXPECT_FALSE(state.status_line().starts_with("Indexed")) << c.name << ": " << state.status_line();
    EXPECT_FALSE(state.status_line().empty()) << c.name;
  }
}

TEST(FolderPanel, FolderDependentLoadsNeedAStoreAndFollowTheSetup) {
  DataSourceState state;
  // Stands in for the real loaders and reads no files. The size in its answer tells whether a
  // store was handed over.
  const auto body = [](std::shared_ptr<const assets::AssetStore> store,
                       const DataJobContext&) -> DataJobMessage {
    return ResourceRead{"catalogue", store == nullptr ? 0U : 1U};
  };
  // Sets the first byte to 7 and the other 31 to zero. The fingerprint below that changes the
  // setup differs in that first byte.
  const std::array<std::uint8_t, 32> setup{7};
  start_speech_cue_catalogue_load(state, body, setup);
  EXPECT_EQ(state.status_line(), "Choose a game-data folder in Settings first.");
  EXPECT_TRUE(state.slot.empty());
  data_source::test_support::open_folder_fields(state).asset_store =
      std::make_shared<const assets::AssetStore>();
  start_scene_preview_load(state, body, setup);
  EXPECT_EQ(state.status_line(), "Loading terrain and tumbet\u2026");
  // The slot keeps the setup the job was started for, so that a later frame can compare it with
  // the current one.
  EXPECT_EQ(state.slot.fingerprint, setup);
  // The slot holds one job at a time. No poll has run since the start above, so this is refused
  // even if the first body has already returned.
  start_speech_cue_catalogue_load(state, body, setup);
  EXPECT_EQ(state.status_line(), "The previous data operation is still finishing. Wait before retrying.");
  // A changed setup cancels the job in the next frame's data step.
  poll_data_jobs(state, {}, std::array<std::uint8_t, 32>{8});
  // Both outcomes are right: the worker may still be running with the request noted, or it may
  // have finished, and the same poll then emptied the slot.
  EXPECT_TRUE(state.slot.cancel_requested || state.slot.empty());
  run_frames_until_settled(state);
  // The body's answer is dropped although it succeeded, since it was made for a setup that is no
  // longer current.
  EXPECT_EQ(state.status_line(), "Loading cancelled. Previous folder, setup and previews retained.");
}

TEST(InspectionJob, ACancelledStartBuildsNoStore) {
  testkit::GameFolder game;
  add_game_files(game);
  DataJobContext context;
  // Set before the job function is called, here directly on the test's thread, so the outcome does
  // not depend on timing.
  context.cancel->store(true);
  const DataJobMessage message = inspect_data_folder_job(game.root(), context, {});
  ASSERT_TRUE(std::holds_alternative<Failed>(message));
  EXPECT_EQ(std::get<Failed>(message).text, kLoadingCancelled);
  // A new context has its own cancel flag, still unset. The same folder now gives a store, so the
  // failure above came from the flag and not from the files.
  const DataJobMessage indexed = inspect_data_folder_job(game.root(), DataJobContext{}, {});
  ASSERT_TRUE(std::holds_alternative<DataFolderIndexed>(indexed));
  EXPECT_EQ(std::get<DataFolderIndexed>(indexed).file_count, 3U);
  // The tool is optional: without it the folder is still indexed, and the pointer is null rather
  // than pointing to an empty buffer.
  EXPECT_EQ(std::get<DataFolderIndexed>(indexed).bank_tool, nullptr);
  // The sound-bank tool is read with the folder, on the worker.
  game.add_file(data_detection::kBankToolPath, "MZ tool");
  const DataJobMessage with_tool = inspect_data_folder_job(game.root(), DataJobContext{}, {});
  ASSERT_TRUE(std::holds_alternative<DataFolderIndexed>(with_tool));
  const auto& tool = std::get<DataFolderIndexed>(with_tool).bank_tool;
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(std::string(tool->begin(), tool->end()), "MZ tool");
}

}  // namespace
}  // namespace zk::data_source
