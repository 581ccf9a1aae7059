// The host's lobby operations and the member's reading of the host's messages.
#include "zk/network_host/host_lobby.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/base/decimal_seed.h"
#include "zk/base/sha256.h"
#include "zk/net/session_frame.h"
#include "zk/network_lobby/entered_teams.h"
#include "zk/network_lobby/setup_message.h"

namespace zk::network_host {

namespace {

net::NetworkError protocol_error(const net::SessionError& error) {
  return net::NetworkError::of_protocol(error.message());
}

bool is_member(const HostLobby& lobby, net::PeerId id) {
  return find_member(lobby, id) != nullptr;
}

// Removes the matching elements in one pass and keeps the order of the rest: `remove_if` moves the
// survivors forward and `erase` cuts off the tail it leaves behind.
template <typename Range, typename Predicate>
void erase_where(Range& range, Predicate predicate) {
  range.erase(std::remove_if(range.begin(), range.end(), predicate), range.end());
}

// An empty text counts as blank too, since trimming leaves nothing of it.
bool only_white_space(std::string_view text) {
  return base::trim_unicode_white_space(text).empty();
}

// Builds the chat's machine list from the members: one machine per id, in ascending id order, with
// the name in its compact form.
std::vector<net::ChatMachine> machines_of(const std::vector<net::LobbyMember>& members) {
  std::vector<net::ChatMachine> machines;
  machines.reserve(members.size());
  for (const net::LobbyMember& member : members)
    machines.push_back(net::ChatMachine{member.id, net::compact_machine_name(member.name)});
  // `std::unique` drops only neighbouring duplicates, so the list must be sorted by id first: ids
  // 3, 1, 3 become 1, 3, 3 and then 1, 3. The sort is stable, so of two members with the same id
  // the earlier one's name stays.
  std::stable_sort(
      machines.begin(), machines.end(),
      [](const net::ChatMachine& a, const net::ChatMachine& b) { return a.id.value < b.id.value; });
  machines.erase(
      std::unique(machines.begin(), machines.end(),
                  [](const net::ChatMachine& a, const net::ChatMachine& b) { return a.id == b.id; }),
      machines.end());
  return machines;
}

// Drops exclusions whose id is no longer among the chat's machines. It reads `chat.machines`, so
// it must run after that list has been replaced.
void keep_exclusions_of(net::ChatState& chat) {
  erase_where(chat.excluded, [&](net::PeerId id) {
    return std::none_of(chat.machines.begin(), chat.machines.end(),
                        [&](const net::ChatMachine& machine) { return machine.id == id; });
  });
}

// The queue is bounded: when it is full the oldest event is lost and the new one kept, so a reader
// that does not drain for a while still sees the latest changes.
void queue_member_event(MemberLobby& lobby, MemberLobbyEvent event) {
  if (lobby.events.size() >= kMaxLobbyEvents) lobby.events.pop_front();
  lobby.events.push_back(std::move(event));
}

}  // namespace

HostLobby make_host_lobby(std::unique_ptr<network_transport::SessionEndpoint> endpoint,
                          std::string host_name) {
  HostLobby lobby;
  lobby.endpoint = std::move(endpoint);
  // The host goes in as the first member, and `remove_member` refuses to take it out, so it stays
  // in front while later members are appended behind it.
  lobby.members.push_back(net::LobbyMember{std::move(host_name), net::kHostPeer, false, 0});
  lobby.chat.own_id = net::kHostPeer;
  sync_host_chat_machines(lobby);
  return lobby;
}

void queue_lobby_event(HostLobby& lobby, LobbyEvent event) {
  if (lobby.events.size() >= kMaxLobbyEvents) lobby.events.pop_front();
  lobby.events.push_back(std::move(event));
}

// Hands over the queued events, oldest first. Moving leaves emptied elements behind in the queue,
// so it must be cleared before the next event is queued.
std::vector<LobbyEvent> drain_lobby_events(HostLobby& lobby) {
  std::vector<LobbyEvent> out(std::make_move_iterator(lobby.events.begin()),
                              std::make_move_iterator(lobby.events.end()));
  lobby.events.clear();
  return out;
}

// Encodes the message and sends it to one peer, or to all connected peers when `peer` is empty. A
// message that cannot be encoded is a protocol error and nothing goes out; a failed send is
// reported as a transport error.
std::expected<void, net::NetworkError> send_lobby_message(network_transport::SessionEndpoint& endpoint,
                                                          std::optional<net::PeerId> peer,
                                                          const net::LobbyMessage& message) {
  auto bytes = net::encode_lobby_message(message);
  if (!bytes) return std::unexpected(protocol_error(bytes.error()));
  auto sent = endpoint.send(peer, 0, base::Bytes(*bytes));
  if (!sent) return std::unexpected(net::NetworkError::of_transport(sent.error()));
  return {};
}

net::LobbyView lobby_view_snapshot(const HostLobby& lobby) {
  net::LobbyView view;
  view.revision = lobby.revision;
  view.members = lobby.members;
  view.slots = lobby.slots;
  // Without a Setup the digest and size keep the view's defaults. A member that reads size 0 drops
  // the Setup it holds, and the check of a ready flag compares against this same digest.
  if (lobby.setup) {
    view.setup_digest = lobby.setup_digest;
    // The view's size field has 32 bits, so a larger Setup is reported as 4,294,967,295 bytes
    // instead of wrapping to a small number or to 0, which would mean no Setup.
    view.setup_size = lobby.setup_bytes.size() > std::numeric_limits<std::uint32_t>::max()
                          ? std::numeric_limits<std::uint32_t>::max()
                          : static_cast<std::uint32_t>(lobby.setup_bytes.size());
  }
  view.door_open = lobby.door_open;
  // Only the fact that there is a password goes into the view; the password itself stays in the
  // lobby.
  view.has_password = lobby.has_password;
  view.teams_per_player = lobby.teams_per_player;
  view.victories_required = lobby.victories_required;
  view.started = lobby.started;
  view.series_locked = lobby.series_locked;
  return view;
}

std::expected<void, net::NetworkError> broadcast_lobby_view(HostLobby& lobby) {
  // With the host alone there is nobody to tell, and a lobby without an endpoint cannot send; both
  // count as success, so the callers' state changes stand.
  if (lobby.members.size() < 2 || !lobby.endpoint) return {};
  return send_lobby_message(*lobby.endpoint, std::nullopt, net::View{lobby_view_snapshot(lobby)});
}

// Called after a change that makes earlier confirmations worthless. The new revision also rejects
// ready flags still on their way: one sent for revision 7 is ignored once the lobby is at 8.
std::expected<void, net::NetworkError> require_reconfirmation(HostLobby& lobby) {
  // The revision stops at its maximum instead of wrapping to 0, where it could match an old one
  // again.
  if (lobby.revision < std::numeric_limits<std::uint32_t>::max()) ++lobby.revision;
  for (net::LobbyMember& member : lobby.members) member.ready = false;
  queue_lobby_event(lobby, lobby_event::LobbyChanged{});
  return broadcast_lobby_view(lobby);
}

// The pointer leads into `lobby.members`, so it must not be used after a member is added or
// removed. Null means that the id is not a member.
const net::LobbyMember* find_member(const HostLobby& lobby, net::PeerId id) {
  for (const net::LobbyMember& member : lobby.members)
    if (member.id == id) return &member;
  return nullptr;
}

// The reservations may be fewer than the slots; a slot beyond their end counts as unreserved.
bool slot_reserved(const HostLobby& lobby, std::size_t slot) {
  return slot < lobby.reservations.size() && lobby.reservations[slot].has_value();
}

// Replaces the member's earlier offer, so a member has at most one entry here. An empty offer
// passes the check and simply withdraws the earlier one.
void store_offered_teams(HostLobby& lobby, net::PeerId member,
                         std::span<const std::vector<std::uint8_t>> teams) {
  if (lobby.started) return;
  // One record that the merge would refuse drops the whole offer, so that one member's bad record
  // never keeps the host from merging the others' teams.
  if (!std::ranges::all_of(teams, [](const std::vector<std::uint8_t>& team) {
        return network_entered::check_offered_team(team).has_value();
      }))
    return;
  // The teams beyond the lobby's limit are cut off: with two teams per player, an offer of three
  // keeps the first two. All three have been checked by then, so a bad third record still drops
  // the offer.
  const std::size_t kept = std::min<std::size_t>(teams.size(), lobby.teams_per_player);
  erase_where(lobby.offered_teams, [&](const OfferedTeamsEntry& entry) { return entry.member == member; });
  if (kept > 0)
    lobby.offered_teams.push_back(OfferedTeamsEntry{
        member, std::vector<std::vector<std::uint8_t>>(teams.begin(), teams.begin() + kept)});
  queue_lobby_event(lobby, lobby_event::TeamsOffered{member});
}

// Gives a newcomer the first slot that is free and not reserved. A member that already owns a slot
// gets no second one, and when none is left the member stays without a team.
void claim_team_slot(HostLobby& lobby, net::PeerId member) {
  for (const net::TeamSlot& slot : lobby.slots)
    if (slot.kind == net::kMemberSlot && slot.owner == member) return;
  for (std::size_t i = 0; i < lobby.slots.size(); ++i) {
    if (lobby.slots[i].kind == net::kFreeSlot && !slot_reserved(lobby, i)) {
      lobby.slots[i] = net::TeamSlot{net::kMemberSlot, member};
      return;
    }
  }
}

// Takes a free slot for the member, giving up another one when the member is at its limit. False
// means that nothing has changed, so the caller need not ask for new confirmations.
bool pick_team_slot(HostLobby& lobby, net::PeerId member, std::size_t slot) {
  if (slot_reserved(lobby, slot)) return false;
  if (slot >= lobby.slots.size() || lobby.slots[slot].kind != net::kFreeSlot) return false;
  std::size_t held = 0;
  std::optional<std::size_t> first_unreserved;
  for (std::size_t i = 0; i < lobby.slots.size(); ++i) {
    if (lobby.slots[i].kind != net::kMemberSlot || lobby.slots[i].owner != member) continue;
    ++held;
    if (!first_unreserved && !slot_reserved(lobby, i)) first_unreserved = i;
  }
  // At the limit the pick becomes a move. With one team per player and slot 0 held, picking slot 2
  // frees slot 0 and then takes slot 2. Reserved slots are not given up, so a member holding only
  // those is refused before anything is written.
  if (held >= lobby.teams_per_player) {
    if (!first_unreserved) return false;
    lobby.slots[*first_unreserved] = net::TeamSlot{};
  }
  lobby.slots[slot] = net::TeamSlot{net::kMemberSlot, member};
  return true;
}

// A member can release only a slot it owns, and a reserved slot stays with its owner.
bool release_team_slot(HostLobby& lobby, net::PeerId member, std::size_t slot) {
  if (slot >= lobby.slots.size() || slot_reserved(lobby, slot)) return false;
  if (lobby.slots[slot].kind != net::kMemberSlot || lobby.slots[slot].owner != member) return false;
  lobby.slots[slot] = net::TeamSlot{};
  return true;
}

// Takes a peer out of everything the lobby keeps about it: connection record, offered teams,
// listed entry, membership and slots. The remaining members must then confirm again.
std::expected<void, net::NetworkError> remove_member(HostLobby& lobby, net::PeerId member) {
  // The host is always the lobby's first member; it leaves by closing the lobby.
  if (member == net::kHostPeer) return {};
  // The connection record goes first, before the membership is looked at, so a pending peer that
  // never became a member is cleaned up here too.
  erase_where(lobby.peers, [&](const LobbyPeer& peer) { return peer.id == member; });
  erase_where(lobby.offered_teams, [&](const OfferedTeamsEntry& entry) { return entry.member == member; });
  if (std::any_of(lobby.entries.begin(), lobby.entries.end(),
                  [&](const net::MemberEntry& entry) { return entry.member == member; })) {
    auto withdrawn = set_member_entry(lobby, member, std::nullopt);
    if (!withdrawn) return withdrawn;
  }
  const auto before = lobby.members.size();
  erase_where(lobby.members, [&](const net::LobbyMember& entry) { return entry.id == member; });
  // An id that was not a member changes no slot and raises no revision, so reporting the same loss
  // twice does not cost the others their ready flags a second time.
  if (lobby.members.size() == before) return {};
  // Reserved slots are freed as well, but their reservation remains, so `claim_team_slot` and
  // `pick_team_slot` still keep others out of them.
  for (net::TeamSlot& slot : lobby.slots)
    if (slot.kind == net::kMemberSlot && slot.owner == member) slot = net::TeamSlot{};
  queue_lobby_event(lobby, lobby_event::MemberLeft{member});
  return require_reconfirmation(lobby);
}

// Notes the name of a member lost while a start is on record, once per name, and then removes it.
// The name must be copied first: `lost` points into the member list that `remove_member` shrinks.
std::expected<void, net::NetworkError> remove_lost_member(HostLobby& lobby, net::PeerId member) {
  if (const net::LobbyMember* lost = find_member(lobby, member);
      lost != nullptr && member != net::kHostPeer && lobby.last_start &&
      std::find(lobby.lost_while_started.begin(), lobby.lost_while_started.end(), lost->name) ==
          lobby.lost_while_started.end())
    lobby.lost_while_started.push_back(lost->name);
  return remove_member(lobby, member);
}

std::expected<void, net::NetworkError> refuse_lobby_peer(HostLobby& lobby, net::PeerId peer,
                                                         net::JoinRefusal code) {
  if (!lobby.endpoint)
    return std::unexpected(net::NetworkError::of_transport(net::TransportError::not_connected()));
  // The refusal has to go out before the disconnect, or the peer would lose the connection without
  // learning the reason.
  auto sent = send_lobby_message(*lobby.endpoint, peer, net::JoinRefused{code});
  if (!sent) return sent;
  erase_where(lobby.peers, [&](const LobbyPeer& entry) { return entry.id == peer; });
  lobby.endpoint->disconnect(peer);
  return {};
}

std::expected<void, net::NetworkError> set_room_password(HostLobby& lobby,
                                                         std::optional<std::string_view> typed) {
  // The limit applies to the bytes left after trimming. No text and a text of white space alone
  // both clear the password, while one that is too long leaves the earlier password in force.
  const std::string_view trimmed = typed ? base::trim_unicode_white_space(*typed) : std::string_view{};
  if (trimmed.size() > kMaxRoomPasswordBytes)
    return std::unexpected(net::NetworkError::of_message(std::string(kPasswordTooLongText)));
  if (trimmed.empty()) {
    lobby.password.reset();
  } else {
    lobby.password = std::string(trimmed);
  }
  lobby.has_password = lobby.password.has_value();
  queue_lobby_event(lobby, lobby_event::LobbyChanged{});
  // The view is sent without raising the revision, so a changed password leaves the members' ready
  // flags as they are.
  return broadcast_lobby_view(lobby);
}

// Cuts the encoded Setup into numbered parts and sends them in order to one peer, which joins them
// again by digest and index. Without a Setup there is nothing to send. The first failed send ends
// the transfer.
std::expected<void, net::NetworkError> send_setup_chunks(HostLobby& lobby, net::PeerId peer) {
  if (!lobby.setup || lobby.setup_bytes.empty()) return {};
  const std::size_t size = lobby.setup_bytes.size();
  // Rounds up so that a remainder gets its own part: if a part held 1,000 bytes, a Setup of 2,500
  // would give (2,500 + 999) / 1,000 = 3 parts, the last with 500 bytes.
  const std::size_t count = (size + net::kMaxSetupPartBytes - 1) / net::kMaxSetupPartBytes;
  // Part index and count travel as 16-bit numbers, so 65,535 parts are the most that the casts
  // below can carry without loss.
  if (count >= 65'536)
    return std::unexpected(protocol_error(net::SessionError::of(net::SessionError::Kind::Bounds)));
  if (!lobby.endpoint)
    return std::unexpected(net::NetworkError::of_transport(net::TransportError::not_connected()));
  for (std::size_t index = 0; index < count; ++index) {
    const std::size_t begin = index * net::kMaxSetupPartBytes;
    const std::size_t end = std::min(size, begin + net::kMaxSetupPartBytes);
    net::SetupPart part;
    part.setup_digest = lobby.setup_digest;
    part.part_index = static_cast<std::uint16_t>(index);
    part.part_count = static_cast<std::uint16_t>(count);
    part.bytes.assign(lobby.setup_bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                      lobby.setup_bytes.begin() + static_cast<std::ptrdiff_t>(end));
    auto sent = send_lobby_message(*lobby.endpoint, peer, part);
    if (!sent) return sent;
  }
  return {};
}

// Accepts an entry with a visible name, an address of permitted length and scheme, and no more
// players than its capacity. An entry with 0 of 0 players passes.
bool member_entry_acceptable(const net::MemberEntry& entry) {
  if (only_white_space(entry.name)) return false;
  const std::string_view address = entry.address;
  if (address.size() < kMinEntryAddressBytes || address.size() > net::kMaxEntryAddressBytes) return false;
  const bool enet = address.starts_with("enet://");
  const bool noray = address.size() > kMinEntryAddressBytes && address.starts_with("noray://");
  if (!enet && !noray) return false;
  return entry.capacity <= kMaxEntryCapacity && entry.players <= entry.capacity;
}

// A member's request about its own listed entry: no entry withdraws the listed one, while an
// unacceptable entry is ignored and leaves the earlier one listed.
std::expected<void, net::NetworkError> accept_own_entry(HostLobby& lobby, net::PeerId member,
                                                        std::optional<net::MemberEntry> entry) {
  if (!entry) return set_member_entry(lobby, member, std::nullopt);
  if (!member_entry_acceptable(*entry)) return {};
  // The sender's id replaces whatever id the message carried, so a member can change no entry but
  // its own.
  entry->member = member;
  return set_member_entry(lobby, member, std::move(entry));
}

// Replaces or withdraws one member's entry and sends the whole list to all peers. The work is done
// on a copy, so that a list that comes out the same queues no event and sends nothing.
std::expected<void, net::NetworkError> set_member_entry(HostLobby& lobby, net::PeerId member,
                                                        std::optional<net::MemberEntry> entry) {
  std::vector<net::MemberEntry> entries = lobby.entries;
  erase_where(entries, [&](const net::MemberEntry& held) { return held.member == member; });
  if (entry) entries.push_back(std::move(*entry));
  // Sorts by position in the member list. An id that is not a member gets the position past the
  // end and so lands last, where the trimming below removes it first.
  const auto order = [&](const net::MemberEntry& held) {
    for (std::size_t i = 0; i < lobby.members.size(); ++i)
      if (lobby.members[i].id == held.member) return i;
    return lobby.members.size();
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const net::MemberEntry& a, const net::MemberEntry& b) { return order(a) < order(b); });
  // One entry per member of at most eight: entries of departed ids go first when the list is full.
  while (entries.size() > net::kMaxMemberEntries) entries.pop_back();
  if (entries == lobby.entries) return {};
  lobby.entries = std::move(entries);
  queue_lobby_event(lobby, lobby_event::EntriesChanged{});
  if (!lobby.endpoint) return {};
  return send_lobby_message(*lobby.endpoint, std::nullopt, net::MemberEntries{lobby.entries});
}

// Brings one newcomer up to date with the list; the others received it when it last changed.
std::expected<void, net::NetworkError> send_member_entries(HostLobby& lobby, net::PeerId peer) {
  if (lobby.entries.empty() || !lobby.endpoint) return {};
  return send_lobby_message(*lobby.endpoint, peer, net::MemberEntries{lobby.entries});
}

// Sends the line to all peers under its sender's id and then queues it for the host's own page.
// When the send fails the host does not see the line either.
std::expected<void, net::NetworkError> relay_lobby_line(HostLobby& lobby, net::PeerId sender,
                                                        std::string_view text) {
  if (lobby.endpoint) {
    auto sent = send_lobby_message(*lobby.endpoint, std::nullopt, net::MemberText{sender, std::string(text)});
    if (!sent) return sent;
  }
  queue_lobby_event(lobby, lobby_event::Chat{std::string(text), sender});
  return {};
}

void sync_host_chat_machines(HostLobby& lobby) {
  lobby.chat.machines = machines_of(lobby.members);
  keep_exclusions_of(lobby.chat);
}

// Works out who receives a chat command and delivers it: the host's own copy is recorded and
// queued here, the others go out as session frames.
std::expected<void, net::NetworkError> route_chat_message(HostLobby& lobby, net::PeerId sender,
                                                          const net::ChatCommand& command) {
  // The machines are rebuilt from the members before each routing, because `remove_member` does
  // not refresh them.
  sync_host_chat_machines(lobby);
  std::vector<net::PeerId> ids;
  ids.reserve(lobby.members.size());
  for (const net::LobbyMember& member : lobby.members) ids.push_back(member.id);
  auto routed = net::route_chat_command(sender, command, ids);
  if (!routed) return std::unexpected(protocol_error(routed.error()));
  for (const net::RoutedChatDelivery& delivery : *routed) {
    if (delivery.to == net::kHostPeer) {
      (void)net::record_chat_delivery(lobby.chat, delivery.delivery);
      queue_lobby_event(lobby, lobby_event::Chat{delivery.delivery.text, delivery.delivery.sender});
      continue;
    }
    auto frame = net::encode_session_frame(net::SessionMessage{delivery.delivery});
    if (!frame) return std::unexpected(protocol_error(frame.error()));
    // A member whose connection failed misses this line; the others still get theirs.
    if (lobby.endpoint) (void)lobby.endpoint->send(delivery.to, 0, base::Bytes(*frame));
  }
  return {};
}

// Takes a peer in as a member and sends it what it needs to follow the lobby. Before a start it
// may get a slot and all must confirm again; during a match it comes in without a slot, and the
// revision and ready flags stay untouched.
std::expected<void, net::NetworkError> admit_member(HostLobby& lobby, net::LobbyMember member) {
  // The default id names no peer, and an id may be a member only once.
  if (member.id == net::PeerId{} || is_member(lobby, member.id))
    return std::unexpected(protocol_error(net::SessionError::of(net::SessionError::Kind::Duplicate)));
  if (lobby.members.size() >= net::kMaxLobbyMembers)
    return std::unexpected(protocol_error(net::SessionError::of(net::SessionError::Kind::Bounds)));
  // A newcomer starts unconfirmed, whatever the caller passed in.
  member.ready = false;
  const net::PeerId id = member.id;
  lobby.members.push_back(std::move(member));
  // A peer greeted earlier keeps its record with the salt it was given; one admitted without a
  // greeting gets a record with an empty salt.
  if (std::none_of(lobby.peers.begin(), lobby.peers.end(),
                   [&](const LobbyPeer& peer) { return peer.id == id; }))
    lobby.peers.push_back(LobbyPeer{id, {}});
  sync_host_chat_machines(lobby);
  queue_lobby_event(lobby, lobby_event::MemberJoined{id});
  if (!lobby.last_start) {
    claim_team_slot(lobby, id);
    if (auto confirmed = require_reconfirmation(lobby); !confirmed) return confirmed;
    if (auto sent = send_member_entries(lobby, id); !sent) return sent;
    return send_setup_chunks(lobby, id);
  }
  // The order matters to the receiver: it ignores an `Accepted` that comes before its first view,
  // and it learns from that first view that the match was already running. The announcement
  // therefore goes last, after the view and the Setup.
  if (auto sent = broadcast_lobby_view(lobby); !sent) return sent;
  if (auto sent = send_setup_chunks(lobby, id); !sent) return sent;
  if (!lobby.endpoint) return {};
  return send_lobby_message(*lobby.endpoint, id,
                            net::Accepted{lobby.last_start->session, lobby.last_start->revision});
}

std::expected<void, net::NetworkError> handle_member_message(HostLobby& lobby, net::PeerId sender,
                                                             const net::LobbyMessage& message) {
  // Messages from peers that are still pending are dropped here, so nobody can act on the lobby
  // before being admitted.
  if (sender == net::kHostPeer || !is_member(lobby, sender)) return {};
  return std::visit(
      [&](const auto& body) -> std::expected<void, net::NetworkError> {
        using Body = std::decay_t<decltype(body)>;
        // While a started match is on record its slots and ready flags are the match's: a member
        // who came in during the match, or a late message, changes none of them.
        if constexpr (std::is_same_v<Body, net::PickSlot>) {
          if (lobby.last_start || !pick_team_slot(lobby, sender, body.slot)) return {};
          return require_reconfirmation(lobby);
        } else if constexpr (std::is_same_v<Body, net::ReleaseSlot>) {
          if (lobby.last_start || !release_team_slot(lobby, sender, body.slot)) return {};
          return require_reconfirmation(lobby);
        } else if constexpr (std::is_same_v<Body, net::SetReady>) {
          // A ready flag only ever confirms the lobby as it is now.
          if (lobby.last_start || body.revision != lobby.revision ||
              body.setup_digest != lobby_view_snapshot(lobby).setup_digest)
            return {};
          for (net::LobbyMember& member : lobby.members) {
            if (member.id != sender) continue;
            // Repeating the flag already held sends no new view.
            if (member.ready == body.ready) return {};
            member.ready = body.ready;
          }
          return broadcast_lobby_view(lobby);
        } else if constexpr (std::is_same_v<Body, net::MemberText>) {
          // A line is honoured only from the member it names.
          if (body.member != sender) return {};
          auto cleaned = net::normalise_network_text(body.text);
          if (!cleaned) return {};
          return relay_lobby_line(lobby, sender, *cleaned);
        } else if constexpr (std::is_same_v<Body, net::OfferedTeams>) {
          // An offer with too many teams is dropped whole; one within this bound may still be
          // shortened to the lobby's teams per player when it is stored.
          if (body.teams.size() > net::kMaxOfferedTeams) return {};
          store_offered_teams(lobby, sender, body.teams);
          queue_lobby_event(lobby, lobby_event::LobbyChanged{});
          return {};
        } else if constexpr (std::is_same_v<Body, net::OwnEntry>) {
          return accept_own_entry(lobby, sender, body.entry);
        } else if constexpr (std::is_same_v<Body, net::Leave>) {
          return remove_member(lobby, sender);
        } else {
          return {};
        }
      },
      message);
}

// ---------------------------------------------------------------------------------------------------

MemberLobby make_member_lobby(std::unique_ptr<network_transport::SessionEndpoint> endpoint,
                              std::string name) {
  MemberLobby lobby;
  lobby.endpoint = std::move(endpoint);
  lobby.name = std::move(name);
  return lobby;
}

std::vector<MemberLobbyEvent> drain_member_events(MemberLobby& lobby) {
  std::vector<MemberLobbyEvent> out(std::make_move_iterator(lobby.events.begin()),
                                    std::make_move_iterator(lobby.events.end()));
  lobby.events.clear();
  return out;
}

// Brings the chat's own id and machine list in line with the connection and the last view. The id
// is taken as soon as the transport knows it, even before a view has arrived.
void refresh_member_roster(MemberLobby& lobby) {
  if (lobby.endpoint)
    if (auto own = lobby.endpoint->local_peer()) lobby.chat.own_id = *own;
  if (!lobby.view) return;
  lobby.chat.machines = machines_of(lobby.view->members);
  keep_exclusions_of(lobby.chat);
}

namespace {

// Collects the parts of one Setup in any order and installs it once all are there and the digest
// matches. A Setup that fails the digest or does not decode is reported, and the one held before
// stays in place.
void take_setup_part(MemberLobby& lobby, const net::SetupPart& part) {
  // The count is bounded before it sizes the store, and the index must lie within it: of 3 parts
  // the indexes 0 to 2 are taken.
  if (part.part_count == 0 || part.part_count > net::kMaxSetupParts || part.part_index >= part.part_count)
    return;
  SetupPartStore& store = lobby.setup_parts;
  // One Setup is collected at a time: a part with another digest or count discards what was
  // gathered and starts afresh. A repeated part just overwrites its own place.
  if (store.digest != part.setup_digest || store.count != part.part_count ||
      store.parts.size() != part.part_count) {
    store = SetupPartStore{part.setup_digest, part.part_count, {}};
    store.parts.resize(part.part_count);
  }
  store.parts[part.part_index] = part.bytes;
  if (std::any_of(store.parts.begin(), store.parts.end(), [](const auto& held) { return !held.has_value(); }))
    return;
  std::vector<std::uint8_t> bytes;
  for (const auto& held : store.parts) bytes.insert(bytes.end(), held->begin(), held->end());
  const net::DigestRecord digest = store.digest;
  // The store is emptied before the checks, so a refused Setup leaves no parts behind and can be
  // sent again from the start.
  store = SetupPartStore{};
  if (net::digest_record(base::sha256(bytes)) != digest) {
    queue_member_event(lobby, member_event::SetupRefused{std::string(network_lobby::kMalformedSetupText)});
    return;
  }
  auto setup = network_lobby::decode_setup_message(base::Bytes(bytes));
  if (!setup) {
    queue_member_event(lobby, member_event::SetupRefused{setup.error()});
    return;
  }
  lobby.setup = std::move(*setup);
  lobby.setup_bytes = std::move(bytes);
  lobby.setup_digest = digest;
  queue_member_event(lobby, member_event::SetupReceived{});
}

}  // namespace

// Applies a lobby message to the member's picture of the lobby and queues an event for most kinds.
// Messages from any peer but the host are ignored.
void handle_host_message(MemberLobby& lobby, net::PeerId sender, const net::LobbyMessage& message) {
  if (sender != net::kHostPeer) return;
  std::visit(
      [&](const auto& body) {
        using Body = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<Body, net::View>) {
          // Only the first view decides whether this member came into a running match; a match
          // that starts later does not set it.
          if (!lobby.view) lobby.joined_running = body.view.started;
          // A start belongs to the revision it was recorded under, so a view with another revision
          // withdraws it.
          if (lobby.started && lobby.started->revision != body.view.revision) lobby.started.reset();
          if (body.view.setup_size == 0) {
            lobby.setup.reset();
            lobby.setup_bytes.clear();
          }
          lobby.view = body.view;
          refresh_member_roster(lobby);
          queue_member_event(lobby, member_event::ViewChanged{});
        } else if constexpr (std::is_same_v<Body, net::SetupPart>) {
          take_setup_part(lobby, body);
        } else if constexpr (std::is_same_v<Body, net::Accepted>) {
          // Only an announcement for the lobby as this member sees it is a start. A member that came
          // in while the match runs is told the revision the match started from, which the lobby
          // has left behind when a player left since: the running match is the lobby it sees.
          if (!lobby.view) return;
          const bool running = lobby.joined_running && lobby.view->started;
          if (lobby.view->revision != body.revision && !running) return;
          // The view's revision is stored, not the announced one, so that the next view does not
          // withdraw the start. A match started at 4 may be in a lobby now at 5: the late member
          // is told 4 but records 5, and further views at 5 keep it.
          lobby.started = MemberStart{body.session, lobby.view->revision};
          queue_member_event(lobby, member_event::StartAnnounced{});
        } else if constexpr (std::is_same_v<Body, net::MemberText>) {
          auto cleaned = net::normalise_network_text(body.text);
          if (cleaned) queue_member_event(lobby, member_event::Chat{std::move(*cleaned), body.member});
        } else if constexpr (std::is_same_v<Body, net::JoinRefused>) {
          lobby.refusal = body.reason;
          queue_member_event(lobby, member_event::Refused{body.reason});
        } else if constexpr (std::is_same_v<Body, net::MemberEntries>) {
          lobby.listed_games = body.entries;
          queue_member_event(lobby, member_event::EntriesChanged{});
        } else if constexpr (std::is_same_v<Body, net::MemberIdList>) {
          lobby.member_ids = body.ids;
        } else if constexpr (std::is_same_v<Body, net::Challenge>) {
          lobby.challenge_salt = body.salt;
          lobby.password_requirement = body.password_required ? 1 : 0;
        }
      },
      message);
}

