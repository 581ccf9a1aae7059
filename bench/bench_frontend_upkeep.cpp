// The root frame's own upkeep with nothing to do, as it runs in every front-end frame.
//
// - BM_FrontendUpkeepIdle: the audio pump of the program's desktop audio over the null output device,
//   the front-end samples' upkeep with nothing playing and no retry token, the menu artwork's upkeep
//   with the folder's import already tried (the pointer check, the folder and result checks and the
//   settling of a waiting set), and the demonstration's idle check on the home page while the idle
//   period runs, on a desktop over the fixture game folder. Goal: at most 50 us per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_samples/frontend_samples.h"
#include "zk/frontend_ui/artwork_upkeep.h"
#include "zk/frontend_ui/demonstration.h"
#include "zk/platform/audio.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"

namespace bench_frontend_upkeep {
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

// The artwork's import is already tried for the folder: the upkeep has nothing to ask of it.
class SettledArtwork final : public frontend_ui::ArtworkServices {
 public:
  void folder_changed(std::string_view) override {}
  void apply_import(frontend_ui::ArtworkResult) override {}
  bool cache_described() override { return false; }
  bool source_in_game_data() override { return false; }
  std::expected<void, std::string> start_import() override { return {}; }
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
  SettledArtwork artwork_services;
  frontend_ui::ArtworkFields artwork{
      .resources_folder = desktop->asset_store(), .resources_folder_known = true, .import_attempted = true};
  const data_source::DataSourceState& data = desktop->data();
  // The first pump asks for the output once; the frames measured after it have nothing to do.
  audio->pump_frontend_audio(*desktop, context);
  double now = 0.0;
  for (auto _ : state) {
    audio->pump_frontend_audio(*desktop, context);
    const frontend_samples::SampleDesktop sample_desktop{
        .fields = &samples,
        .voices = &audio->desktop_audio()->host().voices(),
        .show_audio_status = [&audio_status](std::string sentence) { audio_status = std::move(sentence); },
        .data_root = desktop->asset_store(),
        .shell_page = 0,
        .settings_page_choice = 0,
        .audio_retry_requested = false,
        .output_state = audio->desktop_audio()->host().output_state()};
    frontend_samples::frontend_sample_housekeeping(sample_desktop);
    const frontend_ui::ArtworkFrame frame{
        .current = {.folder = data.data_folder(),
                    .store = data.asset_store(),
                    .identity = data.folder_revision()},
        .shell_page = 0,
        .data_job_running = !data.slot.empty(),
        .pointer_interaction = data_source::pointer_interaction_active(context)};
    benchmark::DoNotOptimize(frontend_ui::menu_artwork_upkeep(artwork, frame, artwork_services));
    desktop->settle_pending_artwork(context);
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
}  // namespace bench_frontend_upkeep
