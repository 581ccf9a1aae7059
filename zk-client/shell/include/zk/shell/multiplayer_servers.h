// The servers a player reaches for network play, kept in "multiplayer-servers-v1.conf": the lobby
// service, where games and rooms are listed, and the relay, through which a game is hosted when it
// is set. Read once at start (a refused record leaves the default servers and says why on the
// multiplayer status line) and written again by the servers dialog's "Save servers".
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_records.h"

namespace zk::shell {

inline constexpr std::size_t kEndpointByteLimit = 96;

struct MultiplayerServers {
  // A canonical endpoint with a host.
  std::string lobby{};
  // A canonical endpoint, or empty for hosting directly.
  std::string relay{};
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

// The four-line record of two canonical endpoints.
[[nodiscard]] std::string encode_multiplayer_servers(const MultiplayerServers& servers);

// Accepts only a record of 256 bytes at most ("Multiplayer servers settings exceed 256 bytes.", the
// record storage's own sentence), in UTF-8, whose endpoints are canonical and that its
// own endpoints encode back to, byte for byte.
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

// "Save servers": the drafts (made from the servers in force when there are none) are checked, and
// a refusal is the status with nothing else changed. Accepted drafts become the servers in force and
// their canonical texts the drafts; the record is written ("Multiplayer servers saved." or
// "Multiplayer servers not saved: {why}"), or without storage "Multiplayer servers set for this
// session.". True when either endpoint changed, so that the caller forgets the old lobby's listing.
[[nodiscard]] bool save_multiplayer_servers(MultiplayerServersState& state,
                                            std::span<const std::string> protected_folders);

}  // namespace zk::shell
