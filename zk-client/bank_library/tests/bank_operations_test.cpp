// The bank operations and the phrase sound operations on an edit history: each refusal with its
// sentence and nothing changed, each success undoable, identities never given twice.
#include "zk/bank_library/bank_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/riff_writer.h"

namespace zk::bank_library {
namespace {

// Runs bank and phrase operations on a BankEditHistory and checks both the working library and the
// number of undo snapshots. Catalogues and WAV files are built in memory, and a starting history
// is made by creating banks through the real operation, so identities run from 1 in the order of
// the names. Refusals go through one helper that compares the state before and after the call.
// Successful edits are checked in the working library, and several are then undone to show that
// the earlier state returns.
constexpr std::size_t kOpMiB = 1024 * 1024;

// Writes a cue list and reads it back, so the catalogue has passed the real reader and its source
// holds real bytes. Names that differ only in case get through this step; it is the creation of a
// bank that refuses them.
SpeechCueCatalogue catalogue_of(std::vector<std::string> wavs) {
  std::vector<testkit::CueContent> cues;
  for (const std::string& wav : wavs) cues.push_back({"Cue " + wav, wav, "About " + wav});
  return read_speech_cue_catalogue(testkit::write_cue_list(cues)).value();
}

// An 8-bit mono WAV of exactly `size` bytes (even).
std::vector<std::uint8_t> wav_of_size(std::size_t size) {
  // The headers take 44 bytes and the rest is sample data, one byte per frame. A size below 44
  // would wrap around. The rate is the highest a user WAV may have, which keeps large files short:
  // 11 MiB plays for about 60 seconds, under the limit of 120.
  return testkit::write_pcm_wav(1, 192'000, 8, size - 44);
}

// A history whose working library holds the banks created from the catalogue, under these names.
BankEditHistory history_with(std::vector<std::string> names, std::vector<std::string> wavs = {"Hello.wav"}) {
  BankEditHistory history;
  for (const std::string& name : names)
    EXPECT_TRUE(create_bank_from_catalogue(history, name, catalogue_of(wavs), "").has_value()) << name;
  // Drops the snapshots left by the setup, so a test starts with an empty undo history and its
  // first undo can't remove a starting bank.
  history.undo_history.clear();
  return history;
}

// Runs a refused operation and checks that the working library and the ring stayed as they were.
void expect_refused(BankEditHistory& history, std::string_view sentence,
                    const std::function<std::expected<void, std::string>(BankEditHistory&)>& operation) {
  // A full copy, so the comparison after the call is not made against the same object.
  const BankLibrary before = history.working_library;
  const std::size_t snapshots = history.undo_history.size();
  const auto result = operation(history);
  // Stops here on an unexpected success, before error() is read.
  ASSERT_FALSE(result.has_value()) << sentence;
  EXPECT_EQ(result.error(), sentence);
  EXPECT_EQ(history.working_library, before) << sentence;
  EXPECT_EQ(history.undo_history.size(), snapshots) << sentence;
}

// Drops the value of a success, such as the new bank's identity, so that operations with different
// results fit the one signature expect_refused takes.
template <typename T>
std::expected<void, std::string> no_value(std::expected<T, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return {};
}

TEST(BankOperations, CreatingTakesTheCataloguesCuesFromTheBankFolder) {
  BankEditHistory history;
  const SpeechCueCatalogue catalogue = catalogue_of({"Hello.wav", "BYE.WAV"});
  const auto identity = create_bank_from_catalogue(history, "Mine", catalogue, "Voices1");
  ASSERT_TRUE(identity.has_value()) << identity.error();
  EXPECT_EQ(*identity, 1u);
  EXPECT_EQ(history.working_library.next_bank_identity, 2u);
  EXPECT_EQ(history.undo_history.size(), 1u);
  const SoundBank& bank = history.working_library.banks[0];
  ASSERT_EQ(bank.phrases.size(), 2u);
  // Phrases keep the catalogue's order and spelling, while the keys of originals and sources use
  // the file name in lower case. That is why "BYE.WAV" is looked up as "bye.wav" below, yet its
  // path keeps the capitals.
  EXPECT_EQ(bank.phrases[1], (BankPhrase{"Cue BYE.WAV", "BYE.WAV", "About BYE.WAV", SoundKind::Speech}));
  EXPECT_EQ(bank.originals.at({SoundKind::Speech, "hello.wav"}).normalised,
            "Data/Wav/Speech/Voices1/Hello.wav");
  EXPECT_EQ(std::get<GameFile>(bank.sources.at({SoundKind::Speech, "bye.wav"})).path.normalised,
            "Data/Wav/Speech/Voices1/BYE.WAV");
  // Compares the bytes behind the pointer: the bank keeps the cue list it was created from.
  EXPECT_EQ(*bank.catalogue, catalogue.source);

  // An empty folder name adds no path segment, so the sounds come straight from the Speech folder.
  ASSERT_TRUE(create_bank_from_catalogue(history, "Plain", catalogue, "").has_value());
  EXPECT_EQ(history.working_library.banks[1].originals.at({SoundKind::Speech, "hello.wav"}).normalised,
            "Data/Wav/Speech/Hello.wav");
  // A catalogue without cues is not an error; it gives a bank without phrases.
  ASSERT_TRUE(create_bank_from_catalogue(history, "Empty", catalogue_of({}), "").has_value());
  EXPECT_TRUE(history.working_library.banks[2].phrases.empty());
}

TEST(BankOperations, CreatingAndCopyingRefuseWithTheirSentences) {
  BankEditHistory history = history_with({"My voices"});
  const SpeechCueCatalogue hello = catalogue_of({"Hello.wav"});
  struct Case {
    std::string label;
    std::string sentence;
    std::function<std::expected<void, std::string>(BankEditHistory&)> operation;
  };
  // The folder is held to the one-folder rule as well: "a/b" as folder gets the sentence that a
  // bank name would get. The cases can share one history because a refusal leaves it as it was.
  const std::vector<Case> cases = {
      {"default", std::string(kDefaultBankNameReserved),
       [&](BankEditHistory& h) { return no_value(create_bank_from_catalogue(h, "default", hello, "")); }},
      {"DEFAULT", std::string(kDefaultBankNameReserved),
       [&](BankEditHistory& h) { return no_value(create_bank_from_catalogue(h, "DEFAULT", hello, "")); }},
      {"taken", std::string(kBankNameTaken),
       [&](BankEditHistory& h) { return no_value(create_bank_from_catalogue(h, "MY VOICES", hello, "")); }},
      {"bad folder", std::string(kOneBankName),
       [&](BankEditHistory& h) { return no_value(create_bank_from_catalogue(h, "New", hello, "a/b")); }},
      {"duplicate cues", std::string(kDuplicateCatalogueNames),
       [&](BankEditHistory& h) {
         return no_value(create_bank_from_catalogue(h, "New", catalogue_of({"Hello.wav", "HELLO.WAV"}), ""));
       }},
      {"copy of nothing", std::string(kChooseSoundBank),
       [&](BankEditHistory& h) { return no_value(copy_bank_as(h, 9, "New")); }},
      {"copy under a taken name", std::string(kBankNameTaken),
       [&](BankEditHistory& h) { return no_value(copy_bank_as(h, 1, "my voices")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    expect_refused(history, c.sentence, c.operation);
  }
  // The cases compare this sentence only with its own constant, so the length is what would reveal
  // a changed wording.
  EXPECT_EQ(kDuplicateCatalogueNames.size(), 50u);
}

TEST(BankOperations, SixtyFourBanksRefuseBothCreatingAndCopying) {
  std::vector<std::string> names;
  // One short of the limit of 64, so that creating and copying can each be shown to fill the last
  // place.
  for (int i = 0; i < 63; ++i) names.push_back("Bank " + std::to_string(i));
  BankEditHistory history = history_with(names);
  // Copying needs a history of its own, because the one free place in the first is used by the
  // creation below.
  BankEditHistory copy = history;
  ASSERT_TRUE(copy_bank_as(copy, 1, "Copy").has_value());
  ASSERT_TRUE(create_bank_from_catalogue(history, "Last", catalogue_of({}), "").has_value());
  ASSERT_EQ(history.working_library.banks.size(), 64u);
  // The two operations meet the same limit but answer with different sentences.
  expect_refused(history, kUserLibraryFull, [](BankEditHistory& h) {
    return no_value(create_bank_from_catalogue(h, "More", catalogue_of({}), ""));
  });
  expect_refused(history, kBankLibraryFull,
                 [](BankEditHistory& h) { return no_value(copy_bank_as(h, 1, "More")); });
}

TEST(BankOperations, ADeletedIdentityIsNeverGivenAgainButUndoingACreationGivesItBack) {
  BankEditHistory history = history_with({"A", "B", "C", "D", "E", "F", "G"});
  ASSERT_EQ(history.working_library.next_bank_identity, 8u);
  // Deletes the highest identity on purpose. A counter worked out as the highest remaining
  // identity plus one would give 7 again, but the stored counter stays at 8.
  ASSERT_TRUE(delete_bank(history, 7).has_value());
  EXPECT_EQ(history.working_library.next_bank_identity, 8u);
  EXPECT_EQ(copy_bank_as(history, 1, "Copy"), 8u);
  EXPECT_EQ(create_bank_from_catalogue(history, "New", catalogue_of({}), ""), 9u);
  // The counter belongs to the working library, so undo takes it back from 10 to 9 together with
  // the bank. The next creation therefore receives 9 a second time.
  undo_bank_edit(history);
  EXPECT_EQ(create_bank_from_catalogue(history, "Again", catalogue_of({}), ""), 9u);
  expect_refused(history, kChooseSoundBank, [](BankEditHistory& h) { return delete_bank(h, 7); });
}

TEST(BankOperations, ACopySharesItsSourcesBytes) {
  BankEditHistory history = history_with({"A"});
  ASSERT_TRUE(replace_phrase_with_user_wav(history, 1, 0, wav_of_size(100)).has_value());
  const auto copy = copy_bank_as(history, 1, "B");
  ASSERT_TRUE(copy.has_value());
  const auto& banks = history.working_library.banks;
  // Both sides are shared pointers, so equality means one buffer, not merely equal contents. The
  // catalogue below is compared in the same way.
  EXPECT_EQ(std::get<UserAudio>(banks[0].sources.begin()->second).bytes,
            std::get<UserAudio>(banks[1].sources.begin()->second).bytes);
  EXPECT_EQ(banks[0].catalogue, banks[1].catalogue);
  EXPECT_EQ(banks[1].name, "B");
  EXPECT_EQ(banks[1].identity, *copy);
}

TEST(BankOperations, OverwritingKeepsTheTargetsPlaceNameAndIdentity) {
  BankEditHistory history = history_with({"A"}, {"Hello.wav"});
  ASSERT_TRUE(
      create_bank_from_catalogue(history, "B", catalogue_of({"Other.wav", "More.wav"}), "").has_value());
  ASSERT_TRUE(create_bank_from_catalogue(history, "C", catalogue_of({}), "").has_value());
  // Copied by value, because it must still show the source bank as it was before the overwrite.
  const SoundBank a = history.working_library.banks[0];
  const BankLibrary before = history.working_library;
  // The source comes first and the target second: bank 2 takes the phrases, sources and catalogue
  // of bank 1.
  ASSERT_TRUE(overwrite_bank_with_copy(history, 1, 2).has_value());
  const SoundBank& b = history.working_library.banks[1];
  EXPECT_EQ(b.identity, 2u);
  EXPECT_EQ(b.name, "B");
  EXPECT_EQ(b.phrases, a.phrases);
  EXPECT_EQ(b.sources, a.sources);
  EXPECT_EQ(b.catalogue, a.catalogue);
  EXPECT_EQ(history.working_library.banks[0], a);
  // One undo brings back the whole library, so the overwrite was recorded as a single step.
  undo_bank_edit(history);
  EXPECT_EQ(history.working_library, before);
  expect_refused(history, kCopyOverItself,
                 [](BankEditHistory& h) { return overwrite_bank_with_copy(h, 1, 1); });
  // The sentence tells which side is missing: an unknown source asks for a sound bank, an unknown
  // target is reported as gone.
  expect_refused(history, kChooseSoundBank,
                 [](BankEditHistory& h) { return overwrite_bank_with_copy(h, 9, 1); });
  expect_refused(history, kTargetBankGone,
                 [](BankEditHistory& h) { return overwrite_bank_with_copy(h, 1, 9); });
  EXPECT_EQ(kCopyOverItself.size(), 71u);
}

TEST(BankOperations, EditingTheBanksTexts) {
  BankEditHistory history = history_with({"My voices", "Other"});
  // A bank may take its own name in another case, since the check for taken names leaves out the
  // bank being edited.
  ASSERT_TRUE(edit_bank_library(history, 1, "MY VOICES", 0, "Hi", "Greeting").has_value());
  EXPECT_EQ(history.working_library.banks[0].name, "MY VOICES");
  EXPECT_EQ(history.working_library.banks[0].phrases[0].display_name, "Hi");
  EXPECT_EQ(history.working_library.banks[0].phrases[0].description, "Greeting");
  // An index past the phrases renames the bank only.
  ASSERT_TRUE(edit_bank_library(history, 1, "Renamed", 1, "Ignored", "Ignored").has_value());
  EXPECT_EQ(history.working_library.banks[0].phrases[0].display_name, "Hi");
  // An edit that changes nothing succeeds but takes no snapshot, so undo never has a step without
  // effect from it.
  const std::size_t snapshots = history.undo_history.size();
  ASSERT_TRUE(edit_bank_library(history, 1, "Renamed", 0, "Hi", "Greeting").has_value());
  EXPECT_EQ(history.undo_history.size(), snapshots);

  expect_refused(history, kBankNameTaken,
                 [](BankEditHistory& h) { return edit_bank_library(h, 1, "OTHER", 0, "Hi", ""); });
  // Neither bank 9 nor phrase 5 exists, yet the answer is about the tab: the texts are checked
  // before the bank is looked up.
  expect_refused(history, kPhraseTextRefused,
                 [](BankEditHistory& h) { return edit_bank_library(h, 9, "Renamed", 5, "a\tb", ""); });
  // The description may have 4096 bytes; this one has one more.
  expect_refused(history, kPhraseTextRefused, [](BankEditHistory& h) {
    return edit_bank_library(h, 1, "Renamed", 0, "", std::string(4097, 'x'));
  });
  expect_refused(history, kChooseBank,
                 [](BankEditHistory& h) { return edit_bank_library(h, 9, "New", 0, "", ""); });
}

TEST(PhraseSounds, RemovingResettingAndRestoringTheSoundOfAPhrase) {
  BankEditHistory history;
  ASSERT_TRUE(create_bank_from_catalogue(history, "Mine", catalogue_of({"Hello.wav"}), "Pirate").has_value());
  const SoundKey key{SoundKind::Speech, "hello.wav"};
  // Looks the sound up anew at every call and returns a copy, so it shows the state after each
  // edit or undo.
  const auto source = [&] { return history.working_library.banks[0].sources.at(key); };
  const SoundSource imported = source();

  // Removing a sound keeps the phrase and only marks its source as Removed.
  ASSERT_TRUE(remove_phrase_sound(history, 1, 0).has_value());
  EXPECT_EQ(history.working_library.banks[0].phrases.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Removed>(source()));
  undo_bank_edit(history);
  EXPECT_EQ(source(), imported);

  ASSERT_TRUE(replace_phrase_with_user_wav(history, 1, 0, wav_of_size(46)).has_value());
  EXPECT_TRUE(std::holds_alternative<UserAudio>(source()));
  // Reset goes back to the path recorded when the bank was created, here the one in the Pirate
  // folder. Repeating it changes nothing, so the second call adds no snapshot.
  ASSERT_TRUE(reset_phrase_to_imported_sound(history, 1, 0).has_value());
  EXPECT_EQ(source(), imported);
  const std::size_t snapshots = history.undo_history.size();
  ASSERT_TRUE(reset_phrase_to_imported_sound(history, 1, 0).has_value());
  EXPECT_EQ(history.undo_history.size(), snapshots);

  // The default sound is the file of the same name directly in the Speech folder, without the
  // bank's own folder. It differs from the imported one only because this bank was created with a
  // folder.
  ASSERT_TRUE(restore_default_phrase_sound(history, 1, 0).has_value());
  EXPECT_EQ(std::get<GameFile>(source()).path.normalised, "Data/Wav/Speech/Hello.wav");
  EXPECT_NE(source(), imported);

  BankEditHistory no_original = history;
  // With no recorded original, reset has nothing to go back to and must refuse. This is done on a
  // copy because the cases below still use the full history.
  no_original.working_library.banks[0].originals.clear();
  expect_refused(no_original, kOriginalUnavailable,
                 [](BankEditHistory& h) { return reset_phrase_to_imported_sound(h, 1, 0); });
  // The three operations share a signature and the same two lookups. Index 1 is the first past the
  // bank's single phrase, and bank 2 does not exist.
  for (const auto& operation : std::vector<
           std::function<std::expected<void, std::string>(BankEditHistory&, std::uint64_t, std::uint64_t)>>{
           remove_phrase_sound, reset_phrase_to_imported_sound, restore_default_phrase_sound}) {
    expect_refused(history, kChoosePhrase, [&](BankEditHistory& h) { return operation(h, 1, 1); });
    expect_refused(history, kChooseBank, [&](BankEditHistory& h) { return operation(h, 2, 0); });
  }
}

TEST(PhraseSounds, AReplacementCountsOnlyTheDifferenceAgainstTheLibrarysUserAudio) {
  BankEditHistory history = history_with({"Mine"}, {"a.wav", "b.wav", "c.wav", "d.wav"});
  // The three files add up to 10 + 10 + 11 = 31 MiB, and each stays under the 16 MiB allowed for
  // one WAV, so only the library's total can refuse the next one.
  ASSERT_TRUE(replace_phrase_with_user_wav(history, 1, 0, wav_of_size(10 * kOpMiB)).has_value());
  ASSERT_TRUE(replace_phrase_with_user_wav(history, 1, 1, wav_of_size(10 * kOpMiB)).has_value());
  ASSERT_TRUE(replace_phrase_with_user_wav(history, 1, 2, wav_of_size(11 * kOpMiB)).has_value());
  // 31 MiB of user audio: 10 MiB replaced by 10.2 MiB fits, the same 10.2 MiB beside it does not.
  const auto bigger =
      std::make_shared<const std::vector<std::uint8_t>>(wav_of_size(10 * kOpMiB + 200 * 1024));
  expect_refused(history, kUserAudioTooLarge,
                 [&](BankEditHistory& h) { return replace_phrase_with_user_wav(h, 1, 3, bigger); });
  // The total becomes 31 - 10 + 10.2 = 31.2 MiB. Counting the new file without taking off the old
  // one would give 41.2 MiB, the total refused above.
  EXPECT_TRUE(replace_phrase_with_user_wav(history, 1, 0, bigger).has_value());
  // Compares pointers: the bank holds the caller's buffer and has made no copy of it.
  EXPECT_EQ(
      std::get<UserAudio>(history.working_library.banks[0].sources.at({SoundKind::Speech, "a.wav"})).bytes,
      bigger);
  EXPECT_EQ(kUserAudioTooLarge.size(), 82u);
}

TEST(PhraseSounds, AWavThatTheUserWavCheckRefusesIsNotTaken) {
  BankEditHistory history = history_with({"Mine"});
  std::vector<std::uint8_t> wav = wav_of_size(46);
  // Byte 4 is the lowest byte of the RIFF size, which must be the file length less 8. For 46 bytes
  // that is 38, so 37 declares a file one byte shorter than it is.
  wav[4] = 37;
  expect_refused(history, "The WAV length is truncated or has trailing bytes.",
                 [&](BankEditHistory& h) { return replace_phrase_with_user_wav(h, 1, 0, wav); });
  expect_refused(history, kChoosePhrase,
                 [&](BankEditHistory& h) { return replace_phrase_with_user_wav(h, 1, 1, wav_of_size(46)); });
}

TEST(PhraseSounds, AddingEffects) {
  BankEditHistory history = history_with({"Mine"}, {"Boom.wav"});
  // The bank already has a speech phrase with this file name. Both can exist because the sound
  // kind is part of the key.
  ASSERT_TRUE(add_effect_sound(history, 1, "Boom.wav", "Boom.wav").has_value());
  const SoundBank& bank = history.working_library.banks[0];
  ASSERT_EQ(bank.phrases.size(), 2u);
  EXPECT_EQ(bank.phrases[1], (BankPhrase{"Boom.wav", "Boom.wav", "", SoundKind::Effects}));
  EXPECT_EQ(bank.originals.at({SoundKind::Effects, "boom.wav"}).normalised, "Data/Wav/Effects/Boom.wav");
  // Within one kind, names are compared without regard to case.
  expect_refused(history, kEffectExists,
                 [](BankEditHistory& h) { return add_effect_sound(h, 1, "BOOM.WAV", "x"); });
  expect_refused(history, kOneWavFileName,
                 [](BankEditHistory& h) { return add_effect_sound(h, 1, "a/b.wav", "x"); });
  expect_refused(history, kPhraseTextRefused,
                 [](BankEditHistory& h) { return add_effect_sound(h, 1, "New.wav", std::string(256, 'x')); });
  expect_refused(history, kChooseBank,
                 [](BankEditHistory& h) { return add_effect_sound(h, 2, "New.wav", "New"); });

  // Adds 253 effects to the speech phrase and the first effect, which makes 255 phrases. The 256th
  // is then accepted and the 257th refused.
  for (int i = 2; i < 255; ++i) {
    std::string name = "e";
    name += std::to_string(i);
    name += ".wav";
    ASSERT_TRUE(add_effect_sound(history, 1, name, "E"));
  }
  ASSERT_EQ(history.working_library.banks[0].phrases.size(), 255u);
  ASSERT_TRUE(add_effect_sound(history, 1, "last.wav", "Last").has_value());
  expect_refused(history, kTooManyPhrases,
                 [](BankEditHistory& h) { return add_effect_sound(h, 1, "more.wav", "x"); });
}

}  // namespace
}  // namespace zk::bank_library
