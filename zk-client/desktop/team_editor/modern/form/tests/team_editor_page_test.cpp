// The modern team editor's screen: the empty library's prompt and summary, deleting the only team and
// undoing it, undoing the selected team's creation, an over-long draft that keeps its selection, the
// pending-edits label and its revert, and the busy screen while a job runs. In a page-sized scroll
// area as the shell shows it: the wheel scrolls past the button that holds the focus, and the first
// keystroke in the name field moves none of the fields below it. The game data's team file added
// twice adds its teams once and names those left out.
#include "zk/team_form/team_editor_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_form/team_fields_form.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_form {
namespace {

using ui::Role;

// Draws the editor page in a test harness over state that the tests may change directly; the next
// frame shows the change. The slot is declared before the pages that are built from it, and the
// harness comes last because its callback uses the members above. That callback holds the rig's
// own address, so a rig must stay where it was made.
struct EditorRig {
  data_source::DataJobSlot slot;
  team_editor_storage::TeamPagesDesk pages{slot,
                                           std::nullopt,
                                           {},
                                           team_editor_storage::kLibraryEditorPage,
                                           team_editor_storage::kTeamsSubPage,
                                           std::nullopt,
                                           {},
                                           {}};
  team_editor_storage::TeamEditorState state;
  std::string data_status;
  std::string legacy_file{"Teams/ZKTEAM.st1"};
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  TeamEditorDesk desk{pages, state, data_status, legacy_file};
                                  draw_team_editor(desk, ui);
                                },
                                {800.0F, 2400.0F}};

  // The load counts as already requested, because the tests put their library in place themselves
  // through load.
  EditorRig() { state.library_load_requested = true; }
  // Goes through the pool's byte format, so the teams enter the library by the same append call as
  // a real team file's bytes. A failed ASSERT here ends only this helper, not the test that called
  // it.
  void load(std::vector<testkit::TeamRecordContent> teams) {
    team_library::TeamLibrary library;
    ASSERT_TRUE(team_library::append_team_records(library, testkit::write_team_pool(teams)).has_value());
    state.library_state = team_library::open_team_library_document(std::move(library));
  }
  // Looks at the accessibility tree, not at pixels, so a frame must be drawn after a change before
  // the answer reflects it.
  bool shows(Role role, std::string_view name) const { return harness.find_node(role, name) != nullptr; }
  bool label(std::string_view text) const { return shows(Role::Label, text); }
};

// With no library loaded the count is 0 of 100 and the summary reports no changes, while the
// drop-down shows its prompt as its value.
TEST(TeamEditorPage, AnEmptyLibraryShowsTheStarterPromptAndAnUnchangedSummary) {
  EditorRig rig;
  rig.harness.frames(2);
  EXPECT_TRUE(rig.label(kEmptyLibraryPrompt));
  EXPECT_TRUE(rig.shows(Role::Button, kCreateStarterTeamsButton));
  EXPECT_TRUE(rig.label("0 of 100 teams \u00b7 no unsaved library changes"));
  EXPECT_EQ(rig.harness.find_node(Role::ComboBox, kTeamToEditLabel)->value,
            std::optional<std::string>(std::string(kChooseATeam)));
}

// Undo restores the library but not the selection: the team is back in the list, yet nobody is
// editing it.
TEST(TeamEditorPage, DeletingTheOnlyTeamAndUndoingBringsItBackUnselected) {
  EditorRig rig;
  rig.load({{.name = "Reds"}});
  team_editor_storage::select_team_for_editing(rig.state, rig.state.library_state.current.teams[0].id);
  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kDeleteTeamButton));
  rig.harness.frames(1);
  // The selection and the draft must go together with the team, or the form would go on editing a
  // record that the library no longer holds.
  EXPECT_FALSE(rig.state.selected_team.has_value());
  EXPECT_FALSE(rig.state.field_draft.has_value());
  EXPECT_EQ(rig.state.team_status, kTeamDeleted);
  EXPECT_TRUE(rig.label(kEmptyLibraryPrompt));
  EXPECT_FALSE(rig.shows(Role::TextInput, "Team name (up to 16 bytes)"));
  // The count is 0, as in a library that was always empty, but here the deletion itself is an
  // unsaved change.
  EXPECT_TRUE(rig.label("0 of 100 teams \u00b7 unsaved library changes"));

  ASSERT_TRUE(rig.harness.click_node(Role::Button, kUndoTeamChangeButton));
  rig.harness.frames(1);
  EXPECT_EQ(rig.state.library_state.current.teams.size(), 1U);
  EXPECT_FALSE(rig.state.selected_team.has_value());
  // The prompt depends on the library being empty, not on the selection, so one restored team is
  // enough to remove it.
  EXPECT_FALSE(rig.label(kEmptyLibraryPrompt));
}

