// The named changes the multiplayer pages and the online screen make to the network game's record.
// A page reads the record and asks for one of these instead of assigning its fields, so that every
// change of the status line, the chosen tab, the selections, the drafts the dialogs keep and the
// rename after a refused name is made in one place with the effects that belong to it.
//
// The text fields an immediate-mode widget edits in place (addresses, join code, chat line,
// passwords, room name, servers, local-network search and replay path) are the record's typed
// drafts, which a page is given writable on their own; the player fields edit a copy of the typed
// player name and return its canonical form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/lobby_actions.h"

namespace zk::multiplayer {

// The status line: the last result or error sentence, replaced whole.
void show_status_line(MultiplayerState& state, std::string text);
// A refused operation's sentence, when there is one; none leaves the line as it is.
void show_refusal(MultiplayerState& state, std::optional<std::string> refused);
void clear_status_line(MultiplayerState& state);

// The player cancelled a join under way or a start: the session is left and `sentence` says so.
void cancel_network_session(MultiplayerState& state, std::string_view sentence);

// The password typed for the host that asked for it is sent, when this player is a member; a
// failure's sentence goes to the status line (the password never does).
void answer_join_password(MultiplayerState& state, std::string_view typed);

// The original-style screen's tab chosen: the status line and the chosen game are dropped, the
// Internet and Rooms tabs ask the lobby service afresh, and the connection follows the tab (1
// Internet or Rooms, 2 local network; the Options tab keeps it). Gives the connection when it
// changed, for the settings to save; nothing when the tab was already shown.
[[nodiscard]] std::optional<std::uint8_t> enter_multiplayer_tab(MultiplayerState& state, std::uint8_t tab);

// The Online screen's tab shown. When the player chose it the status line and the chosen rows are
// dropped; the Internet tab asks the lobby service afresh and the local network's listing starts
// again.
void show_online_tab(MultiplayerState& state, std::uint8_t tab, bool chosen);

// The lobby service is asked for its games and rooms this frame (the page starts the listing).
void mark_lobby_refresh_requested(MultiplayerState& state);

// The local network's browser is closed, with its chosen row; it opens again on the next frame.
void close_local_network_browser(MultiplayerState& state);

// The Online screen's refresh on the local network: an open browser closes with its chosen row
// (it opens again on the next frame, with a fresh list) and the player presence is announced again.
void search_local_network_again(MultiplayerState& state);

// The joiner's landscape preview: the texture made from the received picture for the Setup of
// `digest`.
void keep_preview_texture(MultiplayerState& state, ui::TextureHandle texture,
                          const net::DigestRecord& digest);

// The host's view of the lobby is gone: the member's copy of the host's Setup and its settings,
// the chosen weapon row and the landscape preview (its picture, texture and the store it was made
// with) go with it.
void forget_host_setup_view(MultiplayerState& state);
// Another Setup arrived from the host: its preview is built afresh, so the picture and the texture
// of the last one go (the box stays empty until the new Setup's check passes).
void drop_received_preview(MultiplayerState& state);

// Outside a lobby the lobby pages keep no copy of its Setup.
void forget_lobby_setup_share(MultiplayerState& state);

// Selections of the pages.
void choose_listed_game(MultiplayerState& state, std::size_t row);
void choose_local_game(MultiplayerState& state, std::size_t row);
void choose_lobby_member(MultiplayerState& state, std::optional<net::PeerId> member);
void choose_room_setting(MultiplayerState& state, std::uint8_t row);
void choose_host_weapon(MultiplayerState& state, std::uint8_t row);
// The column the listed games are sorted by, one for every list of games.
void sort_game_lists(MultiplayerState& state, std::uint8_t column);
// The tab of the original-style game lobby page chosen: the host's, or a member's.
void choose_game_lobby_tab(MultiplayerState& state, bool host, std::uint8_t tab);

// The player's name (in the canonical form the player fields make of what was typed) and nation.
void rename_player(MultiplayerState& state, std::string name);
void choose_nation(MultiplayerState& state, std::uint8_t nation);
// The player name field takes the focus on its next frame; taking the request clears it.
void request_player_name_focus(MultiplayerState& state);
[[nodiscard]] bool take_player_name_focus(MultiplayerState& state);

// The rename dialog after the host refused the player name: the name typed so far is kept from
// frame to frame; the dialog ends when the retry is taken or dropped.
void keep_rename_retry(MultiplayerState& state, RenameRetry retry);
[[nodiscard]] std::optional<RenameRetry> take_rename_retry(MultiplayerState& state);

// How a page hands its actions to the lobby: the between-round page offers no private lines to
// the players chosen in a list, and the original-style lobby page's chosen member goes when the
// action dismisses a member.
struct LobbyPageUse {
  bool between_rounds_page = false;
  bool dismissal_clears_selection = false;
};
// The lobby carries out a page's actions with the record's chat line as the page's draft; the
// draft comes back as the lobby left it (a sent line empties it) and the lobby's sentence goes to
// the status line.
void run_lobby_actions(MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                       const network_host::LobbyActions& actions, LobbyPageUse use = {});

// The player leaves the network game from its page: the lobby's leave ends the game, the record's
// share of it goes too (the hosted game's listing with the lobby service, its responder and join
// code), and the lobby's sentence goes to the status line.
void leave_network_game(MultiplayerState& state, network_host::MultiplayerDesktop& desktop);

// The lobby's chat line after the lobby handled the frame's requests, and the sentence it gave
// for the status line (empty: the line is kept).
void keep_lobby_outcome(MultiplayerState& state, std::string chat_draft, std::string status);

// The host's room settings as edited and not applied yet; none drops them.
void keep_room_settings_draft(MultiplayerState& state, std::optional<RoomSettings> draft);

// The password of the game or room this player creates, as typed; a blank one switches it off.
void keep_room_password(MultiplayerState& state, std::string typed);
void keep_room_password(TypedDrafts& drafts, std::string typed);

// The servers dialog's drafts: opened as the servers in force, or replaced (the defaults chosen).
void open_servers_draft(MultiplayerState& state);
// The same over the drafts alone, given the servers in force.
void open_servers_draft(TypedDrafts& drafts, std::string_view lobby_service, std::string_view relay);
void replace_servers_draft(MultiplayerState& state, std::string lobby_service, std::string relay);

// The room's next lines go to everyone, or on the private board to one member; nothing outside a
// room.
void address_room_lines(MultiplayerState& state, std::optional<net::PeerId> recipient);

// The room page shows the public or the private board; nothing outside a room.
void show_room_board(MultiplayerState& state, bool private_board);
// The room page has shown the room's chat up to its `lines`-th line; nothing outside a room.
void mark_room_chat_seen(MultiplayerState& state, std::uint64_t lines);
// A member marked as a recipient of the private board's lines (while fewer than
// `kMaxRoomRecipients` are, and once) or no longer; nothing outside a room.
void mark_room_recipient(MultiplayerState& state, net::PeerId member, bool marked);

// This computer's address, once it was found.
void remember_local_address(MultiplayerState& state, std::string address);

// The relay registration of a game about to be hosted is abandoned (its answer is never read),
// with the status line.
void abandon_relay_hosting(MultiplayerState& state);

// The user's team library as it is now, its first teams' records in library order: the own teams'
// pool is rebuilt only when the records differ from those it holds, and dropped when there are none
// or they do not make a pool.
void keep_library_team_pool(MultiplayerState& state, std::span<const std::uint8_t> records);

}  // namespace zk::multiplayer
