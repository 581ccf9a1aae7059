// The servers a player reaches before any game: the default lobby service and relay, and this
// computer's own address as the others would see it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/platform/net_socket.h"

namespace zk::multiplayer {

inline constexpr std::uint16_t kLobbyServicePort = 9980;
inline constexpr std::uint16_t kRelayPort = 8890;
inline constexpr std::uint16_t kGamePort = 27215;

// The one host both defaults name. The project runs no public service, and a name under ".invalid"
// never resolves, so a player who sets nothing reaches no one until a deployment names its host.
inline constexpr std::string_view kDefaultServerHost = "pelmora.invalid";

struct DefaultServers {
  std::string lobby;  // "pelmora.invalid:9980"
  std::string relay;  // "pelmora.invalid:8890"
};

// The default lobby service and relay server, each the default host, a colon and its port.
[[nodiscard]] DefaultServers default_relay_servers();

// The local-network search address in force when none was saved: the broadcast address, asked on
// the query port.
inline constexpr std::string_view kDefaultLanSearchText = "255.255.255.255";
// The longest search address the servers dialog takes and the record keeps, in bytes.
inline constexpr std::size_t kLanSearchTextLimit = 64;
// The typed search address: an address with its port, or an address literal asked on the query
// port 27216; surrounding white space does not count. Nothing for any other text.
[[nodiscard]] std::optional<platform::SocketAddress> lan_search_address(std::string_view typed);

// What the address reads when this computer has no route to offer.
inline constexpr std::string_view kUnavailableAddress = "Unavailable";

// The address this computer sends from towards the documentation address 192.0.2.1, port 9, in
// its usual text form without a port, or "Unavailable". A datagram socket is connected towards it,
// which sends nothing and only makes the system choose the route.
[[nodiscard]] std::string local_ip_address();
// The same towards another destination (the tests' own socket on 127.0.0.1).
[[nodiscard]] std::string local_ip_address_towards(const platform::SocketAddress& towards);

// One row of the game and room lists, built fresh every frame.
struct GameListRow {
  std::string label{};  // what the row says; its accessible name
  std::string name{};   // the "Game" column, and the sort key
  bool has_players = false;
  std::uint8_t players = 0;
  bool selected = false;
  // Only compatible rows can be chosen.
  bool compatible = false;
  std::uint8_t rank = 0;  // 1 open, 2 open with a password, 0 anything else
  // A sentence in place of entries: the list wraps it to its width instead of cutting it.
  bool text_only = false;
  friend bool operator==(const GameListRow&, const GameListRow&) = default;
};

// A row that only shows a sentence in place of entries ("Looking for games…"); it is never
// compatible, so it can never be chosen.
[[nodiscard]] GameListRow placeholder_game_row(std::string_view text);

}  // namespace zk::multiplayer
