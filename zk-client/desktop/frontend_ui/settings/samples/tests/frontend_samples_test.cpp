// The front-end samples' readiness, their stop among other Effects voices, the per-frame upkeep and
// the audio retry token, over a host on the scripted output.
#include "zk/frontend_samples/frontend_samples.h"

#include <gtest/gtest.h>

#include <memory>

#include "fake_audio_output.h"
#include "zk/audio/voices.h"
#include "zk/testkit/wav_writer.h"
#include "zk/ui/context.h"

namespace zk::frontend_samples {
namespace {

using audio::AudioChannel;

// Drives the sample operations against a real `AudioHost` whose output is a scripted fake, so
// voices start and stop as entries in the host's own list. The fixture starts the output, waits
// for it to settle and builds a `SampleDesktop` snapshot whose pointers lead back to the fixture's
// fields and voices. Tests therefore call an operation on a temporary snapshot and then read the
// result from the fixture. Root checks rest on handle identity, so a second fake root stands for
// another data folder.
audio::AudioSource tone() {
  auto bytes = testkit::write_tone_wav(2, 48'000, 48'000, 440.0, 0.5F);
  const std::uint64_t length = bytes.size();
  return audio::AudioSource{std::make_unique<audio_store::MemoryAudioReader>(std::move(bytes)), length,
                            audio_store::AudioFormat::Wav};
}

// A stand-in for the asset store: the operations compare the shared handles only.
DataRoot fake_root() {
  // A fresh allocation on each call gives a handle that differs from the others still held. The
  // pointer leads to an `int`, so it may be compared but never dereferenced as an asset store.
  return std::static_pointer_cast<const assets::AssetStore>(
      std::shared_ptr<const void>(std::make_shared<int>(0)));
}

class FrontendSamplesTest : public ::testing::Test {
 protected:
  FrontendSamplesTest() : output(std::make_shared<audio::testing::FakeAudioOutput>()), host(output) {
    auto started = host.start_audio_output();
    EXPECT_TRUE(started && *started);
    // Set before the wait, because the wait also ends once the host is no longer pending.
    host.set_pending(true);
    // Pruning is repeated until the output leaves `Unavailable`, since the start need not have
    // finished when `start_audio_output` returns.
    EXPECT_TRUE(audio::testing::eventually([&] {
      return audio::prune_voices(host).output_state != audio::AudioOutputState::Unavailable ||
             !host.pending();
    }));
  }

  // Tags the voice with `sample_voice_tag`, which is what makes `is_sample_voice` accept it; the
  // channel alone would not. It leaves `fields.playback` alone, so a test that needs a running
  // playback sets that itself.
  void play_sample(std::uint16_t id) {
    auto handle = host.play_source_repeated(AudioChannel::Effects, tone());
    ASSERT_TRUE(handle.has_value());
    ASSERT_TRUE(audio::start_original_voice(host, sample_voice_tag(id), AudioChannel::Effects,
                                            std::move(*handle), 1.0F, false));
  }
  // Starts a voice without a sample tag. On the Effects channel it is the near miss that a stop
  // must leave in the list.
  void play_other(AudioChannel channel) {
    ASSERT_TRUE(audio::play_on_channel(host, channel, tone(), false, false));
  }

  // The page, choice, root and output state are taken at the time of the call, so later changes
  // need a new snapshot or an edit of the returned one. Fields and voices are shared by pointer.
  SampleDesktop desktop_on(std::uint8_t page, std::uint8_t choice) {
    return SampleDesktop{.fields = &fields,
                         .voices = &host.voices(),
                         .show_audio_status = [this](std::string sentence) { status = std::move(sentence); },
                         .data_root = root,
                         .shell_page = page,
                         .settings_page_choice = choice,
                         .audio_retry_requested = false,
                         .output_state = host.output_state()};
  }

