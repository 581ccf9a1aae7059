// The bank editor's previews and its import of a user WAV over the real job slot, a game-data folder
// and a user sound folder made by our own writers, and an audio host on a fake output: the channel
// of each preview, Stop with and without a pending read, the fallback sentence, the refusals of each
// command, a late read for another file and the import's outcome. The worker threads are joined
// before the slot is polled, so every wait is for the job's own end.
#include "zk/bank_editor/bank_previews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "data_job_test_support.h"
#include "fake_audio_output.h"
#include "zk/assets/asset_path.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/bank_wav/user_wav.h"
#include "zk/base/sentence.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/wave_folder_job.h"
#include "zk/platform/one_message_channel.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace zk::bank_editor {
namespace {

using bank_editor_storage::BankJob;
using bank_library::BankPhrase;
using bank_library::SoundBank;
using bank_library::SoundKind;
using data_source::DataJobMessage;

// A job slot whose bodies run on real threads that the test can wait for. The hook holds `this`,
// so the object must not move once it is built.
struct ThreadJoiningSlot {
  data_source::DataJobSlot slot;
  std::vector<std::thread> threads;

  ThreadJoiningSlot() {
    slot.start_thread = [this](std::string_view,
                               std::function<void()> body) -> std::expected<void, std::string> {
      threads.emplace_back(std::move(body));
      return {};
    };
  }
  // Destroying a thread that was not joined ends the whole program, so a test that stops early
  // must still join here.
  ~ThreadJoiningSlot() { join(); }
  void join() {
    for (std::thread& thread : threads) thread.join();
    // A thread can be joined only once, and `join` runs again for later messages and in the
    // destructor, so the finished ones are removed.
    threads.clear();
  }
  [[nodiscard]] DataJobMessage message() {
    // Joining first makes a single poll enough: the worker has ended by then. The poll takes the
    // message out and leaves the slot empty, which the settling of a job and the start of the next
    // one need.
    join();
    data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    auto* message = std::get_if<DataJobMessage>(&poll);
    EXPECT_NE(message, nullptr) << "the job gave no message";
    return message != nullptr ? std::move(*message) : DataJobMessage{data_source::Failed{"<none>"}};
  }
};

// A slot whose job runs until the returned sender is dropped.
platform::MessageSender<DataJobMessage> occupy(data_source::DataJobSlot& slot) {
  auto [sender, receiver] = platform::one_message_channel<DataJobMessage>();
  // The slot looks busy without any worker. Whoever uses this puts the slot back to empty by hand
  // if it is needed again.
  slot.state = data_source::SlotRunning{std::move(receiver)};
  // A name from a structured binding is not moved from implicitly on return, so the move is
  // written out.
  return std::move(sender);
}

// A mono tone at 22,050 Hz. The default 2,205 frames last a tenth of a second, and other lengths
// make files that can be told apart by their bytes.
std::vector<std::uint8_t> tone(std::uint32_t frames = 2'205) {
  return testkit::write_tone_wav(1, 22'050, frames, 440.0, 0.5F);
}

bank_library::GameFile game_file(const std::string& path) {
  return bank_library::GameFile{assets::normalize_asset_path(path).value()};
}

// Bank 1: phrase 0 a Speech phrase of the Alpha bank ("Hello.wav"), phrase 1 an Effects phrase of
// user audio ("Boom.wav"), phrase 2 a removed Speech phrase ("Gone.wav"), phrase 3 a Speech phrase
// of the default bank ("Bye.wav").
SoundBank sample_bank() {
  SoundBank bank;
  bank.identity = 1;
  bank.name = "My voices";
  const auto add = [&](BankPhrase phrase, bank_library::SoundSource sound) {
    // The key is made from the phrase, so this must come before the next line moves the phrase
    // away.
    bank.sources[bank_library::phrase_sound_key(phrase)] = std::move(sound);
    bank.phrases.push_back(std::move(phrase));
  };
  add({"Hello", "Hello.wav", "", SoundKind::Speech}, game_file("Data/Wav/Speech/Alpha/Hello.wav"));
  add({"Boom", "Boom.wav", "", SoundKind::Effects},
      bank_library::UserAudio{std::make_shared<const std::vector<std::uint8_t>>(tone())});
  add({"Gone", "Gone.wav", "", SoundKind::Speech}, bank_library::Removed{});
  add({"Bye", "Bye.wav", "", SoundKind::Speech}, game_file("Data/Wav/Speech/Bye.wav"));
  return bank;
}

// Sets the scene for each test: a ready audio host, a game-data folder, a user sound folder, and
// bank 1 with its phrase 0 selected. A test starts a command on a `desk()`, which may put a job in
// `jobs`, and then calls `answer()` to wait for the worker and hand its result to the editor.
class BankPreviews : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = host.start_audio_output();
    ASSERT_TRUE(started.has_value() && *started);
    host.set_pending(true);
    // Each try prunes the voices first and then asks whether the host is still pending; the comma
    // yields the second value. The wait ends when the flag has gone down, and only then is the
    // output's state worth checking.
    ASSERT_TRUE(audio::testing::eventually([&] { return (audio::prune_voices(host), !host.pending()); }));
    ASSERT_EQ(host.output_state(), audio::AudioOutputState::Ready);

    game.add_file("Data/Wav/Speech/Alpha/Hello.wav", tone());
    // The default bank's file of the same name, shorter than the Alpha one. It is the one tried
    // when the Alpha file cannot be read.
    game.add_file("Data/Wav/Speech/Hello.wav", tone(1'000));
    game.add_file("Data/Wav/Speech/Bye.wav", tone());
    user.add_file("Mine/Take.wav", tone(4'410));
    // A file that exists but has no bytes: the read succeeds and the WAV check is what refuses it.
    user.add_file("Mine/Empty.wav", std::vector<std::uint8_t>{});
    sources.game_data = data_source::test_support::store_of(game);
    state.library.working_library.banks.push_back(sample_bank());
    state.library.working_library.next_bank_identity = 2;
    // Both libraries start equal, so a difference between them later is the work of the test.
    state.library.saved_library = state.library.working_library;
    bank_editor_storage::select_bank_sample(state, 1, 0);
  }

  BankSoundDesk desk() { return BankSoundDesk{jobs.slot, host, sources}; }
  std::uint64_t voices_on(audio::AudioChannel channel) const {
    // The count is a signed number in the library; the cast lets it be compared with the unsigned
    // voice limits.
    return static_cast<std::uint64_t>(
        std::ranges::count(std::as_const(host).voices(), channel, &audio::AudioVoice::channel));
  }
  // Puts the result of an inspection straight into the state, without the job that would normally
  // fetch it, so the slot stays free for the preview or import.
  void inspect_user_folder() {
    state.wav_inspection =
        bank_editor_storage::WavFolderInspection{user.root(), data_source::test_support::store_of(user)};
  }
  // Hands the worker's answer to the editor as the pump and the next frame do: bytes to the sound
  // read, a failure (its text kept in `last_failure`) to the settling of the job.
  bool answer() {
    // The result is what the editor says of a read: true when it took the bytes, even if they then
    // failed the WAV check. A failed job gives false, also when a second read was started for it.
    DataJobMessage message = jobs.message();
    if (auto* read = std::get_if<data_source::BankSampleImported>(&message)) {
      BankSoundDesk d = desk();
      return apply_sound_read_result(state, d, read->path, std::move(read->bytes));
    }
    // Any message other than the two kinds expected makes `std::get` throw, which fails the test.
    last_failure = std::get<data_source::Failed>(message).text;
    // Settling comes after `message()` has emptied the slot; with the slot still occupied it would
    // leave the job as it is.
    bank_editor_storage::settle_bank_job(state, jobs.slot, last_failure, sources);
    return false;
  }
  // Kept so that tests can build the expected status from the real failure text instead of
  // repeating its wording.
  std::string last_failure;

  std::shared_ptr<audio::testing::FakeAudioOutput> output =
      std::make_shared<audio::testing::FakeAudioOutput>();
  audio::AudioHost host{output};
  ThreadJoiningSlot jobs;
  testkit::GameFolder game;
  testkit::GameFolder user;
  bank_editor_storage::BankJobSources sources;
  BankEditingState state;
};

TEST_F(BankPreviews, EachPreviewPlaysOnTheChannelOfItsPhrase) {
  // An Effects phrase of user audio plays at once on channel 1.
  bank_editor_storage::select_bank_sample(state, 1, 1);
  BankSoundDesk d = desk();
  preview_selected_phrase(state, d);
  EXPECT_EQ(state.status, kPreviewPlaying);
  EXPECT_EQ(state.preview_channel, 1);
  EXPECT_EQ(voices_on(audio::AudioChannel::Effects), 1U);
  // Finished within the call: no job, so there is nothing to wait for.
  EXPECT_EQ(state.job, BankJob::None) << "user audio needs no read";

  // A Speech phrase of the game data is read on the worker and plays on channel 2.
  bank_editor_storage::select_bank_sample(state, 1, 0);
  const std::string before = state.status;
  preview_selected_phrase(state, d);
  EXPECT_EQ(state.job, BankJob::PreviewBankSound);
  EXPECT_EQ(state.status, before) << "the status stays while the phrase is read";
  ASSERT_TRUE(state.sound_read);
  // The same file name one folder up, without "Alpha": the place to look if the bank's own file is
  // missing.
  EXPECT_EQ(state.sound_read->fallback, "Data/Wav/Speech/Hello.wav");
  EXPECT_TRUE(answer());
  EXPECT_EQ(state.status, kPreviewPlaying);
  EXPECT_EQ(state.preview_channel, 2);
  EXPECT_EQ(voices_on(audio::AudioChannel::Speech), 1U);
  EXPECT_EQ(state.job, BankJob::None);
  // The record of what the job was started with goes away together with the job.
  EXPECT_FALSE(state.job_context);

  // A candidate with no bank selected plays on channel 2; the libraries stay as they were.
  const bank_library::BankLibrary library = state.library.working_library;
  bank_editor_storage::select_bank_sample(state, std::nullopt, 0);
  inspect_user_folder();
  // Written with a backslash on purpose: it names the same file as "Mine/Take.wav".
  state.wav_candidate = "Mine\\Take.wav";
  start_user_wav_preview(state, d);
  EXPECT_EQ(state.status, kValidatingCandidate);
  EXPECT_EQ(state.job, BankJob::PreviewUserWav);
  EXPECT_TRUE(answer());
  EXPECT_EQ(state.status, kCandidatePlaying);
  EXPECT_EQ(state.preview_channel, 2);
  // One voice is the phrase played above, the other the candidate.
  EXPECT_EQ(voices_on(audio::AudioChannel::Speech), 2U) << "a preview plays beside the other voices";
  EXPECT_EQ(state.library.working_library, library);

  // Stop takes every voice of the preview's channel and leaves the others.
  stop_bank_preview(state, jobs.slot, host);
  EXPECT_EQ(state.status, kPreviewStopped);
  EXPECT_EQ(state.preview_channel, bank_editor_storage::kNoPreviewChannel);
  EXPECT_EQ(voices_on(audio::AudioChannel::Speech), 0U);
  EXPECT_EQ(voices_on(audio::AudioChannel::Effects), 1U);
}

// Starts one preview more than the speech channel's limit. All of them are still there at the end,
// so a preview is neither refused at the limit nor does it push out an older voice.
TEST_F(BankPreviews, TheSpeechChannelTakesMoreThanItsCapOfPreviews) {
  BankSoundDesk d = desk();
  for (std::uint64_t i = 0; i < audio::kMaxSpeechVoices + 1; ++i) {
    bank_editor_storage::select_bank_sample(state, 1, 0);
    preview_selected_phrase(state, d);
    ASSERT_TRUE(answer()) << i;
    ASSERT_EQ(state.status, kPreviewPlaying) << i;
  }
  EXPECT_EQ(voices_on(audio::AudioChannel::Speech), audio::kMaxSpeechVoices + 1);
}

TEST_F(BankPreviews, StopChangesNothingWithNothingToStopAndCancelsAPendingRead) {
  // A marker text: if Stop wrote any status with nothing to stop, it would be overwritten.
  state.status = "Before.";
  stop_bank_preview(state, jobs.slot, host);
  EXPECT_EQ(state.status, "Before.");

  BankSoundDesk d = desk();
  preview_selected_phrase(state, d);
  ASSERT_EQ(state.job, BankJob::PreviewBankSound);
  // The slot counts as occupied until it is polled, even if the worker has already finished
  // reading, so this does not depend on timing.
  ASSERT_FALSE(jobs.slot.empty());
  stop_bank_preview(state, jobs.slot, host);
  EXPECT_EQ(state.status, kPreviewStopped);
  EXPECT_EQ(state.job, BankJob::None);
  EXPECT_FALSE(state.sound_read);
  EXPECT_FALSE(state.job_context);
  // Stop only asks the worker to end and does not wait for it. The editor's own state is already
  // free, while the slot still holds the job.
  EXPECT_TRUE(jobs.slot.cancel_requested);
  // The cancelled read's answer is discarded once the worker has ended.
  jobs.join();
  EXPECT_TRUE(std::holds_alternative<data_source::PollDiscarded>(data_source::poll_data_job(jobs.slot)));
  // The poll that discarded the answer also emptied the slot, which is what allows the import
  // below to start.
  EXPECT_TRUE(jobs.slot.empty());
  EXPECT_EQ(voices_on(audio::AudioChannel::Speech), 0U);

  // A pending import is not a preview: Stop leaves it.
  inspect_user_folder();
  state.wav_candidate = "Mine/Take.wav";
  start_user_wav_import(state, d);
  ASSERT_EQ(state.job, BankJob::ImportUserWav);
  stop_bank_preview(state, jobs.slot, host);
  EXPECT_EQ(state.job, BankJob::ImportUserWav);
  EXPECT_EQ(state.status, kValidatingUserWav);
}

TEST_F(BankPreviews, EachCommandRefusesWhatItCannotDo) {
  struct Case {
    const char* what;
    std::function<void(BankEditingState&, BankSoundDesk&)> prepare;
    // The three commands share one signature, so a plain function pointer lets a single table
    // cover them.
    void (*command)(BankEditingState&, BankSoundDesk&);
    std::string status;
  };
  const auto select = [](std::optional<std::uint64_t> bank, std::size_t phrase) {
    // Captured by value: the lambda is called long after the parameters of `select` are gone. The
    // lambda in `folder` copies its candidate for the same reason.
    return [=](BankEditingState& s, BankSoundDesk&) {
      bank_editor_storage::select_bank_sample(s, bank, phrase);
    };
  };
  const auto folder = [this](std::string candidate) {
    return [this, candidate](BankEditingState& s, BankSoundDesk&) {
      s.wav_inspection =
          bank_editor_storage::WavFolderInspection{user.root(), data_source::test_support::store_of(user)};
      s.wav_candidate = candidate;
    };
  };
  // Each case starts from the fixture's state, with phrase 0 of bank 1 selected and no inspection,
  // and spoils one thing. The bank has phrases 0 to 3, so index 4 is the first past the end. The
  // missing bank 9 is written into the state directly, which gives a different sentence from
  // having no bank selected.
  const std::vector<Case> cases{
      {"play without a bank", select(std::nullopt, 0), preview_selected_phrase, "Choose a bank first."},
      {"play of a bank gone from the working library",
       [](BankEditingState& s, BankSoundDesk&) { s.selected_user_bank = 9; }, preview_selected_phrase,
       "Choose a sound bank first."},
      {"play of a phrase past the end", [](BankEditingState& s, BankSoundDesk&) { s.sample_index = 4; },
       preview_selected_phrase, "Choose a phrase first."},
      {"play of a removed phrase", select(1, 2), preview_selected_phrase, std::string(kPhraseRemoved)},
      {"play of a game-data phrase without game data",
       [](BankEditingState&, BankSoundDesk& d) { d.sources.game_data = nullptr; }, preview_selected_phrase,
       "Choose the original game-data folder first."},
      {"play while another data job runs",
       [](BankEditingState&, BankSoundDesk& d) { static_cast<void>(occupy(d.slot)); },
       preview_selected_phrase, std::string(data_source::kDataJobBusy)},
      {"a candidate preview before an inspection", [](BankEditingState&, BankSoundDesk&) {},
       start_user_wav_preview, "Inspect a user sound folder first."},
      {"a candidate outside the folder", folder("../Take.wav"), start_user_wav_preview,
       assets::normalize_asset_path("../Take.wav").error().message()},
      {"an import without a bank", select(std::nullopt, 0), start_user_wav_import,
       "Choose a bank and phrase first."},
      {"an import before an inspection", [](BankEditingState&, BankSoundDesk&) {}, start_user_wav_import,
       "Inspect a user sound folder first."},
      {"an import from outside the folder", folder("Mine/../../x.wav"), start_user_wav_import,
       assets::normalize_asset_path("Mine/../../x.wav").error().message()},
  };
  for (const Case& c : cases) {
    // A copy per case, so that no case sees what another one changed.
    BankEditingState s = state;
    BankSoundDesk d = desk();
    c.prepare(s, d);
    // Taken after the preparation, so the comparison covers the command alone.
    const bank_library::BankLibrary library = s.library.working_library;
    c.command(s, d);
    EXPECT_EQ(s.status, c.status) << c.what;
    EXPECT_EQ(s.job, BankJob::None) << c.what;
    EXPECT_EQ(s.preview_channel, bank_editor_storage::kNoPreviewChannel) << c.what;
    EXPECT_EQ(s.library.working_library, library) << c.what;
    // The busy case leaves the shared slot marked as running with no worker behind it; without
    // this the later cases would be refused as busy.
    d.slot.state = data_source::SlotEmpty{};
  }
  EXPECT_EQ(voices_on(audio::AudioChannel::Speech), 0U);
}

TEST_F(BankPreviews, PendingDraftsAreAppliedBeforeAPlayAndARefusalStopsIt) {
  BankSoundDesk d = desk();
  // The phrase with user audio, so the play needs no worker and its outcome can be checked at
  // once.
  bank_editor_storage::select_bank_sample(state, 1, 1);
  state.drafts.display_name = "Big boom";
  state.drafts_dirty = true;
  preview_selected_phrase(state, d);
  EXPECT_FALSE(state.drafts_dirty);
  // The name typed before the play is now in the working library: the drafts were applied first.
  EXPECT_EQ(state.library.working_library.banks[0].phrases[1].display_name, "Big boom");
  EXPECT_EQ(state.status, kPreviewPlaying);

  stop_bank_preview(state, jobs.slot, host);
  // An empty bank name is refused when the drafts are applied, and the play does not go ahead.
  state.drafts.bank_name = "";
  state.drafts_dirty = true;
  preview_selected_phrase(state, d);
  // The refused drafts stay marked, so the typed text is still there to be corrected.
  EXPECT_TRUE(state.drafts_dirty);
  EXPECT_NE(state.status, kPreviewPlaying);
  EXPECT_EQ(state.preview_channel, bank_editor_storage::kNoPreviewChannel);
}

TEST_F(BankPreviews, AnEmptyWavFailsInTheWavCheck) {
  // The expected sentence is asked of the check itself, so the test follows its wording.
  const std::string wav_check = std::string(bank_wav::read_user_wav({}).error().message());
  EXPECT_FALSE(play_bank_preview(state, host, 2, std::make_shared<const std::vector<std::uint8_t>>()));
  EXPECT_EQ(state.status, wav_check + std::string(kPlaybackRetained));
  // No bytes at all are treated like an empty file and give the same sentence.
  EXPECT_FALSE(play_bank_preview(state, host, 2, nullptr));
  EXPECT_EQ(state.status, wav_check + std::string(kPlaybackRetained));

  // The same through the worker: the empty file is read, and refused by the check.
  inspect_user_folder();
  state.wav_candidate = "Mine/Empty.wav";
  BankSoundDesk d = desk();
  start_user_wav_preview(state, d);
  // True means that the read was the one waited for, not that anything could be heard.
  EXPECT_TRUE(answer());
  EXPECT_EQ(state.status, wav_check + std::string(kPlaybackRetained));
  EXPECT_EQ(state.preview_channel, bank_editor_storage::kNoPreviewChannel);
  EXPECT_EQ(voices_on(audio::AudioChannel::Speech), 0U);
}

TEST_F(BankPreviews, AReadForAnotherFileIsDroppedAndTheNewerJobStays) {
  inspect_user_folder();
  state.wav_candidate = "Mine/Take.wav";
  BankSoundDesk d = desk();
  start_user_wav_preview(state, d);
  ASSERT_EQ(state.job, BankJob::PreviewUserWav);
  // A copy of the pending read, to show below that the foreign answer left every part of it alone.
  const bank_editor_storage::BankSoundRead pending = *state.sound_read;
  // The path decides whose answer it is. These bytes would play, but they are for "Other.wav"
  // while "Take.wav" is awaited.
  EXPECT_FALSE(apply_sound_read_result(state, d, "Mine/Other.wav", tone()));
  EXPECT_EQ(state.job, BankJob::PreviewUserWav);
  EXPECT_EQ(state.sound_read, pending);
  EXPECT_EQ(state.status, kValidatingCandidate);
  EXPECT_EQ(voices_on(audio::AudioChannel::Speech), 0U);
  // The right answer is still accepted after the wrong one was turned away.
  EXPECT_TRUE(answer());
  EXPECT_EQ(state.status, kCandidatePlaying);

  // With no sound read pending a read is not the editor's.
  EXPECT_FALSE(apply_sound_read_result(state, d, "Mine/Take.wav", tone()));
}

TEST_F(BankPreviews, AnImportReplacesThePhraseOnceItsBytesPassTheCheck) {
  inspect_user_folder();
  state.wav_candidate = "Mine/Take.wav";
  BankSoundDesk d = desk();
  start_user_wav_import(state, d);
  EXPECT_EQ(state.status, kValidatingUserWav);
  ASSERT_EQ(state.job, BankJob::ImportUserWav);
  // The target is fixed when the import starts: bank 1, phrase 0.
  EXPECT_EQ(state.sound_read->bank, 1U);
  EXPECT_EQ(state.sound_read->phrase, 0U);
  EXPECT_EQ(state.library.working_library, state.library.saved_library) << "nothing changes before the bytes";
  EXPECT_TRUE(answer());
  // The numbers are read from the file itself: `tone(4'410)` is written at 22,050 Hz with one
  // channel and 4,410 frames.
  EXPECT_EQ(state.status,
            "User sound retained: 22050 Hz, 1 channels, 4410 frames. Save the bank to commit it.");
  const SoundBank& bank = state.library.working_library.banks[0];
  const auto* audio =
      std::get_if<bank_library::UserAudio>(&bank.sources.at(bank_library::phrase_sound_key(bank.phrases[0])));
  ASSERT_NE(audio, nullptr);
  // The bank keeps the file's bytes exactly as read, not a converted sound. They are in the
  // working library only until the bank is saved.
  EXPECT_EQ(*audio->bytes, tone(4'410));
  EXPECT_EQ(state.job, BankJob::None);

  // Bytes that fail the check leave the phrase as it was, with the refusal.
  const bank_library::BankLibrary before = state.library.working_library;
  state.wav_candidate = "Mine/Empty.wav";
  start_user_wav_import(state, d);
  // The read is taken and the job ends, although the bytes are then refused.
  EXPECT_TRUE(answer());
  // The check's sentence stands alone here; a failed preview adds a second one about playback.
  EXPECT_EQ(state.status, bank_wav::read_user_wav({}).error().message());
  EXPECT_EQ(state.library.working_library, before);
}

TEST_F(BankPreviews, ASoundReadWhoseSourcesChangedIsDroppedWithItsSentence) {
  BankSoundDesk d = desk();
  preview_selected_phrase(state, d);
  ASSERT_EQ(state.job, BankJob::PreviewBankSound);
  // Taken directly and not through `answer()`, because this result must be delivered with changed
  // sources.
  DataJobMessage message = jobs.message();
  auto* read = std::get_if<data_source::BankSampleImported>(&message);
  ASSERT_NE(read, nullptr);
  BankSoundDesk other = desk();
  // The next generation stands for game data that was opened anew between the start of the read
  // and its answer.
  other.sources.data_generation += 1;
  // The bytes are dropped, yet the result is true: the read was the pending one, and it ends the
  // job.
  EXPECT_TRUE(apply_sound_read_result(state, other, read->path, std::move(read->bytes)));
  EXPECT_EQ(state.status, bank_editor_storage::kBankSourceChanged);
  EXPECT_EQ(state.job, BankJob::None);
  EXPECT_EQ(voices_on(audio::AudioChannel::Speech), 0U);
}

TEST_F(BankPreviews, AMissingSpeechFileIsTriedOnceInTheDefaultBank) {
  testkit::GameFolder defaults;
  // Only the default bank's file exists here, so the first read fails and the second can succeed.
  defaults.add_file("Data/Wav/Speech/Hello.wav", tone());
  sources.game_data = data_source::test_support::store_of(defaults);
  BankSoundDesk d = desk();
  preview_selected_phrase(state, d);
  ASSERT_EQ(state.job, BankJob::PreviewBankSound);
  // Settling this failure does not end the job: it starts the read of the fallback in the same
  // slot.
  EXPECT_FALSE(answer()) << "the Alpha file is missing";
  ASSERT_FALSE(last_failure.empty());
  // The retry is running: the status still waits and the job reads the default bank's file.
  EXPECT_EQ(state.job, BankJob::PreviewBankSound);
  ASSERT_TRUE(state.sound_read);
  EXPECT_EQ(state.sound_read->path, "Data/Wav/Speech/Hello.wav");
  // The fallback has become the path and its own place is empty, so a second failure cannot start
  // a third read.
  EXPECT_FALSE(state.sound_read->fallback);
  // The first failure is carried along, because the final status has to explain why another file
  // is heard.
  EXPECT_EQ(state.sound_read->reason, last_failure);
  EXPECT_FALSE(jobs.slot.empty());
  EXPECT_TRUE(answer());
  // `last_failure` still holds the first read's text, since the second read succeeded. The status
  // joins that reason with the usual sentence for a playing preview.
  EXPECT_EQ(state.status, "Selected sound unavailable: " + last_failure +
                              " Default phrase preview: Edited sound preview playing with your applied audio "
                              "settings.");
  EXPECT_EQ(state.preview_channel, 2);
  EXPECT_EQ(voices_on(audio::AudioChannel::Speech), 1U);
}

TEST_F(BankPreviews, APreviewWithoutAFallbackOrWithAFailedOneEndsOnceWithTheLastFailure) {
  testkit::GameFolder empty;
  // The speech folder exists but lacks both "Hello.wav" and "Bye.wav", so it is the files that are
  // missing and not the game data.
  empty.add_file("Data/Wav/Speech/Other.wav", tone());
  sources.game_data = data_source::test_support::store_of(empty);
  BankSoundDesk d = desk();
  const std::string retained(bank_editor_storage::kPreviousRetained);
  // "Bye.wav" already is the default bank's file: no second try.
  bank_editor_storage::select_bank_sample(state, 1, 3);
  preview_selected_phrase(state, d);
  ASSERT_TRUE(state.sound_read);
  // Phrase 3 is read from "Data/Wav/Speech/Bye.wav", which is where a fallback would point anyway.
  EXPECT_FALSE(state.sound_read->fallback);
  EXPECT_FALSE(answer());
  EXPECT_EQ(state.job, BankJob::None);
  // The failure text is closed as a sentence before the second sentence is attached.
  EXPECT_EQ(state.status, base::end_sentence(last_failure) + retained);
  EXPECT_TRUE(jobs.slot.empty());

  // "Hello.wav" is missing in both banks: the second failure ends the job.
  bank_editor_storage::select_bank_sample(state, 1, 0);
  preview_selected_phrase(state, d);
  // The Alpha file fails and the default bank's read takes over, so the job is still open on the
  // next line.
  EXPECT_FALSE(answer());
  ASSERT_EQ(state.job, BankJob::PreviewBankSound);
  EXPECT_FALSE(answer());
  EXPECT_EQ(state.job, BankJob::None);
  EXPECT_FALSE(state.sound_read);
  // `last_failure` now holds the second read's text, so the status reports the last failure and
  // not the first.
  EXPECT_EQ(state.status, base::end_sentence(last_failure) + retained);
  EXPECT_EQ(state.preview_channel, bank_editor_storage::kNoPreviewChannel);
  // A second settle does nothing.
  state.status = "Later.";
  bank_editor_storage::settle_bank_job(state, jobs.slot, "Again.", sources);
  EXPECT_EQ(state.status, "Later.");
}

TEST_F(BankPreviews, SettlingWaitsForTheWorkerAndTheRetryNeedsGameData) {
  testkit::GameFolder empty;
  empty.add_file("Data/Wav/Speech/Other.wav", tone());
  sources.game_data = data_source::test_support::store_of(empty);
  BankSoundDesk d = desk();
  preview_selected_phrase(state, d);
  // Nobody has polled yet, so the slot counts as busy whether or not the thread has finished.
  ASSERT_FALSE(jobs.slot.empty());
  const bank_editor_storage::BankSoundRead pending = *state.sound_read;
  // With the slot occupied the call changes nothing, and its text "Busy." is not shown.
  bank_editor_storage::settle_bank_job(state, jobs.slot, "Busy.", sources);
  EXPECT_EQ(state.job, BankJob::PreviewBankSound) << "the worker still runs";
  EXPECT_EQ(state.sound_read, pending);
  // Joins the worker and empties the slot, so the next settling is allowed to act.
  DataJobMessage message = jobs.message();
  const std::string failed = std::get<data_source::Failed>(message).text;
  // The game data closed meanwhile: the job's sources changed and it ends with that sentence.
  bank_editor_storage::BankJobSources closed = sources;
  // Phrase 0 has a fallback, but it would have to be read from the game data that is now gone. No
  // second read starts.
  closed.game_data = nullptr;
  bank_editor_storage::settle_bank_job(state, jobs.slot, failed, closed);
  EXPECT_EQ(state.job, BankJob::None);
  EXPECT_EQ(state.status, bank_editor_storage::kBankSourceChanged);
}

TEST(CancelBankOperation, TheCatalogueLoadOfThePageShownIsCancelled) {
  struct Case {
    const char* what;
    bool running;
    // The page that started the catalogue load, if one did; `shown` is the page in front now. The
    // load is cancelled only when both are set and equal and the slot is running.
    std::optional<bank_editor_storage::BankPage> owner;
    std::optional<bank_editor_storage::BankPage> shown;
    bool cancels;
  };
  const bank_editor_storage::BankPage editor{10, 2};
  // Differs from `editor` in the second number alone, so matching on the first number is not
  // enough.
  const bank_editor_storage::BankPage other{10, 3};
  for (const Case& c : {Case{"the page's own load", true, editor, editor, true},
                        Case{"another sub-page's load", true, editor, other, false},
                        Case{"a load no page owns", true, std::nullopt, editor, false},
                        Case{"no page shown", true, editor, std::nullopt, false},
                        Case{"an idle slot", false, editor, editor, false}}) {
    data_source::DataJobSlot slot;
    std::optional<platform::MessageSender<DataJobMessage>> job;
    // The sender has to live for the whole case: dropping it would end the job that the slot is
    // waiting for.
    if (c.running) job.emplace(occupy(slot));
    BankEditingState state;
    state.catalogue_load_page = c.owner;
    state.status = "Before.";
    // The state has no bank job, so the text "Stopped." appears in no case: a cancelled load has
    // its own sentence.
    bank_editor_storage::cancel_bank_operation(state, slot, "Stopped.", {}, c.shown);
    EXPECT_EQ(state.status, c.cancels ? std::string(bank_editor_storage::kCatalogueLoadCancelled) : "Before.")
        << c.what;
    // Cancelling is a request; the slot is not emptied here.
    EXPECT_EQ(slot.cancel_requested, c.cancels) << c.what;
    // With the slot idle the load has ended: it is no page's any more.
    EXPECT_EQ(state.catalogue_load_page.has_value(), !c.cancels && c.owner.has_value() && c.running)
        << c.what;
    EXPECT_EQ(state.library.working_library, bank_library::BankLibrary{}) << c.what;
  }
}

TEST_F(BankPreviews, AUserSoundFolderIsInspectedOnlyOutsideTheGameData) {
  using bank_editor_storage::start_wav_folder_inspection;
  game.add_file("Data/Wav/Effects/Boom.wav", tone());
  sources.game_data_folder = game.root();
  // The refusal is the job's own sentence followed by the one saying that the earlier state was
  // kept.
  const std::string refused = std::string(data_source::kWaveFolderInsideGameData) +
                              std::string(bank_editor_storage::kPreviousRetained);
  struct Case {
    const char* what;
    std::string folder;
    // The text in the game-data field. It protects its folder even when that is not the folder the
    // game data was opened from.
    std::string typed;
    bool ready;
  };
  testkit::GameFolder typed;
  typed.add_file("Data/x.wav", tone());
  for (const Case& c :
       {Case{"the user's folder", user.root(), "", true},
        Case{"the game-data folder", game.root(), "", false},
        Case{"a folder inside the game data", game.root() + "/Data/Wav", "", false},
        Case{"a folder inside the typed game-data folder", typed.root() + "/Data", typed.root(), false}}) {
    BankEditingState s = state;
    s.wav_folder = c.folder;
    // The start succeeds in every case, also for a folder that will be refused. The refusal comes
    // back from the worker as a failed job.
    start_wav_folder_inspection(s, jobs.slot, sources, c.typed);
    EXPECT_EQ(s.status, bank_editor_storage::kInspectingWavFolder) << c.what;
    EXPECT_EQ(s.job, BankJob::WavFolderInspection) << c.what;
    DataJobMessage message = jobs.message();
    if (auto* inspected = std::get_if<data_source::WaveFolderInspected>(&message)) {
      // No user folder is passed, so nothing is written and the status adds that the folder is
      // kept for this run only.
      EXPECT_TRUE(bank_editor_storage::apply_wav_folder_inspection(s, {inspected->folder, inspected->store},
                                                                   std::nullopt, sources))
          << c.what;
    } else {
      bank_editor_storage::settle_bank_job(s, jobs.slot, std::get<data_source::Failed>(message).text,
                                           sources);
    }
    EXPECT_EQ(s.job, BankJob::None) << c.what;
    // A refused folder leaves no inspection behind, so previews and imports have nothing to read
    // from.
    EXPECT_EQ(s.wav_inspection.has_value(), c.ready) << c.what;
    EXPECT_EQ(s.status, c.ready ? std::string(bank_editor_storage::kWavFolderReady) + " " +
                                      std::string(bank_editor_storage::kWavFolderKeptForSession)
                                : refused)
        << c.what;
    // The folder text stays after a refusal, so the user can correct it instead of typing it
    // again.
    EXPECT_EQ(s.wav_folder, c.folder) << c.what;
  }

  // A busy slot refuses the start with its sentence.
  const auto job = occupy(jobs.slot);
  start_wav_folder_inspection(state, jobs.slot, sources, "");
  EXPECT_EQ(state.status, data_source::kDataJobBusy);
  EXPECT_EQ(state.job, BankJob::None);
  // No worker stands behind this slot, so it is emptied by hand.
  jobs.slot.state = data_source::SlotEmpty{};
}

TEST(ShownFolderText, SequencesThatAreNotUtf8BecomeReplacementCharacters) {
  struct Case {
    std::string folder;
    std::string shown;
  };
  // The two bytes C3 A9 are valid and stay. FF can begin no sequence and becomes EF BF BD, the
  // replacement character; so does the C3 at the end, whose second byte is missing. The literals
  // are split before "b" because a hexadecimal escape would take the letter as another digit.
  for (const Case& c : {Case{"/home/ren\xc3\xa9/sounds", "/home/ren\xc3\xa9/sounds"},
                        Case{"/home/a\xff"
                             "b",
                             "/home/a\xef\xbf\xbd"
                             "b"},
                        Case{"/x/\xc3", "/x/\xef\xbf\xbd"}, Case{"", ""}}) {
    EXPECT_EQ(bank_editor_storage::shown_folder_text(c.folder), c.shown) << c.folder;
  }
  BankEditingState state;
  state.job = BankJob::WavFolderInspection;
  ASSERT_TRUE(bank_editor_storage::apply_wav_folder_inspection(state,
                                                               {"/home/a\xff"
                                                                "b",
                                                                nullptr},
                                                               std::nullopt));
  EXPECT_EQ(state.wav_folder,
            "/home/a\xef\xbf\xbd"
            "b");
  // The inspection keeps the same converted text as the field, so the two can be compared.
  EXPECT_EQ(state.wav_inspection->folder, state.wav_folder);
}

}  // namespace
}  // namespace zk::bank_editor
