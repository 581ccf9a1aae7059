// One frame of the modern menu at Home with the hub's six cards, its small controls, the header and
// the prompt bar (no artwork, reduced motion off, the Play card focused) on a 1280 x 800 window; and
// one frame with the player card open over it: the name field and the grid of 50 nation cells with
// their flags, 181 vector shape operations in all. The goals are 2 ms for the Home frame and 1 ms
// for the player card's share.
#include <benchmark/benchmark.h>

#include <string>

#include "zk/menu/menu_root.h"
#include "zk/menu_hub/hub.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace {

using namespace zk;

class BenchHubDesktop final : public menu_hub::HubDesktop {
 public:
  [[nodiscard]] std::optional<std::size_t> team_count() const override { return 3; }
  void open_menu_destination(std::uint8_t) override {}
  void play_cached_sound(std::uint8_t) override {}
  [[nodiscard]] std::string player_name() const override { return "Ann"; }
  [[nodiscard]] std::uint8_t player_nation() const override { return 14; }
  void store_player(std::string, std::uint8_t) override {}
  [[nodiscard]] std::optional<std::string> nation_string(std::uint8_t) const override { return std::nullopt; }
  void copy_text_to_clipboard(std::string) override {}
  void close_for_installer() override {}
  [[nodiscard]] menu_hub::HubUpdater& updater() override { return updater_; }

 private:
  menu_hub::IdleUpdater updater_;
};

class BenchApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    benchmark::DoNotOptimize(menu::menu_root_frame(state_, view_, root));
  }
  BenchHubDesktop desktop_;
  menu_hub::HubPages pages_{desktop_};
  menu::MenuState state_ = menu::new_menu_state(menu::menu_start_from("hub"));
  menu::MenuDesktopView view_{
      .game_data_open = true, .pages = &pages_, .player_name = "Ann", .player_nation = 14};
};

void BM_HubFrame(benchmark::State& state) {
  BenchApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  for (int i = 0; i < 3; ++i) (void)frames.run({});
  frames.measure(state, {});
}
BENCHMARK(BM_HubFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayerCardFrame(benchmark::State& state) {
  BenchApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  (void)frames.run({});
  app.state_.events.push_back({menu::MenuRootEventKind::OpenModal, menu::kPlayerCardModal});
  for (int i = 0; i < 3; ++i) (void)frames.run({});
  frames.measure(state, {});
}
BENCHMARK(BM_PlayerCardFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
