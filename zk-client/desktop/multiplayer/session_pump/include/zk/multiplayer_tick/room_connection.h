// The rooms of the lobby service: meeting places where players chat and list the games they host.
// One player opens a room as its host (a lobby of its own, listed with the lobby service as a room);
// others enter it as members over their own transport. Once a frame the tick pumps the room: the
// host greets connections with the password challenge, admits join requests, takes in its members'
// chat and listings and forgets departed peers; a member takes in the host's views, listings,
// refusals and chat, answers the challenge and learns when the room closed. Then the player's own
// hosted game is listed in the room whenever it changed.
//
// A room never closes for members who did nothing: a peer that went away before its challenge, or
// an operation for one member that fails, leaves the room open (the failure's text on the status
// line, the events not yet handled kept in order for the next frame). Only a failed poll, or, on a
// member, a malformed message from the host, ends the room ("The room failed: {error}").
//
// Everything here runs on the main thread and never waits; a room entered through the relay opens
// its transport on the worker "zk-relay-join".
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/lobby_message.h"
#include "zk/relay_client/relay_client.h"

namespace zk::multiplayer_tick {

inline constexpr std::string_view kRoomPasswordNeededText =
    "This room needs a password. Type it below and click Join.";
inline constexpr std::string_view kEnteringRoomText = "Entering the room\u2026";
inline constexpr std::string_view kLeaveRoomBeforeEnteringText = "Leave this room before entering another.";
inline constexpr std::string_view kEnterRoomToChatText = "Enter a room to chat.";
inline constexpr std::string_view kChooseRoomRecipientText =
    "Choose who receives the private message in the player list.";
inline constexpr std::string_view kRoomFailedPrefix = "The room failed: ";

// The closing line: "The room closed: {text}." with the full stop added only when the text does not
// already end in one.
[[nodiscard]] std::string room_closed_text(std::string_view text);

// Two lists of listed games are equal when they are as long and equal entry by entry.
[[nodiscard]] bool game_listings_equal(std::span<const net::MemberEntry> a, std::span<const net::MemberEntry> b);

// The listing of this player's hosted game as the room shows it: its advert's title, players,
// capacity, password flag (`first_flag`) and open flag (`second_flag`), and its join address; none
// without a published advert and an address, or for a private game.
[[nodiscard]] std::optional<net::MemberEntry> offered_room_listing(const multiplayer::MultiplayerState& state);

// Opens a room as its host on the request's port (through the relay with a registration): the
// player's cleaned name as its first member, the door open, the trimmed password (none when blank,
// "That password is too long." beyond 64 bytes), listed with the lobby service as a room. The new
// room replaces any room connection: "You created the room {name}.". Nothing on success, or the
// sentence; a refusal leaves the previous room as it was.
[[nodiscard]] std::optional<std::string> open_room(multiplayer::MultiplayerState& state,
                                                   const multiplayer::RoomCreationRequest& request,
                                                   std::optional<relay_client::RelayRegistration> registration = std::nullopt);

// Enters the room at the address the lobby service gave ("enet://" opens in the frame, "noray://"
// on the worker "zk-relay-join"): refused while in a room ("Leave this room before entering
// another.") or without a player name ("Choose a player name first."). Entering forgets the typed
// game password: the room asks for its own. "Entering the room…" while the room admits the player.
void enter_room(multiplayer::MultiplayerState& state, std::string_view address);

// The host's advert of its room to the lobby service, sent only when it changed: the room's name,
// the host's trimmed name, rules 27, protocol 11, the password flag, the kind of a room, the members
// and a capacity of 8, always open. Nothing for a member or without a room.
void refresh_room_advert(multiplayer::MultiplayerState& state);

// The typed line to the room: publicly, or on the private board as one "/msg {name} {text}" line
// to each chosen recipient still in the room other than this player. Nothing on success, or the
// sentence ("Enter a room to chat.", "Choose who receives the private message in the player list.",
// "Type a message first." or the chat command's refusal).
[[nodiscard]] std::optional<std::string> send_room_chat(multiplayer::MultiplayerState& state, std::string_view typed);

// A room member answers the room's password question with `join_password_text`; a failure goes to
// the status line. Nothing for the room's host or without a room.
void submit_room_password(multiplayer::MultiplayerState& state);

// The tick's room traffic, once a frame (see the top of this file). Without a room nothing happens.
void pump_room_connection(multiplayer::MultiplayerState& state);

}  // namespace zk::multiplayer_tick
