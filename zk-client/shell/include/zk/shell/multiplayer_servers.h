// The servers a player reaches for network play, kept in "multiplayer-servers-v1.conf": the lobby
// service, where games and rooms are listed, the relay, through which a game is hosted when it is
// set, and the address the local-network search asks. Read once at start (a refused record leaves
// the default servers and says why on the multiplayer status line) and written again by the servers
// dialog's "Save servers".
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/multiplayer/servers.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_records.h"

namespace zk::shell {

inline constexpr std::size_t kEndpointByteLimit = 96;

struct MultiplayerServers {
  // A canonical endpoint with a host.
  std::string lobby{};
  // A canonical endpoint, or empty for hosting directly.
  std::string relay{};
  // The local-network search address as typed, without surrounding white space: an IP address, with
  // or without its port.
  std::string search{std::string(multiplayer::kDefaultLanSearchText)};
  friend bool operator==(const MultiplayerServers&, const MultiplayerServers&) = default;
};

// The servers in force when the record names none: the default lobby service and relay.
[[nodiscard]] MultiplayerServers default_multiplayer_servers();

// The canonical endpoint of a typed text: the host as typed, a colon and the port in decimal
// (`default_port` when none is typed), at most 96 bytes as typed and as written. Surrounding white
// space is dropped and an empty text is the empty endpoint. Anything else gives "\"{text}\" is not a host
// name or host:port." (a text past the 96-byte limit is quoted only up to it).
[[nodiscard]] std::expected<std::string, base::TextError> parse_endpoint(std::string_view typed,
                                                                         std::uint16_t default_port);

// Both typed endpoints, the lobby service on port 9980 and the relay on 8890 by default. A refusal
// names its field ("Lobby service: …", "Relay: …"); the lobby service must name a host, the relay
// may be empty.
[[nodiscard]] std::expected<MultiplayerServers, base::TextError> parse_multiplayer_servers(
    std::string_view lobby, std::string_view relay);

// The typed local-network search address without its surrounding white space, when it is one the
// search can ask (at most 64 bytes); otherwise "Search address: \"{text}\" is not an address to
// search.".
[[nodiscard]] std::expected<std::string, base::TextError> parse_lan_search_text(std::string_view typed);

// The record: the header, "lobby=" and "relay=" with the two canonical endpoints and, when the
// search address is not the default one, "search=" with it as a fifth line. A record of the
// default search address keeps the four lines that programs without the search line read too.
[[nodiscard]] std::string encode_multiplayer_servers(const MultiplayerServers& servers);

// Accepts only a record of 256 bytes at most ("Multiplayer servers settings exceed 256 bytes.", the
// record storage's own sentence), in UTF-8, whose endpoints and search address are accepted and
// that its own values encode back to, byte for byte. A record without the search line holds the
// default search address.
[[nodiscard]] std::expected<MultiplayerServers, base::TextError> read_multiplayer_servers(
    std::span<const std::uint8_t> bytes);

struct MultiplayerServersState {
  // Absent when the run has no storage for the record; the servers then hold for the run only.
  std::optional<settings_file::RecordStorage> storage{};
  MultiplayerServers servers = default_multiplayer_servers();
  // The servers dialog's typed texts, once it has any.
  std::optional<MultiplayerServers> draft{};
  // Empty, or the last sentence of loading or saving the servers.
  std::string status{};
};

// The start-up load. No record keeps the default servers; a refused one keeps them too, with "{why}
// The default multiplayer servers are used." on the status line.
void load_multiplayer_servers(MultiplayerServersState& state, const settings_file::OpenedStorage& storage,
                              std::span<const std::string> protected_folders);

// "Save servers": the drafts (made from the servers in force when there are none) and the search
// address are checked, and a refusal is the status with nothing else changed. A record that would
// pass the record's size is not written ("Multiplayer servers not saved: …"), so that the next start
// never finds one it refuses. Accepted drafts become the servers in force and
// their canonical texts the drafts; the record is written ("Multiplayer servers saved." or
// "Multiplayer servers not saved: {why}"), or without storage "Multiplayer servers set for this
// session.". True when either endpoint changed, so that the caller forgets the old lobby's listing.
[[nodiscard]] bool save_multiplayer_servers(MultiplayerServersState& state,
                                            std::span<const std::string> protected_folders);

}  // namespace zk::shell
