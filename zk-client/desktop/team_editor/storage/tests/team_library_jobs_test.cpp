// The team library's load and save jobs over a user folder: the file size at 100 teams, the saved
// snapshot, the draft kept by a refused save, loads with no file, a damaged file and a lost job, and
// the back request's order. The slot runs each job body at once on the test's thread, so every
// answer is there when the start returns.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "zk/data_source/data_job.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"

namespace zk::team_editor_storage {
namespace {

namespace fs = std::filesystem;
using data_source::DataJobMessage;

// The folder name joins the process id with the steady clock's tick count, so test processes
// running side by side, and several rigs within one test, each get a folder of their own. The
// constructor creates it and the destructor removes it with everything in it.
struct UserFolder {
  fs::path root;
  UserFolder() {
    root = fs::temp_directory_path() /
           ("zk-team-storage-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(root);
  }
  ~UserFolder() {
    // The error_code overload keeps a failed removal from throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  [[nodiscard]] fs::path file() const { return root / std::string(kTeamLibraryFileName); }
};

// Member order matters: the desk is built from the user folder's path and from the slot, so both
// stand before it. The leave callback captures this rig's address, so a rig has to stay where it
// was built.
struct Rig {
  UserFolder user;
  data_source::DataJobSlot slot;
  TeamPagesDesk desk{slot, user.root.string(), {}, kSetupEditorPage, kTeamsSubPage, std::nullopt, {}, {}};
  TeamEditorState state;
  int leaves = 0;
  Rig() {
    // Running the body inside the start call means the job's message already waits in the slot
    // when the start returns. It is still not applied: a test takes it with answer() and passes it
    // on, and can change the state in between.
    slot.start_thread = [](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      body();
      return {};
    };
    desk.leave_current_page = [this] { ++leaves; };
  }
  // The answer of the job that ran, as the result pump takes it.
  DataJobMessage answer() {
    // One poll is enough because the body has already run. EXPECT_NE is used since the ASSERT
    // macros cannot stand in a function that returns a value, so a missing message falls back to a
    // placeholder failure instead of a null dereference.
    data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    auto* message = std::get_if<DataJobMessage>(&poll);
    EXPECT_NE(message, nullptr);
    return message != nullptr ? std::move(*message) : DataJobMessage{data_source::Failed{"<none>"}};
  }
};

// Builds a library through upsert_team without an id, which adds a new team on each call. Two
// calls with the same count give equal libraries, and the load test relies on this when it
// compares with a fresh library_of(3).
team_library::TeamLibrary library_of(std::size_t teams) {
  team_library::TeamLibraryDocument document;
  for (std::size_t i = 0; i < teams; ++i) {
    auto id = team_library::upsert_team(document);
    EXPECT_TRUE(id.has_value());
  }
  return document.current;
}

TEST(TeamLibraryJobs, AHundredTeamsSaveInTheWholeLimitAndTheSnapshotBecomesTheSavedLibrary) {
  Rig rig;
  // The document opens with 99 teams and the hundredth is added afterwards, so the save starts
  // from a library that differs from its saved copy.
  rig.state.library_state = team_library::open_team_library_document(library_of(99));
  ASSERT_TRUE(team_library::upsert_team(rig.state.library_state).has_value());
  // Asks for the current page to be left once the save is done; the leave counter and the cleared
  // flag below show that it happened exactly once.
  rig.state.save_follow_up = true;
  const team_library::TeamLibrary snapshot = rig.state.library_state.current;
  // The file is already written when this returns, yet the status still tells of saving and the
  // SavePending marker stands, because both change only when the answer is applied.
  start_team_library_save(rig.desk, rig.state);
  EXPECT_EQ(rig.state.team_status, kSavingTeamLibraryStatus);
  ASSERT_TRUE(std::holds_alternative<SavePending>(rig.state.pending_storage));
  // Editing goes on while the file is written.
  ASSERT_TRUE(team_library::delete_library_team(rig.state.library_state, snapshot.teams[0].id).has_value());
  const DataJobMessage answer = rig.answer();
  ASSERT_TRUE(apply_team_library_job_result(rig.desk, rig.state, answer));
  // The exact byte count pins the encoding: a byte more or less in the file's layout shows up
  // here.
  EXPECT_EQ(fs::file_size(rig.user.file()), 42'096U);
  // The saved library is the one captured when the save started, not the one being edited: saved
  // holds 100 teams while current holds 99, so the deletion made meanwhile still counts as an
  // unsaved change.
  EXPECT_EQ(rig.state.library_state.saved, snapshot);
  EXPECT_EQ(rig.state.library_state.current.teams.size(), 99U);
  // Both histories are empty after the answer, although the library was edited before the save and
  // during it.
  EXPECT_TRUE(rig.state.library_state.undo.empty());
  EXPECT_TRUE(rig.state.library_state.redo.empty());
  EXPECT_EQ(rig.state.team_status, kTeamLibrarySaved);
  EXPECT_FALSE(storage_pending(rig.state));
  EXPECT_FALSE(rig.state.save_follow_up);
  EXPECT_EQ(rig.leaves, 1);
  // The saved answer is applied once.
  EXPECT_FALSE(apply_team_library_job_result(rig.desk, rig.state, answer));
  // Reading the file back proves that the bytes on disk hold the snapshot, without the later
  // deletion.
  auto loaded = load_team_library_file(rig.user.root.string());
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->current, snapshot);
}

TEST(TeamLibraryJobs, ARefusedSaveHasStillAppliedTheDraft) {
  Rig rig;
  rig.state.library_state = team_library::open_team_library_document(library_of(1));
  const LibraryTeamId id = rig.state.library_state.current.teams[0].id;
  rig.state.selected_team = id;
  // The draft is a decoded copy of the record, so renaming it leaves the library untouched until
  // something applies the draft.
  rig.state.field_draft = team_library::decode_team_fields(rig.state.library_state.current.teams[0].record);
  rig.state.field_draft->name = "Renamed";
  // Another job holds the slot.
  rig.slot.start_thread = [](std::string_view, std::function<void()>) -> std::expected<void, std::string> {
    return {};
  };
  // This start succeeds but its body never runs, so no answer comes and the slot stays taken for
  // the rest of the test.
  ASSERT_TRUE(data_source::data_inspection_job_start(rig.slot, [](const data_source::DataJobContext&) {
                return DataJobMessage{data_source::Failed{"other"}};
              }).has_value());
  // The save applies the draft to the library before it asks for the slot. The busy slot then
  // refuses the job, leaving the new name in the library, no pending marker and no file.
  start_team_library_save(rig.desk, rig.state);
  EXPECT_EQ(rig.state.team_status, data_source::kDataJobBusy);
  EXPECT_FALSE(storage_pending(rig.state));
  EXPECT_EQ(team_library::decode_team_fields(rig.state.library_state.current.teams[0].record).name,
            "Renamed");
  EXPECT_FALSE(fs::exists(rig.user.file()));
}

TEST(TeamLibraryJobs, TheStartersRefusalsAreTheirSentences) {
  struct Case {
    const char* what;
    // Three meanings share this field: nullopt is a desk without a user folder, an empty string
    // stands for the rig's own temporary folder, and other text is used as given.
    std::optional<std::string> folder;
    std::size_t teams;
    bool thread_fails;
    std::string status;
  };
  for (const Case& c : {
           Case{"no user folder", std::nullopt, 1, false, std::string(kTeamStorageUnavailable)},
           Case{"a relative folder", std::string("relative/folder"), 1, false,
                "User configuration path has no existing ancestor"},
           Case{"above the limit", std::string(), 101, false,
                std::string(profile_content::kUserContentTooLarge)},
           Case{"no thread for a save", std::string(), 1, true,
                "Could not start data inspection: no threads"},
       }) {
    Rig rig;
    rig.desk.user_folder = c.folder ? (c.folder->empty() ? rig.user.root.string() : *c.folder) : c.folder;
    if (c.thread_fails)
      rig.slot.start_thread = [](std::string_view,
                                 std::function<void()>) -> std::expected<void, std::string> {
        return std::unexpected(std::string("no threads"));
      };
    // The copies are pushed straight into the vector, each with a fresh id, so the count can pass
    // the limit of 100 teams. A case with teams = 101 starts from one team and adds 100; a case
    // with 1 skips the loop.
    team_library::TeamLibrary library = library_of(1);
    while (library.teams.size() < c.teams) {
      team_library::LibraryTeam copy = library.teams[0];
      copy.id = library.next_team_id++;
      library.teams.push_back(copy);
    }
    rig.state.library_state = team_library::open_team_library_document(library);
    start_team_library_save(rig.desk, rig.state);
    EXPECT_EQ(rig.state.team_status, c.status) << c.what;
    // A refused start must leave neither a marker nor a job: a marker left behind would wait for
    // an answer that never comes, and an occupied slot would block the next job.
    EXPECT_FALSE(storage_pending(rig.state)) << c.what;
    EXPECT_TRUE(rig.slot.empty()) << c.what;
  }
  // A load without a user folder is refused with the same sentence as a save.
  Rig rig;
  rig.desk.user_folder.reset();
  start_team_library_load(rig.desk, rig.state);
  EXPECT_EQ(rig.state.team_status, kTeamStorageUnavailable);
  EXPECT_FALSE(storage_pending(rig.state));
}

TEST(TeamLibraryJobs, NoFileInstallsTheStartersOnlyIntoAnEmptyUnchangedLibrary) {
  // The folder exists but holds no library file, which counts as a successful load: library_loaded
  // is set and the two starter teams go in.
  Rig empty;
  start_team_library_load(empty.desk, empty.state);
  EXPECT_EQ(empty.state.team_status, kLoadingTeamLibrary);
  ASSERT_TRUE(apply_team_library_job_result(empty.desk, empty.state, empty.answer()));
  EXPECT_TRUE(empty.state.library_loaded);
  ASSERT_EQ(empty.state.library_state.current.teams.size(), 2U);
  EXPECT_EQ(empty.state.team_status, team_starters::kStarterTeamsReady);
  // The pages show, so the first team is selected with its draft.
  EXPECT_EQ(empty.state.selected_team, 1U);
  ASSERT_TRUE(empty.state.field_draft.has_value());
  EXPECT_EQ(empty.state.field_draft->name, "Player 1");

  // With one team already present the same answer installs nothing. The load still counts as done,
  // and the comparison covers the whole document, not just its teams.
  Rig edited;
  edited.state.library_state = team_library::open_team_library_document(library_of(1));
  const team_library::TeamLibraryDocument before = edited.state.library_state;
  start_team_library_load(edited.desk, edited.state);
  ASSERT_TRUE(apply_team_library_job_result(edited.desk, edited.state, edited.answer()));
  EXPECT_TRUE(edited.state.library_loaded);
  EXPECT_EQ(edited.state.library_state, before);
  EXPECT_EQ(edited.state.team_status, kNoSavedTeamLibrary);
}

TEST(TeamLibraryJobs, ALoadAnsweredAfterLeavingThePagesIsAppliedAndClearsTheSlots) {
  Rig rig;
  ASSERT_TRUE(
      save_team_library_file(rig.user.root.string(), team_library::open_team_library_document(library_of(3)))
          .has_value());
  // Slot 5 names id 77, which the three loaded teams do not contain. Applying the load empties
  // every slot, so no choice made against the earlier library survives.
  rig.state.match_slots[4] = 77;
  int reconciled = 0;
  rig.desk.reconcile_match_selections = [&reconciled](TeamEditorState&) { ++reconciled; };
  start_team_library_load(rig.desk, rig.state);
  // The page changes between the start and the answer. The pending marker, not the page shown, is
  // what makes the answer belong to the library here.
  rig.desk.shell_page = 2;
  ASSERT_TRUE(apply_team_library_job_result(rig.desk, rig.state, rig.answer()));
  EXPECT_TRUE(rig.state.library_loaded);
  EXPECT_EQ(rig.state.library_state.current, library_of(3));
  EXPECT_EQ(rig.state.library_state.saved, library_of(3));
  EXPECT_EQ(rig.state.match_slots, MatchSlots{});
  EXPECT_EQ(rig.state.selected_team, rig.state.library_state.current.teams[0].id);
  EXPECT_EQ(reconciled, 1);
  EXPECT_EQ(rig.state.team_status, kTeamLibraryRestored);
  // Off the pages, with nothing pending, an answer is not the pages'.
  EXPECT_FALSE(apply_team_library_job_result(
      rig.desk, rig.state,
      DataJobMessage{
          data_source::UserContentLoaded{std::make_shared<const profile_content_workers::ContentLoaded>(
              profile_content_workers::ContentLoaded{std::string(kTeamLibraryFileName), std::nullopt})}}));
}

TEST(TeamLibraryJobs, ADamagedFileKeepsTheTeamsAndALostJobSaysWhy) {
  Rig rig;
  std::ofstream(rig.user.file(), std::ios::binary) << "damaged";
  rig.state.library_state = team_library::open_team_library_document(library_of(2));
  const team_library::TeamLibraryDocument before = rig.state.library_state;
  start_team_library_load(rig.desk, rig.state);
  const DataJobMessage answer = rig.answer();
  // The worker vets the bytes, so the pump shows the decoder's sentence and the marker stays.
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(answer));
  EXPECT_EQ(std::get<data_source::Failed>(answer).text, team_library::kInvalidTeamLibrary);
  // A Failed message is not taken by the apply step, so the marker stays. Whoever pumps the
  // results has to call note_lost_team_library_job, which clears it and adds to the sentence that
  // the teams were retained.
  EXPECT_FALSE(apply_team_library_job_result(rig.desk, rig.state, answer));
  EXPECT_TRUE(storage_pending(rig.state));
  note_lost_team_library_job(rig.desk, rig.state, std::get<data_source::Failed>(answer).text);
  EXPECT_FALSE(storage_pending(rig.state));
  EXPECT_EQ(rig.state.team_status,
            std::string(team_library::kInvalidTeamLibrary) + " Existing teams retained.");
  EXPECT_FALSE(rig.state.library_loaded);
  EXPECT_EQ(rig.state.library_state, before);

  // Bytes that reach the pages damaged are refused by the decoder the same way.
  rig.state.pending_storage = LoadPending{};
  // The result is true although the bytes are refused: the answer was the pages' own and is used
  // up. The status is then the decoder's bare sentence, without the ending about retained teams.
  ASSERT_TRUE(apply_team_library_job_result(
      rig.desk, rig.state,
      DataJobMessage{
          data_source::UserContentLoaded{std::make_shared<const profile_content_workers::ContentLoaded>(
              profile_content_workers::ContentLoaded{std::string(kTeamLibraryFileName),
                                                     std::vector<std::uint8_t>{1, 2, 3}})}}));
  EXPECT_EQ(rig.state.team_status, team_library::kInvalidTeamLibrary);
  EXPECT_FALSE(rig.state.library_loaded);
  EXPECT_EQ(rig.state.library_state, before);
}

TEST(TeamLibraryJobs, ABackRequestClosesTheConfirmationFirstThenTheWindow) {
  Rig rig;
  // Two things are open at once, and each request closes one: first the delete confirmation, then
  // the options window. A third request finds nothing to close and returns false, which leaves the
  // request to the caller.
  rig.state.pending_delete = 4;
  rig.state.options_open = true;
  rig.state.options_speech_mode = true;
  rig.state.focus_return = 12;
  ASSERT_TRUE(team_pages_back_request(rig.desk, rig.state));
  EXPECT_FALSE(rig.state.pending_delete.has_value());
  EXPECT_TRUE(rig.state.options_open);
  ASSERT_TRUE(team_pages_back_request(rig.desk, rig.state));
  EXPECT_FALSE(rig.state.options_open);
  // Closing the window drops the stored focus target and marks the button that fits its mode:
  // options_speech_mode was set, so the speech button is highlighted and the options button is
  // not.
  EXPECT_FALSE(rig.state.focus_return.has_value());
  EXPECT_TRUE(rig.state.highlight_speech_button);
  EXPECT_FALSE(rig.state.highlight_options_button);
  EXPECT_FALSE(team_pages_back_request(rig.desk, rig.state));
  // An open confirmation alone is not enough: on shell page 2 the request is declined and the
  // confirmation stays, while on the library editor page the same request closes it.
  rig.state.open_saved_confirm = true;
  rig.desk.shell_page = 2;
  EXPECT_FALSE(team_pages_back_request(rig.desk, rig.state));
  rig.desk.shell_page = kLibraryEditorPage;
  EXPECT_TRUE(team_pages_back_request(rig.desk, rig.state));
  EXPECT_FALSE(rig.state.open_saved_confirm);
}

}  // namespace
}  // namespace zk::team_editor_storage
