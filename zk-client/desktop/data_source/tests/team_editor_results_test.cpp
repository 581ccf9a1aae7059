// The team editor's side of the result handlers: a team pool read on the team editor goes to the
// editor's import, and the three library functions the team library's handler uses.
#include "zk/data_source/team_editor_results.h"

#include <gtest/gtest.h>

#include "zk/data_source/result_pump.h"
#include "zk/formats/team_record.h"

namespace zk::data_source {
namespace {

// Builds a team whose record differs from others by one byte, so comparisons can tell records
// apart as well as ids.
team_library::LibraryTeam team(std::uint64_t id, std::uint8_t mark) {
  team_library::LibraryTeam t{.id = id};
  t.record[2] = mark;
  return t;
}

// An import that takes pools of whole records and refuses the rest, as the editor's does.
class EditorImport final : public ResultHandlers {
 public:
  // The offer is stored before it is judged, so refused pools count too. Two whole records give
  // the text "2 teams"; one record plus one byte leaves a remainder of 1 and is refused, as is an
  // empty pool.
  std::optional<ImportedTeamPool> import_team_pool_into_editor(
      const TeamEditorFields&, const std::vector<std::uint8_t>& bytes) override {
    offered.push_back(bytes);
    if (bytes.empty() || bytes.size() % formats::kTeamRecordBytes != 0) return std::nullopt;
    return ImportedTeamPool{.text = std::to_string(bytes.size() / formats::kTeamRecordBytes) + " teams",
                            .buffer = bytes};
  }
  // Accepts a pool of any size and only counts the call, which lets the tests see which side the
  // pump chose.
  std::expected<void, std::string> apply_team_pool_to_setup(DataSourceState&, const TeamPoolRead&) override {
    ++setup_applies;
    return {};
  }
  std::vector<std::vector<std::uint8_t>> offered;
  int setup_applies = 0;
};

// Wraps a finished pool read as the poll the pump would receive from the slot. The size given in
// the message matches the length of the bytes.
DataJobPoll pool(std::size_t bytes) {
  return DataJobPoll{DataJobMessage{TeamPoolRead{std::vector<std::uint8_t>(bytes, 7), "ZKTEAM.st1", bytes}}};
}

// Runs for both editor page values, since either one must lead to the editor's import.
TEST(TeamPoolOnTheTeamEditor, TheEditorsImportReplacesItsPoolTextAndBufferOrNothingChanges) {
  for (const std::uint8_t editor_page : {kPageEditor, kPageEditorAlternate}) {
    DataSourceState state;
    EditorImport handlers;
    // Starting from a non-empty pool makes replacement visible, and lets the refused import show
    // that nothing was cleared.
    state.team_editor.imported_pool = {.text = "old", .buffer = {1, 2}};
    const PumpFrame frame{{editor_page, kSubPageTeamEditor}};
    pump_data_operation_results(state, frame, pool(2 * formats::kTeamRecordBytes), handlers);
    // Exactly one offer: the pump must not hand the same pool over twice.
    ASSERT_EQ(handlers.offered.size(), 1U);
    EXPECT_EQ(state.team_editor.imported_pool.text, "2 teams");
    EXPECT_EQ(state.team_editor.imported_pool.buffer.size(), 2 * formats::kTeamRecordBytes);
    EXPECT_EQ(handlers.setup_applies, 0) << "the setup's pool is left alone";
    // The caption and the status line belong to the setup's import, so a pool taken by the editor
    // leaves both at their starting values.
    EXPECT_EQ(state.team_pool_caption, "");
    EXPECT_EQ(state.status_line, kInitialDataStatus);

    // A pool the import refuses leaves the previous one.
    const TeamEditorFields before = state.team_editor;
    // The extra byte makes the length no multiple of a record, so the import returns nothing.
    pump_data_operation_results(state, frame, pool(formats::kTeamRecordBytes + 1), handlers);
    EXPECT_EQ(handlers.offered.size(), 2U);
    // The whole editor state is compared, not just the pool, so a partial update on refusal would
    // also be caught.
    EXPECT_EQ(state.team_editor, before);
    EXPECT_EQ(state.status_line, kInitialDataStatus);
  }
  // On another editor sub-page the pool goes to the setup.
  DataSourceState state;
  EditorImport handlers;
  // The page is the same as before and only the sub-page differs, so the page alone does not
  // decide the route.
  pump_data_operation_results(state, {{kPageEditor, kSubPageWeaponEditor}}, pool(412), handlers);
  EXPECT_TRUE(handlers.offered.empty());
  EXPECT_EQ(handlers.setup_applies, 1);
  EXPECT_EQ(state.status_line, "Team pool imported. No teams selected automatically.");
}

// The draft follows the library: with teams present the first is opened for editing, and with none
// the edited team and the draft are both emptied together.
TEST(ResetTeamEditorDraft, TheFirstTeamIsEditedOrTheDraftIsClearedWithPercentageFifty) {
  TeamEditorFields editor;
  // The first team has the higher id, 9 before 4, so the choice is shown to go by position in the
  // list and not by lowest id.
  editor.library.library.teams = {team(9, 'A'), team(4, 'B')};
  editor.percentage = 80;
  reset_team_editor_draft(editor);
  EXPECT_EQ(editor.edited_team, std::optional<std::uint64_t>(9));
  ASSERT_TRUE(editor.edit_draft.has_value());
  EXPECT_EQ(*editor.edit_draft, editor.library.library.teams[0].record);
  EXPECT_EQ(editor.percentage, 80) << "choosing a team keeps the setting";

  // Clearing the list while team 9 is still being edited checks that the reset drops the stale id
  // and draft. The percentage, kept at 80 until now, goes to 50 in this branch.
  editor.library.library.teams.clear();
  reset_team_editor_draft(editor);
  EXPECT_FALSE(editor.edited_team.has_value());
  EXPECT_FALSE(editor.edit_draft.has_value());
  EXPECT_EQ(editor.percentage, 50);
}

// Replacing the library can remove teams the user had selected, so the selection is filtered
// against the new ids.
TEST(ReplaceTeamLibraryKeepingSelection, KeepsTheSelectedTeamsStillPresentInTheirOrder) {
  TeamLibraryView view;
  view.file_name = "teams-v1.zklib";
  view.library.teams = {team(1, 'A'), team(3, 'C'), team(7, 'G')};
  view.library.next_team_id = 8;
  // The selection runs opposite to the library's order, which separates keeping the user's order
  // from rebuilding it out of the library.
  view.selected_teams = {7, 3, 1};
  // The lists hold teams 1 and 7, which survive the replacement, so finding them empty afterwards
  // shows they are cleared and not filtered.
  view.working_lists = {std::vector<std::uint64_t>{3}, std::vector<std::uint64_t>{1, 7}};
  TeamLibraryContent library{
      .file_name = "other.zklib",
      .library = {.teams = {team(1, 'a'), team(2, 'b'), team(7, 'g')}, .next_team_id = 12}};
  // Gives another counter a value of its own, so the comparison of the libraries covers more than
  // the teams.
  library.library.next_competition_id = 4;
  replace_team_library_keeping_selection(view, library);
  // From 7, 3, 1 the missing 3 is dropped, which leaves 7, 1. The new team 2 is not selected on
  // its own.
  EXPECT_EQ(view.selected_teams, (std::vector<std::uint64_t>{7, 1}));
  EXPECT_EQ(view.library, library.library);
  EXPECT_EQ(view.file_name, "teams-v1.zklib") << "the teams and counters are installed, not the name";
  EXPECT_TRUE(view.working_lists[0].empty());
  EXPECT_TRUE(view.working_lists[1].empty());

  replace_team_library_keeping_selection(view, TeamLibraryContent{});
  EXPECT_TRUE(view.selected_teams.empty()) << "an empty library keeps no selection";
  EXPECT_TRUE(view.library.teams.empty());
}

// The view starts as a plain copy with nothing chosen, even though the library has teams.
TEST(TeamLibraryView, CopiesTheLibraryAndItsNameWithEmptyWorkingLists) {
  TeamLibraryContent library{.file_name = "teams-v1.zklib",
                             .library = {.teams = {team(5, 'E'), team(6, 'F')}, .next_team_id = 7}};
  library.library.credit_digest[0] = 0xAB;
  const TeamLibraryView view = team_library_view(library);
  EXPECT_EQ(view.file_name, library.file_name);
  EXPECT_EQ(view.library, library.library);
  EXPECT_TRUE(view.selected_teams.empty());
  EXPECT_TRUE(view.working_lists[0].empty());
  EXPECT_TRUE(view.working_lists[1].empty());
}

}  // namespace
}  // namespace zk::data_source
