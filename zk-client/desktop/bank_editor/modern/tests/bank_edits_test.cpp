// The bank library's edits on the working list: saving a game bank or a user bank under a name, the
// replace and delete of a saved bank, a cue's sound replaced and restored, the metadata drafts, the
// limit of the library file, the edit history's budget, dropping the unsaved edits, and the state a
// bank job gives back when it ends without its answer.
#include <gtest/gtest.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "test_catalogue.h"
#include "zk/bank_editor_storage/save_as.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_sizes.h"
#include "zk/banks_page/banks_page.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/testkit/riff_writer.h"

namespace zk::banks_page {
namespace {

using bank_editor_storage::SpeechCue;
using bank_library::GameFile;
using bank_library::SharedBytes;
using bank_library::SoundBank;
using bank_library::UserAudio;

const std::vector<SpeechCue> kCues{{"Hello", "Hello.wav", "A greeting"}, {"Oops", "OOPS.WAV", ""}};

// A user WAV of about `size` bytes (8-bit mono at 192 kHz; an odd size gains its pad byte), its
// frames all `fill`.
SharedBytes wav_of(std::size_t size, std::uint8_t fill = 1) {
  std::vector<std::uint8_t> wav = testkit::write_pcm_wav(1, 192'000, 8, size - 44);
  std::fill(wav.begin() + 44, wav.begin() + static_cast<std::ptrdiff_t>(size), fill);
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(wav));
}

BankEditingState game_bank_state(std::string bank = "Pirate") {
  BankEditingState state;
  state.library_loaded = true;
  state.selected_game_bank = std::move(bank);
  return state;
}

TEST(BankEdits, SavingAGameBankMakesAUserBankOfItsCuesReferringToTheGameFilesAndSelectsIt) {
  BankEditingState state = game_bank_state();
  state.sample_index = 1;
  ASSERT_TRUE(save_bank_as(state, "My voices", kCues).has_value());
  ASSERT_EQ(state.library.working_library.banks.size(), 1U);
  const SoundBank& bank = state.library.working_library.banks[0];
  EXPECT_EQ(bank.identity, 1U);
  EXPECT_EQ(state.library.working_library.next_bank_identity, 2U);
  EXPECT_EQ(bank.name, "My voices");
  ASSERT_EQ(bank.phrases.size(), 2U);
  EXPECT_EQ(bank.phrases[1].file_name, "OOPS.WAV");
  const auto key = bank_library::phrase_sound_key(bank.phrases[0]);
  EXPECT_EQ(std::get<GameFile>(bank.sources.at(key)).path.normalised, "Data/Wav/Speech/Pirate/Hello.wav");
  EXPECT_EQ(bank.originals.at(key), std::get<GameFile>(bank.sources.at(key)).path);
  EXPECT_FALSE(bank_sample_changed(bank, bank.phrases[0]));
  EXPECT_EQ(state.selected_user_bank, 1U);
  EXPECT_EQ(state.sample_index, 1U);
  EXPECT_TRUE(bank_library_dirty(state));

  // The default bank's files lie directly in the speech folder.
  BankEditingState plain = game_bank_state("");
  ASSERT_TRUE(save_bank_as(plain, "Mine", kCues).has_value());
  EXPECT_EQ(
      std::get<GameFile>(plain.library.working_library.banks[0].sources.begin()->second).path.normalised,
      "Data/Wav/Speech/Hello.wav");
}

TEST(BankEdits, ANameThatTheRulesOrAnotherBankRefuseLeavesTheWorkingListAsItWas) {
  struct Case {
    std::string name;
    std::string refusal;
  };
  for (const Case& c : {Case{"default", std::string(bank_library::kDefaultBankNameReserved)},
                        Case{"DEFAULT", std::string(bank_library::kDefaultBankNameReserved)},
                        Case{"my VOICES", std::string(bank_library::kBankNameTaken)},
                        Case{"a/b", std::string(bank_library::kOneBankName)}}) {
    BankEditingState state = game_bank_state();
    ASSERT_TRUE(save_bank_as(state, "My voices", kCues).has_value());
    // From the game bank again: the user bank's name is taken.
    state.selected_user_bank.reset();
    const bank_library::BankLibrary before = state.library.working_library;
    const auto refused = save_bank_as(state, c.name, kCues);
    ASSERT_FALSE(refused.has_value()) << c.name;
    EXPECT_EQ(refused.error(), c.refusal) << c.name;
    EXPECT_TRUE((state.library.working_library == before)) << c.name;
    EXPECT_FALSE(state.overwrite) << c.name;
  }
}

TEST(BankEdits, AUserBankIsCopiedUnderANewNameAndAnotherUserBanksNameAsksToReplaceIt) {
  BankEditingState state = game_bank_state();
  ASSERT_TRUE(save_bank_as(state, "First", kCues).has_value());
  state.selected_user_bank.reset();
  ASSERT_TRUE(save_bank_as(state, "Second", std::span(kCues).first(1)).has_value());
  ASSERT_EQ(state.selected_user_bank, 2U);

  // A copy keeps the bank itself and selects the copy.
  ASSERT_TRUE(save_bank_as(state, "Third", nullptr).has_value());
  ASSERT_EQ(state.library.working_library.banks.size(), 3U);
  EXPECT_EQ(state.library.working_library.banks[2].phrases.size(), 1U);
  EXPECT_EQ(state.selected_user_bank, 3U);

  // "first" names bank 1: the save waits for the user's answer, nothing changes yet.
  const bank_library::BankLibrary before = state.library.working_library;
  ASSERT_TRUE(save_bank_as(state, "first", nullptr).has_value());
  ASSERT_TRUE(state.overwrite);
  EXPECT_EQ(state.overwrite->source, 3U);
  EXPECT_EQ(state.overwrite->target, 1U);
  EXPECT_EQ(state.overwrite->target_name, "First");
  EXPECT_TRUE((state.library.working_library == before));

  ASSERT_TRUE(bank_editor_storage::confirm_bank_overwrite(state, 3, 1, {}).has_value());
  EXPECT_EQ(state.library.working_library.banks[0].name, "First");
  EXPECT_EQ(state.library.working_library.banks[0].phrases.size(), 1U);
}

TEST(BankEdits, AReplacedSoundMarksTheCueChangedAndRestoringItClearsTheMark) {
  BankEditingState state = game_bank_state();
  ASSERT_TRUE(save_bank_as(state, "Mine", kCues).has_value());
  const auto wav = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_pcm_wav(1, 8'000, 8, 20));
  ASSERT_TRUE(replace_bank_sound(state, wav).has_value());
  const SoundBank* bank = selected_user_bank(state);
  ASSERT_NE(bank, nullptr);
  EXPECT_TRUE(bank_sample_changed(*bank, bank->phrases[0]));
  EXPECT_FALSE(bank_sample_changed(*bank, bank->phrases[1]));
  ASSERT_TRUE(restore_original_sound(state).has_value());
  EXPECT_FALSE(bank_sample_changed(*selected_user_bank(state), selected_user_bank(state)->phrases[0]));

  // Without a user bank nothing is replaced.
  BankEditingState none = game_bank_state();
  EXPECT_EQ(replace_bank_sound(none, wav).error(), kChooseBankAndCue);
  EXPECT_EQ(restore_original_sound(none).error(), kChooseCue);
}

TEST(BankEdits, AWavBeyondTheLibrarysUserAudioBoundIsRefusedAndTheBanksStay) {
  BankEditingState state = game_bank_state();
  ASSERT_TRUE(save_bank_as(state, "Mine", kCues).has_value());
  ASSERT_TRUE(replace_bank_sound(state, wav_of(16u << 20)).has_value());
  state.sample_index = 1;
  const bank_library::BankLibrary before = state.library.working_library;
  const auto refused = replace_bank_sound(state, wav_of(16u << 20));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), bank_library::kUserAudioTooLarge);
  EXPECT_TRUE((state.library.working_library == before));
  // Bytes the user WAV check refuses are not taken either.
  EXPECT_EQ(replace_bank_sound(state, std::make_shared<const std::vector<std::uint8_t>>(64, 7)).error(),
            "Choose a complete integer PCM WAV no larger than 16 MiB.");
}

TEST(BankEdits, DeletingAndDiscardingFollowTheSavedList) {
  BankEditingState state = game_bank_state();
  ASSERT_TRUE(save_bank_as(state, "Mine", kCues).has_value());
  state.library.saved_library = state.library.working_library;
  EXPECT_FALSE(bank_library_dirty(state));
  ASSERT_TRUE(delete_user_bank(state).has_value());
  EXPECT_TRUE(state.library.working_library.banks.empty());
  EXPECT_TRUE(bank_library_dirty(state));
  discard_bank_edits(state);
  EXPECT_FALSE(bank_library_dirty(state));
  EXPECT_EQ(state.selected_user_bank, 1U);

  // A bank that is gone after the discard clears the selection.
  state.library.saved_library = {};
  discard_bank_edits(state);
  EXPECT_FALSE(state.selected_user_bank);
  EXPECT_EQ(state.sample_index, 0U);
}

// A user bank "Mine" made from the cues, selected at its first sample, and a second bank "Other".
BankEditingState two_user_banks() {
  BankEditingState state = game_bank_state();
  EXPECT_TRUE(save_bank_as(state, "Other", kCues).has_value());
  state.selected_user_bank.reset();
  EXPECT_TRUE(save_bank_as(state, "Mine", kCues).has_value());
  select_bank_sample(state, 2, 0);
  state.library.undo_history.clear();
  return state;
}

// The page's Save as is the bank editor's: the same refusals in the page's own words, and the same
// stash of the state while the replace question is open.
TEST(BankEdits, SaveAsRefusesInThePagesWordsAndLeavesTheStateAsItWas) {
  struct Case {
    std::string what;
    std::string name;
    bool busy;
    bool no_bank;
    std::string refusal;
  };
  const bank_library::SpeechCueCatalogue catalogue = test_catalogue(kCues);
  for (const Case& c :
       {Case{"a data job runs", "Fresh", true, false,
             std::string(bank_editor_storage::kWaitForBankOperation)},
        Case{"its own name", "mY VOICES", false, false, std::string(bank_library::kBankNameTaken)},
        Case{"no catalogue", "Fresh", false, true, std::string(kLoadCatalogueFirst)}}) {
    BankEditingState state = game_bank_state();
    ASSERT_TRUE(save_bank_as(state, "My voices", kCues).has_value());
    if (c.no_bank) state.selected_user_bank.reset();
    state.drafts.display_name = "Hi";
    state.drafts_dirty = true;
    const bank_library::BankLibrary before = state.library.working_library;
    bank_editor_storage::SaveAsSources sources;
    sources.data_job_busy = c.busy;
    sources.catalogue = c.no_bank ? nullptr : &catalogue;
    const auto refused = save_bank_as(state, c.name, sources);
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_EQ(refused.error(), c.refusal) << c.what;
    EXPECT_TRUE((state.library.working_library == before)) << c.what;
    EXPECT_TRUE(state.drafts_dirty) << c.what;
    EXPECT_FALSE(state.overwrite) << c.what;
  }
}

TEST(BankEdits, TheReplaceQuestionOfSaveAsRefusesOnceTheGameDataChanged) {
  BankEditingState state = two_user_banks();
  bank_editor_storage::SaveAsSources sources;
  sources.game.data_generation = 4;
  ASSERT_TRUE(save_bank_as(state, "other", sources).has_value());
  ASSERT_TRUE(state.overwrite);
  ASSERT_TRUE(state.save_as_snapshot);
  const bank_library::BankLibrary before = state.library.working_library;
  bank_editor_storage::BankJobSources changed;
  changed.data_generation = 5;
  EXPECT_EQ(bank_editor_storage::confirm_bank_overwrite(state, 2, 1, changed).error(),
            bank_editor_storage::kBankChangedSinceSaveAs);
  EXPECT_TRUE((state.library.working_library == before));
  EXPECT_FALSE(state.save_as_snapshot);
}

// Another bank's name is found ignoring the case of ASCII letters only, as for the bank editor's
// Save as; a name differing in another letter's case goes to the copy, whose library rule refuses it.
TEST(BankEdits, OnlyAnAsciiCaseDifferenceAsksToReplaceAnotherBank) {
  BankEditingState state = game_bank_state();
  ASSERT_TRUE(save_bank_as(state, "\xC3\x84pfel", kCues).has_value());
  state.selected_user_bank.reset();
  ASSERT_TRUE(save_bank_as(state, "Mine", kCues).has_value());
  const bank_library::BankLibrary before = state.library.working_library;
  const auto refused = save_bank_as(state, "\xC3\xA4pfel", nullptr);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), bank_library::kBankNameTaken);
  EXPECT_FALSE(state.overwrite);
  EXPECT_TRUE((state.library.working_library == before));
  ASSERT_TRUE(save_bank_as(state, "\xC3\x84PFEL", nullptr).has_value());
  ASSERT_TRUE(state.overwrite);
  EXPECT_EQ(state.overwrite->target, 1U);
}

