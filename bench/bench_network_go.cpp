// Cost of Go! on the host, in the frame: the fixture's two-team match prepared and started as a
// network match, the session configuration built and encoded, the host's own session started and
// confirmed, the start announced and the configuration sent, and the network session opened. The
// transport takes every message without a network. Goal: at most 100 ms; above it the preparation
// belongs on the match preparation worker.
//
// Two cases: the landscape already built (the terrain cache holds it, as after the host's trial of
// its Setup), and the landscape generated inside Go! as on a machine whose cache does not hold it.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The benchmark links what these lines name, so they include the shared fixture's libraries too.
#include "zk/assets/asset_store.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/net/session_state.h"
#include "zk/network_host/network_game.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/session_start.h"
#include "zk/network_start/network_match_start.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/preparation/match_preparation.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

#include "lockstep_bench_match.h"

namespace bench_network_go {
namespace {

using namespace zk;

// The host's transport with one joiner that takes every message.
class QuietTransport final : public net::Transport {
 public:
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return net::kHostPeer; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes) override {
    return {};
  }
  [[nodiscard]] std::expected<void, net::TransportError> poll(std::vector<net::TransportEvent>&,
                                                              std::size_t) override {
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}
};

// The fixture's match with its landscape generated first, as a cold terrain cache would make it.
std::expected<network_session::PreparedLockstepMatch, std::string> match_building_terrain() {
  auto built = terrain::build_terrain(*bench_match::fixture().store, bench_match::generation_request());
  if (!built) return std::unexpected(built.error().message());
  auto prepared = preparation::prepare_local_match(bench_match::generated_inputs(*built));
  if (!prepared) return std::unexpected(prepared.error());
  auto start = network_start::start_network_runtime(std::move(*prepared));
  if (!start) return std::unexpected(start.error().message());
  return network_session::prepared_lockstep_match(std::move(*start), network_lobby::NetworkSetup{});
}

class FixtureDesktop final : public network_host::MultiplayerDesktop {
 public:
  explicit FixtureDesktop(bool build_terrain) : build_terrain_(build_terrain) {}

  [[nodiscard]] bool has_game_data() const override { return true; }
  [[nodiscard]] bool room_setup_changed() const override { return false; }
  [[nodiscard]] bool censor_chat() const override { return false; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup&) override {
    return build_terrain_ ? match_building_terrain() : bench_lockstep::started_match();
  }
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    return nullptr;
  }

 private:
  bool build_terrain_;
};

void BM_NetworkGo(benchmark::State& state) {
  auto probe = bench_lockstep::started_match();
  if (!probe) {
    state.SkipWithError(probe.error().c_str());
    return;
  }
  const auto controllers = probe->checked.controllers;
  probe = {};

  FixtureDesktop desktop(state.range(0) != 0);
  network_host::NetworkGame game;
  game.cell = network_transport::make_transport_cell(std::make_unique<QuietTransport>());
  network_host::HostLobby lobby =
      network_host::make_host_lobby(std::make_unique<network_transport::TransportLease>(
                                        network_transport::TransportLease::observer(game.cell)),
                                    "Host");
  lobby.members.push_back(net::LobbyMember{"Guest", net::PeerId{2}, true, 0});
  lobby.members[0].ready = true;
  lobby.door_open = false;
  lobby.revision = 1;
  lobby.setup = network_lobby::NetworkSetup{};
  std::uint32_t next_owner = 1;
  for (const network_session::ControllerKind& kind : controllers) {
    lobby.slots.push_back(kind.computer ? net::TeamSlot{net::kSetupSlot, {}}
                                        : net::TeamSlot{net::kMemberSlot, net::PeerId{next_owner}});
    if (!kind.computer) next_owner = next_owner == 1 ? 2 : 1;
  }
  lobby.reservations.assign(lobby.slots.size(), std::nullopt);
  game.lobby = std::move(lobby);

  for (auto _ : state) {
    state.PauseTiming();
    game.session.reset();
    game.online = network_host::OnlineState::LobbyOpen;
    std::get<network_host::HostLobby>(game.lobby).started = false;
    state.ResumeTiming();
    if (auto refused = network_host::start_network_match(game, desktop)) {
      state.SkipWithError(refused->c_str());
      return;
    }
  }
}
// Argument 0: the landscape already built; 1: generated inside Go!.
BENCHMARK(BM_NetworkGo)->ArgName("building_terrain")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_network_go
