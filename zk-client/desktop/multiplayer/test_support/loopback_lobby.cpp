// The multiplayer tests' loopback lobby (loopback_lobby.h).
#include "loopback_lobby.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "still_match.h"

namespace zk::multiplayer {

// Port 0 asks the system for a free port when the address is bound.
platform::SocketAddress loopback(std::uint16_t port) {
  return platform::SocketAddress{platform::IpAddress::loopback_v4(), port};
}

const std::expected<net_testkit::HeldLoopbackPort, std::string>& program_quiet_port() {
  // A function-local static opens the port once, on the first call, and keeps it until the program
  // ends. A failure is kept too, so later callers get the same reason and no second attempt.
  static const std::expected<net_testkit::HeldLoopbackPort, std::string> held =
      net_testkit::HeldLoopbackPort::open();
  return held;
}

void search_on(MultiplayerState& state,
               const std::expected<net_testkit::HeldLoopbackPort, std::string>& quiet) {
  if (!quiet) {
    ADD_FAILURE() << quiet.error();
    // The reason goes where the address would stand, and the targets are emptied, so neither
    // search nor presence falls back to what the state held before.
    state.drafts.lan_search_text = quiet.error();
    state.lan_presence_targets.clear();
    return;
  }
  state.drafts.lan_search_text = quiet->text();
  state.lan_presence_targets = {quiet->address()};
}

MultiplayerState loopback_state(std::string name,
                                const std::expected<net_testkit::HeldLoopbackPort, std::string>& quiet) {
  MultiplayerState state = new_multiplayer_state();
  state.player_name = std::move(name);
  // Without a held port the servers' field holds the reason, which is no address to connect to.
  state.lobby_service_text = quiet ? quiet->text() : quiet.error();
  // The relay shares the lobby server's text, so it is refused or unusable in the same way.
  state.relay_server_text = state.lobby_service_text;
  // These two sockets bind port 0, so states in one program or in parallel test programs do not
  // compete for a port.
  state.lan_responder_bind = loopback(0);
  state.lan_presence_bind = loopback(0);
  search_on(state, quiet);
  state.drafts.lan_interface_text = "127.0.0.1";
  state.local_ip_text = "127.0.0.1";
  state.game_bind_address = platform::IpAddress::loopback_v4();
  return state;
}

void keep_on_loopback(MultiplayerState& state,
                      const std::expected<net_testkit::HeldLoopbackPort, std::string>& quiet) {
  // Builds a complete loopback state and copies only its network fields, so the name and the rest
  // of `state` survive. A network field added to loopback_state needs its own copy below, or a
  // loaded state would keep its old value.
  const MultiplayerState loopback = loopback_state("", quiet);
  state.lobby_service_text = loopback.lobby_service_text;
  state.relay_server_text = loopback.relay_server_text;
  state.lan_responder_bind = loopback.lan_responder_bind;
  state.lan_presence_bind = loopback.lan_presence_bind;
  state.lan_presence_targets = loopback.lan_presence_targets;
  state.drafts.lan_search_text = loopback.drafts.lan_search_text;
  state.drafts.lan_interface_text = loopback.drafts.lan_interface_text;
  state.local_ip_text = loopback.local_ip_text;
  state.game_bind_address = loopback.game_bind_address;
}

HostRequest three_team_request() {
  HostRequest request;
  request.room_setup.team_settings = {3, 3, 3, 0, 0, 0, 0, 0, 3};
  request.room_setup.landscape_path = "Data/Land.lnd";
  request.room_setup.sprite_archive_path = "Data/Sprites.dir";
  // One entry per team position; a lobby hosted from this request has three slots.
  request.teams = {network_host::SetupTeamEntry{0, 0}, network_host::SetupTeamEntry{0, 0},
                   network_host::SetupTeamEntry{0, 0}};
  return request;
}

std::uint16_t free_port() {
  const std::expected<std::uint16_t, std::string> port = net_testkit::free_loopback_port();
  if (!port) {
    ADD_FAILURE() << port.error();
    // The failure is already recorded, so the test is marked failed even if it goes on with port
    // 0.
    return 0;
  }
  return *port;
}

std::uint16_t hosted_port(const MultiplayerState& state) {
  const std::string& address = state.hosted_game_address.value_or(std::string{});
  const std::size_t colon = address.rfind(':');
  return colon == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1)));
}

bool session_runs(const MultiplayerState& state) {
  // The session is tested first, as its stage can only be read when there is one.
  return state.game.session && std::holds_alternative<network_session::Running>(state.game.session->stage);
}

// Ignores the Setup and builds a new match on each call, so machines sharing one desktop object
// still own separate matches with equal starting values.
std::expected<network_session::PreparedLockstepMatch, std::string> StillMatchDesktop::prepare_network_round(
    const network_lobby::NetworkSetup&) {
  return network_session::PreparedLockstepMatch{std::make_unique<network_session::test::StillMatch>(),
                                                network_session::test::still_match_checked({{}, {}, {}})};
}

}  // namespace zk::multiplayer
