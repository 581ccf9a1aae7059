// The setup's teams in the team editor: opening a setup team (already in the library, missing,
// identical records, without a user folder, while busy, beyond the pool, a refused editor, and the
// edit that waits for the library load), the Setup's way into the library without a new team, the
// match selections (resolving, reconciling, handing them to the Setup, the runtime lines), and the
// match selections section the editor draws.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "zk/data_source/data_job.h"
#include "zk/formats/team_record.h"
#include "zk/team_editor/match_selections.h"
#include "zk/team_editor/setup_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_editor {
namespace {

namespace fs = std::filesystem;
namespace storage = team_editor_storage;
using team_library::TeamFields;
using team_library::TeamRecord;

// Makes a real record by creating a team in a scratch document, changing its decoded fields and
// passing them to validate_team_fields, which also stores them in that team. The returned record
// is therefore one the library itself accepts and encodes.
TeamRecord record_named(std::string name, std::int32_t controller = 0) {
  team_library::TeamLibraryDocument scratch;
  const auto id = team_library::upsert_team(scratch);
  TeamFields fields = team_library::decode_team_fields(scratch.current.teams[0].record);
  fields.name = std::move(name);
  fields.controller = controller;
  EXPECT_TRUE(team_library::validate_team_fields(scratch, *id, fields).has_value());
  return scratch.current.teams[0].record;
}

// A pool is the records set end to end with nothing between them, so a record's place in the list
// is its pool index.
std::vector<std::uint8_t> joined(std::initializer_list<TeamRecord> records) {
  std::vector<std::uint8_t> bytes;
  for (const TeamRecord& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

// Stands in for the shell around the team pages: it keeps the page, the setup's pool and slots,
// and both status lines, and records what the desk's callbacks were asked to do. By default there
// is no user folder, so edits go ahead without waiting for a library load.
struct Rig {
  data_source::DataJobSlot slot;
  storage::TeamPagesDesk pages{slot, std::nullopt, {}, kSetupPage, 0, std::nullopt, {}, {}};
  storage::TeamEditorState state;
  std::optional<formats::TeamPool> pool;
  SelectionSlots setup_slots{-1, -1, -1, -1, -1, -1};
  std::string desktop_status;
  std::string setup_status;
  // When set, the editor refuses to open with this sentence, and neither the page nor the open
  // count changes.
  std::optional<std::string> editor_refusal;
  int editor_opened = 0;
  // Stays empty until the Setup is handed a selection, which separates "never called" from "called
  // with empty slots".
  std::optional<SelectionSlots> handed;

  Rig() {
    // The job body runs within the start call, but its answer stays in the slot until pump() takes
    // it.
    slot.start_thread = [](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      body();
      return {};
    };
  }
  // Builds a desk over the rig's present values. The pool pointer is null while the rig has no
  // pool, so a desk has to be made after set_pool to see it; the tests make a new one for each
  // call.
  SetupTeamDesk desk() {
    return SetupTeamDesk{
        .pages = pages,
        .setup_pool = pool ? &*pool : nullptr,
        .setup_slots = setup_slots,
        .open_team_editor = [this]() -> std::expected<void, std::string> {
          if (editor_refusal) return std::unexpected(*editor_refusal);
          ++editor_opened;
          // Opening moves the shell to the Setup's team editor, as the later checks expect. A test
          // that wants a second edit from the Setup must first put the page back.
          pages.shell_page = storage::kSetupEditorPage;
          return {};
        },
        .apply_team_selection_to_setup = [this](const formats::TeamPool&, const SelectionSlots& slots)
            -> std::expected<void, std::string> {
          handed = slots;
          return {};
        },
        .desktop_status = desktop_status,
        .show_setup_status = [this](std::string sentence) { setup_status = std::move(sentence); },
    };
  }
  // Slots hold pool indexes, with -1 for an empty slot. value() throws if the pool is refused, so
  // a bad record list stops the test here.
  void set_pool(std::initializer_list<TeamRecord> records, SelectionSlots slots) {
    pool = formats::retain_team_pool(base::Bytes(joined(records))).value();
    setup_slots = slots;
  }
  // An index chooses a team of the pool; nullopt asks for a new team.
  std::expected<void, std::string> edit(std::optional<std::uint32_t> index) {
    SetupTeamDesk d = desk();
    return edit_setup_team(d, state, index);
  }
  // Imports one record through the library's own path, so it gets an id and an undo step like any
  // other import.
  team_library::LibraryTeamId add(const TeamRecord& record) {
    auto ids = team_library::import_team_records(state.library_state, base::Bytes(record));
    EXPECT_TRUE(ids.has_value());
    return ids->front();
  }
};

TEST(EditSetupTeam, ARecordAlreadyInTheLibraryOpensThatTeam) {
  Rig rig;
  const TeamRecord reds = record_named("Reds");
  const auto id = rig.add(reds);
  rig.state.options_open = true;
  rig.state.pending_delete = id;
  // The pool holds the same bytes as the library's team, and that is how the edit recognises it.
  // No second copy joins, and slot 1, which held pool index 0, now names the library's id.
  rig.set_pool({reds}, {0, -1, -1, -1, -1, -1});
  ASSERT_TRUE(rig.edit(0).has_value());
  EXPECT_EQ(rig.editor_opened, 1);
  EXPECT_EQ(rig.state.library_state.current.teams.size(), 1U);
  EXPECT_EQ(rig.state.selected_team, id);
  ASSERT_TRUE(rig.state.field_draft.has_value());
  EXPECT_EQ(rig.state.field_draft->name, "Reds");
  EXPECT_EQ(rig.state.match_slots[0], id);
  // An options window or a delete confirmation left from an earlier visit would act on the wrong
  // team, so opening a setup team closes both.
  EXPECT_FALSE(rig.state.options_open);
  EXPECT_FALSE(rig.state.pending_delete.has_value());
  // The request is recorded even though this rig has no folder to load from.
  EXPECT_TRUE(rig.state.library_load_requested);
}

TEST(EditSetupTeam, MissingRecordsAllJoinThenTheChosenOneOpens) {
  Rig rig;
  rig.add(record_named("Home"));
  // The slots use only the first two teams, yet the whole pool is brought in. The library becomes
  // Home, Reds, Blues, Greens, so pool index 1 is found at place 2, one further on because Home
  // was there first.
  rig.set_pool({record_named("Reds"), record_named("Blues"), record_named("Greens")}, {0, 1, -1, -1, -1, -1});
  ASSERT_TRUE(rig.edit(1).has_value());
  const auto& teams = rig.state.library_state.current.teams;
  ASSERT_EQ(teams.size(), 4U);
  EXPECT_EQ(team_library::decode_team_fields(teams[3].record).name, "Greens");
  EXPECT_EQ(rig.state.selected_team, teams[2].id);
  EXPECT_EQ(rig.state.field_draft->name, "Blues");
  EXPECT_EQ(rig.state.match_slots[0], teams[1].id);
  EXPECT_EQ(rig.state.match_slots[1], teams[2].id);
  // One undoable change.
  EXPECT_EQ(rig.state.library_state.undo.size(), 2U);
}

TEST(EditSetupTeam, IdenticalRecordsMapToTheFirstTeamAndANewTeamIsCreatedWithoutAnIndex) {
  Rig rig;
  const TeamRecord twin = record_named("Twin");
  rig.set_pool({twin, twin}, {0, -1, -1, -1, -1, -1});
  // Both twins are imported, but a search by record finds the first of them, so asking for pool
  // index 1 selects the team at place 0.
  ASSERT_TRUE(rig.edit(1).has_value());
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 2U);
  EXPECT_EQ(rig.state.selected_team, rig.state.library_state.current.teams[0].id);

  // The first edit left the shell on the editor page, and an edit is accepted only from the Setup
  // page.
  rig.pages.shell_page = kSetupPage;
  ASSERT_TRUE(rig.edit(std::nullopt).has_value());
  // The twins are recognised and not imported again, so the count rises by the new team alone,
  // from 2 to 3.
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 3U);
  EXPECT_EQ(rig.state.selected_team, rig.state.library_state.current.teams[2].id);
  EXPECT_EQ(rig.state.field_draft->name, "New team");
}

TEST(EditSetupTeam, RefusalsChangeNothing) {
  struct Case {
    const char* what;
    std::uint8_t page;
    bool busy;
    std::uint32_t index;
    std::optional<std::string> editor;
    std::string_view sentence;
  };
  const std::string editor_refusal = "open editor: the setup draft is not open";
  // In the third case the pool has two teams, so indexes 0 and 1 are valid and 2 is the first one
  // beyond it. In the last, the pool and the index are good and the refusal comes from the editor,
  // whose sentence is passed on unchanged.
  for (const Case& c : {Case{"off the Setup page", 1, false, 0, std::nullopt, kFinishLoadingFirst},
                        Case{"a data operation runs", kSetupPage, true, 0, std::nullopt, kFinishLoadingFirst},
                        Case{"beyond the pool", kSetupPage, false, 2, std::nullopt, kTeamLeftThePool},
                        Case{"the editor refuses", kSetupPage, false, 0, editor_refusal, editor_refusal}}) {
    Rig rig;
    rig.add(record_named("Home"));
    rig.set_pool({record_named("Reds"), record_named("Blues")}, {0, 1, -1, -1, -1, -1});
    rig.pages.shell_page = c.page;
    rig.editor_refusal = c.editor;
    if (c.busy) {
      // The starter accepts the job but never runs it, so the slot stays busy. The load is started
      // on the slot directly, without the state, so nothing but the running job can cause the
      // refusal.
      rig.slot.start_thread = [](std::string_view,
                                 std::function<void()>) -> std::expected<void, std::string> { return {}; };
      ASSERT_TRUE(storage::start_team_library_load(rig.slot, fs::temp_directory_path().string()).has_value());
    }
    // Copied after the preparation, so the comparisons see only what the refused edit did. For the
    // refusing editor this means that the missing setup teams must not stay in the library either.
    const storage::TeamEditorState before = rig.state;
    const auto refused = rig.edit(c.index);
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_EQ(refused.error(), c.sentence) << c.what;
    EXPECT_EQ(rig.state.library_state, before.library_state) << c.what;
    EXPECT_EQ(rig.state.selected_team, before.selected_team) << c.what;
    EXPECT_EQ(rig.state.match_slots, before.match_slots) << c.what;
    EXPECT_EQ(rig.editor_opened, 0) << c.what;
  }
}

// Has its own name prefix, with the process id and the clock's tick count as in a folder per test.
// The member initialiser sets the path before the constructor body creates the directory.
struct UserFolder {
  fs::path root = fs::temp_directory_path() /
                  ("zk-setup-team-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  UserFolder() { fs::create_directories(root); }
  ~UserFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// The answer of the job that ran, applied as the result pump does; a refused answer's text goes to
// the data status line and the marked job is noted as lost.
void pump(Rig& rig) {
  // An ASSERT in this helper leaves the helper only, not the test that called it; the caller's own
  // checks after the call have to catch a failed pump.
  data_source::DataJobPoll poll = data_source::poll_data_job(rig.slot);
  auto* message = std::get_if<data_source::DataJobMessage>(&poll);
  ASSERT_NE(message, nullptr);
  // The apply step goes first and says whether the message was its own. What it declines has to be
  // a failure, and noting the loss clears the marker, without which a waiting edit would never be
  // completed or dropped.
  if (storage::apply_team_library_job_result(rig.pages, rig.state, *message)) return;
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(*message));
  rig.desktop_status = std::get<data_source::Failed>(*message).text;
  storage::note_lost_team_library_job(rig.pages, rig.state, rig.desktop_status);
}

TEST(EditSetupTeam, AnUnloadedLibraryLoadsFirstAndThePendingEditCompletes) {
  UserFolder user;
  // The saved file holds one team named "Saved", so the final count shows whether the load really
  // came before the edit.
  team_library::TeamLibraryDocument saved;
  ASSERT_TRUE(team_library::import_team_records(saved, base::Bytes(record_named("Saved"))).has_value());
  ASSERT_TRUE(storage::save_team_library_file(user.root.string(), saved).has_value());
  Rig rig;
  rig.pages.user_folder = user.root.string();
  const TeamRecord reds = record_named("Reds");
  rig.set_pool({reds}, {0, -1, -1, -1, -1, -1});
  // Success here means that the request was accepted, not that the editor is open: the pool index
  // is stored in the state and the load begins.
  ASSERT_TRUE(rig.edit(0).has_value());
  EXPECT_EQ(rig.editor_opened, 0);
  EXPECT_EQ(rig.desktop_status, storage::kLoadingTeamLibrary);
  ASSERT_TRUE(rig.state.pending_setup_edit.has_value());
  EXPECT_EQ(rig.state.pending_setup_edit->pool_index, 0U);
  SetupTeamDesk waiting = rig.desk();
  // The edit waits while the job's answer is still to be taken.
  EXPECT_FALSE(complete_pending_setup_edit(waiting, rig.state));
  pump(rig);
  ASSERT_TRUE(rig.state.library_loaded);
  SetupTeamDesk d = rig.desk();
  ASSERT_TRUE(complete_pending_setup_edit(d, rig.state));
  EXPECT_FALSE(rig.state.pending_setup_edit.has_value());
  EXPECT_EQ(rig.editor_opened, 1);
  // The loaded team and the setup's team make two. Had the edit run before the load, the loaded
  // library would have replaced the team it added.
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 2U);
  EXPECT_EQ(rig.state.field_draft->name, "Reds");
}

TEST(EditSetupTeam, ADamagedLibraryDropsThePendingEditWithItsSentence) {
  UserFolder user;
  // The file exists but does not decode, so the load ends in a failure instead of the starter
  // teams that a missing file would give.
  std::ofstream(user.root / std::string(storage::kTeamLibraryFileName), std::ios::binary) << "damaged";
  Rig rig;
  rig.pages.user_folder = user.root.string();
  rig.set_pool({record_named("Reds")}, {0, -1, -1, -1, -1, -1});
  ASSERT_TRUE(rig.edit(0).has_value());
  pump(rig);
  SetupTeamDesk d = rig.desk();
  // True means the waiting edit was dealt with, here by dropping it: the editor stays closed and
  // the status keeps the decoder's sentence. The second call returns false because nothing waits
  // any longer.
  ASSERT_TRUE(complete_pending_setup_edit(d, rig.state));
  EXPECT_FALSE(rig.state.pending_setup_edit.has_value());
  EXPECT_EQ(rig.desktop_status, std::string(team_library::kInvalidTeamLibrary) + " Existing teams retained.");
  EXPECT_EQ(rig.editor_opened, 0);
  SetupTeamDesk again = rig.desk();
  EXPECT_FALSE(complete_pending_setup_edit(again, rig.state));
}

// The Setup's way into the library: no team is created; the editor opens on the team of the first
// filled slot, else on the library's first team, else on none.
TEST(OpenSetupTeamEditor, OpensOnTheFirstSlotsTeamTheLibrarysFirstOrNoneAndCreatesNoTeam) {
  struct Case {
    const char* what;
    bool library_team;
    bool pool;
    SelectionSlots slots;
    // The name expected in the draft; nullopt means that the editor opens with no team selected
    // and no draft.
    std::optional<std::string> opened_on;
    std::size_t teams_after;
  };
  // In the first case slot 1 is empty and slot 2 holds pool index 1, so Blues opens although slot
  // 3 holds the pool's first team. Where there is a pool, its two teams join Home for a total of
  // 3, even with no slot filled; without one the library keeps its size.
  for (const Case& c :
       {Case{"slot 2 holds the first filled slot", true, true, {-1, 1, 0, -1, -1, -1}, "Blues", 3},
        Case{"no slot filled", true, true, {-1, -1, -1, -1, -1, -1}, "Home", 3},
        Case{"no pool", true, false, {-1, -1, -1, -1, -1, -1}, "Home", 1},
        Case{"an empty library and no pool", false, false, {-1, -1, -1, -1, -1, -1}, std::nullopt, 0}}) {
    Rig rig;
    if (c.library_team) rig.add(record_named("Home"));
    if (c.pool) rig.set_pool({record_named("Reds"), record_named("Blues")}, c.slots);
    SetupTeamDesk d = rig.desk();
    ASSERT_TRUE(open_setup_team_editor(d, rig.state).has_value()) << c.what;
    EXPECT_EQ(rig.editor_opened, 1) << c.what;
    EXPECT_EQ(rig.state.library_state.current.teams.size(), c.teams_after) << c.what;
    // With nothing to open on, the selection and the draft must both be empty, since a draft
    // without a team would have nowhere to be written.
    if (!c.opened_on) {
      EXPECT_FALSE(rig.state.selected_team.has_value()) << c.what;
      EXPECT_FALSE(rig.state.field_draft.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(rig.state.field_draft.has_value()) << c.what;
    EXPECT_EQ(rig.state.field_draft->name, *c.opened_on) << c.what;
  }
}

TEST(OpenSetupTeamEditor, AnUnloadedLibraryLoadsFirstAndTheEditorOpensWithoutANewTeam) {
  UserFolder user;
  team_library::TeamLibraryDocument saved;
  ASSERT_TRUE(team_library::import_team_records(saved, base::Bytes(record_named("Saved"))).has_value());
  ASSERT_TRUE(storage::save_team_library_file(user.root.string(), saved).has_value());
  Rig rig;
  rig.pages.user_folder = user.root.string();
  SetupTeamDesk first = rig.desk();
  ASSERT_TRUE(open_setup_team_editor(first, rig.state).has_value());
  EXPECT_EQ(rig.editor_opened, 0);
  ASSERT_TRUE(rig.state.pending_setup_edit.has_value());
  // This mark is what sets the waiting request apart from an edit of a pool team or of a new one:
  // once the load is in, it opens the editor without creating a team.
  EXPECT_TRUE(rig.state.pending_setup_edit->library_only);
  pump(rig);
  SetupTeamDesk d = rig.desk();
  ASSERT_TRUE(complete_pending_setup_edit(d, rig.state));
  EXPECT_EQ(rig.editor_opened, 1);
  // One team, the loaded one: neither the wait nor the opening added another. With no pool and no
  // filled slot the editor falls back to the library's first team.
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 1U);
  ASSERT_TRUE(rig.state.field_draft.has_value());
  EXPECT_EQ(rig.state.field_draft->name, "Saved");
  // The load's progress sentence gave way to its outcome.
  EXPECT_EQ(rig.desktop_status, storage::kTeamLibraryRestored);
}

TEST(OpenSetupTeamEditor, OffTheSetupPageOrWhileBusyItIsRefusedAndChangesNothing) {
  Rig rig;
  rig.add(record_named("Home"));
  // Being on another page than the Setup gives the same sentence as a running data job does for an
  // edit.
  rig.pages.shell_page = 1;
  const storage::TeamEditorState before = rig.state;
  SetupTeamDesk d = rig.desk();
  const auto refused = open_setup_team_editor(d, rig.state);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kFinishLoadingFirst);
  EXPECT_EQ(rig.state.library_state, before.library_state);
  EXPECT_EQ(rig.editor_opened, 0);
}

TEST(MatchSelections, UsingTheSelectionHandsItToTheSetup) {
  Rig rig;
  rig.pages.shell_page = storage::kSetupEditorPage;
  const auto reds = rig.add(record_named("Reds"));
  const auto blues = rig.add(record_named("Blues"));
  // Blues is chosen before Reds, the reverse of their order in the library, so the test can tell
  // library places from slot places.
  rig.state.match_slots = {blues, std::nullopt, reds, std::nullopt, std::nullopt, std::nullopt};
  SetupTeamDesk d = rig.desk();
  use_selected_teams_in_setup(d, rig.state);
  ASSERT_TRUE(rig.handed.has_value());
  // The Setup receives places in the library's team list: Blues is at 1 and Reds at 0, and the
  // slots keep their positions with -1 for the empty ones.
  EXPECT_EQ(*rig.handed, (SelectionSlots{1, -1, 0, -1, -1, -1}));
  EXPECT_EQ(rig.setup_status, kTeamsSelectedFromLibrary);
  EXPECT_EQ(rig.desktop_status, kLibraryTeamsSelected);
  // Runtime numbers count the filled slots only, so the team in slot 3 is runtime team 2 because
  // slot 2 is empty. The line names both numbers to keep them apart.
  EXPECT_EQ(runtime_team_lines(rig.state.library_state.current, rig.state.match_slots),
            (std::vector<std::string>{
                fmt::format("Runtime team 1: Blues · Library ID {} (selection slot 1)", blues),
                fmt::format("Runtime team 2: Reds · Library ID {} (selection slot 3)", reds)}));
}

TEST(MatchSelections, RefusedSelectionsChangeNeitherTheSlotsNorTheSetup) {
  struct Case {
    const char* what;
    bool twice;
  };
  for (const Case& c : {Case{"the same team twice", true}, Case{"a deleted team", false}}) {
    Rig rig;
    const auto reds = rig.add(record_named("Reds"));
    // One case puts Reds in two slots; the other uses id 999, which no team in the library has, as
    // after a deletion.
    rig.state.match_slots = {reds,         c.twice ? reds : 999, std::nullopt,
                             std::nullopt, std::nullopt,         std::nullopt};
    const MatchSlots before = rig.state.match_slots;
    SetupTeamDesk d = rig.desk();
    use_selected_teams_in_setup(d, rig.state);
    EXPECT_FALSE(rig.handed.has_value()) << c.what;
    // The refusal repairs nothing: the slots stay as chosen, so the user can see which one to
    // change.
    EXPECT_EQ(rig.state.match_slots, before) << c.what;
    EXPECT_TRUE(rig.setup_status.empty()) << c.what;
    if (c.twice) {
      // The check looks for a single word of the sentence, so the rest of its wording is free to
      // change.
      EXPECT_NE(rig.state.team_status.find("distinct"), std::string::npos) << rig.state.team_status;
    } else {
      EXPECT_EQ(rig.state.team_status, kSelectedTeamDeleted);
    }
  }
}

TEST(MatchSelections, ReconcilingLeavesASlotOfIdenticalLibraryRecordsEmpty) {
  Rig rig;
  const TeamRecord twin = record_named("Twin");
  const TeamRecord solo = record_named("Solo");
  // Two library teams share one record, so the setup's Twin could be either. Reconciling leaves
  // slot 1 empty instead of guessing, unlike editing a setup team, which takes the first match.
  rig.add(twin);
  rig.add(twin);
  const auto solo_id = rig.add(solo);
  rig.set_pool({twin, solo}, {0, 1, -1, -1, -1, -1});
  // Slot 5 is empty in the Setup but names Solo here. Reconciling rebuilds all six slots from the
  // Setup, so this choice disappears and Solo appears in slot 2, where the Setup has it.
  rig.state.match_slots[4] = solo_id;
  // Off the Setup team editor the slots are left alone.
  reconcile_match_selections(rig.desk(), rig.state);
  EXPECT_EQ(rig.state.match_slots[4], solo_id);
  rig.pages.shell_page = storage::kSetupEditorPage;
  reconcile_match_selections(rig.desk(), rig.state);
  EXPECT_EQ(rig.state.match_slots,
            (MatchSlots{std::nullopt, solo_id, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

// The match selections section over a rig, drawn by the UI test kit on a tall screen.
struct SelectionsPage {
  // Declared before the harness, whose drawing function makes a new desk from it on every frame; a
  // change to the rig therefore shows in the next frame.
  Rig rig;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  SetupTeamDesk d = rig.desk();
                                  // These counts and the starting team give the sentence about 3
                                  // and 4 tumbets, with team 2 starting, that a test below looks
                                  // for.
                                  d.setup_tumbets = {3, 4};
                                  d.starting_team = 2;
                                  draw_match_selections(d, rig.state, ui);
                                },
                                {640.0F, 960.0F}};
  SelectionsPage() { rig.pages.shell_page = storage::kSetupEditorPage; }
  // Slots are numbered from 1 here, as in the labels, while match_slots counts from 0. The last
  // frame redraws the section so that the caller finds the new choice in the tree.
  void choose(std::size_t slot, std::string_view row) {
    ASSERT_TRUE(harness.click_node(ui::Role::ComboBox, fmt::format("Match team slot {}", slot)));
    ASSERT_TRUE(harness.act_on_node(ui::Role::ListBoxOption, row, ui::kActionClick)) << row;
    (void)harness.frame();
  }
  // Rows are found by their text, so the label comes from the same function the library offers for
  // team choices instead of being spelled out in the tests.
  std::string label(team_library::LibraryTeamId id) const {
    return team_library::team_choice_label(rig.state.library_state.current.teams, id);
  }
};

TEST(MatchSelectionsSection, ShowsOnlyOnTheSetupTeamEditor) {
  struct Case {
    std::uint8_t page;
    std::uint8_t sub_page;
    bool shown;
  };
  // Both the page and the sub-page have to fit. The second case has only the right sub-page and
  // the third only the right page, and each of them hides the heading and the button.
  for (const Case& c : {Case{storage::kSetupEditorPage, storage::kTeamsSubPage, true},
                        Case{11, storage::kTeamsSubPage, false}, Case{storage::kSetupEditorPage, 4, false}}) {
    SelectionsPage page;
    page.rig.pages.shell_page = c.page;
    page.rig.pages.sub_page = c.sub_page;
    (void)page.harness.frame();
    EXPECT_EQ(page.harness.find_node(ui::Role::Label, kMatchSelectionsHeading) != nullptr, c.shown)
        << int{c.page} << "/" << int{c.sub_page};
    EXPECT_EQ(page.harness.find_node(ui::Role::Button, kUseSelectedTeams) != nullptr, c.shown);
  }
}

TEST(MatchSelectionsSection, SlotsChosenByDropDownGiveRuntimeLinesAndGoToTheSetup) {
  SelectionsPage page;
  const auto reds = page.rig.add(record_named("Reds"));
  const auto blues = page.rig.add(record_named("Blues"));
  (void)page.harness.frame();
  for (const std::string_view text :
       {kMatchSelectionsNote, kRuntimeNumbersNote,
        std::string_view("Setup: 3 tumbets for team 1, 4 for team 2; team 2 starts.")})
    EXPECT_NE(page.harness.find_node(ui::Role::Label, text), nullptr) << text;
  for (std::size_t slot = 1; slot <= 6; ++slot) {
    const ui::AccessNode* combo =
        page.harness.find_node(ui::Role::ComboBox, fmt::format("Match team slot {}", slot));
    ASSERT_NE(combo, nullptr) << slot;
    EXPECT_EQ(combo->value, std::optional<std::string>("No team"));
  }
  // Without a setup pool there is nothing to add.
  const ui::AccessNode* add = page.harness.find_node(ui::Role::Button, kAddSetupTeams);
  ASSERT_NE(add, nullptr);
  // The button is drawn but disabled, so the layout stays the same whether or not the Setup has a
  // pool.
  EXPECT_TRUE(add->disabled);

  page.choose(1, page.label(blues));
  page.choose(3, page.label(reds));
  // The choices go into the state at once, by library id; the Setup hears nothing of them until
  // the button is pressed.
  EXPECT_EQ(page.rig.state.match_slots,
            (MatchSlots{blues, std::nullopt, reds, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_NE(page.harness.find_node(ui::Role::Label,
                                   fmt::format("Runtime team 1: {} (selection slot 1)", page.label(blues))),
            nullptr);
  EXPECT_NE(page.harness.find_node(ui::Role::Label,
                                   fmt::format("Runtime team 2: {} (selection slot 3)", page.label(reds))),
            nullptr);

  // The same team twice is accepted here and refused on use, changing nothing.
  page.choose(2, page.label(blues));
  ASSERT_TRUE(page.harness.click_node(ui::Role::Button, kUseSelectedTeams));
  // Nothing was handed over and the setup line is still empty, so the refusal comes before the
  // first change outside the library pages.
  EXPECT_FALSE(page.rig.handed.has_value());
  EXPECT_NE(page.rig.state.team_status.find("distinct"), std::string::npos) << page.rig.state.team_status;
  EXPECT_TRUE(page.rig.setup_status.empty());

  // "No team" empties the slot again; then the selection reaches the setup.
  page.choose(2, "No team");
  // Index 1 is slot 2, the one that held the second Blues. With it empty the remaining teams
  // differ, and the same button now succeeds.
  EXPECT_FALSE(page.rig.state.match_slots[1].has_value());
  ASSERT_TRUE(page.harness.click_node(ui::Role::Button, kUseSelectedTeams));
  ASSERT_TRUE(page.rig.handed.has_value());
  EXPECT_EQ(*page.rig.handed, (SelectionSlots{1, -1, 0, -1, -1, -1}));
  EXPECT_EQ(page.rig.setup_status, kTeamsSelectedFromLibrary);
  EXPECT_EQ(page.rig.desktop_status, kLibraryTeamsSelected);
}

TEST(MatchSelectionsSection, ADeletedSlotTeamIsNamedAndRefusedOnUse) {
  SelectionsPage page;
  const auto reds = page.rig.add(record_named("Reds"));
  page.rig.state.match_slots[0] = reds;
  // Deleting the team does not touch the slots, so slot 1 keeps an id that no longer leads to a
  // team. The drop-down says so instead of showing "No team", which would hide the lost choice.
  ASSERT_TRUE(team_library::delete_library_team(page.rig.state.library_state, reds).has_value());
  (void)page.harness.frame();
  const ui::AccessNode* combo = page.harness.find_node(ui::Role::ComboBox, "Match team slot 1");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->value, std::optional<std::string>("Deleted team — choose a replacement"));
  ASSERT_TRUE(page.harness.click_node(ui::Role::Button, kUseSelectedTeams));
  EXPECT_EQ(page.rig.state.team_status, kSelectedTeamDeleted);
  EXPECT_FALSE(page.rig.handed.has_value());
  EXPECT_EQ(page.rig.state.match_slots[0], reds) << "the slot keeps its id until replaced";
}

TEST(MatchSelectionsSection, AddingTheSetupTeamsFillsTheSlotsAtTheSetupIndexes) {
  SelectionsPage page;
  // The slot values are pool indexes, set out of order on purpose. Slot 1 takes index 2 (Cid),
  // slot 3 index 0 (Ann) and slot 5 index 1 (Bob); index 5 in slot 4 lies beyond the three teams.
  page.rig.set_pool({record_named("Ann"), record_named("Bob"), record_named("Cid")}, {2, -1, 0, 5, 1, -1});
  // An older choice in slot 6, which is empty in the Setup. The addition has to clear it, because
  // all six slots are set anew and not just the filled ones.
  page.rig.state.match_slots[5] = 77;
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(ui::Role::Button, kAddSetupTeams));
  const std::vector<team_library::LibraryTeam>& teams = page.rig.state.library_state.current.teams;
  ASSERT_EQ(teams.size(), 3U);
  EXPECT_EQ(page.rig.state.match_slots,
            (MatchSlots{teams[2].id, std::nullopt, teams[0].id, std::nullopt, teams[1].id, std::nullopt}))
      << "an index beyond the added teams leaves its slot empty";
  EXPECT_EQ(page.rig.state.team_status, "Added 3 teams. Save the library to keep them.");
  // The first added team becomes the selected one, whatever the order of the slots.
  EXPECT_EQ(page.rig.state.selected_team, teams[0].id);
  EXPECT_EQ(page.rig.state.library_state.undo.size(), 1U) << "one undo step";
}

TEST(MatchSelectionsSection, ARefusedAdditionLeavesTheSlotsAndTheLibrary) {
  SelectionsPage page;
  const TeamRecord filler = record_named("Filler");
  std::vector<std::uint8_t> many;
  // The 99 records are identical and all are imported, so equal records do not merge and the
  // library stands one below its limit.
  for (int i = 0; i < 99; ++i) many.insert(many.end(), filler.begin(), filler.end());
  ASSERT_TRUE(team_library::import_team_records(page.rig.state.library_state, base::Bytes(many)).has_value());
  const auto first = page.rig.state.library_state.current.teams.front().id;
  page.rig.state.match_slots[0] = first;
  // Two more teams would make 101. One of them would still fit, but the addition is refused as a
  // whole, so the library never holds half of a setup.
  page.rig.set_pool({record_named("Ann"), record_named("Bob")}, {0, 1, -1, -1, -1, -1});
  const team_library::TeamLibrary before = page.rig.state.library_state.current;
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(ui::Role::Button, kAddSetupTeams));
  EXPECT_EQ(page.rig.state.team_status, "The team library holds at most 100 teams.");
  EXPECT_EQ(page.rig.state.library_state.current, before);
  // The Setup has a team for slot 2 as well, yet the slots keep their old values: they are set
  // only after the teams have joined.
  EXPECT_EQ(page.rig.state.match_slots,
            (MatchSlots{first, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(MatchSelectionsSection, EveryControlIsDisabledWhileADataJobRuns) {
  SelectionsPage page;
  page.rig.set_pool({record_named("Ann")}, {0, -1, -1, -1, -1, -1});
  // The running state is put into the slot by hand with a channel that nobody sends to, so it
  // stays busy for as long as the test needs without a thread.
  page.rig.slot.state = data_source::SlotRunning{platform::MessageReceiver<data_source::DataJobMessage>(
      std::make_shared<platform::channel_detail::ChannelCell<data_source::DataJobMessage>>())};
  (void)page.harness.frame();
  for (const std::string_view button : {kAddSetupTeams, kUseSelectedTeams}) {
    const ui::AccessNode* node = page.harness.find_node(ui::Role::Button, button);
    ASSERT_NE(node, nullptr) << button;
    EXPECT_TRUE(node->disabled) << button;
  }
  for (std::size_t slot = 1; slot <= 6; ++slot) {
    const ui::AccessNode* combo =
        page.harness.find_node(ui::Role::ComboBox, fmt::format("Match team slot {}", slot));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->disabled) << slot;
  }
  (void)page.harness.click_node(ui::Role::Button, kAddSetupTeams);
  // The click's own result is ignored; what counts is that pressing a disabled button brings no
  // team into the library.
  EXPECT_TRUE(page.rig.state.library_state.current.teams.empty());
  // The invented job is taken out again before the page and its rig are destroyed.
  page.rig.slot.state = data_source::SlotEmpty{};
}

}  // namespace
}  // namespace zk::team_editor

namespace zk::team_editor {
namespace {

// A library of the given teams under the given ids.
team_library::TeamLibrary library_of(std::initializer_list<std::pair<std::uint64_t, TeamRecord>> teams) {
  team_library::TeamLibrary library;
  // Setting the ids by hand lets a later library hold a different record under the same id. That
  // is how the cases tell an edited team from one deleted and another added.
  for (const auto& [id, record] : teams) library.teams.push_back({.id = id, .record = record});
  library.next_team_id = library.teams.size() + 1;
  return library;
}

// The setup's pool follows the library: records keep their places, a new team is offered at the
// end, an edited one keeps its place in the selection, a deleted one leaves it and the teams after
// it move up with their tumbet counts; a library met for the first time joins after the game
// data's teams, and a pool that already follows the library stays as it is.
TEST(FollowTeamLibrary, ThePoolOffersWhatTheLibraryHoldsNow) {
  const TeamRecord ants = record_named("Ants");
  const TeamRecord bees = record_named("Bees");
  const TeamRecord moths = record_named("Moths");
  const TeamRecord wasps = record_named("Wasps");
  const TeamRecord game = record_named("Game team");
  // The library as the pool last followed it. Comparing it with the new one by id shows which pool
  // records came from the library and what became of them.
  const team_library::TeamLibrary before = library_of({{1, ants}, {2, bees}});
  struct Case {
    std::string name;
    team_library::TeamLibrary library;
    std::vector<std::uint8_t> records;
    SelectionSlots slots;
    // One count per slot, in the same order as the slots, so a team that leaves its slot has to
    // take its count along.
    std::array<std::uint8_t, 6> tumbets;
  };
  // The edited case swaps Bees for Moths under id 2, so pool place 1 changes its record and the
  // slots stay. In the deleted case Ants leaves pool place 0: Bees moves from 1 to 0 and the game
  // team from 2 to 1, so slots 1, 2, 0 become 0, 1, -1, and the count 6 that went with Ants
  // becomes 0.
  const std::vector<Case> cases{
      {"a new team",
       library_of({{1, ants}, {2, bees}, {3, wasps}}),
       joined({ants, bees, game, wasps}),
       {1, 2, 0, -1, -1, -1},
       {4, 5, 6, 0, 0, 0}},
      {"an edited team",
       library_of({{1, ants}, {2, moths}}),
       joined({ants, moths, game}),
       {1, 2, 0, -1, -1, -1},
       {4, 5, 6, 0, 0, 0}},
      {"a deleted team",
       library_of({{2, bees}}),
       joined({bees, game}),
       {0, 1, -1, -1, -1, -1},
       {4, 5, 0, 0, 0, 0}},
  };
  // The pool before: the library's two teams and one of the game data; Bees, the game team and
  // Ants chosen in that order.
  const std::vector<std::uint8_t> pool = joined({ants, bees, game});
  const SelectionSlots slots{1, 2, 0, -1, -1, -1};
  const std::array<std::uint8_t, 6> tumbets{4, 5, 6, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<FollowedSetupPool> followed =
        follow_team_library(base::Bytes(pool), slots, tumbets, c.library, before);
    // A value means that the pool has to change; nullopt means that it already fits, as the last
    // check of this test shows.
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(followed->records, c.records);
    EXPECT_EQ(followed->slots, c.slots);
    EXPECT_EQ(followed->tumbet_counts, c.tumbets);
  }
  // A library met for the first time joins a pool of the game data's teams after them.
  const std::optional<FollowedSetupPool> first = follow_team_library(
      base::Bytes(joined({game})), {0, -1, -1, -1, -1, -1}, tumbets, before, team_library::TeamLibrary{});
  ASSERT_TRUE(first.has_value());
  // With an empty library before, none of the pool's records count as the library's. The game team
  // keeps place 0, so the slot that pointed to it needs no change, and Ants and Bees follow at 1
  // and 2.
  EXPECT_EQ(first->records, joined({game, ants, bees}));
  EXPECT_EQ(first->slots, (SelectionSlots{0, -1, -1, -1, -1, -1}));
  // A pool that already follows the library stays as it is.
  EXPECT_FALSE(follow_team_library(base::Bytes(pool), slots, tumbets, before, before).has_value());
}

}  // namespace
}  // namespace zk::team_editor
