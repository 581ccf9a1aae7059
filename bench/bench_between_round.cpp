// One headless frame of the network between-round page on a host's lobby of 8 members with 200 chat
// lines (64 kept), six teams with their series victories and a Setup of nearly 1 MiB, on the public
// and on the private board. Goal: at most 1 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/between_round_page/between_round_page.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/digest_record.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_between_round {
namespace {

using namespace zk;

// Fills one multiplayer state by hand, then times headless frames that draw the page from it. The
// lobby, chat, Setup and series are prepared before the loop, so encoding and hashing the Setup
// stay out of the result. The benchmark argument chooses the board: 0 is the public one and 1 the
// private one.
void bench_between_round_frame(benchmark::State& bench) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.game.lobby = network_host::make_host_lobby(nullptr, "Hostess");
  state.game.online = network_host::OnlineState::BetweenRounds;
  // A reference into the lobby variant, so the lobby must not be assigned again while it is in
  // use.
  auto& host = std::get<network_host::HostLobby>(state.game.lobby);
  for (std::uint32_t id = 2; id <= 8; ++id)
    host.members.push_back(net::LobbyMember{"Player number " + std::to_string(id), net::PeerId{id},
                                            id % 2 == 0, static_cast<std::uint8_t>(id)});
  for (int line = 0; line < 200; ++line) {
    const std::string text =
        "Player number 3: a line of chat about the next round, number " + std::to_string(line);
    host.chat.history.push_back(
        net::ChatLine{text, text, false, line % 3 == 0 ? net::ChatKind::Whisper : net::ChatKind::Say});
    if (host.chat.history.size() > 64) host.chat.history.pop_front();
  }
  host.chat.line_counter = 200;
  network_lobby::NetworkSetup setup;
  setup.team_settings = {3, 3, 3, 3, 3, 3, 0, 0, 3};
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  setup.team_pool = testkit::write_numbered_team_pool(6);
  setup.team_selection = {0, 1, 2, 3, 4, 5};
  // Leaves 8,576 bytes below 1 MiB for the other fields.
  setup.game_configuration = std::vector<std::uint8_t>(1'040'000, 7);
  // Encoded before the Setup is moved into the host, and hashed below before the bytes are moved
  // in turn; an earlier move would leave an emptied value to read.
  auto bytes = network_lobby::encode_setup_message(setup);
  if (!bytes) {
    bench.SkipWithError("the Setup does not encode");
    return;
  }
  host.setup = std::move(setup);
  host.setup_digest = net::digest_record(base::sha256(*bytes));
  host.setup_bytes = std::move(*bytes);
  state.game.series.enabled = true;
  state.game.series.target = 5;
  state.between_round_page = multiplayer::BetweenRoundState{};
  // Equal to the line counter set above, so the page starts with the chat already seen.
  state.between_round_page->chat_lines_seen = 200;
  state.between_round_page->private_board = bench.range(0) != 0;
  state.between_round_page->recipients = {2, 3, 4};

  // The callback holds the state by reference, so the state is declared before the harness and
  // outlives it.
  ui_testkit::UiHarness harness([&state](ui::Ui& ui) {
    const multiplayer_between_round::BetweenRoundDesk desk;
    benchmark::DoNotOptimize(
        multiplayer_between_round::network_between_round_page(desk, state, ui, {0.0F, 26.0F}));
  });
  for (auto _ : bench) benchmark::DoNotOptimize(harness.frame());
}
BENCHMARK(bench_between_round_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_between_round
