// The front-end cue job on game folders made by our own writers.
#include "zk/frontend_waveform/frontend_cue_job.h"

#include <gtest/gtest.h>

#include "data_job_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace zk::frontend_waveform {
namespace {

using data_source::test_support::failure;
using data_source::test_support::store_of;

// Runs the cue job on small testkit folders and checks both outcomes: a decoded source with the
// request's own numbers, and a failure text. Slot 3 and token 77 differ from each other and from
// the defaults of 0, so a swapped or dropped value would show.
TEST(FrontendCueJob, DecodesTheCueAndCarriesTheTokenAndSlot) {
  testkit::GameFolder folder;
  folder.add_file("Data/Wav/Effects/CursorSelect.wav", testkit::write_tone_wav(1, 22050, 2000, 440.0, 0.5F));
  const auto store = store_of(folder);
  const auto message = run_frontend_cue_job({store, 3, 77, "Data/Wav/Effects/CursorSelect.wav"}, {});
  ASSERT_TRUE(std::holds_alternative<data_source::FrontendCueDecoded>(message)) << failure(message);
  const auto& cue = std::get<data_source::FrontendCueDecoded>(message);
  EXPECT_EQ(cue.token, 77U);
  EXPECT_EQ(cue.slot, 3);
  EXPECT_NE(cue.source, nullptr);
}

TEST(FrontendCueJob, FailuresAreTheirSentences) {
  testkit::GameFolder folder;
  // Has the right extension but no valid WAV content, so the name alone cannot make it pass.
  folder.add_file("Data/Wav/Effects/Broken.wav", "RIFF not really");
  const auto store = store_of(folder);
  EXPECT_EQ(failure(run_frontend_cue_job({store, 0, 1, "Data/Wav/Effects/Missing.wav"}, {})).empty(), false);
  EXPECT_NE(failure(run_frontend_cue_job({store, 0, 1, "Data/Wav/Effects/Broken.wav"}, {})),
            "<not a failure>");
  data_source::DataJobContext cancelled;
  cancelled.cancel->store(true);
  // The broken file would fail by itself; getting the cancellation text instead shows that the
  // flag is looked at before the content is judged.
  EXPECT_EQ(failure(run_frontend_cue_job({store, 0, 1, "Data/Wav/Effects/Broken.wav"}, cancelled)),
            data_source::kLoadingCancelled);
}

}  // namespace
}  // namespace zk::frontend_waveform
