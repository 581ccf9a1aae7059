// A member's join request with its password proof, the member's pass over the events from its host
// that answers the challenge with it, and the check of the game files a host's match names against
// this computer's copies. The password never travels: the member sends the SHA-256
// of a fixed label, the salt the host gave that connection and the password, and the host compares
// it with its own in a time that does not depend on where they differ. The typed password is kept
// in memory only.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/net/digest_record.h"
#include "zk/net/network_error.h"
#include "zk/net/session_error.h"
#include "zk/net/transport.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::network_host {

// The proof's domain label: 20 ASCII bytes, the same in every build.
inline constexpr std::string_view kJoinProofLabel = "pelmora-join-proof-1";
inline constexpr std::string_view kTypePasswordText = "Type the game's password.";

// SHA-256 over the label, the 16-byte salt and the password's bytes.
[[nodiscard]] net::DigestRecord room_password_proof(std::span<const std::uint8_t, 16> salt,
                                                    std::string_view password);

// The host's check of a join request: without a room password anyone passes; with one the proof must
// be present and equal all 32 bytes of the proof of the password under the salt given to that peer.
[[nodiscard]] bool join_proof_accepted(const HostLobby& lobby, std::span<const std::uint8_t, 16> salt,
                                       const std::optional<net::DigestRecord>& proof);

// The host's side of a connection that wants to join. It becomes a pending peer with its own salt;
// while the door is closed and no match is running it is refused at once ("the door is closed"),
// otherwise it is sent the challenge: the salt and whether the room has a password. A peer greeted
// before keeps its first salt.
[[nodiscard]] std::expected<void, net::NetworkError> greet_joining_peer(HostLobby& lobby, net::PeerId peer,
                                                                        const std::array<std::uint8_t, 16>& salt);

// The host's answer to a pending peer's join request, the checks in this order, each refusing with
// its code: another compatibility number, the door closed while no match runs, eight members
// already, a room password without a proof, a proof that is not the password's under the peer's
// salt, and a name with nothing left once cleaned. Otherwise the peer is admitted under its cleaned
// name with its nation (1 to 49, else none). A request from a peer never greeted or already a member
// is ignored.
[[nodiscard]] std::expected<void, net::NetworkError> take_join_request(HostLobby& lobby, net::PeerId peer,
                                                                       const net::JoinRequest& request);

// Sends the join request once the host's challenge has arrived: nothing before it or once sent; a
// password the host asks for and none typed queues `PasswordNeeded` instead. The request stays sent
// even when the send fails.
[[nodiscard]] std::expected<void, net::NetworkError> send_join_request(MemberLobby& lobby);

// The typed password, trimmed; nothing left is "Type the game's password." and keeps the earlier one
// with no request sent. Otherwise the request goes out.
[[nodiscard]] std::expected<void, net::NetworkError> submit_join_password(MemberLobby& lobby,
                                                                          std::string_view typed);

// Where a member's pass over the events from its host stopped, and the first event it left: the
// events' count when it went through them all.
struct HostEventsPass {
  enum class Stop : std::uint8_t { None, Disconnected, HostLeft, Undecodable, Failed };
  Stop stop = Stop::None;
  std::size_t next = 0;
  net::DisconnectReason reason{};              // Disconnected
  std::optional<net::SessionError> error{};    // Undecodable
  std::optional<net::NetworkError> failure{};  // Failed: of the join request or of the taker
};
// What the member makes of a lobby message from its host that the pass does not handle itself; a
// failure ends the pass.
using HostMessageTaker = std::function<std::expected<void, net::NetworkError>(net::LobbyMessage&)>;

// A member's pass over the events from its host, in their order (a game's lobby and a room's alike):
// a chat delivery goes to the lobby's chat, a lobby message of another game version is the refusal
// `VersionMismatch`, the first challenge is taken in and answered with the join request (with the
// password `at_challenge` when given, else the one typed before) and later ones are ignored; every
// other lobby message goes to `take`. Events from other peers are ignored. The pass stops after a
// disconnect, the host's Leave, a lobby message that does not decode, or a failure of the join
// request or of `take`.
[[nodiscard]] HostEventsPass handle_host_events(MemberLobby& lobby, std::span<net::TransportEvent> events,
                                                const HostMessageTaker& take,
                                                const std::optional<std::string>* at_challenge = nullptr);

// A game file of the host's match with its digest, as this computer holds it.
struct GameFileDigest {
  std::string path;
  network_lobby::SetupDigest digest{};
};
// The file read whole and its digest, or "{path} could not be read: {why}".
[[nodiscard]] std::expected<GameFileDigest, std::string> read_game_file_digest(
    const assets::AssetStore& store, std::string_view path);
// The local copy of a file the host's match names: "The host's {label} is missing here: {why}" when it
// cannot be read, "Your {label} ({path}) differs from the host's. Both players need the same game
// data; original files are never transferred." when its digest is another.
[[nodiscard]] std::expected<void, std::string> verify_game_file(const assets::AssetStore& store,
                                                                std::string_view path,
                                                                const network_lobby::SetupDigest& expected,
                                                                std::string_view label);

}  // namespace zk::network_host
