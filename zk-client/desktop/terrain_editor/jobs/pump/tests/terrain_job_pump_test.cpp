// The terrain job pump: the first idle frame restores the user terrain file once, a frame while a
// data operation runs starts nothing, a restore request loads the family or the starting terrains,
// a changed family is saved on an idle frame (and not while saving is off or without a user folder),
// and the focus goes back once nothing runs. A preparation submitted with a storage action runs
// that action once its terrain is the document's, and a stale result runs nothing.

#include "zk/terrain_editor_pump/terrain_job_pump.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::terrain_editor_pump {
namespace {

using terrain_editor::TerrainJobKind;
using terrain_editor_jobs::TerrainDesktop;

std::shared_ptr<const assets::AssetStore> catalogue() {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string path : {"Data/Level/Art/Level.dir", "Data/Water/Blue/Water.dir"}) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// The terrain page over a temporary user folder, with a slot whose workers are held.
struct PumpRig {
  testkit::GameFolder game;
  testkit::GameFolder user;
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  std::vector<std::function<void()>> held;
  int leaves = 0;
  TerrainDesktop desktop{editor,
                         data,
                         random,
                         terrain_editor_jobs::kLibraryEditorPage,
                         terrain_editor_jobs::kTerrainSubPage,
                         false,
                         "data/land.dat",
                         "Data/Gfx/Tumbets.dir"};
  terrain_editor_storage::TerrainStorageServices services{user.root(), [this] { ++leaves; }, {}};

  PumpRig() {
    data_source::test_support::open_folder_fields(data).data_folder = game.root();
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
  }
  // Runs the last held worker and drops its answer, freeing the slot.
  void free_slot() {
    ASSERT_FALSE(held.empty());
    held.back()();
    (void)data_source::poll_data_job(data.slot);
    EXPECT_TRUE(data.slot.empty());
  }
  void changed_family() {
    terrain_editor::TerrainFamily family;
    for (std::size_t k = 0; k < family.cards.size(); ++k) {
      family.cards[k].request = terrain_editor::initial_request_draft();
      family.cards[k].request.theme = "Data/Level/Art";
      family.cards[k].request.water = "Data/Water/Blue";
      family.cards[k].label = std::make_shared<const std::string>("");
    }
    family.folder_stamp = data.data_folder();
    editor.terrain_family = std::move(family);
    editor.family_dirty = true;
  }
};

TEST(TerrainJobPump, TheFirstIdleFrameRestoresTheUserTerrainOnce) {
  PumpRig rig;
  data_source::DataJobSlot& slot = rig.data.slot;
  ASSERT_TRUE(data_source::data_inspection_job_start(slot, [](const data_source::DataJobContext&) {
                return data_source::DataJobMessage{data_source::Failed{"busy"}};
              }).has_value());
  pump_terrain_jobs(rig.desktop, rig.services, nullptr);
  EXPECT_FALSE(rig.editor.user_terrain_load_started) << "a data operation runs";
  rig.free_slot();

  pump_terrain_jobs(rig.desktop, rig.services, nullptr);
  EXPECT_TRUE(rig.editor.user_terrain_load_started);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::UserTerrainLoad) << rig.editor.editor_status;
  EXPECT_EQ(rig.held.size(), 2U);
  pump_terrain_jobs(rig.desktop, rig.services, nullptr);
  EXPECT_EQ(rig.held.size(), 2U) << "one load a frame, and only while nothing runs";
}

