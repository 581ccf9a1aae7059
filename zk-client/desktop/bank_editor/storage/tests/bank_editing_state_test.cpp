// The editor's state: what a fresh run shows, the selection of a bank and a phrase, the user bank
// token, and the context a bank job is checked against when its answer comes.
#include "zk/bank_editor_storage/bank_editing_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/bank_library/bank_library.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"

namespace zk::bank_editor_storage {
namespace {

using bank_library::BankLibrary;
using bank_library::BankPhrase;
using bank_library::SoundBank;
using bank_library::SoundKind;

// Builds phrases numbered from 0, so three phrases run from "Phrase 0" with "P0.wav" to "Phrase 2"
// with "P2.wav". Every sound is marked as removed, so no sound data is needed.
SoundBank bank_of(std::uint64_t identity, std::string name, std::size_t phrases) {
  SoundBank bank;
  bank.identity = identity;
  bank.name = std::move(name);
  // The catalogue is present but has no bytes; these tests read the phrases, not the catalogue.
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  for (std::size_t i = 0; i < phrases; ++i) {
    const BankPhrase phrase{"Phrase " + std::to_string(i), "P" + std::to_string(i) + ".wav",
                            "About " + std::to_string(i), SoundKind::Speech};
    bank.sources[bank_library::phrase_sound_key(phrase)] = bank_library::Removed{};
    bank.phrases.push_back(phrase);
  }
  return bank;
}

// Two banks in both libraries: identity 1 with three phrases, identity 2 with none.
// A slot whose worker never runs: it stays busy until the test ends.
struct HeldSlot {
  // Bodies handed over for a thread are stored here instead of run, so the slot never learns of an
  // end.
  std::vector<std::function<void()>> held;
  data_source::DataJobSlot slot;
  HeldSlot() {
    // The hook captures `this`, so a HeldSlot has to stay where it was built; the hook in a copy
    // would still store into the first one's list. Returning success makes the slot believe that
    // its thread started.
    slot.start_thread = [this](std::string_view,
                               std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    EXPECT_TRUE(data_source::data_inspection_job_start(slot, [](const data_source::DataJobContext&) {
                  return data_source::DataJobMessage{data_source::Failed{"Done."}};
                }).has_value());
  }
};

// Nothing is selected yet, so each test picks its bank and phrase. The next identity is 3, one
// more than the highest in use.
BankEditingState two_banks() {
  BankEditingState state;
  BankLibrary library;
  library.banks = {bank_of(1, "Three", 3), bank_of(2, "Empty", 0)};
  library.next_bank_identity = 3;
  state.library = bank_library::new_bank_edit_history(library);
  return state;
}

// Looks at a state no function has touched, so the values come from the member defaults alone. The
// load is neither requested nor settled, and the next bank identity is 1 although there is no
// bank.
TEST(BankEditingState, AFreshStateOffersTheFirstBankNameAndHoldsNoSelectionJobOrPreview) {
  const BankEditingState state;
  EXPECT_EQ(state.status,
            "Save user banks to keep edits after restarting. Original sounds remain read-only.");
  EXPECT_EQ(state.drafts.bank_name, "My voices");
  EXPECT_FALSE(state.selected_user_bank);
  EXPECT_EQ(state.sample_index, 0U);
  EXPECT_EQ(state.preview_channel, 255);
  EXPECT_EQ(state.job, BankJob::None);
  EXPECT_FALSE(state.job_context);
  EXPECT_FALSE(state.shared_library);
  EXPECT_FALSE(state.library_load_requested);
  EXPECT_FALSE(state.library_settled);
  EXPECT_FALSE(state.chosen_bank_for_team);
  EXPECT_EQ(state.library.working_library.next_bank_identity, 1U);
  EXPECT_TRUE(state.library.working_library.banks.empty());
  EXPECT_TRUE(state.library.undo_history.empty());
}

// The index is clamped only when the bank is found, since without a bank there is no phrase count
// to clamp to. The drafts count as clean afterwards in each case, even where their old text was
// kept.
TEST(BankEditingState, SelectingClampsThePhraseFillsTheDraftsAndAnUnknownBankKeepsTheAskedIndex) {
  struct Case {
    std::optional<std::uint64_t> bank;
    std::size_t asked;
    std::optional<std::uint64_t> selected;
    std::size_t index;
    std::string bank_draft;
    std::string phrase_draft;
  };
  const Case cases[] = {
      {1, 10, 1, 2, "Three", "Phrase 2"},  // phrase 10 of 3 is the last one
      {1, 1, 1, 1, "Three", "Phrase 1"},
      {2, 5, 2, 0, "Empty", "Kept"},             // no phrases: index 0, phrase drafts kept
      {9, 4, std::nullopt, 4, "Draft", "Kept"},  // unknown identity: no selection, index kept
      {std::nullopt, 3, std::nullopt, 3, "Draft", "Kept"},
  };
  for (const Case& c : cases) {
    BankEditingState state = two_banks();
    // No bank or phrase uses these texts, so a draft that was filled can be told from one that was
    // kept.
    state.drafts = {"Draft", "Kept", "Kept too"};
    state.drafts_dirty = true;
    select_bank_sample(state, c.bank, c.asked);
    EXPECT_EQ(state.selected_user_bank, c.selected) << c.asked;
    EXPECT_EQ(state.sample_index, c.index) << c.asked;
    EXPECT_EQ(state.drafts.bank_name, c.bank_draft) << c.asked;
    EXPECT_EQ(state.drafts.display_name, c.phrase_draft) << c.asked;
    EXPECT_FALSE(state.drafts_dirty) << c.asked;
  }
}

// The digits are padded with zeros: 255 is FF with fourteen zeros before it. The state's bank
// chosen for the team is held as text of this form.
TEST(BankEditingState, TheUserBankTokenIsTheIdentityInSixteenUpperCaseHexDigits) {
  EXPECT_EQ(bank_library::user_bank_token(1), "ZKB-0000000000000001");
  EXPECT_EQ(bank_library::user_bank_token(255), "ZKB-00000000000000FF");
}

// A load's answer replaces the working library, so an edit or another phrase meanwhile makes it
// stale. A save's answer depends on the saved library instead, so editing and moving between
// phrases may go on. Each case captures the context, makes one change and then asks whether the
// answer still fits.
TEST(BankJobContext, AnAnswerFitsOnlyWhileWhatItsJobDependsOnIsUnchanged) {
  const auto game_data = std::make_shared<const assets::AssetStore>();
  const BankJobSources sources{game_data, "/games/one", 4, "/home/user"};
  struct Case {
    const char* what;
    BankJob job;
    // A plain function pointer is enough because the lambdas capture nothing; what a case may
    // change is passed in.
    void (*change)(BankEditingState&, BankJobSources&);
    bool current;
  };
  const Case cases[] = {
      {"nothing changed", BankJob::LibraryLoad, [](BankEditingState&, BankJobSources&) {}, true},
      {"an edit during a load", BankJob::LibraryLoad,
       [](BankEditingState& s, BankJobSources&) { s.library.working_library.banks[0].name = "Edited"; },
       false},
      {"an edit during a save", BankJob::LibrarySave,
       [](BankEditingState& s, BankJobSources&) { s.library.working_library.banks[0].name = "Edited"; },
       true},
      {"a new saved library during a save", BankJob::LibrarySave,
       [](BankEditingState& s, BankJobSources&) { s.library.saved_library.next_bank_identity = 9; }, false},
      {"another phrase during a load", BankJob::LibraryLoad,
       [](BankEditingState& s, BankJobSources&) { s.sample_index = 2; }, false},
      {"another phrase during a save", BankJob::LibrarySave,
       [](BankEditingState& s, BankJobSources&) { s.sample_index = 2; }, true},
      {"the same folder spelt with a dot", BankJob::LibrarySave,
       [](BankEditingState&, BankJobSources& o) { o.game_data_folder = "/games/./one"; }, true},
      {"another game-data folder", BankJob::LibrarySave,
       [](BankEditingState&, BankJobSources& o) { o.game_data_folder = "/games/two"; }, false},
      {"game data opened again", BankJob::LibrarySave,
       [](BankEditingState&, BankJobSources& o) {
         // The new store is as empty as the first but a different object, and that alone makes the
         // answer stale.
         o.game_data = std::make_shared<const assets::AssetStore>();
       },
       false},
      {"a newer data generation", BankJob::ImportUserWav,
       [](BankEditingState&, BankJobSources& o) { o.data_generation = 5; }, false},
      {"another WAV file", BankJob::ImportUserWav,
       [](BankEditingState& s, BankJobSources&) { s.wav_candidate = "b"; }, false},
      {"no user folder", BankJob::LibraryLoad,
       [](BankEditingState&, BankJobSources& o) { o.user_folder.reset(); }, false},
  };
  for (const Case& c : cases) {
    BankEditingState state = two_banks();
    // Starts at phrase 0, so the cases that move to phrase 2 really change the selection.
    select_bank_sample(state, 1, 0);
    state.job = c.job;
    // These fields are given values other than their defaults, so that a dropped answer can be
    // seen to reset them and a fitting one to keep them.
    state.chosen_bank_for_team = "ZKB-0000000000000001";
    state.return_after_save = true;
    state.open_after_save = true;
    state.status = "Working.";
    capture_bank_job_context(state, sources);
    // The context was captured from `sources`; the change is made to this copy, so the next case
    // starts from the original values again.
    BankJobSources now = sources;
    c.change(state, now);
    // Copied after the change, so the comparison at the end shows that an edit made during the job
    // survives.
    const BankLibrary working = state.library.working_library;
    EXPECT_EQ(bank_job_context_current(state, now), c.current) << c.what;
    // A dropped answer ends the job and keeps the banks, among them the edit made meanwhile.
    EXPECT_EQ(state.job == BankJob::None, !c.current) << c.what;
    EXPECT_EQ(state.job_context.has_value(), c.current) << c.what;
    EXPECT_EQ(state.chosen_bank_for_team.has_value(), c.current) << c.what;
    EXPECT_EQ(state.return_after_save, c.current) << c.what;
    EXPECT_EQ(state.open_after_save, c.current) << c.what;
    // A dropped answer still counts as settling the library; otherwise a caller waiting for the
    // load would wait on.
    EXPECT_EQ(state.library_settled, !c.current) << c.what;
    EXPECT_EQ(state.status, c.current ? "Working." : std::string(kBankSourceChanged)) << c.what;
    EXPECT_TRUE(state.library.working_library == working) << c.what;
  }
  // Without a context every answer fits.
  BankEditingState none = two_banks();
  EXPECT_TRUE(bank_job_context_current(none, {}));
}

// First a busy slot, where the job must stay because its worker may still answer, then an idle
// one, where no answer can come any more.
TEST(BankJobs, SettlingWaitsForTheSlotToBeIdleAndDropsAJobWhoseSourcesChanged) {
  BankEditingState state = two_banks();
  state.job = BankJob::LibraryLoad;
  capture_bank_job_context(state, {});
  HeldSlot busy;
  settle_bank_job(state, busy.slot, "Busy.");
  EXPECT_EQ(state.job, BankJob::LibraryLoad);

  // The working library changed while the load ran: the answer's absence is the source's change.
  state.library.working_library.banks.pop_back();
  data_source::DataJobSlot idle;
  // The text passed in is not shown: the changed sources take precedence over the reason the job
  // failed. One bank of the two remains, so the removal made meanwhile is kept.
  settle_bank_job(state, idle, "The file could not be read.");
  EXPECT_EQ(state.job, BankJob::None);
  EXPECT_EQ(state.status, kBankSourceChanged);
  EXPECT_EQ(state.library.working_library.banks.size(), 1U);
}

// Three things decide the outcome: whether the slot is busy, whether the state has a job, and
// whether that job is a save. A busy slot without a bank job belongs to another page and is left
// alone, and a running save is left to finish.
TEST(BankJobs, CancellingEndsABankJobWhoseWorkerStillRunsAndSettlesOneThatEndedUnanswered) {
  struct Case {
    const char* what;
    bool busy;
    BankJob job;
    bool cancels;
    // A job that ended without its answer is settled instead.
    bool settles;
  };
  for (const Case& c : {Case{"an idle slot", false, BankJob::LibraryLoad, false, true},
                        Case{"an idle slot without a job", false, BankJob::None, false, false},
                        Case{"another page's job", true, BankJob::None, false, false},
                        Case{"a running load", true, BankJob::LibraryLoad, true, false},
                        Case{"a running inspection", true, BankJob::WavFolderInspection, true, false},
                        Case{"a running save", true, BankJob::LibrarySave, false, false}}) {
    HeldSlot held;
    data_source::DataJobSlot idle;
    // Both slots exist in every case, and the pointer picks the one the state is tested with.
    data_source::DataJobSlot* slot = c.busy ? &held.slot : &idle;
    BankEditingState state = two_banks();
    select_bank_sample(state, 1, 2);
    state.job = c.job;
    // Captured with the same empty sources that the cancel passes, so the context still fits and
    // settling shows the worker's text instead of the message about changed sources.
    capture_bank_job_context(state, {});
    state.chosen_bank_for_team = "ZKB-0000000000000001";
    state.open_after_save = true;
    state.status = "Working.";
    const BankLibrary working = state.library.working_library;
    cancel_bank_operation(state, *slot, "The worker stopped.", {});
    // The retained part is appended without a separator, so it has to bring its own leading space.
    const std::string settled = "The worker stopped." + std::string(kPreviousRetained);
    EXPECT_EQ(state.status, c.cancels   ? std::string(kBankOperationCancelled)
                            : c.settles ? settled
                                        : std::string("Working."))
        << c.what;
    const bool ended = c.cancels || c.settles;
    // A case that began without a job also ends without one, though nothing was cancelled or
    // settled.
    EXPECT_EQ(state.job == BankJob::None, ended || c.job == BankJob::None) << c.what;
    EXPECT_EQ(state.chosen_bank_for_team.has_value(), !ended) << c.what;
    EXPECT_EQ(state.open_after_save, !ended) << c.what;
    // Cancelling only asks: the flag is set on the slot, while the state's job ends at once even
    // though the worker has not stopped.
    EXPECT_EQ(slot->cancel_requested, c.cancels) << c.what;
    EXPECT_TRUE(state.library.working_library == working) << c.what;
    // Bank and phrase stay selected in every case, including those where the job ended.
    EXPECT_EQ(state.selected_user_bank, 1U) << c.what;
    EXPECT_EQ(state.sample_index, 2U) << c.what;
  }
}

}  // namespace
}  // namespace zk::bank_editor_storage
