// The multiplayer screen's Rooms tab: the lobby service's rooms listed, created and entered, and,
// while the player is in a room, the room page with its members, public and private chat, the room
// password, and the games listed in the room.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/multiplayer_pages/player_fields.h"
#include "zk/ui/geometry.h"

namespace zk::multiplayer {
struct MultiplayerState;
}

namespace zk::multiplayer_pages {
struct MultiplayerIcons;
}

namespace zk::ui {
class Ui;
}

namespace zk::multiplayer_rooms {

inline constexpr std::string_view kInLobbyKey = "multiplayer-in-lobby";
inline constexpr std::string_view kMembersHint = "This shows you a list of the players in the lobby.";
inline constexpr std::string_view kPrivateHighlightHint =
    "\nDouble click to change private message highlight status.\n";
inline constexpr std::string_view kNoRoomsText = "No rooms are open. Create one.";
inline constexpr std::string_view kNoRoomGamesText =
    "No games in this room yet. Create one, and it is listed here.";
inline constexpr std::size_t kMaxRecipients = 14;
// The sounds of the room page: a private highlight changed, a board clicked, the board following a
// new line to the private or the public board.
inline constexpr std::uint8_t kHighlightSound = 10;
inline constexpr std::uint8_t kBoardSound = 9;
inline constexpr std::uint8_t kToPrivateSound = 12;
inline constexpr std::uint8_t kToPublicSound = 13;

// What the tab needs of the screen and the desktop.
struct RoomsDesk {
  // The network record the tab changes, and the player block drawn over it.
  multiplayer::MultiplayerState& state;
  multiplayer_pages::PlayerFieldsDesk& player;
  const multiplayer_pages::MultiplayerIcons* icons = nullptr;
  std::function<void(std::uint8_t)> request_sound{};
  // Hosting and joining a game from the room; a refusal's sentence.
  std::function<std::optional<std::string>(bool private_game)> host_game{};
  std::function<std::optional<std::string>(std::string_view address)> join_address{};
};

// The tab at the page origin: the room page while a room connection exists, else the rooms listed.
void rooms_tab(RoomsDesk& desk, ui::Ui& ui, ui::Vec2 origin);

// The room page alone.
void room_page(RoomsDesk& desk, ui::Ui& ui, ui::Vec2 origin);

// The member list's hover text: the hovered member's name with its nation, followed on the private
// board by the highlight hint; the list's hint when no member is hovered.
[[nodiscard]] std::string members_hint(std::optional<std::string_view> name, std::uint8_t nation,
                                       bool private_board);

}  // namespace zk::multiplayer_rooms