// Creating a team selects it at once, and undoing that creation takes the team away. The selection
// has to be cleared with it, since its id would name no team.
TEST(TeamEditorPage, UndoingTheSelectedTeamsCreationUnselectsIt) {
  EditorRig rig;
  rig.harness.frames(1);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kNewTeamButton));
  ASSERT_TRUE(rig.state.selected_team.has_value());
  rig.harness.frames(1);
  EXPECT_TRUE(rig.shows(Role::TextInput, "Team name (up to 16 bytes)"));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kUndoTeamChangeButton));
  rig.harness.frames(1);
  EXPECT_FALSE(rig.state.selected_team.has_value());
  EXPECT_FALSE(rig.shows(Role::TextInput, "Team name (up to 16 bytes)"));
}

// Choosing another team must not throw away a draft that cannot be kept, so the first team stays
// selected and its text stays as typed.
TEST(TeamEditorPage, AnOverLongDraftKeepsTheSelectionWhenAnotherTeamIsChosen) {
  EditorRig rig;
  rig.load({{.name = "Reds"}, {.name = "Blues"}});
  const auto first = rig.state.library_state.current.teams[0].id;
  team_editor_storage::select_team_for_editing(rig.state, first);
  // Seventeen bytes are one more than the name's limit of 16. The text is set in the draft
  // directly, with no typing.
  rig.state.field_draft->name = std::string(17, 'x');
  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, kTeamToEditLabel));
  // The options exist in the tree only once the opened list has been drawn, so a frame is needed
  // before one can be clicked.
  rig.harness.frames(1);
  // The option is found by the label made from the whole team list and the second team's id, so
  // the test does not spell out its format.
  const std::string blues = team_library::team_choice_label(rig.state.library_state.current.teams,
                                                            rig.state.library_state.current.teams[1].id);
  ASSERT_TRUE(rig.harness.click_node(Role::ListBoxOption, blues));
  EXPECT_EQ(rig.state.selected_team, first);
  EXPECT_EQ(rig.state.field_draft->name, std::string(17, 'x'));
  // Only the presence of a message is checked, not its wording.
  EXPECT_FALSE(rig.state.team_status.empty());
}

// The label follows the difference between the draft and the kept record: one changed member name
// brings it up, and reverting takes it down on the next frame.
TEST(TeamEditorPage, AChangedTumbetNameShowsThePendingLabelUntilReverted) {
  EditorRig rig;
  rig.load({{.name = "Reds"}});
  team_editor_storage::select_team_for_editing(rig.state, rig.state.library_state.current.teams[0].id);
  rig.harness.frames(2);
  EXPECT_FALSE(rig.label(kFieldEditsPending));
  // Index 3 is the fourth name, as the fields count from 1 and the array from 0.
  rig.state.field_draft->member_names[3] = "Changed";
  rig.harness.frames(1);
  EXPECT_TRUE(rig.label(kFieldEditsPending));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kRevertFieldEditsButton));
  rig.harness.frames(1);
  EXPECT_FALSE(rig.label(kFieldEditsPending));
}

