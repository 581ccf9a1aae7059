/*
 * Presents hand-built cue frames against a fake audio output and a temporary game folder, then
 * reads back the voices, the status sentence and the cue state. Data runs from a record through
 * the roster's bank binding and the sound names to a WAV in the store, through the byte cache, and
 * on to a model slot and a host voice. Cue state and status are carried from one frame to the
 * next, so steps have to rise within a test. Other tests call the cache, the speech key table and
 * the resolver directly; a cache must be bound to a store before present_cue fills it.
 */
#include <gtest/gtest.h>

#include "fake_audio_output.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/voices.h"
#include "zk/cue_commit/sound_names.h"
#include "zk/cue_present/cue_present.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace zk::cue_present {
namespace {

using audio::testing::eventually;
using audio::testing::FakeAudioOutput;
using cue_commit::CueRecordKind;

constexpr std::uint64_t kMiB = 1'048'576;

// Claims a length without holding that many bytes: the vector stays empty and no samples are
// attached, so the budget tests can account for megabytes without allocating them.
CachedSound sound_of(std::uint64_t length) {
  return CachedSound{{}, std::make_shared<const std::vector<std::uint8_t>>(), length};
}

// 12 + 12 MiB fits the budget and a third 12 would make 36, so the entry at the front of the order
// queue goes and the total returns to 24.
TEST(ByteCacheTest, ThreeFilesOfTwelveMegabytesEvictTheFirst) {
  SoundByteCache cache;
  cache_sound_bytes(cache, "a", sound_of(12 * kMiB));
  cache_sound_bytes(cache, "b", sound_of(12 * kMiB));
  EXPECT_EQ(cache.total, 24 * kMiB);
  cache_sound_bytes(cache, "c", sound_of(12 * kMiB));
  EXPECT_FALSE(cache.map.contains("a"));
  EXPECT_TRUE(cache.map.contains("b") && cache.map.contains("c"));
  EXPECT_EQ(cache.total, 24 * kMiB);
  EXPECT_EQ(cache.order, (std::deque<std::string>{"b", "c"}));
  // The same path again replaces its entry rather than counting twice.
  cache_sound_bytes(cache, "c", sound_of(kMiB));
  // "b" still counts 12 MiB and the new "c" counts 1; adding without taking off the old "c" would
  // give 25.
  EXPECT_EQ(cache.total, 13 * kMiB);
  // One byte over the budget could not fit even in an empty cache, so the sound is not stored at
  // all.
  cache_sound_bytes(cache, "huge", sound_of(kByteCacheBudget + 1));
  EXPECT_FALSE(cache.map.contains("huge"));
}

// The length is passed beside the bytes and is what gets checked: 0 is refused although the vector
// holds ten bytes.
TEST(ByteCacheTest, SharedBytesNeedALength) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(10));
  EXPECT_EQ(shared_bytes_source(bytes, 0).error(), audio_store::AudioError::SourceSize);
  EXPECT_EQ(shared_bytes_source(bytes, 10)->length, 10U);
}

// 2,205 frames at 22,050 Hz, a tenth of a second. It has to be a real WAV because the cache
// decodes what it reads.
std::vector<std::uint8_t> tone() {
  return testkit::write_tone_wav(1, 22'050, 2'205, 440.0, 0.5F);
}

// Each test gets a started output, a freshly indexed folder and an empty cue state, so no voice,
// cache entry or step leaks from one test to another.
class CuePresentTest : public ::testing::Test {
 protected:
  CuePresentTest() : output(std::make_shared<FakeAudioOutput>()), host(output) {}

