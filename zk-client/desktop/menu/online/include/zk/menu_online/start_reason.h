// What the host's Go! waits for, in the line beside it: the network lobby and the rounds page
// between the rounds of a series read the same lobby view and say it in the same words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zk::menu_online {

struct LobbyPageView;

// The lobby describes its line beside Go! under this key.
inline constexpr std::string_view kStartReasonKey = "online-lobby-start-reason";
inline constexpr std::string_view kStartReasonText = "Go! waits: {}";
// The line that stands first while the host has changes that everyone must confirm again.
inline constexpr std::string_view kChangesPendingText = "Changes pending \u00B7 Apply to share";

// The host's reason why Go! cannot start yet: "Go! waits: {start blocker}" while the page takes
// changes and no unapplied change stands first; none for a joiner.
[[nodiscard]] std::optional<std::string> start_reason_line(const LobbyPageView& view);

}  // namespace zk::menu_online