TEST(BankDrafts, SelectingASampleFillsTheDraftsAndEditBankLibraryAppliesThem) {
  BankEditingState state = two_user_banks();
  EXPECT_EQ(state.drafts, (BankMetadataDrafts{"Mine", "Hello", "A greeting"}));
  EXPECT_FALSE(state.drafts_dirty);

  state.drafts = {"MINE", "Hi", "A wave"};
  state.drafts_dirty = true;
  EXPECT_TRUE(bank_library_dirty(state));
  ASSERT_TRUE(edit_bank_library(state).has_value());
  const SoundBank& bank = state.library.working_library.banks[1];
  EXPECT_EQ(bank.name, "MINE");
  EXPECT_EQ(bank.phrases[0].display_name, "Hi");
  EXPECT_EQ(bank.phrases[0].description, "A wave");
  EXPECT_EQ(bank.phrases[0].file_name, "Hello.wav");
  EXPECT_EQ(bank.phrases[1].display_name, "Oops");
  EXPECT_EQ(state.library.undo_history.size(), 1U);

  // The same drafts again change nothing and add nothing to the history.
  ASSERT_TRUE(edit_bank_library(state).has_value());
  EXPECT_EQ(state.library.undo_history.size(), 1U);

  // Past the last sample only the bank's name is taken.
  state.sample_index = bank.phrases.size();
  state.drafts = {"Mine again", "Ignored", "Ignored"};
  ASSERT_TRUE(edit_bank_library(state).has_value());
  EXPECT_EQ(state.library.working_library.banks[1].name, "Mine again");
  EXPECT_EQ(state.library.working_library.banks[1].phrases[1].display_name, "Oops");

  // A bank without samples keeps the sample drafts when it is selected.
  state.library.working_library.banks[0].phrases.clear();
  state.drafts = {"x", "kept", "kept too"};
  select_bank_sample(state, 1, 4);
  EXPECT_EQ(state.drafts, (BankMetadataDrafts{"Other", "kept", "kept too"}));
  EXPECT_EQ(state.sample_index, 0U);
}

