// The transport over the ENet reliable-UDP protocol, in one of two roles. A host listens on a UDP
// socket, admits up to a configured number of joiners with the hello and accept of the handshake,
// gives each a participant slot (ids 2, 3, 4 and so on, never reused), keeps a slot resumable for a
// joiner whose connection broke, and polices every participant's message size and rate. A client
// keeps one connection to the host, which it knows as participant 1, and must be admitted within its
// handshake time limit. Every call is non-blocking; the transport starts no thread and takes no lock.
//
// The ENet library cannot adopt a socket bound elsewhere, so a relay exchange that must run on the
// transport's own UDP socket opens an `EnetSocket` first, talks on its socket, and then gives it a role.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "zk/enet_transport/handshake.h"
#include "zk/net/transport.h"
#include "zk/platform/net_socket.h"

namespace zk::platform {
class MonotonicClock;
}

namespace zk::enet_transport {

// The sentence of every opening, hosting, punching or joining of an IPv6 address.
inline constexpr std::string_view kIpv6Unsupported = "IPv6 addresses are not supported by this build";
// At most this many connections from one IPv4 address may be waiting for their hello.
inline constexpr std::size_t kPendingPeersPerAddress = 4;
// Memory bounds per connection inside ENet.
inline constexpr std::size_t kMaximumPacketBytes = 65'536;
inline constexpr std::size_t kMaximumWaitingBytes = 1'048'576;

// An ENet host on a bound IPv4 UDP socket that has no role yet.
class EnetSocket {
 public:
  EnetSocket();
  EnetSocket(EnetSocket&&) noexcept;
  EnetSocket& operator=(EnetSocket&&) noexcept;
  ~EnetSocket();

  // Binds to `local` with room for `peer_limit` connections; the error text is the system's.
  [[nodiscard]] static std::expected<EnetSocket, net::TransportError> open(
      const platform::SocketAddress& local, std::size_t peer_limit);

  [[nodiscard]] platform::NativeSocket native_socket() const noexcept;
  [[nodiscard]] std::optional<platform::SocketAddress> local_address() const;

  struct Host;

 private:
  friend struct EnetSocketAccess;
  std::unique_ptr<Host> host_;
};

// The host's connection limit: two per joiner and two more.
[[nodiscard]] std::size_t host_peer_limit(const net::TransportConfig& config) noexcept;

class EnetTransport final : public net::Transport {
 public:
  ~EnetTransport() override;

  [[nodiscard]] std::optional<net::PeerId> local_peer() const override;
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId peer) const override;
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId> target,
                                                              std::uint8_t lane, base::Bytes bytes) override;
  using Transport::poll;
  [[nodiscard]] std::expected<void, net::TransportError> poll(std::vector<net::TransportEvent>& events,
                                                              std::size_t max_events) override;
  void disconnect(std::optional<net::PeerId> peer) override;

  // The UDP socket under ENet, for datagrams that are not ENet traffic (registrar, punch).
  [[nodiscard]] platform::NativeSocket native_socket() const noexcept;
  [[nodiscard]] platform::SocketAddress local_address() const noexcept;
  // A client's resume token once admitted.
  [[nodiscard]] std::optional<ResumeToken> resume_token() const;
  // Puts events back in front of the event queue, in their order, for the next `poll`.
  void requeue_front(std::vector<net::TransportEvent> events);

  struct State;

 private:
  friend std::expected<std::unique_ptr<EnetTransport>, net::TransportError> build_host_transport(
      EnetSocket, const net::TransportConfig&, const platform::MonotonicClock*);
  friend std::expected<std::unique_ptr<EnetTransport>, net::TransportError> connect_enet_client(
      EnetSocket, const platform::SocketAddress&, const std::optional<ResumeToken>&,
      const net::TransportConfig&, const platform::MonotonicClock*);
  explicit EnetTransport(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The clock argument is the transport's time source (the steady clock when none is given); it must
// outlive the transport.

// Binds a UDP socket to `local` and hosts on it.
[[nodiscard]] std::expected<std::unique_ptr<EnetTransport>, net::TransportError> host_on_udp(
    const platform::SocketAddress& local, const net::TransportConfig& config,
    const platform::MonotonicClock* clock = nullptr);
// Hosts on an opened socket (the relay host's registered one); the joiner limit must be 1 to 7.
[[nodiscard]] std::expected<std::unique_ptr<EnetTransport>, net::TransportError> build_host_transport(
    EnetSocket socket, const net::TransportConfig& config, const platform::MonotonicClock* clock = nullptr);
// Binds a UDP socket to the unspecified address with port 0 and joins the host.
[[nodiscard]] std::expected<std::unique_ptr<EnetTransport>, net::TransportError> connect_direct(
    const platform::SocketAddress& host, const std::optional<ResumeToken>& resume,
    const net::TransportConfig& config, const platform::MonotonicClock* clock = nullptr);
// Joins the host from an opened socket: the connect request leaves at once.
[[nodiscard]] std::expected<std::unique_ptr<EnetTransport>, net::TransportError> connect_enet_client(
    EnetSocket socket, const platform::SocketAddress& host, const std::optional<ResumeToken>& resume,
    const net::TransportConfig& config, const platform::MonotonicClock* clock = nullptr);

}  // namespace zk::enet_transport
