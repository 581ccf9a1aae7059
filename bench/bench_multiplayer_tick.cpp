// Cost of one multiplayer tick on a host whose lobby holds seven members, each of whom sent a ready
// change and a chat line since the last frame: the tick takes the fourteen messages in (every
// ready change sends the view to every member, every line goes to everyone) and applies the
// lobby's events. The endpoint hands over what the members sent and takes what the host sends
// without a network, so that the tick's own work is measured. Goal: at most 200 µs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_tick/multiplayer_tick.h"
#include "zk/net/lobby_message.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/platform/clock.h"

namespace bench_multiplayer_tick {
namespace {

using namespace zk;

constexpr std::uint32_t kMembers = 7;

class FrameEndpoint final : public network_transport::SessionEndpoint {
 public:
  std::vector<net::TransportEvent> inbound;
  std::size_t sent_bytes = 0;

  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return net::kHostPeer; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes bytes) override {
    sent_bytes += bytes.size();
    return {};
  }
  [[nodiscard]] std::expected<void, net::TransportError> receive(
      std::vector<net::TransportEvent>& events) override {
    for (net::TransportEvent& event : inbound) events.push_back(std::move(event));
    inbound.clear();
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}
};

class IdleDesktop final : public network_host::MultiplayerDesktop {
 public:
  [[nodiscard]] bool has_game_data() const override { return false; }
  [[nodiscard]] bool room_setup_changed() const override { return false; }
  [[nodiscard]] bool censor_chat() const override { return false; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup&) override {
    return std::unexpected(std::string("no match"));
  }
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    return nullptr;
  }
};

[[nodiscard]] std::vector<std::uint8_t> encoded(const net::LobbyMessage& message) {
  auto bytes = net::encode_lobby_message(message);
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

void bench_multiplayer_tick(benchmark::State& bench) {
  auto owned = std::make_unique<FrameEndpoint>();
  FrameEndpoint& endpoint = *owned;
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.player_name = "Host";
  state.game.lobby = network_host::make_host_lobby(std::move(owned), "Host");
  state.game.online = network_host::OnlineState::LobbyOpen;
  auto& lobby = std::get<network_host::HostLobby>(state.game.lobby);
  network_lobby::NetworkSetup setup;
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  for (std::uint32_t i = 0; i < kMembers; ++i)
    (void)network_host::admit_member(
        lobby, net::LobbyMember{"Player " + std::to_string(i + 2), net::PeerId{i + 2}, false, 0});
  if (!network_host::host_apply_setup(lobby, setup, std::vector<network_host::SetupTeamEntry>(6, {0, 0}))) {
    bench.SkipWithError("the Setup was refused");
    return;
  }
  IdleDesktop desktop;
  const platform::SteadyMonotonicClock clock;
  bool ready = true;
  for (auto _ : bench) {
    // Each member's ready change for the lobby's revision and its line, as they arrive on the wire.
    for (std::uint32_t i = 0; i < kMembers; ++i) {
      const net::PeerId member{i + 2};
      endpoint.inbound.push_back(net::TransportReceived{
          member, 0, encoded(net::SetReady{lobby.revision, lobby.setup_digest, ready})});
      endpoint.inbound.push_back(net::TransportReceived{
          member, 0, encoded(net::MemberText{member, "gl hf, see you on the island"})});
    }
    const multiplayer_tick::TickOutcome outcome =
        multiplayer_tick::tick_network_game(state, desktop, multiplayer_tick::TickInput{.clock = &clock});
    benchmark::DoNotOptimize(outcome);
    ready = !ready;
  }
  bench.counters["sent_bytes_per_tick"] =
      benchmark::Counter(static_cast<double>(endpoint.sent_bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(bench_multiplayer_tick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_multiplayer_tick
