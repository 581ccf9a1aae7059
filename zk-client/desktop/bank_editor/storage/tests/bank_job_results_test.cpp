// The bank library's loads and saves on the editor's state over the program's store and the real job
// slot: what a load installs, what a refused file or a changed source keeps, what a save leaves of the
// edits made while it ran, and a save refused while another data job runs. The worker threads are
// joined before the slot is polled, so every wait is for the job's own end.
#include "zk/bank_editor_storage/bank_job_results.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_codec/bank_library_file.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"

namespace zk::bank_editor_storage {
namespace {

namespace fs = std::filesystem;
using bank_library::BankLibrary;
using bank_library::BankPhrase;
using bank_library::SoundBank;
using bank_library::SoundKind;
using data_source::DataJobMessage;

// Runs each job body on a real thread but keeps the thread, so a test can wait for its end without
// sleeping or polling in a loop. The hook captures `this`, so the object has to stay where it was
// built.
struct ThreadJoiningSlot {
  data_source::DataJobSlot slot;
  std::vector<std::thread> threads;

  ThreadJoiningSlot() {
    slot.start_thread = [this](std::string_view,
                               std::function<void()> body) -> std::expected<void, std::string> {
      threads.emplace_back(std::move(body));
      return {};
    };
  }
  // Destroying a std::thread that can still be joined ends the program, and a worker may still use
  // the slot, so the threads are joined before the members go.
  ~ThreadJoiningSlot() { join(); }
  // The list is cleared because a thread can be joined only once; the destructor joins again after
  // message() has already done so.
  void join() {
    for (std::thread& thread : threads) thread.join();
    threads.clear();
  }
  [[nodiscard]] DataJobMessage message() {
    join();
    data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    auto* message = std::get_if<DataJobMessage>(&poll);
    EXPECT_NE(message, nullptr) << "the job gave no message";
    return message != nullptr ? std::move(*message) : DataJobMessage{data_source::Failed{"<none>"}};
  }
};

// A bank of game-file phrases with these file names, in order.
SoundBank bank_with(std::uint64_t identity, std::string name, const std::vector<std::string>& files) {
  SoundBank bank;
  bank.identity = identity;
  bank.name = std::move(name);
  std::vector<testkit::CueContent> cues;
  for (const std::string& file : files) cues.push_back({file + " name", file, ""});
  // The catalogue is written from the same names and files, in the same order, as the phrases
  // below, so the two agree.
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_cue_list(cues));
  for (const std::string& file : files) {
    const BankPhrase phrase{file + " name", file, "", SoundKind::Speech};
    // value() throws on a path that cannot be normalized, so a bad file name in a test shows up
    // here and not as an odd result later.
    const assets::AssetPath path = assets::normalize_asset_path("Data/Wav/Speech/" + file).value();
    // Original and current source name the same game file, which makes each phrase one whose sound
    // has not been replaced.
    bank.originals[bank_library::phrase_sound_key(phrase)] = path;
    bank.sources[bank_library::phrase_sound_key(phrase)] = bank_library::GameFile{path};
    bank.phrases.push_back(phrase);
  }
  return bank;
}

// The callers pass a next identity one above the highest in their banks, such as 8 for banks 2 and
// 7.
BankLibrary library_of(std::vector<SoundBank> banks, std::uint64_t next) {
  BankLibrary library;
  library.banks = std::move(banks);
  library.next_bank_identity = next;
  return library;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a load can read it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Answers the state's pending load with what the worker read.
bool answer_load(BankEditingState& state, BankLibraryStore& store, ThreadJoiningSlot& jobs) {
  DataJobMessage message = jobs.message();
  const auto* loaded = std::get_if<data_source::UserContentLoaded>(&message);
  if (loaded == nullptr) {
    // The worker refused the file itself: the job is settled on the next frame.
    settle_bank_job(state, jobs.slot, std::get<data_source::Failed>(message).text);
    // False here means that the worker gave a failure instead of a library; the state has been
    // settled all the same.
    return false;
  }
  return apply_bank_job_result(state, store, *loaded, {});
}

// Other than for a load, a failure from the worker is not an expected outcome here: the test is
// marked as failed and no result is applied.
bool answer_save(BankEditingState& state, BankLibraryStore& store, ThreadJoiningSlot& jobs) {
  DataJobMessage message = jobs.message();
  const auto* saved = std::get_if<data_source::UserContentSaved>(&message);
  EXPECT_NE(saved, nullptr);
  return saved != nullptr && apply_bank_job_result(state, store, *saved, {});
}

// A missing file is a valid, empty library and not an error. The state starts with an old bank and
// an undo step so that their replacement can be seen.
TEST(BankJobResults, NoFileInstallsAnEmptyLibraryInBothLibrariesAndSharesIt) {
  testkit::GameFolder user;
  // Declared after the user folder and so destroyed before it: the workers are joined while the
  // folder object still exists.
  ThreadJoiningSlot jobs;
  auto store = file_bank_library_store({});
  BankEditingState state;
  state.library.working_library = library_of({bank_with(3, "Old", {"A.wav"})}, 4);
  state.library.undo_history.push_back(BankLibrary{});
  start_bank_library_load(state, *store, jobs.slot, user.root(), {});
  EXPECT_EQ(state.job, BankJob::LibraryLoad);
  EXPECT_EQ(state.status, kLoadingBanks);
  EXPECT_TRUE(state.library_load_requested);
  EXPECT_FALSE(state.library_settled);
  // Edits are kept out while the load runs; here the state is as the load found it.
  ASSERT_TRUE(answer_load(state, *store, jobs));
  EXPECT_EQ(state.job, BankJob::None);
  EXPECT_EQ(state.status, "Saved sound banks restored. Edits and assignments remain in this application.");
  EXPECT_EQ(state.library.working_library, BankLibrary{});
  EXPECT_EQ(state.library.saved_library, BankLibrary{});
  EXPECT_EQ(state.library.saved_library.next_bank_identity, 1U);
  EXPECT_TRUE(state.library.undo_history.empty());
  // The shared library is a separate object behind a pointer, so it is checked for being there
  // before its content is compared.
  ASSERT_NE(state.shared_library, nullptr);
  EXPECT_EQ(*state.shared_library, BankLibrary{});
  EXPECT_TRUE(state.library_settled);
  EXPECT_FALSE(state.job_context);
}

// Neither position may be reused. The selected bank 7 moves from first to second place, and its
// phrase "Bye.wav" from index 1 to index 0. Keeping the old positions would select "Other", or
// "Hello.wav" within the right bank.
TEST(BankJobResults, ALoadFindsTheSelectedBankByIdentityAndItsPhraseByKindAndFileName) {
  testkit::GameFolder user;
  ThreadJoiningSlot jobs;
  auto store = file_bank_library_store({});
  // On disk the selected bank is second and its phrase "Bye.wav" moved to the front.
  write_file(
      fs::path(user.root()) / "sound-banks-v1.zklib",
      bank_codec::serialize_bank_library(
          library_of({bank_with(2, "Other", {"X.wav"}), bank_with(7, "Mine", {"Bye.wav", "Hello.wav"})}, 8))
          .value());
  BankEditingState state;
  state.library =
      bank_library::new_bank_edit_history(library_of({bank_with(7, "Mine", {"Hello.wav", "Bye.wav"})}, 8));
  select_bank_sample(state, 7, 1);
  start_bank_library_load(state, *store, jobs.slot, user.root(), {});
  ASSERT_TRUE(answer_load(state, *store, jobs));
  EXPECT_EQ(state.selected_user_bank, 7U);
  EXPECT_EQ(state.sample_index, 0U);
  EXPECT_EQ(state.drafts.display_name, "Bye.wav name");
}

// The worker decodes the file before the state is touched, so a refusal can change nothing but the
// job, the status and the settled flag.
TEST(BankJobResults, ARefusedFileKeepsEveryLibraryTheUndoRingAndTheSelection) {
  testkit::GameFolder user;
  ThreadJoiningSlot jobs;
  auto store = file_bank_library_store({});
  std::vector<std::uint8_t> bytes =
      bank_codec::serialize_bank_library(library_of({bank_with(1, "Disk", {"A.wav"})}, 2)).value();
  // One flipped bit in the middle is enough for the decoder to refuse the file.
  bytes[bytes.size() / 2] ^= 0x01U;
  // The expected text is taken from the decoder itself, so the test does not depend on its
  // wording.
  const std::string refusal = bank_codec::decode_bank_library(bytes).error();
  write_file(fs::path(user.root()) / "sound-banks-v1.zklib", bytes);

  BankEditingState state;
  state.library =
      bank_library::new_bank_edit_history(library_of({bank_with(5, "Kept", {"A.wav", "B.wav"})}, 6));
  // The working library now differs from the saved one, and the undo history has one entry, so
  // resetting any of them by mistake would show.
  state.library.working_library.banks[0].name = "Kept and edited";
  state.library.undo_history.push_back(state.library.saved_library);
  select_bank_sample(state, 5, 1);
  const bank_library::BankEditHistory before = state.library;
  start_bank_library_load(state, *store, jobs.slot, user.root(), {});
  (void)answer_load(state, *store, jobs);
  EXPECT_EQ(state.job, BankJob::None);
  // Only the start and the end are compared, since settling appends its sentence about what was
  // retained to the decoder's text.
  EXPECT_TRUE(state.status.starts_with(refusal)) << state.status;
  EXPECT_TRUE(state.status.ends_with(" retained.")) << state.status;
  EXPECT_EQ(state.library.working_library, before.working_library);
  EXPECT_EQ(state.library.saved_library, before.saved_library);
  EXPECT_EQ(state.library.undo_history.size(), 1U);
  EXPECT_EQ(state.selected_user_bank, 5U);
  EXPECT_EQ(state.sample_index, 1U);
  // A refused load is settled too: the library's state is known, even though nothing was
  // installed.
  EXPECT_TRUE(state.library_settled);
}

// The start captures the context, and the edit comes after it. Whether the worker has read the
// file by then makes no difference, because the context is compared only when the answer is
// applied.
TEST(BankJobResults, AnEditDuringALoadDropsItsAnswerAndTheEditSurvives) {
  testkit::GameFolder user;
  ThreadJoiningSlot jobs;
  auto store = file_bank_library_store({});
  BankEditingState state;
  state.library = bank_library::new_bank_edit_history(library_of({bank_with(5, "Mine", {"A.wav"})}, 6));
  start_bank_library_load(state, *store, jobs.slot, user.root(), {});
  state.library.working_library.banks[0].name = "Edited meanwhile";
  // The answer is taken, hence true, although its library is not installed.
  ASSERT_TRUE(answer_load(state, *store, jobs));
  EXPECT_EQ(state.status,
            "Bank operation source changed. Current banks, selected sample and assignments retained.");
  EXPECT_EQ(state.library.working_library.banks[0].name, "Edited meanwhile");
  EXPECT_EQ(state.job, BankJob::None);
  EXPECT_TRUE(state.library_settled);
}

// A save writes the library as it was at the start. The saved and the shared library become that
// snapshot, while the working library keeps the later name, so the two differ again right after
// the save.
TEST(BankJobResults, AnEditDuringASaveKeepsTheSaveAndTheNewerEdits) {
  testkit::GameFolder user;
  ThreadJoiningSlot jobs;
  auto store = file_bank_library_store({});
  BankEditingState state;
  state.library.working_library = library_of({bank_with(5, "Mine", {"A.wav"})}, 6);
  // Gives the save an undo step to clear, so the empty history at the end is a result and not the
  // initial state.
  state.library.undo_history.push_back(BankLibrary{});
  const BankLibrary snapshot = state.library.working_library;
  start_bank_library_save(state, *store, jobs.slot, user.root(), {});
  EXPECT_EQ(state.job, BankJob::LibrarySave);
  EXPECT_EQ(state.status, kSavingBanks);
  // Changes the name only after the job has started, so what the worker writes still says "Mine".
  state.library.working_library.banks[0].name = "Edited meanwhile";
  ASSERT_TRUE(answer_save(state, *store, jobs));
  EXPECT_EQ(state.status, "Sound banks saved. Saved banks are available after restarting.");
  EXPECT_EQ(state.library.saved_library, snapshot);
  EXPECT_EQ(state.library.working_library.banks[0].name, "Edited meanwhile");
  EXPECT_TRUE(state.library.undo_history.empty());
  ASSERT_NE(state.shared_library, nullptr);
  EXPECT_EQ(*state.shared_library, snapshot);
}

// A cancel while a save runs changes nothing: the slot gets no request to stop, and job, status
// and follow-up wishes stay, so the answer finds the state it needs.
TEST(BankJobResults, ACancelDuringASaveLeavesItRunningAndItsResultIsApplied) {
  testkit::GameFolder user;
  ThreadJoiningSlot jobs;
  auto store = file_bank_library_store({});
  BankEditingState state;
  state.library.working_library = library_of({bank_with(5, "Mine", {"A.wav"})}, 6);
  const BankLibrary snapshot = state.library.working_library;
  start_bank_library_save(state, *store, jobs.slot, user.root(), {});
  ASSERT_EQ(state.job, BankJob::LibrarySave);
  // The leave asked to go once the save is done and the team waits for a bank of it.
  state.return_after_save = true;
  state.chosen_bank_for_team = "ZKB-0000000000000005";
  cancel_bank_operation(state, jobs.slot, "Stopped.", {}, BankPage{10, 2});
  EXPECT_FALSE(jobs.slot.cancel_requested);
  EXPECT_EQ(state.job, BankJob::LibrarySave);
  EXPECT_EQ(state.status, kSavingBanks);
  EXPECT_TRUE(state.return_after_save);
  EXPECT_EQ(state.chosen_bank_for_team, "ZKB-0000000000000005");
  // The answer is applied as if no cancel had been asked, and the file is there at the end.
  ASSERT_TRUE(answer_save(state, *store, jobs));
  EXPECT_EQ(state.status, "Sound banks saved. Saved banks are available after restarting.");
  EXPECT_EQ(state.library.saved_library, snapshot);
  EXPECT_TRUE(fs::exists(fs::path(user.root()) / "sound-banks-v1.zklib"));
}

// "Save banks then open" opens the library again only over what was written, "Save then leave"
// leaves once the save succeeded, and a refused save asks neither; the flags are spent either way.
TEST(BankJobResults, ASaveAnswerSaysWhetherToOpenAgainAndWhetherToLeave) {
  // Used both as the working library and as the save's result, so the two are equal unless a case
  // edits the working one.
  const BankLibrary written = library_of({bank_with(5, "Mine", {"A.wav"})}, 6);
  struct Case {
    std::string_view what;
    bool open;
    bool leave;
    bool edited_meanwhile;
    bool drafts_dirty;
    bool refused;
    BankSaveFollowUp expected;
  };
  // Opening again would replace the working library with the written one, so it needs both to be
  // equal and no drafts waiting. In the fourth case the bank is called "Edited meanwhile" in one
  // and "Mine" in the other, which gives no reopen.
  const Case cases[] = {
      {"open after a save", true, false, false, false, false, {.reopen = true}},
      {"leave after a save", false, true, false, false, false, {.leave = true}},
      {"both", true, true, false, false, false, {.reopen = true, .leave = true}},
      {"open over an edit made meanwhile", true, false, true, false, false, {}},
      {"open over a draft not applied", true, false, false, true, false, {}},
      {"a refused save", true, true, false, false, true, {}},
      {"neither asked", false, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    BankEditingState state;
    state.library.working_library = written;
    if (c.edited_meanwhile) state.library.working_library.banks[0].name = "Edited meanwhile";
    state.drafts_dirty = c.drafts_dirty;
    state.open_after_save = c.open;
    state.return_after_save = c.leave;
    // Starts out as a success holding the written library; the refused case replaces it with an
    // error.
    std::expected<BankLibrary, std::string> result = written;
    if (c.refused) result = std::unexpected(std::string("Could not write the banks"));
    // The finishing step is called directly, without a slot, a store or a file, since it needs
    // just the state and the result.
    EXPECT_EQ(finish_bank_library_save(state, std::move(result)), c.expected) << c.what;
    EXPECT_FALSE(state.open_after_save) << c.what;
    EXPECT_FALSE(state.return_after_save) << c.what;
  }
}

// The refusal has to end everything that waited for the save: the bank chosen for the team is
// dropped, no job is recorded and no file is written.
TEST(BankJobResults, ASaveWhileAnotherDataJobRunsIsRefusedAndDropsTheBankChosenForTheTeam) {
  testkit::GameFolder user;
  ThreadJoiningSlot jobs;
  auto store = file_bank_library_store({});
  // A game-data inspection holds the slot until its end is polled.
  ASSERT_TRUE(data_source::data_inspection_job_start(jobs.slot, [](const data_source::DataJobContext&) {
                return DataJobMessage{data_source::Failed{"Inspected."}};
              }).has_value());
  BankEditingState state;
  state.library.working_library = library_of({bank_with(5, "Mine", {"A.wav"})}, 6);
  state.chosen_bank_for_team = "ZKB-0000000000000005";
  // The slot stays taken until its message is polled, even if the inspection's thread has already
  // ended. Nothing polls before this call, so the refusal does not depend on timing.
  start_bank_library_save(state, *store, jobs.slot, user.root(), {});
  EXPECT_EQ(state.status, "The previous data operation is still finishing. Wait before retrying.");
  EXPECT_FALSE(state.chosen_bank_for_team);
  EXPECT_EQ(state.job, BankJob::None);
  EXPECT_FALSE(fs::exists(fs::path(user.root()) / "sound-banks-v1.zklib"));
}

}  // namespace
}  // namespace zk::bank_editor_storage
