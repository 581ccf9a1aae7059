// The client of a relay server: the line connection over TCP ("register-host", "connect",
// "connect-relay"), the address registrar exchange over UDP, the "ZKPUNCH" datagram that opens the
// sender's NAT mapping, joining through the relay (a punched attempt first, then a relayed one) and
// hosting through it with `RelayTransport`, which keeps answering the relay while the host runs.
// Every relay failure is `ServiceUnavailable` of the "Noray" service with a detail sentence.
//
// These calls block for up to their request time limits; none runs on the UI thread. The
// registrar exchange and the punch run on the ENet host's own socket, which is created first.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/enet_transport/enet_transport.h"
#include "zk/net/transport.h"
#include "zk/platform/net_socket.h"
#include "zk/relay_client/join_address.h"
#include "zk/relay_client/relay_lines.h"

namespace zk::relay_client {

inline constexpr std::string_view kNatPunch = "ZKPUNCH";

// An open line connection to a relay server.
struct RelayConnection {
  RelayServer server;
  RelayLineBuffer buffer;
  std::optional<std::string> oid;  // the public id of this party as a registered host
  std::optional<std::string> pid;  // the private id that registers the UDP address
  platform::TcpStream stream;      // non-blocking, no send delay
  platform::IpAddress server_ip;   // the address the connection reached
};

// A host's registration: the connection stays open for the whole time it hosts.
struct RelayRegistration {
  RelayConnection connection;
  std::string oid;
  enet_transport::EnetSocket socket;  // the ENet host whose public address the registrar knows
};

[[nodiscard]] std::expected<RelayConnection, net::TransportError> connect_relay_server(
    const RelayServer& server);
[[nodiscard]] std::expected<void, net::TransportError> send_relay_line(RelayConnection& connection,
                                                                       std::string_view keyword,
                                                                       std::string_view argument = {});
// Never waits: a line, or nothing when no complete line has arrived.
[[nodiscard]] std::expected<std::optional<RelayLine>, net::TransportError> read_relay_line(
    RelayConnection& connection);
// Sends "register-host" and waits for both ids; returns the `oid`.
[[nodiscard]] std::expected<std::string, net::TransportError> register_relay_host(
    RelayConnection& connection);
// Registers the UDP address of `socket` (one the caller borrows, never closes) with the registrar.
[[nodiscard]] std::expected<void, net::TransportError> register_udp_address(RelayConnection& connection,
                                                                            platform::UdpSocket& socket);
enum class RelayMode : std::uint8_t { Punched, Relayed };
[[nodiscard]] std::expected<void, net::TransportError> request_relay_connection(RelayConnection& connection,
                                                                                std::string_view host_id,
                                                                                RelayMode mode);
[[nodiscard]] std::expected<RelayReply, net::TransportError> await_relay_reply(RelayConnection& connection);
[[nodiscard]] std::expected<std::optional<RelayReply>, net::TransportError> poll_relay_reply(
    RelayConnection& connection);
// Three "ZKPUNCH" datagrams from the transport's socket to `to`.
[[nodiscard]] std::expected<void, net::TransportError> send_nat_punch(platform::NativeSocket socket,
                                                                      const platform::SocketAddress& to);

[[nodiscard]] std::expected<RelayRegistration, net::TransportError> register_relay_hosting(
    const RelayServer& server);
// The registrar's port is the relay service's fixed one; only a stand-in relay (in tests) names another.
[[nodiscard]] std::expected<RelayRegistration, net::TransportError> host_through_relay(
    std::string_view setting, std::uint16_t registrar_port = kRegistrarPort);

// The host role on a registration's socket, answering the relay's connect replies with punches.
class RelayTransport final : public net::Transport {
 public:
  RelayTransport(std::unique_ptr<enet_transport::EnetTransport> transport, RelayConnection connection,
                 std::string oid);

  [[nodiscard]] std::optional<net::PeerId> local_peer() const override;
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId peer) const override;
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId> target,
                                                              std::uint8_t lane, base::Bytes bytes) override;
  using Transport::poll;
  [[nodiscard]] std::expected<void, net::TransportError> poll(std::vector<net::TransportEvent>& events,
                                                              std::size_t max_events) override;
  void disconnect(std::optional<net::PeerId> peer) override;

  [[nodiscard]] const std::string& oid() const noexcept { return oid_; }
  [[nodiscard]] const RelayServer& server() const noexcept { return connection_.server; }

 private:
  std::unique_ptr<enet_transport::EnetTransport> transport_;
  RelayConnection connection_;
  std::string oid_;
};

// The transport settings of every relay join and of `open_transport`, with the given handshake time.
[[nodiscard]] net::TransportConfig join_config(std::chrono::nanoseconds handshake_timeout);

[[nodiscard]] std::expected<std::unique_ptr<enet_transport::EnetTransport>, net::TransportError>
join_through_relay_once(const RelayServer& server, std::string_view host_id, RelayMode mode,
                        const std::optional<enet_transport::ResumeToken>& resume,
                        const net::TransportConfig& config);
[[nodiscard]] std::expected<std::unique_ptr<enet_transport::EnetTransport>, net::TransportError>
join_through_relay(const RelayServer& server, std::string_view host_id, bool relay_only,
                   const std::optional<enet_transport::ResumeToken>& resume, std::chrono::nanoseconds total);

// A joining transport for a typed join address; a relay join registers at `registrar_port`.
[[nodiscard]] std::expected<std::unique_ptr<enet_transport::EnetTransport>, net::TransportError>
open_transport(std::string_view address, std::chrono::nanoseconds handshake_timeout,
               std::uint16_t registrar_port = kRegistrarPort);

}  // namespace zk::relay_client
