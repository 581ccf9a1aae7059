// One UI frame of the original-style multiplayer screen with nothing changing, on an 800 x 600
// window as the native window runs it (the accessibility tree on): the Internet tab listing 256
// games of the lobby service, and the room page of a room of 8 members with 200 chat lines. Each is
// the screen's share of the root frame's budget of 1 ms per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/net/chat.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/network_host/host_lobby.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace bench_multiplayer_screen {
namespace {

using namespace zk;

class ScreenApp final : public ui::DesktopApp {
 public:
  ScreenApp() {
    state_.player_name = "Ann";
    state_.local_ip_text = "10.0.0.7";
    state_.lobby_refresh_requested = true;
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    multiplayer_screen::multiplayer_central_panel(desk_, state_, root);
  }
  multiplayer::MultiplayerState state_ = multiplayer::new_multiplayer_state();
  multiplayer_screen::MultiplayerScreenDesk desk_{.state = state_};
};

void BM_InternetTabWith256Games(benchmark::State& state) {
  ScreenApp app;
  for (int i = 0; i < 256; ++i) {
    network_discovery::LobbyGame game;
    game.id = fmt::format("game-{}", i);
    game.name = fmt::format("Game number {} of the evening", i);
    game.protocol = network_discovery::kLobbyProtocolVersion;
    game.rules = network_discovery::kLobbyRulesRevision;
    game.players = static_cast<std::uint8_t>(i % 7);
    game.capacity = 6;
    game.is_protected = i % 5 == 0;
    game.locked = i % 11 == 0;
    app.state_.lobby_listing.push_back(std::move(game));
  }
  bench_frames::FrameRunner frames(app, {800.0F, 600.0F});
  frames.focus_with_tab();
  frames.measure(state, {});
}
BENCHMARK(BM_InternetTabWith256Games)->Unit(benchmark::kMicrosecond);

void BM_RoomPageWith8MembersAnd200Lines(benchmark::State& state) {
  ScreenApp app;
  app.state_.multiplayer_tab = multiplayer::kRoomsTab;
  network_host::MemberLobby member;
  member.join_sent = true;
  member.chat.own_id = net::PeerId{2};
  net::LobbyView view;
  for (std::uint32_t i = 1; i <= 8; ++i)
    view.members.push_back({fmt::format("Player{}", i), net::PeerId{i}, false, static_cast<std::uint8_t>(i)});
  member.view = std::move(view);
  for (int i = 0; i < 200; ++i) {
    member.chat.history.push_back(
        {fmt::format("Player{}: line {} of the room's chat", i % 8 + 1, i), {}, false, net::ChatKind::Say});
    ++member.chat.line_counter;
  }
  app.state_.room_connection.emplace(
      multiplayer::RoomConnection{.name = "Friday", .role = std::move(member)});
  bench_frames::FrameRunner frames(app, {800.0F, 600.0F});
  frames.focus_with_tab();
  frames.measure(state, {});
}
BENCHMARK(BM_RoomPageWith8MembersAnd200Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_multiplayer_screen
