// The multiplayer pages' background jobs and the checks of what the player typed before one starts:
// the lobby service's listing, quick join and join codes, and the relay registration of a game about
// to be hosted. Each job is one worker thread with its own name that answers through a one-message
// channel; the tick applies the answer (`apply_multiplayer_job`) without waiting. One job of these
// kinds runs at a time: a new one replaces a running one, whose answer is then lost, except that a
// refresh while a listing runs starts nothing. A worker that cannot start is a sentence on the
// status line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/network_host/network_game.h"
#include "zk/platform/clock.h"

namespace zk::multiplayer_tick {

inline constexpr std::string_view kLookingForGameText = "Looking for an open game\u2026";
inline constexpr std::string_view kContactingGameText = "Contacting the game\u2026";
inline constexpr std::string_view kTypeJoinCodeText = "Type the join code the host gave you.";
inline constexpr std::string_view kPortRangeText = "Enter a port number between 1 and 65535.";
inline constexpr std::string_view kTypeGamePasswordText = "Type a password for your game, or clear Password.";
inline constexpr std::string_view kLobbyDidNotListText =
    "The lobby service did not list this game. Players can still join it with {}";

// Starts listing the lobby service's games and rooms; the status line is emptied, and emptied again
// when the list arrives.
void start_lobby_refresh(multiplayer::MultiplayerState& state);
// The same for the modern Online pages, whose status line keeps the last outcome until another
// operation replaces it: a failure to list writes its sentence there, nothing else does.
void start_lobby_listing(multiplayer::MultiplayerState& state);
// Starts looking for the fullest open game and joining it ("Looking for an open game…").
void start_quick_join(multiplayer::MultiplayerState& state);
// Checks the typed join code (trimmed; only ASCII letters, digits, "-" and "_") and starts the join.
void submit_join_code(multiplayer::MultiplayerState& state);
// Starts finding the game (or, with `room`, the room) a code names ("Contacting the game…").
void start_join_job(multiplayer::MultiplayerState& state, std::string code, bool room = false);
// Starts registering with the relay for the game of `request` ("Contacting the relay server…").
void start_relay_hosting(multiplayer::MultiplayerState& state, std::string relay, multiplayer::HostRequest request);
// The same for a room this player is about to open.
void start_relay_hosting(multiplayer::MultiplayerState& state, std::string relay,
                         multiplayer::RoomCreationRequest request);

// The typed game port: trimmed, one optional "+", digits only, 1 to 65535.
[[nodiscard]] std::optional<std::uint16_t> parse_game_port(std::string_view typed);

// Hosts a game from the pages: checks the port and the password field, prepares the Setup from the
// local setup, then hosts directly or (a relay server given, not on the local-network tab) starts
// the relay registration. Nothing on success, or the sentence.
[[nodiscard]] std::optional<std::string> start_hosting(multiplayer::MultiplayerState& state,
                                                       network_host::MultiplayerDesktop& desktop,
                                                       multiplayer::HostedSetupDesktop& hosted, bool private_game,
                                                       std::optional<std::string> title);

// The check of the host's Setup against this player's game data as the desktop runs it on a worker
// thread: the Setup's match prepared with the local game data (the host's terrain rebuilt from its
// record) and the picture of its terrain. Safe to call on any thread; none without a game-data
// folder.
using SetupCheckService = std::function<multiplayer::SetupCheckAnswer(const network_lobby::NetworkSetup&)>;

inline constexpr std::string_view kChooseGameDataToCheckText = "Choose the game data folder to check the host's Setup.";
inline constexpr std::string_view kSetupCheckStoppedText = "The Setup check stopped unexpectedly.";
inline constexpr std::string_view kCheckingSetupText = "Checking the host's Setup against your game data\u2026";
inline constexpr std::string_view kRebuildingTerrainText = "Rebuilding the host's terrain from your game data\u2026";

// Makes sure the Setup with this digest is checked: an outcome already held for it stands; a check
// running for it is polled without waiting, and once it passed its picture becomes
// `received_terrain_preview`; otherwise a check starts on the worker "zk-setup-check". At most one
// check runs: while one for another digest runs, this Setup waits for it to answer, and that answer
// is dropped. Without `service`: "Choose the game data folder to check the host's Setup.". A worker
// that cannot start is the check's failure, with the system's sentence; a failed check is not run
// again for the same Setup.
void ensure_setup_check(multiplayer::MultiplayerState& state, const net::DigestRecord& digest,
                        const network_lobby::NetworkSetup& setup, const SetupCheckService* service);

// What a member's pages say about the host's Setup: while its parts arrive "Receiving the host's
// Setup: {received} of {total} parts."; once it is held, its check's progress or failure (none once
// it passed). None outside a joined lobby.
[[nodiscard]] std::optional<std::string> setup_check_status(multiplayer::MultiplayerState& state,
                                                            const SetupCheckService* service);

// The tick's share: a private game's join code once the lobby-service worker sent it ("Your join
// code is {code}. Friends enter it under Join with a code."), or, when the worker ended without
// one, the address players can still join with.
void take_join_code(multiplayer::MultiplayerState& state);
// The tick's share: the running job's answer applied once it arrived; a job whose worker ended
// without an answer is dropped. `now` stamps a listing. A room found by its code is entered, and a
// relay registration for a room opens that room.
void apply_multiplayer_job(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                           platform::Duration now);

}  // namespace zk::multiplayer_tick
