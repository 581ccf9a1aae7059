// The user terrain file: a saved terrain is written as version 3 through the content writer and
// restored into the editor after a rebuild; saving refuses while a job runs, without a terrain,
// with an edited drawing and without a user folder; a file of a newer version is refused and kept
// by a later save; no file, a load gone stale, a cancelled load, an empty slot and bytes that are
// not the prepared ones each end with their own outcome; the storage actions run at once when the
// drafts agree with the terrain and go through a preparation otherwise.

#include "zk/terrain_editor_storage/user_terrain_file.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/profile_content/profile_content.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_library/named_library.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/kill_loop.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::terrain_editor_storage {
namespace {

using terrain_editor::TerrainJobKind;
using terrain_editor_jobs::TerrainDesktop;

// A complete terrain of the program's own landscape shape.
terrain::SavedTerrain sample_terrain(std::uint32_t decoration) {
  // The theme, water and shape seed are fixed here and the decoration seed comes from the caller,
  // so a test can tell its terrain by that number, as with the text "77" after a restore.
  terrain::TerrainRequest request = terrain_editor::initial_request_draft();
  request.theme = "Data/Level/Art";
  request.water = "Data/Water/Blue";
  request.shape_seed = 1234;
  request.decoration_seed = decoration;
  const terrain::SharedBytes landscape =
      std::make_shared<const std::vector<std::uint8_t>>(testkit::write_lnd(testkit::full_size_lnd_spec()));
  std::expected<terrain::SavedTerrain, base::TextError> made = terrain::import_lnd_into_request(request, landscape);
  // The function returns a value, so a fatal assertion can't be used here. A failed import is
  // recorded as a test failure and the caller goes on with an empty terrain.
  EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().message());
  return made ? std::move(*made) : terrain::SavedTerrain{};
}

// An editor on the terrain page over a game folder and a temporary user folder, with a slot whose
// worker is held until the test runs it.
struct StorageRig {
  // The order of the members matters: they are initialised from top to bottom, and `desktop` and
  // `services` further down are built from the folders, the editor and the data above them. The
  // callbacks and the thread starter capture `this`, so a rig must stay where it was constructed.
  testkit::GameFolder game;
  testkit::GameFolder user;
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  // Worker bodies that were started but have not run. An empty list after an action shows that the
  // action started no job.
  std::vector<std::function<void()>> held;
  int leaves = 0;
  int name_entries = 0;
  // Works on the rig's own editor and data, so what an action does through `desktop` is read back
  // from `editor` and `data.slot`.
  TerrainDesktop desktop{editor,
                         data,
                         random,
                         terrain_editor_jobs::kLibraryEditorPage,
                         terrain_editor_jobs::kTerrainSubPage,
                         false,
                         "data/land.dat",
                         {}};
  // Leaving the page and opening the name entry are replaced by counters, so a test can check how
  // often each was asked for. The user folder is optional, and a test may reset it.
  TerrainStorageServices services{user.root(), [this] { ++leaves; }, [this] { ++name_entries; }};

  StorageRig() {
    data_source::test_support::open_folder_fields(data).data_folder = game.root();
    // Reports a successful start without running the body. The job therefore stays pending, and a
    // test can change the editor between the start of the job and its answer.
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
  }
  // The document is set first and the fields are refreshed from it afterwards. Without the refresh
  // the drafts could differ from the terrain, and a storage action would take the way through a
  // preparation.
  void install(const terrain::SavedTerrain& terrain) {
    terrain_document::update_terrain_document(editor.document, terrain);
    terrain_editor::refresh_terrain_fields(editor);
  }
  // Runs the held worker and takes its answer from the slot.
  data_source::DataJobMessage answer() {
    // Needs exactly one held worker. Where there is none, or the slot has no message, it answers
    // with a `Failed` that carries its own text, so the caller's assertion shows which step went
    // wrong.
    EXPECT_EQ(held.size(), 1U);
    if (held.empty()) return data_source::Failed{"no worker"};
    // The body is moved out and the list is cleared before it runs, so the next job of the same
    // rig is again counted from zero.
    std::function<void()> body = std::move(held.back());
    held.clear();
    body();
    // The body has run to its end on this thread, so a single poll is enough and no waiting loop
    // is needed. A poll without a message, such as a discarded answer, ends as "no answer".
    data_source::DataJobPoll poll = data_source::poll_data_job(data.slot);
    auto* message = std::get_if<data_source::DataJobMessage>(&poll);
    if (message == nullptr) return data_source::Failed{"no answer"};
    return std::move(*message);
  }
  [[nodiscard]] std::string file() const { return user.path(std::string(terrain::kUserTerrainFileName)); }
};

