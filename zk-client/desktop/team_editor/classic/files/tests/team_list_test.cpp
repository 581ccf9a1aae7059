// The team list and files view drawn in a host region: the empty library's starter teams and slots,
// the full library's refusals, an invalid draft that keeps the selection, keys that select rows,
// undo, the legacy import with its default filename, the focus that returns after a confirmation,
// the match slots with a deleted team, and the cancel button of this page's job only.
#include "zk/team_frontend_files/team_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_frontend_files {
namespace {

using team_editor_storage::TeamEditorState;
using ui::Role;

// Drives the team list and files view through a UI harness, and checks what the view draws and
// what it does to the editor state. A rig owns the state, the library pages, the import hook and
// the job slot, and hands them to one desk that the view reads in every frame. A test therefore
// prepares the state directly, draws a frame so that there are nodes to find, sends a click or a
// key, and then looks at the accessibility tree or back at the state. Nothing is imported and no
// worker thread runs: the hooks that would start such work are replaced by small lambdas.
struct ListRig {
  data_source::DataJobSlot slot;
  team_editor_storage::TeamPagesDesk pages{slot,
                                           std::nullopt,
                                           {},
                                           team_editor_storage::kSetupEditorPage,
                                           team_editor_storage::kTeamsSubPage,
                                           std::nullopt,
                                           {},
                                           {}};
  TeamEditorState state;
  std::string legacy_file{kDefaultLegacyTeamFile};
  std::string desktop_status;
  std::optional<TeamPageRef> origin;
  std::optional<std::array<std::uint8_t, 32>> fingerprint;
  assets::AssetStore store;
  // Off by default, so a test starts as if no game data had been chosen; setting it takes effect
  // from the next frame.
  bool with_store = false;
  std::vector<std::string> imports;
  // Members are initialised in declaration order, so everything the desk is built from has to stay
  // declared above it, and the harness, whose callback uses the desk, below it.
  TeamListDesk desk{pages, state, legacy_file, nullptr, desktop_status, origin, fingerprint, {}, {}};
  // The callback captures this, so a rig must not be copied or moved once it is built; each test
  // keeps its own as a local.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // The pointer is chosen anew in every frame, which lets a test
                                  // switch the store on between two frames of one rig.
                                  desk.store = with_store ? &store : nullptr;
                                  team_list_and_files(desk, ui);
                                },
                                {900.0F, 1400.0F}};
  ListRig() {
    // The fake import records the filename and reports success without starting a job, so the slot
    // stays idle and the import button can be pressed again.
    desk.start_team_pool_import = [this](std::string file) -> std::expected<void, std::string> {
      imports.push_back(file);
      return {};
    };
  }
  // Replaces the whole document, so call it before reading team ids or selecting a team. A count
  // of 0 skips the append and opens an empty library.
  void library_of(std::size_t count) {
    team_library::TeamLibrary library;
    if (count > 0)
      EXPECT_TRUE(
          team_library::append_team_records(library, testkit::write_numbered_team_pool(count)).has_value());
    state.library_state = team_library::open_team_library_document(std::move(library));
  }
  // Takes the row text from the library's own label function, so the tests can find a team's row
  // without repeating how that text is put together.
  [[nodiscard]] std::string label_of(std::uint64_t id) const {
    return team_library::team_choice_label(state.library_state.current.teams, id);
  }
  // A click on a button or a row, then a frame in which the view lays itself out after what it did.
  bool click(std::string_view button) {
    // A button of that name is tried first and a list row after it, so a name shared by both
    // presses the button. True does not mean that the command ran: a disabled button can be
    // clicked too, and the tests then check that the state has not moved.
    const bool clicked =
        harness.click_node(Role::Button, button) || harness.click_node(Role::ListBoxOption, button);
    (void)harness.frame();
    return clicked;
  }
  // The labels count from 1 while match_slots counts from 0, so slot_node(1) shows match_slots[0].
  [[nodiscard]] const ui::AccessNode* slot_node(std::size_t i) const {
    return harness.find_node(Role::ComboBox, "Match team slot " + std::to_string(i));
  }
};

