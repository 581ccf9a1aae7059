/*
 * Checks the menu and frontend sound functions from id lookup to the voices they start. The first
 * two tests need no audio host: they cover the id table with its shared random state, and the
 * numbered requests of which only the newest stays pending. The fixture tests play into a fake
 * output that is already open. Some wait for the worker's sound set by polling, others place a set
 * in the state directly, and the results are read by counting voices per channel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "fake_audio_output.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/voices.h"
#include "zk/cue_audio_owner/frontend_sounds.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace zk::cue_audio_owner {
namespace {

using audio::AudioChannel;
using audio::testing::eventually;

// No test here adds a file to the folder, yet codes 4 and 7 still sound with such a store, while
// 11 does not.
std::shared_ptr<const assets::AssetStore> empty_store(testkit::GameFolder& folder) {
  return std::make_shared<const assets::AssetStore>(
      assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());
}

TEST(FrontendSoundsTest, IdsMapToTheirIndexesAndTheRandomIdsDrawFromTheSharedState) {
  std::uint32_t random = 0;
  struct Case {
    std::uint8_t id;
    std::uint8_t index;
  };
  // Different ids may share an index: 7 and 19 both give 5.
  for (const Case c : {Case{0, 0}, Case{5, 18}, Case{7, 5}, Case{13, 10}, Case{16, 13}, Case{19, 5},
                       Case{23, 16}, Case{27, 20}}) {
    EXPECT_EQ(frontend_sound_index(c.id, random), c.index) << int{c.id};
  }
  // Plain ids return before the random step, so the state is still 0 for the draws below.
  EXPECT_EQ(random, 0U);
  // With the state 0, id 20 advances it to 2531011 and takes variant (2531011 >> 16) & 3 = 2.
  EXPECT_EQ(frontend_sound_index(20, random), 2);
  EXPECT_EQ(random, 2'531'011U);
  // The product wraps at 32 bits: 2531011 advances to 505908858, whose upper half is 7719, and
  // 7719 & 3 = 3 picks variant 5.
  const std::uint32_t advanced = random * 214'013U + 2'531'011U;
  constexpr std::array<std::uint8_t, 4> kVariants = {21, 22, 2, 5};
  EXPECT_EQ(frontend_sound_index(20, random), kVariants[(advanced >> 16) & 3]);
  // Id 28 yields 23 + r % 5, so each draw must fall within 23 to 27.
  for (int i = 0; i < 50; ++i) {
    const std::optional<std::uint8_t> index = frontend_sound_index(28, random);
    ASSERT_TRUE(index.has_value());
    EXPECT_GE(*index, 23);
    EXPECT_LE(*index, 27);
  }
  // The table has 29 entries, so 29 is the first id past its end; such ids are turned away before
  // the state advances.
  const std::uint32_t before = random;
  EXPECT_FALSE(frontend_sound_index(29, random).has_value());
  EXPECT_FALSE(frontend_sound_index(255, random).has_value());
  EXPECT_EQ(random, before);
  EXPECT_EQ(kFrontendSoundFiles[10], "Data/Wav/Effects/PigeonCoo.wav");
}

TEST(FrontendSoundsTest, RequestsNeedAStoreAndTheLatestReplacesTheEarlier) {
  testkit::GameFolder folder;
  FrontendCues cues;
  FrontendCueContext context{.page = 7, .sub_page = 1};
  // Id 13 has a sound, so it is the missing store that refuses the request, before anything is
  // counted or queued.
  EXPECT_EQ(request_frontend_sound(cues, context, 13).status, kFrontendCueUnavailable);
  EXPECT_FALSE(cues.pending.has_value());
  context.store = empty_store(folder);
  EXPECT_FALSE(request_frontend_sound(cues, context, 40).status.has_value());
  EXPECT_EQ(cues.counter, 0U) << "an id without a sound queues nothing";
  EXPECT_FALSE(request_frontend_sound(cues, context, 13).status.has_value());
  // Replacing a request that only waits cancels nothing; a cancel is asked for only while a load
  // runs.
  EXPECT_FALSE(request_frontend_sound(cues, context, 16).cancel_load);
  ASSERT_TRUE(cues.pending.has_value());
  // The 13 here is the index of id 16, the later request; id 13 itself would have given 10.
  EXPECT_EQ(cues.pending->index, 13);
  EXPECT_EQ(cues.pending->request, 2U);
  EXPECT_EQ(cues.pending->page, 7);
  // A load that runs restarts with the newer request.
  cues.loading = cues.pending;
  EXPECT_TRUE(request_frontend_sound(cues, context, 0).cancel_load);
  EXPECT_TRUE(cues.restart_loading);
  // The limit is tested before the increment, so the counter never wraps round to reuse a request
  // number.
  cues.counter = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(request_frontend_sound(cues, context, 0).status, kFrontendRequestLimit);
}

class MenuSoundTest : public ::testing::Test {
 protected:
  // Leaves the host with an open output and no opening pending, which the tests below rely on.
  void SetUp() override {
    auto started = host.start_audio_output();
    ASSERT_TRUE(started.has_value() && *started);
    host.set_pending(true);
    ASSERT_TRUE(eventually([&] { return (audio::prune_voices(host), !host.pending()); }));
    ASSERT_EQ(host.output_state(), audio::AudioOutputState::Ready);
  }
  std::uint64_t speech_voices() {
    return static_cast<std::uint64_t>(
        std::ranges::count(std::as_const(host).voices(), AudioChannel::Speech, &audio::AudioVoice::channel));
  }

  // Members are initialised in declaration order, so the output must stay above the host that
  // takes it.
  std::shared_ptr<audio::testing::FakeAudioOutput> output =
      std::make_shared<audio::testing::FakeAudioOutput>();
  audio::AudioHost host{output};
};

TEST_F(MenuSoundTest, MenuSoundsArriveFromTheWorkerAndAreThrottled) {
  testkit::GameFolder folder;
  MenuSoundState state;
  follow_menu_store(state, empty_store(folder));
  ASSERT_TRUE(state.channel != nullptr);
  // A call made before the set arrives fails without recording a start time, so polling with the
  // same 1000 ms is not throttled.
  ASSERT_TRUE(eventually([&] { return play_cached_sound(state, host, 4, 1'000); }));
  EXPECT_EQ(speech_voices(), 1U);
  EXPECT_FALSE(play_cached_sound(state, host, 4, 1'599)) << "599 ms after the last";
  EXPECT_TRUE(play_cached_sound(state, host, 4, 1'600)) << "600 ms after the last";
  EXPECT_FALSE(play_cached_sound(state, host, 11, 5'000)) << "no Splash in the game data";
  // The throttle mark still stands at 1600, as the failed lookup left it alone, so a sound in the
  // same millisecond may start.
  EXPECT_TRUE(play_cached_sound(state, host, 7, 5'000)) << "a missing sound starts no throttle";
  state.suppress = true;
  EXPECT_FALSE(play_cached_sound(state, host, 7, 9'000));
  // Another store empties the set until its own worker has sent one.
  testkit::GameFolder other;
  // Stores are compared by pointer, so a second store counts as a change even though its folder is
  // just as bare.
  follow_menu_store(state, empty_store(other));
  EXPECT_FALSE(state.set.has_value());
}

TEST_F(MenuSoundTest, QueuedMenuCuesSoundOnceEachOnTheEffectsChannel) {
  const auto effects_voices = [&] {
    return static_cast<std::uint64_t>(
        std::ranges::count(std::as_const(host).voices(), AudioChannel::Effects, &audio::AudioVoice::channel));
  };
  MenuSoundState state;
  // Before the worker's set has arrived the cues are silent, and the queue is still emptied.
  std::vector<std::uint8_t> early{0, 1};
  play_menu_cues(state, host, early);
  EXPECT_TRUE(early.empty());
  EXPECT_EQ(effects_voices(), 0U);

  const auto tone = std::make_shared<const std::vector<std::uint8_t>>(
      testkit::write_tone_wav(1, 22'050, 2'205, 880.0, 0.5F));
  cue_audio::MenuSoundSet set;
  set.effects[0] = tone;
  set.effects[3] = tone;
  // The entry is a valid pointer to no bytes, which passes the null check and is stopped only when
  // no source can be made.
  set.effects[5] = std::make_shared<const std::vector<std::uint8_t>>();
  state.set = set;
  // Ten focus moves in one frame sound once; an empty sound and a code without one stay silent.
  std::vector<std::uint8_t> cues(10, 0);
  cues.insert(cues.end(), {3, 5, 9, 3});
  play_menu_cues(state, host, cues);
  EXPECT_TRUE(cues.empty());
  // Codes 0 and 3 sound on their first occurrence; 5 is empty, 9 is not in the set and the second
  // 3 is a duplicate.
  EXPECT_EQ(effects_voices(), 2U);
  EXPECT_EQ(speech_voices(), 0U);
  // The next frame's cues are not held back by the last ones, and they join the playing sounds.
  std::vector<std::uint8_t> next{0};
  // Duplicates are tracked per call and this path has no throttle, so code 0 sounds again at once:
  // 2 + 1 = 3 voices.
  play_menu_cues(state, host, next);
  EXPECT_EQ(effects_voices(), 3U);
  state.suppress = true;
  std::vector<std::uint8_t> off{0, 3};
  play_menu_cues(state, host, off);
  EXPECT_EQ(effects_voices(), 3U) << "the switched-off set plays nothing";
  EXPECT_TRUE(off.empty());
}

TEST_F(MenuSoundTest, QueuedMenuCuesUseTheWorkersSetOnceItArrives) {
  testkit::GameFolder folder;
  MenuSoundState state;
  follow_menu_store(state, empty_store(folder));
  ASSERT_TRUE(state.channel != nullptr);
  ASSERT_TRUE(eventually([&] {
    // The queue is rebuilt on each poll because every call empties it, even when nothing could
    // play.
    std::vector<std::uint8_t> cues{4};
    play_menu_cues(state, host, cues);
    return !std::as_const(host).voices().empty();
  }));
  // Taking the set releases the channel, so a non-null channel means that a set is still awaited.
  EXPECT_EQ(state.channel, nullptr);
  ASSERT_EQ(std::as_const(host).voices().size(), 1U);
  EXPECT_EQ(std::as_const(host).voices().front().channel, AudioChannel::Effects);
}

TEST_F(MenuSoundTest, StoppingAChannelKeepsTheOthersInOrder) {
  auto voice = [] {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        testkit::write_tone_wav(1, 22'050, 22'050, 440.0, 0.5F));
    return audio_store::AudioSource{std::make_unique<audio_store::MemoryAudioReader>(bytes), bytes->size(),
                                    audio_store::AudioFormat::Wav};
  };
  ASSERT_TRUE(audio::play_on_channel(host, AudioChannel::Effects, voice(), false, false));
  ASSERT_TRUE(audio::play_on_channel(host, AudioChannel::Speech, voice(), false, false));
  ASSERT_TRUE(audio::play_on_channel(host, AudioChannel::Effects, voice(), false, false));
  // With no music voice the call returns early and all three voices stay.
  stop_voice_in_slot(host, AudioChannel::Music);
  EXPECT_EQ(std::as_const(host).voices().size(), 3U);
  stop_voice_in_slot(host, AudioChannel::Speech);
  ASSERT_EQ(std::as_const(host).voices().size(), 2U);
  for (const audio::AudioVoice& v : std::as_const(host).voices()) EXPECT_EQ(v.channel, AudioChannel::Effects);
}

TEST_F(MenuSoundTest, TheOutputIsAskedForOnlyWhenItCanPlay) {
  // This host is never started, unlike the fixture's, so its output is neither ready nor
  // suspended.
  audio::AudioHost closed{std::make_shared<audio::testing::FakeAudioOutput>()};
  EXPECT_TRUE(audio_output_wanted(closed, true));
  EXPECT_FALSE(audio_output_wanted(closed, false));
  EXPECT_FALSE(audio_output_wanted(host, true)) << "already open";
  closed.set_paused(true);
  EXPECT_FALSE(audio_output_wanted(closed, true)) << "the user paused all audio";
  // The pause is lifted first so that muting alone decides the last answer; one audible channel
  // would be enough to want the output.
  closed.set_paused(false);
  for (AudioChannel c : {AudioChannel::Music, AudioChannel::Effects, AudioChannel::Speech})
    closed.set_level(c, audio::ChannelLevel{1, 100});
  EXPECT_FALSE(audio_output_wanted(closed, true)) << "every channel muted";
}

}  // namespace
}  // namespace zk::cue_audio_owner