// Gives an empty string for any message that is not a failure, so it can be streamed behind an
// assertion whatever the answer was.
std::string failure_text(const data_source::DataJobMessage& message) {
  const auto* failed = std::get_if<data_source::Failed>(&message);
  return failed != nullptr ? failed->text : std::string();
}

TEST(UserTerrainFile, ASavedTerrainIsVersionThreeAndIsRestoredAfterARebuild) {
  const terrain::SavedTerrain terrain = sample_terrain(77);
  // Declared outside the block because it is all that passes from the first rig to the second. The
  // first editor and its folders are gone before the bytes are loaded, as after a restart.
  std::vector<std::uint8_t> written;
  {
    StorageRig rig;
    rig.install(terrain);
    run_terrain_storage_action(rig.desktop, rig.services, TerrainStorageAction::SaveUserTerrain);
    ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::UserTerrainSave) << rig.editor.editor_status;
    EXPECT_EQ(rig.editor.editor_status, kSavingTerrainText);
    EXPECT_TRUE(rig.data.slot.fingerprint.has_value());
    const data_source::DataJobMessage message = rig.answer();
    ASSERT_TRUE(std::holds_alternative<data_source::UserContentSaved>(message)) << failure_text(message);
    // True means that the handler took the message as its own and dealt with it. Until this call
    // the job stays set in the editor, even though the worker has already written the file.
    ASSERT_TRUE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr, message));
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_EQ(rig.editor.editor_status, kTerrainSavedText);
    ASSERT_TRUE(rig.editor.stored_terrain.has_value());
    EXPECT_EQ(*rig.editor.stored_terrain, terrain);
    // `leave_after_save` was not set, so a finished save stays on the page.
    EXPECT_EQ(rig.leaves, 0);
    written = testkit::stored_bytes(rig.file());
    // The size is checked fatally first, because the next line reads the version from byte 8.
    ASSERT_GE(written.size(), 12U);
    EXPECT_EQ(written[8], 3);
    // The file is the encoder's output byte for byte, with nothing added around it by the content
    // writer.
    EXPECT_EQ(written, *terrain::encode_saved_terrain(terrain));
    // The user folder holds the file alone: the temporary file was renamed over it.
    EXPECT_EQ(testkit::folder_entry_names(rig.user.root()),
              std::vector<std::string>{std::string(terrain::kUserTerrainFileName)});
  }
  StorageRig rig;
  rig.user.add_file(std::string(terrain::kUserTerrainFileName), written);
  // Set before the load so that the check at the end proves that a restored terrain clears it, and
  // not that it was false all along.
  rig.editor.start_library_reload_requested = true;
  load_user_terrain(rig.desktop, rig.services);
  ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::UserTerrainLoad) << rig.editor.editor_status;
  EXPECT_EQ(rig.editor.editor_status, kLoadingSavedTerrainText);
  // The load opens a request in the document. It must still be the current one when the answer
  // arrives, and applying the answer closes it.
  ASSERT_TRUE(rig.editor.document.outstanding_request.has_value());
  const data_source::DataJobMessage message = rig.answer();
  ASSERT_TRUE(std::holds_alternative<data_source::UserContentLoaded>(message)) << failure_text(message);
  ASSERT_TRUE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr, message));
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_EQ(rig.editor.editor_status, kSavedTerrainRestoredText);
  ASSERT_TRUE(rig.editor.document.current.has_value());
  EXPECT_EQ(*rig.editor.document.current, terrain);
  EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
  EXPECT_FALSE(rig.editor.start_library_reload_requested);
  // The text fields follow the restored terrain as well: seed 77 went into the file and comes back
  // as the text "77".
  EXPECT_EQ(rig.editor.decoration_seed_text, "77");
}

