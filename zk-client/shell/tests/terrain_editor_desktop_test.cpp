// The terrain editor's block in the desktop: a Setup regeneration abandoned by leaving the page, the
// terrain page's pump ending a job whose data operation ended unanswered, and the one front-end
// random stream the preparations read.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "shell_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/ui/context.h"

namespace zk::shell {
namespace {

// Checks the terrain editor's block inside a whole desktop while the data slot's jobs stay
// unfinished: the rig swaps the slot's thread starter for one that stores the job body instead of
// running it. The tests start or fake a job, then leave the page or pump the terrain page, and
// read the result from the editor's block and the status lines. All of it happens on the test's
// own thread, so no waiting is needed.
struct TerrainDesktopRig {
  std::unique_ptr<DesktopState> desktop =
      DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  // The job bodies handed to the starter, kept and never called, so a started job stays in
  // progress for as long as the test needs.
  std::vector<std::function<void()>> held;

  TerrainDesktopRig() {
    auto store = std::make_shared<assets::AssetStore>();
    // These are index entries with no files behind them, which is enough because the bodies that
    // would read them do not run. The key is lower case while the entry keeps the path's own
    // spelling.
    for (const std::string path : {"Data/Level/Art/Level.dir", "Data/Water/Blue/Water.dir"}) {
      assets::AssetIndexEntry entry;
      entry.path = path;
      store->index.emplace(assets::asset_key_lower_case(path), entry);
    }
    data_source::test_support::open_folder_fields(desktop->edit_data_source()).asset_store = std::move(store);
    // The starter captures this, so a rig must stay where it was built. Returning success makes
    // the slot treat the job as started.
    desktop->edit_data_source().slot.start_thread =
        [this](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    shell::testing::arrange_shell(*desktop).page = ShellPage::Setup;
    terrain::SavedTerrain retained;
    retained.request = terrain_editor::initial_request_draft();
    // The seed marks this terrain: the leave test finds 3030 in the current document and so knows
    // that the retained landscape came back.
    retained.request.shape_seed = 3030;
    retained.landscape = std::make_shared<const std::vector<std::uint8_t>>(8, std::uint8_t{1});
    shell::testing::arrange_terrain_editor(*desktop).retained_setup_terrain = retained;
  }
};

TEST(TerrainEditorDesktop, LeavingTheSetupDuringARegenerationKeepsTheLandscapeAndTheStream) {
  TerrainDesktopRig rig;
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*rig.desktop);
  // Taken before the preparation, so the comparison after the leave shows that the abandoned
  // regeneration did not move the stream on.
  const std::uint32_t stream = rig.desktop->audio_records().frontend_random;
  terrain_editor_jobs::TerrainDesktop view = terrain_desktop_of(*rig.desktop);
  ASSERT_TRUE(terrain_editor_jobs::prepare_quick_game_landscape(view, 11));
  ASSERT_TRUE(editor.regeneration_pending);

  rig.desktop->request_leave_page();
  EXPECT_EQ(rig.desktop->data().status_line(), terrain_editor_jobs::kRegenerationCancelledText);
  EXPECT_FALSE(editor.regeneration_pending);
  EXPECT_TRUE(editor.terrain_job.none());
  // The editor's own job is cleared at once, but the slot is just asked to cancel, since the held
  // body has not answered yet.
  EXPECT_TRUE(rig.desktop->data().slot.cancel_requested);
  ASSERT_TRUE(editor.document.current.has_value());
  EXPECT_EQ(editor.document.current->request.shape_seed, 3030U);
  EXPECT_EQ(rig.desktop->audio_records().frontend_random, stream);
  EXPECT_EQ(rig.desktop->page(), ShellPage::Setup) << "the first leave only cancels the regeneration";
}

TEST(TerrainEditorDesktop, ThePumpRestoresTheUserTerrainOnceAndEndsUnansweredJobs) {
  TerrainDesktopRig rig;
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*rig.desktop);
  ShellPageServices services;
  const ui::UiContext context;
  // The first frame asks for the user terrain file once; this desktop knows no user folder.
  services.pump_terrain_jobs(*rig.desktop, context);
  EXPECT_TRUE(editor.user_terrain_load_started);
  EXPECT_EQ(editor.editor_status, "User storage is unavailable. Terrain can still be used for this run.");

  // A job kind set by hand while the slot runs nothing is what the pump meets when a data
  // operation ended without an answer. The pump then clears the job and puts the data status in
  // front of its own sentence about what was retained.
  editor.terrain_job.kind = terrain_editor::TerrainJobKind::TerrainPreparation;
  rig.desktop->show_data_status("The generator stopped.");
  services.pump_terrain_jobs(*rig.desktop, context);
  EXPECT_TRUE(editor.terrain_job.none());
  EXPECT_EQ(editor.editor_status, "The generator stopped. Previous terrain and saved data retained.");

  // A save whose data operation ended with an error answer is ended the same way.
  editor.terrain_job.kind = terrain_editor::TerrainJobKind::UserTerrainSave;
  rig.desktop->show_data_status("The disk is full.");
  services.pump_terrain_jobs(*rig.desktop, context);
  EXPECT_TRUE(editor.terrain_job.none());
  EXPECT_EQ(editor.editor_status, "The disk is full. Previous terrain and saved data retained.");
}

TEST(TerrainEditorDesktop, PreparationsReadTheStreamTheAudioOwnsOnceAttached) {
  TerrainDesktopRig rig;
  std::uint32_t owned = 99;
  testing::arrange_audio_records(*rig.desktop).cd.random = &owned;
  // The view must be made after the pointer is set, because it picks its stream when it is built.
  terrain_editor_jobs::TerrainDesktop view = terrain_desktop_of(*rig.desktop);
  // Compares addresses, not values: a copy holding 99 would pass a comparison of values, yet draws
  // made through it would never reach the owner.
  EXPECT_EQ(&view.frontend_random_state, &owned);
}

}  // namespace
}  // namespace zk::shell
