// One row of the online game browser: a game the lobby service lists, joined by its lobby id, or a
// game joined directly by its address (a local-network game, a game listed in a room).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk::menu_online {

// The statuses of a row that cannot be joined.
inline constexpr std::string_view kClosedStatus = "Closed";
inline constexpr std::string_view kOtherVersionStatus = "Other version";

struct BrowserRow {
  enum class Kind : std::uint8_t { LobbyGame = 0, DirectAddress = 1 };
  Kind kind = Kind::LobbyGame;
  // The lobby id, or the address ("enet://…") or code a direct join uses.
  std::string join_text;
  std::string name;
  std::optional<std::string> hosted_by{};
  std::optional<std::string_view> status{};
  bool watchers_shown = false;
  std::uint8_t watchers = 0;
  bool counts_known = false;
  std::uint8_t players = 0;
  std::uint8_t capacity = 0;
  bool password = false;
  friend bool operator==(const BrowserRow&, const BrowserRow&) = default;
};

}  // namespace zk::menu_online
