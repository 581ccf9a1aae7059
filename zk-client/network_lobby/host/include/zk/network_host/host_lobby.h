// The lobby of a network game before and between its matches. The host keeps a `HostLobby`: who has
// joined, which team slot each member plays (with the slots reserved for the member who entered the
// team there), the Setup being shared with its encoding and digest, the room password, the door, the
// published entries of games the members host elsewhere, the lobby chat and the lobby revision that
// every member confirms again after each change that matters for the match. A member keeps a
// `MemberLobby`: the last view the host sent, the Setup put together from its parts, the start
// announcement it holds and the host's texts.
//
// Everything here belongs to the main thread; the transport is reached through the lobby's endpoint,
// borrowed for one call at a time. Whatever a peer sends is checked against these rules before it
// changes anything: a refused message leaves the lobby as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/net/chat.h"
#include "zk/net/lobby_message.h"
#include "zk/net/network_error.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_transport/transport_cell.h"

namespace zk::network_host {

inline constexpr std::string_view kPasswordTooLongText = "That password is too long.";
inline constexpr std::size_t kMaxRoomPasswordBytes = 64;
inline constexpr std::size_t kMinEntryAddressBytes = 7;
inline constexpr std::uint8_t kMaxEntryCapacity = 8;
// The compatibility number a member presents in its join request.
inline constexpr std::uint32_t kMemberCompatibility = 27;

// What the join handling keeps per connected peer; the lobby only removes entries by id.
struct LobbyPeer {
  net::PeerId id{};
  std::array<std::uint8_t, 16> challenge_salt{};
  friend bool operator==(const LobbyPeer&, const LobbyPeer&) = default;
};

// The teams one member offered for the match, whole 412-byte records in the order sent.
struct OfferedTeamsEntry {
  net::PeerId member{};
  std::vector<std::vector<std::uint8_t>> teams;
  friend bool operator==(const OfferedTeamsEntry&, const OfferedTeamsEntry&) = default;
};

// The start the host announced last: the session identity and the lobby revision it was made at.
struct AnnouncedStart {
  net::SessionIdentity session{};
  std::uint32_t revision = 0;
  friend bool operator==(const AnnouncedStart&, const AnnouncedStart&) = default;
};

// What the host queues for its own pages, which drain the queue.
namespace lobby_event {
struct Chat {
  std::string text;
  net::PeerId sender{};  // 0 when none
  friend bool operator==(const Chat&, const Chat&) = default;
};
struct MemberLeft {
  net::PeerId member{};
  friend bool operator==(const MemberLeft&, const MemberLeft&) = default;
};
struct LobbyChanged {
  friend bool operator==(const LobbyChanged&, const LobbyChanged&) = default;
};
struct EntriesChanged {
  friend bool operator==(const EntriesChanged&, const EntriesChanged&) = default;
};
struct MemberJoined {
  net::PeerId member{};
  friend bool operator==(const MemberJoined&, const MemberJoined&) = default;
};
// A member offered its own teams (or withdrew them with an empty offer).
struct TeamsOffered {
  net::PeerId member{};
  friend bool operator==(const TeamsOffered&, const TeamsOffered&) = default;
};
}  // namespace lobby_event

using LobbyEvent =
    std::variant<lobby_event::Chat, lobby_event::MemberLeft, lobby_event::LobbyChanged,
                 lobby_event::EntriesChanged, lobby_event::MemberJoined, lobby_event::TeamsOffered>;

// The lobby's events are bounded: a page that stops draining loses the oldest.
inline constexpr std::size_t kMaxLobbyEvents = 256;

struct HostLobby {
  std::vector<net::LobbyMember> members;  // joining order, the host first; at most 8
  std::vector<LobbyPeer> peers;
  std::vector<net::TeamSlot> slots;  // at most 6
  std::vector<OfferedTeamsEntry> offered_teams;
  std::vector<std::optional<net::PeerId>> reservations;  // parallel to `slots`
  std::vector<net::MemberEntry> entries;                 // at most one per member
  net::ChatState chat;
  std::deque<LobbyEvent> events;
  std::optional<network_lobby::NetworkSetup> setup;
  std::vector<std::uint8_t> setup_bytes;
  net::DigestRecord setup_digest{};
  // Kept in memory only: never in a record, a log, a status text or a listing.
  std::optional<std::string> password;
  std::unique_ptr<network_transport::SessionEndpoint> endpoint;
  std::string game_title;
  bool door_open = true;
  bool has_password = false;
  std::uint8_t teams_per_player = 1;    // 1..5
  std::uint8_t victories_required = 1;  // 1..9
  std::uint32_t revision = 0;
  bool series_locked = false;
  bool started = false;
  // A Setup rebuilt with the members' entered teams is still being tried on the host's worker: the
  // Setup the lobby holds is about to be replaced, so no round starts from it.
  bool setup_on_trial = false;
  std::optional<AnnouncedStart> last_start;
  // The names of the members whose connection dropped while a start was on record: the running
  // match waits for them, and a joiner under one of these names (the same player's program started
  // again) is refused rather than entering as someone new. Forgotten with the start.
  std::vector<std::string> lost_while_started;
};

// The host's lobby with the host as its one member.
[[nodiscard]] HostLobby make_host_lobby(std::unique_ptr<network_transport::SessionEndpoint> endpoint,
                                        std::string host_name);

// Appends an event, dropping the oldest beyond kMaxLobbyEvents.
void queue_lobby_event(HostLobby& lobby, LobbyEvent event);
[[nodiscard]] std::vector<LobbyEvent> drain_lobby_events(HostLobby& lobby);

// Encodes the message and sends it on lane 0, to the one peer or (none) to every peer.
[[nodiscard]] std::expected<void, net::NetworkError> send_lobby_message(
    network_transport::SessionEndpoint& endpoint, std::optional<net::PeerId> peer,
    const net::LobbyMessage& message);

[[nodiscard]] net::LobbyView lobby_view_snapshot(const HostLobby& lobby);
// The view to every peer when two or more members are in the lobby.
[[nodiscard]] std::expected<void, net::NetworkError> broadcast_lobby_view(HostLobby& lobby);
// The revision grows, every ready flag is cleared, the view goes to every member.
[[nodiscard]] std::expected<void, net::NetworkError> require_reconfirmation(HostLobby& lobby);

[[nodiscard]] const net::LobbyMember* find_member(const HostLobby& lobby, net::PeerId id);
[[nodiscard]] bool slot_reserved(const HostLobby& lobby, std::size_t slot);

// A member's offer of its own teams. Dropped once the match started, and whole when the merge's
// check refuses any record (`check_offered_team`: not 412 bytes, or no name); the sentence is not
// shown. Otherwise the offer is cut to the per-player limit and replaces the member's earlier one;
// an empty offer only withdraws it. Either way `TeamsOffered` is queued.
void store_offered_teams(HostLobby& lobby, net::PeerId member,
                         std::span<const std::vector<std::uint8_t>> teams);

// Gives a member that holds no slot the first free slot nobody reserved.
void claim_team_slot(HostLobby& lobby, net::PeerId member);
// The member's own choice of a slot; whether it now plays that slot.
[[nodiscard]] bool pick_team_slot(HostLobby& lobby, net::PeerId member, std::size_t slot);
// Frees the member's slot at `slot`; whether it held it. A reserved slot stays.
[[nodiscard]] bool release_team_slot(HostLobby& lobby, net::PeerId member, std::size_t slot);

// The member is removed everywhere; every other member confirms again. The host itself is never
// removed.
[[nodiscard]] std::expected<void, net::NetworkError> remove_member(HostLobby& lobby, net::PeerId member);
// A member whose connection dropped is removed as `remove_member` removes it; while a start is on
// record its name is kept in `lost_while_started` first.
[[nodiscard]] std::expected<void, net::NetworkError> remove_lost_member(HostLobby& lobby, net::PeerId member);
// Tells the peer why it is sent away, forgets it and closes its connection.
[[nodiscard]] std::expected<void, net::NetworkError> refuse_lobby_peer(HostLobby& lobby, net::PeerId peer,
                                                                       net::JoinRefusal code);

// The typed password trimmed: nothing left clears it, more than 64 bytes is refused.
[[nodiscard]] std::expected<void, net::NetworkError> set_room_password(HostLobby& lobby,
                                                                       std::optional<std::string_view> typed);

// The encoded Setup to one peer in parts of 12,288 bytes.
[[nodiscard]] std::expected<void, net::NetworkError> send_setup_chunks(HostLobby& lobby, net::PeerId peer);

// Whether a received entry may be published: a name that is not only white space, an address of 7 to
// 200 bytes beginning "enet://" or "noray://", a capacity of at most 8 and no more players than that.
[[nodiscard]] bool member_entry_acceptable(const net::MemberEntry& entry);
// What a member sent as its own entry: none withdraws, a refused one is ignored.
[[nodiscard]] std::expected<void, net::NetworkError> accept_own_entry(HostLobby& lobby, net::PeerId member,
                                                                      std::optional<net::MemberEntry> entry);
[[nodiscard]] std::expected<void, net::NetworkError> set_member_entry(HostLobby& lobby, net::PeerId member,
                                                                      std::optional<net::MemberEntry> entry);
[[nodiscard]] std::expected<void, net::NetworkError> send_member_entries(HostLobby& lobby, net::PeerId peer);

// A plain line from a member, already checked and cleaned, to every peer; queued as chat.
[[nodiscard]] std::expected<void, net::NetworkError> relay_lobby_line(HostLobby& lobby, net::PeerId sender,
                                                                      std::string_view text);
// The host's routing of a chat command in the lobby: the host's own deliveries are recorded and
// queued, every other one goes to its member alone; a failed send does not stop the rest.
[[nodiscard]] std::expected<void, net::NetworkError> route_chat_message(HostLobby& lobby, net::PeerId sender,
                                                                        const net::ChatCommand& command);
void sync_host_chat_machines(HostLobby& lobby);

// A joining member taken into the lobby, after the join handling accepted it: with no start on
// record it gets a slot, every member confirms again, and it receives the entries and the Setup
// parts; with a start on record the view goes to everyone, the Setup parts and the announcement to
// the newcomer.
[[nodiscard]] std::expected<void, net::NetworkError> admit_member(HostLobby& lobby, net::LobbyMember member);

// The members' lobby traffic the host takes in once per frame: slot picks and releases, ready
// changes for the current revision, lines whose member id is the sender's, offered teams, own entries
// and leaving. Join requests belong to the join handling and are ignored here, as is every message
// from a peer that is not a member.
[[nodiscard]] std::expected<void, net::NetworkError> handle_member_message(HostLobby& lobby,
                                                                           net::PeerId sender,
                                                                           const net::LobbyMessage& message);

// Installing a Setup in the lobby. One two-byte entry per team position of the Setup: bit 0 of the
// first byte set means the position is played by the Setup itself and not open to members.
using SetupTeamEntry = std::array<std::uint8_t, 2>;
inline constexpr std::string_view kMatchAlreadyStartedText = "The match has already started.";

// The Setup is encoded and its digest kept, the team slots are rebuilt for its positions (reserved
// positions go to their member while it is in the lobby, and lose their reservation once it has
// left, so that anyone may pick them; a member keeps the position it held), the per-player limit
// applied, the host given the first free slot when it holds none; then every member confirms again
// and receives the Setup in parts. A refusal (a started match, an encoding failure)
// changes nothing; a failed send comes after the new Setup was stored.
[[nodiscard]] std::expected<void, std::string> host_apply_setup(HostLobby& lobby,
                                                                network_lobby::NetworkSetup setup,
                                                                std::span<const SetupTeamEntry> teams);
// The same with every reservation cleared first: one empty reservation per team of the new Setup.
[[nodiscard]] std::expected<void, std::string> host_reset_slots_and_apply_setup(
    HostLobby& lobby, network_lobby::NetworkSetup setup, std::span<const SetupTeamEntry> teams);
// Frees the slots beyond `teams_per_player` per member; reserved positions count first and are never
// freed.
void apply_team_limit(HostLobby& lobby);

// ---------------------------------------------------------------------------------------------------
// The member's side.

namespace member_event {
struct ViewChanged {
  friend bool operator==(const ViewChanged&, const ViewChanged&) = default;
};
struct SetupReceived {
  friend bool operator==(const SetupReceived&, const SetupReceived&) = default;
};
// The host's Setup did not decode; the text says why.
struct SetupRefused {
  std::string text;
  friend bool operator==(const SetupRefused&, const SetupRefused&) = default;
};
struct StartAnnounced {
  friend bool operator==(const StartAnnounced&, const StartAnnounced&) = default;
};
struct Chat {
  std::string text;
  net::PeerId sender{};
  friend bool operator==(const Chat&, const Chat&) = default;
};
struct Refused {
  net::JoinRefusal reason{};
  friend bool operator==(const Refused&, const Refused&) = default;
};
struct PasswordNeeded {
  friend bool operator==(const PasswordNeeded&, const PasswordNeeded&) = default;
};
struct EntriesChanged {
  friend bool operator==(const EntriesChanged&, const EntriesChanged&) = default;
};
}  // namespace member_event

using MemberLobbyEvent =
    std::variant<member_event::ViewChanged, member_event::SetupReceived, member_event::SetupRefused,
                 member_event::StartAnnounced, member_event::Chat, member_event::Refused,
                 member_event::PasswordNeeded, member_event::EntriesChanged>;

// The parts of the host's Setup received so far, for one digest; at most 86 parts.
struct SetupPartStore {
  net::DigestRecord digest{};
  std::uint16_t count = 0;
  std::vector<std::optional<std::vector<std::uint8_t>>> parts;
  friend bool operator==(const SetupPartStore&, const SetupPartStore&) = default;
};

// The announcement a member took as the start: the identity and the revision of its view.
struct MemberStart {
  net::SessionIdentity session{};
  std::uint32_t revision = 0;
  friend bool operator==(const MemberStart&, const MemberStart&) = default;
};

struct MemberLobby {
  std::string name;
  net::ChatState chat;
  std::deque<MemberLobbyEvent> events;
  std::optional<std::string> typed_password;
  std::optional<net::LobbyView> view;
  std::optional<network_lobby::NetworkSetup> setup;
  std::vector<std::uint8_t> setup_bytes;  // the received Setup's encoding
  net::DigestRecord setup_digest{};       // and its digest
  SetupPartStore setup_parts;
  std::unique_ptr<network_transport::SessionEndpoint> endpoint;
  std::uint32_t compatibility = kMemberCompatibility;
  bool join_sent = false;
  std::array<std::uint8_t, 16> challenge_salt{};
  std::uint8_t password_requirement = 2;  // 0 none needed, 1 needed, 2 no challenge yet
  std::uint8_t nation = 0;
  std::optional<MemberStart> started;
  bool joined_running = false;
  std::optional<net::JoinRefusal> refusal;
  std::vector<net::MemberEntry> listed_games;
  std::vector<net::PeerId> member_ids;
};

[[nodiscard]] MemberLobby make_member_lobby(std::unique_ptr<network_transport::SessionEndpoint> endpoint,
                                            std::string name);
[[nodiscard]] std::vector<MemberLobbyEvent> drain_member_events(MemberLobby& lobby);

// One message from the host taken in: views, Setup parts, the start announcement, texts, refusals,
// entries and the member id list. Anything else, and anything from a peer that is not the host, is
// ignored.
void handle_host_message(MemberLobby& lobby, net::PeerId sender, const net::LobbyMessage& message);

// Rebuilds the member's chat machines from the last view's members.
void refresh_member_roster(MemberLobby& lobby);

// Every lobby message waiting on the endpoint, decoded, with its sender; connection changes and
// frames that are not lobby messages are handed back in `other`, and so are lobby messages that do
// not decode, for the caller to answer their sender.
struct ReceivedLobbyMessage {
  net::PeerId sender{};
  net::LobbyMessage message;
};
[[nodiscard]] std::expected<std::vector<ReceivedLobbyMessage>, net::NetworkError> receive_lobby_messages(
    network_transport::SessionEndpoint& endpoint, std::vector<net::TransportEvent>& other);

}  // namespace zk::network_host
