// A host session with its member and a watcher over the simulated network, for the tests of the
// session operations and the receive pump: the host's session runs on the scripted match, the member
// and the watcher are bare counted leases whose received frames the tests read.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "scripted_match.h"
#include "zk/net/lobby_message.h"
#include "zk/net_testkit/simulated_transport.h"
#include "zk/network_session/network_session.h"
#include "zk/platform/clock.h"

namespace zk::network_session::test {

inline constexpr net::PeerId kWatcher{3};

// One thing a peer received: a session frame or a lobby message, or a connection change.
using Received = std::variant<net::SessionMessage, net::LobbyMessage, net::TransportEvent>;

struct SessionTestNetwork {
  platform::ManualClock clock;
  net_testkit::SimulatedNetwork network{clock};
  std::shared_ptr<network_transport::TransportCell> host_cell =
      network_transport::make_transport_cell(network.host());
  std::shared_ptr<network_transport::TransportCell> member_cell =
      network_transport::make_transport_cell(network.join());
  std::shared_ptr<network_transport::TransportCell> watcher_cell =
      network_transport::make_transport_cell(network.join());
  std::optional<NetworkSession> host;
  network_transport::TransportLease member = network_transport::TransportLease::counted(member_cell);
  network_transport::TransportLease watcher = network_transport::TransportLease::counted(watcher_cell);

  // A host session with members 1 and 2, running the scripted match with the configuration retained;
  // the joiners are admitted and the host's connection events drained.
  explicit SessionTestNetwork(std::uint8_t input_delay = 0) {
    NetworkSessionStart start;
    start.members = {kHost, kMember};
    start.named_members = {{kHost, "Alice"}, {kMember, "Bob"}};
    start.victories_required = 1;
    auto opened = open_network_session(host_cell, std::move(start));
    EXPECT_TRUE(opened.has_value());
    host.emplace(std::move(*opened));
    const net::SessionConfig config = scripted_config(input_delay);
    host->retained_configuration = config;
    host->stage = Running{scripted_core(config, kHost)};
    settle();
    std::vector<net::TransportEvent> ignored;
    EXPECT_TRUE(host->endpoint.receive(ignored).has_value());
    (void)received(member);
    (void)received(watcher);
  }

  LockstepCore& core() { return *session_core(*host); }
  net::SessionState& state() { return core().records.state; }

  void settle() { clock.advance(platform::Duration::from_millis(200)); }

  // Everything the lease received once the network settled, decoded.
  std::vector<Received> received(network_transport::TransportLease& lease) {
    settle();
    std::vector<net::TransportEvent> events;
    EXPECT_TRUE(lease.receive(events).has_value());
    std::vector<Received> out;
    for (net::TransportEvent& event : events) {
      if (auto* message = std::get_if<net::TransportReceived>(&event)) {
        if (net::is_lobby_message(message->bytes)) {
          auto lobby = net::decode_lobby_message(message->bytes);
          EXPECT_TRUE(lobby.has_value());
          if (lobby) out.emplace_back(std::move(*lobby));
        } else {
          auto frame = net::decode_session_frame(message->bytes);
          EXPECT_TRUE(frame.has_value());
          if (frame) out.emplace_back(std::move(*frame));
        }
      } else {
        out.emplace_back(std::move(event));
      }
    }
    return out;
  }

  // The session frames of one kind among those received.
  template <typename Frame>
  std::vector<Frame> frames(network_transport::TransportLease& lease) {
    std::vector<Frame> out;
    for (Received& item : received(lease))
      if (auto* message = std::get_if<net::SessionMessage>(&item))
        if (auto* frame = std::get_if<Frame>(message)) out.push_back(std::move(*frame));
    return out;
  }
};

// The kinds of the queued events, oldest first, leaving none.
inline std::vector<std::size_t> drained_kinds(NetworkSession& session) {
  std::vector<std::size_t> kinds;
  for (const SessionEvent& event : drain_session_events(session)) kinds.push_back(event.index());
  return kinds;
}

}  // namespace zk::network_session::test
