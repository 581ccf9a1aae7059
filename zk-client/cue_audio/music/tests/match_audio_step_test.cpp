/*
 * Drives the match audio step and the frame duty around it with scripted runtimes, a fake output
 * device and a temporary game folder. A test queues playlists, flags or committed cue records,
 * runs a step, and reads the outcome from the desk, the host's voices and the caption log. The
 * scripted runtimes hand out what they hold once, so a test sets a flag or queues a record again
 * for each step that should see it. Music ends only when a test pulls the fake device and prunes
 * the voices, and an output start completes through pruning, so both are waited for in polling
 * loops.
 */
#include <gtest/gtest.h>

#include "fake_audio_output.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/voices.h"
#include "zk/cue_commit/sound_names.h"
#include "zk/cue_music/match_audio_step.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace zk::cue_music {
namespace {

using audio::testing::eventually;
using audio::testing::FakeAudioOutput;

// The runtime's music slot, pause state and restart flag, set by the test.
class ScriptedMusicRuntime final : public runtime::MatchRuntime {
 public:
  runtime::MusicTrack slot{};
  bool restart = false;
  std::uint8_t pause = kAudioRunning;

  void install_music_track(const runtime::MusicTrack& track) override { slot = track; }
  [[nodiscard]] runtime::MusicTrack take_music_track() override {
    // Leaves a default slot behind, so a playlist is handed out to one step only.
    return std::exchange(slot, runtime::MusicTrack{});
  }
  [[nodiscard]] bool take_music_restart() override { return std::exchange(restart, false); }
  [[nodiscard]] std::uint8_t audio_pause_state() const override { return pause; }
};

// Starts each test with an output that is already Ready and a desk whose output_opened flag is
// false, so a playlist of several tracks moves on only through the restart flag.
class MatchAudioStepTest : public ::testing::Test {
 protected:
  MatchAudioStepTest() : output(std::make_shared<FakeAudioOutput>()), host(output) {}

