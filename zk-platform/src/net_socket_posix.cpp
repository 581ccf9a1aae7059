// The sockets over POSIX: BSD sockets, getaddrinfo, poll for the bounded waits.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

#include "zk/platform/net_route.h"
#include "zk/platform/net_socket.h"

namespace zk::platform {
namespace {

// Fills `out` with the system's form of `address` and returns the length bind, connect and sendto
// need, which differs by family. Clearing the whole storage first leaves the fields not written
// below, such as the IPv6 scope id and flow label, at zero. Ports go from host to network byte
// order; the address bytes are already in network order and are copied as they are.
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

// The reverse of `to_native`. The IPv4 branch sets no family because a fresh IpAddress already
// counts as IPv4, and it fills just the first four bytes. An IPv6 scope id is dropped here.
// Callers pass AF_INET or AF_INET6 storage: any family other than AF_INET6 is read as IPv4.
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

// Serves options whose value is a plain int; the timeouts take a timeval and go through
// `set_time_option`.
std::expected<void, SocketError> set_flag(NativeSocket handle, int level, int name, int value) {
  if (::setsockopt(handle, level, name, &value, sizeof value) != 0)
    return std::unexpected(SocketError::last());
  return {};
}

// Sets SO_SNDTIMEO or SO_RCVTIMEO. No timeout leaves the timeval at zero, which the system reads
// as waiting without limit.
std::expected<void, SocketError> set_time_option(NativeSocket handle, int name,
                                                 std::optional<std::chrono::milliseconds> timeout) {
  timeval value{};
  if (timeout) {
    // A zero timeval would switch the timeout off, so a timeout of zero or less becomes 1 ms. For
    // example, 1500 ms gives tv_sec 1 and tv_usec 500000.
    const auto millis = timeout->count() <= 0 ? 1 : timeout->count();
    value.tv_sec = static_cast<time_t>(millis / 1000);
    value.tv_usec = static_cast<suseconds_t>((millis % 1000) * 1000);
  }
  if (::setsockopt(handle, SOL_SOCKET, name, &value, sizeof value) != 0)
    return std::unexpected(SocketError::last());
  return {};
}

// The current flags are read first and only O_NONBLOCK is changed, so the other status flags of
// the descriptor survive.
std::expected<void, SocketError> set_blocking_mode(NativeSocket handle, bool non_blocking) {
  const int flags = ::fcntl(handle, F_GETFL, 0);
  if (flags < 0) return std::unexpected(SocketError::last());
  const int wanted = non_blocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (::fcntl(handle, F_SETFL, wanted) != 0) return std::unexpected(SocketError::last());
  return {};
}

// Waits up to `wait` for `events` on the socket: true when ready, false when the wait ran out.
std::expected<bool, SocketError> wait_for(NativeSocket handle, short events, std::chrono::milliseconds wait) {
  pollfd entry{handle, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
    // A signal that interrupts the poll is not a failure of the socket, so the poll is made again.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::unexpected(SocketError::last());
    // poll also reports errors and hang-ups, whether asked for or not, so true means the next call
    // on the socket has something to tell, which may be an error.
    return ready > 0;
  }
}

std::expected<SocketAddress, SocketError> local_of(NativeSocket handle) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(handle, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return std::unexpected(SocketError::last());
  return from_native(storage);
}

// Resets the caller's handle as it closes it, so a second call does nothing and cannot close a
// descriptor number the system has since given to something else.
void close_handle(NativeSocket& handle) noexcept {
  if (handle != kNoSocket) ::close(handle);
  handle = kNoSocket;
}

}  // namespace

// The family is not set because a default IpAddress is IPv4; `parse_ip_address` and `from_native`
// count on the same default.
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

// Tries IPv4 first, then IPv6, and never asks a name server: a host name gives nullopt.
std::optional<IpAddress> parse_ip_address(std::string_view text) {
  // 45 characters is the longest text of an IPv6 address, the form that ends in a dotted IPv4
  // part, and is one less than INET6_ADDRSTRLEN, which counts the NUL.
  if (text.empty() || text.size() > 45) return std::nullopt;
  // inet_pton needs text that ends in a NUL, which a string_view does not promise.
  const std::string copy(text);
  IpAddress ip;
  if (::inet_pton(AF_INET, copy.c_str(), ip.bytes.data()) == 1) return ip;
  ip.family = IpAddress::Family::V6;
  if (::inet_pton(AF_INET6, copy.c_str(), ip.bytes.data()) == 1) return ip;
  return std::nullopt;
}

// Takes "address:port" for IPv4 and "[address]:port" for IPv6; the port is required. In "[::1]:80"
// the "]:" is found at 4, so the host is the three characters from 1, "::1", and the port starts
// at 6.
std::optional<SocketAddress> parse_socket_address(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    const std::optional<IpAddress> ip = parse_ip_address(host);
    // Brackets are for IPv6 alone, so an IPv4 address inside them is refused.
    if (!ip || !ip->is_v6()) return std::nullopt;
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // An IPv6 address without brackets is refused, as its last group could not be told from a
    // port: "::1:80" splits at the last colon and leaves the host "::1", which still has one.
    if (host.find(':') != std::string_view::npos) return std::nullopt;
  }
  const std::optional<IpAddress> ip = parse_ip_address(host);
  if (!ip || port.empty()) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The number must use up all of the text, so "80x" fails, and so do a sign or a space in front,
  // which from_chars does not take for an unsigned value. 65536 is refused before the cast could
  // wrap it to 0; port 0 is accepted.
  if (error != std::errc{} || end != port.data() + port.size() || value > 65535) return std::nullopt;
  return SocketAddress{*ip, static_cast<std::uint16_t>(value)};
}

