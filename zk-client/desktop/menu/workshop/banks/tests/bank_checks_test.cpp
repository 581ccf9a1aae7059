/*
 * Checks the size arithmetic, the name rules and the path rules of the bank checks against small
 * banks built in memory, with no files involved. The size tests spell out their sums term by term,
 * so a change of the file layout shows which part moved. The tests of retained size pass one set
 * of counted buffers through several calls, so the order of those calls matters. The name and path
 * tests mostly run tables of cases and compare the exact refusal where one message is expected.
 */
#include "zk/workshop_banks/bank_checks.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zk::workshop_banks {
namespace {

using bank_editor::BankSample;
using bank_editor::OriginalSoundRef;
using bank_editor::SharedBytes;
using bank_editor::UserBank;

// The retained names are an empty text in a buffer of its own, so they add no bytes and two banks
// do not share them by accident.
UserBank named_bank(std::uint64_t id, std::string name) {
  UserBank bank;
  bank.id = id;
  bank.name = std::move(name);
  bank.retained_names = std::make_shared<const std::string>();
  return bank;
}

TEST(BankLibraryFileSize, EmptyListAndOneEmptySample) {
  // Even without banks the header and checksum remain.
  EXPECT_EQ(bank_library_file_size({}), 30u);
  UserBank bank = named_bank(1, "");
  bank.samples.push_back(BankSample{});
  const std::vector<UserBank> banks{bank};
  // 30 for the file, 18 for the bank and 18 for the sample; all the texts are empty.
  EXPECT_EQ(bank_library_file_size(banks), 66u);
}

TEST(BankLibraryFileSize, CountsTextsReferencesAndSoundData) {
  UserBank bank = named_bank(1, "Mine");                                             // 18 + 4
  bank.retained_names = std::make_shared<const std::string>("ab");                   // + 2
  // The texts are display name, sound name and description. The capitals in "Hello.WAV" make the
  // lookups below depend on the lower-case key.
  bank.samples.push_back(BankSample{"Hi", "Hello.WAV", "greet", 0});                 // 18 + 9 + 2 + 5
  bank.samples.push_back(BankSample{"", "Bye.wav", "", 0});                          // 18 + 7
  bank.original_refs[{0, "hello.wav"}] = OriginalSoundRef{"Speech/Hello.wav", "x"};  // + 16
  // Only "abc" is counted, with its 4-byte length; the second text never reaches the file.
  bank.sounds[{0, "hello.wav"}] = OriginalSoundRef{"abc", "ignored"};                // + 4 + 3
  bank.sounds[{0, "bye.wav"}] = std::monostate{};                                    // + 0
  const std::vector<UserBank> banks{bank};
  // 136 in all: 24 for the bank, 34 for the first sample with 16 for its original path and 7 for
  // its sound, and 25 for the second sample.
  EXPECT_EQ(bank_library_file_size(banks), 30u + 24 + 34 + 16 + 7 + 25);
}

TEST(BankRetainedSize, SharedWavCountsTwiceInTheFileAndOnceInMemory) {
  const SharedBytes wav = std::make_shared<const std::vector<std::uint8_t>>(1000, 7);
  UserBank a = named_bank(1, "A");
  a.samples.push_back(BankSample{"", "x.wav", "", 0});
  a.sounds[{0, "x.wav"}] = wav;
  // Copying the bank copies the pointer to the WAV, so both banks share one buffer. The new
  // retained names below leave the WAV as the only thing shared.
  UserBank b = a;
  b.id = 2;
  b.name = "B";
  b.retained_names = std::make_shared<const std::string>();
  const std::vector<UserBank> banks{a, b};

  // Comes to 1046: the bank with its one-letter name is 19, the sample with "x.wav" is 23, and the
  // sound is 4 + 1000.
  const std::uint64_t per_bank = 18 + 1 + 18 + 5 + 4 + 1000;
  EXPECT_EQ(bank_library_file_size(banks), 30 + 2 * per_bank);

  std::unordered_set<const void*> counted;
  // Starts with an empty set and a total of 0, so the result is this snapshot alone: 30 + 92 +
  // 1000 + 10 = 1132.
  const std::uint64_t first = bank_snapshot_retained_size(counted, 0, banks);
  // The WAV once, plus each bank's sound key name ("x.wav").
  EXPECT_EQ(first, 30 + 2 * (per_bank - 1000) + 1000 + 2 * 5);
  // A second snapshot sharing the same buffers adds nothing for them.
  const std::uint64_t second = bank_snapshot_retained_size(counted, first, banks);
  // The set already holds the WAV's address, so the difference is 30 + 92 + 10 = 132.
  EXPECT_EQ(second - first, 30 + 2 * (per_bank - 1000) + 2 * 5);
  // Equal bytes in another buffer count again.
  UserBank c = a;
  // The same length and content as before but at a new address, which the set has not seen.
  c.sounds[{0, "x.wav"}] = std::make_shared<const std::vector<std::uint8_t>>(1000, 7);
  const std::vector<UserBank> copy{c};
  EXPECT_EQ(bank_snapshot_retained_size(counted, 0, copy), 30 + (per_bank - 1000) + 1000 + 5);
  // An empty list adds just the file frame to the total passed in: 5 + 30.
  EXPECT_EQ(bank_snapshot_retained_size(counted, 5, {}), 35u);
}

TEST(BankLibraryFileSize, SaturatesInsteadOfWrapping) {
  std::unordered_set<const void*> counted;
  // Adding 30 to a total 3 below the limit would wrap to a small number, so the result has to stay
  // at the limit.
  EXPECT_EQ(bank_snapshot_retained_size(counted, UINT64_MAX - 3, {}), UINT64_MAX);
}

TEST(ValidateBankEntry, Cases) {
  const std::vector<UserBank> banks{named_bank(1, "My voices"), named_bank(2, "Other")};
  struct Case {
    std::string_view name;
    bool existing;
    std::uint64_t id;
    std::string_view error;  // empty: accepted
  };
  // The rows with "MY VOICES" differ only in whose name it is: a new bank and bank 2 are refused,
  // while bank 1 may have its own name in another case.
  const Case cases[] = {
      {"default", false, 0, kDefaultBankNameReserved},
      {"DeFaUlT", false, 0, kDefaultBankNameReserved},
      {"MY VOICES", false, 0, kBankNameTaken},
      {"MY VOICES", true, 2, kBankNameTaken},
      {"MY VOICES", true, 1, ""},
      {"New", false, 0, ""},
      {"a/b", false, 0, bank_editor::kBankNameRefusal},
  };
  for (const Case& c : cases) {
    const auto result = validate_bank_entry(banks, c.name, c.existing, c.id);
    if (c.error.empty()) {
      EXPECT_TRUE(result) << c.name;
    } else {
      // Stops the test here on an unexpected success, because the next line reads the error.
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.error) << c.name;
    }
  }
}

