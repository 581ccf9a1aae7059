// One UI frame of the original-style settings page, in the frame pass with layout, interaction, the
// paint list and the accessibility tree: the Music options tab with the CD order's nine rows, and
// the Audio levels and device page. Goal: at most 1 ms per frame for each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "shell_arrangement.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/settings_cd/original_settings.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace bench_original_settings {
namespace {

using namespace zk;

// The installed artwork the page reads, with the backdrop and nothing else; nothing plays.
class BenchArtwork final : public settings_cd::OriginalSettingsServices {
 public:
  // Public so that bench_page can add the backdrop once the harness has a UI context to load it
  // with.
  dialog_geometry::FrontendBitmaps bitmaps;
  // Stays empty, so the page finds no preview pictures here.
  dialog_geometry::FrontendBitmaps previews;
  frontend_menu::FrontendStringTables strings;
  [[nodiscard]] bool frontend_samples_ready(const shell::DesktopState&) const override { return true; }
  void note_audio_retry(shell::DesktopState&, ui::WidgetId) override {}
  [[nodiscard]] bool take_audio_retry_confirmation(shell::DesktopState&, const ui::UiContext&,
                                                   bool) override {
    return false;
  }
  void data_and_controls_panel(shell::DesktopState&, ui::Ui&) override {}
  [[nodiscard]] const dialog_geometry::FrontendBitmaps& menu_bitmaps() const override { return bitmaps; }
  [[nodiscard]] const dialog_geometry::FrontendBitmaps& video_previews() const override { return previews; }
  [[nodiscard]] const frontend_menu::DialogTemplates* dialog_templates() const override { return nullptr; }
  [[nodiscard]] const frontend_menu::FrontendStringTables& string_tables() const override { return strings; }
  void request_frontend_sound(shell::DesktopState&, std::uint8_t) override {}
  // An empty braced value of this type means success, so the page is told that the sample played
  // although nothing sounds.
  [[nodiscard]] std::expected<void, std::string> play_frontend_sample(shell::DesktopState&, std::uint16_t,
                                                                      bool) override {
    return {};
  }
  void stop_frontend_samples(shell::DesktopState&) override {}
  [[nodiscard]] bool sample_playback_held(const shell::DesktopState&) const override { return false; }
  [[nodiscard]] bool sound_bank_preview_pending(const shell::DesktopState&) const override { return false; }
  // Gives a name for every track number, never nullopt: track 2 becomes "Battle music 2".
  [[nodiscard]] std::optional<std::string> cd_track_name(std::uint32_t track) const override {
    return "Battle music " + std::to_string(track);
  }
};

// Runs one settings page for both benchmarks, which differ only in the page number. The desktop,
// settings and artwork are declared before the harness because its draw callback holds them by
// reference and must not outlive them.
void bench_page(benchmark::State& state, std::uint8_t page) {
  auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  shell::testing::arrange_shell(*desktop).page = shell::ShellPage::Settings;
  // Applied before the first frame, so the order does not change while frames are timed.
  desktop->apply_cd_order_action(5);
  settings_cd::OriginalSettingsState settings;
  settings.page_choice = page;
  BenchArtwork artwork;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) { (void)settings_cd::original_settings_page(*desktop, settings, artwork, root); },
      ui::Vec2{640.0F, 480.0F});
  // Switched on before any frame runs, so building the accessibility tree is part of the timed
  // work and the node count below has an update to read.
  ui::set_accessibility_active(harness.context());
  // The pixel vector must hold exactly width times height colours: 636 x 454 = 288,744.
  artwork.bitmaps.insert_or_assign(
      227, ui::load_ui_texture(harness.context(), "bitmap-227",
                               ui::color_image_new({636, 454}, std::vector<ui::Color32>(636 * 454)),
                               ui::TextureOptions{}));
  // Two untimed frames keep the work of a first draw out of the measurement.
  harness.frame();
  harness.frame();
  std::size_t nodes = 0;
  for (auto _ : state) {
    const ui::FrameOutput& output = harness.frame();
    // The update is optional, so a frame without one counts as 0 nodes. Each iteration overwrites
    // the count, and the counter reported at the end describes the last frame only.
    nodes = output.accessibility_update ? output.accessibility_update->nodes.size() : 0;
    benchmark::DoNotOptimize(nodes);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  // The CD order belongs to the desktop and not to the page drawn, so the Audio levels run reports
  // this counter as well.
  state.counters["rows"] = static_cast<double>(desktop->audio_records().cd.order->rows.size());
}

void BM_MusicOptionsTab(benchmark::State& state) {
  bench_page(state, settings_cd::kMusicOptionsTab);
}
void BM_AudioLevelsPage(benchmark::State& state) {
  bench_page(state, settings_cd::kAudioLevelsPage);
}

// Times are reported in microseconds, so the 1 ms goal reads as 1,000.
BENCHMARK(BM_MusicOptionsTab)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioLevelsPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_original_settings