std::string ip_address_text(const IpAddress& ip) {
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(ip.is_v6() ? AF_INET6 : AF_INET, ip.bytes.data(), text, sizeof text);
  return text;
}

// Writes the form `parse_socket_address` reads, with brackets around IPv6 so that the port stays
// distinct.
std::string socket_address_text(const SocketAddress& address) {
  if (address.ip.is_v6()) return "[" + ip_address_text(address.ip) + "]:" + std::to_string(address.port);
  return ip_address_text(address.ip) + ":" + std::to_string(address.port);
}

// POSIX lets the two codes differ, so both are compared.
bool SocketError::would_block() const noexcept {
  return code == EAGAIN || code == EWOULDBLOCK;
}
// ETIMEDOUT comes from the system and also from the bounded waits in this code, which build it
// themselves when `wait_for` runs out.
bool SocketError::timed_out() const noexcept {
  return code == ETIMEDOUT;
}
// A refusal counts as a reset too. On a datagram socket, ECONNREFUSED can report that an earlier
// datagram reached a port nobody listens on.
bool SocketError::connection_reset() const noexcept {
  return code == ECONNRESET || code == ECONNREFUSED;
}
bool SocketError::address_in_use() const noexcept {
  return code == EADDRINUSE;
}
// Reads errno, so it must come directly after the failed call, before anything else can change it.
// In a return statement the error is built before local sockets are destroyed, so their closing
// does not disturb it.
SocketError SocketError::last() {
  return of_code(errno);
}
SocketError SocketError::of_code(int code) {
  return SocketError{code, system_error_text(code)};
}

std::string system_error_text(int code) {
  char buffer[256] = {};
  // The GNU strerror_r returns the text, which may or may not be the buffer.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : std::string("error ") + std::to_string(code);
}

int connection_refused_code() noexcept {
  return ECONNREFUSED;
}

int invalid_text_code() noexcept {
  return EILSEQ;
}

// One poll over all the sockets; true says that at least one is ready, not which. With no sockets
// it just sleeps for `wait` and gives false.
std::expected<bool, SocketError> wait_until_readable(std::span<const NativeSocket> sockets,
                                                     std::chrono::milliseconds wait) {
  std::vector<pollfd> entries;
  entries.reserve(sockets.size());
  for (const NativeSocket handle : sockets) entries.push_back(pollfd{handle, POLLIN, 0});
  // A negative `wait` would make poll wait for ever, so it is raised to 0, which only looks; one
  // beyond the range of int is cut to INT_MAX.
  const int ready = ::poll(entries.data(), static_cast<nfds_t>(entries.size()),
                           static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, INT_MAX)));
  // Unlike `wait_for`, a signal ends the wait early and reads as nothing ready, so the caller gets
  // control back.
  if (ready < 0 && errno == EINTR) return false;
  if (ready < 0) return std::unexpected(SocketError::last());
  return ready > 0;
}

