// The whole road of the artwork, headless: the import job runs on the data worker over the fixture
// folder with the fixture executable, its result waits while a pointer button is held in the UI
// and is installed in the first frame after the release; a result that arrives after another
// folder was opened is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "folder_panel_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/menu_art_job/menu_art_job.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_art_job {
namespace {

std::shared_ptr<const assets::AssetStore> open_store(const testkit::GameFolder& folder) {
  return std::make_shared<const assets::AssetStore>(
      *assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()));
}

// Starts the import as the front end does and waits for its one message.
data_source::DataJobMessage run_import(data_source::DataSourceState& state) {
  data_source::test_support::pending_markers(state).menu_art_job =
      data_source::JobContextStamp{state.data_folder(), state.asset_store(), state.folder_revision()};
  ArtworkImportInput input{state.asset_store(), std::nullopt};
  EXPECT_TRUE(
      data_source::data_inspection_job_start(state.slot, [input](const data_source::DataJobContext& context) {
        return import_frontend_artwork(input, context);
      }));
  for (int i = 0; i < 30000; ++i) {
    data_source::DataJobPoll poll = data_source::poll_data_job(state.slot);
    if (auto* message = std::get_if<data_source::DataJobMessage>(&poll)) return std::move(*message);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "the import did not finish";
  return data_source::Failed{"timeout"};
}

struct FlowDesk {
  testkit::GameFolder folder;
  data_source::DataSourceState state;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    // The root frame's step: a waiting set is installed once no pointer interaction is in progress.
    data_source::settle_pending_artwork(state, ui.context());
  }};
  FlowDesk() {
    folder.add_file("frontend.exe", testkit::write_full_frontend_exe());
    data_source::test_support::open_folder_fields(state).asset_store = open_store(folder);
    data_source::test_support::open_folder_fields(state).data_folder = folder.root();
  }
};

TEST(ArtworkFlow, ImportedWhileThePointerIsHeldAndInstalledAfterTheRelease) {
  FlowDesk desk;
  data_source::DataJobMessage message = run_import(desk.state);
  auto* imported = std::get_if<data_source::FrontendArtworkImported>(&message);
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(imported->status, kLoadedWithoutStorage);

  desk.harness.move_to({20.0F, 20.0F});
  desk.harness.press();
  desk.harness.frame();
  data_source::accept_frontend_artwork(desk.state, desk.harness.context(), std::move(*imported));
  EXPECT_EQ(desk.state.menu_art_status(), data_source::kArtworkWaitsForPointer);
  desk.harness.frame();
  EXPECT_TRUE(desk.state.artwork().menu_textures.empty()) << "held";
  desk.harness.release();
  desk.harness.frame();  // the release arrives in this frame
  desk.harness.frame();
  EXPECT_FALSE(desk.state.pending_artwork()) << "installed in the first frame after the release";
  EXPECT_EQ(desk.state.artwork().multiplayer_row_cells.size(), 698U);
  for (int i = 0; i < 8 && desk.state.artwork().upload; ++i) desk.harness.frame();
  const data_source::InstalledArtwork& art = desk.state.artwork();
  ASSERT_TRUE(art.menu_textures.contains(227));
  EXPECT_EQ(ui::texture_meta(desk.harness.context(), art.menu_textures.at(227).id()),
            (std::array<std::uint64_t, 2>{638, 454}));
  EXPECT_EQ(art.multiplayer_small_cells.size(), 26U);
  EXPECT_EQ(art.multiplayer_row_cells.size(), 698U);
  EXPECT_EQ(art.multiplayer_tall_cells.size(), 52U);
  EXPECT_EQ(desk.state.menu_art_status(), kLoadedWithoutStorage);
}

TEST(ArtworkFlow, AResultForAPreviousFolderIsRefused) {
  FlowDesk desk;
  data_source::DataJobMessage message = run_import(desk.state);
  auto* imported = std::get_if<data_source::FrontendArtworkImported>(&message);
  ASSERT_NE(imported, nullptr);
  // The same folder opened again: a new store and a new revision.
  data_source::test_support::open_folder_fields(desk.state).asset_store = open_store(desk.folder);
  data_source::raise_folder_revision(desk.state);
  desk.harness.frame();
  data_source::accept_frontend_artwork(desk.state, desk.harness.context(), std::move(*imported));
  EXPECT_EQ(desk.state.menu_art_status(), data_source::kStaleArtwork);
  EXPECT_TRUE(desk.state.artwork().menu_textures.empty());
}

}  // namespace
}  // namespace zk::menu_art_job