  void SetUp() override {
    // An error and a plain false both stop the setup here, and a fatal failure in SetUp keeps the
    // test body from running.
    ASSERT_TRUE(host.start_audio_output().value_or(false));
    host.set_pending(true);
    // The output becomes ready some time after the start, so its state is polled through
    // prune_voices; a test that went on at once could present cues too early.
    ASSERT_TRUE(
        eventually([&] { return audio::prune_voices(host).output_state == audio::AudioOutputState::Ready; }));
    // Sound numbers count from 1 while the name table counts from 0: sound 37 takes entry 36,
    // which is Explosion1.wav.
    for (const std::uint32_t index : {1U, 2U, 3U, 4U, 21U, 23U, 25U, 37U, 80U, 84U}) {
      folder.add_file(std::string(kEffectsFolder) + std::string(cue_commit::effect_wav_names[index - 1]),
                      tone());
    }
    folder.add_file(std::string(kSpeechFolder) + "Hello.wav", tone());
    folder.add_file(std::string(kSpeechFolder) + "Brit/Hello.wav", tone());
    // 16,777,217 zero bytes, one more than 16 MiB, for the test of a file too large to play.
    folder.add_file(std::string(kEffectsFolder) + "TumbetPop.wav", std::vector<std::uint8_t>(16 * kMiB + 1));
    // The index is built after the files are written, so its recorded lengths match them. A test
    // that rewrites a file later makes the two disagree on purpose.
    store = std::make_shared<const assets::AssetStore>(
        assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());
    // Team 1 mixes the Brit bank with the default one while team 2 has a single bank; the common
    // cue test needs both cases. Session 3 has to equal the session that present() passes.
    projection = std::make_shared<const CueProjection>(
        CueProjection{{{"Brit", 1, 1}, {"", 1, 2}, {"Brit", 2, 1}}, store, 3});
  }

  // The frame carries the fixture's own projection, so it belongs to the current session. Crowd
  // level, requests and continuing loops keep their defaults until a test sets them.
  CueFrame frame(std::uint64_t step, std::vector<CueRecord> records = {}) {
    CueFrame f;
    f.records = std::move(records);
    f.projection = projection;
    f.step = step;
    return f;
  }

  // The context is rebuilt for each call around the same members, so voices, cache and steps add
  // up across calls. Tests that expect an empty status after a refusal clear it themselves first.
  void present(const CueFrame& f) {
    CuePresentation context{3, state, notice, host, status, store};
    present_cue_frame(context, f);
  }

  // Builds an actor record that asks for an effect. The speech and water tests start from it too,
  // switching effect off and their own field on, and keep the identity and sound number.
  static CueRecord effect(std::uint32_t sound, std::uint32_t kind, std::uint32_t team = 1,
                          std::uint32_t member = 1) {
    CueRecord record;
    record.kind = CueRecordKind::Actor;
    record.movement.team = team;
    record.movement.member = member;
    record.movement.owner_team = team;
    record.movement.effect = 1;
    record.movement.effect_kind = kind;
    record.movement.sound = sound;
    return record;
  }

  // Declared before host because members are initialised in this order and the host is constructed
  // from the output. The folder likewise comes before the store that indexes it, and so is
  // destroyed after it.
  std::shared_ptr<FakeAudioOutput> output;
  audio::AudioHost host;
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;
  std::shared_ptr<const CueProjection> projection;
  CueAudioState state = new_cue_audio_state();
  CueNotice notice;
  std::string status;
};

TEST_F(CuePresentTest, SizzleOfKindFivePlaysAtTheClampedVolume) {
  present(frame(1, {effect(23, 5)}));
  EXPECT_EQ(status, "");
  ASSERT_EQ(state.retained.size(), 1U);
  EXPECT_EQ(state.model.slots[0].priority, 5);
  EXPECT_EQ(state.model.slots[0].volume, 0xC000);  // 0x20000 clamped to 65,536, then three quarters
  // The slot keeps the sound number in request_flags, which is how the environment test later
  // finds its key click, sound 80.
  EXPECT_EQ(state.model.slots[0].request_flags, 23U);
  EXPECT_EQ(host.voices().size(), 1U);
  // The file now sits in the cache and a second cue reads nothing.
  EXPECT_EQ(state.cache.map.size(), 1U);
  const std::uint64_t total = state.cache.total;
  present(frame(2, {effect(23, 1)}));
  EXPECT_EQ(state.cache.total, total);
}

// Both records of the first frame are refused, and the sentence left is that of the water record
// because it comes second.
TEST_F(CuePresentTest, RefusedRecordsLeaveTheLastSentence) {
  CueRecord water = effect(27, 0);
  water.movement.effect = 0;
  water.movement.water = 1;
  present(frame(1, {effect(37, 2), water}));
  EXPECT_EQ(status, "The committed water sound parameters are unsupported.");
  EXPECT_EQ(notice.error, status);
  EXPECT_TRUE(host.voices().empty());
  // The kind alone is at fault: sound 37 is accepted with kinds 1 and 3 in the next test.
  present(frame(2, {effect(37, 2)}));
  EXPECT_EQ(status, "The committed effect kind is unsupported.");
  // Sound 37 with kind 1 plays for a bound actor, so the missing roster entry for team 5, member 5
  // is the whole reason. An effect needs the binding just as speech does.
  present(frame(3, {effect(37, 1, 5, 5)}));
  EXPECT_EQ(status, "Committed actor has no speech bank binding.");
}

