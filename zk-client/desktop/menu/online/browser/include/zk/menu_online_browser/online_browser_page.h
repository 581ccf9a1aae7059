// The game browser of the online root page: on the Internet tab the games and rooms the lobby
// service lists (inside a room, that room's games), on the Local network tab the games found on the
// network, and the two states in which the Internet tab has no listing: offline, or the lobby service
// not answering. Rows and chips are built afresh every frame from the multiplayer state, every text
// from peers or the lobby service cleaned and bounded first; only the visible rows are laid out. The
// browser's choices are `OnlineAction`s applied by the desktop after the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_online/browser_row.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/ui/geometry.h"

namespace zk::menu {
struct MenuFrame;
}  // namespace zk::menu
namespace zk::multiplayer {
struct MultiplayerState;
}  // namespace zk::multiplayer
namespace zk::net {
struct LobbyMember;
struct MemberEntry;
}  // namespace zk::net
namespace zk::network_discovery {
struct LobbyGame;
}  // namespace zk::network_discovery

namespace zk::menu_online {

// The most rows and chips a frame builds; a listing beyond them is not shown.
inline constexpr std::size_t kMaxBrowserRows = 4096;
inline constexpr std::size_t kMaxRoomChips = 64;

// One room of the public lobby.
struct RoomChip {
  std::string room_id;
  std::string name;
  bool password = false;
  bool compatible = false;
  friend bool operator==(const RoomChip&, const RoomChip&) = default;
};

// A walk over the lobby service's directory.
struct LobbyGameCursor {
  std::span<const network_discovery::LobbyGame> entries;
  std::size_t next = 0;
};

// The next game of the directory (rooms and hidden entries are skipped), or none at its end. A
// locked entry is "Closed"; one without this program's protocol version and rules revision, both
// present, is "Other version".
[[nodiscard]] std::optional<BrowserRow> next_lobby_game_row(LobbyGameCursor& cursor);

// The rooms of the directory that are not hidden, in directory order.
[[nodiscard]] std::vector<RoomChip> lobby_room_chips(std::span<const network_discovery::LobbyGame> entries);

// The games listed in a room, each hosted by the member of its host id (none when that member left);
// a game whose door is closed is "Closed".
[[nodiscard]] std::vector<BrowserRow> room_game_rows(std::span<const net::MemberEntry> games,
                                                     std::span<const net::LobbyMember> members);

// What the browser shows this frame.
struct BrowserView {
  bool local_network = false;
  // Inside a room: its name (cleaned, possibly empty).
  std::optional<std::string> room_name{};
  std::vector<BrowserRow> rows{};
  std::vector<RoomChip> chips{};
  // An online job (a listing, a join, a contact) is running; the listing itself is.
  bool request_in_flight = false;
  bool listing_running = false;
  bool player_name_empty = true;
  // Local network: the line under the title ("Nearby: …" or why nobody can be seen), and why
  // discovery found nothing.
  std::string nearby_text{};
  std::optional<std::string> discovery_error{};
  // A menu modal (the hub's player card, for one) is open over the page: the wheel is its own.
  bool hub_overlay_open = false;
};

[[nodiscard]] BrowserView build_browser_view(const multiplayer::MultiplayerState& state);

// The widget keys of the browser.
inline constexpr std::string_view kOnlineRefreshKey = "online-refresh";
inline constexpr std::string_view kOnlineRoomAddKey = "online-room-add";
inline constexpr std::string_view kOnlineRoomUpKey = "online-room-up";
inline constexpr std::string_view kOnlineRoomChatKey = "online-room-chat";
inline constexpr std::string_view kOnlineRoomKey = "online-room";
inline constexpr std::string_view kOnlineGameKey = "online-game";
inline constexpr std::string_view kOnlineTryAgainKey = "online-try-again";
inline constexpr std::string_view kOnlineToLanKey = "online-to-lan";
inline constexpr std::string_view kOnlineBrowserEmptyKey = "online-browser-empty";
inline constexpr std::string_view kOnlineBrowserTitleKey = "online-browser-title";

inline constexpr std::string_view kNoLanGamesText =
    "No games on your network yet. Host one, or join by its enet:// address.";
inline constexpr std::string_view kLookingForGamesText = "Looking for games\u2026";
inline constexpr std::string_view kNoLobbyGamesText = "No games here yet. Host one!";
inline constexpr std::string_view kNoRoomGamesText = "No games in this room yet. Host one!";

// The rows of the list for a list `height` tall at unit `u`: at least one.
[[nodiscard]] std::size_t visible_browser_rows(float height, float u);

// Draws the browser in `area` (the root's browser area), queueing its choices in `actions`; the
// first visible row, the dialog it opens and the offline flag that "Try again" renews live in
// `state`; the address "Try again" reads is kept through its action.
void online_browser_page(menu::MenuFrame& frame, const OnlineRootLink& link, OnlinePageState& state,
                         const BrowserView& view, const ui::Rect& area, const OnlinePageServices& services,
                         std::vector<OnlineAction>& actions);

}  // namespace zk::menu_online
