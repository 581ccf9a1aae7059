// The program's bank library store on the real job slot: a save writes "sound-banks-v1.zklib" that a
// load gives back equal, no file is an empty library, a damaged file is refused with its reader's
// sentence, and answers of other files or of jobs the store did not start are not its own. The worker
// threads are joined before the slot is polled, so every test waits for the job's own end.
#include "zk/bank_editor_storage/bank_library_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_codec/bank_library_file.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/riff_writer.h"

namespace zk::bank_editor_storage {
namespace {

namespace fs = std::filesystem;
using bank_library::BankLibrary;
using bank_library::BankPhrase;
using bank_library::SoundBank;
using bank_library::SoundKind;
using data_source::DataJobMessage;

// Runs a slot's jobs on threads this object owns. The start_thread callback holds the object's
// address, so a JoinedSlot has to stay where it was built for as long as the slot can start jobs.
struct JoinedSlot {
  data_source::DataJobSlot slot;
  std::vector<std::thread> threads;

  JoinedSlot() {
    // The callback reports success once the thread exists. A job that fails later shows up only in
    // the message that answer() polls, never as a start error.
    slot.start_thread = [this](std::string_view,
                               std::function<void()> body) -> std::expected<void, std::string> {
      threads.emplace_back(std::move(body));
      return {};
    };
  }
  // A test left early by a failed ASSERT still comes through here. Destroying a std::thread that
  // is still joinable would end the whole program.
  ~JoinedSlot() { join(); }
  // Joining a thread twice throws, so the list is emptied after the joins. That lets answer(), a
  // test and the destructor all call this in turn, and lets one slot run a second job, as the save
  // and load round trip does.
  void join() {
    for (std::thread& thread : threads) thread.join();
    threads.clear();
  }
  // One poll is enough, because after the join no job body is still running. The message is moved
  // out of the local poll result, so callers keep it in a variable of their own while they hold
  // get_if pointers into it.
  [[nodiscard]] DataJobMessage answer() {
    join();
    data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    auto* message = std::get_if<DataJobMessage>(&poll);
    EXPECT_NE(message, nullptr) << "the job gave no message";
    return message != nullptr ? std::move(*message) : DataJobMessage{data_source::Failed{"<none>"}};
  }
};

bank_library::SharedBytes shared(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// A user bank of two speech phrases: one plays its game file, one the user's WAV.
BankLibrary one_bank_library() {
  BankLibrary library;
  // One above the bank's identity 7, and different from the 1 of an empty library, so an equal
  // library after a load also shows that this counter was stored.
  library.next_bank_identity = 8;
  SoundBank bank;
  bank.identity = 7;
  bank.name = "My voices";
  const std::vector<testkit::CueContent> cues = {{"Hello", "Hello.wav", "Greeting"},
                                                 {"Bye", "Bye.wav", "Leaving"}};
  // The catalogue is kept as the bytes of the written cue list, made from the same two cues as the
  // phrases below, so the two agree.
  bank.catalogue = shared(testkit::write_cue_list(cues));
  for (const testkit::CueContent& cue : cues) {
    const BankPhrase phrase{cue.name, cue.wav_filename, cue.description, SoundKind::Speech};
    const assets::AssetPath path =
        assets::normalize_asset_path("Data/Wav/Speech/" + cue.wav_filename).value();
    // Both maps use the key derived from the phrase. A phrase with no entry in sources makes the
    // writer refuse the library, which later tests bring about by clearing that map.
    bank.originals[bank_library::phrase_sound_key(phrase)] = path;
    bank.sources[bank_library::phrase_sound_key(phrase)] = bank_library::GameFile{path};
    bank.phrases.push_back(phrase);
  }
  // Replaces the GameFile entry the loop stored for "Bye". Its originals entry stays, so the bank
  // still knows which game file the user's one-frame WAV stands in for.
  bank.sources[bank_library::phrase_sound_key(bank.phrases[1])] =
      bank_library::UserAudio{shared(testkit::write_pcm_wav(1, 22'050, 16, 1))};
  library.banks.push_back(std::move(bank));
  return library;
}

// The two layers of the result mean different things. An empty optional says the answer was not
// content or not this store's, while the expected inside holds either the library or the sentence
// that refused it. Tests check the outer layer first.
std::optional<std::expected<BankLibrary, std::string>> load(BankLibraryStore& store, JoinedSlot& jobs,
                                                            const std::string& folder) {
  auto started = store.start_bank_library_load(jobs.slot, folder);
  EXPECT_TRUE(started.has_value()) << started.error();
  DataJobMessage message = jobs.answer();
  const auto* loaded = std::get_if<data_source::UserContentLoaded>(&message);
  if (loaded == nullptr) {
    // Marks the test failed without leaving the helper, and the caller's ASSERT on the empty
    // optional then stops the test.
    ADD_FAILURE() << "the load did not answer with content";
    return std::nullopt;
  }
  return store.bank_library_loaded(*loaded);
}

TEST(BankLibraryStore, NoFileIsAnEmptyLibraryWhoseNextIdentityIsOne) {
  testkit::GameFolder user;
  JoinedSlot jobs;
  auto store = file_bank_library_store({});
  auto loaded = load(*store, jobs, user.root());
  ASSERT_TRUE(loaded.has_value());
  ASSERT_TRUE(loaded->has_value()) << loaded->error();
  // The first star opens the optional, the second the expected.
  EXPECT_EQ(**loaded, BankLibrary{});
  EXPECT_EQ((*loaded)->next_bank_identity, 1u);
}

TEST(BankLibraryStore, ASavedLibraryIsTheFileAndLoadsBackEqual) {
  testkit::GameFolder user;
  JoinedSlot jobs;
  auto store = file_bank_library_store({});
  const BankLibrary library = one_bank_library();
  auto started = store->start_bank_library_save(jobs.slot, user.root(), library);
  ASSERT_TRUE(started.has_value()) << started.error();
  // The pointer taken from this message is used for both bank_library_saved calls, so the message
  // has to live until the second one.
  DataJobMessage message = jobs.answer();
  const auto* saved = std::get_if<data_source::UserContentSaved>(&message);
  ASSERT_NE(saved, nullptr);
  auto result = store->bank_library_saved(*saved);
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->has_value()) << result->error();
  EXPECT_EQ(**result, library);
  // The same answer is the store's only once.
  EXPECT_FALSE(store->bank_library_saved(*saved).has_value());

  const fs::path file = fs::path(user.root()) / "sound-banks-v1.zklib";
  // Binary mode keeps the platform from translating line ends, which would make the comparison
  // with the serialized bytes fail.
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, bank_codec::serialize_bank_library(library).value());
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(user.root()), fs::directory_iterator{}), 1);

  // A new store has nothing in memory from the save, so the equal library can only have come from
  // the file. The slot is the same one, free again since its first job was joined and polled.
  auto loaded = load(*file_bank_library_store({}), jobs, user.root());
  ASSERT_TRUE(loaded.has_value());
  ASSERT_TRUE(loaded->has_value()) << loaded->error();
  EXPECT_EQ(**loaded, library);
}

TEST(BankLibraryStore, ADamagedFileIsRefusedWithTheReadersSentenceAndKeptOnDisk) {
  testkit::GameFolder user;
  std::vector<std::uint8_t> bytes = bank_codec::serialize_bank_library(one_bank_library()).value();
  // Flipping one bit keeps the file's length, so the damage has to be found by the checksum and
  // not by a size check.
  bytes[40] ^= 0x01;
  user.add_file("sound-banks-v1.zklib", bytes);
  JoinedSlot jobs;
  auto store = file_bank_library_store({});
  // The load helper is not used here, since it counts any answer other than content as a failure
  // and this test expects Failed.
  ASSERT_TRUE(store->start_bank_library_load(jobs.slot, user.root()).has_value());
  // The worker's own check of the bytes refuses them before they are sent.
  DataJobMessage message = jobs.answer();
  const auto* failed = std::get_if<data_source::Failed>(&message);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->text, "Saved sound bank checksum failed; previous library retained.");
  EXPECT_TRUE(fs::exists(fs::path(user.root()) / "sound-banks-v1.zklib"));
}

TEST(BankLibraryStore, RefusalsBeforeAJobStartsLeaveTheFolderAsItWas) {
  testkit::GameFolder user;
  JoinedSlot jobs;
  // Names the user's own folder as game data, which puts the "/Profiles" folder used below inside
  // it.
  auto store = file_bank_library_store([&] { return std::vector<std::string>{user.root()}; });
  // No user folder.
  EXPECT_EQ(store->start_bank_library_load(jobs.slot, std::nullopt).error(), kUserStorageUnavailable);
  EXPECT_EQ(store->start_bank_library_save(jobs.slot, std::nullopt, BankLibrary{}).error(),
            kUserStorageUnavailable);
  // A user folder inside the game data.
  EXPECT_FALSE(
      store->start_bank_library_save(jobs.slot, user.root() + "/Profiles", BankLibrary{}).has_value());
  // A library the writer refuses: a phrase without a sound state.
  BankLibrary broken = one_bank_library();
  // The phrases stay while their sound states go, so the first phrase written already has none.
  broken.banks[0].sources.clear();
  // This store is given no game data folders, so the refusal can come only from the writer.
  auto refused = file_bank_library_store({})->start_bank_library_save(jobs.slot, user.root(), broken);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "A phrase has no sound state.");
  // Had one of the refused calls started a job after all, its thread would now be finished and its
  // file would show in the check below.
  jobs.join();
  EXPECT_TRUE(fs::is_empty(user.root()));
}

