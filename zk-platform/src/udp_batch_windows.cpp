// Batched datagram sends on Winsock, which has no call that sends several datagrams at once
// (WSASendMsg takes one message): each datagram goes through the socket's own sendto in order, and
// one the system refuses is skipped while the rest still go.
#include "zk/platform/udp_batch.h"

namespace zk::platform {

std::size_t send_datagrams(UdpSocket& socket, std::span<const OutgoingDatagram> datagrams) {
  std::size_t sent = 0;
  for (const OutgoingDatagram& datagram : datagrams)
    if (socket.send_to(datagram.to, datagram.bytes)) ++sent;
  return sent;
}

}  // namespace zk::platform