TEST(TeamListAndFiles, AnEmptyLibraryOffersTheStarterTeamsAndEmptySlots) {
  ListRig rig;
  (void)rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::Button, "Create starter teams"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::ListBox, "Team library"), nullptr);
  for (std::size_t i = 1; i <= 6; ++i) {
    const ui::AccessNode* slot = rig.slot_node(i);
    // Stops the test here when the slot is missing, because the next line reads through the
    // pointer.
    ASSERT_NE(slot, nullptr) << i;
    EXPECT_EQ(slot->value, std::optional<std::string>("No team"));
  }
  // The slot's popup holds the "No team" row alone.
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, "Match team slot 1"));
  std::vector<std::string> options;
  // Gathers each list option in the tree, from the library list and the popup alike. That gives
  // the popup's rows alone just because this library has no team rows yet.
  for (const auto& [id, node] : rig.harness.tree().nodes)
    if (node.role == Role::ListBoxOption) options.push_back(ui_testkit::node_name(node));
  EXPECT_EQ(options, std::vector<std::string>{"No team"});
  // Closes the popup, so that the click on the starter button below does not meet an open popup.
  rig.harness.key(ui::Key::Escape);
  (void)rig.harness.frame();

  // The starter teams are listed in the frame they are made in.
  ASSERT_TRUE(rig.click("Create starter teams"));
  EXPECT_EQ(rig.state.library_state.current.teams.size(), 2U);
  EXPECT_NE(
      rig.harness.find_node(Role::ListBoxOption, rig.label_of(rig.state.library_state.current.teams[0].id)),
      nullptr);
}

TEST(TeamListAndFiles, AFullLibraryRefusesNewAndDuplicateTeams) {
  ListRig rig;
  rig.library_of(100);
  // Duplicate needs a selected team to copy; without one the refusal could come from the missing
  // selection and not from the limit.
  team_editor_storage::select_team_for_editing(rig.state, rig.state.library_state.current.teams[5].id);
  (void)rig.harness.frame();
  for (const char* button : {"New team", "Duplicate team"}) {
    SCOPED_TRACE(button);
    // Cleared for each button, so that the second pass cannot succeed on the message left by the
    // first.
    rig.state.team_status.clear();
    ASSERT_TRUE(rig.click(button));
    EXPECT_EQ(rig.state.library_state.current.teams.size(), 100U);
    EXPECT_EQ(rig.state.team_status, "The team library holds at most 100 teams.");
  }
}

TEST(TeamListAndFiles, NewDuplicateAndUndo) {
  ListRig rig;
  rig.library_of(2);
  (void)rig.harness.frame();
  ASSERT_TRUE(rig.click("New team"));
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 3U);
  // New teams go to the end of the library, so back() is the one just made; its id is copied
  // because the vector grows again below.
  const std::uint64_t made = rig.state.library_state.current.teams.back().id;
  EXPECT_EQ(rig.state.selected_team, made);
  ASSERT_TRUE(rig.state.field_draft.has_value());
  EXPECT_EQ(rig.state.field_draft->name, "New team");
  ASSERT_TRUE(rig.click("Duplicate team"));
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 4U);
  EXPECT_EQ(rig.state.selected_team, rig.state.library_state.current.teams.back().id);
  (void)rig.harness.frame();
  // Takes back one step, the duplicate: the count goes 2, 3, 4 and then 3, so the team made by the
  // first button is still there.
  ASSERT_TRUE(rig.click("Undo team change"));
  EXPECT_EQ(rig.state.library_state.current.teams.size(), 3U);
  // The copy has gone, so nothing stays selected.
  EXPECT_EQ(rig.state.selected_team, std::nullopt);
  EXPECT_EQ(rig.state.field_draft, std::nullopt);
}

