// The root frame's own upkeep with nothing to do, as it runs in every front-end frame.
//
// - BM_FrontendUpkeepIdle: the audio pump of the program's desktop audio over the null output device,
//   the front-end samples' upkeep with nothing playing and no retry token, and the demonstration's
//   idle check on the home page while the idle period runs, on a desktop over the fixture game
//   folder. Goal: at most 50 us per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_samples/frontend_samples.h"
#include "zk/frontend_ui/demonstration.h"
#include "zk/platform/audio.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"

namespace {

using namespace zk;

// A demonstration desktop that is never asked for anything while the idle period runs.
class IdleDesktop final : public frontend_ui::DemonstrationServices {
 public:
  std::expected<std::uint32_t, std::string> clock_seed() override { return 0U; }
  std::expected<void, std::string> launch(std::uint32_t) override { return {}; }
  void stop() override {}
  frontend_ui::DemonstrationFacts facts() override { return {}; }
  void poll_landscape() override {}
  std::expected<void, std::string> begin_match() override { return {}; }
  void poll_match_preparation() override {}
  std::string preparation_failure() override { return {}; }
  std::expected<void, std::string> store_saved_seed() override { return {}; }
  std::string status_line() override { return {}; }
  void set_status_line(std::string) override {}
};

void BM_FrontendUpkeepIdle(benchmark::State& state) {
  testkit::GameFolder folder;
  folder.add_required_files();
  const auto desktop = shell::DesktopState::new_desktop(folder.root(), shell::DataFolderDiscovery::none());
  std::unique_ptr<frontend_root::FrontendAudio> audio =
      frontend_root::desktop_frontend_audio(std::make_shared<platform::NullAudioOutput>());
  const ui::UiContext context;
  frontend_samples::FrontendSampleFields samples;
  std::string audio_status;
  IdleDesktop services;
  frontend_ui::DemonstrationState demonstration;
  const frontend_ui::IdleConditions idle{true, true, true, true, true, true, true, true, true};
  // The first pump asks for the output once; the frames measured after it have nothing to do.
  audio->pump_frontend_audio(*desktop, context);
  double now = 0.0;
  for (auto _ : state) {
    audio->pump_frontend_audio(*desktop, context);
    const frontend_samples::SampleDesktop sample_desktop{
        .fields = &samples,
        .voices = &audio->desktop_audio()->host().voices(),
        .audio_status_line = &audio_status,
        .data_root = desktop->asset_store(),
        .shell_page = 0,
        .settings_page_choice = 0,
        .audio_retry_requested = false,
        .output_state = audio->desktop_audio()->host().output_state()};
    frontend_samples::frontend_sample_housekeeping(sample_desktop);
    benchmark::DoNotOptimize(frontend_ui::demonstration_frame(demonstration, services, idle, now));
    now += 1.0 / 60.0;
    // The idle period never ends during the measurement.
    if (now > 100.0) {
      now = 0.0;
      demonstration.idle_since.reset();
    }
  }
}
BENCHMARK(BM_FrontendUpkeepIdle);

}  // namespace