TEST(BankDrafts, DraftsTheRulesRefuseLeaveTheWorkingListAndTheHistoryAsTheyWere) {
  struct Case {
    const char* what;
    BankMetadataDrafts drafts;
    bool selected = true;
    std::string_view refusal;
  };
  const std::string long_name(kMaxDisplayNameBytes + 1, 'a');
  const std::string long_description(kMaxDescriptionBytes + 1, 'a');
  const Case cases[] = {
      {"line feed", {"Mine", "Hi\n", ""}, true, kPhraseTextRefused},
      {"delete", {"Mine", "Hi", "a\x7F"}, true, kPhraseTextRefused},
      {"C1 control", {"Mine", "Hi\xC2\x85", ""}, true, kPhraseTextRefused},
      {"not UTF-8", {"Mine", "Hi\xFF", ""}, true, kPhraseTextRefused},
      {"long display name", {"Mine", long_name, ""}, true, kPhraseTextRefused},
      {"long description", {"Mine", "Hi", long_description}, true, kPhraseTextRefused},
      {"texts before the bank", {"Mine", "Hi\t", ""}, false, kPhraseTextRefused},
      {"no bank", {"Fresh", "Hi", ""}, false, kChooseBankFirst},
      {"default", {"DeFault", "Hi", ""}, true, bank_library::kDefaultBankNameReserved},
      {"another bank's name", {"other", "Hi", ""}, true, bank_library::kBankNameTaken},
      {"two folders", {"a/b", "Hi", ""}, true, bank_library::kOneBankName},
      {"empty name", {"", "Hi", ""}, true, bank_library::kBankNameBytes},
  };
  for (const Case& c : cases) {
    BankEditingState state = two_user_banks();
    if (!c.selected) state.selected_user_bank.reset();
    state.drafts = c.drafts;
    state.drafts_dirty = true;
    const bank_library::BankLibrary before = state.library.working_library;
    const auto refused = edit_bank_library(state);
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_EQ(refused.error(), c.refusal) << c.what;
    EXPECT_TRUE((state.library.working_library == before)) << c.what;
    EXPECT_TRUE(state.library.undo_history.empty()) << c.what;
    // Applied as pending drafts, the refusal keeps them pending.
    if (c.selected) {
      EXPECT_FALSE(apply_metadata_drafts(state).has_value()) << c.what;
      EXPECT_TRUE(state.drafts_dirty) << c.what;
      EXPECT_EQ(state.drafts, c.drafts) << c.what;
    }
  }

  // The longest texts pass.
  BankEditingState state = two_user_banks();
  state.drafts = {"Mine", std::string(kMaxDisplayNameBytes, 'a'), std::string(kMaxDescriptionBytes, 'b')};
  EXPECT_TRUE(edit_bank_library(state).has_value());
}

