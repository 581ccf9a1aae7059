// The samples list's rows: sorted by name with equal names in phrase order, the sizes of user
// sounds and of the game data's files, removed and unknown sounds without a size, and the size and
// description texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/bank_frontend/bank_sample_rows.h"
#include "zk/bank_library/bank_library.h"
#include "zk/testkit/game_folder.h"

namespace zk::bank_frontend {
namespace {

using bank_library::BankPhrase;
using bank_library::SoundKind;

// Makes a shared buffer of the given length filled with one value. The tests look at the length
// alone, which becomes the row's size.
bank_library::SharedBytes bytes_of(std::size_t count) {
  return std::make_shared<const std::vector<std::uint8_t>>(count, std::uint8_t{7});
}

// Phrases "Yes" (user sound of 1,536 bytes), "Alas" (the game's Alas.wav), "Fire" (removed), "Yes"
// again (user sound of 1,537 bytes), "Boom" (no sound state).
bank_library::SoundBank sample_bank() {
  bank_library::SoundBank bank;
  bank.identity = 3;
  bank.name = "Voices 2";
  // The two phrases called "Yes" differ in their file names. Their sounds must stay apart, as the
  // rows expect 1,536 bytes for one and 1,537 for the other.
  bank.phrases = {BankPhrase{"Yes", "Yes.wav", "", SoundKind::Speech},
                  BankPhrase{"Alas", "Alas.wav", "", SoundKind::Speech},
                  BankPhrase{"Fire", "Fire.wav", "", SoundKind::Speech},
                  BankPhrase{"Yes", "Yes2.wav", "", SoundKind::Speech},
                  BankPhrase{"Boom", "Boom.wav", "", SoundKind::Effects}};
  bank.sources[bank_library::phrase_sound_key(bank.phrases[0])] = bank_library::UserAudio{bytes_of(1'536)};
  bank.sources[bank_library::phrase_sound_key(bank.phrases[1])] =
      bank_library::GameFile{*assets::normalize_asset_path("Data/Wav/Speech/Alas.wav")};
  bank.sources[bank_library::phrase_sound_key(bank.phrases[2])] = bank_library::Removed{};
  // Phrase 4 gets no entry after this, which makes it the case of a phrase without a sound state.
  bank.sources[bank_library::phrase_sound_key(bank.phrases[3])] = bank_library::UserAudio{bytes_of(1'537)};
  return bank;
}

TEST(BankSampleRows, RowsAreSortedByNameWithTheirSoundsSizes) {
  testkit::GameFolder folder;
  // The path matches the one in the bank's GameFile. The bank holds no size for it, so the 2,048
  // in the expected row has to come from the indexed folder.
  folder.add_file("Data/Wav/Speech/Alas.wav", std::vector<std::uint8_t>(2'048, 1));
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  const bank_library::SoundBank bank = sample_bank();
  // Sorting gives the phrase order 1, 4, 2, 0, 3. Each row carries its phrase_index because its
  // position no longer leads back to the phrase.
  const std::vector<BankSampleRow> rows = bank_sample_rows(&bank, &*store);
  const std::vector<BankSampleRow> expected{
      {.label = "Alas", .size = 2'048, .phrase_index = 1, .user_sound = false},
      {.label = "Boom", .size = std::nullopt, .phrase_index = 4, .user_sound = false},
      {.label = "Fire", .size = std::nullopt, .phrase_index = 2, .user_sound = false},
      {.label = "Yes", .size = 1'536, .phrase_index = 0, .user_sound = true},
      {.label = "Yes", .size = 1'537, .phrase_index = 3, .user_sound = true},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(bank_sample_description(rows[0]), "Default sound, 2k");
  // A phrase without a sound state and a removed one read the same; both are rows without a size.
  EXPECT_EQ(bank_sample_description(rows[1]), "Default sound, file unavailable");
  EXPECT_EQ(bank_sample_description(rows[2]), "Default sound, file unavailable");
  // 1,536 bytes are 1 KiB and exactly 512 more, which rounds down to 1k; the single extra byte of
  // the next row makes it 2k.
  EXPECT_EQ(bank_sample_description(rows[3]), "User sound, 1k");
  EXPECT_EQ(bank_sample_description(rows[4]), "User sound, 2k");
}

TEST(BankSampleRows, WithoutGameDataOrABankTheSizesAndRowsAreMissing) {
  const bank_library::SoundBank bank = sample_bank();
  // A null store is allowed and drops no rows. Row 3 keeps its size because a user sound's bytes
  // are in the bank itself.
  const std::vector<BankSampleRow> rows = bank_sample_rows(&bank, nullptr);
  ASSERT_EQ(rows.size(), 5U);
  EXPECT_FALSE(rows[0].size.has_value()) << "the game file's size needs the game data";
  EXPECT_EQ(rows[3].size, 1'536U);
  EXPECT_TRUE(bank_sample_rows(nullptr, nullptr).empty());
  // A game file the folder does not hold.
  testkit::GameFolder folder;
  // Here the store exists but lacks Alas.wav, a different path from having no store; the row must
  // again come without a size.
  folder.add_file("Data/Wav/Speech/Other.wav", std::vector<std::uint8_t>(10, 1));
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  EXPECT_FALSE(bank_sample_rows(&bank, &*store)[0].size.has_value());
}

TEST(BankSampleSizeText, RemaindersOfMoreThanHalfAKibRoundUp) {
  struct Case {
    std::uint64_t bytes;
    std::string_view text;
  };
  // The pairs sit on both sides of the limit: 512 gives 0k and 513 gives 1k, then 1,536 gives 1k
  // and 1,537 gives 2k. A sound that is not empty can therefore read 0k.
  for (const Case& c : {Case{0, "0k"}, Case{512, "0k"}, Case{513, "1k"}, Case{1'024, "1k"}, Case{1'536, "1k"},
                        Case{1'537, "2k"}, Case{12 * 1'024, "12k"}})
    EXPECT_EQ(bank_sample_size_text(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace zk::bank_frontend
