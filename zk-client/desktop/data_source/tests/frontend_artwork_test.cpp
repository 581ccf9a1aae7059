// Accepting and installing imported front-end artwork: the stale check, the wait for a pointer
// interaction, the textures and the multiplayer cells.
#include "zk/data_source/frontend_artwork.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui_context.h"

namespace zk::data_source {
namespace {

// The bundle is written and read back once, on the first call, and the tests then share that one
// const set. A test that needs a different set must copy it first.
std::shared_ptr<const menu_bundle::FrontendResourceSet> fixture_set() {
  static const auto set = [] {
    auto bundle = menu_bundle::build_menu_artwork_bundle(testkit::write_full_frontend_exe());
    auto read = menu_bundle::read_menu_artwork_bundle(*bundle);
    return std::make_shared<const menu_bundle::FrontendResourceSet>(std::move(*read));
  }();
  return set;
}

// One open folder with a single small file, plus the state and interface context that the artwork
// functions take. The usual order of calls is start_import, deliver, finish_upload.
struct Desk {
  testkit::GameFolder folder;
  DataSourceState state;
  ui::UiContext context;
  Desk() {
    // The file has to exist before the index is built from the folder below.
    folder.add_file("Data/land.dat", std::vector<std::uint8_t>{1});
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    data_source::test_support::open_folder_fields(state).asset_store =
        std::make_shared<const assets::AssetStore>(std::move(*store));
    data_source::test_support::open_folder_fields(state).data_folder = folder.root();
  }
  void start_import() {
    // The stamp copies the folder, store and revision as they are now. Raising the revision after
    // this call therefore makes the stamp stale.
    data_source::test_support::pending_markers(state).menu_art_job =
        JobContextStamp{state.data_folder(), state.asset_store(), state.folder_revision()};
  }
  void deliver(std::shared_ptr<const menu_bundle::FrontendResourceSet> set = fixture_set()) {
    accept_frontend_artwork(state, context, FrontendArtworkImported{"Imported.", std::move(set)});
  }
  // The frames of the texture upload; how many it took.
  int finish_upload() {
    int frames = 0;
    // One settle call stands for one frame's step, and the loop ends when the state no longer
    // holds an upload.
    while (state.artwork().upload) {
      // A page sees either no menu textures or the whole set, not a partly filled map.
      EXPECT_TRUE(state.artwork().menu_textures.empty()) << "the pages paint without art meanwhile";
      settle_pending_artwork(state, context);
      ++frames;
    }
    return frames;
  }
  void hold_pointer(bool held) {
    // The pressed button is written straight into the context's input, so no event has to be
    // played through a frame.
    ui::with_input(context, [held](ui::InputState& input) { input.buttons_down = held ? 1 : 0; });
  }
};

TEST(FrontendArtwork, InstallsTexturesAndCells) {
  Desk desk;
  desk.start_import();
  desk.deliver();
  const InstalledArtwork& art = desk.state.artwork();
  EXPECT_EQ(desk.state.menu_art_status(), "Imported.");
  EXPECT_FALSE(desk.state.menu_art_job());
  // Checked before the first upload step: the cells are there as soon as the set is accepted,
  // while the textures take further frames.
  EXPECT_EQ(art.multiplayer_row_cells.size(), 698U) << "cells and resources at once";
  const int frames = desk.finish_upload();
  EXPECT_GE(frames, 1);
  EXPECT_LE(frames, 4);
  ASSERT_TRUE(art.menu_textures.contains(227));
  EXPECT_EQ(ui::texture_meta(desk.context, art.menu_textures.at(227).id()),
            (std::array<std::uint64_t, 2>{638, 454}));
  // The groups share one map keyed by id, so the sum of 108 also shows that no id in one group
  // hides an id in another.
  EXPECT_EQ(art.menu_textures.size(), 22U + 3U + 2U + 5U + 76U);
  EXPECT_EQ(art.icon_textures.size(), 4U);
  EXPECT_EQ(art.video_preview_textures.size(), 6U);
  EXPECT_EQ(art.multiplayer_small_cells.size(), 26U);
  EXPECT_EQ(art.multiplayer_row_cells.size(), 698U);
  EXPECT_EQ(art.multiplayer_tall_cells.size(), 52U);
  // The last number is the strip's width. Strip 341 is 968 wide and gives 968 / 44 = 22 cells,
  // indices 0 to 21, so index 22 below is the first cell of strip 393.
  EXPECT_EQ(art.multiplayer_row_cells.front(), (ArtworkCell{341, 0, 44, 18, 968}));
  EXPECT_EQ(art.multiplayer_row_cells[22], (ArtworkCell{393, 0, 44, 18, 572}));
  // Strip 395 is 970 wide, which is 22 cells of 44 with 2 pixels left over. The last cell starts
  // at 21 * 44 = 924, and the remainder makes no cell.
  EXPECT_EQ(art.multiplayer_tall_cells.back(), (ArtworkCell{395, 924, 44, 36, 970}));
  EXPECT_EQ(art.cd_titles.size(), 3U);
  ASSERT_TRUE(art.startup_labels);
  EXPECT_EQ(art.startup_labels->landscape_reserved_code, "LND");
}

TEST(FrontendArtwork, WaitsForThePointerAndInstallsAfterTheRelease) {
  Desk desk;
  desk.start_import();
  desk.hold_pointer(true);
  // The set is current but the pointer is down, so it is parked in pending_artwork and nothing is
  // installed.
  desk.deliver();
  EXPECT_EQ(desk.state.menu_art_status(), kArtworkWaitsForPointer);
  EXPECT_TRUE(desk.state.pending_artwork());
  EXPECT_TRUE(desk.state.artwork().menu_textures.empty());
  settle_pending_artwork(desk.state, desk.context);
  EXPECT_TRUE(desk.state.pending_artwork()) << "still held";
  desk.hold_pointer(false);
  settle_pending_artwork(desk.state, desk.context);
  EXPECT_FALSE(desk.state.pending_artwork());
  // The settle call that finds the pointer released cuts the cells at once; the textures still
  // need the upload frames below.
  EXPECT_EQ(desk.state.artwork().multiplayer_small_cells.size(), 26U);
  desk.finish_upload();
  EXPECT_TRUE(desk.state.artwork().menu_textures.contains(227));
  // The import's own sentence travels with the parked set and replaces the waiting text.
  EXPECT_EQ(desk.state.menu_art_status(), "Imported.");
}

// Without a frame's context a current set waits for the next frame's step, as under a busy pointer;
// a stale one is refused as ever.
TEST(FrontendArtwork, WithoutAFrameTheSetWaitsForTheNextFrame) {
  Desk desk;
  desk.start_import();
  accept_frontend_artwork(desk.state, nullptr, FrontendArtworkImported{"Imported.", fixture_set()});
  // Accepting the result ends the job marker even though the set itself still has to wait.
  EXPECT_FALSE(desk.state.menu_art_job());
  EXPECT_EQ(desk.state.menu_art_status(), kArtworkWaitsForPointer);
  ASSERT_TRUE(desk.state.pending_artwork());
  EXPECT_TRUE(desk.state.artwork().multiplayer_small_cells.empty());
  settle_pending_artwork(desk.state, desk.context);
  EXPECT_FALSE(desk.state.pending_artwork());
  desk.finish_upload();
  EXPECT_TRUE(desk.state.artwork().menu_textures.contains(227));
  EXPECT_EQ(desk.state.menu_art_status(), "Imported.");

  Desk stale;
  stale.start_import();
  // The stale test comes before the wait, so an outdated set is not parked even when there is no
  // context to install it in.
  raise_folder_revision(stale.state);
  accept_frontend_artwork(stale.state, nullptr, FrontendArtworkImported{"Imported.", fixture_set()});
  EXPECT_FALSE(stale.state.pending_artwork());
  EXPECT_EQ(stale.state.menu_art_status(), kStaleArtwork);
}

TEST(FrontendArtwork, StaleResultsAreRefused) {
  Desk desk;
  desk.start_import();
  raise_folder_revision(desk.state);
  desk.deliver();
  EXPECT_EQ(desk.state.menu_art_status(), kStaleArtwork);
  EXPECT_TRUE(desk.state.artwork().menu_textures.empty());

  Desk waiting;
  waiting.start_import();
  waiting.hold_pointer(true);
  waiting.deliver();
  // The set was current when it was accepted and becomes stale while parked, so the test has to be
  // repeated when it is settled. The pointer is still held here, which shows that a stale set is
  // dropped without waiting for the release.
  raise_folder_revision(waiting.state);
  settle_pending_artwork(waiting.state, waiting.context);
  EXPECT_FALSE(waiting.state.pending_artwork());
  EXPECT_EQ(waiting.state.menu_art_status(), kStaleArtwork);

  Desk unasked;
  // Without start_import there is no job marker to match the result against.
  unasked.deliver();
  EXPECT_TRUE(unasked.state.artwork().menu_textures.empty()) << "no request, no installation";
}

TEST(FrontendArtwork, StripsOfOtherSizesEmptyTheirList) {
  // A copy, because the fixture set is const and shared with the other tests.
  auto wide = std::make_shared<menu_bundle::FrontendResourceSet>(*fixture_set());
  for (auto& bitmap : *wide->multiplayer_artwork) {
    if (bitmap.id == 341) {
      // The pixels are resized along with the width, to 970 * 18 * 4 = 69840 bytes, so the strip
      // is consistent in itself and differs only in its size.
      bitmap.width = 970;
      bitmap.rgba.resize(970U * 18U * 4U);
    }
  }
  // Strip 395 supplies tall cells, so this covers a missing strip where the loop above covers one
  // of another width.
  std::erase_if(*wide->multiplayer_artwork, [](const auto& b) { return b.id == 395; });
  const MultiplayerCells cells = cut_multiplayer_cells(&*wide->multiplayer_artwork);
  EXPECT_EQ(cells.small.size(), 26U);
  // One unsuitable strip empties its whole list, not just its own cells, because a shortened list
  // would shift the indices of the cells after it. The small list does not depend on either strip
  // and stays complete.
  EXPECT_TRUE(cells.row.empty());
  EXPECT_TRUE(cells.tall.empty());
}

TEST(FrontendArtwork, ASecondSetReplacesTheFirstsTextures) {
  Desk desk;
  desk.start_import();
  desk.deliver();
  desk.finish_upload();
  // This extra handle keeps the first texture alive, so its use count can show whether the state
  // still holds it.
  const ui::TextureHandle old_backdrop = desk.state.artwork().menu_textures.at(227);
  EXPECT_GT(old_backdrop.use_count(), 1);
  auto smaller = std::make_shared<menu_bundle::FrontendResourceSet>();
  // Only the first 16 menu bitmaps are given and the other resources stay at their defaults. The
  // cells and titles of the first set must then disappear instead of being carried over.
  smaller->menu_bitmaps = std::vector<menu_bundle::DecodedMenuBitmap>(
      fixture_set()->menu_bitmaps.begin(), fixture_set()->menu_bitmaps.begin() + 16);
  desk.start_import();
  desk.deliver(smaller);
  desk.finish_upload();
  EXPECT_EQ(desk.state.artwork().menu_textures.size(), 16U);
  EXPECT_EQ(old_backdrop.use_count(), 1) << "only this test still holds the first backdrop";
  EXPECT_TRUE(desk.state.artwork().multiplayer_row_cells.empty());
  EXPECT_TRUE(desk.state.artwork().cd_titles.empty());
  clear_frontend_artwork(desk.state);
  EXPECT_TRUE(desk.state.artwork().menu_textures.empty());
}

}  // namespace
}  // namespace zk::data_source