TEST_F(CuePresentTest, FramesOfAnotherSessionOrAnEarlierStep) {
  CueFrame foreign = frame(1, {effect(37, 1)});
  // Roster and store are the same as the fixture's; session 4 instead of 3 is the one difference,
  // so it alone causes the refusal.
  foreign.projection = std::make_shared<const CueProjection>(CueProjection{projection->roster, store, 4});
  present(foreign);
  EXPECT_EQ(status, "The audio commit belongs to a different session or game data.");
  EXPECT_TRUE(host.voices().empty());
  status.clear();
  present(frame(5, {effect(37, 1)}));
  EXPECT_EQ(host.voices().size(), 1U);
  present(frame(5, {effect(37, 3)}));
  EXPECT_EQ(state.model.slots[1].in_use, 0);  // the same step is ignored
  // Kind 3 was passed over at step 5 and is taken at step 6: a frame has to be later than the last
  // one presented.
  present(frame(6, {effect(37, 3)}));
  EXPECT_EQ(status, "");
  EXPECT_EQ(state.presented_step, 6U);
}

// One sound number leads to two files, since the folder comes from the speaker's roster entry:
// team 1, member 1 has Brit and member 2 the default bank.
TEST_F(CuePresentTest, SpeechOfTheTeamBankWithTheDefaultAsFallback) {
  CueRecord speech = effect(20, 0);
  speech.movement.effect = 0;
  speech.movement.speech_mode = 1;
  present(frame(1, {speech}));
  ASSERT_TRUE(notice.latest_speech.has_value()) << status;
  EXPECT_EQ(notice.latest_speech->path, "Data/Wav/Speech/Brit/Hello.wav");
  EXPECT_EQ(notice.latest_speech->sample, kFirstSpeechSample);
  CueRecord plain = speech;
  plain.movement.member = 2;  // the side with the default bank
  present(frame(2, {plain}));
  EXPECT_EQ(notice.latest_speech->path, "Data/Wav/Speech/Hello.wav");
  // Sample numbers are handed out in order of first use, so the second file gets the next one
  // although the sound number is again 20.
  EXPECT_EQ(notice.latest_speech->sample, kFirstSpeechSample + 1);
  ASSERT_EQ(state.speech.size(), 2U);
}

// A common cue names a team but no member. Team 1 has two different banks, so none can be chosen;
// team 2 has one, and the same sound plays.
TEST_F(CuePresentTest, CommonCuesOfATeamNeedOneBank) {
  CueRecord common;
  common.kind = CueRecordKind::Common;
  common.common.source_kind = 1;
  common.common.team = 1;
  common.common.sound = 20;
  common.common.speech = 1;
  present(frame(1, {common}));
  EXPECT_EQ(status, "Committed common speech has ambiguous team banks.");
  common.common.team = 2;
  status.clear();
  present(frame(2, {common}));
  EXPECT_EQ(status, "");
  EXPECT_EQ(host.voices().size(), 1U);
  EXPECT_TRUE(state.retained.empty());  // a common cue is not retained
}

TEST_F(CuePresentTest, SpeechKeysRunOutAtThreeHundredSixtyOne) {
  for (std::size_t i = 0; i < kSpeechKeyLimit; ++i) {
    ASSERT_TRUE(register_speech_source(state, "key" + std::to_string(i)).has_value());
  }
  EXPECT_EQ(register_speech_source(state, "one more").error(), "Speech registration capacity exceeded.");
  // A known key gets its old number back even with the table full, so running out stops new sounds
  // but not ones already registered.
  EXPECT_EQ(register_speech_source(state, "key0").value(), kFirstSpeechSample);
  // 64 bytes is one too many. The table is full at this point, yet the length sentence is
  // returned, so the length is checked before the capacity.
  EXPECT_EQ(register_speech_source(state, std::string(64, 'k')).error(),
            "Speech key exceeds its supported 63-byte profile.");
}

