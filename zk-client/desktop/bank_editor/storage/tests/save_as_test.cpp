// Save as: a copy under a new name, a new bank from the catalogue, the refusals that leave the state
// as it was, and the overwrite of another bank once confirmed, refused when anything the Save as saw
// has changed meanwhile; and the copy of the selected bank under the entered name.
#include "zk/bank_editor_storage/save_as.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/testkit/cue_writer.h"

namespace zk::bank_editor_storage {
namespace {

using bank_library::BankLibrary;
using bank_library::SoundBank;

// Built on the first call and kept until the program ends, so a test may put its address into
// SaveAsSources. "Hello" is phrase 0 and "Bye" is phrase 1, the order the sample indices in these
// tests rely on.
const bank_library::SpeechCueCatalogue& catalogue() {
  static const bank_library::SpeechCueCatalogue kCatalogue =
      bank_library::read_speech_cue_catalogue(
          testkit::write_cue_list(std::vector<testkit::CueContent>{{"Hello", "Hello.wav", "Greeting"},
                                                                   {"Bye", "Bye.wav", "Leaving"}}))
          .value();
  return kCatalogue;
}

// Two banks made from the catalogue, "Mine" (identity 1, selected at phrase 1) and "Other" (2).
BankEditingState mine_and_other() {
  BankEditingState state;
  // The helper returns a value, so it can use only EXPECT. Creation order decides the identities,
  // 1 for the first bank and 2 for the second.
  EXPECT_TRUE(bank_library::create_bank_from_catalogue(state.library, "Mine", catalogue(), "").has_value());
  EXPECT_TRUE(
      bank_library::create_bank_from_catalogue(state.library, "Other", catalogue(), "Alpha").has_value());
  // Drops the undo steps the two creations may have left, so a test starts with an empty history.
  state.library.undo_history.clear();
  select_bank_sample(state, 1, 1);
  return state;
}

TEST(SaveAs, ACopyUnderANewNameIsSelectedAtTheSamePhrase) {
  BankEditingState state = mine_and_other();
  // Empty sources are enough here: a selected bank is copied from the library itself, and the
  // catalogue is needed only when none is selected.
  ASSERT_TRUE(save_user_bank_as(state, "Third", {}).has_value());
  // Identities 1 and 2 are taken, so the copy gets 3 and becomes the selection.
  EXPECT_EQ(state.selected_user_bank, 3U);
  EXPECT_EQ(state.sample_index, 1U);
  EXPECT_EQ(state.drafts.bank_name, "Third");
  EXPECT_EQ(state.status, "User scheme created. Save the library to retain it after restart.");
  EXPECT_EQ(state.library.working_library.banks.size(), 3U);
  // Save as changes only the working library in memory. The saved library is still empty because
  // nothing in this test, its setup included, was written to disk.
  EXPECT_TRUE(state.library.saved_library.banks.empty());
}

TEST(SaveAs, RefusalsLeaveTheStateAsItWas) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work only
    // through the state and sources they are handed.
    void (*prepare)(BankEditingState&, SaveAsSources&);
    std::string name;
    std::string refusal;
  };
  // Each row makes one change to a state that could otherwise be saved. The sentence for the
  // invalid name is taken from validate_bank_name, so this test follows its wording instead of
  // fixing it.
  const Case cases[] = {
      {"a data job runs", [](BankEditingState&, SaveAsSources& s) { s.data_job_busy = true; }, "Third",
       std::string(kWaitForBankOperation)},
      {"the bank's own name in another case", [](BankEditingState&, SaveAsSources&) {}, "MINE",
       std::string(kChooseDifferentName)},
      {"drafts that rename the bank to that name",
       [](BankEditingState& s, SaveAsSources&) {
         // With dirty drafts the entered name is compared with the drafted one. The library still
         // says "Mine", the draft says "Renamed", and "renamed" differs from that only in case, so
         // it counts as the bank's own name.
         s.drafts.bank_name = "Renamed";
         s.drafts_dirty = true;
       },
       "renamed", std::string(kChooseDifferentName)},
      {"no bank selected and no catalogue",
       [](BankEditingState& s, SaveAsSources&) { select_bank_sample(s, {}, 0); }, "Third",
       std::string(kLoadCatalogueForSaveAs)},
      {"an invalid name", [](BankEditingState&, SaveAsSources&) {}, "a/b",
       bank_library::validate_bank_name("a/b").error()},
  };
  for (const Case& c : cases) {
    BankEditingState state = mine_and_other();
    SaveAsSources sources;
    // Runs before the copies below are taken, so the row's own edits are not mistaken for changes
    // made by the refused call.
    c.prepare(state, sources);
    const BankLibrary working = state.library.working_library;
    const std::string status = state.status;
    const auto result = save_user_bank_as(state, c.name, sources);
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error(), c.refusal) << c.what;
    EXPECT_TRUE(state.library.working_library == working) << c.what;
    // The sentence comes back only as the result's error. Unlike copy_bank_as_entered_name, this
    // function leaves the status line alone on a refusal.
    EXPECT_EQ(state.status, status) << c.what;
    EXPECT_FALSE(state.overwrite) << c.what;
    EXPECT_FALSE(state.save_as_snapshot) << c.what;
  }
}

