// zk_net_peer --lobby: one machine of a network game played through the desktop's multiplayer tick,
// from hosting or joining to the end of the match. The host hosts the fixture's Setup on its port
// with the door open, every machine gets ready once all players are in and hold the Setup, the host
// closes the door and presses Go!, and the desktop's network match runs to its end; each machine
// surrenders on its own turns, spaced apart, so that the match ends soon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "zk/platform/net_socket.h"

namespace zk::net_peer {

struct LobbyOptions {
  std::optional<std::uint16_t> host_port;
  std::optional<platform::SocketAddress> join;
  std::string game_folder;
  std::size_t players = 2;
  std::string digest_log;
  std::uint32_t deadline_seconds = 120;
};

// 0 after the match with the digest log written, 1 with a failure's sentence on the error stream,
// 2 at the deadline.
[[nodiscard]] int run_lobby(const LobbyOptions& options);

}  // namespace zk::net_peer
