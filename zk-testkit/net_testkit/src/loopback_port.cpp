// The ports are bound on 127.0.0.1 alone; the error texts name the address and the system's reason.
#include "zk/net_testkit/loopback_port.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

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

void close_native(platform::NativeSocket handle) noexcept {
  if (handle == platform::kNoSocket) return;
#ifdef _WIN32
  closesocket(static_cast<SOCKET>(handle));
#else
  ::close(handle);
#endif
}

[[nodiscard]] std::string last_socket_reason() {
#ifdef _WIN32
  return fmt::format("Winsock error {}", WSAGetLastError());
#else
  return std::strerror(errno);
#endif
}

// Whether the bind failed only because another socket already has the port.
[[nodiscard]] bool port_was_taken() noexcept {
#ifdef _WIN32
  return WSAGetLastError() == WSAEADDRINUSE;
#else
  return errno == EADDRINUSE;
#endif
}

struct TcpBind {
  platform::NativeSocket handle = platform::kNoSocket;
  bool taken = false;  // the port is another socket's
  std::string reason;
};

// A TCP socket bound to 127.0.0.1:`port` without address reuse and without listening.
[[nodiscard]] TcpBind bind_tcp_without_listening(std::uint16_t port) {
  const auto handle = static_cast<platform::NativeSocket>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (handle == platform::kNoSocket) return {.reason = last_socket_reason()};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    TcpBind failed{.taken = port_was_taken(), .reason = last_socket_reason()};
    close_native(handle);
    return failed;
  }
  return {.handle = handle};
}

// A system-chosen UDP port may be a TCP socket's already: the choice is made again, a bounded
// number of times.
constexpr int kPortChoices = 32;

}  // namespace

HeldLoopbackPort::TcpHold& HeldLoopbackPort::TcpHold::operator=(TcpHold&& other) noexcept {
  if (this != &other) {
    close_native(handle_);
    handle_ = std::exchange(other.handle_, platform::kNoSocket);
  }
  return *this;
}

HeldLoopbackPort::TcpHold::~TcpHold() {
  close_native(handle_);
}

std::expected<HeldLoopbackPort, std::string> HeldLoopbackPort::open(std::uint16_t port) {
  std::string reason;
  for (int choice = 0; choice < (port == 0 ? kPortChoices : 1); ++choice) {
    auto bound = bind_loopback(port);
    if (!bound) return std::unexpected(std::move(bound.error()));
    TcpBind tcp = bind_tcp_without_listening(bound->second);
    if (tcp.handle != platform::kNoSocket)
      return HeldLoopbackPort(std::move(bound->first), TcpHold(tcp.handle), bound->second);
    reason = refusal(bound->second, "TCP: " + tcp.reason);
    if (!tcp.taken) break;
  }
  return std::unexpected(std::move(reason));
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
