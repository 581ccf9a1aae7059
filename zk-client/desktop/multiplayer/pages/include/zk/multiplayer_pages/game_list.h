// The two-column table of games and rooms ("Game" and "Players") the multiplayer screen shows for
// the lobby service's rooms and games, the games on the local network and the games in the entered
// room; the row a lobby directory entry makes, and the order the rows are shown in. The caller
// builds the rows every frame and keeps the selection; the table returns the row chosen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "zk/multiplayer/servers.h"
#include "zk/ui/geometry.h"

namespace zk::network_discovery {
struct LobbyGame;
}

namespace zk::ui {
class Ui;
}

namespace zk::multiplayer_pages {

struct MultiplayerIcons;
using multiplayer::GameListRow;

inline constexpr std::string_view kRoomsListKey = "multiplayer-rooms";
inline constexpr std::string_view kGamesListKey = "multiplayer-games";
inline constexpr std::string_view kLanGamesListKey = "multiplayer-lan-games";
inline constexpr std::string_view kRoomGamesListKey = "multiplayer-room-games";

inline constexpr std::uint8_t kSortByName = 0;
inline constexpr std::uint8_t kSortByPlayers = 1;

inline constexpr std::uint8_t kOpenRank = 1;
inline constexpr std::uint8_t kProtectedRank = 2;

inline constexpr std::string_view kClosedSuffix = " \u2014 closed";
inline constexpr std::string_view kOtherVersionSuffix = " \u2014 other version";
inline constexpr std::string_view kPasswordSuffix = " \u2014 password";

// The row of a lobby directory entry: compatible when open and of this program's protocol and
// rules; its label the name, the counts " (players/capacity)" when both are known, and " — closed",
// " — other version" or " — password".
[[nodiscard]] GameListRow game_row_from_lobby_entry(const network_discovery::LobbyGame& entry, bool selected);

// The same from the fields a local-network answer gives.
[[nodiscard]] GameListRow game_row(std::string_view name, std::optional<std::uint8_t> players,
                                   std::optional<std::uint8_t> capacity, bool locked, bool is_protected,
                                   bool compatible, bool selected);

// Whether row i is shown before row j: open games first, then protected ones, then the rest; within
// a rank by more players (column 1) or by the lower-cased name (any other column).
[[nodiscard]] bool game_list_order(std::span<const GameListRow> rows, std::uint8_t sort_column, std::size_t i,
                                   std::size_t j);

// The table at `rect` under one of the four keys. The header buttons set `sort_column` in place
// (one value for all four lists). Returns the index into `rows` of the row chosen this frame by a
// click or the keyboard.
std::optional<std::size_t> multiplayer_game_list(ui::Ui& ui, const MultiplayerIcons* icons,
                                                 const ui::Rect& rect, std::string_view key,
                                                 std::span<const GameListRow> rows,
                                                 std::uint8_t& sort_column);

}  // namespace zk::multiplayer_pages
