// The bank library's edits on the working list: saving a game bank or a user bank under a name, the
// replace and delete of a saved bank, a cue's sound replaced and restored, the limit of the library
// file, and dropping the unsaved edits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "zk/banks_page/bank_edits.h"

namespace zk::banks_page {
namespace {

using bank_editor::OriginalSoundRef;
using bank_editor::UserBank;
using workshop_banks::SpeechCue;

// The upper-case file name lets the test see that the cue's own spelling is kept as the sound
// name.
const std::vector<SpeechCue> kCues{{"Hello", "Hello.wav", "A greeting"}, {"Oops", "OOPS.WAV", ""}};

// No user bank is selected, so save_bank_as builds from the cue list instead of copying a bank.
BankEditorState game_bank_state(std::string bank = "Pirate") {
  BankEditorState state;
  state.library.loaded = true;
  state.selected_game_bank = std::move(bank);
  return state;
}

TEST(BankEdits, SavingAGameBankMakesAUserBankOfItsCuesReferringToTheGameFilesAndSelectsIt) {
  BankEditorState state = game_bank_state();
  // Set before the save to show that the cue position carries over to the new bank; index 1 is
  // valid there because the bank gets two samples.
  state.sample_index = 1;
  ASSERT_TRUE(save_bank_as(state, "My voices", kCues).has_value());
  ASSERT_EQ(state.library.working.banks.size(), 1U);
  const UserBank& bank = state.library.working.banks[0];
  EXPECT_EQ(bank.id, 1U);
  EXPECT_EQ(state.library.working.next_id, 2U);
  EXPECT_EQ(bank.name, "My voices");
  ASSERT_EQ(bank.samples.size(), 2U);
  EXPECT_EQ(bank.samples[1].sound_name, "OOPS.WAV");
  // Sounds are filed under the key made from a sample, so the test builds the same key instead of
  // using the sound name.
  const auto key = bank_editor::bank_sound_key(bank.samples[0]);
  EXPECT_EQ(std::get<OriginalSoundRef>(bank.sounds.at(key)),
            (OriginalSoundRef{"Data/Wav/Speech/Pirate/Hello.wav", "Pirate"}));
  // The current sound and the remembered original start out equal, which is why the sample does
  // not count as changed.
  EXPECT_EQ(bank.original_refs.at(key), std::get<OriginalSoundRef>(bank.sounds.at(key)));
  EXPECT_FALSE(bank_sample_changed(bank, bank.samples[0]));
  EXPECT_EQ(state.selected_user_bank, 1U);
  EXPECT_EQ(state.sample_index, 1U);
  // The saved list is still empty, so the new bank alone makes the library dirty.
  EXPECT_TRUE(bank_library_dirty(state));

  // The default bank's files lie directly in the speech folder.
  BankEditorState plain = game_bank_state("");
  ASSERT_TRUE(save_bank_as(plain, "Mine", kCues).has_value());
  EXPECT_EQ(std::get<OriginalSoundRef>(plain.library.working.banks[0].sounds.begin()->second).first,
            "Data/Wav/Speech/Hello.wav");
}

TEST(BankEdits, ANameThatTheRulesOrAnotherBankRefuseLeavesTheWorkingListAsItWas) {
  struct Case {
    std::string name;
    std::string refusal;
  };
  // The reserved name comes in two spellings, the taken name in another case than "My voices", and
  // the last name breaks the general naming rule with its slash.
  for (const Case& c : {Case{"default", std::string(workshop_banks::kDefaultBankNameReserved)},
                        Case{"DEFAULT", std::string(workshop_banks::kDefaultBankNameReserved)},
                        Case{"my VOICES", std::string(workshop_banks::kBankNameTaken)},
                        Case{"a/b", std::string(bank_editor::kBankNameRefusal)}}) {
    BankEditorState state = game_bank_state();
    ASSERT_TRUE(save_bank_as(state, "My voices", kCues).has_value());
    // From the game bank again: the user bank's name is taken.
    state.selected_user_bank.reset();
    // Copied after the first save, so the later comparison shows that the refused save added or
    // changed nothing.
    const bank_editor::BankList before = state.library.working;
    const auto refused = save_bank_as(state, c.name, kCues);
    ASSERT_FALSE(refused.has_value()) << c.name;
    EXPECT_EQ(refused.error(), c.refusal) << c.name;
    EXPECT_TRUE(bank_lists_equal(state.library.working, before)) << c.name;
    // Saving from a game bank refuses a taken name outright. The question about replacing comes up
    // only while a user bank is selected.
    EXPECT_FALSE(state.overwrite) << c.name;
  }
}

TEST(BankEdits, AUserBankIsCopiedUnderANewNameAndAnotherUserBanksNameAsksToReplaceIt) {
  BankEditorState state = game_bank_state();
  ASSERT_TRUE(save_bank_as(state, "First", kCues).has_value());
  state.selected_user_bank.reset();
  // One cue instead of two, so that the sample count tells later which bank's contents ended up
  // where.
  ASSERT_TRUE(save_bank_as(state, "Second", std::span(kCues).first(1)).has_value());
  ASSERT_EQ(state.selected_user_bank, 2U);

  // A copy keeps the bank itself and selects the copy.
  ASSERT_TRUE(save_bank_as(state, "Third", {}).has_value());
  ASSERT_EQ(state.library.working.banks.size(), 3U);
  // The single sample comes from "Second", the selected bank. The empty cue list passed to the
  // save plays no part in a copy.
  EXPECT_EQ(state.library.working.banks[2].samples.size(), 1U);
  EXPECT_EQ(state.selected_user_bank, 3U);

  // "first" names bank 1: the save waits for the user's answer, nothing changes yet.
  const bank_editor::BankList before = state.library.working;
  // The call succeeds although nothing is saved yet; the pending question is found in
  // state.overwrite.
  ASSERT_TRUE(save_bank_as(state, "first", {}).has_value());
  ASSERT_TRUE(state.overwrite);
  EXPECT_EQ(state.overwrite->source, 3U);
  EXPECT_EQ(state.overwrite->target, 1U);
  EXPECT_EQ(state.overwrite->target_name, "First");
  EXPECT_TRUE(bank_lists_equal(state.library.working, before));

  // Source 3 and target 1 are the identities the question held.
  ASSERT_TRUE(replace_saved_bank(state, 3, 1).has_value());
  EXPECT_EQ(state.library.working.banks[0].name, "First");
  // Bank 1 had two samples and now has the one of bank 3, while its name and its place in the list
  // stay.
  EXPECT_EQ(state.library.working.banks[0].samples.size(), 1U);
}

TEST(BankEdits, AReplacedSoundMarksTheCueChangedAndRestoringItClearsTheMark) {
  BankEditorState state = game_bank_state();
  ASSERT_TRUE(save_bank_as(state, "Mine", kCues).has_value());
  const auto wav = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(64, 7));
  ASSERT_TRUE(replace_bank_sound(state, wav).has_value());
  const UserBank* bank = selected_user_bank(state);
  ASSERT_NE(bank, nullptr);
  // The save left cue 0 selected, so only that one is marked and cue 1 still refers to its game
  // file.
  EXPECT_TRUE(bank_sample_changed(*bank, bank->samples[0]));
  EXPECT_FALSE(bank_sample_changed(*bank, bank->samples[1]));
  ASSERT_TRUE(restore_original_sound(state).has_value());
  // The bank is looked up again after the edit instead of using the earlier pointer.
  EXPECT_FALSE(bank_sample_changed(*selected_user_bank(state), selected_user_bank(state)->samples[0]));

