// One network game as the desktop keeps it, and Go!, which starts a network match from its lobby on
// the host and on every member. The desktop's own services reach the lobby through the narrow
// `MultiplayerDesktop`; the shell's desktop state implements it, tests use a fake.
//
// The host prepares its match and builds the session configuration before it announces the start:
// a Setup that does not prepare announces nothing and leaves the lobby open to a corrected Setup.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zk/net/chat_words.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_series.h"
#include "zk/network_session/network_session.h"

namespace zk::network_host {

inline constexpr std::string_view kChooseGameDataText = "Choose the game data folder first.";
inline constexpr std::string_view kNotConnectedText = "Not connected to a game.";
inline constexpr std::string_view kRoomSettingsChangedText =
    "Apply or cancel the changed settings before Go!.";
inline constexpr std::string_view kOpenLobbyText = "Open the lobby first.";
inline constexpr std::string_view kHostNotStartedText = "The host has not started the match.";
inline constexpr std::string_view kChooseSetupText = "Choose the teams and schemes in Setup first.";
inline constexpr std::string_view kWaitingForPlayerText = "Waiting for another player to join.";
inline constexpr std::string_view kHumanTeamNeedsPlayerText = "Every human team needs a player.";
inline constexpr std::string_view kCloseDoorText = "Close the door before starting.";
inline constexpr std::string_view kEnteredTeamsOnTrialText = "Waiting for the check of the entered teams.";
inline constexpr std::string_view kSlotsDifferText = "The lobby's team slots differ from the prepared Setup.";
inline constexpr std::string_view kHumanTeamBeforeStartText =
    "Every human team needs a player before the match can start.";

// What the lobby needs of the desktop beyond its own record.
class MultiplayerDesktop {
 public:
  MultiplayerDesktop() = default;
  MultiplayerDesktop(const MultiplayerDesktop&) = delete;
  MultiplayerDesktop& operator=(const MultiplayerDesktop&) = delete;
  virtual ~MultiplayerDesktop() = default;

  // A game-data folder is open.
  [[nodiscard]] virtual bool has_game_data() const = 0;
  // Host: the room settings being edited on the page differ from the lobby's.
  [[nodiscard]] virtual bool room_setup_changed() const = 0;
  // The user's "Censor chat" preference and the game data's chat word list, when it has one.
  [[nodiscard]] virtual bool censor_chat() const = 0;
  [[nodiscard]] virtual std::optional<net::ChatWordList> chat_word_list() const = 0;
  // The Setup's match prepared from the game data and the network runtime built on it: the lockstep
  // match with the values it was checked with, or the sentence of the step that failed.
  [[nodiscard]] virtual std::expected<network_session::PreparedLockstepMatch, std::string>
  prepare_network_round(const network_lobby::NetworkSetup& setup) = 0;
  // Where the session rebuilds its match from, for recovery.
  [[nodiscard]] virtual std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup& setup) = 0;
};

enum class OnlineState : std::uint8_t { Idle, LobbyOpen, MatchRunning, BetweenRounds };

struct NetworkGame {
  std::shared_ptr<network_transport::TransportCell> cell;
  std::variant<std::monostate, HostLobby, MemberLobby> lobby;
  std::optional<network_session::NetworkSession> session;
  // The Setup the running match was prepared from, apart from the lobby's.
  std::optional<network_lobby::NetworkSetup> match_setup;
  network_series::NetworkSeries series;
  OnlineState online = OnlineState::Idle;
  std::string status;
  // The multiplayer tick's copy of the ids it last broadcast to the lobby.
  std::vector<net::PeerId> last_broadcast;
};

// The players (the host and every member owning a slot) in ascending id order, as a session names
// its participants, and the spectators in member order.
struct Participants {
  std::vector<net::PeerId> players;
  std::vector<net::PeerId> spectators;
  friend bool operator==(const Participants&, const Participants&) = default;
};
[[nodiscard]] Participants split_players_and_watchers(std::span<const net::LobbyMember> members,
                                                      std::span<const net::TeamSlot> slots);

// The first sentence that keeps the host from starting, or none.
[[nodiscard]] std::optional<std::string> start_blocker(const HostLobby& lobby);

// The first 16 bytes of the SHA-256 of the time in nanoseconds since 1970 (128 bits), the process id
// (32 bits) and the counter (64 bits), each little-endian. It names a session and its shared replay;
// it is never a secret.
[[nodiscard]] net::SessionIdentity session_identity_of(std::uint64_t nanoseconds_low,
                                                       std::uint64_t nanoseconds_high,
                                                       std::uint32_t process_id, std::uint64_t counter);
// A fresh identity from the wall clock, this process and the process-wide counter.
[[nodiscard]] net::SessionIdentity derive_session_identity();

// The host's session configuration: one controller per team slot against the prepared teams, in the
// match's turn order (team number k + 1 is the slot at the prepared teams' position for k).
[[nodiscard]] std::expected<net::SessionConfig, std::string> build_session_configuration(
    const HostLobby& lobby, std::span<const net::PeerId> players, const net::SessionIdentity& identity,
    const network_session::CheckedSetupValues& checked);

// The member's session for the start the host announced: the view's players are the session's
// members and its members name the chat machines. With the prepared match the session waits for
// the host's configuration; without one (a spectator who came into a running match) it rebuilds
// the match from the host's record. Without a local identity on the transport: "not connected to a
// game".
[[nodiscard]] std::expected<network_session::NetworkSession, net::NetworkError> open_member_session(
    const std::shared_ptr<network_transport::TransportCell>& cell, const net::LobbyView& view,
    std::optional<network_session::PreparedLockstepMatch> prepared, bool spectator, MultiplayerDesktop& desktop,
    const network_lobby::NetworkSetup& setup);

// Go!: nothing when the match started (the status line reads "Starting the match…"), or the
// sentence to show while the lobby stays open.
[[nodiscard]] std::optional<std::string> start_network_match(NetworkGame& game, MultiplayerDesktop& desktop);

}  // namespace zk::network_host