// While the slot is running, the page leaves out its controls, so the library cannot be changed
// from it under the job. The status set beforehand must still show.
TEST(TeamEditorPage, WhileAJobRunsOnlyTheHeadingTheStatusAndTheProgressShow) {
  EditorRig rig;
  rig.load({{.name = "Reds"}});
  rig.state.team_status = "Saving team library\u2026";
  // The receiver reads from a fresh channel into which nothing here sends, so the job neither
  // reports nor ends, and the slot stays running for the frame under test.
  rig.slot.state = data_source::SlotRunning{platform::MessageReceiver<data_source::DataJobMessage>(
      std::make_shared<platform::channel_detail::ChannelCell<data_source::DataJobMessage>>())};
  rig.harness.frames(1);
  EXPECT_TRUE(rig.label(kTeamEditorHeading));
  EXPECT_TRUE(rig.label("Saving team library\u2026"));
  EXPECT_TRUE(rig.label(kTeamOperationRunning));
  EXPECT_FALSE(rig.shows(Role::Button, kNewTeamButton));
  EXPECT_FALSE(rig.shows(Role::ComboBox, kTeamToEditLabel));
}

// The screen in a 1280 x 800 scroll area, as the shell's page shows it, over twenty teams.
struct ScrolledEditorRig {
  data_source::DataJobSlot slot;
  team_editor_storage::TeamPagesDesk pages{slot,
                                           std::nullopt,
                                           {},
                                           team_editor_storage::kLibraryEditorPage,
                                           team_editor_storage::kTeamsSubPage,
                                           std::nullopt,
                                           {},
                                           {}};
  team_editor_storage::TeamEditorState state;
  std::string data_status;
  std::string legacy_file{"Teams/ZKTEAM.st1"};
  // Written on each draw with the scroll area's offset, so after a frame the tests can read how
  // far the page has moved.
  ui::Vec2 offset{};
  // The area has the same size as the harness, so whatever of the form does not fit in 800 is
  // reached by scrolling.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  offset = ui_testkit::test_scroll_area(
                                      ui, "team-editor-page", {1280.0F, 800.0F}, [this](ui::Ui& area) {
                                        TeamEditorDesk desk{pages, state, data_status, legacy_file};
                                        draw_team_editor(desk, area);
                                      });
                                },
                                {1280.0F, 800.0F}};

  // Selects the first of twenty teams, so the form's fields are on the page from the start. EXPECT
  // is used because an ASSERT returns from its function, which a constructor does not allow.
  ScrolledEditorRig() {
    state.library_load_requested = true;
    team_library::TeamLibrary library;
    EXPECT_TRUE(
        team_library::append_team_records(library, testkit::write_numbered_team_pool(20)).has_value());
    state.library_state = team_library::open_team_library_document(std::move(library));
    team_editor_storage::select_team_for_editing(state, state.library_state.current.teams[0].id);
    harness.frames(2);
  }
  // Walks to the node that holds the focus and judges that one alone. With no focus, or a focused
  // id that is not in the tree, the answer is false.
  [[nodiscard]] bool focused_on(Role role, std::string_view name) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (id == harness.tree().focus) return node.role == role && node.label == std::string(name);
    return false;
  }
  // Presses Tab until the wanted node has the focus, at most 80 times, and not at all if it
  // already has it. The frames after each press bring the tree up to date. The final check also
  // covers the last press, after which the loop may have ended on its count.
  bool tab_to(Role role, std::string_view name) {
    for (int i = 0; i < 80 && !focused_on(role, name); ++i) {
      harness.key(ui::Key::Tab);
      harness.frames(2);
    }
    return focused_on(role, name);
  }
  // Element 1 of the bounds is the top edge. A missing node gives NaN, which is unequal even to
  // itself, so comparing the tops of two missing fields fails instead of passing.
  [[nodiscard]] double top_of(Role role, std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(role, name);
    return node != nullptr && node->bounds ? (*node->bounds)[1] : std::nan("");
  }
};

// A focused widget is scrolled into view when it gains the focus, but must not be on every later
// frame, or the wheel could never move past it.
TEST(TeamEditorPage, TheWheelScrollsThePagePastTheFocusedButton) {
  ScrolledEditorRig rig;
  ASSERT_TRUE(rig.tab_to(Role::Button, kNewTeamButton));
  // The middle of the 1280 x 800 area, so the wheel event lands on the page.
  rig.harness.move_to({640.0F, 400.0F});
  rig.harness.wheel({0.0F, -600.0F});
  rig.harness.frames(3);
  // The offset is read after three frames and compared after four more. A page that crept back
  // toward the button would differ by then.
  const float scrolled = rig.offset.y;
  EXPECT_GT(scrolled, 300.0F);
  rig.harness.frames(4);
  EXPECT_EQ(rig.offset.y, scrolled) << "the focused button does not pull the page back";
  EXPECT_TRUE(rig.focused_on(Role::Button, kNewTeamButton));
}

