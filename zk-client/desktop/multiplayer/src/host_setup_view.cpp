// The view state's refresh from the joiner's copy of the host's lobby.
#include "zk/multiplayer/host_setup_view.h"

#include <variant>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/network_host/host_lobby.h"

namespace zk::multiplayer {
namespace {

[[nodiscard]] bool in_lobby(const network_host::NetworkGame& game) {
  return game.online == network_host::OnlineState::LobbyOpen ||
         game.online == network_host::OnlineState::BetweenRounds;
}

}  // namespace

void refresh_host_setup_view(MultiplayerState& state) {
  const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  if (member == nullptr || !in_lobby(state.game)) return;
  HostSetupViewState& view = state.host_setup_view;
  if (!member->view) {
    forget_host_setup_view(state);
    return;
  }

  const net::LobbyView& lobby = *member->view;
  const RoomSettingsView settings{.revision = lobby.revision,
                                  .settings = {.door_open = lobby.door_open,
                                               .has_password = lobby.has_password,
                                               .teams_per_player = lobby.teams_per_player,
                                               .victories_required = lobby.victories_required}};
  if (view.shown_room_settings != settings) {
    view.previous_room_settings.reset();
    if (view.shown_room_settings) view.previous_room_settings = view.shown_room_settings->settings;
    view.shown_room_settings = settings;
  }

  if (!member->setup) return;
  // The lobby checked the digest against the received encoding when the Setup arrived: the same
  // digest is the same Setup, without reading up to 1 MiB every frame. Another digest may still be
  // an equal Setup (encoded otherwise), which then changes nothing but the digest kept.
  if (view.shown_host_setup && view.shown_setup_digest == member->setup_digest) return;
  if (view.shown_host_setup && *view.shown_host_setup == *member->setup) {
    view.shown_setup_digest = member->setup_digest;
    return;
  }
  view.previous_host_setup = std::move(view.shown_host_setup);
  view.shown_host_setup = *member->setup;
  view.shown_setup_digest = member->setup_digest;
  // The new Setup's preview is built afresh: the box is empty until its check passes.
  drop_received_preview(state);
}

}  // namespace zk::multiplayer
