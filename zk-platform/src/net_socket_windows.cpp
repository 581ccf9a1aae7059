// The sockets over Winsock: the same calls as the BSD sockets where Winsock has them, select for the
// bounded waits (it reports a failed connection, which WSAPoll does not on every version), and the
// system's text through FormatMessageW. Winsock is started once, on first use. Sockets are never
// inherited by started programs, and a datagram socket does not report an earlier datagram's
// "port unreachable" as a reset, as POSIX systems do not on an unconnected socket.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <mswsock.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

#include "zk/platform/net_route.h"
#include "zk/platform/net_socket.h"

namespace zk::platform {
namespace {

void ensure_winsock() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

// A new socket that started programs do not inherit, non-blocking when asked.
NativeSocket open_socket(int family, int type, int protocol, bool non_blocking) {
  ensure_winsock();
  const SOCKET handle = WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (handle == INVALID_SOCKET) return kNoSocket;
  if (non_blocking) {
    u_long on = 1;
    ioctlsocket(handle, FIONBIO, &on);
  }
  return static_cast<NativeSocket>(handle);
}

SOCKET win_socket(NativeSocket handle) noexcept {
  return static_cast<SOCKET>(handle);
}

socklen_t to_native(const SocketAddress& address, sockaddr_storage& out) {
  std::memset(&out, 0, sizeof out);
  if (address.ip.is_v6()) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(address.port);
    std::memcpy(&v6->sin6_addr, address.ip.bytes.data(), 16);
    return sizeof(sockaddr_in6);
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
  v4->sin_family = AF_INET;
  v4->sin_port = htons(address.port);
  std::memcpy(&v4->sin_addr, address.ip.bytes.data(), 4);
  return sizeof(sockaddr_in);
}

SocketAddress from_native(const sockaddr_storage& in) {
  SocketAddress address;
  if (in.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&in);
    address.ip.family = IpAddress::Family::V6;
    std::memcpy(address.ip.bytes.data(), &v6->sin6_addr, 16);
    address.port = ntohs(v6->sin6_port);
  } else {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&in);
    std::memcpy(address.ip.bytes.data(), &v4->sin_addr, 4);
    address.port = ntohs(v4->sin_port);
  }
  return address;
}

int family_of(const SocketAddress& address) {
  return address.ip.is_v6() ? AF_INET6 : AF_INET;
}

std::expected<void, SocketError> set_flag(NativeSocket handle, int level, int name, int value) {
  if (::setsockopt(win_socket(handle), level, name, reinterpret_cast<const char*>(&value), sizeof value) != 0)
    return std::unexpected(SocketError::last());
  return {};
}

std::expected<void, SocketError> set_time_option(NativeSocket handle, int name,
                                                 std::optional<std::chrono::milliseconds> timeout) {
  DWORD value = 0;
  if (timeout) value = static_cast<DWORD>(timeout->count() <= 0 ? 1 : timeout->count());
  if (::setsockopt(win_socket(handle), SOL_SOCKET, name, reinterpret_cast<const char*>(&value), sizeof value) != 0)
    return std::unexpected(SocketError::last());
  return {};
}

std::expected<void, SocketError> set_blocking_mode(NativeSocket handle, bool non_blocking) {
  u_long mode = non_blocking ? 1 : 0;
  if (ioctlsocket(win_socket(handle), FIONBIO, &mode) != 0) return std::unexpected(SocketError::last());
  return {};
}

enum class Readiness : std::uint8_t { Readable, Writable };

// Waits up to `wait` for the socket to be readable, or writable (a finished or failed connection):
// true when ready, false when the wait ran out.
std::expected<bool, SocketError> wait_for(NativeSocket handle, Readiness readiness, std::chrono::milliseconds wait) {
  fd_set ready_set;
  fd_set failed_set;
  FD_ZERO(&ready_set);
  FD_ZERO(&failed_set);
  FD_SET(win_socket(handle), &ready_set);
  FD_SET(win_socket(handle), &failed_set);
  const auto millis = std::max<std::int64_t>(wait.count(), 0);
  timeval limit{static_cast<long>(millis / 1000), static_cast<long>((millis % 1000) * 1000)};
  const bool readable = readiness == Readiness::Readable;
  const int ready = ::select(0, readable ? &ready_set : nullptr, readable ? nullptr : &ready_set, &failed_set, &limit);
  if (ready == SOCKET_ERROR) return std::unexpected(SocketError::last());
  return ready > 0;
}