TEST(TeamListAndFiles, AnInvalidDraftKeepsTheSelectionOnARowClick) {
  ListRig rig;
  rig.library_of(3);
  const std::uint64_t first = rig.state.library_state.current.teams[0].id;
  team_editor_storage::select_team_for_editing(rig.state, first);
  // An empty name makes the draft invalid. Choosing another row would have to give this draft up
  // or store it, so the click must be refused.
  rig.state.field_draft->name.clear();
  // A copy, not a reference, so the comparison below would notice if the refused click had altered
  // the draft.
  const auto draft = rig.state.field_draft;
  (void)rig.harness.frame();
  ASSERT_TRUE(rig.click(rig.label_of(rig.state.library_state.current.teams[2].id)));
  EXPECT_EQ(rig.state.selected_team, first);
  EXPECT_EQ(rig.state.field_draft, draft);
  EXPECT_EQ(rig.state.team_status, team_library::kGiveTeamName);
}

TEST(TeamListAndFiles, KeysAloneSelectRows) {
  ListRig rig;
  rig.library_of(20);
  // Bound after library_of, and the keys below change the selection alone, so the reference keeps
  // showing the same twenty teams.
  const auto& teams = rig.state.library_state.current.teams;
  (void)rig.harness.frame();
  // The click selects the first row and also gives the list the keyboard, which the steps below
  // rely on.
  ASSERT_TRUE(rig.click(rig.label_of(teams[0].id)));
  EXPECT_EQ(rig.state.selected_team, teams[0].id);
  struct Step {
    ui::Key key;
    std::size_t row;
  };
  // Each step starts from the row the one before it reached. A page is eight rows: 1 + 8 = 9, 9 +
  // 8 = 17, End goes to the last index 19, and 19 - 8 = 11.
  for (const Step& step : std::vector<Step>{{ui::Key::ArrowDown, 1},
                                            {ui::Key::PageDown, 9},
                                            {ui::Key::PageDown, 17},
                                            {ui::Key::End, 19},
                                            {ui::Key::PageUp, 11},
                                            {ui::Key::Home, 0}}) {
    rig.harness.key(step.key);
    (void)rig.harness.frame();
    EXPECT_EQ(rig.state.selected_team, teams[step.row].id) << "row " << step.row;
  }
  // The next frame draws the row as selected.
  (void)rig.harness.frame();
  const ui::AccessNode* row = rig.harness.find_node(Role::ListBoxOption, rig.label_of(teams[0].id));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->toggled, std::optional<bool>(true));
}

TEST(TeamListAndFiles, TheDefaultFilenameImportsWithoutTyping) {
  ListRig rig;
  (void)rig.harness.frame();
  const ui::AccessNode* add = rig.harness.find_node(Role::Button, "Add legacy teams");
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->disabled) << "no game data yet";
  EXPECT_NE(rig.harness.find_node(Role::Label, "Choose original data in Settings to add legacy teams."),
            nullptr);

  assets::AssetIndexEntry entry;
  entry.path = "Teams/ZKTEAM.st1";
  // The index is keyed by the lower-cased path while the entry keeps its mixed spelling, so the
  // lookup does not depend on the case of the filename.
  rig.store.index.emplace(assets::asset_key_lower_case(entry.path), entry);
  rig.with_store = true;
  (void)rig.harness.frame();
  ASSERT_TRUE(rig.click("Add legacy teams"));
  EXPECT_EQ(rig.imports, std::vector<std::string>{"Teams/ZKTEAM.st1"});
  EXPECT_EQ(rig.state.team_status, "Importing legacy teams…");
  // Starting the import records this page as the origin of the job, which later decides who may
  // cancel it.
  EXPECT_EQ(rig.origin,
            (TeamPageRef{team_editor_storage::kSetupEditorPage, team_editor_storage::kTeamsSubPage}));

  // A refused start is the team status.
  rig.desk.start_team_pool_import = [](std::string) -> std::expected<void, std::string> {
    return std::unexpected(
        std::string("The previous data operation is still finishing. Wait before retrying."));
  };
  // The button can be pressed a second time because the first fake import left no job running.
  ASSERT_TRUE(rig.click("Add legacy teams"));
  EXPECT_EQ(rig.state.team_status, "The previous data operation is still finishing. Wait before retrying.");
}

