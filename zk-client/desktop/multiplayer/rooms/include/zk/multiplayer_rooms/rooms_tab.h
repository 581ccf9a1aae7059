// The multiplayer screen's Rooms tab: the lobby service's rooms listed, created and entered, and,
// while the player is in a room, the room page with its members, public and private chat, the room
// password, and the games listed in the room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/multiplayer_pages/player_fields.h"
#include "zk/net/session_error.h"
#include "zk/ui/geometry.h"

namespace zk::multiplayer {
struct MultiplayerState;
struct TypedDrafts;
}  // namespace zk::multiplayer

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
  // The network record the tab reads, the drafts its fields edit in place, and the player block
  // drawn over it.
  const multiplayer::MultiplayerState& state;
  multiplayer::TypedDrafts& drafts;
  const multiplayer_pages::PlayerFieldsDesk& player;
  const multiplayer_pages::MultiplayerIcons* icons = nullptr;
  std::function<void(std::uint8_t)> request_sound{};
  // Hosting and joining a game from the room; a refusal's sentence.
  std::function<std::optional<std::string>(bool private_game)> host_game{};
  std::function<std::optional<std::string>(std::string_view address)> join_address{};
};

// What the tab asks of the network game, in the order it asked. A frame carries at most one of
// the operations from Create Room on.
struct ChooseListedRow {
  std::size_t row = 0;  // of the lobby service's listing, or of the games listed in the room
};
struct SortGameLists {
  std::uint8_t column = 0;
};
struct ShowRoomBoard {
  bool private_board = false;
};
struct MarkRoomChatSeen {
  std::uint64_t lines = 0;
};
struct MarkRoomRecipient {
  net::PeerId member{};
  bool marked = false;
};
struct SendRoomChat {
  std::string typed;
};
struct CreateRoom {};
struct EnterListedRoom {
  std::string id;
};
struct RefreshRooms {};
struct SubmitRoomPassword {};
struct LeaveRoom {};
struct JoinRoomGame {
  std::string address;
};
struct HostRoomGame {};
using RoomsAction = std::variant<SortGameLists, ChooseListedRow, ShowRoomBoard, MarkRoomChatSeen,
                                 MarkRoomRecipient, SendRoomChat, CreateRoom, EnterListedRoom, RefreshRooms,
                                 SubmitRoomPassword, LeaveRoom, JoinRoomGame, HostRoomGame>;
using RoomsActions = std::vector<RoomsAction>;

// The tab below the player block at the page origin: the room page while a room connection
// exists, else the rooms listed. It reads the record, edits only the drafts, and gives the rest.
[[nodiscard]] RoomsActions rooms_page(const RoomsDesk& desk, ui::Ui& ui, ui::Vec2 origin);

// The record's owner runs one frame of the tab: the player block, whose changes are applied before
// the rest of the tab reads the record, then the tab, whose changes are applied in order; the
// operations the tab asked for (the lobby refresh, the room created, entered or left, a chat line,
// a game hosted or joined) are started here, after the player's settings are saved where they go
// with a game or a room.
void rooms_tab(const RoomsDesk& desk, multiplayer::MultiplayerState& state, ui::Ui& ui, ui::Vec2 origin);

// The member list's hover text: the hovered member's name with its nation, followed on the private
// board by the highlight hint; the list's hint when no member is hovered.
[[nodiscard]] std::string members_hint(std::optional<std::string_view> name, std::uint8_t nation,
                                       bool private_board);

}  // namespace zk::multiplayer_rooms