TEST(BankDrafts, PendingDraftsAreAppliedForAUserBankAndDroppedForAGameBank) {
  BankEditingState state = two_user_banks();
  state.drafts.display_name = "Hi";
  state.drafts_dirty = true;
  ASSERT_TRUE(apply_metadata_drafts(state).has_value());
  EXPECT_FALSE(state.drafts_dirty);
  EXPECT_EQ(state.library.working_library.banks[1].phrases[0].display_name, "Hi");

  BankEditingState game = game_bank_state();
  game.drafts = {"Anything", "Hi\n", ""};
  game.drafts_dirty = true;
  ASSERT_TRUE(apply_metadata_drafts(game).has_value());
  EXPECT_FALSE(game.drafts_dirty);
  EXPECT_TRUE(game.library.working_library.banks.empty());

  // Saving applies the drafts before it copies the bank.
  state.drafts.description = "Copied with me";
  state.drafts_dirty = true;
  ASSERT_TRUE(save_bank_as(state, "Copy", nullptr).has_value());
  EXPECT_EQ(state.library.working_library.banks[1].phrases[0].description, "Copied with me");
  EXPECT_EQ(state.library.working_library.banks[2].phrases[0].description, "Copied with me");
  EXPECT_FALSE(state.drafts_dirty);
}

