// The opening operations of the shared transport and the relay contact job.
#include "zk/network_transport/endpoint.h"

#include <fmt/core.h>

#include <utility>

#include "zk/platform/thread.h"

namespace zk::network_transport {

using namespace std::chrono_literals;

// Direct and relay hosts both take their configuration from here, so a change to a limit reaches
// both kinds at once.
net::TransportConfig host_transport_config() {
  return net::TransportConfig{};
}

// The registration is taken by value and used up either way. The host is built on its already open
// socket first; if that fails, the relay connection and oid are destroyed on return.
std::expected<std::unique_ptr<relay_client::RelayTransport>, net::TransportError> bind_relay_host(
    relay_client::RelayRegistration registration) {
  auto host = enet_transport::build_host_transport(std::move(registration.socket), host_transport_config());
  if (!host) return std::unexpected(host.error());
  return std::make_unique<relay_client::RelayTransport>(std::move(*host), std::move(registration.connection),
                                                        std::move(registration.oid));
}

platform::IpAddress every_local_address() noexcept {
  return platform::IpAddress::unspecified(platform::IpAddress::Family::V4);
}

// Without a registration this binds a UDP socket to bind_address and port. With one, the socket
// already exists, so bind_address goes unused and port is handed back as it came.
std::expected<OpenedHost, net::TransportError> open_host_transport(
    std::uint16_t port, std::optional<relay_client::RelayRegistration> registration,
    const platform::IpAddress& bind_address) {
  if (!registration) {
    auto host =
        enet_transport::host_on_udp(platform::SocketAddress{bind_address, port}, host_transport_config());
    if (!host) return std::unexpected(host.error());
    // The port is read back from the open transport because a caller may pass 0, which lets the
    // system choose one.
    const std::uint16_t bound = (*host)->local_address().port;
    return OpenedHost{std::move(*host), std::nullopt, bound};
  }
  // The invite code must be made before the registration is moved into bind_relay_host, since it
  // reads the server and oid out of it.
  std::string code = relay_invite_code(*registration);
  const std::uint16_t bound = port;
  auto relay = bind_relay_host(std::move(*registration));
  if (!relay) return std::unexpected(relay.error());
  return OpenedHost{std::move(*relay), std::move(code), bound};
}

std::expected<std::unique_ptr<net::Transport>, net::TransportError> open_join_transport(
    std::string_view address, std::uint16_t registrar_port) {
  auto joiner = relay_client::open_transport(address, 10s, registrar_port);
  if (!joiner) return std::unexpected(joiner.error());
  return std::unique_ptr<net::Transport>(std::move(*joiner));
}

std::string relay_invite_code(const relay_client::RelayRegistration& registration) {
  const relay_client::RelayServer& server = registration.connection.server;
  const bool ipv6 = server.host.find(':') != std::string::npos;
  return fmt::format("noray://{}{}{}:{}/{}", ipv6 ? "[" : "", server.host, ipv6 ? "]" : "", server.tcp_port,
                     registration.oid);
}

// Sends exactly one answer on either path: index 0 carries the registration, index 1 a text for
// the player.
void relay_contact_job(std::string server_text, platform::MessageSender<RelayContactAnswer> reply,
                       std::uint16_t registrar_port) {
  auto registration = relay_client::host_through_relay(server_text, registrar_port);
  if (registration) {
    // A receiver that is gone drops the registration with the message, closing its sockets.
    (void)reply.send(RelayContactAnswer{std::in_place_index<0>, std::move(*registration)});
    return;
  }
  (void)reply.send(RelayContactAnswer{std::in_place_index<1>,
                                      fmt::format("The relay server {} is not answering ({}). Try again "
                                                  "later, or choose another relay under Servers.",
                                                  server_text, registration.error().message())});
}

std::expected<platform::MessageReceiver<RelayContactAnswer>, std::string> start_relay_contact(
    std::string server_text, std::uint16_t registrar_port, platform::WorkerGroup* workers) {
  auto [sender, receiver] = platform::one_message_channel<RelayContactAnswer>();
  // Copying the closure copies only this pointer, not the sender. The job moves the sender out
  // when it runs, so the closure can run only once.
  auto shared_sender = std::make_shared<platform::MessageSender<RelayContactAnswer>>(std::move(sender));
  auto run = [text = std::move(server_text), shared_sender, registrar_port]() mutable {
    relay_contact_job(std::move(text), std::move(*shared_sender), registrar_port);
  };
  auto started = workers != nullptr ? workers->start("zk-relay-contact", std::move(run))
                                    : platform::start_detached_thread("zk-relay-contact", std::move(run));
  if (!started) return std::unexpected(started.error());
  // The explicit move is needed because receiver is a structured binding, which a return statement
  // does not move by itself.
  return std::move(receiver);
}

// Hours are neither padded nor wrapped. For 3725 seconds: 3725 / 3600 = 1, 62 % 60 = 2 and 3725 %
// 60 = 5, shown as 1:02:05.
std::string connecting_status_text(std::uint64_t elapsed_seconds) {
  return fmt::format("Connecting to the host\u2026 {}:{:02}:{:02}", elapsed_seconds / 3600,
                     (elapsed_seconds / 60) % 60, elapsed_seconds % 60);
}

}  // namespace zk::network_transport
