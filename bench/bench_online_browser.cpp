// One UI frame of the online game browser on a 1280 x 800 window, run as the native window runs it
// (the frame pass with the accessibility tree on), over a lobby listing of 1,000 games: the view's
// rows are built from the multiplayer state, every row registers for the keys, and only the visible
// window is laid out and painted. The goal is at most 1 ms per frame.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "frame_runner.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online_browser/online_browser_page.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace bench_online_browser {
namespace {

using namespace zk;

class BenchApp final : public ui::DesktopApp {
 public:
  explicit BenchApp(std::size_t games) : state_(multiplayer::new_multiplayer_state()) {
    state_.player_name = "Ada";
    for (std::size_t i = 0; i < games; ++i) {
      network_discovery::LobbyGame game;
      game.id = fmt::format("game-{}", i);
      game.name = fmt::format("Evening battle number {}", i);
      game.host = fmt::format("Host {}", i);
      game.protocol = 11;
      game.rules = i % 7 == 0 ? 26 : 27;
      game.players = static_cast<std::uint8_t>(i % 6);
      game.capacity = 6;
      game.watchers = static_cast<std::uint8_t>(i % 3);
      game.locked = i % 11 == 0;
      game.is_protected = i % 5 == 0;
      state_.lobby_listing.push_back(std::move(game));
    }
    page_.browser_area = ui::Rect{{420.0F, 150.0F}, {1240.0F, 760.0F}};
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    menu_.cues.clear();
    time_ += 1.0 / 60.0;
    menu::update_menu_motion_clock(menu_.motion, time_, 1.0F / 60.0F, true, false);
    menu::begin_menu_input_frame(menu_, root.context());
    menu::MenuFrame frame{root, menu_.focus, menu_.motion, menu_.cues, menu_.notice, 16.0F};
    const menu_online::OnlineRootLink link{events_, prompts_};
    const menu_online::OnlinePageServices services{[] { return std::string("192.168.1.20"); }};
    actions_.clear();
    events_.clear();
    const menu_online::BrowserView view = menu_online::build_browser_view(state_);
    menu_online::online_browser_page(frame, link, page_, view, page_.browser_area, services, actions_);
    menu_.focus.layer = 0;
    benchmark::DoNotOptimize(menu_.cues.data());
  }

 private:
  multiplayer::MultiplayerState state_;
  menu_online::OnlinePageState page_{};
  menu::MenuUiState menu_{};
  std::vector<menu::MenuRootEvent> events_{};
  std::optional<std::vector<menu::MenuPromptEntry>> prompts_{};
  std::vector<menu_online::OnlineAction> actions_{};
  double time_ = 0.0;
};

void BM_OnlineBrowserFrame(benchmark::State& state) {
  BenchApp app(1000);
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  frames.focus_with_tab();
  frames.measure(state, {});
}
BENCHMARK(BM_OnlineBrowserFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_online_browser
