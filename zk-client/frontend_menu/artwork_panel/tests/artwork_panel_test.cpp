// The artwork import panel through the accessibility tree: the section's open state, Retry's
// enabling and focus, and Cancel while the import runs.
#include "zk/artwork_panel/artwork_panel.h"
#include "data_job_wait.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::artwork_panel {
namespace {

using ui::Role;

// Each frame draws the panel and applies its action to the same state, so the result of a click
// shows in the next frame. The harness calls back into `state`, which is declared first and
// therefore outlives it.
struct PanelDesk {
  data_source::DataSourceState state;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    data_source::apply_artwork_panel_action(state, frontend_artwork_import_panel(state, ui));
  }};
  // The first frame builds the tree in which the header button is then found.
  bool open_section() {
    harness.frame();
    return harness.click_node(Role::Button, kArtworkSectionTitle);
  }
};

TEST(ArtworkPanel, WithoutAFolderRetryIsDisabledAndCancelAbsent) {
  PanelDesk desk;
  desk.harness.frame();
  EXPECT_EQ(desk.harness.find_node(Role::Label, kNoFolderStatus), nullptr) << "collapsed at first";
  ASSERT_TRUE(desk.open_section());
  desk.harness.frame();
  EXPECT_NE(desk.harness.find_node(Role::Label, kNoFolderStatus), nullptr);
  EXPECT_NE(desk.harness.find_node(Role::Label, kArtworkNote), nullptr);
  const ui::AccessNode* retry = desk.harness.find_node(Role::Button, kRetryArtwork);
  ASSERT_NE(retry, nullptr);
  // With no asset store Retry stays disabled, although the job slot is empty.
  EXPECT_TRUE(retry->disabled);
  EXPECT_EQ(desk.harness.find_node(Role::Button, kCancelArtwork), nullptr);
  ASSERT_TRUE(desk.harness.click_node(Role::Button, kArtworkSectionTitle));
  desk.harness.frame();
  EXPECT_EQ(desk.harness.find_node(Role::Label, kNoFolderStatus), nullptr) << "two clicks restore the state";
}

TEST(ArtworkPanel, CancelWhileTheImportRunsThenRetryTakesTheFocus) {
  PanelDesk desk;
  testkit::GameFolder folder;
  folder.add_file("Data/land.dat", std::vector<std::uint8_t>{1});
  // The asset store meets one of Retry's two conditions, so that from here on the job slot alone
  // decides whether it is enabled.
  data_source::test_support::open_folder_fields(desk.state).asset_store =
      std::make_shared<const assets::AssetStore>(
          *assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()));
  // The mark is set beforehand so that the end of the test can show Retry clearing it.
  data_source::test_support::pending_markers(desk.state).menu_art_import_attempted = true;
  // The job waits until it is cancelled, so the import is certain to be still running while the
  // panel is checked.
  ASSERT_TRUE(
      data_source::data_inspection_job_start(desk.state.slot, [](const data_source::DataJobContext& context) {
        while (!context.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return data_source::DataJobMessage{data_source::Failed{"ended"}};
      }));
  // This marker tells the panel that the running job is the artwork import; without it Cancel
  // would not be shown.
  data_source::test_support::pending_markers(desk.state).menu_art_job = data_source::JobContextStamp{};
  data_source::show_data_status(desk.state, data_source::DataStatusLine::MenuArt,
                                "Loading original menu artwork\xE2\x80\xA6");
  ASSERT_TRUE(desk.open_section());
  desk.harness.frame();
  EXPECT_NE(desk.harness.find_node(Role::Label, desk.state.menu_art_status()), nullptr);
  EXPECT_TRUE(desk.harness.find_node(Role::Button, kRetryArtwork)->disabled);
  ASSERT_TRUE(desk.harness.click_node(Role::Button, kCancelArtwork));
  desk.harness.frame();
  EXPECT_EQ(desk.state.menu_art_status(), kArtworkCancelled);
  // Cancelling raises the job's flag and forgets the request at once, but the slot stays occupied
  // until the job's end is collected.
  EXPECT_TRUE(desk.state.slot.context.cancelled());
  EXPECT_FALSE(desk.state.menu_art_job());
  EXPECT_EQ(desk.harness.find_node(Role::Button, kCancelArtwork), nullptr);
  EXPECT_TRUE(desk.harness.find_node(Role::Button, kRetryArtwork)->disabled) << "until the job has ended";

  // Draining waits for the job and empties the slot, which is what Retry has been waiting for.
  ASSERT_TRUE(data_source::test_support::drain_data_job(desk.state.slot, "the cancelled artwork job's end"));
  desk.harness.frames(2);
  const auto retry = desk.harness.find_node_id(Role::Button, kRetryArtwork);
  ASSERT_TRUE(retry);
  EXPECT_FALSE(desk.harness.node(*retry)->disabled);
  // The focus was left on Cancel, which is gone, and reaches Retry in the first frames in which
  // that button is enabled.
  EXPECT_EQ(ui::focused_widget(desk.harness.context()), retry);
  ASSERT_TRUE(desk.harness.click_node(Role::Button, kRetryArtwork));
  // The panel itself starts no import; the cleared mark is the whole effect of Retry here.
  EXPECT_FALSE(desk.state.menu_art_import_attempted());
}

TEST(ArtworkPanel, AnotherDataJobHidesCancel) {
  PanelDesk desk;
  // The slot is filled as in the test above, but the artwork marker is left unset, so the job
  // belongs to something else.
  ASSERT_TRUE(
      data_source::data_inspection_job_start(desk.state.slot, [](const data_source::DataJobContext& context) {
        while (!context.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return data_source::DataJobMessage{data_source::Failed{"ended"}};
      }));
  ASSERT_TRUE(desk.open_section());
  desk.harness.frame();
  EXPECT_EQ(desk.harness.find_node(Role::Button, kCancelArtwork), nullptr);
  // Any job in the slot blocks Retry, also one that has nothing to do with the artwork.
  EXPECT_TRUE(desk.harness.find_node(Role::Button, kRetryArtwork)->disabled);
  // With no Cancel in the panel, the test has to stop the job itself, or its loop would not end.
  data_source::cancel_data_job(desk.state.slot);
  EXPECT_TRUE(data_source::test_support::drain_data_job(desk.state.slot, "the cancelled data job's end"));
}

}  // namespace
}  // namespace zk::artwork_panel
