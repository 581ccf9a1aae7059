// The online game lobby as its page reads it each frame: the members, the team slots, the chat, the
// player's own teams with what they offer and what is in the game, the status and start texts, and
// the flags that say who this player is in the game and how the game is reached. Built once a frame
// by `build_lobby_page_view` from the lobby's per-frame copy; the page only reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/net/chat.h"
#include "zk/net/digest_record.h"

namespace zk::multiplayer {
struct MultiplayerState;
}  // namespace zk::multiplayer
namespace zk::network_lobby {
struct NetworkSetup;
}  // namespace zk::network_lobby

namespace zk::menu_online {

// The most members, slots, own teams and chat lines a view holds, and the longest text of one: what
// peers send beyond that is not shown.
inline constexpr std::size_t kMaxViewMembers = 64;
inline constexpr std::size_t kMaxViewSlots = 64;
inline constexpr std::size_t kMaxViewOwnTeams = 256;
inline constexpr std::size_t kMaxViewChatLines = 200;
inline constexpr std::size_t kMaxViewTextBytes = 128;

struct LobbyMemberView {
  std::string name;
  std::uint32_t member_id = 0;  // the host is member 1
  bool ready = false;
  std::uint8_t nation = 0;  // 1 to 49 a flag, anything else none
  friend bool operator==(const LobbyMemberView&, const LobbyMemberView&) = default;
};

inline constexpr std::uint32_t kOpenSlot = 0;
inline constexpr std::uint32_t kComputerSlot = 1;
inline constexpr std::uint32_t kMemberSlot = 2;

struct LobbySlotView {
  std::string team_name;
  std::uint32_t kind = kOpenSlot;
  std::uint32_t holder = 0;  // a member id, for a member's slot
  friend bool operator==(const LobbySlotView&, const LobbySlotView&) = default;
};

// The room's settings as the lobby announces them.
struct LobbyRoomSettings {
  bool door_open = false;
  bool has_password = false;
  std::uint8_t teams_per_player = 1;
  std::uint8_t victories = 1;
  friend bool operator==(const LobbyRoomSettings&, const LobbyRoomSettings&) = default;
};

// What the host may edit of its game, from its settings draft or else the settings in force.
struct LobbyHostSettings {
  std::optional<std::string> password;
  std::optional<std::string> game_name;
  bool victories_fixed = false;  // a series runs: the victories stay until it ends
  std::uint8_t teams_allowed = 6;
  std::uint8_t teams_per_player = 1;
  std::uint8_t victories = 1;
  friend bool operator==(const LobbyHostSettings&, const LobbyHostSettings&) = default;
};

struct LobbyPageView {
  std::string title;
  std::vector<LobbyMemberView> members;
  std::vector<LobbySlotView> slots;
  std::vector<net::ChatLine> chat_lines;
  std::vector<std::string> own_team_names;
  std::vector<std::size_t> offered_teams;
  std::vector<std::size_t> in_game_teams;
  std::shared_ptr<const network_lobby::NetworkSetup> setup;
  // The SHA-256 of the Setup's shared encoding, which keys its landscape preview; none without a
  // Setup or when it could not be encoded.
  std::optional<net::DigestRecord> setup_digest;
  std::optional<std::string> lobby_status;
  std::optional<std::string> start_blocker;
  std::optional<std::string> invite_code;
  // The room's teams-per-player limit, none without room settings.
  std::optional<std::uint8_t> teams_per_player;
  std::uint32_t own_member_id = 0;
  bool is_host = false;
  bool own_ready = false;
  bool ready_allowed = false;
  bool locked = false;
  bool setup_changed = false;
  bool draft_exists = false;
  bool unlisted = false;
  bool local_network = false;
  bool via_relay = false;
  bool shared_replay_available = false;
  // A joiner waiting to be let in: the whole seconds since it asked to join; none once the host's
  // first view arrived or while the host asks for the game's password.
  std::optional<std::uint64_t> connecting_seconds;
  // The host asked this joiner for the game's password and has not let it in yet.
  bool password_needed = false;
  // While the match is being started: the players who have not confirmed it yet, in their order.
  std::vector<std::string> waiting_for;
  // The room's settings (none before a joiner has the host's view), and for the host its editable
  // ones.
  std::optional<LobbyRoomSettings> room_settings;
  std::optional<LobbyHostSettings> host_settings;
};

// What the view takes from services above the multiplayer state: the player's own team names (the
// team library, in its order), a member's status texts (the host's Setup check, or the team hint),
// whether a member's Setup check is still pending, whether the host's room setup changed, and how
// a joiner's entry stands (waiting to be let in, or asked for the game's password).
struct LobbyViewInputs {
  std::vector<std::string> own_team_names;
  std::optional<std::string> member_status;
  bool setup_check_pending = false;
  bool setup_changed = false;
  std::optional<std::uint64_t> connecting_seconds;
  bool password_needed = false;
};

// A peer's or the lobby's text as the pages show it: control characters dropped, invalid UTF-8
// replaced, at most `max_bytes` bytes, cut at a character boundary.
[[nodiscard]] std::string clean_peer_text(std::string_view text, std::size_t max_bytes = kMaxViewTextBytes);

// The view of the lobby this player is in, or none outside one. The record's owner keeps the shared
// copy of the lobby's Setup up to date first (`multiplayer::keep_lobby_setup_share`).
[[nodiscard]] std::optional<LobbyPageView> build_lobby_page_view(const multiplayer::MultiplayerState& state,
                                                                 LobbyViewInputs inputs);

}  // namespace zk::menu_online