TEST(ResolveBankSoundPath, CueFileNames) {
  struct Case {
    std::string_view file;
    bool ok;
  };
  // The name with a blank at its end fails because its last four characters are "WAV " and not the
  // extension.
  const Case cases[] = {{"Hello.wav", true},   {"HELLO.WAV", true},  {"a/b.wav", false},
                        {"Hello.WAV ", false}, {"Hello.mp3", false}, {"", false}};
  for (const Case& c : cases) {
    // The empty bank leaves the folder out, so the file name alone decides the result.
    const auto result = resolve_bank_sound_path(SpeechCue{"", std::string(c.file), ""}, "");
    EXPECT_EQ(result.has_value(), c.ok) << c.file;
    if (!result) EXPECT_EQ(result.error(), kSingleWavCue);
  }
}

TEST(ResolveBankSoundPath, BankFolderPaths) {
  const SpeechCue cue{"Hello", "HELLO.WAV", ""};
  const auto direct = resolve_bank_sound_path(cue, "");
  ASSERT_TRUE(direct);
  // The cue's capitals stay in the path; case is ignored when the extension is tested but not
  // changed.
  EXPECT_EQ(direct->speech_path, "Data/Wav/Speech/HELLO.WAV");
  EXPECT_FALSE(direct->bank_path);

  const auto in_bank = resolve_bank_sound_path(cue, "English");
  ASSERT_TRUE(in_bank);
  EXPECT_EQ(in_bank->bank_path, "Data/Wav/Speech/English/HELLO.WAV");
  // The path directly in the speech folder is given along with the one in the bank folder.
  EXPECT_EQ(in_bank->speech_path, "Data/Wav/Speech/HELLO.WAV");

  const auto two = resolve_bank_sound_path(cue, "English/Extra");
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error(), kOneBankFolder);
  // For these two names only the refusal is checked, not which of the rules gives it.
  EXPECT_FALSE(resolve_bank_sound_path(cue, ".."));
  EXPECT_FALSE(resolve_bank_sound_path(cue, "/abs"));
}

TEST(ListOriginalSpeechBanks, FoldersDirectlyBelowTheSpeechFolder) {
  // The two English paths differ in the case of their fixed folders and still give one bank. The
  // others try a nested folder, a file that is no WAV, a folder beside the speech folder, and a
  // folder name that the naming rule refuses.
  const std::vector<std::string> paths{"Data/Wav/Speech/English/Hello.wav", "data/wav/speech/English/Bye.WAV",
                                       "Data/Wav/Speech/Posh/Hi.wav",       "Data/Wav/Speech/Hello.wav",
                                       "Data/Wav/Speech/Deep/Er/Hi.wav",    "Data/Wav/Speech/Notes/read.txt",
                                       "Data/Wav/Effects/Boom.wav",         "Data/Wav/Speech/CON/Hi.wav",
                                       "Data/Wav/Speech/Apple/A.wav"};
  // The empty name comes from the WAV directly in the speech folder. The rest is sorted, so
  // "Apple" comes before "English" although its path is last in the input.
  EXPECT_EQ(list_original_speech_banks(paths), (std::vector<std::string>{"", "Apple", "English", "Posh"}));
  EXPECT_TRUE(list_original_speech_banks({}).empty());
}

}  // namespace
}  // namespace zk::workshop_banks
