// Leaving the network game from the modern menu's online pages: one way for the lobby's Leave and
// the network rounds panel's, with the sentence that says what was cancelled.
#pragma once

#include <string_view>

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::menu_online_screen {

// Hosting, or applying the host's settings, needs the local setup the game is hosted from.
inline constexpr std::string_view kNoLocalSetupText = "There is no local setup to host.";
// How a failed save of the multiplayer settings begins.
inline constexpr std::string_view kSettingsNotSavedText = "Multiplayer settings not saved";

// Cancels what the online pages wait for (`cancel_network_start`): the game takes its leave and this
// machine's share of it ends (the hosted game's listing, its responder and join code). The status
// message then says "Start cancelled. Your local Setup is retained." when a start was under way,
// "Connection cancelled. Your local Setup is retained." when a joiner's connection had not been
// answered yet, and otherwise, when a game's lobby was left, "You left the game.".
void cancel_online_attempt(shell::DesktopState& desktop);

}  // namespace zk::menu_online_screen
