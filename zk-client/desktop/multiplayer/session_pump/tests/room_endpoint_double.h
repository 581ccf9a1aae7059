// A session endpoint the room tests script: the events a poll hands over, the sends that fail
// (towards one peer, or every send to all members), and a log of what was sent and to whom and of
// the peers sent away. Rooms built on it run the real room traffic without a network.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/lobby_message.h"
#include "zk/net/session_frame.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_transport/transport_cell.h"

namespace zk::multiplayer_tick::room_tests {

struct SentBytes {
  std::optional<net::PeerId> target;
  std::vector<std::uint8_t> bytes;
};

class ScriptedEndpoint final : public network_transport::SessionEndpoint {
 public:
  explicit ScriptedEndpoint(net::PeerId local) : local_(local) {}

  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return local_; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId> target, std::uint8_t,
                                                              base::Bytes bytes) override {
    if (!target && fail_broadcasts) return std::unexpected(net::TransportError::connection_closed());
    if (target && failing_peers.contains(target->value))
      return std::unexpected(net::TransportError::peer_not_connected(*target));
    sent.push_back(SentBytes{target, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    return {};
  }
  [[nodiscard]] std::expected<void, net::TransportError> receive(std::vector<net::TransportEvent>& out) override {
    for (net::TransportEvent& event : waiting) out.push_back(std::move(event));
    waiting.clear();
    if (fail_poll) return std::unexpected(net::TransportError::connection_closed());
    return {};
  }
  void disconnect(std::optional<net::PeerId> peer) override { sent_away.push_back(peer); }

  // A lobby message from `peer`, waiting for the next poll.
  void lobby_from(net::PeerId peer, const net::LobbyMessage& message) {
    auto bytes = net::encode_lobby_message(message);
    if (bytes) waiting.push_back(net::TransportReceived{peer, 0, std::move(*bytes)});
  }
  void bytes_from(net::PeerId peer, std::vector<std::uint8_t> bytes) {
    waiting.push_back(net::TransportReceived{peer, 0, std::move(bytes)});
  }
  void frame_from(net::PeerId peer, const net::SessionMessage& message) {
    auto bytes = net::encode_session_frame(message);
    if (bytes) waiting.push_back(net::TransportReceived{peer, 0, std::move(*bytes)});
  }

  // The lobby messages of one kind sent so far, with their targets.
  template <typename Message>
  [[nodiscard]] std::vector<std::pair<std::optional<net::PeerId>, Message>> sent_lobby() const {
    std::vector<std::pair<std::optional<net::PeerId>, Message>> out;
    for (const SentBytes& each : sent) {
      if (!net::is_lobby_message(each.bytes)) continue;
      auto decoded = net::decode_lobby_message(each.bytes);
      if (!decoded) continue;
      if (const auto* message = std::get_if<Message>(&*decoded)) out.emplace_back(each.target, *message);
    }
    return out;
  }

  std::vector<net::TransportEvent> waiting;
  std::vector<SentBytes> sent;
  std::vector<std::optional<net::PeerId>> sent_away;
  std::set<std::uint32_t> failing_peers;
  bool fail_broadcasts = false;
  bool fail_poll = false;

 private:
  net::PeerId local_;
};

// A room hosted by "Hostess" over a scripted endpoint; the endpoint stays reachable through `script`.
[[nodiscard]] inline multiplayer::RoomConnection scripted_host_room(ScriptedEndpoint*& script) {
  auto endpoint = std::make_unique<ScriptedEndpoint>(net::kHostPeer);
  script = endpoint.get();
  network_host::HostLobby lobby = network_host::make_host_lobby(std::move(endpoint), "Hostess");
  return multiplayer::RoomConnection{.name = "Meeting", .cell = nullptr, .role = std::move(lobby)};
}

// A room entered as "Guest", peer `local`, over a scripted endpoint towards its host.
[[nodiscard]] inline multiplayer::RoomConnection scripted_member_room(ScriptedEndpoint*& script,
                                                                       net::PeerId local = net::PeerId{2}) {
  auto endpoint = std::make_unique<ScriptedEndpoint>(local);
  script = endpoint.get();
  network_host::MemberLobby lobby = network_host::make_member_lobby(std::move(endpoint), "Guest");
  return multiplayer::RoomConnection{.name = "Meeting", .cell = nullptr, .role = std::move(lobby)};
}

}  // namespace zk::multiplayer_tick::room_tests
