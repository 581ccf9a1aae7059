// Cost of one pass of a room's host whose room holds seven members, each of whom sent a chat line
// and a listing of the game it hosts since the last frame: the pump takes the fourteen messages in
// (every line goes to everyone, every changed listing sends the room's listings to everyone) and
// drains the room's events. The endpoint hands over what the members sent and takes what the host
// sends without a network, so that the pump's own work is measured. Goal: at most 200 µs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_tick/room_connection.h"
#include "zk/net/lobby_message.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_transport/transport_cell.h"

namespace bench_room_pump {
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

[[nodiscard]] std::vector<std::uint8_t> encoded(const net::LobbyMessage& message) {
  auto bytes = net::encode_lobby_message(message);
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

void bench_room_pump(benchmark::State& bench) {
  auto owned = std::make_unique<FrameEndpoint>();
  FrameEndpoint& endpoint = *owned;
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.player_name = "Host";
  network_host::HostLobby lobby = network_host::make_host_lobby(std::move(owned), "Host");
  for (std::uint32_t i = 0; i < kMembers; ++i)
    (void)network_host::admit_member(
        lobby, net::LobbyMember{"Player " + std::to_string(i + 2), net::PeerId{i + 2}, false, 0});
  state.room_connection =
      multiplayer::RoomConnection{.name = "Meeting point", .cell = nullptr, .role = std::move(lobby)};
  std::uint8_t players = 1;
  for (auto _ : bench) {
    // Each member's line and its hosted game, one more player in it than last frame.
    for (std::uint32_t i = 0; i < kMembers; ++i) {
      const net::PeerId member{i + 2};
      endpoint.inbound.push_back(net::TransportReceived{
          member, 0, encoded(net::MemberText{member, "anyone for a game on the island?"})});
      const net::MemberEntry game{member,
                                  "Player " + std::to_string(i + 2) + "'s game",
                                  "enet://192.168.1." + std::to_string(i + 20) + ":27215",
                                  players,
                                  8,
                                  false,
                                  true};
      endpoint.inbound.push_back(net::TransportReceived{member, 0, encoded(net::OwnEntry{game})});
    }
    multiplayer_tick::pump_room_connection(state);
    benchmark::DoNotOptimize(state.room_connection);
    players = static_cast<std::uint8_t>(players % 7 + 1);
  }
  if (!state.room_connection ||
      std::get<network_host::HostLobby>(state.room_connection->role).entries.size() != kMembers)
    bench.SkipWithError("the room did not keep its members' listings");
  bench.counters["sent_bytes_per_pass"] =
      benchmark::Counter(static_cast<double>(endpoint.sent_bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(bench_room_pump)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_room_pump