TEST(SaveAs, ANonAsciiCaseDifferenceIsAnotherName) {
  BankEditingState state;
  // The escapes are the UTF-8 bytes of a capital A with diaeresis, and the name entered below
  // starts with the small one. The two differ in their second byte, 84 against A4, which ASCII
  // case folding does not join.
  ASSERT_TRUE(
      bank_library::create_bank_from_catalogue(state.library, "\xC3\x84pfel", catalogue(), "").has_value());
  select_bank_sample(state, 1, 0);
  const auto result = save_user_bank_as(state, "\xC3\xA4pfel", {});
  // Rules out just one refusal. The call may still fail for another reason, since the library's
  // own name check can treat the two spellings as the same name.
  EXPECT_FALSE(!result && result.error() == kChooseDifferentName);
}

TEST(SaveAs, WithNoBankSelectedANewBankIsMadeFromTheCatalogue) {
  BankEditingState state;
  SaveAsSources sources;
  sources.catalogue = &catalogue();
  sources.source_bank_folder = "Alpha";
  // Starts away from 0 so that the check below shows the new bank opening at its first phrase. A
  // copy of a selected bank keeps its index instead.
  state.sample_index = 1;
  ASSERT_TRUE(save_user_bank_as(state, "Fresh", sources).has_value());
  ASSERT_EQ(state.library.working_library.banks.size(), 1U);
  EXPECT_EQ(state.selected_user_bank, 1U);
  EXPECT_EQ(state.sample_index, 0U);
  const SoundBank& bank = state.library.working_library.banks[0];
  const auto sound = bank_library::lookup_bank_sound(bank, bank_library::SoundKind::Speech, "Hello.wav");
  ASSERT_TRUE(sound.has_value());
  // The source bank folder becomes a part of the path between "Speech" and the file name. std::get
  // throws if the sound is not a game file, which also fails the test.
  EXPECT_EQ(std::get<bank_library::GameFile>(*sound).path.normalised, "Data/Wav/Speech/Alpha/Hello.wav");
}

TEST(SaveAs, AnotherBanksNameWaitsForTheConfirmationWhichCopiesTheDraftsOfThatMoment) {
  BankEditingState state = mine_and_other();
  state.drafts.display_name = "Bye, edited";
  state.drafts_dirty = true;
  const BankLibrary working = state.library.working_library;
  // Success here does not mean that a bank was written. The name matches "Other" apart from case,
  // so the call only records the question, and a caller has to look at state.overwrite to tell the
  // two outcomes apart.
  ASSERT_TRUE(save_user_bank_as(state, "oTHER", {}).has_value());
  ASSERT_TRUE(state.overwrite.has_value());
  EXPECT_EQ(state.overwrite->source, 1U);
  EXPECT_EQ(state.overwrite->target, 2U);
  EXPECT_TRUE(state.prompt_focus_pending);
  EXPECT_TRUE(state.save_as_snapshot);
  // The dirty draft is not applied yet either. It reaches the library only with the confirmation.
  EXPECT_TRUE(state.library.working_library == working);

  // The game sources are empty as they were at the Save as, so the snapshot still matches and the
  // overwrite goes ahead.
  ASSERT_TRUE(confirm_bank_overwrite(state, 1, 2, {}).has_value());
  EXPECT_FALSE(state.save_as_snapshot);
  EXPECT_FALSE(state.drafts_dirty);
  const SoundBank* target = bank_library::find_bank(state.library.working_library, 2);
  ASSERT_NE(target, nullptr);
  // Index 1 is the phrase selected when the draft was edited, so the edit went into the source
  // first and was then copied to the target.
  EXPECT_EQ(target->phrases[1].display_name, "Bye, edited");
  // The drafts were applied to the source bank too, in the history the overwrite was made on.
  EXPECT_EQ(bank_library::find_bank(state.library.working_library, 1)->phrases[1].display_name,
            "Bye, edited");
}