// The first keystroke turns the draft from unchanged to pending, which brings up the pending
// label. The tops of two fields below are taken before and after, so a label that pushed them down
// would fail the test.
TEST(TeamEditorPage, TheFirstKeystrokeInTheNameFieldMovesNoFieldBelowIt) {
  ScrolledEditorRig rig;
  ASSERT_TRUE(rig.tab_to(Role::TextInput, "Team name (up to 16 bytes)"));
  const double tumbet = rig.top_of(Role::TextInput, "Tumbet 1 name");
  const double bank = rig.top_of(Role::TextInput, "Speech bank (up to 32 bytes)");
  ASSERT_FALSE(std::isnan(tumbet));
  EXPECT_FALSE(rig.harness.find_node(Role::Label, kFieldEditsPending));
  rig.harness.push(ui::InputEvent::text_event("s"));
  rig.harness.frames(3);
  // Makes sure the keystroke really reached the draft; without that the unchanged positions would
  // prove nothing.
  ASSERT_TRUE(team_field_edits_pending(rig.state));
  EXPECT_TRUE(rig.harness.find_node(Role::Label, kFieldEditsPending));
  EXPECT_EQ(rig.top_of(Role::TextInput, "Tumbet 1 name"), tumbet);
  EXPECT_EQ(rig.top_of(Role::TextInput, "Speech bank (up to 32 bytes)"), bank);
}

// The library starts with Red Rockets and the file holds Red Rockets and Moles, so the first call
// adds one team and the second adds none.
TEST(TeamEditorPage, TheGameDatasTeamFileAddedTwiceAddsItsTeamsOnce) {
  using Teams = std::vector<testkit::TeamRecordContent>;
  team_editor_storage::TeamEditorState state;
  team_library::TeamLibrary library;
  ASSERT_TRUE(
      team_library::append_team_records(library, testkit::write_team_pool(Teams{{.name = "Red Rockets"}}))
          .has_value());
  state.library_state = team_library::open_team_library_document(std::move(library));
  const std::vector<std::uint8_t> file =
      testkit::write_team_pool(Teams{{.name = "Red Rockets"}, {.name = "Moles"}});

  auto added = team_editor_storage::add_legacy_teams_to_library(state, file);
  ASSERT_TRUE(added.has_value()) << added.error();
  EXPECT_EQ(added->size(), 1U);
  EXPECT_EQ(state.team_status,
            "Added 1 teams. Save the library to keep them. Already in the library, so not added again: "
            "Red Rockets.");
  added = team_editor_storage::add_legacy_teams_to_library(state, file);
  ASSERT_TRUE(added.has_value()) << added.error();
  // Adding nothing is still a success: the result holds an empty list, and the status names the
  // teams that were already there.
  EXPECT_TRUE(added->empty());
  EXPECT_EQ(state.team_status, "Every team of the file is already in the library: Red Rockets, Moles.");
  ASSERT_EQ(state.library_state.current.teams.size(), 2U);
  // The added team comes after those already in the library, so Moles is at index 1.
  EXPECT_EQ(team_library::decode_team_fields(state.library_state.current.teams[1].record).name, "Moles");
  // A partial record is still the pool's refusal, and the library stays as it was.
  std::vector<std::uint8_t> torn = testkit::write_team_pool(Teams{{.name = "Voles"}});
  // Voles is not in the library yet, so the missing last byte is the only reason for the refusal.
  torn.pop_back();
  EXPECT_FALSE(team_editor_storage::add_legacy_teams_to_library(state, torn).has_value());
  EXPECT_EQ(state.library_state.current.teams.size(), 2U);
}

}  // namespace
}  // namespace zk::team_form