TEST_F(CuePresentTest, EnvironmentRequestsAndTheAmbientLayers) {
  CueFrame f = frame(1);
  f.crowd_level = 0x8000;
  // The low part of each cue number is the sound: 0x50 is 80, the key click, and 0x52 is 82, which
  // is refused.
  f.requests =
      std::vector<engine::CueRequest>{{0x20050, 8, 0x10000, 0x10000, 0}, {0x20052, 8, 0x10000, 0x10000, 0}};
  present(f);
  // The second request's refusal sets the status but does not hold back the first request or the
  // crowd layers checked below.
  EXPECT_EQ(status, "The committed environmental audio request is unsupported.");
  EXPECT_EQ(state.ambient[2].active, 1U);
  EXPECT_EQ(state.ambient[3].active, 1U);
  EXPECT_EQ(state.ambient[0].active, 0U);
  EXPECT_EQ(host.voices().size(), 3U);  // two crowd parts and the key click
  // The click is looked up by its sound number because the crowd parts take slots as well, and its
  // position is not part of what is tested.
  const bool click =
      std::ranges::any_of(state.model.slots, [](const auto& s) { return s.request_flags == 80U; });
  EXPECT_TRUE(click);
  // The crowd level falls back to its default here, and that is enough to end a layer that the
  // frame before had started.
  CueFrame quiet = frame(2);
  quiet.requests = std::vector<engine::CueRequest>{};
  present(quiet);
  EXPECT_EQ(state.ambient[2].active, 0U);
}

TEST_F(CuePresentTest, AnOversizedFileIsRefusedAndNeverCached) {
  // Without this binding present_cue would not fill the cache for any file, and the empty map
  // below would prove nothing about the size.
  bind_byte_cache(state.cache, store);
  auto opened = present_cue(state.cache, store, "Data/Wav/Effects/TumbetPop.wav", CueCategory::Effects);
  ASSERT_FALSE(opened.has_value());
  EXPECT_TRUE(state.cache.map.empty());
  EXPECT_EQ(resolve_original_cue(state, store, 0x20052, false, "").error(),
            "Unsupported original effect cue 0x20052.");
}

// The file grew after the folder was indexed: the store's stream notices it before a byte is read,
// so the sound is refused with the store's sentence, never cached, and the frame's cue reports it.
TEST_F(CuePresentTest, AFileWhoseLengthChangedSinceIndexingIsRefusedAndNotCached) {
  auto longer = tone();
  // The hundred zero bytes go after the complete WAV, so the sound data is unchanged and only the
  // length differs from the index.
  longer.resize(longer.size() + 100, 0);
  folder.add_file(std::string(kEffectsFolder) + "Explosion1.wav", longer);
  bind_byte_cache(state.cache, store);
  auto opened = present_cue(state.cache, store, "Data/Wav/Effects/Explosion1.wav", CueCategory::Effects);
  ASSERT_FALSE(opened.has_value());
  const std::string refusal = cue_source_error_text(opened.error());
  EXPECT_EQ(refusal,
            "Asset source changed at \"Data/Wav/Effects/Explosion1.wav\"; rebuild the directory index");
  EXPECT_TRUE(state.cache.map.empty());
  EXPECT_EQ(state.cache.total, 0U);
  // Sound 37 is the same Explosion1.wav, so the frame has to end in the very sentence the direct
  // call gave.
  present(frame(1, {effect(37, 1)}));
  EXPECT_EQ(status, refusal);
  EXPECT_TRUE(host.voices().empty());
  EXPECT_TRUE(state.cache.map.empty());
}

TEST_F(CuePresentTest, ALoopingSoundIsHeldAndEndsWithItsTumbet) {
  // The low part 0x15 is sound 21, one of the fixture's files; the number as a whole gives a voice
  // that loops and is held.
  CueRecord torch = effect(0x10015, 1);
  present(frame(1, {torch}));
  ASSERT_EQ(state.retained.size(), 1U) << status;
  EXPECT_EQ(state.retained[0].looping, 1);
  EXPECT_EQ(state.retained[0].held, 1);
  CueFrame next = frame(2);
  // The list names the actors whose loops go on. The torch belongs to team 1, member 1, and only
  // 2:1 is listed, so its voice is stopped.
  next.continuing_loops = std::vector<cue_projection::AudioIdentity>{{2, 1}};
  present(next);
  EXPECT_TRUE(state.retained.empty());
  EXPECT_TRUE(host.voices().empty());
}

// Reset has to undo the step and the projection as well as the voices; a step left behind would
// make the next match's low steps look old. All 32 model slots are free again.
TEST_F(CuePresentTest, ResetSilencesEveryOriginalVoice) {
  present(frame(1, {effect(37, 1), effect(21, 3, 2, 1)}));
  ASSERT_EQ(host.voices().size(), 2U);
  reset_cue_audio(state, host);
  EXPECT_TRUE(host.voices().empty());
  EXPECT_FALSE(state.presented);
  EXPECT_EQ(state.projection, nullptr);
  EXPECT_EQ(state.model.free_count, 32U);
}

}  // namespace
}  // namespace zk::cue_present

