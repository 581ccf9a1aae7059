// The operating system's sockets as the network code uses them: IPv4 and IPv6 addresses with their
// text forms, UDP sockets (bind, broadcast, send and receive with an optional wait, local address),
// TCP streams (connect with a time limit, no send delay, send and receive time limits, non-blocking
// mode) and a TCP listener, host name resolution, and the system's text for an error code. Failures
// are values carrying the system's code and its text; nothing here throws or blocks without a limit
// unless the caller asked for it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::platform {

// The system's handle of an open socket (a SOCKET on Windows).
#if defined(_WIN32)
using NativeSocket = std::uintptr_t;
inline constexpr NativeSocket kNoSocket = ~NativeSocket{0};
#else
using NativeSocket = int;
inline constexpr NativeSocket kNoSocket = -1;
#endif

struct IpAddress {
  enum class Family : std::uint8_t { V4, V6 };

  Family family = Family::V4;
  // IPv4 uses the first four bytes in network order; the rest stay zero.
  std::array<std::uint8_t, 16> bytes{};

  [[nodiscard]] static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) noexcept;
  [[nodiscard]] static IpAddress loopback_v4() noexcept { return v4(127, 0, 0, 1); }
  [[nodiscard]] static IpAddress unspecified(Family family) noexcept;
  [[nodiscard]] bool is_v6() const noexcept { return family == Family::V6; }

  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

struct SocketAddress {
  IpAddress ip;
  std::uint16_t port = 0;

  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

// "192.0.2.7" or "2001:db8::1" (no brackets, no zone).
[[nodiscard]] std::optional<IpAddress> parse_ip_address(std::string_view text);
// "192.0.2.7:27215" or "[2001:db8::1]:27215"; the port is 0 to 65535 in decimal.
[[nodiscard]] std::optional<SocketAddress> parse_socket_address(std::string_view text);
[[nodiscard]] std::string ip_address_text(const IpAddress& ip);
// The form `parse_socket_address` reads.
[[nodiscard]] std::string socket_address_text(const SocketAddress& address);

// A failed socket call: the system's error code (errno, or the Winsock code on Windows) and its text.
struct SocketError {
  int code = 0;
  std::string text;

  [[nodiscard]] bool would_block() const noexcept;
  [[nodiscard]] bool timed_out() const noexcept;
  [[nodiscard]] bool connection_reset() const noexcept;
  // Another socket on this computer already holds the address (EADDRINUSE, WSAEADDRINUSE).
  [[nodiscard]] bool address_in_use() const noexcept;
  // The error of the last failed system call on this thread.
  [[nodiscard]] static SocketError last();
  [[nodiscard]] static SocketError of_code(int code);
};

// The system's text for an error code ("Connection refused").
[[nodiscard]] std::string system_error_text(int code);
// The system's codes of two conditions that callers name themselves, for `system_error_text` and to
// compare with a `SocketError`'s code: a connection the other side refused (ECONNREFUSED, or
// WSAECONNREFUSED on Windows) and bytes that are not valid text (EILSEQ, or
// ERROR_NO_UNICODE_TRANSLATION on Windows).
[[nodiscard]] int connection_refused_code() noexcept;
[[nodiscard]] int invalid_text_code() noexcept;

// Waits up to `wait` until a datagram or a connection waits on any of `sockets`: true when one does,
// false when the wait ran out or a signal ended it early (the caller looks again either way).
[[nodiscard]] std::expected<bool, SocketError> wait_until_readable(std::span<const NativeSocket> sockets,
                                                                   std::chrono::milliseconds wait);

// The addresses of a host name or address text for a port, in the resolver's order; the error is
// the resolver's text.
[[nodiscard]] std::expected<std::vector<SocketAddress>, std::string> resolve_host(std::string_view host,
                                                                                  std::uint16_t port);

// A datagram received: its length and where it came from.
struct Datagram {
  std::size_t size = 0;
  SocketAddress from;
};

class UdpSocket {
 public:
  UdpSocket() = default;
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  // A socket of the address's family bound to it (port 0: a port the system chooses).
  [[nodiscard]] static std::expected<UdpSocket, SocketError> bind(const SocketAddress& address);
  // The same, with address reuse: other programs on this computer that bind the same address with
  // reuse as well share its port, and each of them receives the broadcasts sent to it. A socket
  // bound without reuse still keeps the port to itself.
  [[nodiscard]] static std::expected<UdpSocket, SocketError> bind_shared(const SocketAddress& address);
  // Works on a socket another owner keeps open (and closes); this object never closes it.
  [[nodiscard]] static UdpSocket borrow(NativeSocket handle) noexcept;

