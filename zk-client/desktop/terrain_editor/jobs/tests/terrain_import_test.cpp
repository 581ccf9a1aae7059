// The editor's import starters on the data operation slot and the Setup's regeneration test.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/terrain_import.h"

namespace zk::terrain_editor_jobs {
namespace {

using terrain_editor::TerrainImportKind;
using terrain_editor::TerrainJobKind;

// Checks the start of terrain imports and the rule that says whether the selected landscape can be
// regenerated. A small index of paths serves as the game data, and worker bodies are held, so a
// started import occupies the slot and no file is read. An import that starts leaves matching
// traces in the editor's job, the document's ticket and the data slot. A refusal has to leave all
// three as they were, though some refusals come only after a request identity has been used up.
// The regeneration cases begin from a state that allows it and change it from there.
std::shared_ptr<const assets::AssetStore> store_with(const std::vector<std::string>& paths) {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string& path : paths) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    // The key comes from asset_key_lower_case while the entry keeps the path as written, so a
    // lookup has to build its key the same way.
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// A desktop whose worker threads are held, not run, so that a started job keeps the slot busy.
struct ImportRig {
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  std::vector<std::function<void()>> held;
  // The rig begins on the Setup page with no asset store, so a test that needs game data has to
  // open it itself.
  TerrainDesktop desktop{editor, data, random, kSetupPage, 0, false, "data/land.dat", {}};

  ImportRig() {
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    // A recognisable first byte, used to see that the desktop's fingerprint reaches the slot.
    desktop.setup_fingerprint[0] = 7;
  }
};

TEST(StartTerrainImport, StartsAKindThreeJobFromTheGameData) {
  ImportRig rig;
  data_source::test_support::open_folder_fields(rig.data).asset_store = store_with({"Data/land.dat"});
  start_terrain_import(rig.desktop);
  EXPECT_EQ(rig.editor.editor_status, kImportStartedText);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainImport);
  // The first request gets identity 1, and the job and the document's ticket carry the same
  // number, which ties a later result to both.
  EXPECT_EQ(rig.editor.terrain_job.request_id, 1U);
  ASSERT_TRUE(rig.editor.document.outstanding_request.has_value());
  EXPECT_EQ(rig.editor.document.outstanding_request->identity, 1U);
  EXPECT_FALSE(rig.data.slot.empty());
  ASSERT_TRUE(rig.data.slot.fingerprint.has_value());
  EXPECT_EQ((*rig.data.slot.fingerprint)[0], 7);
  EXPECT_EQ(rig.held.size(), 1U);
}

TEST(StartTerrainImport, ABlankFolderOfSpacesCountsAsTheGameData) {
  ImportRig rig;
  data_source::test_support::open_folder_fields(rig.data).asset_store = store_with({"Levels/start.dat"});
  // Spaces and a tab count as no folder. The library kind is chosen because it is refused for a
  // user folder, so a successful start proves that the game data was used.
  rig.editor.import_root = "   \t";
  rig.editor.import_kind = TerrainImportKind::StartingTerrainLibrary;
  rig.editor.import_file = "Levels/start.dat";
  start_terrain_import(rig.desktop);
  EXPECT_EQ(rig.editor.editor_status, kImportStartedText);
}

TEST(StartTerrainImport, ReadsFromAUserFolderWhenOneIsGiven) {
  ImportRig rig;
  // The folder need not exist, since the held body never reads it. The spaces around it do not
  // prevent the start.
  rig.editor.import_root = "  /home/user/terrains  ";
  rig.editor.import_file = "hill.lnd";
  start_terrain_import(rig.desktop);
  EXPECT_EQ(rig.editor.editor_status, kImportStartedText) << "no game data is needed for a user folder";
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainImport);
}

struct RefusalCase {
  const char* name;
  std::function<void(ImportRig&)> arrange;
  // An empty status means that the wording is not compared, only that the import did not report a
  // start.
  std::string status;
  // Tells whether the refusal comes after the request counter has moved. An identity that was
  // taken is not given back.
  bool identity_taken;
};

