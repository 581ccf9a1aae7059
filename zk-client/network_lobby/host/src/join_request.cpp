// The join request, its password proof and the game file check.
#include "zk/network_host/join_request.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "zk/assets/asset_stream.h"
#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"
#include "zk/base/secure_random.h"
#include "zk/base/sha256.h"
#include "zk/net/chat.h"
#include "zk/net/session_frame.h"

namespace zk::network_host {
namespace {

}  // namespace

// Carries a joining peer from first contact to membership, on both ends of the connection. On the
// host, greet_joining_peer stores a salt for the peer and sends it as a challenge;
// take_join_request later checks the answer against that stored salt and refuses or admits the
// peer. On the member, handle_host_events works through transport events and answers the first
// challenge with send_join_request, which waits when a required password has not been typed. Both
// ends compute the proof here, so the request carries a hash and not the password. Separate from
// that, verify_game_file compares a local file's SHA-256 with the digest expected by the host.
net::DigestRecord room_password_proof(std::span<const std::uint8_t, 16> salt, std::string_view password) {
  base::Sha256 digest;
  // Label, salt and password must be hashed in this order on both ends; a change on one side alone
  // makes correct passwords fail as WrongPassword.
  digest.update(base::text_bytes(kJoinProofLabel));
  digest.update(salt);
  digest.update(base::text_bytes(password));
  return net::DigestRecord{digest.finish()};
}

bool join_proof_accepted(const HostLobby& lobby, std::span<const std::uint8_t, 16> salt,
                         const std::optional<net::DigestRecord>& proof) {
  // A room without a password accepts any proof, or none. With a password, a missing proof fails
  // before anything is hashed.
  if (!lobby.password) return true;
  if (!proof) return false;
  const net::DigestRecord expected = room_password_proof(salt, *lobby.password);
  return base::constant_time_equal(expected.bytes, proof->bytes);
}

std::expected<void, net::NetworkError> greet_joining_peer(HostLobby& lobby, net::PeerId peer,
                                                          const std::array<std::uint8_t, 16>& salt) {
  if (!lobby.endpoint)
    return std::unexpected(net::NetworkError::of_transport(net::TransportError::not_connected()));
  if (peer == net::kHostPeer || find_member(lobby, peer) != nullptr) return {};
  // A peer greeted twice keeps its first salt and the new argument is ignored, so a proof made
  // from the earlier challenge still verifies.
  auto known = std::find_if(lobby.peers.begin(), lobby.peers.end(),
                            [&](const LobbyPeer& entry) { return entry.id == peer; });
  if (known == lobby.peers.end()) {
    lobby.peers.push_back(LobbyPeer{peer, salt});
    // The search ended at end(), so the iterator must point at the new entry before its salt is
    // read below.
    known = std::prev(lobby.peers.end());
  }
  // start_blocker demands a closed door, so without the started test a running match would turn
  // away every newcomer here.
  if (!lobby.door_open && !lobby.started) return refuse_lobby_peer(lobby, peer, net::JoinRefusal::DoorClosed);
  return send_lobby_message(*lobby.endpoint, peer, net::Challenge{known->challenge_salt, lobby.password.has_value()});
}

std::expected<void, net::NetworkError> take_join_request(HostLobby& lobby, net::PeerId peer,
                                                         const net::JoinRequest& request) {
  if (peer == net::kHostPeer || find_member(lobby, peer) != nullptr) return {};
  const auto pending = std::find_if(lobby.peers.begin(), lobby.peers.end(),
                                    [&](const LobbyPeer& entry) { return entry.id == peer; });
  // A peer that was never greeted has no salt to check a proof against, so its request is dropped
  // without an answer.
  if (pending == lobby.peers.end()) return {};
  const std::array<std::uint8_t, 16> salt = pending->challenge_salt;
  std::optional<std::string> name = net::normalise_network_field(request.name);
  std::optional<net::JoinRefusal> refusal;
  // The order of these tests decides the one reason the peer is told: a wrong password in a full
  // lobby is reported as GameFull.
  if (request.compatibility_number != kMemberCompatibility) {
    refusal = net::JoinRefusal::VersionMismatch;
  } else if (!lobby.door_open && !lobby.started) {
    refusal = net::JoinRefusal::DoorClosed;
  } else if (lobby.members.size() >= net::kMaxLobbyMembers) {
    refusal = net::JoinRefusal::GameFull;
  } else if (lobby.password && !request.password_proof) {
    refusal = net::JoinRefusal::PasswordRequired;
  } else if (!join_proof_accepted(lobby, salt, request.password_proof)) {
    refusal = net::JoinRefusal::WrongPassword;
  } else if (!name) {
    // This branch also keeps the next one from dereferencing a name that normalisation rejected.
    refusal = net::JoinRefusal::NameTaken;
  } else if (lobby.last_start && std::find(lobby.lost_while_started.begin(), lobby.lost_while_started.end(),
                                           *name) != lobby.lost_while_started.end()) {
    // The running match waits for a player of this name whose connection dropped: a new program
    // under that name cannot take up the old one's place, and is not let in as someone new.
    refusal = net::JoinRefusal::MatchStarted;
  }
  if (refusal) return refuse_lobby_peer(lobby, peer, *refusal);
  // An unknown nation does not block the join: 49 stays 49, while 50 becomes 0.
  const std::uint8_t nation = request.nation >= 1 && request.nation <= 49 ? request.nation : std::uint8_t{0};
  return admit_member(lobby, net::LobbyMember{std::move(*name), peer, false, nation});
}

std::expected<void, net::NetworkError> send_join_request(MemberLobby& lobby) {
  // The value 2 means that no challenge has been taken yet, so there is no salt to answer with.
  if (lobby.password_requirement == 2 || lobby.join_sent) return {};
  const bool needs_password = lobby.password_requirement == 1;
  if (needs_password && !lobby.typed_password) {
    if (lobby.events.size() >= kMaxLobbyEvents) lobby.events.pop_front();
    lobby.events.push_back(member_event::PasswordNeeded{});
    // join_sent is still false here, so submit_join_password can come back through this function
    // once a password is typed.
    return {};
  }
  // Set ahead of the endpoint check and the send, so a failed attempt counts as sent too and later
  // calls return early while the flag stands.
  lobby.join_sent = true;
  net::JoinRequest request{
      .compatibility_number = lobby.compatibility, .name = lobby.name, .nation = lobby.nation};
  if (needs_password)
    request.password_proof = room_password_proof(lobby.challenge_salt, *lobby.typed_password);
  if (!lobby.endpoint)
    return std::unexpected(net::NetworkError::of_transport(net::TransportError::not_connected()));
  return send_lobby_message(*lobby.endpoint, net::kHostPeer, request);
}

std::expected<void, net::NetworkError> submit_join_password(MemberLobby& lobby, std::string_view typed) {
  const std::string_view password = base::trim_ascii_space(typed);
  if (password.empty()) return std::unexpected(net::NetworkError::of_message(std::string(kTypePasswordText)));
  // Stored even when no challenge has come yet; send_join_request then returns success without
  // sending.
  lobby.typed_password = std::string(password);
  return send_join_request(lobby);
}

HostEventsPass handle_host_events(MemberLobby& lobby, std::span<net::TransportEvent> events,
                                  const HostMessageTaker& take,
                                  const std::optional<std::string>* at_challenge) {
  HostEventsPass pass;
  for (; pass.next < events.size(); ++pass.next) {
    net::TransportEvent& event = events[pass.next];
    if (const auto* gone = std::get_if<net::TransportDisconnected>(&event)) {
      pass.stop = HostEventsPass::Stop::Disconnected;
      pass.reason = gone->reason;
      break;
    }
    const auto* packet = std::get_if<net::TransportReceived>(&event);
    if (packet == nullptr || packet->peer != net::kHostPeer) continue;
    // What is not a lobby message is tried as a session frame. An unreadable frame is skipped,
    // whereas an unreadable lobby message of the same version ends the pass.
    if (!net::is_lobby_message(packet->bytes)) {
      auto frame = net::decode_session_frame(packet->bytes);
      if (!frame) continue;
      if (const auto* delivery = std::get_if<net::ChatDelivery>(&*frame)) {
        refresh_member_roster(lobby);
        (void)net::record_chat_delivery(lobby.chat, *delivery);
      }
      continue;
    }
    auto decoded = net::decode_lobby_message(packet->bytes);
    if (!decoded) {
      // Another game version is a refusal, told once the host disconnects.
      if (decoded.error().kind == net::SessionError::Kind::Version) {
        lobby.refusal = net::JoinRefusal::VersionMismatch;
        continue;
      }
      pass.stop = HostEventsPass::Stop::Undecodable;
      pass.error = std::move(decoded.error());
      break;
    }
    net::LobbyMessage& message = *decoded;
    if (std::holds_alternative<net::Leave>(message)) {
      pass.stop = HostEventsPass::Stop::HostLeft;
      break;
    }
    std::expected<void, net::NetworkError> taken;
    if (std::holds_alternative<net::Challenge>(message)) {
      // Only the first challenge counts: its salt stays.
      if (lobby.password_requirement != 2) continue;
      // The challenge must be taken in before the reply: send_join_request does nothing while
      // password_requirement is 2, and it hashes the stored challenge_salt.
      handle_host_message(lobby, net::kHostPeer, message);
      // A null at_challenge keeps the typed password; a pointer to an empty optional erases it, so
      // a room with a password then asks for one.
      if (at_challenge != nullptr) lobby.typed_password = *at_challenge;
      taken = send_join_request(lobby);
    } else {
      taken = take(message);
    }
    if (!taken) {
      pass.stop = HostEventsPass::Stop::Failed;
      pass.failure = std::move(taken.error());
      break;
    }
  }
  // A break skips the loop's increment, so the stopping event is counted as consumed here.
  // Stopping at index 2 of 5 gives next 3, and a full run gives 5.
  if (pass.stop != HostEventsPass::Stop::None) ++pass.next;
  return pass;
}

std::expected<GameFileDigest, std::string> read_game_file_digest(const assets::AssetStore& store,
                                                                 std::string_view path) {
  auto file = assets::read_asset_file(store, path);
  if (!file) return std::unexpected(fmt::format("{} could not be read: {}", path, file.error().message()));
  return GameFileDigest{std::string(path), base::sha256(file->bytes)};
}

std::expected<void, std::string> verify_game_file(const assets::AssetStore& store, std::string_view path,
                                                  const network_lobby::SetupDigest& expected,
                                                  std::string_view label) {
  auto local = read_game_file_digest(store, path);
  // Any read failure ends up in this sentence, with the cause from read_game_file_digest appended.
  if (!local) return std::unexpected(fmt::format("The host's {} is missing here: {}", label, local.error()));
  if (local->digest != expected)
    return std::unexpected(fmt::format(
        "Your {} ({}) differs from the host's. Both players need the same game data; original files are "
        "never transferred.",
        label, path));
  return {};
}

}  // namespace zk::network_host