std::expected<SocketAddress, SocketError> local_of(NativeSocket handle) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(win_socket(handle), reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return std::unexpected(SocketError::last());
  return from_native(storage);
}

// One datagram from a socket that has one waiting; a longer one is cut, as on POSIX systems.
std::expected<Datagram, SocketError> receive_one(NativeSocket handle, base::MutableBytes buffer) {
  sockaddr_storage storage{};
  int length = sizeof storage;
  const int received = ::recvfrom(win_socket(handle), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()),
                                  0, reinterpret_cast<sockaddr*>(&storage), &length);
  if (received == SOCKET_ERROR) {
    if (WSAGetLastError() == WSAEMSGSIZE) return Datagram{buffer.size(), from_native(storage)};
    return std::unexpected(SocketError::last());
  }
  return Datagram{static_cast<std::size_t>(received), from_native(storage)};
}

void close_handle(NativeSocket& handle) noexcept {
  if (handle != kNoSocket) ::closesocket(win_socket(handle));
  handle = kNoSocket;
}

}  // namespace

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) noexcept {
  IpAddress ip;
  ip.bytes[0] = a;
  ip.bytes[1] = b;
  ip.bytes[2] = c;
  ip.bytes[3] = d;
  return ip;
}

IpAddress IpAddress::unspecified(Family family) noexcept {
  IpAddress ip;
  ip.family = family;
  return ip;
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  if (text.empty() || text.size() > 45) return std::nullopt;
  ensure_winsock();
  const std::string copy(text);
  IpAddress ip;
  if (::inet_pton(AF_INET, copy.c_str(), ip.bytes.data()) == 1) return ip;
  ip.family = IpAddress::Family::V6;
  if (::inet_pton(AF_INET6, copy.c_str(), ip.bytes.data()) == 1) return ip;
  return std::nullopt;
}

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    const std::optional<IpAddress> ip = parse_ip_address(host);
    if (!ip || !ip->is_v6()) return std::nullopt;
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;
  }
  const std::optional<IpAddress> ip = parse_ip_address(host);
  if (!ip || port.empty()) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (error != std::errc{} || end != port.data() + port.size() || value > 65535) return std::nullopt;
  return SocketAddress{*ip, static_cast<std::uint16_t>(value)};
}

std::string ip_address_text(const IpAddress& ip) {
  ensure_winsock();
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(ip.is_v6() ? AF_INET6 : AF_INET, ip.bytes.data(), text, sizeof text);
  return text;
}

std::string socket_address_text(const SocketAddress& address) {
  if (address.ip.is_v6()) return "[" + ip_address_text(address.ip) + "]:" + std::to_string(address.port);
  return ip_address_text(address.ip) + ":" + std::to_string(address.port);
}

bool SocketError::would_block() const noexcept {
  return code == WSAEWOULDBLOCK;
}
bool SocketError::timed_out() const noexcept {
  return code == WSAETIMEDOUT;
}
bool SocketError::connection_reset() const noexcept {
  return code == WSAECONNRESET || code == WSAECONNREFUSED;
}
bool SocketError::address_in_use() const noexcept {
  return code == WSAEADDRINUSE;
}
SocketError SocketError::last() {
  return of_code(WSAGetLastError());
}
SocketError SocketError::of_code(int code) {
  return SocketError{code, system_error_text(code)};
}

std::string system_error_text(int code) {
  std::array<wchar_t, 512> buffer{};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), 0, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
  // The system's sentence without its full stop and line end, as the POSIX texts read.
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' || buffer[length - 1] == L' ' ||
                        buffer[length - 1] == L'.')) {
    --length;
  }
  if (length == 0) return "error " + std::to_string(code);
  const int size = static_cast<int>(length);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buffer.data(), size, text.data(), bytes, nullptr, nullptr);
  return text;
}