  // Without a user bank nothing is replaced.
  BankEditorState none = game_bank_state();
  // A game bank is selected here but no user bank, and the two operations refuse with different
  // messages.
  EXPECT_EQ(replace_bank_sound(none, wav).error(), kChooseBankAndCue);
  EXPECT_EQ(restore_original_sound(none).error(), kChooseCue);
}

TEST(BankEdits, AnEditWhoseLibraryFileWouldPassThirtyTwoMebibytesIsRefusedAndTheBanksStay) {
  BankEditorState state = game_bank_state();
  ASSERT_TRUE(save_bank_as(state, "Mine", kCues).has_value());
  const bank_editor::BankList before = state.library.working;
  // The buffer alone is as large as the limit, so the frames and texts around it push the file
  // past it.
  const auto huge = std::make_shared<const std::vector<std::uint8_t>>(
      std::vector<std::uint8_t>(workshop_banks::kMaxBankLibraryFileBytes, 0));
  const auto refused = replace_bank_sound(state, huge);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), workshop_banks::kBankLibraryTooLarge);
  EXPECT_TRUE(bank_lists_equal(state.library.working, before));
}

TEST(BankEdits, DeletingAndDiscardingFollowTheSavedList) {
  BankEditorState state = game_bank_state();
  ASSERT_TRUE(save_bank_as(state, "Mine", kCues).has_value());
  // Plays the part of a finished save by making both lists equal.
  state.library.saved = state.library.working;
  EXPECT_FALSE(bank_library_dirty(state));
  ASSERT_TRUE(delete_user_bank(state).has_value());
  EXPECT_TRUE(state.library.working.banks.empty());
  EXPECT_TRUE(bank_library_dirty(state));
  discard_bank_edits(state);
  EXPECT_FALSE(bank_library_dirty(state));
  // Deleting left the selected id in place, so the discard finds bank 1 again once the saved list
  // is back.
  EXPECT_EQ(state.selected_user_bank, 1U);

  // A bank that is gone after the discard clears the selection.
  state.library.saved = {};
  // The saved list is now empty, so the lookup of id 1 fails and the selection falls back to none
  // with sample 0.
  discard_bank_edits(state);
  EXPECT_FALSE(state.selected_user_bank);
  EXPECT_EQ(state.sample_index, 0U);
}

}  // namespace
}  // namespace zk::banks_page
