// One UI frame of the modern Settings page with nothing changing, on a 1280 x 800 window, run as the
// native window runs it (the frame pass with the accessibility tree on): the Controls tab with its
// fourteen action rows and twenty-five shortcut rows of four binding cells each, and the Audio tab
// with its three sliders and mute toggles. The goal is at most 1 ms per frame for each.
#include <benchmark/benchmark.h>

#include "../zk-client/desktop/menu/settings/tests/fake_settings_desktop.h"
#include "frame_runner.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_settings/settings_page.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace {

using namespace zk;

class BenchApp final : public ui::DesktopApp {
 public:
  explicit BenchApp(menu_settings_pages::SettingsTab tab) {
    fields_.tab = tab;
    desktop_.controls.working = controller_input::modern_preset();
    desktop_.controls.applied = desktop_.controls.working;
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    menu::MenuUiState& menu = state_.ui;
    menu.cues.clear();
    time_ += 1.0 / 60.0;
    menu::update_menu_motion_clock(menu.motion, time_, 1.0F / 60.0F, true, false);
    menu::begin_menu_input_frame(menu, root.context());
    menu::MenuFrame frame{root, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
    const ui::Rect screen = ui::screen_rect(root.context());
    const ui::Rect page{{screen.min.x + 32.0F, screen.min.y + 80.0F},
                        {screen.max.x - 32.0F, screen.max.y - 48.0F}};
    menu_settings::menu_settings_frame(desktop_, desktop_, fields_, state_, frame, page);
    menu.focus.layer = 0;
    benchmark::DoNotOptimize(menu.cues.data());
  }

 private:
  menu_settings::FakeSettingsDesktop desktop_;
  menu_settings_pages::SettingsFields fields_;
  menu::MenuState state_ = menu::new_menu_state(menu::MenuStart{});
  double time_ = 0.0;
};

void BM_SettingsControlsTabFrame(benchmark::State& state) {
  BenchApp app(menu_settings_pages::SettingsTab::Controls);
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  frames.focus_with_tab();
  frames.measure(state, {});
}
BENCHMARK(BM_SettingsControlsTabFrame)->Unit(benchmark::kMicrosecond);

void BM_SettingsAudioTabFrame(benchmark::State& state) {
  BenchApp app(menu_settings_pages::SettingsTab::Audio);
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  frames.focus_with_tab();
  frames.measure(state, {});
}
BENCHMARK(BM_SettingsAudioTabFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