TEST(SaveAs, AChangeBetweenSaveAsAndTheConfirmationRefusesTheOverwrite) {
  // Shared by all rows as the unchanged game data. The row that opens it again puts in a second,
  // equally empty store, so a difference in the object alone has to be enough to refuse.
  const auto game_data = std::make_shared<const assets::AssetStore>();
  const BankJobSources game{game_data, "/games/one", 3, std::nullopt};
  struct Case {
    const char* what;
    // Gets both the editing state and the game sources, because a change in either one makes the
    // recorded snapshot out of date.
    void (*change)(BankEditingState&, BankJobSources&);
  };
  // Each row changes a single thing and expects the same sentence, so every compared part has to
  // refuse on its own. In the library row banks[1] is the overwrite's target.
  const Case cases[] = {
      {"a draft edited", [](BankEditingState& s, BankJobSources&) { s.drafts.description = "New"; }},
      {"another phrase", [](BankEditingState& s, BankJobSources&) { s.sample_index = 0; }},
      {"another game-data folder",
       [](BankEditingState&, BankJobSources& g) { g.game_data_folder = "/games/two"; }},
      {"game data opened again",
       [](BankEditingState&, BankJobSources& g) {
         g.game_data = std::make_shared<const assets::AssetStore>();
       }},
      {"a newer data generation", [](BankEditingState&, BankJobSources& g) { g.data_generation = 4; }},
      {"the working library edited",
       [](BankEditingState& s, BankJobSources&) { s.library.working_library.banks[1].name = "Changed"; }},
      {"another selection", [](BankEditingState& s, BankJobSources&) { s.selected_user_bank = 2; }},
  };
  for (const Case& c : cases) {
    BankEditingState state = mine_and_other();
    SaveAsSources sources;
    sources.game = game;
    ASSERT_TRUE(save_user_bank_as(state, "Other", sources).has_value()) << c.what;
    // A copy for each row, so a change to the folder, the store or the generation does not carry
    // over into the next one.
    BankJobSources now = game;
    c.change(state, now);
    // Taken after the change, since one row edits the library itself. What is checked is that the
    // refused confirmation adds nothing to it.
    const BankLibrary working = state.library.working_library;
    const auto result = confirm_bank_overwrite(state, 1, 2, now);
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error(), "Bank or metadata changed. Open Save as again before replacing it.") << c.what;
    EXPECT_TRUE(state.library.working_library == working) << c.what;
    // The snapshot is dropped on a refusal too, in line with the sentence that sends the user back
    // to Save as.
    EXPECT_FALSE(state.save_as_snapshot) << c.what;
  }
  // Without a snapshot (the modern screen's own copy command) the overwrite is made directly.
  BankEditingState direct = mine_and_other();
  ASSERT_TRUE(confirm_bank_overwrite(direct, 1, 2, {}).has_value());
  // The target takes over the contents of "Mine" but keeps its own name, so no two banks end up
  // with the same one.
  EXPECT_EQ(bank_library::find_bank(direct.library.working_library, 2)->name, "Other");
}

