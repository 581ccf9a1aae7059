// The loopback lobby of the multiplayer tests: states that reach nothing beyond 127.0.0.1 and hear
// nothing but the test's own sockets, the request of a three-team game, the port a host got, and a
// desktop whose every machine prepares the network session's still match, for sessions to start on.
// Compiled once in the multiplayer pages' test-support library.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net_testkit/loopback_port.h"
#include "zk/network_host/network_game.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/network_session.h"
#include "zk/network_session/session_start.h"
#include "zk/platform/net_socket.h"

namespace zk::multiplayer {

[[nodiscard]] platform::SocketAddress loopback(std::uint16_t port);

// The port that this test program holds on 127.0.0.1 for its whole run: the loopback states search
// the local network there and send their presence there. No socket of this program binds it and no
// other program can, so a search finds no game that another Pelmora on this machine, or another test
// program beside this one, answers on the default port; the games a test lists are those whose
// answering port it gave the search itself. The reason, when no port could be bound.
[[nodiscard]] const std::expected<net_testkit::HeldLoopbackPort, std::string>& program_quiet_port();

// Points the local-network search and presence of `state` at `quiet`, a port the test holds. A test
// without one fails with the reason, and its search is left with that sentence, which is no address
// to search: nothing is sent, never to a fixed port or another address instead.
void search_on(MultiplayerState& state,
               const std::expected<net_testkit::HeldLoopbackPort, std::string>& quiet);

// A state that reaches nothing beyond 127.0.0.1: its lobby and relay servers are `quiet` (by default
// the port this program holds), where a connection is refused at once, it binds 127.0.0.1 with ports
// the system chooses, and it searches the local network and sends its presence on `quiet` too.
[[nodiscard]] MultiplayerState loopback_state(
    std::string name,
    const std::expected<net_testkit::HeldLoopbackPort, std::string>& quiet = program_quiet_port());

// Points a desktop's loaded state at 127.0.0.1 alone (its servers, its local network search and
// presence on `quiet`, its binds and its address) and keeps the rest of it.
void keep_on_loopback(
    MultiplayerState& state,
    const std::expected<net_testkit::HeldLoopbackPort, std::string>& quiet = program_quiet_port());

// Three open team positions.
[[nodiscard]] HostRequest three_team_request();

// A port on 127.0.0.1 that the system chose and that was free a moment ago, for a socket the code
// under test binds; a test that gets none fails with the reason (and binds port 0, one the system
// chooses, rather than any fixed port).
[[nodiscard]] std::uint16_t free_port();

[[nodiscard]] std::uint16_t hosted_port(const MultiplayerState& state);

// Every machine prepares the same three-team match.
class StillMatchDesktop final : public network_host::MultiplayerDesktop {
 public:
  [[nodiscard]] bool has_game_data() const override { return true; }
  [[nodiscard]] bool room_setup_changed() const override { return false; }
  [[nodiscard]] bool censor_chat() const override { return false; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup&) override;
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    return nullptr;
  }
};

[[nodiscard]] bool session_runs(const MultiplayerState& state);

}  // namespace zk::multiplayer