  // Declared before `host`, whose initializer passes it on: members are initialised in declaration
  // order.
  std::shared_ptr<audio::testing::FakeAudioOutput> output;
  audio::AudioHost host;
  FrontendSampleFields fields;
  std::string status;
  DataRoot root = fake_root();
};

// Readiness needs the right ids and the right root together; the table breaks one condition at a
// time.
TEST_F(FrontendSamplesTest, TheSetIsReadyWithTheFourRequiredSamplesOfTheOpenRoot) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> ids;
    bool same_root;
    bool open_root;
    bool ready;
  };
  // Both missing cases still hold four samples, with 2133 filling the gap, so counting the samples
  // would wrongly pass them.
  const std::vector<Case> cases{
      {"complete", {2132, 2134, 2135, 2136}, true, true, true},
      {"2133 is not needed", {2132, 2134, 2135, 2136}, true, true, true},
      {"2136 missing", {2132, 2133, 2134, 2135}, true, true, false},
      {"2132 missing", {2133, 2134, 2135, 2136}, true, true, false},
      {"imported from another root", {2132, 2134, 2135, 2136}, false, true, false},
      {"no root open", {2132, 2134, 2135, 2136}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fields = {};
    for (const std::uint16_t id : c.ids)
      fields.samples[id] =
          std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    // The samples stay complete here; a different handle in `samples_root` is enough to make them
    // not ready.
    fields.samples_root = c.same_root ? root : fake_root();
    SampleDesktop desktop = desktop_on(kSettingsShellPage, kAudioOptionsChoice);
    if (!c.open_root) desktop.data_root = nullptr;
    EXPECT_EQ(frontend_samples_ready(desktop), c.ready);
  }
}

// The record, not the voice list, decides whether there is something to stop. With it empty the
// call returns before it reaches the voices or the status line.
TEST_F(FrontendSamplesTest, StopWithNothingPlayingTouchesNeitherVoicesNorStatus) {
  play_other(AudioChannel::Effects);
  status = "Earlier text.";
  stop_frontend_samples(desktop_on(kSettingsShellPage, kAudioOptionsChoice));
  EXPECT_EQ(host.voices().size(), 1U);
  EXPECT_EQ(status, "Earlier text.");
}

// Two tagged voices sit between three others, so the test also shows that the survivors keep their
// order: five voices become Music, Effects, Speech.
TEST_F(FrontendSamplesTest, StopEndsOnlyTheSamplesOwnVoices) {
  play_other(AudioChannel::Music);
  play_sample(2132);
  play_other(AudioChannel::Effects);
  play_sample(2134);
  play_other(AudioChannel::Speech);
  // Without this record the stop would return early and leave all five voices.
  fields.playback = SamplePlayback{root, true};
  stop_frontend_samples(desktop_on(kSettingsShellPage, kAudioOptionsChoice));
  EXPECT_FALSE(fields.playback.has_value());
  EXPECT_EQ(status, kFrontendSamplesStopped);
  ASSERT_EQ(host.voices().size(), 3U) << "the unrelated effect cue keeps playing";
  EXPECT_EQ(host.voices()[0].channel, AudioChannel::Music);
  EXPECT_EQ(host.voices()[1].channel, AudioChannel::Effects);
  // Position 1 held sample 2132 before the stop; the untagged cue has moved up into it, and its
  // handle was not stopped along the way.
  EXPECT_FALSE(host.voices()[1].handle.stopped());
  EXPECT_EQ(host.voices()[2].channel, AudioChannel::Speech);
}

// One row keeps page, choice and root and so keeps the playback. The others change a single one of
// them, which must be enough to stop it and report so.
TEST_F(FrontendSamplesTest, LeavingTheAudioOptionsPageOrTheDataRootStopsARepeatingSample) {
  struct Case {
    const char* name;
    std::uint8_t page;
    std::uint8_t choice;
    bool other_root;
    bool stops;
  };
  const std::vector<Case> cases{
      {"still on Audio options", kSettingsShellPage, kAudioOptionsChoice, false, false},
      {"another settings page", kSettingsShellPage, kAudioLevelsChoice, false, true},
      {"the home page", 0, kAudioOptionsChoice, false, true},
      {"another game-data folder", kSettingsShellPage, kAudioOptionsChoice, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status.clear();
    play_sample(2135);
    fields.playback = SamplePlayback{root, true};
    SampleDesktop desktop = desktop_on(c.page, c.choice);
    if (c.other_root) desktop.data_root = fake_root();
    frontend_sample_housekeeping(desktop);
    EXPECT_EQ(fields.playback.has_value(), !c.stops);
    EXPECT_EQ(status, c.stops ? std::string(kFrontendSamplesStopped) : std::string());
    fields.playback.reset();
    stop_frontend_samples(desktop);
    // A row that keeps its playback leaves its voice in the list, so it is taken out before the
    // next row starts another.
    std::erase_if(host.voices(), [](const audio::AudioVoice& voice) { return is_sample_voice(voice); });
  }
}

// A record with no live sample voice is what a finished one-shot looks like. The Effects cue is
// untagged, so it must not keep the record alive, and the record goes without a status sentence.
TEST_F(FrontendSamplesTest, ASampleThatEndedLeavesQuietly) {
  play_other(AudioChannel::Effects);
  fields.playback = SamplePlayback{root, false};
  frontend_sample_housekeeping(desktop_on(kSettingsShellPage, kAudioOptionsChoice));
  EXPECT_FALSE(fields.playback.has_value());
  EXPECT_TRUE(status.empty());
  EXPECT_EQ(host.voices().size(), 1U);
}

// No focus is requested here, so the focus condition holds throughout and the outcome depends on
// the flags, the output state and the root.
TEST_F(FrontendSamplesTest, TheRetryTokenIsTakenOnlyOnceTheOutputRunsWithTheFocusOnItsButton) {
  ui::UiContext context;
  const ui::WidgetId button = ui::widget_id_from_key("retry-audio-device");
  struct Case {
    const char* name;
    bool retry_pending;
    bool opening;
    audio::AudioOutputState state;
    bool allow;
    bool other_root;
    bool taken;
    bool kept;
  };
  const std::vector<Case> cases{
      {"the root frame has not tried yet", true, false, audio::AudioOutputState::Ready, true, false, false,
       true},
      // The output is not open while its opening runs: the token waits for the outcome.
      {"the opening still runs", false, true, audio::AudioOutputState::Unavailable, true, false, false, true},
      {"the output did not open", false, false, audio::AudioOutputState::Unavailable, true, false, false,
       false},
      {"the caller cannot act now", false, false, audio::AudioOutputState::Ready, false, false, false, true},
      {"confirmed", false, false, audio::AudioOutputState::Suspended, true, false, true, false},
      {"another data root", false, false, audio::AudioOutputState::Ready, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each row, because several outcomes consume or drop the token.
    fields.retry_token = AudioRetryToken{root, button};
    SampleDesktop desktop = desktop_on(kSettingsShellPage, kAudioLevelsChoice);
    desktop.audio_retry_requested = c.retry_pending;
    desktop.audio_opening = c.opening;
    desktop.output_state = c.state;
    if (c.other_root) desktop.data_root = fake_root();
    EXPECT_EQ(take_audio_retry_confirmation(desktop, context, c.allow), c.taken);
    EXPECT_EQ(fields.retry_token.has_value(), c.kept);
  }
  // Without a data root the token goes at once.
  fields.retry_token = AudioRetryToken{root, button};
  SampleDesktop closed = desktop_on(kSettingsShellPage, kAudioLevelsChoice);
  closed.data_root = nullptr;
  EXPECT_FALSE(take_audio_retry_confirmation(closed, context, true));
  EXPECT_FALSE(fields.retry_token.has_value());
}

// The output is ready and the caller may act, so the focus on another widget is the one reason
// left for the refusal.
TEST_F(FrontendSamplesTest, MovingTheFocusOffTheRetryButtonDropsTheToken) {
  ui::UiContext context;
  const ui::WidgetId button = ui::widget_id_from_key("retry-audio-device");
  ui::request_focus(context, ui::widget_id_from_key("apply-audio-settings"));
  // With no focus the token would be taken instead, so the test must not go on without one.
  ASSERT_TRUE(ui::focused_widget(context).has_value());
  fields.retry_token = AudioRetryToken{root, button};
  SampleDesktop desktop = desktop_on(kSettingsShellPage, kAudioLevelsChoice);
  desktop.output_state = audio::AudioOutputState::Ready;
  EXPECT_FALSE(take_audio_retry_confirmation(desktop, context, true));
  EXPECT_FALSE(fields.retry_token.has_value());
}

// The first call shows that the audio levels page keeps the token while the root matches; the
// second changes the page choice alone.
TEST_F(FrontendSamplesTest, TheUpkeepDropsATokenOffTheAudioDevicePage) {
  const ui::WidgetId button = ui::widget_id_from_key("retry-audio-device");
  fields.retry_token = AudioRetryToken{root, button};
  frontend_sample_housekeeping(desktop_on(kSettingsShellPage, kAudioLevelsChoice));
  EXPECT_TRUE(fields.retry_token.has_value());
  frontend_sample_housekeeping(desktop_on(kSettingsShellPage, kAudioOptionsChoice));
  EXPECT_FALSE(fields.retry_token.has_value());
}

}  // namespace
}  // namespace zk::frontend_samples