int connection_refused_code() noexcept {
  return WSAECONNREFUSED;
}

int invalid_text_code() noexcept {
  return ERROR_NO_UNICODE_TRANSLATION;
}

std::expected<bool, SocketError> wait_until_readable(std::span<const NativeSocket> sockets,
                                                     std::chrono::milliseconds wait) {
  ensure_winsock();
  std::vector<WSAPOLLFD> entries;
  entries.reserve(sockets.size());
  for (const NativeSocket handle : sockets) entries.push_back(WSAPOLLFD{win_socket(handle), POLLRDNORM, 0});
  const int ready = ::WSAPoll(entries.data(), static_cast<ULONG>(entries.size()),
                              static_cast<INT>(std::clamp<std::int64_t>(wait.count(), 0, INT_MAX)));
  if (ready == SOCKET_ERROR) return std::unexpected(SocketError::last());
  return ready > 0;
}

std::expected<std::vector<SocketAddress>, std::string> resolve_host(std::string_view host,
                                                                    std::uint16_t port) {
  ensure_winsock();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string name(host);
  const std::string service = std::to_string(port);
  const int status = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
  if (status != 0) return std::unexpected(system_error_text(status));
  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, entry->ai_addr, entry->ai_addrlen);
    addresses.push_back(from_native(storage));
  }
  ::freeaddrinfo(found);
  return addresses;
}

// UDP.

UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoSocket)),
      owned_(other.owned_),
      receive_timeout_(other.receive_timeout_) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kNoSocket);
    owned_ = other.owned_;
    receive_timeout_ = other.receive_timeout_;
  }
  return *this;
}

UdpSocket::~UdpSocket() {
  close();
}

namespace {

std::expected<void, SocketError> bind_udp(const SocketAddress& address, bool shared, NativeSocket& handle) {
  handle = open_socket(family_of(address), SOCK_DGRAM, IPPROTO_UDP, false);
  if (handle == kNoSocket) return std::unexpected(SocketError::last());
  BOOL report_unreachable = FALSE;
  DWORD returned = 0;
  (void)WSAIoctl(win_socket(handle), SIO_UDP_CONNRESET, &report_unreachable, sizeof report_unreachable,
                 nullptr, 0, &returned, nullptr, nullptr);
  if (address.ip.is_v6()) (void)set_flag(handle, IPPROTO_IPV6, IPV6_V6ONLY, 1);
  // Windows shares a datagram port, broadcasts included, between sockets that ask for SO_REUSEADDR.
  // A socket that holds the port with SO_EXCLUSIVEADDRUSE keeps it to itself.
  if (shared)
    if (auto set = set_flag(handle, SOL_SOCKET, SO_REUSEADDR, 1); !set) return std::unexpected(set.error());
  sockaddr_storage storage{};
  const socklen_t length = to_native(address, storage);
  if (::bind(win_socket(handle), reinterpret_cast<const sockaddr*>(&storage), length) != 0)
    return std::unexpected(SocketError::last());
  return {};
}

}  // namespace

std::expected<UdpSocket, SocketError> UdpSocket::bind(const SocketAddress& address) {
  UdpSocket socket;
  socket.owned_ = true;
  if (auto bound = bind_udp(address, false, socket.handle_); !bound) return std::unexpected(bound.error());
  return socket;
}

std::expected<UdpSocket, SocketError> UdpSocket::bind_shared(const SocketAddress& address) {
  UdpSocket socket;
  socket.owned_ = true;
  if (auto bound = bind_udp(address, true, socket.handle_); !bound) return std::unexpected(bound.error());
  return socket;
}

UdpSocket UdpSocket::borrow(NativeSocket handle) noexcept {
  UdpSocket socket;
  socket.handle_ = handle;
  socket.owned_ = false;
  return socket;
}

std::expected<SocketAddress, SocketError> UdpSocket::local_address() const {
  return local_of(handle_);
}