TEST(BankHistory, TheOldestListsAreDroppedWhileTheHistoryHoldsMoreThanSixtyFourMebibytes) {
  // Five replacements of one cue's sound by WAVs of 15 MiB each, every one in a buffer of its own.
  constexpr std::size_t kWav = 15u << 20;
  BankEditingState state = two_user_banks();
  std::vector<SharedBytes> wavs;
  for (std::uint8_t i = 0; i < 5; ++i) {
    wavs.push_back(wav_of(kWav, i));
    ASSERT_TRUE(replace_bank_sound(state, wavs.back()).has_value()) << int{i};
  }
  // Before the fifth the history held the list without a WAV and those with the first three: with
  // the working list (the fourth) and the result (the fifth) that is 75 MiB, so the list without a
  // WAV and the one with the first WAV went.
  ASSERT_EQ(state.library.undo_history.size(), 3U);
  const auto sound_of = [](const bank_library::BankLibrary& list) {
    const SoundBank& bank = list.banks[1];
    return std::get<UserAudio>(bank.sources.at(bank_library::phrase_sound_key(bank.phrases[0]))).bytes;
  };
  EXPECT_EQ(sound_of(state.library.undo_history[0]), wavs[1]);
  EXPECT_EQ(sound_of(state.library.undo_history[2]), wavs[3]);
  EXPECT_EQ(sound_of(state.library.working_library), wavs[4]);
  std::unordered_set<const void*> counted;
  std::uint64_t total = 0;
  for (const auto& list : state.library.undo_history)
    total = bank_library::bank_snapshot_retained_size(counted, total, list.banks);
  total = bank_library::bank_snapshot_retained_size(counted, total, state.library.working_library.banks);
  EXPECT_LE(total, bank_library::kMaxBankHistoryBytes);
  EXPECT_GT(total + kWav, bank_library::kMaxBankHistoryBytes);
}

