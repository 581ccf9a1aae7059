// A host's lobby and its members over the simulated network, for the lobby tests: every member is a
// real transport cell whose messages the tests read or hand to the member's lobby, and the joiners
// are admitted by the test, as the join handling would after checking them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/net/lobby_message.h"
#include "zk/net/session_frame.h"
#include "zk/net_testkit/simulated_transport.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/platform/clock.h"

namespace zk::network_host::test {

inline constexpr net::PeerId kHost{1};
inline constexpr net::PeerId kSecond{2};
inline constexpr net::PeerId kThird{3};

// One thing a peer received: a lobby message or a session frame.
using Received = std::variant<net::LobbyMessage, net::SessionMessage>;

struct LobbyRig {
  platform::ManualClock clock;
  net_testkit::SimulatedNetwork network{clock};
  std::shared_ptr<network_transport::TransportCell> host_cell;
  std::vector<std::shared_ptr<network_transport::TransportCell>> member_cells;
  HostLobby host;
  std::vector<MemberLobby> members;

  // The host and `joiners` connected joiners (ids 2, 3, …), none admitted yet; the connection
  // changes are already taken in.
  explicit LobbyRig(std::size_t joiners);

  [[nodiscard]] static net::PeerId id_of(std::size_t joiner) {
    return net::PeerId{static_cast<std::uint32_t>(joiner + 2)};
  }
  void settle();
  // The joiner becomes a member of the host's lobby ("Member{n}").
  void admit(std::size_t joiner);
  // What the joiner received since the last look, decoded.
  [[nodiscard]] std::vector<Received> received(std::size_t joiner);
  // The lobby messages of one type among them.
  template <typename Message>
  [[nodiscard]] std::vector<Message> messages(std::size_t joiner) {
    std::vector<Message> out;
    for (Received& item : received(joiner))
      if (auto* lobby = std::get_if<net::LobbyMessage>(&item))
        if (auto* message = std::get_if<Message>(lobby)) out.push_back(std::move(*message));
    return out;
  }
  // The members' lobbies take in what the host sent them.
  void deliver_to_members();
  // The host takes in what the members sent.
  void deliver_to_host();
  // A member sends a lobby message to the host.
  void member_sends(std::size_t joiner, const net::LobbyMessage& message);
};

// A setup of exactly `size` encoded bytes (at least 400), its options file padding it out.
[[nodiscard]] network_lobby::NetworkSetup setup_of_size(std::size_t size);

}  // namespace zk::network_host::test