std::expected<void, SocketError> UdpSocket::set_broadcast(bool on) {
  return set_flag(handle_, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

std::expected<void, SocketError> UdpSocket::set_non_blocking(bool on) {
  return set_blocking_mode(handle_, on);
}

std::expected<void, SocketError> UdpSocket::set_receive_timeout(
    std::optional<std::chrono::milliseconds> timeout) {
  if (handle_ == kNoSocket) return std::unexpected(SocketError::of_code(WSAENOTSOCK));
  receive_timeout_ = timeout;
  return {};
}

std::expected<std::size_t, SocketError> UdpSocket::send_to(const SocketAddress& to, base::Bytes bytes) {
  sockaddr_storage storage{};
  const socklen_t length = to_native(to, storage);
  const int sent = ::sendto(win_socket(handle_), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                            0, reinterpret_cast<const sockaddr*>(&storage), length);
  if (sent == SOCKET_ERROR) return std::unexpected(SocketError::last());
  return static_cast<std::size_t>(sent);
}

std::expected<Datagram, SocketError> UdpSocket::receive_from(base::MutableBytes buffer) {
  // Without a wait of its own the receive never blocks, as with MSG_DONTWAIT on POSIX systems.
  const auto ready = wait_for(handle_, Readiness::Readable, receive_timeout_.value_or(std::chrono::milliseconds(0)));
  if (!ready) return std::unexpected(ready.error());
  if (!*ready) return std::unexpected(SocketError::of_code(receive_timeout_ ? WSAETIMEDOUT : WSAEWOULDBLOCK));
  return receive_one(handle_, buffer);
}

std::expected<std::size_t, SocketError> UdpSocket::receive_waiting(base::MutableBytes storage,
                                                                   std::size_t datagram_bytes,
                                                                   std::span<Datagram> out) {
  // Winsock has no batch receive: one call per waiting datagram.
  const std::size_t wanted = datagram_bytes == 0 ? 0 : std::min(out.size(), storage.size() / datagram_bytes);
  std::size_t received = 0;
  while (received < wanted) {
    const auto ready = wait_for(handle_, Readiness::Readable, std::chrono::milliseconds(0));
    if (!ready && received == 0) return std::unexpected(ready.error());
    if (!ready || !*ready) break;
    const auto got = receive_one(handle_, storage.subspan(received * datagram_bytes, datagram_bytes));
    if (!got) {
      if (received > 0) break;
      return std::unexpected(got.error());
    }
    out[received++] = *got;
  }
  if (received == 0 && wanted > 0) return std::unexpected(SocketError::of_code(WSAEWOULDBLOCK));
  return received;
}

void UdpSocket::close() noexcept {
  if (owned_) close_handle(handle_);
  handle_ = kNoSocket;
}

// TCP.

TcpStream::TcpStream(TcpStream&& other) noexcept : handle_(std::exchange(other.handle_, kNoSocket)) {}
TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kNoSocket);
  }
  return *this;
}
TcpStream::~TcpStream() {
  close();
}

