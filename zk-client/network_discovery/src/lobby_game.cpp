// Listed entries are read leniently (a bad number only loses its field) and published fields are
// cleaned of control characters and cut to their limit before they leave the program.
#include "zk/network_discovery/lobby_game.h"

#include <limits>

#include "zk/base/debug_text.h"
#include "zk/base/decimal_seed.h"
#include "zk/base/unicode_class.h"
#include "zk/base/utf8.h"

namespace zk::network_discovery {

namespace {

// Decimal digits with at most one leading "+", within the type's range.
template <class Number>
std::optional<Number> read_number(std::string_view text) {
  // The sign is stripped before the empty check, so "+" alone is refused just like "", and "++1"
  // fails on its second plus in the digit loop.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing the range after every digit keeps the running value small enough that the next
    // multiplication cannot wrap for the types read here. For an 8-bit field "255" passes, while
    // "256" goes 2, 25, 256 and is refused.
    if (value > std::numeric_limits<Number>::max()) return std::nullopt;
  }
  return static_cast<Number>(value);
}

// The pointer leads into `reply` and is valid only while that command lives unchanged. When a key
// is repeated the first pair wins, and a key that is absent gives null.
const std::string* first_pair(const ServiceCommand& reply, std::string_view key) {
  for (const auto& [k, v] : reply.pairs) {
    if (k == key) return &v;
  }
  return nullptr;
}

template <class Number>
std::optional<Number> number_pair(const ServiceCommand& reply, std::string_view key) {
  const std::string* value = first_pair(reply, key);
  return value != nullptr ? read_number<Number>(*value) : std::nullopt;
}

bool blank(std::string_view text) {
  return base::trim_unicode_white_space(text).empty();
}

}  // namespace

// Only a missing id makes an entry fail. The first parameter is the id, later ones are flags in
// any order, and flags not known here are ignored. A field that is absent or malformed stays empty
// while the rest of the entry is kept.
std::expected<LobbyGame, LobbyServiceError> decode_lobby_game(const ServiceCommand& reply) {
  if (reply.params.empty())
    return std::unexpected(LobbyServiceError::unexpected_reply("lobby without an id"));
  LobbyGame game;
  game.id = reply.params.front();
  for (std::size_t i = 1; i < reply.params.size(); ++i) {
    if (reply.params[i] == "locked") game.locked = true;
    if (reply.params[i] == "hidden") game.hidden = true;
  }
  const std::string* name = first_pair(reply, "name");
  game.name = name != nullptr ? *name : std::string(kDefaultLobbyGameName);
  if (const std::string* host = first_pair(reply, "host")) game.host = *host;
  game.rules = number_pair<std::uint32_t>(reply, "rules");
  game.protocol = number_pair<std::uint16_t>(reply, "protocol");
  game.players = number_pair<std::uint8_t>(reply, "players");
  game.capacity = number_pair<std::uint8_t>(reply, "capacity");
  game.watchers = number_pair<std::uint8_t>(reply, "watchers");
  const std::string* is_protected = first_pair(reply, "protected");
  // Only the exact text "1" counts as protected; an absent pair or any other value reads as
  // unprotected.
  game.is_protected = is_protected != nullptr && *is_protected == "1";
  const std::string* kind = first_pair(reply, "kind");
  game.room = kind != nullptr && *kind == "room";
  return game;
}

std::string clean_listing_text(std::string_view text) {
  std::string out;
  std::size_t kept = 0;
  std::size_t pos = 0;
  // The limit counts code points, not bytes, so the result can be longer in bytes than
  // `kListingTextLimit`. Control characters are skipped before the count and use up none of it.
  // The loop relies on `next_utf8` moving `pos` forward.
  while (pos < text.size() && kept < kListingTextLimit) {
    const char32_t c = base::next_utf8(text, pos);
    if (base::is_control_character(c)) continue;
    base::append_utf8(out, c);
    ++kept;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> listing_pairs(const LobbyListing& listing) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string name = clean_listing_text(listing.name);
  // The test comes after cleaning, because a name made only of control characters is empty by
  // then, and `encode_service_command` refuses a pair with an empty value.
  if (blank(name)) name = std::string(kDefaultLobbyGameName);
  pairs.emplace_back("name", std::move(name));
  pairs.emplace_back("protocol", std::to_string(listing.protocol));
  pairs.emplace_back("rules", std::to_string(listing.rules));
  pairs.emplace_back("players", std::to_string(listing.players));
  pairs.emplace_back("capacity", std::to_string(listing.capacity));
  pairs.emplace_back("protected", listing.is_protected ? "1" : "0");
  pairs.emplace_back("kind", listing.room ? "room" : "game");
  // The cleaned host is what is checked: a host of control characters alone would otherwise be sent
  // as a pair without a value, which the writer refuses.
  if (std::string host = clean_listing_text(listing.host); !blank(host))
    pairs.emplace_back("host", std::move(host));
  // Without a watcher count the pair is left out altogether, which a reader can tell apart from a
  // count of 0.
  if (listing.has_watchers) pairs.emplace_back("watchers", std::to_string(listing.watchers));
  return pairs;
}

}  // namespace zk::network_discovery
