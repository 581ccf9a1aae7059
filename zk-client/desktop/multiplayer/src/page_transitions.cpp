/*
 * Carries out the state changes behind the multiplayer pages: tab switches, list choices, typed
 * drafts, previews, room chat marks and leaving a game. The functions keep nothing of their own;
 * they work on the MultiplayerState or TypedDrafts they are handed. Many share status_text as the
 * single status line, so a later message replaces an earlier one. Leaving goes through
 * leave_network_session, with the closing message written after it. Lobby actions pass through
 * network_host::apply_lobby_actions, with LobbyPageFields lending it page values and bringing back
 * a status.
 */
#include "zk/multiplayer/page_transitions.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "zk/formats/team_record.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/net/network_error.h"
#include "zk/network_host/join_request.h"

namespace zk::multiplayer {

void show_status_line(MultiplayerState& state, std::string text) {
  state.status_text = std::move(text);
}

// No refusal leaves the current status line standing; it does not clear it.
void show_refusal(MultiplayerState& state, std::optional<std::string> refused) {
  if (refused) state.status_text = std::move(*refused);
}

void clear_status_line(MultiplayerState& state) {
  state.status_text.clear();
}

// The sentence is copied only after the session is left, so it must not view text that leaving
// clears, such as join_target_text.
void cancel_network_session(MultiplayerState& state, std::string_view sentence) {
  leave_network_session(state);
  state.status_text = std::string(sentence);
}

// Does nothing unless the local player is in a member lobby. Only a failed submission writes the
// status line.
void answer_join_password(MultiplayerState& state, std::string_view typed) {
  auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  if (member == nullptr) return;
  if (auto submitted = network_host::submit_join_password(*member, typed); !submitted)
    state.status_text = net::transport_error_text(submitted.error());
}

// Returns the connection mode only when it changed, so the caller can tell when there is a new one
// to act on. From mode 2, the internet tab returns 1; going on to the rooms tab then returns
// nothing, though the tab did change. Tabs other than these three keep the mode.
std::optional<std::uint8_t> enter_multiplayer_tab(MultiplayerState& state, std::uint8_t tab) {
  if (tab == state.multiplayer_tab) return std::nullopt;
  state.multiplayer_tab = tab;
  state.status_text.clear();
  state.selected_game.reset();
  std::uint8_t mode = state.connection_mode;
  if (tab == kInternetTab || tab == kRoomsTab) {
    state.lobby_refresh_requested = false;
    mode = 1;
  } else if (tab == kLocalNetworkTab) {
    mode = 2;
  }
  if (mode == state.connection_mode) return std::nullopt;
  state.connection_mode = mode;
  return mode;
}

// Unlike enter_multiplayer_tab, this leaves connection_mode alone. With chosen false only the
// visible tab changes, and the status line and selections survive.
void show_online_tab(MultiplayerState& state, std::uint8_t tab, bool chosen) {
  state.multiplayer_tab = tab;
  if (!chosen) return;
  state.status_text.clear();
  state.selected_game.reset();
  state.lan_selected_game.reset();
  if (tab == kInternetTab) state.lobby_refresh_requested = false;
  // The lobby service is not asked on the local network: its listing starts afresh.
  if (tab == kLocalNetworkTab) state.last_lobby_listing_at = {};
}

void mark_lobby_refresh_requested(MultiplayerState& state) {
  state.lobby_refresh_requested = true;
}

void close_local_network_browser(MultiplayerState& state) {
  state.lan_browser.reset();
  state.lan_selected_game.reset();
}

// Closing the browser also drops the selected local game. The player list itself stays; only its
// last_beacon is forgotten.
void search_local_network_again(MultiplayerState& state) {
  if (state.lan_browser) close_local_network_browser(state);
  if (state.lan_players) state.lan_players->last_beacon.reset();
}

// Texture and digest are stored together, so the key names the content the texture was made from.
void keep_preview_texture(MultiplayerState& state, ui::TextureHandle texture,
                          const net::DigestRecord& digest) {
  state.preview_texture = std::move(texture);
  state.preview_texture_key = digest;
}

// With the asset store forgotten too, the next follow_preview_asset_store given a live store sees
// a change and also drops the setup check, which is not touched here.
void forget_host_setup_view(MultiplayerState& state) {
  state.host_setup_view = {};
  state.selected_host_weapon = 0;
  state.preview_texture.reset();
  state.preview_texture_key = {};
  state.received_terrain_preview.image.reset();
  state.preview_asset_store.reset();
}

// The texture key stays, so a matching key alone does not mean a texture is held.
void drop_received_preview(MultiplayerState& state) {
  state.received_terrain_preview.image.reset();
  state.preview_texture.reset();
}

void forget_lobby_setup_share(MultiplayerState& state) {
  state.lobby_setup_share.reset();
}

void choose_listed_game(MultiplayerState& state, std::size_t row) {
  state.selected_game = row;
}

void choose_local_game(MultiplayerState& state, std::size_t row) {
  state.lan_selected_game = row;
}

void choose_lobby_member(MultiplayerState& state, std::optional<net::PeerId> member) {
  state.selected_member = member;
}

void choose_room_setting(MultiplayerState& state, std::uint8_t row) {
  state.selected_room_setting = row;
}

void choose_host_weapon(MultiplayerState& state, std::uint8_t row) {
  state.selected_host_weapon = row;
}

void sort_game_lists(MultiplayerState& state, std::uint8_t column) {
  state.game_list_sort = column;
}

void choose_game_lobby_tab(MultiplayerState& state, bool host, std::uint8_t tab) {
  (host ? state.host_lobby_tab : state.joiner_lobby_tab) = tab;
}

void rename_player(MultiplayerState& state, std::string name) {
  state.player_name = std::move(name);
}

void choose_nation(MultiplayerState& state, std::uint8_t nation) {
  state.nation = nation;
}

void request_player_name_focus(MultiplayerState& state) {
  state.focus_player_name = true;
}

// Reads and clears the request in one step, so one request moves the focus once.
bool take_player_name_focus(MultiplayerState& state) {
  return std::exchange(state.focus_player_name, false);
}

void keep_rename_retry(MultiplayerState& state, RenameRetry retry) {
  state.rename_retry = std::move(retry);
}

// Empties the stored retry as it hands it over; a second call gives nothing until
// keep_rename_retry runs again.
std::optional<RenameRetry> take_rename_retry(MultiplayerState& state) {
  return std::exchange(state.rename_retry, std::nullopt);
}

// The chat draft is replaced even by an empty one, while an empty status keeps the line already
// shown.
void keep_lobby_outcome(MultiplayerState& state, std::string chat_draft, std::string status) {
  state.drafts.chat_draft = std::move(chat_draft);
  if (!status.empty()) state.status_text = std::move(status);
}

void run_lobby_actions(MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                       const network_host::LobbyActions& actions, LobbyPageUse use) {
  network_host::LobbyPageFields fields;
  // The draft is lent to the actions by move and must be put back below, or the typed chat text
  // would be lost.
  fields.chat_draft = std::move(state.drafts.chat_draft);
  fields.between_rounds_page = use.between_rounds_page;
  if (use.dismissal_clears_selection) fields.removal_choice = state.selected_member;
  network_host::apply_lobby_actions(state.game, desktop, actions, fields);
  state.drafts.chat_draft = std::move(fields.chat_draft);
  // The selection is written back only for a dismissal on a page that asked for it; otherwise the
  // member stays selected whatever the actions did to removal_choice.
  if (use.dismissal_clears_selection && actions.dismiss) state.selected_member = fields.removal_choice;
  if (!fields.status.empty()) state.status_text = std::move(fields.status);
}

// The leave action has to run while state.game still holds the session, before
// leave_network_session closes it. Its status waits in the local fields and is shown last.
void leave_network_game(MultiplayerState& state, network_host::MultiplayerDesktop& desktop) {
  network_host::LobbyPageFields fields;
  network_host::apply_lobby_actions(state.game, desktop, network_host::LobbyActions{.leave = true}, fields);
  leave_network_session(state);
  if (!fields.status.empty()) state.status_text = std::move(fields.status);
}

void keep_room_settings_draft(MultiplayerState& state, std::optional<RoomSettings> draft) {
  state.room_settings_draft = std::move(draft);
}

// Trimming only decides whether anything was typed. Three spaces remove the password, while " ab "
// is kept with its spaces.
void keep_room_password(TypedDrafts& drafts, std::string typed) {
  if (base::trim_unicode_white_space(typed).empty()) {
    drafts.room_password_field.reset();
  } else {
    drafts.room_password_field = std::move(typed);
  }
}

void keep_room_password(MultiplayerState& state, std::string typed) {
  keep_room_password(state.drafts, std::move(typed));
}

// Fills the draft only when none is open, so calling it again does not overwrite the player's
// edits. replace_servers_draft does overwrite them.
void open_servers_draft(TypedDrafts& drafts, std::string_view lobby_service, std::string_view relay) {
  if (!drafts.servers_draft) drafts.servers_draft.emplace(lobby_service, relay);
}

void open_servers_draft(MultiplayerState& state) {
  open_servers_draft(state.drafts, state.lobby_service_text, state.relay_server_text);
}

void replace_servers_draft(MultiplayerState& state, std::string lobby_service, std::string relay) {
  state.drafts.servers_draft = std::pair{std::move(lobby_service), std::move(relay)};
}

// Addresses one member privately, or the whole room when there is no recipient. The former
// recipients are cleared in both cases, so private lines do not go on to members marked earlier.
void address_room_lines(MultiplayerState& state, std::optional<net::PeerId> recipient) {
  if (!state.room_connection) return;
  RoomConnection& room = *state.room_connection;
  room.private_board = recipient.has_value();
  room.private_recipients.clear();
  if (recipient) room.private_recipients.push_back(*recipient);
}

void show_room_board(MultiplayerState& state, bool private_board) {
  if (state.room_connection) state.room_connection->private_board = private_board;
}

void mark_room_chat_seen(MultiplayerState& state, std::uint64_t lines) {
  if (state.room_connection) state.room_connection->chat_seen = lines;
}

// Keeps the recipients free of duplicates and at no more than kMaxRoomRecipients. Marking a member
// when the list is full, or unmarking one not in it, changes nothing and reports nothing.
void mark_room_recipient(MultiplayerState& state, net::PeerId member, bool marked) {
  if (!state.room_connection) return;
  std::vector<net::PeerId>& recipients = state.room_connection->private_recipients;
  const auto held = std::ranges::find(recipients, member);
  if (!marked) {
    if (held != recipients.end()) recipients.erase(held);
  } else if (held == recipients.end() && recipients.size() < kMaxRoomRecipients) {
    recipients.push_back(member);
  }
}

void remember_local_address(MultiplayerState& state, std::string address) {
  state.local_ip_text = std::move(address);
}

// A job of another kind goes on running, but the status line is cleared either way.
void abandon_relay_hosting(MultiplayerState& state) {
  if (state.multiplayer_job && std::holds_alternative<RelayHostingJob>(*state.multiplayer_job))
    state.multiplayer_job.reset();
  state.status_text.clear();
}

void keep_library_team_pool(MultiplayerState& state, std::span<const std::uint8_t> records) {
  std::optional<formats::TeamPool>& kept = state.library_team_pool;
  // Skips the rebuild when the records equal the kept bytes, or when there are none and nothing is
  // kept.
  if (kept ? std::ranges::equal(kept->bytes(), records) : records.empty()) return;
  auto pool = formats::retain_team_pool(base::Bytes(records));
  // Empty or unusable records drop the former pool, so an outdated one is not left in use.
  if (records.empty() || !pool) {
    kept.reset();
    return;
  }
  kept = std::move(*pool);
}

}  // namespace zk::multiplayer
