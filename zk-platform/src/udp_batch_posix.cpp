// Batched datagram sends.
#include "zk/platform/udp_batch.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zk::platform {
namespace {

// Fills `out` for the address's family and returns that family's structure size, which the caller
// passes as the name length. Clearing first leaves the fields not set here, such as the IPv6 scope
// and flow label, at zero.
socklen_t batch_target(const SocketAddress& address, sockaddr_storage& out) {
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

}  // namespace

// Returns how many datagrams the system accepted; refused ones leave gaps, so the count does not
// tell which went.
std::size_t send_datagrams(UdpSocket& socket, std::span<const OutgoingDatagram> datagrams) {
  constexpr std::size_t kBatch = 64;
  std::size_t sent = 0;
  std::size_t next = 0;
  while (next < datagrams.size()) {
    const std::size_t count = std::min(kBatch, datagrams.size() - next);
    std::array<mmsghdr, kBatch> headers{};
    std::array<iovec, kBatch> vectors{};
    std::array<sockaddr_storage, kBatch> targets{};
    for (std::size_t i = 0; i < count; ++i) {
      const OutgoingDatagram& datagram = datagrams[next + i];
      // The cast only satisfies iovec's non-const pointer; sending reads the bytes.
      vectors[i].iov_base = const_cast<std::uint8_t*>(datagram.bytes.data());
      vectors[i].iov_len = datagram.bytes.size();
      headers[i].msg_hdr.msg_iov = &vectors[i];
      headers[i].msg_hdr.msg_iovlen = 1;
      headers[i].msg_hdr.msg_name = &targets[i];
      headers[i].msg_hdr.msg_namelen = batch_target(datagram.to, targets[i]);
    }
    // sendmmsg stops at the first refused datagram and returns the count before it, so the next
    // round starts at that one. With ten datagrams and the fourth refused: 3 go, the next call
    // fails and skips one, then 6 go, and the result is 9.
    const int done = ::sendmmsg(socket.native(), headers.data(), static_cast<unsigned>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (done <= 0) {
      // The first datagram of the batch was refused: it is skipped.
      ++next;
      continue;
    }
    sent += static_cast<std::size_t>(done);
    next += static_cast<std::size_t>(done);
  }
  return sent;
}

}  // namespace zk::platform