TEST(TeamListAndFiles, TheViewIsDisabledWhileAConfirmationShowsAndTheFocusReturnsAfterIt) {
  for (const char* button : {"Delete team…", "Open saved team library…"}) {
    SCOPED_TRACE(button);
    // A new rig for each button, so neither the focus nor an open question carries over from the
    // first pass.
    ListRig rig;
    rig.library_of(3);
    team_editor_storage::select_team_for_editing(rig.state, rig.state.library_state.current.teams[1].id);
    (void)rig.harness.frame();
    ASSERT_TRUE(rig.click(button));
    // One condition serves both passes: each button raises one of the two questions.
    EXPECT_TRUE(rig.state.pending_delete.has_value() || rig.state.open_saved_confirm);
    (void)rig.harness.frame();
    // No control reacts while the question is open.
    EXPECT_TRUE(rig.harness.find_node(Role::Button, "New team")->disabled);
    // The click reaches the disabled button and returns true; the unchanged count on the next line
    // is the real check.
    ASSERT_TRUE(rig.click("New team"));
    EXPECT_EQ(rig.state.library_state.current.teams.size(), 3U);
    // The question is answered elsewhere; the button takes the focus back.
    rig.state.pending_delete.reset();
    rig.state.open_saved_confirm = false;
    rig.harness.frames(2);
    EXPECT_EQ(rig.harness.tree().focus, *rig.harness.find_node_id(Role::Button, button));
    // The request has been used up; one that stayed set could pull the focus back again later.
    EXPECT_EQ(rig.state.focus_return, std::nullopt);
  }
}

TEST(TeamListAndFiles, SlotsTakeTeamsAndADeletedTeamReadsNoTeam) {
  ListRig rig;
  rig.library_of(3);
  const auto& teams = rig.state.library_state.current.teams;
  // The id is copied out because the team it belongs to is deleted further down.
  const std::uint64_t second = teams[1].id;
  (void)rig.harness.frame();
  for (const std::size_t slot : {1U, 2U}) {
    ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, "Match team slot " + std::to_string(slot)));
    ASSERT_TRUE(rig.harness.act_on_node(Role::ListBoxOption, rig.label_of(second), ui::kActionClick));
    (void)rig.harness.frame();
  }
  // One team in two slots is allowed here; the setup refuses it when the teams are applied.
  EXPECT_EQ(rig.state.match_slots[0], second);
  EXPECT_EQ(rig.state.match_slots[1], second);
  EXPECT_EQ(rig.slot_node(1)->value, std::optional<std::string>(rig.label_of(second)));
  // Deletes through the document and not through the view, so nothing has a chance to tidy the
  // slots on the way.
  ASSERT_TRUE(team_library::delete_library_team(rig.state.library_state, second));
  (void)rig.harness.frame();
  EXPECT_EQ(rig.slot_node(1)->value, std::optional<std::string>("No team"));
  EXPECT_EQ(rig.state.match_slots[0], second) << "the slot keeps the identity";
}

TEST(TeamListAndFiles, TheSlotsShowOnlyOnThePageOpenedFromTheSetup) {
  ListRig rig;
  // Any test that needs the slots relies on the rig's default shell page, the setup page; this one
  // replaces it.
  rig.pages.shell_page = team_editor_storage::kLibraryEditorPage;
  (void)rig.harness.frame();
  EXPECT_EQ(rig.slot_node(1), nullptr);
}

