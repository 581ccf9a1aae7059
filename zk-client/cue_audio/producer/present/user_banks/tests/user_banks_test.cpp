// Cue preparation's view of the user banks over a library made by the bank operations and a game
// folder written by the test kit.
#include "zk/cue_user_banks/user_banks.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace zk::cue_user_banks {
namespace {

using cue_present::CueCategory;

// Goes back to the start first, because opening the source may have moved the reader. It then
// appends what each read really returned: 10,000 bytes could arrive as 4,096, 4,096 and 1,808. A
// failed read ends the loop early, and the shorter result fails the caller's comparison.
std::vector<std::uint8_t> all_bytes(audio_store::AudioSource& source) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(source.reader->seek(audio_store::SeekOrigin::Start, 0).has_value());
  std::vector<std::uint8_t> chunk(4096);
  while (true) {
    const auto read = source.reader->read(chunk);
    if (!read || *read == 0) break;
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*read));
  }
  return out;
}

// Sets up two banks: bank 1 made from the Pirate catalogue, and a copy whose first phrase is the
// user's WAV and whose second is removed.
class UserBanksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.add_file("Data/Wav/Speech/Pirate/Hello.wav", game_wav);
    store = std::make_shared<const assets::AssetStore>(
        assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());
    // The order matters, since the edits below name phrases by position: 0 is Hello and 1 is Bye.
    // No Bye.wav is written to the folder.
    const std::vector<testkit::CueContent> cues = {{"Hello", "Hello.wav", ""}, {"Bye", "Bye.wav", ""}};
    const auto catalogue = bank_library::read_speech_cue_catalogue(testkit::write_cue_list(cues)).value();
    ASSERT_TRUE(bank_library::create_bank_from_catalogue(history, "Pirate voices", catalogue, "Pirate"));
    // The bank created just before has id 1; the copy's id is kept for making its token.
    copy = bank_library::copy_bank_as(history, 1, "Copy").value();
    ASSERT_TRUE(bank_library::replace_phrase_with_user_wav(history, copy, 0, user_wav).has_value());
    ASSERT_TRUE(bank_library::remove_phrase_sound(history, copy, 1).has_value());
    // Taken after the edits, as a copy of the working library: a later change to the history would
    // not reach banks.
    banks = user_bank_library(std::make_shared<const bank_library::BankLibrary>(history.working_library));
  }

  testkit::GameFolder folder;
  // The two tones differ in rate, length and pitch, so comparing bytes shows without doubt which
  // one was opened.
  std::vector<std::uint8_t> game_wav = testkit::write_tone_wav(1, 11'025, 1'000, 440.0, 0.5F);
  std::vector<std::uint8_t> user_wav = testkit::write_tone_wav(1, 22'050, 2'205, 660.0, 0.4F);
  std::shared_ptr<const assets::AssetStore> store;
  bank_library::BankEditHistory history;
  std::uint64_t copy = 0;
  std::shared_ptr<const cue_present::UserBankLibrary> banks;
};

// The phrase is found whatever its letter case, and the source covers the whole WAV file with its
// header, not just the samples.
TEST_F(UserBanksTest, ACopiedBanksReplacedPhrasePlaysTheUserWavsBytes) {
  auto source = banks->prepare_cue_source(*store, CueCategory::Speech, bank_library::user_bank_token(copy),
                                          "HELLO.wav");
  ASSERT_TRUE(source.has_value()) << source.error();
  ASSERT_TRUE(source->has_value());
  EXPECT_EQ((*source)->length, user_wav.size());
  EXPECT_EQ(all_bytes(**source), user_wav);
}

// The copy's Hello was replaced, yet bank 1 still gives the game file: editing a copy leaves its
// source bank alone.
TEST_F(UserBanksTest, TheSourceBankPlaysItsGameFile) {
  auto source =
      banks->prepare_cue_source(*store, CueCategory::Speech, bank_library::user_bank_token(1), "hello.wav");
  ASSERT_TRUE(source.has_value()) << source.error();
  ASSERT_TRUE(source->has_value());
  EXPECT_EQ(all_bytes(**source), game_wav);
}

TEST_F(UserBanksTest, RemovedPhrasesAreRefusedAndWhatTheLibraryLacksIsLeftToTheGameData) {
  const std::string token = bank_library::user_bank_token(copy);
  const auto removed = banks->prepare_cue_source(*store, CueCategory::Speech, token, "Bye.wav");
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error(), "The selected bank Copy has removed Bye.wav; assignment retained.");
  EXPECT_EQ(banks->prepare_cue_source(*store, CueCategory::Speech, token, "a/b.wav").error(),
            "A phrase needs one safe WAV filename.");
  // Four ways to be absent, none of them an error: a phrase the bank lacks, a speech phrase asked
  // for as an effect, a game folder name that is not a user bank's token, and a token for a bank
  // that does not exist.
  for (const auto& [bank, sound, category] : std::vector<std::tuple<std::string, std::string, CueCategory>>{
           {token, "Other.wav", CueCategory::Speech},
           {token, "Hello.wav", CueCategory::Effects},
           {"Pirate", "Hello.wav", CueCategory::Speech},
           {bank_library::user_bank_token(99), "Hello.wav", CueCategory::Speech}}) {
    const auto none = banks->prepare_cue_source(*store, category, bank, sound);
    ASSERT_TRUE(none.has_value()) << bank << " " << sound << ": " << none.error();
    EXPECT_FALSE(none->has_value()) << bank << " " << sound;
  }
  EXPECT_EQ(user_bank_library(nullptr), nullptr);
}

}  // namespace
}  // namespace zk::cue_user_banks
