// Cost of one host frame of a full lobby: seven members each send a ready change and a chat line,
// and the host takes them in (each ready change sends the view to every member, each line goes to
// every member and the host's chat). The endpoint hands over the fourteen received messages and
// takes what the host sends without a network, so that the lobby's own work is measured.
// Goal: at most 200 µs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/net/lobby_message.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_transport/transport_cell.h"

namespace bench_lobby_host {
namespace {

using namespace zk;

constexpr std::size_t kMembers = 7;

class FrameEndpoint final : public network_transport::SessionEndpoint {
 public:
  std::vector<net::TransportEvent> incoming;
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
      std::vector<net::TransportEvent>& out) override {
    out.insert(out.end(), incoming.begin(), incoming.end());
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}
};

std::vector<std::uint8_t> encoded(const net::LobbyMessage& message) {
  return net::encode_lobby_message(message).value();
}

void BM_LobbyHostFrame(benchmark::State& state) {
  auto owned = std::make_unique<FrameEndpoint>();
  FrameEndpoint& endpoint = *owned;
  network_host::HostLobby lobby = network_host::make_host_lobby(std::move(owned), "Host");
  network_lobby::NetworkSetup setup;
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  for (std::size_t i = 0; i < kMembers; ++i)
    (void)network_host::admit_member(
        lobby, net::LobbyMember{"Player " + std::to_string(i + 2),
                                net::PeerId{static_cast<std::uint32_t>(i + 2)}, false, 0});
  if (!network_host::host_apply_setup(lobby, setup, std::vector<network_host::SetupTeamEntry>(6, {0, 0}))) {
    state.SkipWithError("the Setup was refused");
    return;
  }
  const net::DigestRecord digest = network_host::lobby_view_snapshot(lobby).setup_digest;
  // Two frames' worth of messages: every member ready, then every member not ready again.
  std::vector<net::TransportEvent> frames[2];
  for (int ready = 0; ready < 2; ++ready) {
    for (std::size_t i = 0; i < kMembers; ++i) {
      const net::PeerId peer{static_cast<std::uint32_t>(i + 2)};
      frames[ready].push_back(
          net::TransportReceived{peer, 0, encoded(net::SetReady{lobby.revision, digest, ready == 0})});
      frames[ready].push_back(
          net::TransportReceived{peer, 0, encoded(net::MemberText{peer, "gl hf, see you on the island"})});
    }
  }
  std::size_t frame = 0;
  for (auto _ : state) {
    endpoint.incoming = frames[frame];
    std::vector<net::TransportEvent> other;
    auto messages = network_host::receive_lobby_messages(endpoint, other);
    for (const network_host::ReceivedLobbyMessage& message : *messages)
      (void)network_host::handle_member_message(lobby, message.sender, message.message);
    benchmark::DoNotOptimize(lobby.members.data());
    lobby.events.clear();
    frame ^= 1;
  }
  state.counters["sent_bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(endpoint.sent_bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LobbyHostFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_lobby_host