  [[nodiscard]] bool is_open() const noexcept { return handle_ != kNoSocket; }
  [[nodiscard]] NativeSocket native() const noexcept { return handle_; }
  [[nodiscard]] std::expected<SocketAddress, SocketError> local_address() const;
  [[nodiscard]] std::expected<void, SocketError> set_broadcast(bool on);
  [[nodiscard]] std::expected<void, SocketError> set_non_blocking(bool on);
  // How long `receive_from` waits for a datagram; none: it does not wait beyond the socket's own
  // blocking mode. The wait works on non-blocking sockets too.
  [[nodiscard]] std::expected<void, SocketError> set_receive_timeout(
      std::optional<std::chrono::milliseconds> timeout);

  // Sends one datagram; the result is the number of bytes the system took.
  [[nodiscard]] std::expected<std::size_t, SocketError> send_to(const SocketAddress& to, base::Bytes bytes);
  // Receives one datagram into `buffer` (a longer one is cut). A wait that ran out is a
  // `timed_out` error.
  [[nodiscard]] std::expected<Datagram, SocketError> receive_from(base::MutableBytes buffer);
  // Receives, without waiting, up to `out.size()` datagrams already waiting: datagram i goes into
  // `storage` at i * `datagram_bytes` (a longer one is cut) and is described by `out[i]`. The number
  // received; a `would_block` error when none was waiting. One system call for the whole batch.
  [[nodiscard]] std::expected<std::size_t, SocketError> receive_waiting(base::MutableBytes storage,
                                                                        std::size_t datagram_bytes,
                                                                        std::span<Datagram> out);

  void close() noexcept;

 private:
  NativeSocket handle_ = kNoSocket;
  bool owned_ = false;
  std::optional<std::chrono::milliseconds> receive_timeout_;
};

class TcpStream {
 public:
  TcpStream() = default;
  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;
  ~TcpStream();

  // Connects within `timeout`; a connection not made in time is a `timed_out` error.
  [[nodiscard]] static std::expected<TcpStream, SocketError> connect(const SocketAddress& to,
                                                                     std::chrono::milliseconds timeout);
  [[nodiscard]] static TcpStream adopt(NativeSocket handle) noexcept;

  [[nodiscard]] bool is_open() const noexcept { return handle_ != kNoSocket; }
  [[nodiscard]] std::expected<void, SocketError> set_no_delay(bool on);
  [[nodiscard]] std::expected<void, SocketError> set_non_blocking(bool on);
  [[nodiscard]] std::expected<void, SocketError> set_send_timeout(
      std::optional<std::chrono::milliseconds> timeout);
  [[nodiscard]] std::expected<void, SocketError> set_receive_timeout(
      std::optional<std::chrono::milliseconds> timeout);
  [[nodiscard]] std::expected<SocketAddress, SocketError> peer_address() const;

  // The bytes the system took (0 only for an empty `bytes`).
  [[nodiscard]] std::expected<std::size_t, SocketError> send(base::Bytes bytes);
  // The bytes received; 0 means the other side shut the connection down.
  [[nodiscard]] std::expected<std::size_t, SocketError> receive(base::MutableBytes buffer);

  void close() noexcept;

 private:
  NativeSocket handle_ = kNoSocket;
};

class TcpListener {
 public:
  TcpListener() = default;
  TcpListener(TcpListener&& other) noexcept;
  TcpListener& operator=(TcpListener&& other) noexcept;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;
  ~TcpListener();

  [[nodiscard]] static std::expected<TcpListener, SocketError> bind(const SocketAddress& address);
  [[nodiscard]] std::expected<SocketAddress, SocketError> local_address() const;
  // A waiting connection within `wait` (zero: only one already waiting); a `timed_out` error when
  // none came.
  [[nodiscard]] std::expected<TcpStream, SocketError> accept(std::chrono::milliseconds wait);

  void close() noexcept;

 private:
  NativeSocket handle_ = kNoSocket;
};

}  // namespace zk::platform
