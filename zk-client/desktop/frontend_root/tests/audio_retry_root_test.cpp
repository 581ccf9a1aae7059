// An explicit "Retry audio device" under the root frame's audio pump: during an opening it says so
// and opens nothing more; while the output runs it confirms the output without touching the device.
#include <gtest/gtest.h>

#include <memory>

#include "fake_audio_output.h"
#include "hotseat_fixture.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"

namespace zk::frontend_root {
namespace {

TEST(RootAudioRetry, ARetryDuringAnOpeningSaysSoAndARetryWhileRunningConfirmsTheOutput) {
  hotseat::test::HotseatDesktop d;
  auto output = std::make_shared<audio::testing::FakeAudioOutput>();
  output->open_gate = std::make_shared<audio::testing::Gate>();
  std::unique_ptr<FrontendAudio> audio = desktop_frontend_audio(output);
  cue_audio_owner::DesktopAudio& desk = *audio->desktop_audio();
  const ui::UiContext context;
  shell::DesktopState& desktop = *d.desktop;

  // The first pump starts the opening, which the gate holds.
  audio->pump_frontend_audio(desktop, context);
  ASSERT_TRUE(desk.host().pending());
  desktop.show_audio_status(std::string());
  desktop.request_audio_retry();
  audio->pump_frontend_audio(desktop, context);
  EXPECT_EQ(desktop.data().audio_status(), cue_audio_owner::kOpeningAudioOutput);
  EXPECT_FALSE(desktop.take_audio_retry_request()) << "the request was taken";

  output->open_gate->open();
  ASSERT_TRUE(audio::testing::eventually([&] {
    audio->pump_frontend_audio(desktop, context);
    return !desk.host().pending();
  }));
  ASSERT_EQ(desk.host().output_state(), audio::AudioOutputState::Ready);
  const int openings = output->opened.load();
  desktop.show_audio_status(std::string());
  desktop.request_audio_retry();
  audio->pump_frontend_audio(desktop, context);
  EXPECT_EQ(desktop.data().audio_status(), "Audio output ready.");
  EXPECT_EQ(output->opened.load(), openings) << "the running device is not touched";
}

}  // namespace
}  // namespace zk::frontend_root