std::expected<std::vector<SocketAddress>, std::string> resolve_host(std::string_view host,
                                                                    std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Naming one socket type keeps the system from listing each address once per type; the addresses
  // found serve datagrams just as well.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string name(host);
  const std::string service = std::to_string(port);
  const int status = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
  // getaddrinfo has its own error codes, which are not errno values, so the failure is handed on
  // as text and not as a SocketError.
  if (status != 0) return std::unexpected(std::string(::gai_strerror(status)));
  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    // SocketAddress can hold only these two families.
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

// Closes the socket held so far, then takes over the other's handle along with whether it is
// owned. The other is left with kNoSocket, so its destructor closes nothing. Without the self
// check, a move onto itself would close the socket.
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

// Writes the new socket straight into the caller's handle. The caller has already marked it as
// owned, so when a later step fails, the UdpSocket's destructor closes it.
std::expected<void, SocketError> bind_udp(const SocketAddress& address, bool shared, NativeSocket& handle) {
  handle = ::socket(family_of(address), SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (handle < 0) {
    handle = kNoSocket;
    return std::unexpected(SocketError::last());
  }
  // Keeps an IPv6 socket to IPv6, so the same port can also be bound by an IPv4 socket. The result
  // is ignored: a failure here does not stop the bind.
  if (address.ip.is_v6()) (void)set_flag(handle, IPPROTO_IPV6, IPV6_V6ONLY, 1);
  if (shared) {
    // Linux shares a datagram port between sockets that all ask for SO_REUSEADDR and hands each of
    // them the broadcasts; the BSDs and macOS share it for broadcasts only with SO_REUSEPORT.
    if (auto set = set_flag(handle, SOL_SOCKET, SO_REUSEADDR, 1); !set) return std::unexpected(set.error());
#if defined(SO_REUSEPORT) && !defined(__linux__)
    if (auto set = set_flag(handle, SOL_SOCKET, SO_REUSEPORT, 1); !set) return std::unexpected(set.error());
#endif
  }
  sockaddr_storage storage{};
  const socklen_t length = to_native(address, storage);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&storage), length) != 0)
    return std::unexpected(SocketError::last());
  return {};
}

}  // namespace

std::expected<UdpSocket, SocketError> UdpSocket::bind(const SocketAddress& address) {
  UdpSocket socket;
  // Set before the bind, so that a socket made by a bind that then fails is closed with this
  // object.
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

// Wraps a descriptor that belongs to someone else: `close` and the destructor only forget it, and
// the owner must keep it open while this object is in use.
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

// Only remembers the timeout for `receive_from`, which does the waiting with poll; the system's
// socket is not told. As no system call would notice a missing socket, that is checked by hand.
std::expected<void, SocketError> UdpSocket::set_receive_timeout(
    std::optional<std::chrono::milliseconds> timeout) {
  if (handle_ == kNoSocket) return std::unexpected(SocketError::of_code(EBADF));
  receive_timeout_ = timeout;
  return {};
}

std::expected<std::size_t, SocketError> UdpSocket::send_to(const SocketAddress& to, base::Bytes bytes) {
  sockaddr_storage storage{};
  const socklen_t length = to_native(to, storage);
  const ssize_t sent = ::sendto(handle_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&storage), length);
  if (sent < 0) return std::unexpected(SocketError::last());
  return static_cast<std::size_t>(sent);
}

