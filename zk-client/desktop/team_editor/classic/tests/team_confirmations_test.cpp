// The team library page's confirmations, drawn by keys and presses through the UI test kit: both
// windows in one frame with the delete window first, Escape and the keeping buttons, the press
// outside that counts only after the opening frame, a delete of the open team, a delete of a team
// that has left the library, and the saved library that replaces the working one only after a
// valid load.
#include "zk/team_frontend/team_confirmations.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_frontend {
namespace {

namespace fs = std::filesystem;
using team_editor_storage::TeamEditorState;
using ui::Role;

struct UserFolder {
  fs::path root;
  UserFolder() {
    root = fs::temp_directory_path() /
           ("zk-team-confirm-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(root);
  }
  ~UserFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

const std::string kDeleteQuestion = "Delete Team 2 · Library ID 2 from the working library?";

struct Rig {
  UserFolder user;
  data_source::DataJobSlot slot;
  team_editor_storage::TeamPagesDesk desk{slot,
                                          user.root.string(),
                                          {},
                                          team_editor_storage::kLibraryEditorPage,
                                          team_editor_storage::kTeamsSubPage,
                                          std::nullopt,
                                          {},
                                          {}};
  TeamEditorState state;
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) { draw_team_library_confirmations(desk, state, ui.context()); }};
  Rig() {
    // The job body runs at once on the test's thread, so its answer is there when the start returns.
    slot.start_thread = [](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      body();
      return {};
    };
    team_library::TeamLibrary library;
    EXPECT_TRUE(team_library::append_team_records(library, testkit::write_numbered_team_pool(3)).has_value());
    state.library_state = team_library::open_team_library_document(std::move(library));
  }
  [[nodiscard]] bool shown(std::string_view text) const {
    return harness.find_node(Role::Label, text) != nullptr;
  }
  [[nodiscard]] double top_of(std::string_view text) const {
    const ui::AccessNode* node = harness.find_node(Role::Label, text);
    return node != nullptr && node->bounds ? (*node->bounds)[1] : -1.0;
  }
  // The window measures itself in its first frame and stands centred from the next one on.
  void open_frames() { harness.frames(2); }
  [[nodiscard]] std::size_t teams() const { return state.library_state.current.teams.size(); }
  [[nodiscard]] std::optional<ui::WidgetId> focused() const {
    return harness.tree().focus == ui::WidgetId{} ? std::nullopt : std::optional(harness.tree().focus);
  }
};

TEST(TeamConfirmations, BothWindowsShowInOneFrameTheDeleteWindowFirst) {
  Rig rig;
  rig.state.pending_delete = 2;
  rig.state.open_saved_confirm = true;
  rig.open_frames();
  ASSERT_TRUE(rig.shown(kDeleteQuestion));
  ASSERT_TRUE(rig.shown(kOpenSavedQuestion));
  // Answering the open-saved window leaves the delete window open.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kKeepCurrentTeams));
  (void)rig.harness.frame();
  EXPECT_FALSE(rig.state.open_saved_confirm);
  EXPECT_EQ(rig.state.pending_delete, std::optional<std::uint64_t>(2));
  EXPECT_TRUE(rig.shown(kDeleteQuestion));
}

TEST(TeamConfirmations, EscapeAndTheKeepingButtonDeleteNothing) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape);
    Rig rig;
    rig.state.pending_delete = 2;
    (void)rig.harness.frame();
    // The keeping button holds the focus of the new window.
    const std::optional<ui::WidgetId> keep = rig.harness.find_node_id(Role::Button, kKeepSelectedTeam);
    ASSERT_TRUE(keep);
    (void)rig.harness.frame();
    EXPECT_EQ(rig.focused(), keep);
    if (escape) {
      rig.harness.key(ui::Key::Escape);
    } else {
      rig.harness.key(ui::Key::Enter);
    }
    (void)rig.harness.frame();
    EXPECT_EQ(rig.state.pending_delete, std::nullopt);
    EXPECT_EQ(rig.teams(), 3U);
    EXPECT_TRUE(rig.state.library_state.undo.empty());
    (void)rig.harness.frame();
    EXPECT_FALSE(rig.shown(kDeleteQuestion));
  }
}

TEST(TeamConfirmations, APressOutsideCountsOnlyAfterTheOpeningFrame) {
  Rig rig;
  (void)rig.harness.frame();
  rig.state.pending_delete = 2;
  // The press that arrives in the frame the window opens in does not dismiss it.
  rig.harness.click_at({2.0F, 2.0F});
  (void)rig.harness.frame();
  EXPECT_EQ(rig.state.pending_delete, std::optional<std::uint64_t>(2));
  rig.harness.click_at({2.0F, 2.0F});
  (void)rig.harness.frame();
  EXPECT_EQ(rig.state.pending_delete, std::nullopt);
  EXPECT_EQ(rig.teams(), 3U);
}

