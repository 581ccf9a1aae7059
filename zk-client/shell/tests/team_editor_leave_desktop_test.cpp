// Leaving the team editor over a real desktop: the leave works on the team editor's own state, so
// the unsaved library is dropped (the working library is the saved one again), the selection, the
// draft and the match slots go, and the editor's status says so; a load whose job has ended
// unanswered is no longer waited for.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell_arrangement.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_page.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library_document.h"

namespace zk::shell {
namespace {

struct TeamEditorDesktop {
  std::unique_ptr<DesktopState> desktop =
      DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  team_editor_storage::TeamEditorState& team = shell::testing::arrange_team_editor(*desktop);

  TeamEditorDesktop() {
    EXPECT_TRUE(desktop->open_home_destination_page(kHomePlay));
    EXPECT_TRUE(desktop->open_local_setup_page());
    EXPECT_TRUE(desktop->open_editor_page(app::EditorKind::Teams));
    EXPECT_EQ(desktop->page(), ShellPage::SetupEditor);
  }
};

TEST(TeamEditorLeaveDesktop, LeavingDropsTheUnsavedLibraryAndSaysSo) {
  TeamEditorDesktop d;
  const team_library::TeamLibrary saved = d.team.library_state.saved;
  auto added = team_library::upsert_team(d.team.library_state);
  ASSERT_TRUE(added.has_value()) << added.error();
  team_editor_storage::select_team_for_editing(d.team, *added);
  ASSERT_TRUE(d.team.field_draft.has_value());
  d.team.field_draft->name = "Edited";
  d.team.match_slots[0] = *added;
  d.team.last_computer_difficulty = 80;
  ASSERT_NE(d.team.library_state.current, d.team.library_state.saved);

  d.desktop->request_leave_page();
  EXPECT_EQ(d.desktop->page(), ShellPage::Setup);
  EXPECT_EQ(d.team.library_state.current, saved);
  EXPECT_EQ(d.team.library_state.saved, saved);
  EXPECT_TRUE(d.team.library_state.undo.empty());
  EXPECT_TRUE(d.team.library_state.new_team_ids.empty());
  EXPECT_FALSE(d.team.selected_team.has_value());
  EXPECT_FALSE(d.team.field_draft.has_value());
  EXPECT_FALSE(d.team.match_slots[0].has_value());
  EXPECT_EQ(d.team.last_computer_difficulty, 50);
  EXPECT_EQ(d.team.team_status, kTeamEditsDiscarded);
}

TEST(TeamEditorLeaveDesktop, ALoadWhoseJobEndedUnansweredIsNoLongerWaitedFor) {
  TeamEditorDesktop d;
  d.team.pending_storage = team_editor_storage::LoadPending{};
  d.desktop->show_data_status("The data job stopped.");
  d.desktop->request_leave_page();
  EXPECT_FALSE(team_editor_storage::storage_pending(d.team));
  EXPECT_EQ(d.desktop->page(), ShellPage::Setup);
  EXPECT_EQ(d.team.team_status, kTeamEditsDiscarded);
}

}  // namespace
}  // namespace zk::shell
