// The folder panel's rows headless through the UI test kit and the accessibility tree: their
// controls and labels, typing and inspecting a fixture folder, and the busy row with its Cancel.
#include <gtest/gtest.h>

#include <future>

#include "data_source_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/folder_panel.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::data_source {
namespace {

using test_support::add_game_files;

// One frame of the panel. The jobs are polled before the rows are drawn, so an answer taken in
// this frame already shows in the rows of the same frame. No setup fingerprint is passed.
void draw_panel(DataSourceState& state, ui::Ui& ui) {
  poll_data_jobs(state, {.context = &ui.context()}, std::nullopt);
  locate_game_row(state, ui);
  data_folder_path_row(state, ui);
  cancel_data_operation_row(state, ui);
}

// Frames until the panel's frame has taken the job's answer from the slot, then one for what the
// answer shows.
void frames_until_idle(DataSourceState& state, ui_testkit::UiHarness& harness) {
  // Drawing is what moves the job along here: `harness.frame()` runs `draw_panel`, which polls the
  // slot. Waiting without drawing would leave the answer in the slot.
  EXPECT_TRUE(platform::testing::run_until([&] { return state.slot.empty(); }, [&] { harness.frame(); },
                                           "the folder inspection's answer"));
  harness.frame();
}

TEST(FolderPanelRows, TypingAFolderAndClickingInspectInstallsIt) {
  testkit::GameFolder game;
  add_game_files(game);
  DataSourceState state;
  ui_testkit::UiHarness harness([&state](ui::Ui& ui) { draw_panel(state, ui); }, ui::Vec2{900.0F, 400.0F});
  // The tree is searched after a first frame, since the rows come into being when `draw_panel`
  // runs.
  harness.frame();
  ASSERT_NE(harness.find_node(ui::Role::Button, "Locate game\u2026"), nullptr);
  const ui::AccessNode* inspect = harness.find_node(ui::Role::Button, "Inspect folder");
  ASSERT_NE(inspect, nullptr);
  EXPECT_FALSE(inspect->disabled);
  ASSERT_TRUE(harness.click_node(ui::Role::TextInput, "Type a folder path"));
  // The click alone counts as the user's own choice of folder, before a character is typed.
  EXPECT_TRUE(state.folder_choice_edited());
  // The text goes to the field that the click above focused, and it is read in the frame that
  // follows.
  harness.push(ui::InputEvent::text_event(game.root()));
  harness.frame();
  EXPECT_EQ(state.typed_folder_path(), game.root());
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "Inspect folder"));
  EXPECT_EQ(state.status_line(), kInspectingFolder);
  frames_until_idle(state, harness);
  ASSERT_NE(state.asset_store(), nullptr) << state.status_line();
  // The count of 3 is the sprites, the landscape and the weapons written by `add_game_files`.
  EXPECT_EQ(state.status_line(), "Indexed 3 data files. All required game files are present and readable.");
}

TEST(FolderPanelRows, WhileAJobRunsTheBusyRowOffersCancelAndTheActionsWait) {
  testkit::GameFolder game;
  add_game_files(game);
  DataSourceState state;
  // The test holds the promise and the job holds only the future. If an assertion returns early,
  // the abandoned promise makes the future ready, so the worker's wait still ends.
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  // The job is put straight into the slot, so the panel is busy without a folder being read. Its
  // body ignores the context: a cancel request cannot end it early, and it reports once the gate
  // opens.
  ASSERT_TRUE(data_inspection_job_start(state.slot, [opened](const DataJobContext&) -> DataJobMessage {
    opened.wait();
    return ResourceRead{"x", 1};
  }));
  ui_testkit::UiHarness harness([&state](ui::Ui& ui) { draw_panel(state, ui); }, ui::Vec2{900.0F, 400.0F});
  harness.frame();
  const ui::AccessNode* inspect = harness.find_node(ui::Role::Button, "Inspect folder");
  ASSERT_NE(inspect, nullptr);
  EXPECT_TRUE(inspect->disabled);
  EXPECT_TRUE(harness.find_node(ui::Role::Button, "Locate game\u2026")->disabled);
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "Cancel data operation"));
  EXPECT_EQ(state.status_line(), "Cancellation requested. Waiting for the filesystem operation to finish.");
  // The button stays until the worker has reported.
  EXPECT_NE(harness.find_node(ui::Role::Button, "Cancel data operation"), nullptr);
  // Opened after the checks on the busy row. Opened sooner, the answer could empty the slot and
  // take the Cancel button away before it was looked at.
  gate->set_value();
  frames_until_idle(state, harness);
  EXPECT_EQ(harness.find_node(ui::Role::Button, "Cancel data operation"), nullptr);
  // The body did return a `ResourceRead`, yet the line speaks of cancelling: a request made before
  // the answer is taken decides the outcome.
  EXPECT_EQ(state.status_line(), "Loading cancelled. Previous folder, setup and previews retained.");
}

TEST(FolderPanelRows, TheFieldStaysOpenDuringTheStartupSearchAndTakesItOver) {
  testkit::GameFolder game;
  add_game_files(game);
  std::promise<void> gate;
  // The gate keeps the search from finishing while the field is clicked. The scene is declared
  // before the state, so it outlives the state whose search uses it.
  test_support::GatedScene scene;
  scene.opened = gate.get_future().share();
  DataSourceState state;
  start_game_data_discovery(state, {game.root()}, {}, scene);
  ui_testkit::UiHarness harness([&state](ui::Ui& ui) { draw_panel(state, ui); }, ui::Vec2{900.0F, 400.0F});
  harness.frame();
  const ui::AccessNode* field = harness.find_node(ui::Role::TextInput, "Type a folder path");
  ASSERT_NE(field, nullptr);
  // A startup search leaves the field usable, unlike an inspection started by the user, during
  // which `path_field_enabled` is false.
  EXPECT_FALSE(field->disabled);
  ASSERT_TRUE(harness.click_node(ui::Role::TextInput, "Type a folder path"));
  EXPECT_EQ(state.status_line(), "Choose your data folder, then Inspect folder.");
  gate.set_value();
  frames_until_idle(state, harness);
  // The searched folder holds the required files, so a store would be expected from it. None is
  // installed because the click had already taken the choice away from the search.
  EXPECT_EQ(state.asset_store(), nullptr);
}

}  // namespace
}  // namespace zk::data_source
