// A killed save never tears the bank library: a child process saves "sound-banks-v1.zklib" through
// the program's store in a loop, two libraries in turn, and is killed with SIGKILL at seeded random
// moments. After every kill the file is exactly one of the two libraries' bytes and decodes, and the
// next save succeeds and leaves nothing else in the folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_codec/bank_library_file.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/kill_loop.h"
#include "zk/testkit/riff_writer.h"

namespace zk::bank_editor_storage {
namespace {

constexpr int kKills = 200;
constexpr std::uint32_t kSeed = 0x5A4B'0115;
constexpr int kLongestRunMicroseconds = 3'000;

// A library of one bank whose only phrase plays a user WAV of `frames` frames.
bank_library::BankLibrary library_with_wav(std::uint64_t frames) {
  bank_library::BankLibrary library;
  library.next_bank_identity = 2;
  bank_library::SoundBank bank;
  bank.identity = 1;
  bank.name = "My voices";
  const std::vector<testkit::CueContent> cues = {{"Hello", "Hello.wav", ""}};
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_cue_list(cues));
  const bank_library::BankPhrase phrase{"Hello", "Hello.wav", "", bank_library::SoundKind::Speech};
  const bank_library::SoundKey key = bank_library::phrase_sound_key(phrase);
  bank.originals[key] = assets::normalize_asset_path("Data/Wav/Speech/Hello.wav").value();
  bank.sources[key] = bank_library::UserAudio{
      std::make_shared<const std::vector<std::uint8_t>>(testkit::write_pcm_wav(1, 22'050, 16, frames))};
  bank.phrases.push_back(phrase);
  library.banks.push_back(std::move(bank));
  return library;
}

// One save on a slot whose job runs on the calling thread; whether it was reported saved.
bool save(BankLibraryStore& store, const std::string& folder, const bank_library::BankLibrary& library) {
  data_source::DataJobSlot slot;
  slot.start_thread = [](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
    body();
    return {};
  };
  if (!store.start_bank_library_save(slot, folder, library)) return false;
  data_source::DataJobPoll poll = data_source::poll_data_job(slot);
  const auto* message = std::get_if<data_source::DataJobMessage>(&poll);
  if (message == nullptr) return false;
  const auto* saved = std::get_if<data_source::UserContentSaved>(message);
  if (saved == nullptr) return false;
  auto result = store.bank_library_saved(*saved);
  return result && result->has_value();
}

TEST(BankLibrarySaveKill, TheFileIsTheOldOrTheNewLibraryAfterEveryKill) {
  testkit::GameFolder user;
  const std::string folder = user.path("pelmora");
  const bank_library::BankLibrary libraries[2] = {library_with_wav(60'000), library_with_wav(300)};
  const std::vector<std::uint8_t> bytes[2] = {bank_codec::serialize_bank_library(libraries[0]).value(),
                                              bank_codec::serialize_bank_library(libraries[1]).value()};
  auto store = file_bank_library_store({});
  ASSERT_TRUE(save(*store, folder, libraries[0]));
  const std::string path = folder + "/" + std::string(bank_codec::kBankLibraryFileName);

  testkit::KillLoop loop(kSeed, kLongestRunMicroseconds);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    std::uint64_t round = 0;
    ASSERT_TRUE(
        loop.kill_saving_child([&] { static_cast<void>(save(*store, folder, libraries[round++ % 2])); }));
    const std::vector<std::uint8_t> after_kill = testkit::stored_bytes(path);
    ASSERT_TRUE(after_kill == bytes[0] || after_kill == bytes[1]) << after_kill.size() << " bytes";
    ASSERT_TRUE(bank_codec::decode_bank_library(after_kill).has_value());

    ASSERT_TRUE(save(*store, folder, libraries[kill % 2]));
    ASSERT_EQ(testkit::stored_bytes(path), bytes[kill % 2]);
    ASSERT_EQ(testkit::folder_entry_names(folder), std::vector<std::string>{"sound-banks-v1.zklib"});
  }
}

}  // namespace
}  // namespace zk::bank_editor_storage
