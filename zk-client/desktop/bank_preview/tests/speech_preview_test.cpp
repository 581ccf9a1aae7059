// The speech bank preview over a recording double of the desktop's read, Speech channel and job
// slot: a cue of the chosen bank plays, a missing one falls back once to the default bank, a changed
// selection plays nothing, output failures are final, and Stop silences what the preview started.
#include "zk/bank_preview/speech_preview.h"
#include "zk/ui/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::bank_preview {
namespace {

// The desktop's side as the tests script it.
class RecordingSpeechServices final : public SpeechPreviewServices {
 public:
  // Holds accepted reads only: a refused one returns before it is recorded, so the size counts the
  // reads that really started.
  std::vector<std::string> reads;
  std::optional<std::string> refuse_read;
  std::vector<std::string> played;
  std::optional<std::uint8_t> refuse_play;
  int stops = 0;
  int cancels = 0;
  std::expected<void, std::string> start_audio_read(const assets::AssetPath& path) override {
    if (refuse_read) return std::unexpected(*refuse_read);
    reads.push_back(path.normalised);
    return {};
  }
  // An empty result means that the sample plays; a value is the failure code, which decides
  // between a final failure and the fallback.
  std::optional<std::uint8_t> play_speech(data_source::AudioSampleOpened sample) override {
    if (refuse_play) return refuse_play;
    played.push_back(sample.path);
    return std::nullopt;
  }
  void stop_speech_voices() override { ++stops; }
  void cancel_data_job() override { ++cancels; }
};

SpeechCueCatalogue one_cue() {
  SpeechCueCatalogue catalogue;
  catalogue.entries.push_back(
      SpeechCueEntry{"Hello", assets::normalize_asset_path("HELLO.WAV").value(), "A greeting"});
  return catalogue;
}

// Plays both ends of the preview without threads: `request` is the button and `finish` delivers
// the read's result whenever the test chooses. A field changed between the two acts as a user who
// changes the selection during the read.
struct PreviewRig {
  SpeechCueCatalogue catalogue = one_cue();
  SpeechPreviewState state;
  RecordingSpeechServices services;
  std::string status;
  std::string folder = "Angry";
  [[nodiscard]] SpeechPreviewView view() const {
    // The view is built anew for each call and points into the rig, so it shows the fields as they
    // are at that moment. The values 10 and 4 put it on the sound bank page.
    return SpeechPreviewView{10, 4, folder, &catalogue, 0, true};
  }
  void request() { request_speech_preview(state, view(), services, status); }
  void finish(std::expected<data_source::AudioSampleOpened, std::string> result) {
    apply_speech_preview_result(state, view(), services, std::move(result), status);
  }
};

data_source::AudioSampleOpened opened(std::string path) {
  data_source::AudioSampleOpened sample;
  sample.path = std::move(path);
  return sample;
}

TEST(SpeechPreview, TheChosenBanksCuePlays) {
  PreviewRig rig;
  rig.request();
  EXPECT_EQ(rig.status, "Opening speech cue\u2026");
  ASSERT_EQ(rig.services.reads, std::vector<std::string>{"Data/Wav/Speech/Angry/HELLO.WAV"});
  // The opened path differs from the requested one in letter case and is still accepted, so the
  // match ignores case. The status shows the path as it was opened.
  rig.finish(opened("Data/Wav/Speech/angry/hello.wav"));
  EXPECT_EQ(rig.status, "Playing Data/Wav/Speech/angry/hello.wav on Speech (selected bank).");
  EXPECT_TRUE(rig.state.playing);
  EXPECT_FALSE(rig.state.pending.has_value());
}

TEST(SpeechPreview, AMissingBankCueFallsBackOnceToTheDefaultBank) {
  PreviewRig rig;
  rig.request();
  // The failed result itself starts the second read, from inside the apply step; the test makes no
  // new request.
  rig.finish(std::unexpected(std::string("Data/Wav/Speech/Angry/HELLO.WAV is missing.")));
  EXPECT_EQ(rig.status, "Selected bank cue unavailable. Opening default bank cue\u2026");
  ASSERT_EQ(rig.services.reads.size(), 2U);
  EXPECT_EQ(rig.services.reads[1], "Data/Wav/Speech/HELLO.WAV");
  // The preview still owns the data job after the first result, because the fallback read is now
  // running in it.
  EXPECT_TRUE(rig.state.owns_data_job);
  // The default bank plays it.
  rig.finish(opened("Data/Wav/Speech/HELLO.WAV"));
  EXPECT_EQ(rig.status, "Playing Data/Wav/Speech/HELLO.WAV on Speech (default bank fallback).");

  // When the default bank fails too, both reasons are told and nothing is read a third time.
  PreviewRig twice;
  twice.request();
  // The first reason has to survive until the second read ends, since the final sentence quotes
  // both in the order of the banks.
  twice.finish(std::unexpected(std::string("First.")));
  twice.finish(std::unexpected(std::string("Second.")));
  EXPECT_EQ(twice.status, "Selected bank: First. Default bank: Second. Previous playback retained.");
  EXPECT_EQ(twice.services.reads.size(), 2U);
  EXPECT_FALSE(twice.state.pending.has_value());
}

TEST(SpeechPreview, OutputFailuresAreFinalAndFileFailuresFallBack) {
  PreviewRig rig;
  // An empty folder name selects the default bank, so the first read already goes to the path
  // without a bank folder.
  rig.folder.clear();
  rig.request();
  ASSERT_EQ(rig.services.reads, std::vector<std::string>{"Data/Wav/Speech/HELLO.WAV"});
  rig.services.refuse_play = 0;  // output unavailable
  rig.finish(opened("Data/Wav/Speech/HELLO.WAV"));
  EXPECT_TRUE(rig.status.ends_with(" Previous playback retained.")) << rig.status;
  EXPECT_EQ(rig.services.reads.size(), 1U);

  PreviewRig decoding;
  decoding.request();
  // The read succeeds here and the refusal comes from playing. Code 3 is treated like a missing
  // file, so the default bank gets its turn.
  decoding.services.refuse_play = 3;  // the file cannot be decoded
  decoding.finish(opened("Data/Wav/Speech/Angry/HELLO.WAV"));
  EXPECT_EQ(decoding.status, "Selected bank cue unavailable. Opening default bank cue\u2026");
}

TEST(SpeechPreview, AChangedSelectionOrAnotherFilePlaysNothing) {
  PreviewRig rig;
  rig.request();
  // The result is compared with the selection at the time it arrives, not only with the request,
  // so a cue that opened correctly is still dropped.
  rig.folder = "Calm";
  rig.finish(opened("Data/Wav/Speech/Angry/HELLO.WAV"));
  EXPECT_EQ(rig.status, "Speech selection changed. Previous playback retained.");
  EXPECT_TRUE(rig.services.played.empty());

  PreviewRig other;
  other.request();
  // The selection is unchanged this time, but the opened file is not the one the pending request
  // named, which gives a different sentence.
  other.finish(opened("Data/Wav/Speech/Angry/BYE.WAV"));
  EXPECT_EQ(other.status, "Speech source no longer matches the requested cue. Previous playback retained.");
  EXPECT_TRUE(other.services.played.empty());
}

TEST(SpeechPreview, RequestsThatCannotStart) {
  PreviewRig rig;
  rig.catalogue.entries.clear();
  rig.request();
  EXPECT_EQ(rig.status, "Load a speech cue catalogue first.");
  PreviewRig nested;
  nested.folder = "a/b";
  nested.request();
  EXPECT_EQ(nested.status, "Enter one speech bank folder name.");
  PreviewRig busy;
  // The refusal text reaches the status line unchanged, and nothing stays pending, so a later
  // result has no request to match.
  busy.services.refuse_read = "The previous data operation is still finishing. Wait before retrying.";
  busy.request();
  EXPECT_EQ(busy.status, *busy.services.refuse_read);
  EXPECT_FALSE(busy.state.pending.has_value());
  // Off the sound bank page the button does nothing.
  PreviewRig elsewhere;
  // The values 9 and 0 stand for another page. The status stays empty, so the request returns
  // without even an explanation.
  request_speech_preview(elsewhere.state, SpeechPreviewView{9, 0, "", &elsewhere.catalogue, 0, true},
                         elsewhere.services, elsewhere.status);
  EXPECT_TRUE(elsewhere.status.empty());
}

TEST(SpeechPreview, StopCancelsTheReadAndSilencesTheSpeechChannel) {
  PreviewRig rig;
  rig.request();
  // The read is still running and nothing plays yet, so the job is cancelled and the Speech
  // channel is left alone.
  stop_speech_previews(rig.state, rig.services, rig.status);
  EXPECT_EQ(rig.status, "Speech preview stopped.");
  EXPECT_EQ(rig.services.cancels, 1);
  EXPECT_EQ(rig.services.stops, 0);
  // A stopped preview can be requested again. This time the result arrives before the stop, so
  // there is a voice to silence.
  rig.request();
  rig.finish(opened("Data/Wav/Speech/Angry/HELLO.WAV"));
  stop_speech_previews(rig.state, rig.services, rig.status);
  EXPECT_EQ(rig.services.stops, 1);
  EXPECT_FALSE(rig.state.playing);
}

TEST(SpeechPreview, BankSoundPaths) {
  // With no bank folder the result is the default cue alone, and the normalised path keeps the
  // letter case of the name.
  EXPECT_EQ(resolve_bank_sound_path("hello.wav", "").value().default_cue.normalised,
            "Data/Wav/Speech/hello.wav");
  // With a folder there is a bank cue as well, and its key lowers the folder and the extension
  // too: Angry and hello.WAV become angry/hello.wav.
  EXPECT_EQ(resolve_bank_sound_path("hello.WAV", "Angry").value().bank_cue->key,
            "data/wav/speech/angry/hello.wav");
  // One name for each way to fail: empty, with a folder in it, and with an extension other than
  // WAV.
  for (const std::string_view name : {"", "a/b.wav", "hello.ogg"})
    EXPECT_EQ(resolve_bank_sound_path(name, "").error(), "Choose a speech cue with a single WAV filename.")
        << name;
  // The folder is checked as well as the name: ".." would lead out of the speech folder.
  EXPECT_FALSE(resolve_bank_sound_path("hello.wav", "..").has_value());
}

}  // namespace
}  // namespace zk::bank_preview