TEST(CopyAsEnteredName, OnlyAnotherBanksNameInAsciiCaseAsksAndEveryOtherNameGoesToTheCopy) {
  const std::string too_long(33, 'x');
  struct Case {
    const char* what;
    std::string name;
    // These defaults let a row end early: "Third" with nothing after it means that a bank is
    // selected, no question is expected and the copy is made.
    bool select = true;
    // Copied when `refusal` is empty and `asks` is false.
    bool asks = false;
    std::string refusal;
  };
  // ASCII case alone decides whether the question is asked, while the copy's own name check is
  // wider. The name differing from the third bank only in a non-ASCII letter is therefore not
  // offered as a replacement but refused as taken. The selected bank's own name is refused the
  // same way, not with the Save as sentence.
  const Case cases[] = {
      {"no clash", "Third"},
      {"no clash, a name of non-ASCII letters", "\xC3\x84rger"},
      {"another bank in other ASCII case", "oTHER", true, true},
      {"another bank exactly", "Other", true, true},
      {"the selected bank itself in other case", "mINE", true, false,
       std::string(bank_library::kBankNameTaken)},
      {"another bank differing only in non-ASCII case", "\xC3\xA4pfel", true, false,
       std::string(bank_library::kBankNameTaken)},
      {"a name with a separator", "a/b", true, false, bank_library::bank_name_refusal("a/b")->message},
      {"a name too long", too_long, true, false, bank_library::bank_name_refusal(too_long)->message},
      {"an empty name", "", true, false, bank_library::bank_name_refusal("")->message},
      {"no bank selected", "Third", false, false, std::string(bank_library::kChooseSoundBank)},
  };
  for (const Case& c : cases) {
    BankEditingState state = mine_and_other();
    // A third bank beside "Mine" and "Other", there for the non-ASCII row. It is also why a
    // successful copy makes four banks.
    ASSERT_TRUE(
        bank_library::create_bank_from_catalogue(state.library, "\xC3\x84pfel", catalogue(), "").has_value());
    if (!c.select) select_bank_sample(state, {}, 0);
    // The function has no name parameter and reads the entered name from the drafts.
    state.drafts.bank_name = c.name;
    // A snapshot an earlier Save as question left behind.
    state.save_as_snapshot = SaveAsSnapshot{};
    const BankLibrary working = state.library.working_library;
    const auto result = copy_bank_as_entered_name(state);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error(), c.refusal) << c.what;
      // The refusal is returned and also shown in the status line.
      EXPECT_EQ(state.status, c.refusal) << c.what;
      EXPECT_TRUE(state.library.working_library == working) << c.what;
      EXPECT_FALSE(state.overwrite) << c.what;
      continue;
    }
    ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error();
    if (c.asks) {
      EXPECT_EQ(*result, CopyAsDone::ReplaceAsked) << c.what;
      ASSERT_TRUE(state.overwrite) << c.what;
      EXPECT_EQ(state.overwrite->source, 1U) << c.what;
      EXPECT_EQ(state.overwrite->target, 2U) << c.what;
      // The question carries the bank's stored spelling, not the "oTHER" that was typed.
      EXPECT_EQ(state.overwrite->target_name, "Other") << c.what;
      EXPECT_TRUE(state.prompt_focus_pending) << c.what;
      // The old snapshot has to go when the question is asked. If it stayed, the confirmation
      // would compare the present state with it and refuse a replacement the user has just agreed
      // to.
      EXPECT_FALSE(state.save_as_snapshot) << c.what;
      EXPECT_TRUE(state.library.working_library == working) << c.what;
      EXPECT_EQ(state.selected_user_bank, 1U) << c.what;
      continue;
    }
    EXPECT_EQ(*result, CopyAsDone::Copied) << c.what;
    EXPECT_FALSE(state.overwrite) << c.what;
    ASSERT_EQ(state.library.working_library.banks.size(), 4U) << c.what;
    // The copy is appended, so the source "Mine" is still at index 0 for the comparison of
    // phrases.
    const SoundBank& copy = state.library.working_library.banks.back();
    EXPECT_EQ(copy.name, c.name) << c.what;
    EXPECT_EQ(copy.phrases, state.library.working_library.banks[0].phrases) << c.what;
    EXPECT_EQ(state.selected_user_bank, copy.identity) << c.what;
    // The selection starts at index 1 and ends at 0, unlike after save_user_bank_as, which stays
    // at the same phrase.
    EXPECT_EQ(state.sample_index, 0U) << c.what;
  }
}

TEST(CopyAsEnteredName, TheConfirmedReplaceCopiesTheSelectedBankOverTheNamedOne) {
  BankEditingState state = mine_and_other();
  state.drafts.bank_name = "OTHER";
  // The comparison holds only if the result has a value, so a refusal fails here before
  // state.overwrite is read below.
  ASSERT_EQ(copy_bank_as_entered_name(state), CopyAsDone::ReplaceAsked);
  ASSERT_TRUE(
      confirm_bank_overwrite(state, state.overwrite->source, state.overwrite->target, {}).has_value());
  // Replacing keeps the number of banks and the target's place and identity. The name stays
  // "Other" although "OTHER" was entered, because the typed text only finds the target.
  ASSERT_EQ(state.library.working_library.banks.size(), 2U);
  const SoundBank& target = state.library.working_library.banks[1];
  EXPECT_EQ(target.identity, 2U);
  EXPECT_EQ(target.name, "Other");
  EXPECT_EQ(target.phrases, state.library.working_library.banks[0].phrases);
}

}  // namespace
}  // namespace zk::bank_editor_storage