  void SetUp() override {
    // An error and a false result both fail here: the setup needs a start that is still under way,
    // the case in which pump_frame_audio marks the host as pending.
    ASSERT_TRUE(host.start_audio_output().value_or(false));
    host.set_pending(true);
    // The start completes outside this thread; pruning is what brings the new state to the host,
    // so it is repeated until Ready shows.
    ASSERT_TRUE(
        eventually([&] { return audio::prune_voices(host).output_state == audio::AudioOutputState::Ready; }));
    for (int track = 1; track <= 3; ++track) {
      folder.add_file("Music/Track0" + std::to_string(track) + ".wav",
                      testkit::write_tone_wav(2, 48'000, 256, 110.0 * track, 0.5F));
    }
    folder.add_file("Data/Wav/Effects/Explosion1.wav",
                    testkit::write_tone_wav(1, 22'050, 22'050, 440.0, 0.5F));
    // The index is built from the folder as it is now, so the files have to be added before this
    // line.
    store = std::make_shared<const assets::AssetStore>(
        assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());
    // The tests build their playlists for session 4 and this store; take_new_playlist rejects a
    // playlist in which either differs.
    desk.host = &host;
    desk.runtime = &runtime;
    desk.store = store;
    desk.match_session = 4;
  }

  // Lets the playing music finish: the device pulls until no music voice is left.
  void finish_music() {
    // A voice stays in the host's list until it is pruned, so each round pulls sound first and
    // prunes after. A failed ASSERT here leaves this helper only, not the test that called it.
    ASSERT_TRUE(eventually([&] {
      (void)output->pull(1'024);
      (void)audio::prune_voices(host);
      return std::ranges::none_of(host.voices(), [](const audio::AudioVoice& v) {
        return v.channel == audio_store::AudioChannel::Music;
      });
    }));
  }

  // Declared before the host because members are built in this order and the host's constructor is
  // given the output.
  std::shared_ptr<FakeAudioOutput> output;
  audio::AudioHost host;
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;
  ScriptedMusicRuntime runtime;
  MatchAudioDesk desk;
};

// Follows the index through a whole round of three tracks: each finished track with a restart adds
// one, and (2 + 1) % 3 brings it back to 0.
TEST_F(MatchAudioStepTest, ABattlePlaylistMovesZeroOneTwoZero) {
  std::vector<playlist::MusicMapping> files = {
      {1, "Music/Track01.wav"}, {2, "Music/Track02.wav"}, {3, "Music/Track03.wav"}};
  install_playlist(runtime, desk.shelf, playlist::new_playlist(4, store, 1, {1, 2, 3}, 0, files).value());
  step_music_playlist(desk);
  ASSERT_TRUE(desk.current.has_value()) << desk.status;
  std::vector<std::int32_t> indexes = {desk.current->index};
  // A restart while the track still plays changes nothing.
  runtime.restart = true;
  step_music_playlist(desk);
  // The step has used up the restart flag although it started nothing, so the loop below sets it
  // again each time.
  EXPECT_EQ(desk.current->index, 0);
  for (int i = 0; i < 3; ++i) {
    finish_music();
    runtime.restart = true;
    step_music_playlist(desk);
    indexes.push_back(desk.current->index);
  }
  EXPECT_EQ(indexes, (std::vector<std::int32_t>{0, 1, 2, 0}));
  EXPECT_EQ(desk.current->playing, 1);
}

// A single track looks at repeat and not at the restart flag, which stays false throughout this
// test.
TEST_F(MatchAudioStepTest, AOneTrackPlaylistRepeatsOnlyWhenAsked) {
  install_playlist(runtime, desk.shelf,
                   playlist::new_single_track_playlist(4, store, 1, 0, "Music/Track01.wav").value());
  step_music_playlist(desk);
  ASSERT_TRUE(desk.current.has_value());
  finish_music();
  step_music_playlist(desk);
  // After the track has ended, a step with repeat off neither leaves a request pending nor starts
  // a voice.
  EXPECT_FALSE(desk.current->pending.has_value());
  EXPECT_EQ(std::ranges::count_if(
                host.voices(), [](const auto& v) { return v.channel == audio_store::AudioChannel::Music; }),
            0);
  // Changing repeat is enough: the playlist is still current and still marked as playing, so the
  // next step starts it again.
  desk.current->repeat = 1;
  step_music_playlist(desk);
  EXPECT_EQ(host.voices().size(), 1U);
}

// Covers two outcomes that leave the music silent: a playlist of session 5 on a desk of session 4
// is dropped, while one of the right session with a missing file is reported and still kept as
// current.
TEST_F(MatchAudioStepTest, PlaylistsOfAnotherSessionAreDropped) {
  install_playlist(runtime, desk.shelf,
                   playlist::new_single_track_playlist(5, store, 1, 1, "Music/Track01.wav").value());
  step_music_playlist(desk);
  EXPECT_EQ(desk.status, "The playlist belongs to a different session or game data.");
  EXPECT_FALSE(desk.current.has_value());
  install_playlist(runtime, desk.shelf,
                   playlist::new_single_track_playlist(4, store, 1, 1, "Music/Missing.wav").value());
  step_music_playlist(desk);
  EXPECT_TRUE(desk.status.starts_with("Game music track is silent: ")) << desk.status;
  EXPECT_TRUE(desk.current.has_value());
}

TEST_F(MatchAudioStepTest, ResultsMusicNeedsTheFinishedMatch) {
  // The fixture's tracks are .wav files, while the desk's default pattern asks for .ogg.
  desk.music_pattern = "Music/Track{NN}.wav";
  desk.results = ResultsMusicRequest{4, 2, 1};
  step_music_playlist(desk);
  EXPECT_FALSE(desk.current.has_value());
  // The refused request is gone, so it has to be made again below once the match has its result.
  EXPECT_EQ(desk.results.mode, kNoResultsMusic);
  desk.has_match_result = true;
  desk.results = ResultsMusicRequest{4, 2, 1};
  step_music_playlist(desk);
  ASSERT_TRUE(desk.current.has_value()) << desk.status;
  EXPECT_EQ(desk.current->single, 1);
  // Track 2 in the pattern gives the two-digit 02, and the playlist reaches desk.current in the
  // same step that took the request.
  EXPECT_EQ(desk.current->mappings[0].file, "Music/Track02.wav");
  // Without a placeholder the file name cannot be formed, so the request ends in the status text
  // before a playlist is made.
  desk.music_pattern = "Music/Track.wav";
  desk.results = ResultsMusicRequest{4, 2, 1};
  step_music_playlist(desk);
  EXPECT_EQ(desk.status,
            "Results music is silent: The music file pattern needs {NN} or {N} for the track number.");
}

TEST_F(MatchAudioStepTest, APausedMatchHoldsEffectsButNotMusic) {
  install_playlist(runtime, desk.shelf,
                   playlist::new_single_track_playlist(4, store, 1, 1, "Music/Track01.wav").value());
  step_music_playlist(desk);
  auto bytes = testkit::write_tone_wav(1, 22'050, 22'050, 440.0, 0.5F);
  // The size is read before the bytes are moved into the reader; afterwards the vector could no
  // longer be relied on for it.
  const std::uint64_t length = bytes.size();
  ASSERT_TRUE(audio::play_on_channel(
      host, audio_store::AudioChannel::Effects,
      audio_store::AudioSource{std::make_unique<audio_store::MemoryAudioReader>(std::move(bytes)), length,
                               audio_store::AudioFormat::Wav},
      false, false));
  // One music voice and one effect, so the checks below cover both sides of the channel test.
  ASSERT_EQ(host.voices().size(), 2U);
  runtime.pause = kAudioPaused;
  step_music_playlist(desk);
  EXPECT_TRUE(host.match_paused());
  for (const audio::AudioVoice& voice : host.voices()) {
    // One comparison for both kinds: the effect has to be paused and the music must not be.
    EXPECT_EQ(voice.handle.paused(), voice.channel != audio_store::AudioChannel::Music);
  }
  runtime.pause = kAudioRunning;
  step_music_playlist(desk);
  EXPECT_FALSE(host.match_paused());
  for (const audio::AudioVoice& voice : host.voices()) EXPECT_FALSE(voice.handle.paused());
}

}  // namespace
}  // namespace zk::cue_music

namespace zk::cue_music {
namespace {

// The frame owner's audio duty on an output that opens when the first frame asks for it.
TEST(FrameAudioTest, TheOpenedOutputRestartsTheBattleMusicOncePerFrame) {
  auto output = std::make_shared<audio::testing::FakeAudioOutput>();
  // The device opens only after the first frame, however fast the output thread runs.
  output->open_gate = std::make_shared<audio::testing::Gate>();
  audio::AudioHost host(output);
  testkit::GameFolder folder;
  folder.add_file("Music/Track01.wav", testkit::write_tone_wav(2, 48'000, 256, 110.0, 0.5F));
  auto store = std::make_shared<const assets::AssetStore>(
      assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());
  ScriptedMusicRuntime runtime;
  MatchAudioDesk desk;
  desk.host = &host;
  desk.runtime = &runtime;
  desk.store = store;
  desk.match_session = 4;
  // The playlist arrives before the output is open: its start finds no output.
  install_playlist(runtime, desk.shelf,
                   playlist::new_playlist(4, store, 1, {1}, 0, {{1, "Music/Track01.wav"}}).value());
  FrameAudio frame;
  frame.open_requested = true;
  pump_frame_audio(desk, frame, 1);
  // Read while the gate is still shut; once it opens, the start may finish at any moment.
  const bool pending_after_first = host.pending();
  output->open_gate->open();
  EXPECT_TRUE(pending_after_first);
  // The start of the track failed for want of an output, yet the playlist is kept, and this is
  // what allows the later restart.
  ASSERT_TRUE(desk.current.has_value());
  EXPECT_TRUE(desk.status.starts_with("Game music track is silent: ")) << desk.status;
  std::uint64_t number = 1;
  ASSERT_TRUE(audio::testing::eventually([&] {
    // Each attempt needs a new frame number, since a repeated one returns before it prunes and the
    // start would never be seen to end.
    pump_frame_audio(desk, frame, ++number);
    return !host.pending();
  }));
  EXPECT_EQ(desk.status, "Audio output ready.");
  // The flag was raised after the step of the last pump, so no step has read it yet.
  EXPECT_TRUE(desk.output_opened);
  // The next frame's step reads the flag and starts the track again; a second pass of the same
  // frame number does nothing.
  pump_frame_audio(desk, frame, number + 1);
  EXPECT_FALSE(desk.output_opened);
  // With one track in the order the index goes from 0 to (0 + 1) % 1 = 0, so the same track is
  // started, now on an open output.
  EXPECT_EQ(host.voices().size(), 1U);
  // Raised by hand as a probe: a step would clear it, so finding it still true shows that the
  // repeated frame number ran no step.
  desk.output_opened = true;
  pump_frame_audio(desk, frame, number + 1);
  EXPECT_TRUE(desk.output_opened);
}

// A runtime whose committed environment audio records the test queues.
class ScriptedCueRuntime final : public runtime::MatchRuntime {
 public:
  std::vector<runtime::EnvironmentAudioRecord> records;

  void drain_environment_audio(const runtime::EnvironmentAudioSink& sink) override {
    // The queue is emptied before the first sink call, so a record is delivered once and a later
    // step finds nothing unless the test queues more.
    for (const runtime::EnvironmentAudioRecord& record : std::exchange(records, {})) sink({}, record);
  }
};

// An actor's cue: source kind 0, the member in the field that caption_cue reads as first, no name,
// and speech 0, which gives a "Sound" caption.
cue_commit::ResolvedCue member_cue(std::uint32_t team, std::uint64_t member, std::uint32_t sound) {
  return cue_commit::ResolvedCue{0, team, member, 0, std::nullopt, sound, 0};
}

// Encodes with the counterpart of the decoder that drain_cues uses, so the tests also take the
// cues through the byte form.
runtime::EnvironmentAudioRecord committed(std::uint64_t serial,
                                          std::span<const cue_commit::ResolvedCue> cues) {
  return runtime::EnvironmentAudioRecord{serial, cue_commit::encode_committed_cues(cues)};
}

// Checks the caption text for each source kind. Kinds 2 and 3 both read "Environment", and the
// values 11 and 12 in the kind 2 cue do not show up in its text. Speech 1 turns "Sound" into
// "Voice", and only the cue that carries a name gets a description.
TEST(MatchCueCaptions, CommittedCuesBecomeCaptionsOfTheirSourceKindAndName) {
  struct Case {
    cue_commit::ResolvedCue cue;
    std::string text;
  };
  const std::string_view effect = cue_commit::effect_wav_names[0];
  const std::vector<Case> cases = {
      {member_cue(2, 3, 7), "Team 2 tumbet 3 \u00b7 Sound: Undescribed sound"},
      {cue_commit::ResolvedCue{0, 1, 4, 0, std::nullopt, 9, 1},
       "Team 1 tumbet 4 \u00b7 Voice: Undescribed sound"},
      {cue_commit::ResolvedCue{1, 5, 0, 0, std::nullopt, 2, 0}, "Team 5 \u00b7 Sound: Undescribed sound"},
      {cue_commit::ResolvedCue{2, 0, 11, 12, std::nullopt, 2, 0},
       "Environment \u00b7 Sound: Undescribed sound"},
      {cue_commit::ResolvedCue{3, 0, 0, 0, effect, 0, 0},
       "Environment \u00b7 Sound: " + bank_library::describe_sound_name(effect)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case has its own host, runtime and desk, so its log holds exactly one caption. The
    // output is never started: captions do not depend on an open device.
    audio::AudioHost host(std::make_shared<FakeAudioOutput>());
    ScriptedCueRuntime runtime;
    MatchAudioDesk desk;
    desk.host = &host;
    desk.runtime = &runtime;
    desk.match_session = 6;
    runtime.records.push_back(committed(1, std::span(&c.cue, 1)));
    step_music_playlist(desk);
    ASSERT_EQ(desk.captions.captions.size(), 1U);
    EXPECT_EQ(desk.captions.captions[0].text, c.text);
    EXPECT_EQ(desk.captions.captions[0].value, c.cue.sound);
    EXPECT_EQ(desk.captions.captions[0].described, c.cue.name.has_value());
    EXPECT_FALSE(desk.captions.captions[0].world_position.has_value());
    EXPECT_EQ(desk.captions.recent_records.size(), 1U);
  }
}

// Serials 4 and 5 bring five cues each. The log keeps eight of the ten, so members 0 and 1 fall
// out, the first caption left is member 2 of serial 4 and the last is member 9 of serial 5.
TEST(MatchCueCaptions, TenCuesLeaveTheLastEightAndABatchIsCaptionedOnce) {
  audio::AudioHost host(std::make_shared<FakeAudioOutput>());
  ScriptedCueRuntime runtime;
  MatchAudioDesk desk;
  desk.host = &host;
  desk.runtime = &runtime;
  desk.match_session = 6;
  std::vector<cue_commit::ResolvedCue> first;
  std::vector<cue_commit::ResolvedCue> second;
  for (std::uint32_t i = 0; i < 5; ++i) first.push_back(member_cue(1, i, i));
  for (std::uint32_t i = 5; i < 10; ++i) second.push_back(member_cue(1, i, i));
  runtime.records.push_back(committed(4, first));
  runtime.records.push_back(committed(5, second));
  step_music_playlist(desk);
  ASSERT_EQ(desk.captions.captions.size(), 8U);
  EXPECT_EQ(desk.captions.captions.front().text, "Team 1 tumbet 2 \u00b7 Sound: Undescribed sound");
  EXPECT_EQ(desk.captions.captions.back().text, "Team 1 tumbet 9 \u00b7 Sound: Undescribed sound");
  EXPECT_EQ(desk.captions.captions.front().frame, 4U);
  EXPECT_EQ(desk.captions.captions.back().frame, 5U);
  EXPECT_EQ(desk.captions.recent_records.size(), 8U);
  EXPECT_EQ(desk.captions.last_frame, 5U);

  // The same step's batch delivered again, in the same frame or the next, adds nothing.
  const bank_library::SoundCaptionLog before = desk.captions;
  // Serial 5 comes back with the cues of the first batch, so an unchanged log shows that the
  // serial decides and not the content.
  runtime.records.push_back(committed(5, first));
  step_music_playlist(desk);
  step_music_playlist(desk);
  EXPECT_EQ(desk.captions.captions, before.captions);
  EXPECT_EQ(desk.captions.recent_records, before.recent_records);

  // Another match session starts a log of its own.
  desk.match_session = 7;
  // Serial 1 is lower than the 5 already seen, but it is accepted because the new session number
  // has cleared the log, although the runtime object is the same.
  runtime.records.push_back(committed(1, std::span(first).first(1)));
  step_music_playlist(desk);
  ASSERT_EQ(desk.captions.captions.size(), 1U);
  EXPECT_EQ(desk.captions.presentation, 7U);
  EXPECT_EQ(desk.captions.captions[0].text, "Team 1 tumbet 0 \u00b7 Sound: Undescribed sound");
}

}  // namespace
}  // namespace zk::cue_music
