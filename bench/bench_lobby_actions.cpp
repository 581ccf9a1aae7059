// Cost of one frame's lobby actions on a host whose lobby holds seven members: the host picks a
// team slot (every member confirms again and receives the view), sets its ready flag (the view goes
// out again) and sends a chat line to everyone. The endpoint takes what the host sends without a
// network, so that the lobby's own work is measured. Goal: at most 100 µs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/network_host/host_lobby.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_transport/transport_cell.h"

namespace bench_lobby_actions {
namespace {

using namespace zk;

constexpr std::size_t kMembers = 7;

class FrameEndpoint final : public network_transport::SessionEndpoint {
 public:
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
  [[nodiscard]] std::expected<void, net::TransportError> receive(std::vector<net::TransportEvent>&) override {
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}
};

// Go! is never pressed here.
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

void BM_LobbyActionsFrame(benchmark::State& state) {
  auto owned = std::make_unique<FrameEndpoint>();
  FrameEndpoint& endpoint = *owned;
  network_host::NetworkGame game;
  game.lobby = network_host::make_host_lobby(std::move(owned), "Host");
  game.online = network_host::OnlineState::LobbyOpen;
  auto& lobby = std::get<network_host::HostLobby>(game.lobby);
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
  IdleDesktop desktop;
  // The host moves between two free slots and toggles its ready flag, so that every frame changes the
  // lobby.
  std::size_t slots[2] = {lobby.slots.size() - 1, lobby.slots.size() - 2};
  std::size_t frame = 0;
  for (auto _ : state) {
    network_host::LobbyPageFields page{.chat_draft = "gl hf, see you on the island"};
    const network_host::LobbyActions actions{
        .pick_slot = slots[frame], .send_chat = true, .ready = frame == 0};
    network_host::apply_lobby_actions(game, desktop, actions, page);
    benchmark::DoNotOptimize(page.status.data());
    lobby.events.clear();
    frame ^= 1;
  }
  state.counters["sent_bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(endpoint.sent_bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LobbyActionsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_lobby_actions
