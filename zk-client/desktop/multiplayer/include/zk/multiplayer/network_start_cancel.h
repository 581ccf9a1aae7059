// Cancelling what the network pages are waiting for, applied by the owner of the network game's
// record when a page asks for it: a match start the session announced, or a connection to a game
// that has not answered yet. Either way the network session is left, and the status line says what
// was cancelled.
#pragma once

#include <optional>
#include <string_view>

namespace zk::multiplayer {

struct MultiplayerState;

inline constexpr std::string_view kStartCancelledText = "Start cancelled. Your local Setup is retained.";
inline constexpr std::string_view kConnectionCancelledText =
    "Connection cancelled. Your local Setup is retained.";

// The session is left in every case; a pending start gives kStartCancelledText, else a connection
// attempt of a joining player outside any lobby or room gives kConnectionCancelledText, else the
// status line stays as it was. Returns the sentence put on the status line, if any.
std::optional<std::string_view> cancel_network_start(MultiplayerState& state);

}  // namespace zk::multiplayer
