// A game or room as the lobby directory lists it, the fields a host publishes about its own, and the
// conversions between them and the service's reply lines and pairs.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/network_discovery/service_line.h"

namespace zk::network_discovery {

// The name of a listing without one, or whose name is empty or only white space.
inline constexpr std::string_view kDefaultLobbyGameName = "Tumbets 2 game";
// The characters of a published name or host name that are kept.
inline constexpr std::size_t kListingTextLimit = 48;

struct LobbyGame {
  std::string id;
  std::string name;
  std::optional<std::string> host;
  std::optional<std::uint32_t> rules;
  std::optional<std::uint16_t> protocol;
  std::optional<std::uint8_t> players;
  std::optional<std::uint8_t> capacity;
  std::optional<std::uint8_t> watchers;
  bool locked = false;
  bool hidden = false;
  bool is_protected = false;
  bool room = false;

  friend bool operator==(const LobbyGame&, const LobbyGame&) = default;
};

struct LobbyListing {
  std::string name;
  std::string host;
  std::uint32_t rules = 0;
  bool has_watchers = false;
  std::uint8_t watchers = 0;
  std::uint16_t protocol = 0;
  bool is_protected = false;
  bool room = false;
  std::uint8_t players = 0;
  std::uint8_t capacity = 0;

  friend bool operator==(const LobbyListing&, const LobbyListing&) = default;
};

// A reply in the entry form: the id first, then `locked` and `hidden` flags and the pairs. Numbers
// that do not read leave their field absent; only a reply without any parameter is refused
// (`UnexpectedReply` "lobby without an id").
[[nodiscard]] std::expected<LobbyGame, LobbyServiceError> decode_lobby_game(const ServiceCommand& reply);
// Without the characters below U+0020 and from U+007F to U+009F, and at most the first 48 of the rest.
[[nodiscard]] std::string clean_listing_text(std::string_view text);
// name, protocol, rules, players, capacity, protected, kind, then host and watchers when present.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> listing_pairs(const LobbyListing& listing);

}  // namespace zk::network_discovery
