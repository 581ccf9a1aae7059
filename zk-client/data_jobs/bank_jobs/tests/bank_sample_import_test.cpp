// The bank sample import on WAV folders made by our own writers: the accepted file, the path and
// name refusals, the user WAV check and cancellation.
#include "zk/bank_jobs/bank_sample_import.h"

#include <gtest/gtest.h>

#include "data_job_test_support.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace zk::bank_jobs {
namespace {

using data_source::test_support::failure;
using data_source::test_support::store_of;

// Calls the two bank jobs and the WAV check directly on files written into a testkit folder,
// without a worker. The job tests fill a folder, take a store from it and look at the returned
// message: the alternative it holds, its path and bytes, or its failure text. Where the wording is
// not fixed, a test only asks that the text differs from "<not a failure>".
TEST(BankSampleImport, AnUpperCaseWavIsImportedWhole) {
  testkit::GameFolder folder;
  // Over two read chunks.
  const std::vector<std::uint8_t> tone = testkit::write_tone_wav(1, 22050, 40000, 440.0, 0.5F);
  folder.add_file("Voices/HELLO.WAV", tone);
  const auto message = run_bank_sample_import_job({"Voices\\HELLO.WAV", store_of(folder)}, {});
  ASSERT_TRUE(std::holds_alternative<data_source::BankSampleImported>(message)) << failure(message);
  const auto& imported = std::get<data_source::BankSampleImported>(message);
  EXPECT_EQ(imported.path, "Voices/HELLO.WAV");
  EXPECT_EQ(imported.bytes, tone);
}

// Covers the refusals that depend on the name alone, then a cancelled job. The folder does hold
// Voices/a.wav, so a good file stands beside the refused names.
TEST(BankSampleImport, PathsAndNamesAreCheckedBeforeAnythingIsRead) {
  testkit::GameFolder folder;
  folder.add_file("Voices/a.wave", testkit::write_tone_wav(1, 8000, 100, 440.0, 0.5F));
  folder.add_file("Voices/a.wav", testkit::write_tone_wav(1, 8000, 100, 440.0, 0.5F));
  const auto store = store_of(folder);
  EXPECT_EQ(failure(run_bank_sample_import_job({"Voices/a.wave", store}, {})), "Choose a user PCM WAV file.");
  // Climbing, rooted, doubled-separator and dot-component paths, and a name of 260 characters. All
  // end in .wav, so the extension alone would not refuse them.
  for (const std::string& unsafe :
       {std::string("../a.wav"), std::string("/Voices/a.wav"), std::string("Voices//a.wav"),
        std::string("Voices/./a.wav"), std::string(256, 'a') + ".wav"}) {
    const std::string text = failure(run_bank_sample_import_job({unsafe, store}, {}));
    EXPECT_NE(text, "<not a failure>") << unsafe;
  }
  data_source::DataJobContext cancelled;
  // Set before the job starts, so its first check answers. The path is good and the file exists,
  // which leaves the flag as the only cause of the failure.
  cancelled.cancel->store(true);
  EXPECT_EQ(failure(run_bank_sample_import_job({"Voices/a.wav", store}, cancelled)),
            data_source::kLoadingCancelled);
}

// Begins with a file that passes, then alters it or writes others that break one rule, and ends on
// the exact length limit.
TEST(UserWav, TheChecksOfTheFile) {
  const std::vector<std::uint8_t> good = testkit::write_tone_wav(2, 44100, 100, 440.0, 0.5F);
  EXPECT_TRUE(check_user_wav(good));
  std::vector<std::uint8_t> short_riff = good;
  // One byte more than the RIFF size accounts for, so the file is refused before its chunks are
  // walked.
  short_riff.push_back(0);
  EXPECT_FALSE(check_user_wav(short_riff));
  // One byte under the 44-byte minimum.
  EXPECT_FALSE(check_user_wav(std::vector<std::uint8_t>(43, 0)));
  std::vector<std::uint8_t> not_wave = good;
  // Offset 8 holds the first letter of the WAVE tag.
  not_wave[8] = 'X';
  EXPECT_FALSE(check_user_wav(not_wave));
  // No frames means no sample data, which is refused even when the rest of the header is in order.
  EXPECT_FALSE(check_user_wav(testkit::write_tone_wav(1, 8000, 0, 440.0, 0.5F)));
  // Two minutes and one frame at 1 kHz is too long.
  EXPECT_FALSE(check_user_wav(testkit::write_tone_wav(1, 1000, 120'001, 50.0, 0.5F)));
  // The limit is inclusive: 120,000 frames at 1,000 per second last exactly 120 seconds.
  EXPECT_TRUE(check_user_wav(testkit::write_tone_wav(1, 1000, 120'000, 50.0, 0.5F)));
}

}  // namespace
}  // namespace zk::bank_jobs

namespace zk::bank_jobs {
namespace {

// The plain read hands back whatever the file holds, so an empty file and a text file succeed
// here. The later lines cover its failures.
TEST(BankSoundRead, TheFileIsReadWholeAndUncheckedUnderItsNormalisedPath) {
  testkit::GameFolder folder;
  const std::vector<std::uint8_t> tone = testkit::write_tone_wav(1, 22050, 40000, 440.0, 0.5F);
  folder.add_file("Data/Wav/Speech/Hello.wav", tone);
  folder.add_file("Data/Wav/Speech/Empty.wav", std::vector<std::uint8_t>{});
  folder.add_file("Data/Wav/Speech/Note.txt", "not a sound");
  const auto store = store_of(folder);
  struct Case {
    std::string path;
    std::vector<std::uint8_t> bytes;
  };
  for (const Case& c :
       {Case{"Data\\Wav\\Speech\\Hello.wav", tone}, Case{"Data/Wav/Speech/Empty.wav", {}},
        Case{"Data/Wav/Speech/Note.txt", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'}}}) {
    const auto message = run_bank_sound_read_job({c.path, store}, {});
    ASSERT_TRUE(std::holds_alternative<data_source::BankSampleImported>(message))
        << c.path << failure(message);
    const auto& read = std::get<data_source::BankSampleImported>(message);
    // The expected path comes from the same normaliser that the job uses, so this shows that the
    // job passes the result on, not that the normaliser's own rules are right.
    EXPECT_EQ(read.path, assets::normalize_asset_path(c.path)->normalised) << c.path;
    EXPECT_EQ(read.bytes, c.bytes) << c.path;
  }
  // This and the next two lines fail for different reasons: a file the folder does not hold, a
  // path that climbs out, and a null store with an otherwise good path.
  EXPECT_NE(failure(run_bank_sound_read_job({"Data/Wav/Speech/Missing.wav", store}, {})), "<not a failure>");
  EXPECT_NE(failure(run_bank_sound_read_job({"../Hello.wav", store}, {})), "<not a failure>");
  EXPECT_NE(failure(run_bank_sound_read_job({"Data/Wav/Speech/Hello.wav", nullptr}, {})), "<not a failure>");
  data_source::DataJobContext cancelled;
  cancelled.cancel->store(true);
  EXPECT_EQ(failure(run_bank_sound_read_job({"Data/Wav/Speech/Hello.wav", store}, cancelled)),
            data_source::kLoadingCancelled);
}

}  // namespace
}  // namespace zk::bank_jobs
