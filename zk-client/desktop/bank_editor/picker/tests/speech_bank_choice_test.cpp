// The speech bank choices over a game-data folder written by the test kit and the saved banks, the
// lookup of a user bank by its token, the check that a choice speaks (nothing is played), and the
// hand-off of a saved bank to the team editor.
#include "zk/bank_editor_picker/speech_bank_choice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/bank_editor_picker/team_hand_off.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_wav/user_wav.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/riff_writer.h"

namespace zk::bank_editor_picker {
namespace {

using bank_editor_storage::BankEditingState;
using bank_library::BankLibrary;
using bank_library::BankPhrase;
using bank_library::SoundBank;
using bank_library::SoundKind;
using bank_library::SoundSource;

// The good sound of these tests: it opens both as a phrase's own WAV and as a game file.
const std::vector<std::uint8_t> kWav = testkit::write_pcm_wav(1, 22'050, 16, 400);
// Not empty, so it fails for its content; the test of the first 256 files relies on an empty file
// failing with a different message.
const std::vector<std::uint8_t> kGarbage(64, 0x5A);

// Callers add their files to the folder before calling this. If the index cannot be built, the
// expectation records it and `value()` then throws, which ends the test.
std::shared_ptr<const assets::AssetStore> index_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return std::make_shared<const assets::AssetStore>(std::move(store).value());
}

// Game data with a default bank (Hello.wav) and a named bank Alpha.
void add_game_data(testkit::GameFolder& folder) {
  // Lying directly in the speech folder, this file makes the "Default" choice; the one below, a
  // folder deeper, makes "Alpha".
  folder.add_file("Data/Wav/Speech/Hello.wav", kWav);
  folder.add_file("Data/Wav/Speech/Alpha/Hi.wav", kWav);
}

// A user bank whose Speech phrases play these sounds, in order.
SoundBank user_bank(std::uint64_t identity, const std::vector<SoundSource>& sounds) {
  SoundBank bank;
  bank.identity = identity;
  bank.name = fmt::format("Bank {}", identity);
  // Empty but not null.
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    // The first phrase plays "Hello.wav", the following ones "P1.wav", "P2.wav" and so on, so that
    // no two phrases of a bank share a sound key.
    const BankPhrase phrase{fmt::format("Phrase {}", i), i == 0 ? "Hello.wav" : fmt::format("P{}.wav", i), "",
                            SoundKind::Speech};
    // The sound has to be stored under the phrase's own key, since the check looks it up by kind
    // and file name and not by position.
    bank.sources[bank_library::phrase_sound_key(phrase)] = sounds[i];
    bank.phrases.push_back(phrase);
  }
  return bank;
}

SoundSource user_audio(const std::vector<std::uint8_t>& bytes) {
  return bank_library::UserAudio{std::make_shared<const std::vector<std::uint8_t>>(bytes)};
}
SoundSource game_file(const std::string& path) {
  // A path that does not normalize makes `value()` throw, so a mistyped test path cannot pass
  // unnoticed.
  return bank_library::GameFile{assets::normalize_asset_path(path).value()};
}

// The saved library holds these banks, published as the shared copy.
BankEditingState saved(std::vector<SoundBank> banks) {
  BankEditingState state;
  BankLibrary library;
  library.banks = std::move(banks);
  // Above every identity the tests give to a bank.
  library.next_bank_identity = 300;
  // The saved and the working library start out equal, so a state made here has no unsaved changes
  // until a test makes one.
  state.library = bank_library::new_bank_edit_history(library);
  // The check of game files reads this copy, not the edit history; a test that drops it gets the
  // refusal asking for the shared library.
  state.shared_library = bank_editor_storage::share_bank_library(library);
  return state;
}

TEST(SpeechBankChoices, NamesSortByByteOrderAndOnlySavedBanksAreOffered) {
  EXPECT_TRUE(speech_bank_choices(BankEditingState{}, nullptr).empty());

  testkit::GameFolder folder;
  add_game_data(folder);
  // The lower-case name shows that the order goes by bytes: "beta" comes after "ZKB-…" because 'b'
  // (0x62) is greater than 'Z' (0x5A). An order that ignored case would put it second.
  folder.add_file("Data/Wav/Speech/beta/Yo.wav", kWav);
  const auto store = index_of(folder);
  BankEditingState state = saved({user_bank(26, {})});
  // A bank only in the working library is not offered.
  state.library.working_library.banks.push_back(user_bank(27, {}));
  // Identity 26 is 1A in hexadecimal, padded to 16 digits in the token.
  EXPECT_EQ(speech_bank_choices(state, store.get()),
            (std::vector<std::string>{"Alpha", "Default", "ZKB-000000000000001A", "beta"}));
  // Without game data the three folder names go, "Default" among them, and the saved bank stays.
  EXPECT_EQ(speech_bank_choices(state, nullptr), (std::vector<std::string>{"ZKB-000000000000001A"}));
}

TEST(SpeechBankChoices, AUserBankIsFoundByItsTokenInAnyLetterCase) {
  const BankEditingState state = saved({user_bank(26, {}), user_bank(27, {})});
  const BankLibrary& library = state.library.saved_library;
  struct Case {
    const char* text;
    std::optional<std::uint64_t> found;
  };
  // Identity 27 is 1B, typed here in lower case. The last text begins with the full token of bank
  // 26, so a lookup that compared just the beginning would wrongly find it.
  for (const Case& c :
       {Case{"ZKB-000000000000001A", 26}, Case{"zkb-000000000000001b", 27},
        Case{"ZKB-0000000000000001", std::nullopt}, Case{"Default", std::nullopt}, Case{"", std::nullopt},
        Case{"ZKB-000000000000001A-and-more-than-32-bytes", std::nullopt}}) {
    const SoundBank* bank = find_user_bank_by_name(library, c.text);
    EXPECT_EQ(bank != nullptr ? std::optional<std::uint64_t>(bank->identity) : std::nullopt, c.found)
        << c.text;
  }
}

TEST(SpeechBankChoiceCheck, OriginalBanksSpeakThroughTheirOwnFolderInAnyLetterCase) {
  testkit::GameFolder folder;
  add_game_data(folder);
  // Alpha's own file is broken; its subfolder's good file does not count for it.
  folder.add_file("Data/Wav/Speech/Gamma/Broken.wav", kGarbage);
  // Gamma has one broken file directly in its folder and one good file a level deeper. If the
  // check went into subfolders, Gamma would be accepted.
  folder.add_file("Data/Wav/Speech/Gamma/Sub/Good.wav", kWav);
  const auto store = index_of(folder);
  const BankEditingState state = saved({user_bank(5, {user_audio(kWav)})});
  // The expected refusal is taken from a folder that holds the broken file alone. Gamma giving the
  // same text in the full folder shows that the file in "Sub" played no part. On success the
  // lambda returns an empty string, which the first assertion below rejects.
  const std::string broken = [&] {
    testkit::GameFolder lone;
    lone.add_file("Data/Wav/Speech/Gamma/Broken.wav", kGarbage);
    auto result = verify_speech_bank_choice(state, "Gamma", index_of(lone).get());
    return result ? std::string() : result.error();
  }();
  ASSERT_TRUE(broken.ends_with(" Prior bank/team assignments retained.")) << broken;
  // The text must differ from the one for a bank without files, which proves that the broken file
  // was found and tried.
  ASSERT_NE(broken, std::string(kOriginalBankSilent) + std::string(kBankAssignmentsRetained));
  struct Case {
    const char* text;
    std::optional<std::string> refusal;
  };
  // The "zkb-" entries take the user bank path: 5 is saved and speaks from its own WAV, while 6 is
  // a valid name that no bank has. "Delta" has no folder in the game data.
  const Case cases[] = {
      {"Default", std::nullopt},
      {"DEFAULT", std::nullopt},
      {"default", std::nullopt},
      {"alpha", std::nullopt},
      {"Gamma", broken},
      {"Delta", std::string(kBankNotAvailable)},
      {"zkb-0000000000000005", std::nullopt},
      {"ZKB-0000000000000006", std::string(kBankNotAvailable)},
      {"", std::string(bank_library::validate_bank_name("").error())},
  };
  for (const Case& c : cases) {
    const auto result = verify_speech_bank_choice(state, c.text, store.get());
    EXPECT_EQ(result ? std::nullopt : std::optional<std::string>(result.error()), c.refusal) << c.text;
  }
}

TEST(SpeechBankChoiceCheck, AUserBankSpeaksThroughItsOwnWavOrItsGameFilesAsAMatchWould) {
  testkit::GameFolder folder;
  add_game_data(folder);
  const auto store = index_of(folder);
  // The message of a default UserWavError is also what the garbage bytes are expected to be
  // refused with.
  const std::string refused_wav = std::string(bank_wav::UserWavError{}.message());
  struct Case {
    const char* what;
    std::vector<SoundSource> sounds;
    bool with_game_data;
    bool published;
    std::optional<std::string> refusal;
  };
  // The two flags of a case are `with_game_data` and `published`. The first case sets neither,
  // showing that a bank's own WAV needs no other source. The two cases that clear one flag each
  // pin down which refusal belongs to which missing source. In the last case the first pass fails
  // on the garbage, and the second goes on to the game file.
  const Case cases[] = {
      {"its own WAV", {user_audio(kWav)}, false, false, std::nullopt},
      {"a refused WAV",
       {user_audio(kGarbage)},
       true,
       true,
       refused_wav + std::string(kTeamAssignmentRetained)},
      {"no sounds",
       {bank_library::Removed{}},
       true,
       true,
       std::string(kSavedBankSilent) + std::string(kTeamAssignmentRetained)},
      {"game files without game data",
       {game_file("Data/Wav/Speech/Hello.wav")},
       false,
       true,
       std::string(kNeedsOriginalData)},
      {"game files without the shared copy",
       {game_file("Data/Wav/Speech/Hello.wav")},
       true,
       false,
       std::string(kNeedsSharedLibrary)},
      {"game files", {game_file("Data/Wav/Speech/Hello.wav")}, true, true, std::nullopt},
      {"a refused WAV before a game file",
       {user_audio(kGarbage), game_file("Data/Wav/Speech/Hello.wav")},
       true,
       true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, because the next line may drop the shared copy.
    BankEditingState state = saved({user_bank(9, c.sounds)});
    if (!c.published) state.shared_library.reset();
    const auto result =
        verify_speech_bank_choice(state, "ZKB-0000000000000009", c.with_game_data ? store.get() : nullptr);
    EXPECT_EQ(result ? std::nullopt : std::optional<std::string>(result.error()), c.refusal) << c.what;
  }
  // A bank only in the working library does not verify.
  BankEditingState working;
  working.library.working_library.banks.push_back(user_bank(9, {user_audio(kWav)}));
  // The lookup and the list of choices both read the saved library, which is empty here, so the
  // token is as unknown as any other name.
  EXPECT_EQ(verify_speech_bank_choice(working, "ZKB-0000000000000009", store.get()).error(),
            kBankNotAvailable);
}

// Builds a folder of 300 files in which three mistakes would each show: without a limit w299 would
// be accepted, and a limit one lower or one higher would end on a garbage file's message instead
// of the empty file's.
TEST(SpeechBankChoiceCheck, AnOriginalBankIsJudgedByItsFirst256WavFiles) {
  testkit::GameFolder folder;
  // The 256th file fails differently from the others; the 300th would speak.
  for (int i = 0; i < 300; ++i) {
    // The test counts on the files being tried in name order. Padding to three digits makes that
    // the numeric order: w099 comes before w100, where unpadded "w99" would come after "w100".
    const std::string path = fmt::format("Data/Wav/Speech/Many/w{:03}.wav", i);
    // Counting starts at 0, so w255 is the 256th file and the last one tried.
    if (i == 255) {
      folder.add_file(path, std::vector<std::uint8_t>{});
    } else {
      folder.add_file(path, i == 299 ? kWav : kGarbage);
    }
  }
  const auto store = index_of(folder);
  testkit::GameFolder lone;
  lone.add_file("Data/Wav/Speech/Many/w255.wav", std::vector<std::uint8_t>{});
  const BankEditingState state;
  // Taken from a folder with just the empty file, so the test does not depend on the wording of
  // the message.
  const std::string empty_refusal = verify_speech_bank_choice(state, "Many", index_of(lone).get()).error();
  const auto result = verify_speech_bank_choice(state, "Many", store.get());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), empty_refusal);
}

