// Opening the transport of a network game: the host's (directly on its port, or on a relay
// registration with its invite code) and the joiner's (by a typed join address), the relay contact
// job that registers with a relay server on a worker and answers through a one-message channel, and
// the connecting status text.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zk/net/transport.h"
#include "zk/platform/net_socket.h"
#include "zk/platform/one_message_channel.h"
#include "zk/relay_client/relay_client.h"

namespace zk::platform {
class WorkerGroup;
}

namespace zk::network_transport {

// The settings of every host transport.
[[nodiscard]] net::TransportConfig host_transport_config();

struct OpenedHost {
  std::unique_ptr<net::Transport> transport;
  std::optional<std::string> invite_code;  // through a relay
  // The port the host listens on: the asked one, or the one the system chose for port 0.
  std::uint16_t port = 0;
};

// Every local IPv4 address: where a directly hosted game listens unless told otherwise.
[[nodiscard]] platform::IpAddress every_local_address() noexcept;

// Without a registration: the ENet host on `bind_address`:port. With one: the host role on the
// registration's socket, kept beside its relay connection, and the relay invite code; the bind
// address is not used then.
[[nodiscard]] std::expected<OpenedHost, net::TransportError> open_host_transport(
    std::uint16_t port, std::optional<relay_client::RelayRegistration> registration,
    const platform::IpAddress& bind_address = every_local_address());

// The host role on a relay registration's socket; a failure drops the registration.
[[nodiscard]] std::expected<std::unique_ptr<relay_client::RelayTransport>, net::TransportError>
bind_relay_host(relay_client::RelayRegistration registration);

// A joining transport for the typed address, with a handshake time of 10 s. The registrar's port is
// the relay service's fixed one everywhere but against a stand-in relay.
[[nodiscard]] std::expected<std::unique_ptr<net::Transport>, net::TransportError> open_join_transport(
    std::string_view address, std::uint16_t registrar_port = relay_client::kRegistrarPort);

// "noray://" HOST ":" PORT "/" OID; an IPv6 host is written between square brackets.
[[nodiscard]] std::string relay_invite_code(const relay_client::RelayRegistration& registration);

// The relay contact job's answer: the registration, or the sentence to show.
using RelayContactAnswer = std::variant<relay_client::RelayRegistration, std::string>;

// The body of the relay contact worker: registers with the relay server of the typed setting and
// sends the outcome; when nobody takes it, the registration is dropped and its sockets closed.
void relay_contact_job(std::string server_text, platform::MessageSender<RelayContactAnswer> reply,
                       std::uint16_t registrar_port = relay_client::kRegistrarPort);
// Starts the job on the worker "zk-relay-contact", one of `workers` when given; the error is the
// system's text for a worker that could not start.
[[nodiscard]] std::expected<platform::MessageReceiver<RelayContactAnswer>, std::string> start_relay_contact(
    std::string server_text, std::uint16_t registrar_port = relay_client::kRegistrarPort,
    platform::WorkerGroup* workers = nullptr);

// "Connecting to the host… 1:02:05".
[[nodiscard]] std::string connecting_status_text(std::uint64_t elapsed_seconds);

}  // namespace zk::network_transport
