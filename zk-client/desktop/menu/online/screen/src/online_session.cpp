// Leaving the network game from the modern menu's online pages.
#include "zk/menu_online_screen/online_session.h"

#include <optional>
#include <string>
#include <variant>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/network_start_cancel.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/shell/desktop_state.h"

namespace zk::menu_online_screen {

void cancel_online_attempt(shell::DesktopState& desktop) {
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  const bool in_lobby = state.game.online != network_host::OnlineState::Idle &&
                        (std::holds_alternative<network_host::HostLobby>(state.game.lobby) ||
                         std::holds_alternative<network_host::MemberLobby>(state.game.lobby));
  // A start or a connection under way is cancelled with its sentence; a game's lobby is otherwise
  // left with the leave's own.
  if (!multiplayer::cancel_network_start(state) && in_lobby)
    multiplayer::show_status_line(state, std::string(network_host::kLeftGameText));
}

}  // namespace zk::menu_online_screen
