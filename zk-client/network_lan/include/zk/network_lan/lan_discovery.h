// Games and players on the local network, found without a server. A browser sends a query datagram
// every two seconds and keeps a table of the hosts' presence answers to its latest query; every
// participating program sends a player beacon every two seconds and keeps a table of the players it
// hears. A row not heard from for six seconds goes. Everything runs on the calling thread on
// non-blocking sockets, bounded per poll; every operation takes the current instant.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/platform/net_socket.h"

namespace zk::network_lan {

inline constexpr std::uint16_t kLanQueryPort = 27216;
inline constexpr std::uint16_t kPlayerBeaconPort = 27219;
inline constexpr std::uint16_t kLanProtocolVersion = 11;
inline constexpr std::uint32_t kLanRulesRevision = 27;
inline constexpr std::uint8_t kLanCapacity = 8;
inline constexpr std::size_t kLanTableLimit = 64;
inline constexpr std::size_t kLanPollLimit = 128;
inline constexpr std::size_t kLanAnswerLimit = 32;
inline constexpr std::size_t kLanReceiveBuffer = 96;
inline constexpr std::size_t kLanQueryBytes = 16;
inline constexpr std::size_t kLanPresenceFixedBytes = 42;
inline constexpr std::size_t kLanPresenceLimit = 90;
inline constexpr std::size_t kPlayerBeaconFixedBytes = 22;
inline constexpr std::size_t kLanNameLimit = 48;
inline constexpr std::chrono::seconds kLanSendInterval{2};
inline constexpr std::chrono::seconds kLanForgetAfter{6};
inline constexpr std::string_view kLanDefaultGameName = "Tumbets 2 game";

using LanClock = std::chrono::steady_clock;
using LanInstant = LanClock::time_point;
using LanInstanceId = std::array<std::uint8_t, 16>;

// A 64-bit value from the wall clock, hashed with SipHash-1-3 under the calling thread's key pair
// (drawn once per thread from the secure random source); two calls never give the same input.
[[nodiscard]] std::uint64_t time_seeded_random_u64();
// A 128-bit identity from the secure random source (from two time-seeded values should it fail).
[[nodiscard]] LanInstanceId random_instance_id();

// What a host says about its game in a presence.
struct LanPresenceFields {
  std::string name;
  std::uint16_t game_port = 0;
  std::uint32_t rules_revision = kLanRulesRevision;
  std::uint8_t players = 0;
  std::uint8_t capacity = kLanCapacity;
  bool open = false;
  bool is_protected = false;
};

// A presence datagram as read, before its nonce is checked against the browser's.
struct LanPresence {
  std::uint16_t protocol_version = 0;
  std::uint64_t nonce = 0;
  LanInstanceId instance_id{};
  LanPresenceFields fields;
};

struct LanGame {
  std::string name;
  std::uint16_t game_port = 0;
  std::uint32_t rules_revision = 0;
  std::uint8_t players = 0;
  std::uint8_t capacity = 0;
  bool open = false;
  bool is_protected = false;
  std::uint16_t protocol_version = 0;
  platform::SocketAddress sender;
  LanInstanceId instance_id{};
  LanInstant last_heard{};
};

struct LanSearch {
  std::vector<LanGame> games;
  std::optional<LanInstant> last_query;
  platform::UdpSocket socket;
  std::uint64_t nonce = 0;
  std::uint16_t protocol_version = kLanProtocolVersion;
};

struct BeaconPlayer {
  LanInstanceId player_id{};
  std::string name;
  LanInstant last_heard{};
};

struct PlayerBeacons {
  std::vector<BeaconPlayer> players;
  std::optional<LanInstant> last_beacon;
  platform::UdpSocket socket;
  LanInstanceId own_id{};
};

struct BeaconEvent {
  enum class Kind : std::uint8_t { Joined, Left };
  Kind kind = Kind::Joined;
  std::string name;
  friend bool operator==(const BeaconEvent&, const BeaconEvent&) = default;
};

// The error texts are the socket address, a colon and a space, and the system's text.
[[nodiscard]] std::expected<LanSearch, std::string> open_lan_search(const platform::IpAddress& local,
                                                                    std::uint16_t protocol_version);
// A new nonce, then the query to every target; the last failure's text, or nothing.
[[nodiscard]] std::optional<std::string> send_lan_query(LanSearch& search,
                                                        std::span<const platform::SocketAddress> targets,
                                                        LanInstant now);
// Where a search asks besides its search address: the loopback address of the search address's
// family on the same port, so that a game hosted on this computer answers even where a broadcast
// never comes back to the computer that sent it. Nothing when the search address is that loopback
// address already.
[[nodiscard]] std::optional<platform::SocketAddress> lan_loopback_target(
    const platform::SocketAddress& search);
// The search address followed by its loopback target, each once.
[[nodiscard]] std::vector<platform::SocketAddress> lan_search_targets(const platform::SocketAddress& search);
// One query (one new nonce) to the search address and, when given, the same query to `loopback`.
// The failure text of the search address, or nothing: a loopback send that fails (a browser bound
// to an interface that cannot reach it) changes nothing the player set, so it is not reported.
[[nodiscard]] std::optional<std::string> send_lan_search_query(
    LanSearch& search, const platform::SocketAddress& search_address,
    const std::optional<platform::SocketAddress>& loopback, LanInstant now);
// Whether the table changed. A game is one row, however many of the queries it answered: a row
// heard from a network address keeps that address when the same game also answers through the
// loopback address, so that the row neither flickers nor changes its address with every answer.
[[nodiscard]] bool poll_lan_presence(LanSearch& search, LanInstant now);

[[nodiscard]] std::vector<std::uint8_t> write_lan_query(std::uint16_t protocol_version, std::uint64_t nonce);
[[nodiscard]] std::vector<std::uint8_t> write_lan_presence(std::uint16_t protocol_version,
                                                           std::uint64_t nonce,
                                                           const LanInstanceId& instance_id,
                                                           const LanPresenceFields& fields);
// The acceptance rules of each datagram: nothing for one that is not valid.
[[nodiscard]] std::optional<std::uint64_t> read_lan_query(base::Bytes datagram);
[[nodiscard]] std::optional<LanPresence> read_lan_presence(base::Bytes datagram);
// Whether an address belongs to the local network a responder answers: IPv4 loopback, 10/8,
// 172.16/12, 192.168/16 and 169.254/16; IPv6 ::1, fe80::/10 and fc00::/7; an IPv4-mapped IPv6
// address by its IPv4 rule.
[[nodiscard]] bool local_network_source(const platform::IpAddress& address) noexcept;

// The sources a responder answered last, so that a source is answered at most once in 500 ms: the
// newest 64 sources (address and port), each with when it was last answered.
inline constexpr std::size_t kLanAnswerMemory = 64;
inline constexpr std::chrono::milliseconds kLanAnswerSpacing{500};
struct LanAnswerMemory {
  struct Entry {
    platform::SocketAddress source;
    LanInstant answered{};
  };
  std::vector<Entry> entries;  // at most 64
};

// The host's side: reads up to 32 datagrams waiting on its answering socket and answers each query
// from a local-network source not answered in the last 500 ms; anything else is read and dropped,
// failed sends are ignored. The number of queries answered. A presence answer is larger than the
// query, so answering anyone would let spoofed queries aim the host's answers at any address.
std::size_t answer_lan_queries(platform::UdpSocket& socket, const LanInstanceId& instance_id,
                               const LanPresenceFields& fields, LanAnswerMemory& memory, LanInstant now);

// The error text of a local-network socket that could not be bound to `bind`: the address, a colon
// and the system's text, except for a port another socket already holds, which bound sockets of
// other copies of the program share (address reuse) and only a socket that keeps its port to itself
// refuses: "another Pelmora on this computer already answers on port {port}".
[[nodiscard]] std::string lan_bind_failure_text(const platform::SocketAddress& bind,
                                                const platform::SocketError& error);

// The beacon socket is bound with address reuse, so that two copies of the program on one computer
// both hear the players on the network.
[[nodiscard]] std::expected<PlayerBeacons, std::string> open_player_beacons(
    const platform::SocketAddress& bind);
// Nothing when the trimmed name is empty, longer than 48 bytes or holds a control character.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> write_player_beacon(const LanInstanceId& player_id,
                                                                           std::string_view name);
struct PlayerBeacon {
  LanInstanceId player_id{};
  std::string name;
};
[[nodiscard]] std::optional<PlayerBeacon> read_player_beacon(base::Bytes datagram);
[[nodiscard]] std::optional<std::string> send_player_beacon(PlayerBeacons& beacons,
                                                            std::string_view player_name,
                                                            std::span<const platform::SocketAddress> targets,
                                                            LanInstant now);
[[nodiscard]] std::vector<BeaconEvent> poll_player_beacons(PlayerBeacons& beacons, LanInstant now);

}  // namespace zk::network_lan