namespace zk::cue_present {
namespace {

// The user's sound-bank library: a bank "Mine" holding its own "Hello.wav", lacking everything
// else, and a bank "Broken" whose sounds its rules refuse.
class ScriptedBankLibrary final : public UserBankLibrary {
 public:
  // Records each question in order as bank:sound:category. It is mutable because the interface's
  // method is const.
  mutable std::vector<std::string> asked;
  // Shows the three answers a library can give: an error refuses the cue, an empty optional leaves
  // it to the game data, and a source is played as it is.
  [[nodiscard]] std::expected<std::optional<audio_store::AudioSource>, std::string> prepare_cue_source(
      const assets::AssetStore&, CueCategory category, std::string_view bank,
      std::string_view sound) const override {
    asked.push_back(std::string(bank) + ":" + std::string(sound) + ":" +
                    std::to_string(static_cast<int>(category)));
    if (bank == "Broken") return std::unexpected(std::string("A phrase needs one safe WAV filename."));
    if (bank != "Mine" || sound != "Hello.wav") return std::optional<audio_store::AudioSource>{};
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(tone());
    auto source = shared_bytes_source(bytes, bytes->size());
    return std::optional<audio_store::AudioSource>(std::move(*source));
  }
};

TEST_F(CuePresentTest, AUserBankIsAskedBeforeTheGameData) {
  // The test keeps its own pointer, so the recorded questions can still be read after state.banks
  // is reset further down.
  auto banks = std::make_shared<ScriptedBankLibrary>();
  state.banks = banks;
  bind_byte_cache(state.cache, store);
  auto mine = resolve_original_cue(state, store, 20, true, "Mine");
  ASSERT_TRUE(mine.has_value()) << mine.error();
  EXPECT_EQ(mine->path, "Data/Wav/Speech/Mine/Hello.wav");
  EXPECT_TRUE(state.cache.map.empty());  // the bank's own sound never enters the cache
  // "Mine" answers with an empty optional for Explosion1.wav, so the game's effect is used and the
  // path has no bank folder in it.
  auto lacking = resolve_original_cue(state, store, 37, false, "Mine");
  ASSERT_TRUE(lacking.has_value()) << lacking.error();
  EXPECT_EQ(lacking->path, "Data/Wav/Effects/Explosion1.wav");
  // The bank's refusal ends the resolution: the default bank is not tried.
  EXPECT_EQ(resolve_original_cue(state, store, 20, true, "Broken").error(),
            "A phrase needs one safe WAV filename.");
  // A bank folder whose file is missing falls back to the default bank.
  state.banks.reset();
  auto fallback = resolve_original_cue(state, store, 20, true, "Other");
  ASSERT_TRUE(fallback.has_value()) << fallback.error();
  EXPECT_EQ(fallback->path, "Data/Wav/Speech/Hello.wav");
  // Neither the "Other" folder nor the default one holds speech sound 21, so after the fallback
  // fails the error opens with the selected bank.
  EXPECT_TRUE(resolve_original_cue(state, store, 21, true, "Other").error().starts_with("Selected bank: "));
  EXPECT_EQ(resolve_original_cue(state, store, 20, true, "a/b").error(), "Choose one speech bank folder.");
  // The last figure is the category: 2 for the speech question and 1 for the effect.
  EXPECT_EQ(banks->asked.front(), "Mine:Hello.wav:2");
  EXPECT_EQ(banks->asked[1], "Mine:Explosion1.wav:1");
}

}  // namespace
}  // namespace zk::cue_present