TEST(UserTerrainFile, SavingIsRefusedEachTimeWithItsSentenceAndStartsNothing) {
  struct Case {
    const char* name;
    // Brings the rig into the one state that should block the save. The other conditions are met
    // where the case allows it, so the expected sentence can be tied to its cause.
    std::function<void(StorageRig&)> arrange;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a terrain job runs",
       [](StorageRig& rig) {
         rig.install(sample_terrain(1));
         // Setting the kind is enough to count as busy; no worker stands behind it. A terrain is
         // installed too, so the refusal can't come from a missing one.
         rig.editor.terrain_job.kind = TerrainJobKind::TerrainImport;
       },
       std::string(terrain_editor::kDataOperationBusyText)},
      {"no terrain", [](StorageRig&) {}, std::string(terrain_editor_jobs::kNoCurrentTerrainText)},
      {"an edited drawing",
       [](StorageRig& rig) {
         terrain::SavedTerrain edited = sample_terrain(1);
         // The drawing counts as edited through this field alone; the rest of the terrain is
         // complete.
         edited.stale = 1;
         rig.install(edited);
       },
       std::string(kUpdateBeforeSavingText)},
      {"no user folder",
       [](StorageRig& rig) {
         rig.install(sample_terrain(1));
         // The terrain is in place, so the missing folder is the sole reason left for the refusal.
         rig.services.user_folder.reset();
       },
       "User storage is unavailable. Terrain can still be used for this run."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StorageRig rig;
    c.arrange(rig);
    // The first case begins with a job already set, so the kind is compared with its earlier value
    // instead of with none.
    const std::optional<TerrainJobKind> before = rig.editor.terrain_job.kind;
    run_terrain_storage_action(rig.desktop, rig.services, TerrainStorageAction::SaveUserTerrain);
    EXPECT_EQ(rig.editor.editor_status, c.text);
    EXPECT_EQ(rig.editor.terrain_job.kind, before);
    EXPECT_TRUE(rig.held.empty());
    EXPECT_FALSE(rig.editor.stored_terrain.has_value());
  }
}

TEST(UserTerrainFile, AFileOfANewerVersionIsRefusedOnLoadingAndKeptBySaving) {
  StorageRig rig;
  std::vector<std::uint8_t> newer = *terrain::encode_saved_terrain(sample_terrain(5));
  // Byte 8 holds the version, so this turns 3 into 4 and leaves the rest of the encoded terrain as
  // it was.
  newer[8] = 4;
  rig.user.add_file(std::string(terrain::kUserTerrainFileName), newer);

  load_user_terrain(rig.desktop, rig.services);
  const data_source::DataJobMessage loaded = rig.answer();
  // The sentence is searched for within the text, since the failure may say more than this
  // constant.
  EXPECT_NE(failure_text(loaded).find(profile_content::kNewerVersionKept), std::string::npos)
      << failure_text(loaded);
  EXPECT_FALSE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr, loaded))
      << "an error answer is the result pump's";
  // The handler left the error alone, so the test ends the load by hand. With the job still set,
  // the save below would be refused as busy and would never reach the file.
  rig.editor.terrain_job = terrain_editor::TerrainJob{};
  rig.editor.document.outstanding_request.reset();

  rig.install(sample_terrain(6));
  run_terrain_storage_action(rig.desktop, rig.services, TerrainStorageAction::SaveUserTerrain);
  // This refusal comes from the worker and not from the start of the save: the job is started, and
  // the existing file is looked at when the body runs.
  const data_source::DataJobMessage saved = rig.answer();
  EXPECT_NE(failure_text(saved).find(profile_content::kNewerVersionKept), std::string::npos)
      << failure_text(saved);
  // The comparison covers the whole file, so a partial write would be noticed as well as a
  // replaced one.
  EXPECT_EQ(testkit::stored_bytes(rig.file()), newer);
}

