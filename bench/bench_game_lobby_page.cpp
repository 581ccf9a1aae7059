// The game lobby's per-frame copy of the lobby as its pages take it every frame: a host lobby of 8
// members, 6 team slots, a full chat log of 64 lines and an installed Setup of nearly 1 MiB (six
// team records and a large GAME configuration), whose copy is shared from frame to frame rather than
// made again. Goal: at most 20 µs. And one whole frame of the game lobby page drawn headless over
// such a lobby with 200 chat lines. Goal: at most 1 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/multiplayer/lobby_setup_share.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_lobby/game_lobby_page.h"
#include "zk/multiplayer_lobby/lobby_state.h"
#include "zk/net/digest_record.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_game_lobby_page {
namespace {

using namespace zk;

// A host lobby of 8 members in 6 slots with `chat_lines` lines of chat and a Setup of nearly 1 MiB;
// false when the Setup does not encode.
bool full_lobby(multiplayer::MultiplayerState& state, int chat_lines) {
  state.game.lobby = network_host::make_host_lobby(nullptr, "Hostess");
  state.game.online = network_host::OnlineState::LobbyOpen;
  auto& host = std::get<network_host::HostLobby>(state.game.lobby);
  for (std::uint32_t id = 2; id <= 8; ++id)
    host.members.push_back(net::LobbyMember{"Player number " + std::to_string(id), net::PeerId{id},
                                            id % 2 == 0, static_cast<std::uint8_t>(id)});
  for (std::uint32_t slot = 0; slot < 6; ++slot)
    host.slots.push_back(net::TeamSlot{net::kMemberSlot, net::PeerId{slot + 1}});
  for (int line = 0; line < chat_lines; ++line) {
    const std::string text =
        "Player number 3: a line of chat about the next round, number " + std::to_string(line);
    host.chat.history.push_back(net::ChatLine{text, text, false, net::ChatKind::Say});
  }
  host.chat.line_counter = 200;

  network_lobby::NetworkSetup setup;
  setup.team_settings = {3, 3, 3, 3, 3, 3, 0, 0, 3};
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  setup.team_pool = testkit::write_numbered_team_pool(6);
  setup.team_selection = {0, 1, 2, 3, 4, 5};
  setup.game_configuration = std::vector<std::uint8_t>(1'040'000, 7);
  auto bytes = network_lobby::encode_setup_message(setup);
  if (!bytes) return false;
  host.setup = std::move(setup);
  host.setup_digest = net::digest_record(base::sha256(*bytes));
  host.setup_bytes = std::move(*bytes);
  return true;
}

void bench_lobby_page_state(benchmark::State& bench) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  if (!full_lobby(state, 64)) {
    bench.SkipWithError("the Setup does not encode");
    return;
  }
  for (auto _ : bench) {
    multiplayer::keep_lobby_setup_share(state);
    std::optional<multiplayer_lobby::LobbyPageState> page = multiplayer_lobby::lobby_page_state(state);
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(bench_lobby_page_state);

void bench_game_lobby_page(benchmark::State& bench) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  if (!full_lobby(state, 200)) {
    bench.SkipWithError("the Setup does not encode");
    return;
  }
  multiplayer_lobby::LobbyPageDesk desk{.state = state, .drafts = state.drafts};
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        benchmark::DoNotOptimize(multiplayer_lobby::game_lobby_page(desk, state, ui, {0.0F, 0.0F}));
      },
      ui::Vec2{800.0F, 600.0F});
  harness.frame();
  for (auto _ : bench) benchmark::DoNotOptimize(harness.frame());
}
BENCHMARK(bench_game_lobby_page)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_game_lobby_page
