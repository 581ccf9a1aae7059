// The online game lobby page: the header with the game's title and how it is reached, and the six
// panels of the lobby (players and their teams, chat, spectators, team slots with the player's own
// teams, landscape and game settings) drawn from the frame's `LobbyPageView`. The page never talks
// to the session: its choices are `OnlineAction`s, applied by the desktop after the frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/ui/geometry.h"

namespace zk::menu {
struct MenuFrame;
struct MenuItemResponse;
}  // namespace zk::menu

namespace zk::menu_online {

// The fields of the lobby page that outlive a frame: the cursor over the player's own teams, and
// the opening time of the lobby frame that was last set up (a new one starts with fresh focus).
struct LobbyPageFields {
  std::size_t own_team_cursor = 0;
  std::optional<double> frame_set_up_for{};
};

// The header's title and subtitle.
[[nodiscard]] std::string lobby_page_title(const LobbyPageView& view);
[[nodiscard]] std::string lobby_page_subtitle(const LobbyPageView& view);

// The second line of a slot row: "Computer", "You · choose to give up", the holder's name (or
// "Player {id}"), or "Open · choose to play".
[[nodiscard]] std::string lobby_slot_caption(const LobbyPageView& view, const LobbySlotView& slot);

// Whether the member holds at least one slot.
[[nodiscard]] bool member_holds_slot(const LobbyPageView& view, std::uint32_t member_id);

// The notices of refused own-team controls.
inline constexpr OnlineNotice kEmptyLibraryNotice{"Your team library is empty", "Make a team in Teams first"};
inline constexpr OnlineNotice kAlreadyOfferedNotice{"That team is already offered", ""};
inline constexpr OnlineNotice kTeamLimitNotice{"Team limit reached",
                                               "The host allows fewer teams per player"};
inline constexpr OnlineNotice kAlreadyWatchingNotice{"You are already watching", ""};

// The widget keys of the page.
inline constexpr std::string_view kLobbySpectateKey = "online-lobby-spectate";
inline constexpr std::string_view kLobbySlotKey = "online-slot";
inline constexpr std::string_view kLobbyTeamPickKey = "online-team-pick";
inline constexpr std::string_view kLobbyTeamAddKey = "online-team-add";
inline constexpr std::string_view kLobbyTeamRemoveKey = "online-team-remove";
inline constexpr std::string_view kLobbyDismissKey = "online-dismiss";

// The content rectangles of the lobby's six panels, for the parts that other pages draw into them.
struct LobbyPanels {
  ui::Rect players{};
  ui::Rect chat{};
  ui::Rect spectators{};
  ui::Rect teams{};
  ui::Rect landscape{};
  ui::Rect settings{};
  // The bottom band below the panels, for the bar and the status line.
  ui::Rect bar{};
};

// The refusal of a disabled control that was chosen: the refusal cue once (a confirm already has
// it from the widget kit) and its notice.
void refuse_chosen(menu::MenuFrame& frame, const menu::MenuItemResponse& response, const OnlineNotice& notice);

// Draws the lobby in `page` for one frame, queueing the user's choices in `actions`.
LobbyPanels online_lobby_page(menu::MenuFrame& frame, LobbyPageFields& fields, const LobbyPageView& view,
                              const ui::Rect& page, std::vector<OnlineAction>& actions);

}  // namespace zk::menu_online
