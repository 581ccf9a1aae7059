// Opening and joining a network game from the multiplayer state, and what the multiplayer tick does
// with the lobby traffic each frame. Hosting opens the transport, checks the player name, builds the
// host's lobby with the room's Setup and password and shows the address others join with; joining
// opens a transport to the typed address (a relay join on a worker, so that the window keeps
// drawing) and waits for the host's challenge. A refused host or join drops whatever it opened.
//
// Everything here runs on the main thread within the frame; the relay join's worker only opens the
// transport and hands it over.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/network_game.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/platform/net_socket.h"
#include "zk/relay_client/relay_client.h"

namespace zk::multiplayer {

inline constexpr std::string_view kChoosePlayerNameText = "Choose a player name first.";
inline constexpr std::string_view kContactingRelayText = "Contacting the relay server\u2026";
inline constexpr std::string_view kPrivateGameCreatedText =
    "Private game created. Its join code appears here in a moment.";
inline constexpr std::string_view kOnlyHostDoorText = "Only the host can open or close the door.";
inline constexpr std::string_view kDoorOpenText = "The door is open: players can join.";
inline constexpr std::string_view kDoorClosedText = "The door is closed: nobody else can join.";
inline constexpr std::string_view kHostClosedGameText = "The host closed the game.";
inline constexpr std::string_view kReceivedSetupText = "Received the host's Setup.";
inline constexpr std::string_view kRenameRetryText = "Choose a different player name before retrying.";
// "Could not join: {refusal}." with the host's refusal.
inline constexpr std::string_view kCouldNotJoinText = "Could not join: {}.";
inline constexpr std::string_view kGameNeedsPasswordText = "This game needs a password.";

// The cleaned title, or "{name}'s game" with the trimmed player name when nothing is left of it.
[[nodiscard]] std::string room_title(std::string_view typed_title, std::string_view player_name);

// Hosts a game: directly on the request's port at `state.game_bind_address`, or on the relay
// registration when one is given (the relay contact job's answer). Nothing on success (the status
// line says how others join), or the sentence; a refusal before the lobby opened drops the new
// transport and leaves the previous game as it was.
[[nodiscard]] std::optional<std::string> host_network_game(
    MultiplayerState& state, network_host::MultiplayerDesktop& desktop, HostRequest request,
    std::optional<relay_client::RelayRegistration> relay = std::nullopt);

// Joins the game at the typed address (blanks around it do not count). An "enet://" join opens in
// the frame; a "noray://" one runs on the worker "zk-relay-join" with the status "Contacting the
// relay server…" and is finished by `complete_relay_join`. A bad address, then a name with nothing
// left once cleaned, are refused before anything opens.
[[nodiscard]] std::optional<std::string> join_game_by_address(MultiplayerState& state,
                                                              network_host::MultiplayerDesktop& desktop,
                                                              std::string_view typed_address);

// Once a frame: when the relay join's worker has answered, the join goes on with its transport, or
// the status line shows why it failed. Whether a relay join is still waiting.
bool complete_relay_join(MultiplayerState& state);

// The host opens or closes its door; the members get the new view.
[[nodiscard]] std::optional<std::string> set_room_door(MultiplayerState& state, bool open);

// A non-blocking datagram socket on `bind` with a fresh random identity, or "{address}: {why}".
[[nodiscard]] std::expected<LocalPresence, std::string> open_local_presence_socket(
    const platform::SocketAddress& bind);

// The members of the game this machine is in: the host's own list, a member's copy from the host's
// last view, or none before it arrived or outside a game.
[[nodiscard]] std::vector<net::LobbyMember> room_member_list(const network_host::NetworkGame& game);
// The members of a room: the host's own list (the host first, then in order of joining), a member's
// copy from the host's last view, or none before it arrived.
[[nodiscard]] std::vector<net::LobbyMember> room_member_list(const RoomConnection& room);

// A member's own teams to offer for the slots it holds, in slot order: only while its local Setup
// is the host's (the same digest, with a team pool) and its selection picks as many teams as the
// host's view has slots; otherwise none.
[[nodiscard]] std::optional<std::vector<std::vector<std::uint8_t>>> select_own_offered_teams(
    const MultiplayerState& state, const network_lobby::NetworkSetup& local_setup);

// The multiplayer tick's share of the lobby traffic, once a frame. The host greets connections,
// answers join requests, takes in its members' messages and chat and forgets departed peers; a
// member takes in the host's messages, sends its join request once the challenge came, records chat
// and, when the host closed the game or the connection ended, leaves it with the reason on the
// status line. A member takes its events in their order of arrival; a message from the host that
// does not decode shows its fault at once and ends the frame's handling, and the events after it
// wait, in order, for the next frame. A member whose name the host refused leaves with "Choose a different player name
// before retrying." and keeps its name and the address it joined for the rename dialog.
void handle_lobby_packets(MultiplayerState& state);

}  // namespace zk::multiplayer
