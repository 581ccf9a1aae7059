// Cost of asking whether the host has anything to apply, as the pages and the session's command
// admission ask several times a frame: the local setup's snapshot is built (its draft with six
// teams, a 3,284-byte GAME configuration and a 2 MiB prepared landscape, whose digest was kept when
// it was installed) and compared with the one last applied. Goal: at most 20 µs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/network_host/host_lobby.h"

namespace bench_room_setup_changed {
namespace {

using namespace zk;

void bench_room_setup_changed(benchmark::State& bench) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.player_name = "Hostess";
  state.game.lobby = network_host::make_host_lobby(nullptr, "Hostess");
  state.game.online = network_host::OnlineState::LobbyOpen;

  app::SetupDraft draft;
  for (std::uint64_t team = 1; team <= 6; ++team)
    draft.teams.push_back(app::SetupTeamEntry{team, app::TeamId{team}});
  draft.seed = 77;
  const std::optional<std::vector<std::uint8_t>> game(std::vector<std::uint8_t>(3284, 3));
  auto landscape = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(2u << 20, 9));
  const multiplayer::KeptLandscape kept = multiplayer::keep_prepared_landscape(landscape, "Data/Land.lnd");
  const multiplayer::LocalSetupView local{.draft = &draft,
                                          .landscape_text = "Data/Land.lnd",
                                          .sprite_archive_text = "Data/Sprites.dir",
                                          .game_configuration = &game,
                                          .chosen_landscape_path = "Data\\Land.lnd",
                                          .landscape = &kept,
                                          .counts = {3, 3, 3, 3, 3, 3, 0, 0, 3}};
  state.applied_room_setup = multiplayer::current_room_setup(local);

  for (auto _ : bench) {
    const bool changed = multiplayer::room_setup_changed(state, multiplayer::current_room_setup(local));
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(bench_room_setup_changed);

}  // namespace
}  // namespace bench_room_setup_changed