// Follows a choice through both halves of the hand-off: `use_selected_bank_for_team` keeps the
// token, then `hand_chosen_bank_to_team` takes it out, checks it again and sets the team's bank
// name. Game data is null throughout, as the good bank speaks from its own WAV.
TEST(TeamHandOff, OnlyASavedBankThatSpeaksIsHandedToTheTeamAndCheckedAgainOnReturn) {
  // A new bank that was never saved stays in the editor.
  BankEditingState state = saved({user_bank(9, {user_audio(kWav)})});
  state.library.working_library.banks.push_back(user_bank(10, {user_audio(kWav)}));
  state.library.working_library.next_bank_identity = 11;
  // Nothing is selected yet, which is told apart from the next step, where a bank is selected but
  // missing from the saved library.
  EXPECT_FALSE(use_selected_bank_for_team(state, nullptr));
  EXPECT_EQ(state.status, kChooseSavedBank);
  bank_editor_storage::select_bank_sample(state, 10, 0);
  EXPECT_FALSE(use_selected_bank_for_team(state, nullptr));
  EXPECT_EQ(state.status, "Choose a sound bank first.");
  EXPECT_FALSE(state.chosen_bank_for_team);

  // A saved bank that does not speak says why.
  BankEditingState silent = saved({user_bank(4, {bank_library::Removed{}})});
  bank_editor_storage::select_bank_sample(silent, 4, 0);
  EXPECT_FALSE(use_selected_bank_for_team(silent, nullptr));
  EXPECT_EQ(silent.status, std::string(kSavedBankSilent) + std::string(kTeamAssignmentRetained));

  bank_editor_storage::select_bank_sample(state, 9, 0);
  ASSERT_TRUE(use_selected_bank_for_team(state, nullptr));
  EXPECT_EQ(state.chosen_bank_for_team, "ZKB-0000000000000009");
  ASSERT_TRUE(hand_chosen_bank_to_team(state, nullptr).has_value());
  EXPECT_EQ(state.team_bank_name, "ZKB-0000000000000009");
  EXPECT_TRUE(state.returned_to_team);
  // Taking the token out means that a second call would find nothing to hand over.
  EXPECT_FALSE(state.chosen_bank_for_team);

  // A bank that stopped speaking meanwhile keeps the editor open with the reason.
  BankEditingState changed = saved({user_bank(9, {user_audio(kGarbage)})});
  // The token is set directly, without the first check, to stand for a bank whose sound went bad
  // after it was chosen.
  changed.chosen_bank_for_team = "ZKB-0000000000000009";
  EXPECT_FALSE(hand_chosen_bank_to_team(changed, nullptr).has_value());
  EXPECT_FALSE(changed.returned_to_team);
  EXPECT_TRUE(changed.team_bank_name.empty());
  EXPECT_TRUE(changed.status.ends_with(kTeamAssignmentRetained)) << changed.status;
  // Nothing chosen: nothing handed over.
  BankEditingState none;
  // Having nothing to hand over counts as success, so an editor that was not opened for a team can
  // still be left. `returned_to_team` tells the two kinds of success apart.
  EXPECT_TRUE(hand_chosen_bank_to_team(none, nullptr).has_value());
  EXPECT_FALSE(none.returned_to_team);
}