TEST(StartTerrainImport, RefusalsLeaveTheDocumentTheSlotAndTheJob) {
  const std::vector<RefusalCase> cases = {
      {"busy",
       [](ImportRig& rig) {
         data_source::test_support::open_folder_fields(rig.data).asset_store = store_with({});
         // The first start takes the slot and keeps it, as its body is held. The job and ticket it
         // left are then cleared, so that the checks below see only what the second attempt does.
         start_terrain_import(rig.desktop);
         rig.editor.terrain_job = {};
         rig.editor.document.outstanding_request.reset();
       },
       std::string(terrain_editor::kDataOperationBusyText), false},
      {"starting library from a user folder",
       [](ImportRig& rig) {
         // The starting library is read from the game data only, so a user folder is refused for
         // this kind before an identity is taken.
         rig.editor.import_root = "/home/user";
         rig.editor.import_kind = TerrainImportKind::StartingTerrainLibrary;
       },
       std::string(kStartLibraryNeedsGameDataText), false},
      {"no source", [](ImportRig&) {}, std::string(kNoImportSourceText), true},
      {"parent folder",
       [](ImportRig& rig) {
         // A path that climbs out of its root is refused before an identity is taken, even with
         // game data open.
         data_source::test_support::open_folder_fields(rig.data).asset_store = store_with({});
         rig.editor.import_file = "../outside.lnd";
       },
       "", false},
      {"absolute path",
       [](ImportRig& rig) {
         // An absolute file is refused although a user folder is given, so the folder cannot be
         // bypassed by the file field.
         rig.editor.import_root = "/home/user";
         rig.editor.import_file = "/etc/passwd";
       },
       "", false},
      {"thread refused",
       [](ImportRig& rig) {
         data_source::test_support::open_folder_fields(rig.data).asset_store = store_with({});
         rig.data.slot.start_thread = [](std::string_view,
                                         std::function<void()>) -> std::expected<void, std::string> {
           // The thread fails late, after the identity is taken. Its own sentence ends up behind
           // the "Could not start data inspection: " prefix.
           return std::unexpected(std::string("no threads"));
         };
       },
       "Could not start data inspection: no threads", true},
  };
  for (const RefusalCase& test : cases) {
    SCOPED_TRACE(test.name);
    ImportRig rig;
    test.arrange(rig);
    // These values are read after the arrangement, because the busy case has by then started one
    // import: its slot is occupied and its counter has already moved.
    const bool busy_before = !rig.data.slot.empty();
    const std::uint64_t counter = rig.editor.document.request_counter;
    const std::uint64_t revision = rig.editor.document.revision;
    start_terrain_import(rig.desktop);
    if (!test.status.empty()) EXPECT_EQ(rig.editor.editor_status, test.status);
    EXPECT_NE(rig.editor.editor_status, kImportStartedText);
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
    EXPECT_EQ(rig.editor.document.revision, revision);
    // Without a source the counter goes up by one although nothing starts; with a busy slot it
    // stays where it was.
    EXPECT_EQ(rig.editor.document.request_counter, counter + (test.identity_taken ? 1 : 0));
    // When the thread is refused the slot must be free again, or each later data operation would
    // be turned away as busy.
    EXPECT_EQ(!rig.data.slot.empty(), busy_before);
    EXPECT_EQ(rig.editor.import_file.empty(), false);
  }
}

TEST(LoadOriginalStartLibrary, WorksWithAUserFolderAndGivesTheFieldsBack) {
  ImportRig rig;
  data_source::test_support::open_folder_fields(rig.data).asset_store = store_with({"Levels/start.dat"});
  // The user folder, file and kind set here do not describe the library. They must give way to the
  // game data for the call and come back unchanged afterwards.
  rig.editor.import_root = "/home/user/terrains";
  rig.editor.import_file = "hill.bmp";
  rig.editor.import_kind = TerrainImportKind::MonochromeBitmap;
  load_original_start_library(rig.desktop);
  EXPECT_EQ(rig.editor.editor_status, kImportStartedText);
  EXPECT_EQ(rig.editor.import_root, "/home/user/terrains");
  EXPECT_EQ(rig.editor.import_file, "hill.bmp");
  EXPECT_EQ(rig.editor.import_kind, TerrainImportKind::MonochromeBitmap);

  // A refusal gives them back too.
  load_original_start_library(rig.desktop);
  // The first load still holds the slot, so this second one is turned away while the user's fields
  // are again replaced for the call.
  EXPECT_EQ(rig.editor.editor_status, terrain_editor::kDataOperationBusyText);
  EXPECT_EQ(rig.editor.import_file, "hill.bmp");
}

// Builds the retained terrain from the three properties the rule looks at: drawn or not, a
// landscape type or none, and a stale mark that is not 0 once the terrain was edited.
terrain_editor::TerrainChoice retained(bool drawn, std::optional<std::uint8_t> type, std::uint8_t stale = 0) {
  terrain_editor::TerrainChoice terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.request.drawing_mode = drawn ? 1 : 0;
  terrain.landscape_type = type;
  terrain.stale = stale;
  return terrain;
}

