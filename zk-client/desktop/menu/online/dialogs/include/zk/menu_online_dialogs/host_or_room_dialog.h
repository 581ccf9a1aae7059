// The dialog of the online root page that hosts a game (on the Internet, listed or unlisted, or on
// the local network) or creates a room of the public lobby. Its request is an action the desktop
// applies after the frame; the dialog then waits until no hosting or room request runs and judges the
// outcome from the multiplayer state: a hosted game or an entered room closes it, anything else shows
// why in a notice and under the fields and keeps the drafts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_online/online_root_page.h"
#include "zk/ui/geometry.h"

namespace zk::menu {
struct MenuFrame;
}  // namespace zk::menu
namespace zk::ui {
struct Painter;
}  // namespace zk::ui

namespace zk::menu_online {

// What the dialog reads of the multiplayer state each frame.
struct HostOrRoomView {
  bool local_network = false;
  // Any online request runs; one of hosting or creating a room does.
  bool request_in_flight = false;
  bool hosting_request_in_flight = false;
  // A game is hosted (or joined); the player is in a room.
  bool hosting = false;
  bool in_room = false;
  std::string player_name{};
  std::string status_text{};
};

enum class HostOrRoomMode : std::uint8_t { HostGame = 0, CreateRoom = 1 };

inline constexpr std::string_view kOnlineGameNameKey = "online-game-name";
inline constexpr std::string_view kOnlineGamePasswordKey = "online-game-new-password";
inline constexpr std::string_view kOnlineGameUnlistedKey = "online-game-unlisted";
inline constexpr std::string_view kOnlineGameCancelKey = "online-game-cancel";
inline constexpr std::string_view kOnlineGameHostKey = "online-game-host";
inline constexpr std::string_view kOnlineRoomNameKey = "online-room-name";
inline constexpr std::string_view kOnlineRoomPasswordKey = "online-room-new-password";
inline constexpr std::string_view kOnlineRoomCancelKey = "online-room-cancel";
inline constexpr std::string_view kOnlineRoomCreateKey = "online-room-create";
inline constexpr std::string_view kContactingRelayText = "Contacting the relay server\u2026";

// A dialog's message: the text wrapped in the body face at 0.85 units, clipped to `rect`.
void paint_dialog_message(const ui::Painter& painter, float unit, const ui::Rect& rect, std::string_view text,
                          ui::Color32 colour);

// The password a draft asks for: none when it is empty or only white space, else as typed.
[[nodiscard]] std::optional<std::string> dialog_password(std::string_view draft);

// The outcome of the request the dialog waits for, once none runs: success closes the dialog and
// empties its drafts, failure shows why and keeps them. False once the dialog has closed. The
// dialog does this itself each frame; the desktop does it when a hosted game's lobby stands in for
// the root page and the dialog is not drawn.
bool settle_host_or_room_dialog(menu::MenuFrame& frame, OnlinePageState& state, const HostOrRoomView& view,
                                HostOrRoomMode mode);

// Draws the dialog over `screen` for one frame and queues its request in `actions`; the drafts, the
// unlisted switch, the waiting flag and the error line live in `state`. Returns false once the
// dialog has closed.
bool host_or_room_dialog(menu::MenuFrame& frame, OnlinePageState& state, const HostOrRoomView& view,
                         const ui::Rect& screen, HostOrRoomMode mode, std::vector<OnlineAction>& actions);

}  // namespace zk::menu_online