TEST(TeamConfirmations, DeletingTheOpenTeamReturnsToTheListWithDifficultyFifty) {
  Rig rig;
  team_editor_storage::select_team_for_editing(rig.state, 2);
  rig.state.last_computer_difficulty = 80;
  rig.state.pending_delete = 2;
  rig.open_frames();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kDeleteSelectedTeam));
  (void)rig.harness.frame();
  EXPECT_EQ(rig.teams(), 2U);
  EXPECT_EQ(rig.state.library_state.undo.size(), 1U);
  EXPECT_EQ(rig.state.selected_team, std::nullopt);
  EXPECT_EQ(rig.state.field_draft, std::nullopt);
  EXPECT_EQ(rig.state.last_computer_difficulty, 50);
  EXPECT_EQ(rig.state.pending_delete, std::nullopt);
}

TEST(TeamConfirmations, AVanishedTeamIsNamedAsDeletedAndNothingIsDeleted) {
  Rig rig;
  rig.state.pending_delete = 9;
  rig.open_frames();
  EXPECT_TRUE(rig.shown("Delete Deleted team — choose a replacement from the working library?"));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kDeleteSelectedTeam));
  (void)rig.harness.frame();
  EXPECT_EQ(rig.state.team_status, "Choose a team first.");
  EXPECT_EQ(rig.teams(), 3U);
  EXPECT_EQ(rig.state.pending_delete, std::nullopt);
}

TEST(TeamConfirmations, WhileAJobRunsOnlyTheKeepingButtonsAct) {
  Rig rig;
  // A job whose worker never answers keeps the slot running.
  rig.slot.start_thread = [](std::string_view, std::function<void()>) -> std::expected<void, std::string> {
    return {};
  };
  ASSERT_TRUE(data_source::data_inspection_job_start(rig.slot, [](const data_source::DataJobContext&) {
    return data_source::DataJobMessage{data_source::Failed{"never"}};
  }));
  rig.state.pending_delete = 2;
  rig.open_frames();
  const ui::AccessNode* confirm = rig.harness.find_node(Role::Button, kDeleteSelectedTeam);
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(confirm->disabled);
  (void)rig.harness.click_node(Role::Button, kDeleteSelectedTeam);
  (void)rig.harness.frame();
  EXPECT_EQ(rig.teams(), 3U);
  EXPECT_EQ(rig.state.pending_delete, std::optional<std::uint64_t>(2));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kKeepSelectedTeam));
  (void)rig.harness.frame();
  EXPECT_EQ(rig.state.pending_delete, std::nullopt);
}

TEST(TeamConfirmations, TheSavedLibraryReplacesTheTeamsOnlyAfterAValidLoad) {
  for (const bool valid : {true, false}) {
    SCOPED_TRACE(valid);
    Rig rig;
    // A saved library of one team beside a working library of three.
    team_library::TeamLibrary saved;
    ASSERT_TRUE(team_library::append_team_records(saved, testkit::write_numbered_team_pool(1)).has_value());
    ASSERT_TRUE(team_editor_storage::save_team_library_file(rig.user.root.string(),
                                                            team_library::open_team_library_document(saved)));
    if (!valid) {
      std::ofstream(rig.user.root / std::string(team_editor_storage::kTeamLibraryFileName),
                    std::ios::binary | std::ios::trunc)
          << "damaged";
    }
    rig.state.open_saved_confirm = true;
    rig.open_frames();
    ASSERT_TRUE(rig.harness.click_node(Role::Button, kOpenSavedTeams));
    (void)rig.harness.frame();
    EXPECT_FALSE(rig.state.open_saved_confirm);
    EXPECT_EQ(rig.teams(), 3U) << "nothing is replaced before the answer";
    data_source::DataJobPoll poll = data_source::poll_data_job(rig.slot);
    auto* message = std::get_if<data_source::DataJobMessage>(&poll);
    ASSERT_NE(message, nullptr);
    // A damaged file may end the job with its failure, which the pump reports as a lost answer.
    if (!team_editor_storage::apply_team_library_job_result(rig.desk, rig.state, *message)) {
      EXPECT_FALSE(valid);
      team_editor_storage::note_lost_team_library_job(rig.desk, rig.state, "The file is damaged.");
    }
    EXPECT_EQ(rig.teams(), valid ? 1U : 3U) << rig.state.team_status;
  }
}

}  // namespace
}  // namespace zk::team_frontend
