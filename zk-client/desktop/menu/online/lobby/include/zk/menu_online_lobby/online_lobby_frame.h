// The online game lobby's frame: the lobby content in a large modal over the menu and, on top of
// it, at most one overlay that blocks it: "Connecting…" while a joiner waits to be let in, "Game
// password" when the host asks for the password, "Starting the match…" while the match starts and
// "Leave the game?" when the user asked to leave. The frame never changes the session: every choice
// of the content and the overlays is an `OnlineAction`, applied by the desktop after the frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online_lobby/game_settings_panel.h"
#include "zk/menu_online_lobby/lobby_landscape_chat.h"

namespace zk::menu {
struct MenuFrame;
struct MenuPromptEntry;
}  // namespace zk::menu

namespace zk::menu_online_lobby {

using menu_online::LobbyPageView;
using menu_online::OnlineAction;
using menu_online::OnlineDialog;

// The overlay over the lobby, in the order in which the first that applies is drawn.
enum class LobbyOverlay : std::uint8_t { Connecting = 0, Password = 1, Starting = 2, LeaveConfirmation = 3 };

inline constexpr std::string_view kLobbyReadyKey = "online-lobby-ready";
inline constexpr std::string_view kOverlayCancelKey = "online-overlay-cancel";
inline constexpr std::string_view kGamePasswordKey = "online-game-password";
inline constexpr std::string_view kPasswordLeaveKey = "online-password-leave";
inline constexpr std::string_view kPasswordJoinKey = "online-password-join";
inline constexpr std::string_view kLeaveStayKey = "online-leave-stay";
inline constexpr std::string_view kLeaveGoKey = "online-leave-go";

inline constexpr std::uint64_t kGamePasswordChars = 64;

// The overlay of this frame: waiting to be let in, then the password, then the start, then the
// leave confirmation that the online dialog keeps; none when nothing blocks the lobby.
[[nodiscard]] std::optional<LobbyOverlay> lobby_overlay(const LobbyPageView& view, OnlineDialog dialog);

// The overlay's title and its text above the buttons.
[[nodiscard]] std::string_view lobby_overlay_title(LobbyOverlay overlay);
[[nodiscard]] std::string lobby_overlay_body(const LobbyPageView& view, LobbyOverlay overlay);

// What the frame needs beside the online page's state: the page's prompts for the frame, whether
// the menu root shows a dialog of its own (Back is then the root's), the typed game password, the
// desktop's status message (shown under the password overlay's text), what the game settings
// panel reads of the desktop (the player's name and the Play setup's scheme labels), the chat line
// being typed, the landscape preview the lobby keeps and what the Setup check holds for the view's
// Setup.
struct LobbyFrameLink {
  std::optional<std::vector<menu::MenuPromptEntry>>& prompts;
  bool root_modal_open = false;
  std::string& password;
  std::string_view status_message{};
  GameSettingsInputs settings{};
  std::string& chat;
  LandscapePreviewCache& landscape;
  LandscapePreview preview{};
};

// Draws the lobby and its overlay for one frame over the whole screen, queueing the choices in
// `actions`; the leave confirmation is the page's online dialog, so it outlives the frame.
void online_lobby_frame(menu::MenuFrame& frame, const LobbyFrameLink& link,
                        menu_online::OnlinePageState& state, menu_online::LobbyPageFields& fields,
                        const LobbyPageView& view, std::vector<OnlineAction>& actions);

}  // namespace zk::menu_online_lobby
