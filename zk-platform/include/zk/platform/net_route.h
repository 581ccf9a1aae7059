// Which of this computer's addresses the system would send from towards a destination, found
// without sending anything: a datagram socket is connected, which only chooses the route, and its
// local address is read.
#pragma once

#include <expected>

#include "zk/platform/net_socket.h"

namespace zk::platform {

// The local address (with the system-chosen port) of a datagram socket bound to `bound` and
// connected to `towards`. The socket is closed before returning; no datagram is ever sent.
[[nodiscard]] std::expected<SocketAddress, SocketError> datagram_source_towards(const SocketAddress& bound,
                                                                                const SocketAddress& towards);

}  // namespace zk::platform
