// One UI frame of the modern Settings page with nothing changing, on a 1280 x 800 window, run as the
// native window runs it (the frame pass with the accessibility tree on): the Controls tab with its
// fourteen action rows and twenty-five shortcut rows of four binding cells each, and the Audio tab
// with its three sliders and mute toggles. The goal is at most 1 ms per frame for each. Also one frame
// of the in-match menu in its modern look with the options card open (the same rows in the card's
// scroll region over a running match's defaults), whose goal is at most 0.5 ms.
#include <benchmark/benchmark.h>

#include "../zk-client/desktop/menu/settings/tests/fake_settings_desktop.h"
#include "frame_runner.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/match_menu/match_menu_frame.h"
#include "zk/match_menu_modern/modern_match_cards.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_settings/settings_page.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/runtime/match_runtime.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace bench_menu_settings {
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

// A running match with the runtime's shared defaults and a series of four teams.
class BenchMatchHost final : public match_menu::MatchMenuHost {
 public:
  explicit BenchMatchHost(match_menu::ModernMatchLook& look) : look_(look) {}
  [[nodiscard]] runtime::MatchRuntime* match_runtime() override { return &runtime_; }
  [[nodiscard]] std::optional<std::uint64_t> current_match() const override { return 5; }
  [[nodiscard]] bool on_match_page() const override { return true; }
  [[nodiscard]] bool round_over() const override { return false; }
  [[nodiscard]] std::optional<std::vector<match_menu::MenuTally>> series_tally() const override {
    return std::vector<match_menu::MenuTally>{{1, 2}, {2, 1}, {3, 0}, {4, 1}};
  }
  void set_status_line(std::string) override {}
  void leave_current_page() override {}
  void step_music_playlist() override {}
  [[nodiscard]] match_menu::ModernMatchLook* modern_look() override { return &look_; }

 private:
  runtime::MatchRuntime runtime_;
  match_menu::ModernMatchLook& look_;
};

class MatchMenuApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    match_menu::modern_match_menu(host_, root, teams_, false);
    open_ = match_normal::match_menu_state(root.context(), 5).open != 0;
  }
  [[nodiscard]] bool open() const { return open_; }
  void show_options() {
    fields_.options_page = true;
    settings_.opened = true;
  }

 private:
  menu::MenuUiState menu_;
  menu_settings::FakeSettingsDesktop desktop_;
  menu_settings_pages::SettingsFields settings_;
  match_menu_modern::ModernMatchFields fields_;
  match_menu_modern::ModernMatchCards cards_{
      menu_, desktop_, settings_, fields_, match_menu_modern::ModernMatchLookChoices{.reduced_motion = true}};
  BenchMatchHost host_{cards_};
  std::vector<match_menu::MenuTeam> teams_{{"Red Fangs", 1}, {"Blue Moles", 2}, {"Green Newts", 3}};
  bool open_ = false;
};

void BM_MatchMenuOptionsFrame(benchmark::State& state) {
  MatchMenuApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  (void)frames.run();
  (void)frames.run(
      {ui::InputEvent::key_event(ui::Key::Escape, true), ui::InputEvent::key_event(ui::Key::Escape, false)});
  app.show_options();
  (void)frames.run();
  if (!app.open()) {
    state.SkipWithError("the menu did not open");
    return;
  }
  frames.measure(state, {});
}
BENCHMARK(BM_MatchMenuOptionsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_menu_settings