TEST(BankLibraryStore, AnswersOfJobsTheStoreDidNotStartAreNotItsOwn) {
  testkit::GameFolder user;
  JoinedSlot jobs;
  auto store = file_bank_library_store({});
  auto other = file_bank_library_store({});
  ASSERT_TRUE(other->start_bank_library_load(jobs.slot, user.root()).has_value());
  DataJobMessage message = jobs.answer();
  const auto* loaded = std::get_if<data_source::UserContentLoaded>(&message);
  ASSERT_NE(loaded, nullptr);
  // The store that did not start the job is asked first. Its refusal must not use the answer up,
  // because the store that did start it still accepts the same message afterwards.
  EXPECT_FALSE(store->bank_library_loaded(*loaded).has_value());
  EXPECT_TRUE(other->bank_library_loaded(*loaded).has_value());
}

// The check is called directly, with no store, slot or folder. A case without a refusal is
// expected to pass.
TEST(BankLibraryStore, ALibraryMayBeStoredWhenItEncodesAndEveryUserWavPlays) {
  struct Case {
    std::string name;
    BankLibrary library;
    std::optional<std::string> refusal;
  };
  BankLibrary no_state = one_bank_library();
  no_state.banks[0].sources.clear();
  BankLibrary effect = one_bank_library();
  // Adds a third phrase of the other sound kind, with its original and its source under one key,
  // so the bank is complete and only the kind and the WAV's format are new to the check.
  const BankPhrase boom{"Boom", "Boom.wav", "", SoundKind::Effects};
  effect.banks[0].phrases.push_back(boom);
  effect.banks[0].originals[bank_library::phrase_sound_key(boom)] =
      assets::normalize_asset_path("Data/Wav/Effects/Boom.wav").value();
  effect.banks[0].sources[bank_library::phrase_sound_key(boom)] =
      bank_library::UserAudio{shared(testkit::write_pcm_wav(2, 44'100, 16, 441))};
  const std::vector<Case> cases = {
      {"empty", BankLibrary{}, std::nullopt},
      {"a speech user WAV", one_bank_library(), std::nullopt},
      {"an effect user WAV", effect, std::nullopt},
      {"a phrase without a sound state", no_state, "A phrase has no sound state."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = check_bank_audio_sources(c.library);
    if (c.refusal) {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error(), *c.refusal);
    } else {
      EXPECT_TRUE(checked.has_value()) << checked.error();
    }
  }
}

TEST(BankLibraryStore, TheSharedCopyIsReadOnlyAndEqual) {
  const BankLibrary library = one_bank_library();
  const SharedBankLibrary copy = share_bank_library(library);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(*copy, library);
  // The audio bytes are shared, not copied.
  const auto& source = std::get<bank_library::UserAudio>(
      copy->banks[0].sources.at(bank_library::phrase_sound_key(copy->banks[0].phrases[1])));
  const auto& original = std::get<bank_library::UserAudio>(
      library.banks[0].sources.at(bank_library::phrase_sound_key(library.banks[0].phrases[1])));
  // Libraries compare equal by content, as the round trip through the file shows, so the equality
  // above would also hold for duplicated audio. Only the addresses show that both hold the same
  // bytes.
  EXPECT_EQ(source.bytes.get(), original.bytes.get());
}

}  // namespace
}  // namespace zk::bank_editor_storage