TEST(UserTerrainFile, AFinishedLoadEndsByItsOwnOutcome) {
  const std::vector<std::uint8_t> bytes = *terrain::encode_saved_terrain(sample_terrain(9));
  struct Case {
    const char* name;
    bool with_file;
    // Runs between the start and the answer; may change the answer's message.
    std::function<void(StorageRig&, data_source::DataJobMessage&)> meanwhile;
    std::optional<std::string> text;  // none: nothing changes and nothing is shown
  };
  // The cases fall into two groups. A load that no longer fits the page, the drawing or the newest
  // request ends silently, while a missing file, an empty slot or differing bytes ends with a
  // sentence.
  const std::vector<Case> cases = {
      {"no file", false, [](StorageRig&, data_source::DataJobMessage&) {}, std::string(kNoSavedTerrainText)},
      {"the page was left", true,
       [](StorageRig& rig, data_source::DataJobMessage&) { rig.desktop.page = terrain_editor_jobs::kSetupPage; },
       std::nullopt},
      {"the drawing was edited", true,
       [](StorageRig& rig, data_source::DataJobMessage&) { ++rig.editor.document.revision; }, std::nullopt},
      {"a newer request", true,
       [](StorageRig& rig, data_source::DataJobMessage&) {
         (void)terrain_document::next_terrain_request_id(rig.editor.document);
       },
       std::nullopt},
      {"the slot is empty", true,
       [](StorageRig& rig, data_source::DataJobMessage&) { (void)rig.editor.terrain_job.user_terrain_slot->take(); },
       std::string(kNotPreparedText)},
      {"other bytes", true,
       [](StorageRig&, data_source::DataJobMessage& message) {
         // The outcome is shared and const, so the content is copied, changed and wrapped in a new
         // message. What the worker prepared in the slot stays untouched.
         auto content = *std::static_pointer_cast<const data_source::UserContent>(
             std::get<data_source::UserContentLoaded>(message).outcome);
         // Flipping the lowest bit always gives a different byte, for example 0x40 becomes 0x41,
         // while the length stays the same. The mismatch must therefore be found in the contents
         // and not in the size.
         content.bytes.back() ^= 1U;
         message = data_source::UserContentLoaded{
             .outcome = std::make_shared<const data_source::UserContent>(std::move(content))};
       },
       std::string(kSnapshotMismatchText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StorageRig rig;
    if (c.with_file) rig.user.add_file(std::string(terrain::kUserTerrainFileName), bytes);
    rig.editor.editor_status = "before";
    load_user_terrain(rig.desktop, rig.services);
    ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::UserTerrainLoad);
    data_source::DataJobMessage message = rig.answer();
    // A missing file is also a `UserContentLoaded` and not a failure; the worker finds out about
    // it, so the load starts in that case too.
    ASSERT_TRUE(std::holds_alternative<data_source::UserContentLoaded>(message)) << failure_text(message);
    // Starting the load has put its own text into the status. It is set back here, so that
    // "before" at the end means that applying the result wrote nothing.
    rig.editor.editor_status = "before";
    // Runs after the worker has finished and before its answer is applied, which is the gap in
    // which a real user could leave the page or edit the drawing.
    c.meanwhile(rig, message);
    // True in the silent cases too: a stale answer is still this handler's, and it must end the
    // job, or the editor would stay busy.
    ASSERT_TRUE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr, message));
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_FALSE(rig.editor.document.current.has_value());
    EXPECT_EQ(rig.editor.editor_status, c.text.value_or("before"));
  }
}

TEST(UserTerrainFile, ACancelledLoadAnswersTheCancellationAndChangesNothing) {
  const std::vector<std::uint8_t> bytes = *terrain::encode_saved_terrain(sample_terrain(3));
  StorageRig rig;
  rig.user.add_file(std::string(terrain::kUserTerrainFileName), bytes);
  // The file description is made directly so that the worker can be called without the data slot,
  // with a context that is cancelled before it begins.
  std::expected<profile_content::ProfileContentFile, std::string> file =
      user_terrain_content_file(rig.desktop, rig.services);
  ASSERT_TRUE(file.has_value()) << file.error();
  // Before the read: nothing is read and the slot stays empty.
  {
    data_source::DataJobContext context;
    context.cancel->store(true);
    auto slot = std::make_shared<terrain_editor::UserTerrainSlot>();
    EXPECT_EQ(failure_text(user_terrain_load_worker(*file, context, slot)), profile_content::kContentCancelled);
    // Taking from the slot yields nothing, so the worker has not prepared a terrain that a later
    // step could pick up by mistake.
    EXPECT_FALSE(slot->take().has_value());
  }
  // Once the worker has started: its answer never reaches the editor, whose job is ended later as
  // unanswered, and the document stays as it was.
  load_user_terrain(rig.desktop, rig.services);
  ASSERT_EQ(rig.held.size(), 1U);
  // The cancellation comes after the start and before the body runs. The worker still has to run
  // to its end, and its answer is then thrown away by the poll.
  data_source::cancel_data_job(rig.data.slot);
  // Called directly instead of through `answer()`, which would turn the discarded poll into a "no
  // answer" failure and hide the difference.
  rig.held.back()();
  EXPECT_TRUE(std::holds_alternative<data_source::PollDiscarded>(data_source::poll_data_job(rig.data.slot)));
  EXPECT_FALSE(rig.editor.document.current.has_value());
  // No result was applied, so the text from the start of the load is still shown.
  EXPECT_EQ(rig.editor.editor_status, kLoadingSavedTerrainText);
}