std::expected<Datagram, SocketError> UdpSocket::receive_from(base::MutableBytes buffer) {
  if (receive_timeout_) {
    const auto ready = wait_for(handle_, POLLIN, *receive_timeout_);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) return std::unexpected(SocketError::of_code(ETIMEDOUT));
  }
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  // MSG_DONTWAIT leaves the poll above as the only wait: a datagram that is gone after the poll
  // gives a would-block error instead of hanging. A datagram longer than the buffer is cut to it,
  // and a count of 0 is a valid empty datagram.
  const ssize_t received = ::recvfrom(handle_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&storage), &length);
  if (received < 0) return std::unexpected(SocketError::last());
  return Datagram{static_cast<std::size_t>(received), from_native(storage)};
}

// Takes the datagrams already queued, without waiting for more. `storage` is cut into slots of
// `datagram_bytes`; the bytes of `out[k]` start at k * `datagram_bytes` however short the
// datagrams before it are, and a longer datagram is cut to its slot. If nothing is queued, the
// result is a would-block error, not 0.
std::expected<std::size_t, SocketError> UdpSocket::receive_waiting(base::MutableBytes storage,
                                                                   std::size_t datagram_bytes,
                                                                   std::span<Datagram> out) {
  // The batch the system takes at once; a longer `out` is filled over several calls.
  constexpr std::size_t kBatch = 128;
  // Whole slots only: 4096 bytes of storage with 1500 per datagram hold 2, however long `out` is.
  // A slot size of 0 would divide by zero, so it asks for nothing.
  const std::size_t wanted = datagram_bytes == 0 ? 0 : std::min(out.size(), storage.size() / datagram_bytes);
  std::size_t received = 0;
  while (received < wanted) {
    // For 300 wanted datagrams the batches are 128, 128 and 44.
    const std::size_t count = std::min(kBatch, wanted - received);
    std::array<mmsghdr, kBatch> headers{};
    std::array<iovec, kBatch> vectors{};
    std::array<sockaddr_storage, kBatch> sources{};
    for (std::size_t i = 0; i < count; ++i) {
      // Slots are counted from the start of `storage`, across batches, so a later batch does not
      // overwrite an earlier one.
      vectors[i].iov_base = storage.data() + (received + i) * datagram_bytes;
      vectors[i].iov_len = datagram_bytes;
      headers[i].msg_hdr.msg_iov = &vectors[i];
      headers[i].msg_hdr.msg_iovlen = 1;
      headers[i].msg_hdr.msg_name = &sources[i];
      headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
    }
    const int got = ::recvmmsg(handle_, headers.data(), static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    if (got < 0) {
      // Datagrams from earlier batches are already in `out`, so their count is returned and the
      // error is left out; most simply, the queue was exactly emptied by a full batch.
      if (received > 0) break;
      return std::unexpected(SocketError::last());
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i)
      out[received + i] = Datagram{headers[i].msg_len, from_native(sources[i])};
    received += static_cast<std::size_t>(got);
    // A batch that was not filled means the queue ran empty, so another call is spared.
    if (static_cast<std::size_t>(got) < count) break;
  }
  return received;
}

// A borrowed handle is dropped without being closed; either way the object holds no socket
// afterwards.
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

// Connects on a non-blocking socket so that the wait can be bounded by `timeout`, then returns the
// stream in blocking mode. On every failure the local stream's destructor closes the socket.
std::expected<TcpStream, SocketError> TcpStream::connect(const SocketAddress& to,
                                                         std::chrono::milliseconds timeout) {
  TcpStream stream;
  stream.handle_ = ::socket(family_of(to), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (stream.handle_ < 0) {
    stream.handle_ = kNoSocket;
    return std::unexpected(SocketError::last());
  }
  sockaddr_storage storage{};
  const socklen_t length = to_native(to, storage);
  if (::connect(stream.handle_, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    // EINPROGRESS means the connection is still being made; any other code is a final failure.
    if (errno != EINPROGRESS) return std::unexpected(SocketError::last());
    const auto ready = wait_for(stream.handle_, POLLOUT, timeout);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) return std::unexpected(SocketError::of_code(ETIMEDOUT));
    // Being writable says only that the attempt has ended. SO_ERROR holds how: 0 for a connection,
    // otherwise the code of the failure, such as ECONNREFUSED.
    int failure = 0;
    socklen_t size = sizeof failure;
    if (::getsockopt(stream.handle_, SOL_SOCKET, SO_ERROR, &failure, &size) != 0)
      return std::unexpected(SocketError::last());
    if (failure != 0) return std::unexpected(SocketError::of_code(failure));
  }
  if (auto blocking = set_blocking_mode(stream.handle_, false); !blocking)
    return std::unexpected(blocking.error());
  return stream;
}

// Takes ownership, unlike `UdpSocket::borrow`: the stream closes the handle. The socket's blocking
// mode stays as it was.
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
// The system enforces this one on blocking calls. When it runs out, the call fails with EAGAIN, so
// the error answers to `would_block()` and not to `timed_out()`; the same goes for the receive
// timeout below.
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
  if (::getpeername(handle_, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return std::unexpected(SocketError::last());
  return from_native(storage);
}

// May take fewer bytes than given; the caller sends the rest. MSG_NOSIGNAL turns writing to a
// closed connection into an EPIPE error instead of a SIGPIPE, which by default ends the process.
std::expected<std::size_t, SocketError> TcpStream::send(base::Bytes bytes) {
  const ssize_t sent = ::send(handle_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (sent < 0) return std::unexpected(SocketError::last());
  return static_cast<std::size_t>(sent);
}

// A result of 0 for a buffer that is not empty means the peer has finished sending.
std::expected<std::size_t, SocketError> TcpStream::receive(base::MutableBytes buffer) {
  const ssize_t received = ::recv(handle_, buffer.data(), buffer.size(), 0);
  if (received < 0) return std::unexpected(SocketError::last());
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
  // Non-blocking, so that a connection that vanishes between the poll and accept4 in `accept`
  // gives an error instead of blocking past the wait.
  listener.handle_ = ::socket(family_of(address), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener.handle_ < 0) {
    listener.handle_ = kNoSocket;
    return std::unexpected(SocketError::last());
  }
  (void)set_flag(listener.handle_, SOL_SOCKET, SO_REUSEADDR, 1);
  sockaddr_storage storage{};
  const socklen_t length = to_native(address, storage);
  if (::bind(listener.handle_, reinterpret_cast<const sockaddr*>(&storage), length) != 0)
    return std::unexpected(SocketError::last());
  if (::listen(listener.handle_, 16) != 0) return std::unexpected(SocketError::last());
  return listener;
}

// After a bind to port 0, this tells which port the system chose.
std::expected<SocketAddress, SocketError> TcpListener::local_address() const {
  return local_of(handle_);
}

std::expected<TcpStream, SocketError> TcpListener::accept(std::chrono::milliseconds wait) {
  const auto ready = wait_for(handle_, POLLIN, wait);
  if (!ready) return std::unexpected(ready.error());
  if (!*ready) return std::unexpected(SocketError::of_code(ETIMEDOUT));
  // SOCK_NONBLOCK makes the accepted stream non-blocking from the start, whereas one from
  // `TcpStream::connect` blocks; `set_non_blocking` changes either.
  const NativeSocket accepted = ::accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (accepted < 0) return std::unexpected(SocketError::last());
  return TcpStream::adopt(accepted);
}

void TcpListener::close() noexcept {
  close_handle(handle_);
}

// Finds the local address the system would send from to reach `towards`, by connecting a temporary
// datagram socket and reading back its name. With an unspecified address in `bound`, connecting
// fills in the one the route uses. The socket is closed on return, so a port the system picked for
// it is not kept. A port in `bound` that another socket holds can make the bind fail.
std::expected<SocketAddress, SocketError> datagram_source_towards(const SocketAddress& bound,
                                                                  const SocketAddress& towards) {
  auto socket = UdpSocket::bind(bound);
  if (!socket) return std::unexpected(socket.error());
  sockaddr_storage storage{};
  const socklen_t length = to_native(towards, storage);
  // Connecting a datagram socket only fixes its peer and route; nothing goes on the wire.
  if (::connect(socket->native(), reinterpret_cast<const sockaddr*>(&storage), length) != 0)
    return std::unexpected(SocketError::last());
  return socket->local_address();
}

}  // namespace zk::platform