TEST(TerrainJobPump, AChangedFamilyIsSavedOnAnIdleFrameUnlessSavingIsOffOrNoFolderIsKnown) {
  struct Case {
    const char* name;
    std::function<void(PumpRig&)> arrange;
    bool saves;
  };
  const std::vector<Case> cases = {
      {"an idle frame", [](PumpRig&) {}, true},
      {"saving is off", [](PumpRig& rig) { rig.editor.family_save_disabled = true; }, false},
      {"no user folder", [](PumpRig& rig) { rig.services.user_folder.reset(); }, false},
      {"a terrain job runs", [](PumpRig& rig) { rig.editor.terrain_job.kind = TerrainJobKind::NamedLibrary; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PumpRig rig;
    rig.editor.user_terrain_load_started = true;
    rig.changed_family();
    c.arrange(rig);
    // A job left without a data operation is ended first; keep the one the case set running.
    const auto pumped_job = rig.editor.terrain_job.kind;
    if (pumped_job) {
      ASSERT_TRUE(data_source::data_inspection_job_start(rig.data.slot, [](const data_source::DataJobContext&) {
                    return data_source::DataJobMessage{data_source::Failed{"busy"}};
                  }).has_value());
    }
    pump_terrain_jobs(rig.desktop, rig.services, nullptr);
    EXPECT_EQ(rig.editor.terrain_job.kind == TerrainJobKind::FamilyFile, c.saves) << rig.editor.editor_status;
    EXPECT_EQ(rig.editor.family_dirty, !c.saves);
  }
}

TEST(TerrainJobPump, ARestoreRequestLoadsTheStartingTerrainsAndTheFocusGoesBack) {
  PumpRig rig;
  rig.editor.user_terrain_load_started = true;
  rig.editor.start_library_reload_requested = true;
  rig.editor.saved_focus = ui::WidgetId{};
  pump_terrain_jobs(rig.desktop, rig.services, nullptr);
  EXPECT_FALSE(rig.editor.start_library_reload_requested);
  EXPECT_FALSE(rig.editor.family_load_in_progress) << "the library page loads the starting terrains";
  EXPECT_FALSE(rig.editor.saved_focus.has_value());

  // On the Setup's terrain page without a terrain, the saved family is restored instead.
  PumpRig setup;
  data_source::test_support::open_folder_fields(setup.data).asset_store = catalogue();
  setup.desktop.page = terrain_editor_jobs::kSetupEditorPage;
  setup.desktop.setup_terrain_path = "Data/Land.DAT";
  setup.editor.user_terrain_load_started = true;
  setup.editor.start_library_reload_requested = true;
  pump_terrain_jobs(setup.desktop, setup.services, nullptr);
  EXPECT_TRUE(setup.editor.family_load_in_progress);
  EXPECT_EQ(setup.editor.terrain_job.kind, TerrainJobKind::FamilyFile) << setup.editor.editor_status;
}

// A Quick Game preparation turned into one for the editor with a storage action.
struct PreparedRig : PumpRig {
  PreparedRig() {
    data_source::test_support::open_folder_fields(data).asset_store = catalogue();
    desktop.page = terrain_editor_jobs::kSetupPage;
    desktop.sub_page = 0;
    EXPECT_TRUE(terrain_editor_jobs::prepare_quick_game_landscape(desktop, 77));
    free_slot();
    held.clear();
    desktop.page = terrain_editor_jobs::kLibraryEditorPage;
    desktop.sub_page = terrain_editor_jobs::kTerrainSubPage;
  }
  [[nodiscard]] terrain::TerrainBuildResult complete() const {
    terrain::TerrainBuildResult result;
    result.request_tag = editor.terrain_job.preparation->request_id;
    result.encoded =
        std::make_shared<const std::vector<std::uint8_t>>(testkit::write_lnd(testkit::full_size_lnd_spec()));
    // A complete landscape's terrain carries its colours (a shape preview's has none).
    auto terrain = std::make_shared<terrain::GeneratedTerrain>();
    terrain->colour_plane.emplace();
    result.terrain = std::move(terrain);
    result.resource.image = terrain::ResourceImage{std::vector<std::uint8_t>(4 * 4 * 4, 9), 4, 4};
    return result;
  }
};

TEST(PreparationWithStorage, ThePreparedTerrainRunsItsStorageActionAndAStaleOneRunsNothing) {
  PreparedRig rig;
  rig.editor.terrain_job.preparation->follow_up =
      static_cast<std::uint8_t>(terrain_editor_storage::TerrainStorageAction::HandOffAndLeave);
  apply_preparation_with_storage(rig.desktop, rig.services, nullptr, rig.complete());
  ASSERT_TRUE(rig.editor.document.current.has_value()) << rig.editor.editor_status;
  ASSERT_TRUE(rig.editor.handoff_terrain.has_value());
  EXPECT_EQ(*rig.editor.handoff_terrain, *rig.editor.document.current);
  EXPECT_EQ(rig.leaves, 1);

  PreparedRig stale;
  stale.editor.terrain_job.preparation->follow_up =
      static_cast<std::uint8_t>(terrain_editor_storage::TerrainStorageAction::HandOffAndLeave);
  terrain::TerrainBuildResult result = stale.complete();
  ++result.request_tag;
  apply_preparation_with_storage(stale.desktop, stale.services, nullptr, result);
  EXPECT_FALSE(stale.editor.handoff_terrain.has_value());
  EXPECT_EQ(stale.leaves, 0);

  // A plain preparation for the editor runs no action.
  PreparedRig plain;
  plain.editor.terrain_job.preparation->follow_up = 0;
  apply_preparation_with_storage(plain.desktop, plain.services, nullptr, plain.complete());
  EXPECT_TRUE(plain.editor.document.current.has_value());
  EXPECT_EQ(plain.leaves, 0);
  EXPECT_TRUE(plain.held.empty());
}

}  // namespace
}  // namespace zk::terrain_editor_pump
