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
#include <utility>

#include "zk/platform/net_socket.h"

namespace zk::net_testkit {

// A port on 127.0.0.1 held for the holder's lifetime, for UDP and TCP alike: a UDP socket and a TCP
// socket that never listens are bound to it without address reuse, so no other socket, of this
// program or of another on the machine, can bind it. Nothing but the holder hears a datagram sent
// there, a TCP connection to it is refused at once, and nothing ever answers from it. What arrives
// is never read.
class HeldLoopbackPort {
 public:
  // Port 0: one the system chooses (what every test uses); another port is held only if it is free.
  [[nodiscard]] static std::expected<HeldLoopbackPort, std::string> open(std::uint16_t port = 0);

  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }
  [[nodiscard]] platform::SocketAddress address() const noexcept;
  // "127.0.0.1:<port>", as an address field of the program takes it.
  [[nodiscard]] std::string text() const;

 private:
  // A TCP socket bound to a port and never listening, closed with its holder.
  class TcpHold {
   public:
    TcpHold() = default;
    explicit TcpHold(platform::NativeSocket handle) noexcept : handle_(handle) {}
    TcpHold(TcpHold&& other) noexcept : handle_(std::exchange(other.handle_, platform::kNoSocket)) {}
    TcpHold& operator=(TcpHold&& other) noexcept;
    TcpHold(const TcpHold&) = delete;
    TcpHold& operator=(const TcpHold&) = delete;
    ~TcpHold();

   private:
    platform::NativeSocket handle_ = platform::kNoSocket;
  };

  HeldLoopbackPort(platform::UdpSocket socket, TcpHold tcp, std::uint16_t port) noexcept
      : socket_(std::move(socket)), tcp_(std::move(tcp)), port_(port) {}

  platform::UdpSocket socket_;
  TcpHold tcp_;
  std::uint16_t port_ = 0;
};

// A UDP port on 127.0.0.1 that the system chose and that was free a moment ago (bound, read back and
// let go), for a socket that the code under test binds itself.
[[nodiscard]] std::expected<std::uint16_t, std::string> free_loopback_port();

}  // namespace zk::net_testkit