// Sorts the endpoint's new events: decoded lobby messages are returned with their sender,
// everything else goes to `other` in its order of arrival.
std::expected<std::vector<ReceivedLobbyMessage>, net::NetworkError> receive_lobby_messages(
    network_transport::SessionEndpoint& endpoint, std::vector<net::TransportEvent>& other) {
  std::vector<net::TransportEvent> events;
  auto received = endpoint.receive(events);
  std::vector<ReceivedLobbyMessage> out;
  for (net::TransportEvent& event : events) {
    auto* message = std::get_if<net::TransportReceived>(&event);
    if (message == nullptr || !net::is_lobby_message(message->bytes)) {
      other.push_back(std::move(event));
      continue;
    }
    auto decoded = net::decode_lobby_message(message->bytes);
    if (decoded) {
      out.push_back(ReceivedLobbyMessage{message->peer, std::move(*decoded)});
    } else {
      // A lobby message that does not decode is passed on whole, so the caller can still see it
      // and who sent it.
      other.push_back(std::move(event));
    }
  }
  // A failed receive is reported only after the loop, so transport events that arrived with it,
  // such as a disconnect, still reach `other`.
  if (!received) return std::unexpected(net::NetworkError::of_transport(received.error()));
  return out;
}

}  // namespace zk::network_host
