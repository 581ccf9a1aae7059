// Leaving the network game.
#include "zk/multiplayer/leave_session.h"

#include "zk/network_host/lobby_leave.h"

namespace zk::multiplayer {

// Closes the game through network_host first, then drops what the session left in the state. The
// status line, the typed drafts, the player's name and the chosen tab are not touched here, so a
// caller can set a closing sentence after this returns, as cancel_network_session does.
void leave_network_session(MultiplayerState& state) {
  network_host::leave_network_game(state.game);
  state.hosted_game_address.reset();
  state.join_code.reset();
  state.join_code_waiting = false;
  state.hosted_game_private = false;
  state.rename_retry.reset();
  state.join_target_text.clear();
  state.join_started_at.reset();
  state.waiting_for_members.reset();
  state.held_lobby_events.clear();
  state.waiting_for_names.clear();
  state.offered_own_teams.clear();
  state.in_game_own_teams.clear();
  state.held_other_teams.clear();
  state.between_round_page.reset();
  state.host_setup_view = {};
  state.selected_host_weapon = 0;
  state.selected_member.reset();
  state.lobby_worker.reset();
  state.lan_presence.reset();
  state.relay_join.reset();
  state.setup_check_job.reset();
  state.setup_check_result.reset();
  // The whole record goes, not just its image as in drop_received_preview.
  state.received_terrain_preview = {};
  state.preview_asset_store.reset();
  state.preview_texture_key = {};
  state.preview_texture.reset();
  state.room_offer.reset();
  state.host_dry_run = {};
  state.room_settings_draft.reset();
  state.applied_room_setup.reset();
  state.published_room_advert.reset();
}

}  // namespace zk::multiplayer
