// The status line of the network rounds panel, which the Results section shows between the rounds
// of a network series: what the bottom bar tells a player about the next round.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zk::menu_results {

inline constexpr std::string_view kStartingNextRoundText = "Starting the next round\u2026";
inline constexpr std::string_view kPressGoText = "Press Go! for the next round.";
inline constexpr std::string_view kWaitingForHostText = "Waiting for the host to start the next round.";

// What the line is chosen from: whether the next round is being started, the desktop's status
// message, the lobby's hint and whether this player hosts the game.
struct NetworkRoundsStatus {
  bool starting = false;
  std::string_view status_message{};
  std::optional<std::string_view> hint{};
  bool host = false;
};

// The first that applies: "Starting the next round…" while it starts (even over a status message),
// the status message when there is one, the lobby's hint, then "Press Go! for the next round." for
// the host and "Waiting for the host to start the next round." for everyone else.
[[nodiscard]] std::string network_rounds_status_text(const NetworkRoundsStatus& status);

}  // namespace zk::menu_results