namespace zk::cue_present {
namespace {

TEST_F(CuePresentTest, AWarmCacheHoldsTheMatchSoundsBeforeTheFirstCue) {
  warm_byte_cache(state.cache, store, match_sound_paths());
  // The ten effects and the default phrase of the fixture; the oversized file and the missing
  // sounds are left to their cues.
  EXPECT_EQ(state.cache.map.size(), 11U);
  const std::uint64_t total = state.cache.total;
  present(frame(1, {effect(37, 1)}));
  EXPECT_EQ(status, "");
  EXPECT_EQ(state.cache.total, total);
  // Another store's frames leave this cache alone; a cache bound elsewhere reads past itself.
  auto other = std::make_shared<const assets::AssetStore>(*store);
  // The copied store lists the same files, but equal contents do not make it the store this cache
  // is bound to, so nothing is added.
  auto opened = present_cue(state.cache, other, "Data/Wav/Effects/Explosion1.wav", CueCategory::Effects);
  EXPECT_TRUE(opened.has_value());
  EXPECT_EQ(state.cache.total, total);
}

TEST_F(CuePresentTest, ACachedSoundKeepsItsSamplesWithinTheBudget) {
  // Warming also binds the cache to the store, which is why the present_cue call below gets a hit
  // without bind_byte_cache.
  warm_byte_cache(state.cache, store, match_sound_paths());
  std::uint64_t counted = 0;
  for (const auto& [path, sound] : state.cache.map) {
    ASSERT_NE(sound.decoded, nullptr) << path;
    EXPECT_EQ(sound.decoded->sample_rate, 22'050U);
    // The bytes and the samples both count against the budget.
    EXPECT_EQ(cached_bytes(sound), sound.length + sound.decoded->samples.capacity() * sizeof(float));
    // Samples usually outweigh the file: 2,205 floats of four bytes are at least 8,820 bytes on
    // top of the WAV's length. Capacity is counted, not size, because that is the memory really
    // held.
    counted += cached_bytes(sound);
  }
  EXPECT_EQ(state.cache.total, counted);
  // A hit hands the samples on with a stream over the same bytes, in any letter case of the path.
  auto opened = present_cue(state.cache, store, "data/wav/effects/EXPLOSION1.WAV", CueCategory::Effects);
  ASSERT_TRUE(opened.has_value());
  // The map is keyed by the path as indexed, not as asked for. This reference points into the map
  // and must not be used once clear_byte_cache runs below.
  const CachedSound& cached = state.cache.map.at("Data/Wav/Effects/Explosion1.wav");
  EXPECT_EQ(opened->decoded, cached.decoded);
  EXPECT_EQ(opened->length, cached.length);
  // A miss decodes the file as it caches it.
  clear_byte_cache(state.cache);
  // Clearing drops the sounds but keeps the binding, so this read is cached again.
  auto read = present_cue(state.cache, store, "Data/Wav/Effects/Explosion1.wav", CueCategory::Effects);
  ASSERT_TRUE(read.has_value());
  ASSERT_NE(read->decoded, nullptr);
  EXPECT_EQ(state.cache.total, cached_bytes(state.cache.map.at("Data/Wav/Effects/Explosion1.wav")));
  // A path that is not a game-data path is refused each time it is asked for, never remembered.
  EXPECT_FALSE(present_cue(state.cache, store, "../Explosion1.wav", CueCategory::Effects).has_value());
  EXPECT_FALSE(state.cache.entries.contains("../Explosion1.wav"));
}

// entries remembers how a requested path was resolved, while map holds the sounds. A remembered
// path must be checked against the map on every use, or it could hand out a sound that was evicted
// or replaced.
TEST_F(CuePresentTest, ARememberedPathFollowsItsSoundOutOfTheCacheAndBack) {
  const std::string path = "Data/Wav/Effects/Explosion1.wav";
  bind_byte_cache(state.cache, store);
  ASSERT_TRUE(present_cue(state.cache, store, path, CueCategory::Effects).has_value());
  // Copied by value, since the entry it comes from is evicted and replaced before the last
  // comparison.
  const std::uint64_t length = state.cache.map.at(path).length;
  auto hit = present_cue(state.cache, store, path, CueCategory::Effects);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->decoded, state.cache.map.at(path).decoded);
  // Evicted by a sound that takes the whole budget: the next cue reads the file again.
  cache_sound_bytes(state.cache, "whole budget", sound_of(kByteCacheBudget));
  // A sound of exactly the budget is accepted, unlike one a byte larger, and leaves no room for
  // any other.
  ASSERT_FALSE(state.cache.map.contains(path));
  auto read = present_cue(state.cache, store, path, CueCategory::Effects);
  ASSERT_TRUE(read.has_value());
  ASSERT_TRUE(state.cache.map.contains(path));
  EXPECT_EQ(read->decoded, state.cache.map.at(path).decoded);
  // Replaced under its path by bytes of another identity: they are forgotten and the file read again.
  cache_sound_bytes(state.cache, path, sound_of(3));
  auto again = present_cue(state.cache, store, path, CueCategory::Effects);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->length, length);
  EXPECT_EQ(state.cache.map.at(path).length, length);
  EXPECT_EQ(again->decoded, state.cache.map.at(path).decoded);
}

}  // namespace
}  // namespace zk::cue_present