TEST(UserTerrainFile, AnUnreadableFileIsItsReadersSentence) {
  StorageRig rig;
  std::vector<std::uint8_t> damaged = *terrain::encode_saved_terrain(sample_terrain(3));
  // Inverts every bit of one byte behind the version, so the file keeps its length and its version
  // and fails at the checksum.
  damaged[40] ^= 0xFFU;
  rig.user.add_file(std::string(terrain::kUserTerrainFileName), damaged);
  load_user_terrain(rig.desktop, rig.services);
  EXPECT_EQ(failure_text(rig.answer()), "Saved terrain checksum does not match. Previous terrain retained.");
  EXPECT_FALSE(rig.editor.terrain_job.user_terrain_slot->take().has_value());
  // A load while one runs is refused.
  load_user_terrain(rig.desktop, rig.services);
  // The failed answer was taken but not applied, so the job of the first load is still set. That
  // alone makes the second load refuse.
  EXPECT_EQ(rig.editor.editor_status, terrain_editor::kDataOperationBusyText);
}

TEST(TerrainStorageActions, AgreeingDraftsRunTheActionAtOnce) {
  StorageRig rig;
  const terrain::SavedTerrain terrain = sample_terrain(12);
  rig.install(terrain);
  // A hand-off needs no worker: the terrain is set and the page is left within this call.
  commit_terrain_drafts(rig.desktop, rig.services, TerrainStorageAction::HandOffAndLeave);
  ASSERT_TRUE(rig.editor.handoff_terrain.has_value());
  EXPECT_EQ(*rig.editor.handoff_terrain, terrain);
  EXPECT_EQ(rig.leaves, 1);

  commit_terrain_drafts(rig.desktop, rig.services, TerrainStorageAction::BeginNameEntry);
  EXPECT_EQ(rig.name_entries, 1);

  commit_terrain_drafts(rig.desktop, rig.services, TerrainStorageAction::SaveUserTerrain);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::UserTerrainSave);

  // A save that was asked to leave leaves once it is written.
  rig.editor.leave_after_save = true;
  // The hand-off above has already left once. The save adds its own leave when its result is
  // applied, not when it starts, which makes 2.
  ASSERT_TRUE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr, rig.answer()));
  EXPECT_EQ(rig.leaves, 2);
  // The wish to leave is used up, so a later save doesn't leave the page by itself.
  EXPECT_FALSE(rig.editor.leave_after_save);
}

TEST(TerrainStorageActions, DraftsThatDifferArePreparedFirstAndWithoutATerrainNothingRuns) {
  StorageRig rig;
  // The rig has no terrain yet. The action ends with its sentence and does not leave the page.
  commit_terrain_drafts(rig.desktop, rig.services, TerrainStorageAction::HandOffAndLeave);
  EXPECT_EQ(rig.editor.editor_status, terrain_editor_jobs::kNoCurrentTerrainText);
  EXPECT_EQ(rig.leaves, 0);

  rig.install(sample_terrain(12));
  // The terrain was made with seed 12, so the typed 13 is the one difference between the drafts
  // and the terrain.
  rig.editor.decoration_seed_text = "13";
  commit_terrain_drafts(rig.desktop, rig.services, TerrainStorageAction::SaveUserTerrain);
  // The drafts go to the code entry's preparation, which needs the game data: nothing is saved.
  EXPECT_NE(rig.editor.terrain_job.kind, TerrainJobKind::UserTerrainSave);
  EXPECT_TRUE(rig.held.empty());
  EXPECT_NE(rig.editor.editor_status, kSavingTerrainText);

  // A draft that is not a number can't agree with the terrain either, and it must not lead to a
  // save of the old one.
  rig.editor.decoration_seed_text = "not a number";
  commit_terrain_drafts(rig.desktop, rig.services, TerrainStorageAction::SaveUserTerrain);
  EXPECT_NE(rig.editor.editor_status, kSavingTerrainText);
  EXPECT_TRUE(rig.held.empty());

  // An edited drawing is prepared first too.
  rig.editor.decoration_seed_text = "12";
  terrain::SavedTerrain edited = sample_terrain(12);
  edited.stale = 1;
  // Installing also refreshes the fields, so the drafts agree again and the edited drawing is the
  // one reason left not to hand off.
  rig.install(edited);
  commit_terrain_drafts(rig.desktop, rig.services, TerrainStorageAction::HandOffAndLeave);
  EXPECT_EQ(rig.leaves, 0);
}