std::expected<TcpStream, SocketError> TcpStream::connect(const SocketAddress& to,
                                                         std::chrono::milliseconds timeout) {
  TcpStream stream;
  stream.handle_ = open_socket(family_of(to), SOCK_STREAM, IPPROTO_TCP, true);
  if (stream.handle_ == kNoSocket) return std::unexpected(SocketError::last());
  sockaddr_storage storage{};
  const socklen_t length = to_native(to, storage);
  if (::connect(win_socket(stream.handle_), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return std::unexpected(SocketError::last());
    const auto ready = wait_for(stream.handle_, Readiness::Writable, timeout);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) return std::unexpected(SocketError::of_code(WSAETIMEDOUT));
    int failure = 0;
    int size = sizeof failure;
    if (::getsockopt(win_socket(stream.handle_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &size) != 0)
      return std::unexpected(SocketError::last());
    if (failure != 0) return std::unexpected(SocketError::of_code(failure));
  }
  if (auto blocking = set_blocking_mode(stream.handle_, false); !blocking)
    return std::unexpected(blocking.error());
  return stream;
}

TcpStream TcpStream::adopt(NativeSocket handle) noexcept {
  TcpStream stream;
  stream.handle_ = handle;
  return stream;
}

std::expected<void, SocketError> TcpStream::set_no_delay(bool on) {
  return set_flag(handle_, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}
std::expected<void, SocketError> TcpStream::set_non_blocking(bool on) {
  return set_blocking_mode(handle_, on);
}
std::expected<void, SocketError> TcpStream::set_send_timeout(
    std::optional<std::chrono::milliseconds> timeout) {
  return set_time_option(handle_, SO_SNDTIMEO, timeout);
}
std::expected<void, SocketError> TcpStream::set_receive_timeout(
    std::optional<std::chrono::milliseconds> timeout) {
  return set_time_option(handle_, SO_RCVTIMEO, timeout);
}

std::expected<SocketAddress, SocketError> TcpStream::peer_address() const {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getpeername(win_socket(handle_), reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return std::unexpected(SocketError::last());
  return from_native(storage);
}

std::expected<std::size_t, SocketError> TcpStream::send(base::Bytes bytes) {
  const int sent = ::send(win_socket(handle_), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
  if (sent == SOCKET_ERROR) return std::unexpected(SocketError::last());
  return static_cast<std::size_t>(sent);
}

std::expected<std::size_t, SocketError> TcpStream::receive(base::MutableBytes buffer) {
  const int received = ::recv(win_socket(handle_), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
  if (received == SOCKET_ERROR) return std::unexpected(SocketError::last());
  return static_cast<std::size_t>(received);
}

void TcpStream::close() noexcept {
  close_handle(handle_);
}

TcpListener::TcpListener(TcpListener&& other) noexcept : handle_(std::exchange(other.handle_, kNoSocket)) {}
TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kNoSocket);
  }
  return *this;
}
TcpListener::~TcpListener() {
  close();
}

std::expected<TcpListener, SocketError> TcpListener::bind(const SocketAddress& address) {
  TcpListener listener;
  listener.handle_ = open_socket(family_of(address), SOCK_STREAM, IPPROTO_TCP, true);
  if (listener.handle_ == kNoSocket) return std::unexpected(SocketError::last());
  // Windows' SO_REUSEADDR would let another socket take the same port; the exclusive form is
  // the one that matches POSIX's meaning.
  (void)set_flag(listener.handle_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, 1);
  sockaddr_storage storage{};
  const socklen_t length = to_native(address, storage);
  if (::bind(win_socket(listener.handle_), reinterpret_cast<const sockaddr*>(&storage), length) != 0)
    return std::unexpected(SocketError::last());
  if (::listen(win_socket(listener.handle_), 16) != 0) return std::unexpected(SocketError::last());
  return listener;
}

std::expected<SocketAddress, SocketError> TcpListener::local_address() const {
  return local_of(handle_);
}

std::expected<TcpStream, SocketError> TcpListener::accept(std::chrono::milliseconds wait) {
  const auto ready = wait_for(handle_, Readiness::Readable, wait);
  if (!ready) return std::unexpected(ready.error());
  if (!*ready) return std::unexpected(SocketError::of_code(WSAETIMEDOUT));
  const SOCKET accepted = ::accept(win_socket(handle_), nullptr, nullptr);
  if (accepted == INVALID_SOCKET) return std::unexpected(SocketError::last());
  TcpStream stream = TcpStream::adopt(static_cast<NativeSocket>(accepted));
  // An accepted socket is not inherited by started programs either, and does not block.
  SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
  if (auto mode = stream.set_non_blocking(true); !mode) return std::unexpected(mode.error());
  return stream;
}

void TcpListener::close() noexcept {
  close_handle(handle_);
}

std::expected<SocketAddress, SocketError> datagram_source_towards(const SocketAddress& bound,
                                                                  const SocketAddress& towards) {
  auto socket = UdpSocket::bind(bound);
  if (!socket) return std::unexpected(socket.error());
  sockaddr_storage storage{};
  const socklen_t length = to_native(towards, storage);
  // Connecting a datagram socket only fixes its peer and route; nothing goes on the wire.
  if (::connect(win_socket(socket->native()), reinterpret_cast<const sockaddr*>(&storage), length) != 0)
    return std::unexpected(SocketError::last());
  return socket->local_address();
}

}  // namespace zk::platform
