// Cancelling a pending start or a connection attempt.
#include "zk/multiplayer/network_start_cancel.h"

#include <optional>
#include <string>
#include <variant>

#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_session/network_session.h"

namespace zk::multiplayer {
namespace {

// A start was announced: the session waits for every player's confirmation, or the lobby took the
// announcement.
[[nodiscard]] bool start_pending(const MultiplayerState& state) {
  if (state.game.session && std::holds_alternative<network_session::Starting>(state.game.session->stage))
    return true;
  if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) return host->started;
  if (const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby))
    return member->started.has_value();
  return false;
}

// A join under way that has not reached the host's lobby yet, while no room is open.
[[nodiscard]] bool connecting(const MultiplayerState& state) {
  if (state.room_connection || state.room_relay_join) return false;
  if (state.relay_join) return true;
  const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  return state.join_started_at.has_value() && member != nullptr && !member->view;
}

}  // namespace

std::optional<std::string_view> cancel_network_start(MultiplayerState& state) {
  std::optional<std::string_view> message;
  if (start_pending(state)) {
    message = kStartCancelledText;
  } else if (connecting(state)) {
    message = kConnectionCancelledText;
  }
  if (message) {
    cancel_network_session(state, *message);
  } else {
    leave_network_session(state);
  }
  return message;
}

}  // namespace zk::multiplayer