struct RegenerationCase {
  const char* name;
  std::function<void(ImportRig&)> arrange;
  bool expected;
};

TEST(CanRegenerateSelectedLandscape, FollowsThePageTheJobsAndTheSelectedTerrain) {
  // Sets up the user terrain that may be regenerated. The cases below call it first and then spoil
  // one property, so that property alone explains the answer.
  const auto user = [](ImportRig& rig) {
    rig.desktop.setup_terrain_path = "UserTerrain/Selected.lnd";
    rig.editor.retained_setup_terrain = retained(false, 1);
  };
  const std::vector<RegenerationCase> cases = {
      {"earlier game's landscape with the library", [](ImportRig&) {}, true},
      {"capital letters", [](ImportRig& rig) { rig.desktop.setup_terrain_path = "DATA/LAND.DAT"; }, true},
      {"without the library",
       [](ImportRig& rig) {
         // The landscape itself is still there, but "Levels/start.dat" is gone, and regeneration
         // needs that library.
         data_source::test_support::open_folder_fields(rig.data).asset_store = store_with({"Data/land.dat"});
       },
       false},
      {"another page", [](ImportRig& rig) { rig.desktop.page = kSetupEditorPage; }, false},
      {"match running", [](ImportRig& rig) { rig.desktop.running_match = true; }, false},
      {"no game data",
       [](ImportRig& rig) { data_source::test_support::open_folder_fields(rig.data).asset_store.reset(); },
       false},
      {"terrain job", [](ImportRig& rig) { rig.editor.terrain_job.kind = TerrainJobKind::FamilyFile; },
       false},
      {"regeneration pending", [](ImportRig& rig) { rig.editor.regeneration_pending = true; }, false},
      {"data operation running", [](ImportRig& rig) { start_terrain_import(rig.desktop); }, false},
      {"user terrain with a type", user, true},
      {"user terrain in other letters",
       [&](ImportRig& rig) {
         user(rig);
         // Letter case matters for the user terrain's path, whereas "DATA/LAND.DAT" is accepted
         // above for the game's own landscape.
         rig.desktop.setup_terrain_path = "userterrain/selected.lnd";
       },
       false},
      {"user terrain without retained terrain",
       [&](ImportRig& rig) {
         user(rig);
         rig.editor.retained_setup_terrain.reset();
       },
       false},
      {"user terrain of another folder",
       [&](ImportRig& rig) {
         user(rig);
         // The retained terrain belongs to the folder it was adopted under, and the open folder is
         // "/games/data".
         rig.editor.retained_setup_terrain_folder = "/games/other";
       },
       false},
      {"user terrain edited since",
       [&](ImportRig& rig) {
         user(rig);
         // The type is still 1, so the stale mark alone rules this terrain out.
         rig.editor.retained_setup_terrain = retained(false, 1, 1);
       },
       false},
      {"drawn user terrain without type, library present",
       [&](ImportRig& rig) {
         user(rig);
         // A drawn terrain may lack a type as long as the library is present; the next case has
         // the same library but an undrawn terrain, and is refused.
         rig.editor.retained_setup_terrain = retained(true, std::nullopt);
       },
       true},
      {"undrawn user terrain without type",
       [&](ImportRig& rig) {
         user(rig);
         rig.editor.retained_setup_terrain = retained(false, std::nullopt);
       },
       false},
      {"another terrain file", [](ImportRig& rig) { rig.desktop.setup_terrain_path = "Levels/hill.lnd"; },
       false},
  };
  for (const RegenerationCase& test : cases) {
    SCOPED_TRACE(test.name);
    ImportRig rig;
    // The open folder and the retained folder agree, and the store holds both the library and the
    // landscape, so the untouched rig may regenerate.
    data_source::test_support::open_folder_fields(rig.data).data_folder = "/games/data";
    rig.editor.retained_setup_terrain_folder = "/games/data";
    data_source::test_support::open_folder_fields(rig.data).asset_store =
        store_with({"Levels/start.dat", "Data/land.dat"});
    // Runs last, so that a case can override the values set just above.
    test.arrange(rig);
    EXPECT_EQ(can_regenerate_selected_landscape(rig.desktop), test.expected);
  }
}

}  // namespace
}  // namespace zk::terrain_editor_jobs
