// The lobby pages' clicks of one frame carried out against the lobby this machine is in: as host
// through the lobby's own operations, as member by sending lobby messages to the host. The page gets
// one status text: the outcome of the last action carried out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/network_host/network_game.h"

namespace zk::network_host {

inline constexpr std::string_view kOpenLobbyToChatText = "Open the lobby to chat.";
inline constexpr std::string_view kChooseRecipientsText =
    "Choose who receives the private message in the player list.";
inline constexpr std::string_view kChooseJoinedPlayerText = "Choose a joined player first.";
inline constexpr std::string_view kTeamReservedText = "That team belongs to the player who entered it.";
inline constexpr std::string_view kTeamUnavailableText = "That team is not available.";
inline constexpr std::string_view kTeamLimitText = "You already play as many teams as the game allows.";
inline constexpr std::string_view kNotYourTeamText = "You do not control that team.";
inline constexpr std::string_view kTypeMessageText = "Type a message first.";
inline constexpr std::string_view kStillJoiningText = "Still joining the game.";
inline constexpr std::string_view kStillReceivingSetupText = "Still receiving the host's Setup.";
inline constexpr std::string_view kLeftGameText = "You left the game.";

// What the page asked for in this frame; every field may be empty.
struct LobbyActions {
  std::optional<std::size_t> pick_slot{};
  std::optional<std::size_t> give_up_slot{};
  std::optional<net::PeerId> dismiss{};  // host only
  bool send_chat = false;
  bool go = false;  // host: start the match
  bool leave = false;
  std::optional<bool> ready{};  // empty leaves it unchanged
};

// The page's fields the actions read and write.
struct LobbyPageFields {
  std::string chat_draft{};
  // Private lines go to the players chosen in the player list (not on the between-round page).
  bool private_message = false;
  std::vector<net::PeerId> chosen_players{};
  bool between_rounds_page = false;
  std::string status{};
  std::optional<net::PeerId> removal_choice{};
};

// One typed chat line of the host: cleaned ("Type a message first." when blank), parsed against
// the members (a refusal is its sentence), echoed in the host's chat and routed to its members.
[[nodiscard]] std::expected<void, net::NetworkError> send_host_chat_line(HostLobby& lobby, std::string_view line);
// One typed chat line of a member: cleaned, parsed against the roster of the host's last view,
// echoed in the member's chat and sent to the host as a chat request.
[[nodiscard]] std::expected<void, net::NetworkError> send_member_chat_line(MemberLobby& lobby,
                                                                           std::string_view line);

// Carries out the frame's actions: nothing without a lobby; a failure's text replaces the status,
// a sent chat line empties the draft, the removal choice is cleared, then Go! and leaving.
void apply_lobby_actions(NetworkGame& game, MultiplayerDesktop& desktop, const LobbyActions& actions,
                         LobbyPageFields& page);

}  // namespace zk::network_host
