// The ports are bound on 127.0.0.1 alone; the error texts name the address and the system's reason.
#include "zk/net_testkit/loopback_port.h"

#include <fmt/format.h>

#include <utility>

namespace zk::net_testkit {

namespace {

[[nodiscard]] platform::SocketAddress loopback(std::uint16_t port) noexcept {
  return platform::SocketAddress{platform::IpAddress::loopback_v4(), port};
}

[[nodiscard]] std::string refusal(std::uint16_t port, const std::string& reason) {
  return fmt::format("no loopback port for the test: 127.0.0.1:{}: {}", port, reason);
}

// A socket bound without reuse on 127.0.0.1 and the port it got.
[[nodiscard]] std::expected<std::pair<platform::UdpSocket, std::uint16_t>, std::string> bind_loopback(
    std::uint16_t port) {
  auto socket = platform::UdpSocket::bind(loopback(port));
  if (!socket) return std::unexpected(refusal(port, socket.error().text));
  const auto local = socket->local_address();
  if (!local) return std::unexpected(refusal(port, local.error().text));
  if (local->port == 0 || local->ip != platform::IpAddress::loopback_v4())
    return std::unexpected(
        refusal(port, "the socket is bound elsewhere: " + platform::socket_address_text(*local)));
  return std::pair{std::move(*socket), local->port};
}

}  // namespace

std::expected<HeldLoopbackPort, std::string> HeldLoopbackPort::open(std::uint16_t port) {
  auto bound = bind_loopback(port);
  if (!bound) return std::unexpected(std::move(bound.error()));
  return HeldLoopbackPort(std::move(bound->first), bound->second);
}

platform::SocketAddress HeldLoopbackPort::address() const noexcept {
  return loopback(port_);
}

std::string HeldLoopbackPort::text() const {
  return fmt::format("127.0.0.1:{}", port_);
}

std::expected<std::uint16_t, std::string> free_loopback_port() {
  auto bound = bind_loopback(0);
  if (!bound) return std::unexpected(std::move(bound.error()));
  return bound->second;
}

}  // namespace zk::net_testkit
