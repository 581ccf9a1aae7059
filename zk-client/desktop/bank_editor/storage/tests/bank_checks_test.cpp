/*
 * Turns cue file names and bank folders into sound paths, and lists the bank folders found in a
 * set of such paths. The inputs are plain strings and path lists, so no game data or files on disk
 * are needed. Refusals are compared with the shared message constants where the reason matters,
 * and otherwise just for being refused.
 */
#include "zk/bank_editor_storage/bank_checks.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zk::bank_editor_storage {
namespace {

TEST(ResolveBankSoundPath, CueFileNames) {
  struct Case {
    std::string_view file;
    bool ok;
  };
  // The ending matches in upper and lower case, but a folder in the name or a space after the
  // ending is refused.
  const Case cases[] = {{"Hello.wav", true},   {"HELLO.WAV", true},  {"a/b.wav", false},
                        {"Hello.WAV ", false}, {"Hello.mp3", false}, {"", false}};
  for (const Case& c : cases) {
    const auto result = resolve_bank_sound_path(SpeechCue{"", std::string(c.file), ""}, "");
    EXPECT_EQ(result.has_value(), c.ok) << c.file;
    if (!result) {
      EXPECT_EQ(result.error(), kSingleWavCue);
    }
  }
}

TEST(ResolveBankSoundPath, BankFolderPaths) {
  const SpeechCue cue{"Hello", "HELLO.WAV", ""};
  const auto direct = resolve_bank_sound_path(cue, "");
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->speech_path, "Data/Wav/Speech/HELLO.WAV");
  EXPECT_FALSE(direct->bank_path);

  const auto in_bank = resolve_bank_sound_path(cue, "English");
  ASSERT_TRUE(in_bank);
  // The bank path is given beside the plain speech path, not instead of it.
  EXPECT_EQ(in_bank->bank_path, "Data/Wav/Speech/English/HELLO.WAV");
  EXPECT_EQ(in_bank->speech_path, "Data/Wav/Speech/HELLO.WAV");

  const auto two = resolve_bank_sound_path(cue, "English/Extra");
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error(), kOneBankFolder);
  EXPECT_FALSE(resolve_bank_sound_path(cue, ".."));
  EXPECT_FALSE(resolve_bank_sound_path(cue, "/abs"));
}

TEST(ListOriginalSpeechBanks, FoldersDirectlyBelowTheSpeechFolder) {
  // "Deep" holds its sound one level too far down, "Notes" has no WAV file, and "CON" is a
  // reserved device name on Windows. The two English paths differ in the case of their prefix yet
  // give one entry, and "Apple" comes last here but is sorted ahead of "English".
  const std::vector<std::string> paths{"Data/Wav/Speech/English/Hello.wav", "data/wav/speech/English/Bye.WAV",
                                       "Data/Wav/Speech/Posh/Hi.wav",       "Data/Wav/Speech/Hello.wav",
                                       "Data/Wav/Speech/Deep/Er/Hi.wav",    "Data/Wav/Speech/Notes/read.txt",
                                       "Data/Wav/Effects/Boom.wav",         "Data/Wav/Speech/CON/Hi.wav",
                                       "Data/Wav/Speech/Apple/A.wav"};
  EXPECT_EQ(list_original_speech_banks(paths), (std::vector<std::string>{"", "Apple", "English", "Posh"}));
  EXPECT_TRUE(list_original_speech_banks({}).empty());
}

}  // namespace
}  // namespace zk::bank_editor_storage