TEST(TerrainStorageActions, FollowUpBytesNameTheirActions) {
  EXPECT_EQ(storage_action_of_follow_up(terrain_editor_jobs::kFollowUpSetup), TerrainStorageAction::PrepareForSetup);
  EXPECT_EQ(storage_action_of_follow_up(2), TerrainStorageAction::SaveUserTerrain);
  EXPECT_EQ(storage_action_of_follow_up(3), TerrainStorageAction::BeginNameEntry);
  EXPECT_EQ(storage_action_of_follow_up(4), TerrainStorageAction::HandOffAndLeave);
  // A byte without a storage action gives no value instead of a default action, so the caller has
  // to deal with that case.
  EXPECT_EQ(storage_action_of_follow_up(0), std::nullopt);
  EXPECT_EQ(storage_action_of_follow_up(6), std::nullopt);
}

TEST(TerrainStorageResults, OthersResultsAreLeftToThem) {
  StorageRig rig;
  // Builds a loaded answer that has a file name and neither bytes nor a prepared result. The
  // handler must decide by the name and the running job.
  const auto content = [](std::string name) {
    return data_source::DataJobMessage{data_source::UserContentLoaded{
        .outcome = std::make_shared<const data_source::UserContent>(
            data_source::UserContent{std::move(name), {}, nullptr})}};
  };
  EXPECT_FALSE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr, content("teams-v1.zklib")));
  EXPECT_FALSE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr,
                                            content(std::string(terrain::kUserTerrainFileName))))
      << "no load waits for it";
  // A failure names no file, so the handler can't claim it and leaves it to the result pump.
  EXPECT_FALSE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr, data_source::Failed{"x"}));
  // A family save's job answered by a load is the wrong operation.
  rig.editor.terrain_job.kind = TerrainJobKind::FamilyFile;
  rig.editor.terrain_job.family_file = terrain_editor::FamilyFileJob{true, std::nullopt, nullptr};
  // Here the file name and the running job do belong together, so the answer is claimed and the
  // job ended, although the operation is the wrong one. Returning false would leave the job set.
  EXPECT_TRUE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr,
                                           content(std::string(terrain::kTerrainFamilyFileName))));
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_EQ(rig.editor.editor_status, "Terrain family completion has the wrong operation.");
}

}  // namespace
}  // namespace zk::terrain_editor_storage

namespace zk::terrain_editor_storage {
namespace {

// The named library's answers come through the editor's one storage handler, and a save made before
// leaving leaves the page once it has finished.
TEST(UserTerrainFile, TheNamedLibrarysAnswersAreAppliedByTheStorageHandler) {
  StorageRig rig;
  // The user folder is empty, so this loads a library without entries. That is why one change
  // later gives exactly one entry.
  terrain_editor_library::start_named_terrain_library_load(rig.desktop, rig.services.user_folder);
  ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::NamedLibrary) << rig.editor.editor_status;
  ASSERT_TRUE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr, rig.answer()));
  EXPECT_TRUE(rig.editor.named_library.loaded);
  EXPECT_EQ(rig.editor.editor_status, terrain_editor_library::kLibraryLoadedText);
  // The change starts a job of its own, which the next `answer()` runs. The load before it had to
  // be applied first, since its job would still be set.
  ASSERT_TRUE(terrain_editor_library::change_named_terrain_library(rig.desktop, rig.services.user_folder, "Hill",
                                                                   sample_terrain(3))
                  .has_value());
  rig.editor.leave_after_save = true;
  ASSERT_TRUE(apply_terrain_storage_result(rig.desktop, rig.services, nullptr, rig.answer()));
  EXPECT_EQ(rig.editor.editor_status, terrain_editor_library::kLibrarySavedText);
  EXPECT_EQ(rig.editor.named_library.entries.size(), 1U);
  // One leave in total: the flag was set after the load had finished, so only the save acted on
  // it.
  EXPECT_EQ(rig.leaves, 1);
  EXPECT_FALSE(rig.editor.leave_after_save);
}

}  // namespace
}  // namespace zk::terrain_editor_storage
