// One frame of the modern menu at Home with the hub's six cards, its small controls, the header and
// the prompt bar (no artwork, reduced motion off, the Play card focused) over the live diorama of the
// fixture game folder on a 1280 x 800 window; one tick of that diorama; and one frame with the player
// card open over it: the name field and the grid of 50 nation cells with their flags, 181 vector
// shape operations in all. The goals are 2 ms for the Home frame, 0.3 ms for the tick and 1 ms for
// the player card's share.
#include <benchmark/benchmark.h>

#include <expected>
#include <memory>
#include <string>

#include "zk/assets/asset_store.h"
#include "zk/diorama/diorama_loader.h"
#include "zk/diorama_scene/diorama_scene.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_hub/hub.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace bench_menu_hub {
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

// The fixture game folder, whose one terrain theme the diorama shows.
std::shared_ptr<const assets::AssetStore> fixture_store(testkit::GameFolder& folder) {
  folder.add_match_data(testkit::match_data_fixture());
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  return store ? std::make_shared<const assets::AssetStore>(*std::move(store)) : nullptr;
}

class BenchApp final : public ui::DesktopApp {
 public:
  BenchApp() {
    diorama_scene::DioramaScene& scene = menu::menu_diorama(state_);
    scene.generator.state = 20240601;
    // The theme is loaded in the frame that asks for it, so that the measured frames show it.
    scene.starter = [](diorama::DioramaLoadJob job) -> std::expected<void, std::string> {
      diorama::run_diorama_loader(std::move(job));
      return {};
    };
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    benchmark::DoNotOptimize(menu::menu_root_frame(state_, view_, root));
  }
  BenchHubDesktop desktop_;
  menu_hub::HubPages pages_{desktop_};
  menu::MenuState state_ = menu::new_menu_state(menu::menu_start_from("hub"));
  testkit::GameFolder folder_;
  menu::MenuDesktopView view_{.game_data_open = true,
                              .asset_store = fixture_store(folder_),
                              .pages = &pages_,
                              .player_name = "Ann",
                              .player_nation = 14};
};

void BM_HubFrame(benchmark::State& state) {
  BenchApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  // The theme arrives, the island is built and the scene has faded in.
  for (int i = 0; i < 30; ++i) (void)frames.run({});
  if (!menu::menu_diorama(app.state_).shown) state.SkipWithError("the diorama shows no theme");
  frames.measure(state, {});
}
BENCHMARK(BM_HubFrame)->Unit(benchmark::kMicrosecond);

void BM_HubDioramaTick(benchmark::State& state) {
  BenchApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  for (int i = 0; i < 30; ++i) (void)frames.run({});
  diorama_scene::DioramaScene& scene = menu::menu_diorama(app.state_);
  if (!scene.shown) state.SkipWithError("the diorama shows no theme");
  for (auto _ : state) diorama_scene::run_diorama_tick(scene);
}
BENCHMARK(BM_HubDioramaTick)->Unit(benchmark::kMicrosecond);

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
}  // namespace bench_menu_hub
