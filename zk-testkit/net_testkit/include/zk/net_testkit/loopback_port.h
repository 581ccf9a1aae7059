// Loopback ports a test chooses for itself, so that what it sends and hears stays between its own
// sockets: a port held for the test's lifetime, which the test sends to where nothing of its own
// should answer (a search of the local network, the players' presence), and a port chosen a moment
// ago for a socket the code under test binds itself. Both are ports the system chose on 127.0.0.1;
// a test that cannot bind one gets the reason and fails, and never falls back to a fixed port or to
// another address.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "zk/platform/net_socket.h"

namespace zk::net_testkit {

// A UDP port on 127.0.0.1 bound without address reuse for the holder's lifetime: no other socket,
// of this program or of another on the machine, can bind it, so nothing but the holder hears what
// is sent there and nothing ever answers from it. What arrives is never read.
class HeldLoopbackPort {
 public:
  // Port 0: one the system chooses (what every test uses); another port is held only if it is free.
  [[nodiscard]] static std::expected<HeldLoopbackPort, std::string> open(std::uint16_t port = 0);

  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }
  [[nodiscard]] platform::SocketAddress address() const noexcept;
  // "127.0.0.1:<port>", as an address field of the program takes it.
  [[nodiscard]] std::string text() const;

 private:
  HeldLoopbackPort(platform::UdpSocket socket, std::uint16_t port) noexcept
      : socket_(std::move(socket)), port_(port) {}

  platform::UdpSocket socket_;
  std::uint16_t port_ = 0;
};

// A UDP port on 127.0.0.1 that the system chose and that was free a moment ago (bound, read back and
// let go), for a socket that the code under test binds itself.
[[nodiscard]] std::expected<std::uint16_t, std::string> free_loopback_port();

}  // namespace zk::net_testkit