// A slot whose worker never runs: busy until the test ends.
struct BusySlot {
  // Keeps the worker's body without running it, so the job gives no answer and the slot stays
  // busy.
  std::vector<std::function<void()>> held;
  data_source::DataJobSlot slot;
  BusySlot() {
    // The callback captures `this`, so a BusySlot must stay where it was built; a copy or a moved
    // object would still push into the first one's `held`.
    slot.start_thread = [this](std::string_view,
                               std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    // The slot needs a real job to count as busy. The function passed here does not run, so its
    // message is not delivered.
    EXPECT_TRUE(data_source::data_inspection_job_start(slot, [](const data_source::DataJobContext&) {
                  return data_source::DataJobMessage{data_source::Failed{"Done."}};
                }).has_value());
  }
};

// The table checks the outcome of each step of leaving; the blocks after it check the fields that
// a step leaves behind.
TEST(LeavingTheBankEditor, EachStepDecidesWhetherTheEditorStaysOrReturnsToTheTeam) {
  using bank_editor_storage::BankJob;
  struct Case {
    const char* what;
    void (*prepare)(BankEditingState&);
    // Both pending jobs need a busy slot. With an idle one, `leave_bank_editor` would first settle
    // the job as one that ended without an answer, and the pending step would not be reached.
    bool busy;
    bool leaves;
  };
  const Case cases[] = {
      {"a replace confirmation open",
       [](BankEditingState& s) {
         s.overwrite = bank_editor_storage::BankOverwrite{9, 8, ""};
       },
       false, false},
      {"a save pending", [](BankEditingState& s) { s.job = BankJob::LibrarySave; }, true, false},
      {"the unsaved-changes confirmation open", [](BankEditingState& s) { s.unsaved_return_open = true; },
       false, false},
      {"unsaved changes", [](BankEditingState& s) { s.library.working_library.banks[0].name = "Edited"; },
       false, false},
      {"unsaved drafts", [](BankEditingState& s) { s.drafts_dirty = true; }, false, false},
      {"a load pending", [](BankEditingState& s) { s.job = BankJob::LibraryLoad; }, true, true},
      {"nothing unsaved", [](BankEditingState&) {}, false, true},
  };
  for (const Case& c : cases) {
    BankEditingState state = saved({user_bank(9, {user_audio(kWav)})});
    bank_editor_storage::select_bank_sample(state, 9, 0);
    // With a speaking bank chosen in every case, being left and being handed to the team must go
    // together, so `leaves` serves as the expected value for both.
    state.chosen_bank_for_team = "ZKB-0000000000000009";
    c.prepare(state);
    BusySlot busy;
    data_source::DataJobSlot idle;
    data_source::DataJobSlot& slot = c.busy ? busy.slot : idle;
    // Empty sources mean no game data, which the bank does not need because it has its own WAV.
    const bool leaves = leave_bank_editor(state, slot, {}, "Stopped.");
    EXPECT_EQ(leaves, c.leaves) << c.what;
    EXPECT_EQ(state.returned_to_team, c.leaves) << c.what;
    EXPECT_EQ(state.team_bank_name, c.leaves ? "ZKB-0000000000000009" : "") << c.what;
  }

  BankEditingState replacing = saved({user_bank(9, {})});
  replacing.overwrite = bank_editor_storage::BankOverwrite{9, 8, ""};
  data_source::DataJobSlot idle;
  EXPECT_FALSE(leave_bank_editor(replacing, idle, {}, ""));
  EXPECT_FALSE(replacing.overwrite);
  // The first request to leave just closes the confirmation; with nothing unsaved, another request
  // would then leave.
  EXPECT_TRUE(replacing.overwrite_prompt_closed);

  BankEditingState saving = saved({user_bank(9, {})});
  saving.job = BankJob::LibrarySave;
  BusySlot busy;
  EXPECT_FALSE(leave_bank_editor(saving, busy.slot, {}, ""));
  EXPECT_TRUE(saving.return_after_save);
  EXPECT_EQ(saving.status, kFinishingSave);
  // A save must be allowed to finish, so this step returns before the cancel that a pending load
  // gets.
  EXPECT_FALSE(busy.slot.cancel_requested);

  BankEditingState dirty = saved({user_bank(9, {})});
  // Changed drafts alone count as unsaved, even though both libraries are still equal.
  dirty.drafts_dirty = true;
  EXPECT_FALSE(leave_bank_editor(dirty, idle, {}, ""));
  EXPECT_TRUE(dirty.unsaved_return_open);
  EXPECT_TRUE(dirty.prompt_focus_pending);

  BankEditingState loading = saved({user_bank(9, {})});
  loading.job = BankJob::LibraryLoad;
  BusySlot loading_slot;
  // No bank was chosen here, so the editor is left without a hand-off. The worker is asked to stop
  // but not waited for: it has not run at all, and the call still returns true.
  EXPECT_TRUE(leave_bank_editor(loading, loading_slot.slot, {}, ""));
  EXPECT_TRUE(loading_slot.slot.cancel_requested);
  // Giving up the load also marks the library as settled and clears the job, so the state no
  // longer waits for an answer.
  EXPECT_TRUE(loading.library_settled);
  EXPECT_EQ(loading.job, BankJob::None);
}

}  // namespace
}  // namespace zk::bank_editor_picker
