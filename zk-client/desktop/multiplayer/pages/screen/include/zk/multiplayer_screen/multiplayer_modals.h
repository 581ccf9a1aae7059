// The multiplayer screen's modals over its page, each in the original-style modal frame over a
// dimmed backdrop: the rename dialog after the host refused the player name, the connecting dialog
// while a member waits for the host's first view, and the waiting dialog while the match start waits
// for players to confirm; and the join password prompt a member answers when the host asks for one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/multiplayer/network_start_cancel.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/multiplayer_screen/screen_actions.h"

namespace zk::multiplayer_screen {

inline constexpr std::string_view kRenameModalKey = "multiplayer-name-221";
inline constexpr std::string_view kConnectModalKey = "multiplayer-connect-243";
inline constexpr std::string_view kWaitingModalKey = "multiplayer-waiting-297-4938";
// The sentences of a cancelled connection or start are the network game's own.
using multiplayer::kConnectionCancelledText;
using multiplayer::kStartCancelledText;
inline constexpr std::string_view kConnectingText = "Connecting to the host\u2026";
inline constexpr std::string_view kAdditionalWaitingText = "Additional waiting players: ";
inline constexpr std::size_t kWaitingRows = 13;
// A game's password is 1 to 64 bytes; the prompt takes no more.
inline constexpr std::size_t kJoinPasswordBytes = 64;

enum class MultiplayerModal : std::uint8_t { None, Rename, Waiting, Connecting };

// Which modal the state asks for, first match winning: a rename, a start waiting for confirmations,
// a member still connecting (its join request sent, or no password demanded).
[[nodiscard]] MultiplayerModal multiplayer_modal(const multiplayer::MultiplayerState& state);

// Whole seconds as hours, minutes and seconds: "0:01:05", "10:00:00".
[[nodiscard]] std::string connection_elapsed_text(std::uint64_t seconds);

// The text cut to at most `limit` bytes before a character that would not fit whole.
[[nodiscard]] std::string cut_to_bytes(std::string text, std::size_t limit);

// Whether the join password prompt shows: a member in the lobby whose host demands a password it
// has not sent yet.
[[nodiscard]] bool join_password_prompt_shown(const multiplayer::MultiplayerState& state);

// At most one modal, over everything the screen drew; gives its changes.
[[nodiscard]] ScreenActions draw_multiplayer_modals(const MultiplayerScreenDesk& desk, ui::Ui& ui);
// The waiting modal, whose dialog is the host's template or a member's; gives its changes.
[[nodiscard]] ScreenActions draw_waiting_modal(const MultiplayerScreenDesk& desk, ui::Ui& ui);
// The prompt at the page origin, drawn after the page and before the status line; the password is
// typed into `drafts`. Gives its changes.
[[nodiscard]] ScreenActions join_password_prompt(const MultiplayerScreenDesk& desk,
                                                 multiplayer::TypedDrafts& drafts, ui::Ui& ui,
                                                 ui::Vec2 origin);

}  // namespace zk::multiplayer_screen
