// Leaving the network game from the modern menu's online pages.
#include "online_session.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "zk/menu_online/lobby_page_view.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_screen/multiplayer_modals.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/shell/desktop_state.h"

namespace zk::frontend_root {

// Both questions about the lobby are answered before anything is left, because the status text
// chosen at the end depends on what the attempt was doing until then.
void cancel_online_attempt(shell::DesktopState& desktop) {
  multiplayer::MultiplayerState& state = desktop.multiplayer_state();
  const std::optional<menu_online::LobbyPageView> lobby = menu_online::build_lobby_page_view(state, {});
  const bool starting = lobby && lobby->locked;
  const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  // Kept as a bool because `member` points into the lobby variant and would dangle once leaving
  // replaces the lobby held there.
  const bool unanswered = member != nullptr && !member->view;
  network_host::LobbyPageFields fields;
  fields.chat_draft = state.chat_draft;
  network_host::apply_lobby_actions(state.game, desktop.multiplayer_desktop(),
                                    network_host::LobbyActions{.leave = true}, fields);
  multiplayer::leave_network_session(state);
  // The first match wins: a locked lobby that also has no view yet reports the cancelled start.
  // With no match, status_text is not touched here.
  if (starting) {
    state.status_text = std::string(multiplayer_screen::kStartCancelledText);
  } else if (unanswered) {
    state.status_text = std::string(multiplayer_screen::kConnectionCancelledText);
  } else if (!fields.status.empty()) {
    state.status_text = std::move(fields.status);
  }
}

}  // namespace zk::frontend_root