TEST(BankHistory, AWavSharedByEveryListCountsOnceAndTheHistoryKeepsItsLastThirtyTwoLists) {
  // 12 MiB that two banks of every list share: counted for each bank of each list it would pass
  // 64 MiB after two edits.
  BankEditingState state = two_user_banks();
  ASSERT_TRUE(replace_bank_sound(state, wav_of(12u << 20)).has_value());
  ASSERT_TRUE(save_bank_as(state, "Shares it", nullptr).has_value());
  select_bank_sample(state, 2, 0);
  for (int i = 0; i < 40; ++i) {
    state.drafts.description = "Edit " + std::to_string(i);
    ASSERT_TRUE(edit_bank_library(state).has_value()) << i;
    EXPECT_EQ(state.library.undo_history.size(), std::min<std::size_t>(static_cast<std::size_t>(i) + 3, 32))
        << i;
  }
  EXPECT_EQ(state.library.undo_history.back().banks[1].phrases[0].description, "Edit 38");

  // Dropping the edits empties the history.
  discard_bank_edits(state);
  EXPECT_TRUE(state.library.undo_history.empty());
}

TEST(BankJobs, AJobThatEndsWithoutItsAnswerKeepsTheEditsAndGivesBackTheWavChoiceMadeBeforeIt) {
  BankEditingState state = two_user_banks();
  state.drafts.display_name = "Pending";
  state.drafts_dirty = true;
  // The job's start changed the WAV choice; it remembers the one before.
  state.wav_choice_before = BankWavChoice{"/home/user/sounds", "yes.wav"};
  state.wav_folder = "/elsewhere";
  state.wav_candidate = "no.wav";
  state.job = BankJob::WavFolderInspection;
  state.chosen_bank_for_team = "ZKB-0000000000000001";
  state.return_after_save = true;
  capture_bank_job_context(state, {});
  const bank_library::BankLibrary working = state.library.working_library;

  // A slot whose worker never runs holds the job; an idle one lets it settle.
  std::vector<std::function<void()>> held;
  data_source::DataJobSlot busy;
  busy.start_thread = [&held](std::string_view,
                              std::function<void()> body) -> std::expected<void, std::string> {
    held.push_back(std::move(body));
    return {};
  };
  ASSERT_TRUE(data_source::data_inspection_job_start(busy, [](const data_source::DataJobContext&) {
                return data_source::DataJobMessage{data_source::Failed{"Done."}};
              }).has_value());
  data_source::DataJobSlot idle;
  struct Case {
    bool idle;
    bool settles;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    settle_bank_job(state, c.idle ? idle : busy, "The folder could not be read.");
    EXPECT_EQ(state.job == BankJob::None, c.settles);
  }
  EXPECT_EQ(state.status,
            "The folder could not be read. Previous banks, assignments, user data and valid "
            "playback retained.");
  EXPECT_TRUE((state.library.working_library == working));
  EXPECT_EQ(state.drafts.display_name, "Pending");
  EXPECT_TRUE(state.drafts_dirty);
  EXPECT_EQ(state.wav_folder, "/home/user/sounds");
  EXPECT_EQ(state.wav_candidate, "yes.wav");
  EXPECT_FALSE(state.job_context);
  EXPECT_FALSE(state.chosen_bank_for_team);
  EXPECT_FALSE(state.return_after_save);
  EXPECT_TRUE(state.library_settled);

  // Settled once: a second call with no job changes nothing.
  state.status = "Kept.";
  settle_bank_job(state, idle, "Other.");
  EXPECT_EQ(state.status, "Kept.");

  // A load that ended so is not started again: the banks live for the run.
  BankEditingState loading;
  loading.job = BankJob::LibraryLoad;
  capture_bank_job_context(loading, {});
  settle_bank_job(loading, idle, "Stopped.");
  EXPECT_TRUE(loading.library_loaded);
}

}  // namespace
}  // namespace zk::banks_page
