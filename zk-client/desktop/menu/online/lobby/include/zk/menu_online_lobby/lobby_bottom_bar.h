// The lobby's bottom band: Leave, the host's Go!, door, Apply and Cancel changes, Save replay when
// a shared replay is kept, the Ready box, and the status line that says what the game waits for.
// The bar changes nothing itself but the leave confirmation it opens: every other choice is an
// `OnlineAction`, and each refusal of a disabled control is its notice.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/ui/geometry.h"

namespace zk::menu {
struct MenuFrame;
}  // namespace zk::menu

namespace zk::menu_online_lobby {

// The bar's buttons pair this key with "leave", "go", "door", "apply", "cancel" and "replay"; the
// Ready box is `kLobbyReadyKey`.
inline constexpr std::string_view kLobbyBarKey = "online-lobby";

inline constexpr menu_online::OnlineNotice kApplyFirstNotice{"Apply your changes first",
                                                             "Everyone confirms them again"};
inline constexpr std::string_view kNotReadyToStartTitle = "Not ready to start";
inline constexpr std::string_view kNotReadyYetTitle = "Not ready yet";
inline constexpr std::string_view kWaitForSetupText = "Wait for the host's Setup";
inline constexpr std::string_view kHostStatusText =
    "Configure the game, open the door to invite players, then close it before Go.";
inline constexpr std::string_view kJoinerStatusText = "Only the host can change the setup or start the match.";

// The status line's sentence: the desktop's status message when there is one, else the lobby's
// status, else what the host or a joiner may do.
[[nodiscard]] std::string lobby_status_line(const menu_online::LobbyPageView& view,
                                            std::string_view status_message);

// Leave and Back: the modal cue, and the leave confirmation opened now.
void open_leave_confirmation(menu::MenuFrame& frame, menu_online::OnlinePageState& state);

// Draws the band for one frame; Leave opens the leave confirmation in `state`.
void lobby_bottom_bar(menu::MenuFrame& frame, menu_online::OnlinePageState& state,
                      const menu_online::LobbyPageView& view, const ui::Rect& band,
                      std::string_view status_message, std::vector<menu_online::OnlineAction>& actions);

}  // namespace zk::menu_online_lobby
