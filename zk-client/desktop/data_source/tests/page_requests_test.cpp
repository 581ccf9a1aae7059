// The requests that pages reading the data source record hand back to its owner: the artwork
// panel's action, the preview pages' loads and cancellations, and a folder named at start.
#include "folder_panel_arrangement.h"
#include "zk/data_source/artwork_panel_action.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data_job_wait.h"
#include "data_source_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/preview_jobs.h"

namespace zk::data_source {
namespace {

// A job that runs until its own flag is raised.
void start_job_until_cancelled(DataSourceState& state) {
  // The body looks at its flag once a millisecond and does not end by itself, so the job is still
  // running when a test cancels it. A failed ASSERT leaves this helper, not the test that called
  // it.
  ASSERT_TRUE(data_inspection_job_start(state.slot, [](const DataJobContext& context) {
    while (!context.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return DataJobMessage{Failed{"ended"}};
  }));
}

TEST(ArtworkPanelAction, AppliesTheTakenFocusRetryAndCancelInThePanelsOrder) {
  DataSourceState state;
  data_source::test_support::pending_markers(state).menu_art_focus_request = ui::WidgetId{3};
  data_source::test_support::pending_markers(state).menu_art_import_attempted = true;
  apply_artwork_panel_action(state, {});
  EXPECT_EQ(state.menu_art_focus_request(), ui::WidgetId{3}) << "an empty action changes nothing";
  EXPECT_TRUE(state.menu_art_import_attempted());

  // Taking the focus clears the request, and asking for the import again clears the attempted
  // mark.
  apply_artwork_panel_action(state, {.focus_request_taken = true, .import_again = true});
  EXPECT_FALSE(state.menu_art_focus_request());
  EXPECT_FALSE(state.menu_art_import_attempted());

  // Cancel in the frame that also took the focus: the cancel button's request is the one kept.
  start_job_until_cancelled(state);
  // The job was put into the slot directly, so the marker that the cancel has to clear is set by
  // hand.
  data_source::test_support::pending_markers(state).menu_art_job = JobContextStamp{};
  data_source::test_support::pending_markers(state).menu_art_focus_request = ui::WidgetId{3};
  // The taken request, widget 3, is cleared first and the cancel then stores widget 9. In the
  // opposite order the clearing would wipe out the cancel button's request.
  apply_artwork_panel_action(
      state,
      {.focus_request_taken = true, .cancelled_from = ui::WidgetId{9}, .cancelled_status = "cancelled"});
  EXPECT_EQ(state.menu_art_focus_request(), ui::WidgetId{9});
  EXPECT_FALSE(state.menu_art_job());
  EXPECT_EQ(state.menu_art_status(), "cancelled");
  // A cancel from the panel marks the slot as well as the job's own flag, unlike
  // raise_job_cancellation in the preview test below.
  EXPECT_TRUE(state.slot.cancel_requested);
  EXPECT_TRUE(state.slot.context.cancelled());
  EXPECT_TRUE(test_support::drain_data_job(state.slot, "the cancelled artwork job's end"));
}

TEST(PreviewJobs, TheRecordsOperationsStartLoadsSayAndCancel) {
  DataSourceState state;
  RecordPreviewJobs jobs(state);
  // The body ignores the store it is given, so the empty store used below is enough for it.
  const auto body = [](std::shared_ptr<const assets::AssetStore>, const DataJobContext& context) {
    while (!context.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return DataJobMessage{Failed{"ended"}};
  };
  jobs.raise_job_cancellation();
  EXPECT_TRUE(state.slot.empty()) << "nothing to cancel while idle";
  // With no asset store the load is refused with a sentence before any job starts.
  jobs.start_resource_preview_load(body, {});
  EXPECT_EQ(state.status_line(), "Choose a game-data folder in Settings first.");
  jobs.show_data_status("Said.");
  EXPECT_EQ(state.status_line(), "Said.");

  data_source::test_support::open_folder_fields(state).asset_store =
      std::make_shared<const assets::AssetStore>();
  // The first byte is 5 and the rest are zero, so the fingerprint check below cannot pass on a
  // slot left at zero.
  const std::array<std::uint8_t, 32> setup{5};
  jobs.start_scene_preview_load(body, setup);
  EXPECT_EQ(state.status_line(), "Loading terrain and tumbet\u2026");
  EXPECT_EQ(state.slot.fingerprint, setup);
  // "Cancel loading" raises only the job's own flag: it is not the user's data operation cancel.
  jobs.raise_job_cancellation();
  EXPECT_TRUE(state.slot.context.cancelled());
  EXPECT_FALSE(state.slot.cancel_requested);
  // The slot is drained here so that the resource load below finds it free.
  EXPECT_TRUE(test_support::drain_data_job(state.slot, "the cancelled scene load's end"));

  jobs.start_resource_preview_load(body, setup);
  EXPECT_EQ(state.status_line(), "Loading resource\u2026");
  // Read before the cancel, which raises the revision by one. Results stamped with the earlier
  // revision then count as stale.
  const std::uint64_t revision = state.folder_revision();
  jobs.cancel_data_operation();
  EXPECT_EQ(state.status_line(), kCancellationRequested);
  EXPECT_TRUE(state.slot.cancel_requested);
  EXPECT_EQ(state.folder_revision(), revision + 1);
  EXPECT_TRUE(test_support::drain_data_job(state.slot, "the cancelled resource load's end"));
}

TEST(FolderPanel, AFolderNamedAtStartIsTypedAndInspected) {
  testkit::GameFolder game;
  test_support::add_game_files(game);
  DataSourceState state;
  // The typed path, the edited mark and the status line are set by this call itself.
  inspect_data_folder_path(state, game.root());
  EXPECT_EQ(state.typed_folder_path(), game.root());
  EXPECT_TRUE(state.folder_choice_edited());
  EXPECT_EQ(state.status_line(), kInspectingFolder);
  // The store, the accepted folder and the file count come from the inspection's result, so they
  // can be checked only after the frames have delivered it.
  test_support::run_frames_until_settled(state);
  EXPECT_NE(state.asset_store(), nullptr);
  EXPECT_EQ(state.data_folder(), game.root());
  EXPECT_GT(state.indexed_file_count(), 0U);
}

}  // namespace
}  // namespace zk::data_source
