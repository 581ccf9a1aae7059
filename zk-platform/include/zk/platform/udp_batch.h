// Many datagrams sent from one socket in one system call, for answers that go out in bursts.
#pragma once

#include <cstddef>
#include <span>

#include "zk/base/bytes.h"
#include "zk/platform/net_socket.h"

namespace zk::platform {

struct OutgoingDatagram {
  SocketAddress to;
  base::Bytes bytes;
};

// Sends every datagram in order, as few system calls as the system allows; one that the system
// refuses is skipped and the rest still go. The number sent.
std::size_t send_datagrams(UdpSocket& socket, std::span<const OutgoingDatagram> datagrams);

}  // namespace zk::platform
