// A scripted hotseat match heard end to end: its cue audio commits every step's cues, the match audio
// step presents them from a fixture game folder through SDL's disk driver, whose file the test reads
// back, and the battle music follows the match's pause.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "zk/assets/asset_store.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/cue_commit/cue_commit.h"
#include "zk/cue_commit/sound_names.h"
#include "zk/cue_music/match_audio_step.h"
#include "zk/cue_present/cue_present.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/render/sdl_audio.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"
#include "zk/tick_testkit/tick_doubles.h"

namespace zk {
namespace {

using audio::AudioOutputState;
using audio_store::AudioChannel;
using runtime::Duration;

// About one sixtieth of a second. The loop moves the test's own clock by this much per pass, so
// match time doesn't depend on how fast the machine runs the loop.
constexpr Duration kFrame{0, 16'666'667};
constexpr std::uint64_t kMatchTicks = 500;
// The cue audio, the desk and the playlist are all given this one number, so that they belong to
// the same session.
constexpr std::uint64_t kSession = 1;
// Queued once in every 60 frames; the end of the test looks for its sound by name among the desk's
// recent cues.
constexpr engine::CueRequest kWarningBeep{84, 8, 0x10000, 0x10000, 0};
constexpr engine::CueRequest kKeyClick{0x20050, 8, 0x10000, 0x10000, 0};

// Polls the condition about once a millisecond and returns as soon as it holds. The condition may
// do work of its own, such as pruning voices, since it runs on every pass. The final call after
// the loop catches a change during the last sleep, and with a limit of 0 it is the single check
// made.
template <typename Condition>
bool eventually(Condition condition, int milliseconds = 10'000) {
  for (int i = 0; i < milliseconds; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

// The runtime is given a presentation service; nothing is drawn in this test, so each hook is
// empty.
class NoPresentation final : public runtime::MatchPresentation {
 public:
  void snap_to_current() override {}
  void update_team_drawing(const engine::MatchEngine&) override {}
  void rebuild_rope_drawing(const engine::MatchEngine&) override {}
  void note_first_input(Duration, Duration) override {}
};

// Hands the cue's own sound number back as its source, so resolving a sound can't fail here and no
// lookup table is needed.
class SoundIds final : public runtime::CueSoundRegistry {
 public:
  [[nodiscard]] std::expected<std::uint64_t, base::TextError> resolve_sound_source(
      const runtime::CommonCue& cue) const override {
    return std::uint64_t{cue.sound};
  }
};

// A clock that stands still until the test advances it. It starts at zero and has a reading from
// the start, so the runtime sees exactly the time the frame loop gives it.
class StepClock final : public runtime::MonotonicClock {
 public:
  [[nodiscard]] std::optional<Duration> now() const override { return reading_; }
  void advance(Duration by) { reading_ = runtime::saturating_add(reading_, by); }

 private:
  Duration reading_{};
};

// The fixture game folder: every effect and phrase as a short tone of its own pitch, and three
// battle music tracks.
void write_game_folder(testkit::GameFolder& folder) {
  // Each tone lasts 0.2 seconds (4,410 frames at 22,050 per second). The pitch rises by 10 Hz per
  // index: effect 0 is 300 Hz and effect 5 is 350 Hz.
  for (std::size_t i = 0; i < cue_commit::kEffectSoundCount; ++i) {
    folder.add_file(std::string(cue_present::kEffectsFolder) + std::string(cue_commit::effect_wav_names[i]),
                    testkit::write_tone_wav(1, 22'050, 4'410, 300.0 + 10.0 * static_cast<double>(i), 0.6F));
  }
  for (std::size_t i = 0; i < cue_commit::kSpeechSoundCount; ++i) {
    folder.add_file(std::string(cue_present::kSpeechFolder) + std::string(cue_commit::speech_wav_names[i]),
                    testkit::write_tone_wav(1, 22'050, 4'410, 1'200.0 + 10.0 * static_cast<double>(i), 0.6F));
  }
  // Two seconds of stereo per track at 110, 220 and 330 Hz. Its amplitude is half that of the
  // effects, which lets the final loudness check tell music alone from music with effects over it.
  for (int track = 1; track <= 3; ++track) {
    folder.add_file("Music/Track0" + std::to_string(track) + ".wav",
                    testkit::write_tone_wav(2, 44'100, 88'200, 110.0 * track, 0.3F));
  }
}

// The cue audio of the scripted match: one roster entry of the default bank per tumbet.
std::unique_ptr<cue_commit::OriginalMatchCueAudio> match_cue_audio(
    const engine::MatchEngine& engine, std::shared_ptr<const assets::AssetStore> store) {
  // Identities keep the engine's slot numbers and leave unoccupied slots empty, while the roster
  // is packed: with slots 0 and 3 occupied, identities are set at 0 and 3 and the roster has two
  // entries.
  std::vector<std::optional<cue_projection::AudioIdentity>> identities(cue_projection::kActorSlotCount);
  std::vector<cue_projection::AudioRosterEntry> roster;
  for (std::size_t slot = 0; slot < cue_projection::kActorSlotCount; ++slot) {
    const sim::MatchActorSlot& actor = engine.actors[slot];
    if (!actor.occupied()) continue;
    identities[slot] = cue_projection::AudioIdentity{actor.movement.team, actor.movement.member};
    roster.push_back(cue_projection::AudioRosterEntry{"", actor.movement.team, actor.movement.member});
  }
  auto built = cue_projection::build_cue_projection(identities, std::move(store), std::move(roster));
  // Checked before the result is dereferenced on the next line.
  ZK_CHECK(built.has_value(), "the scripted match's roster binds every tumbet");
  auto audio = std::make_unique<cue_commit::OriginalMatchCueAudio>(built->projection, built->bindings);
  audio->restart_presentation(kSession);
  return audio;
}

// The match's next tick, as its music timeline reports it.
std::uint64_t match_tick(const runtime::MatchRuntime& match) {
  const std::optional<runtime::MusicTimeline> timeline = match.music_timeline();
  // Without a timeline the tick counts as 0, so the frame loop goes on and its frame limit is what
  // ends it.
  return timeline ? timeline->tick : 0;
}

// Finds the loudest stretch by sliding a window in steps of half its length, so a short burst
// split by one window's edge falls further inside the next. Ten samples with a window of 4 give
// starts 0, 2, 4 and 6. Fewer samples than one window give 0. The window must be at least 2,
// because the step is window / 2 and has to be above zero.
double loudest_window_rms(const std::vector<float>& samples, std::size_t window) {
  double rms = 0.0;
  for (std::size_t start = 0; start + window <= samples.size(); start += window / 2) {
    double sum = 0.0;
    for (std::size_t i = start; i < start + window; ++i) sum += double{samples[i]} * samples[i];
    rms = std::max(rms, std::sqrt(sum / static_cast<double>(window)));
  }
  return rms;
}

// SDL takes its driver and the disk driver's output file from the environment, so both variables
// are set before the audio is opened.
TEST(MatchAudioTest, AScriptedMatchIsHeardThroughTheDiskDriver) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  // mkdtemp replaces the X's in the string it is given, so it needs a writable buffer; the new
  // folder keeps this run's output apart from that of other runs.
  std::string pattern = (std::filesystem::temp_directory_path() / "zk-match-audio-XXXXXX").string();
  const std::string out_folder = ::mkdtemp(pattern.data());
  const std::string file = out_folder + "/match.raw";
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  auto opened = render::open_sdl_audio();
  ASSERT_TRUE(opened.has_value()) << opened.error();

  testkit::GameFolder folder;
  // The files have to exist before the asset index is built from the folder.
  write_game_folder(folder);
  auto store = std::make_shared<const assets::AssetStore>(
      assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());

  masks::MatchFootprints footprints = tick_testkit::tumbet_footprints();
  tick_testkit::EverySprite sprites;
  match_testkit::PreparedMatchRecipe recipe;
  recipe.teams = {{100, 100}, {100, 100}};
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  runtime::MatchRuntimeState state;
  state.engine = engine::build_match_engine(std::move(*prepared));
  const auto descriptors = factory::configured_weapon_descriptors(state.engine->configuration);
  factory::TurnServiceParts parts;
  parts.sprites = &sprites;
  parts.weapons.descriptors = descriptors;
  factory::EngineTurnSettlement turns(parts);
  factory::EngineTickServices tick(footprints, sprites, turns);
  StepClock clock;
  NoPresentation presentation;
  SoundIds sounds;
  // Built while the state still holds the engine, which is moved into the runtime below. The test
  // keeps ownership; the runtime and the desk both get a plain pointer to this same object.
  std::unique_ptr<cue_commit::OriginalMatchCueAudio> cue_audio = match_cue_audio(*state.engine, store);
  // These services are plain pointers to locals. All of them are declared before the runtime, so
  // they are destroyed after it; keep that order when adding another.
  state.services.tick = &tick;
  state.services.clock = &clock;
  state.services.presentation = &presentation;
  state.services.audio = cue_audio.get();
  state.services.sounds = &sounds;
  runtime::LocalMatchRuntime match(std::move(state));
  match.restart_presentation_clock(runtime::PresentationClockHandle{});

  {
    // The host lives in a block of its own, so it and the desk are gone before the output file is
    // read.
    audio::AudioHost host(*opened);
    // An error and a plain false both fail the test here.
    ASSERT_TRUE(host.start_audio_output().value_or(false));
    host.set_pending(true);
    // The comma expression prunes first and then reads the pending flag, so each poll does a round
    // of work before it looks.
    ASSERT_TRUE(eventually([&] { return (audio::prune_voices(host), !host.pending()); }));
    ASSERT_EQ(host.output_state(), AudioOutputState::Ready);

    cue_music::MatchAudioDesk desk;
    desk.host = &host;
    desk.runtime = &match;
    desk.match_audio = cue_audio.get();
    desk.store = store;
    desk.match_session = kSession;
    std::vector<playlist::MusicMapping> files = {
        {1, "Music/Track01.wav"}, {2, "Music/Track02.wav"}, {3, "Music/Track03.wav"}};
    cue_music::install_playlist(match, desk.shelf,
                                playlist::new_playlist(kSession, store, 1, {1, 2, 3}, 0, files).value());

    runtime::RepaintDeadline deadline;
    // Shows that the pause branch ran. A match reaching its last tick before frame 200 would
    // otherwise skip those checks unnoticed.
    bool paused_checked = false;
    int frames = 0;
    std::vector<std::string> statuses;
    // The frame limit, about 67 seconds of match time, stops a match that no longer advances; the
    // tick check after the loop then fails.
    while (match_tick(match) < kMatchTicks && frames < 4'000) {
      ++frames;
      // The beep falls on frames 10, 70, 130 and so on, the click on 40, 100, 160, so the two are
      // never queued in the same frame.
      if (frames % 60 == 10) match.queue_audio_cue(kWarningBeep);
      if (frames % 60 == 40) match.queue_audio_cue(kKeyClick);
      // The order matters: the cue is queued and the clock moved before the match advances, and
      // the audio step follows so that it can present what this advance committed.
      clock.advance(kFrame);
      match.advance(deadline);
      cue_music::step_music_playlist(desk);
      (void)audio::prune_voices(host);
      // Taking the text out empties the field, so a message is collected once and not again on
      // each later frame.
      if (!desk.status.empty()) statuses.push_back(std::exchange(desk.status, {}));
      if (frames == 200) {
        // The match is paused: new and playing effects hold, the music plays on.
        match.state().pacing.requested_pause = true;
        cue_music::step_music_playlist(desk);
        EXPECT_TRUE(host.match_paused());
        bool music = false;
        for (const audio::AudioVoice& voice : host.voices()) {
          // One comparison covers both directions: effects must be paused and music must not be.
          EXPECT_EQ(voice.handle.paused(), voice.channel != AudioChannel::Music);
          music = music || voice.channel == AudioChannel::Music;
        }
        // An empty voice list would pass the loop above, so a music voice must have been seen.
        EXPECT_TRUE(music);
        match.state().pacing.requested_pause = false;
        // The pause is lifted with another audio step and no match advance in between, so the
        // remaining frames run unpaused.
        cue_music::step_music_playlist(desk);
        EXPECT_FALSE(host.match_paused());
        paused_checked = true;
      }
    }
    EXPECT_GE(match_tick(match), kMatchTicks);
    EXPECT_TRUE(paused_checked);
    // The message is evaluated on failure alone, when the list has a first element to show.
    EXPECT_TRUE(statuses.empty()) << statuses.front();
    // The last committed batches named the environment sounds.
    EXPECT_TRUE(std::ranges::any_of(desk.recent, [](const cue_commit::ResolvedCue& cue) {
      return cue.name == std::optional<std::string_view>("WarningBeep.wav");
    }));
    EXPECT_TRUE(desk.current.has_value());
    // Two different cues were queued, the beep and the key click, so at least two entries are
    // expected.
    EXPECT_GE(desk.cues.cache.map.size(), 2U);
    // The effects still playing reach the file before the device closes.
    EXPECT_TRUE(eventually([&] {
      (void)audio::prune_voices(host);
      // Music is left out of the wait because it may go on playing after the effects have ended.
      return std::ranges::none_of(
          host.voices(), [](const audio::AudioVoice& v) { return v.channel != AudioChannel::Music; });
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    host.close_audio_output();
    // Closing is asked for again on each poll until no host is still closing, so that the file is
    // complete before it is read.
    EXPECT_TRUE(eventually([&] { return (host.close_audio_output(), !host.has_closing_host()); }));
  }

  std::ifstream in(file, std::ios::binary);
  std::vector<char> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The output is read as 32-bit floats. The division drops an incomplete sample at the end: 4,099
  // bytes give 1,024 samples and leave 3 bytes out.
  std::vector<float> samples(raw.size() / sizeof(float));
  std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
  ASSERT_FALSE(samples.empty());
  // Checked before the loudness, since std::max would pass over a window whose RMS is NaN and an
  // infinite sample would satisfy the limit.
  for (const float sample : samples) ASSERT_TRUE(std::isfinite(sample));
  // The music alone gives an RMS of about 0.21 (amplitude 0.3); the effects over it lift the loudest
  // window well above that.
  EXPECT_GT(loudest_window_rms(samples, 4'800 * 2), 0.3);
  std::filesystem::remove_all(out_folder);
}

}  // namespace
}  // namespace zk