TEST(TeamListAndFiles, TheCancelButtonOnlyForThisPagesJob) {
  ListRig rig;
  // Reports a started thread without running the work, so the job stays active in the slot for the
  // rest of the test and its Failed message is not delivered.
  rig.slot.start_thread = [](std::string_view, std::function<void()>) -> std::expected<void, std::string> {
    return {};
  };
  ASSERT_TRUE(data_source::data_inspection_job_start(rig.slot, [](const data_source::DataJobContext&) {
    return data_source::DataJobMessage{data_source::Failed{"never"}};
  }));
  // Another page's job: no cancel button, and every command is disabled.
  rig.origin = TeamPageRef{2, 0};
  (void)rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(Role::Button, "Cancel team operation"), nullptr);
  EXPECT_TRUE(rig.harness.find_node(Role::Button, "New team")->disabled);
  // This page's job: the button shows and cancels it.
  rig.origin = TeamPageRef{team_editor_storage::kSetupEditorPage, team_editor_storage::kTeamsSubPage};
  // Set beforehand, so that the check after the click shows the cancel clearing it.
  rig.state.save_follow_up = true;
  (void)rig.harness.frame();
  ASSERT_TRUE(rig.click("Cancel team operation"));
  EXPECT_EQ(rig.origin, std::nullopt);
  EXPECT_FALSE(rig.state.save_follow_up);
  // The request is visible in two places, the slot's flag and the context that a running job would
  // ask.
  EXPECT_TRUE(rig.slot.cancel_requested);
  EXPECT_TRUE(rig.slot.context.cancelled());
}

// While another page's data job runs every command is disabled: no sequence of keys and presses
// over the whole view changes the library, the selection, the draft or the slots.
TEST(TeamListAndFiles, NoKeyOrPressChangesAnythingWhileAJobRuns) {
  ListRig rig;
  rig.library_of(12);
  team_editor_storage::select_team_for_editing(rig.state, rig.state.library_state.current.teams[4].id);
  rig.slot.start_thread = [](std::string_view, std::function<void()>) -> std::expected<void, std::string> {
    return {};
  };
  ASSERT_TRUE(data_source::data_inspection_job_start(rig.slot, [](const data_source::DataJobContext&) {
    return data_source::DataJobMessage{data_source::Failed{"never"}};
  }));
  rig.origin = TeamPageRef{2, 0};
  // These four are copies taken before the first key, the baseline for the comparisons after the
  // loop.
  const team_library::TeamLibraryDocument library = rig.state.library_state;
  const auto selected = rig.state.selected_team;
  const auto draft = rig.state.field_draft;
  const auto slots = rig.state.match_slots;
  const std::array<ui::Key, 9> keys = {ui::Key::Tab,       ui::Key::Enter,    ui::Key::Space,
                                       ui::Key::ArrowDown, ui::Key::ArrowUp,  ui::Key::Home,
                                       ui::Key::End,       ui::Key::PageDown, ui::Key::Escape};
  // A fixed seed makes the 300 steps the same in every run, so a failing sequence can be repeated.
  std::uint32_t seed = 0x2468ACE1U;
  const auto next = [&seed] {
    // Unsigned arithmetic wraps modulo 2 to the power 32, which is well defined. The shift drops
    // the low bits, which repeat quickly in such a generator: the lowest one merely alternates
    // between 0 and 1.
    seed = seed * 1664525U + 1013904223U;
    return seed >> 8;
  };
  (void)rig.harness.frame();
  for (int step = 0; step < 300; ++step) {
    if (next() % 2 == 0) {
      rig.harness.key(keys[next() % keys.size()]);
    } else {
      // The remainders give x from 0 to 899 and y from 0 to 1399, the whole harness area. Braces
      // fix the order of evaluation, so x is drawn before y and the sequence does not depend on
      // the compiler.
      rig.harness.click_at({static_cast<float>(next() % 900), static_cast<float>(next() % 1400)});
    }
    (void)rig.harness.frame();
  }
  EXPECT_EQ(rig.state.library_state, library);
  EXPECT_EQ(rig.state.selected_team, selected);
  EXPECT_EQ(rig.state.field_draft, draft);
  EXPECT_EQ(rig.state.match_slots, slots);
  EXPECT_EQ(rig.legacy_file, kDefaultLegacyTeamFile);
}

}  // namespace
}  // namespace zk::team_frontend_files
