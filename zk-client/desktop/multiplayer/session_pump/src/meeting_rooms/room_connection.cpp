// The rooms of the lobby service: opening, entering, chat, the password answer, the advert and the
// room traffic of every frame.
#include "zk/multiplayer_tick/room_connection.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "zk/base/decimal_seed.h"
#include "zk/base/sentence.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/session_texts.h"
#include "zk/net/chat.h"
#include "zk/net/session_frame.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/join_request.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_transport/endpoint.h"
#include "zk/platform/thread.h"
#include "zk/relay_client/join_address.h"

namespace zk::multiplayer_tick {
namespace {

using multiplayer::MultiplayerState;
using multiplayer::RoomConnection;
using Outcome = std::expected<void, net::NetworkError>;

// The lobby reaches the transport through an observer lease, while the room connection keeps the
// cell itself. Host and member rooms are both built this way.
[[nodiscard]] std::unique_ptr<network_transport::SessionEndpoint> observer_of(
    const std::shared_ptr<network_transport::TransportCell>& cell) {
  return std::make_unique<network_transport::TransportLease>(network_transport::TransportLease::observer(cell));
}

[[nodiscard]] net::NetworkError not_connected() {
  return net::NetworkError::of_transport(net::TransportError::not_connected());
}

// The member's room over a transport that reaches the room's host.
void open_member_room(MultiplayerState& state, std::unique_ptr<net::Transport> transport, std::string name,
                      std::string address) {
  // The observer must be taken from the cell before the cell is moved into the room below. A
  // member knows no room title, so the address serves as the name as well.
  auto cell = network_transport::make_transport_cell(std::move(transport));
  network_host::MemberLobby lobby = network_host::make_member_lobby(observer_of(cell), std::move(name));
  lobby.nation = multiplayer::announced_nation(state.nation);
  RoomConnection room{.name = address, .address = address, .cell = std::move(cell), .role = std::move(lobby)};
  state.room_connection = std::move(room);
  // A password typed for some earlier game is never offered to this room; it asks for its own.
  state.drafts.join_password_text.clear();
  state.status_text = std::string(kEnteringRoomText);
}

// A room entered through the relay: its worker's transport, once it answered.
void complete_room_relay_join(MultiplayerState& state) {
  if (!state.room_relay_join) return;
  auto got = state.room_relay_join->answer.try_receive();
  // An empty channel means the worker is still busy, so the pending join must stay untouched for
  // the next frame.
  if (std::holds_alternative<platform::ChannelEmpty>(got)) return;
  std::string name = std::move(state.room_relay_join->player_name);
  std::string address = std::move(state.room_relay_join->address);
  // The name and the address are moved out first, because this destroys the pending join that held
  // them. From here on the join is over, whatever the answer says.
  state.room_relay_join.reset();
  auto* answer = std::get_if<multiplayer::RelayJoinAnswer>(&got);
  // Neither empty nor an answer means the worker's end went away without sending, which is
  // reported as a closed connection.
  if (answer == nullptr) {
    state.status_text = net::TransportError::connection_closed().message();
    return;
  }
  if (!*answer) {
    state.status_text = answer->error().message();
    return;
  }
  // Another room may have been opened while the worker waited. That room stays, and the transport
  // that just arrived is dropped with the answer.
  if (state.room_connection) {
    state.status_text = std::string(kLeaveRoomBeforeEnteringText);
    return;
  }
  open_member_room(state, std::move(**answer), std::move(name), std::move(address));
}

// Keeps the events after `handled` for the next frame, in order and bounded.
void hold_rest(RoomConnection& room, std::vector<net::TransportEvent>& events, std::size_t handled) {
  // With 10 events of which 4 are handled, up to 6 are kept. If the limit is lower, the latest
  // events are the ones lost. The count handled must not exceed the size, or the unsigned
  // subtraction would wrap.
  const std::size_t kept = std::min(events.size() - handled, multiplayer::kMaxHeldLobbyEvents);
  const auto first = events.begin() + static_cast<std::ptrdiff_t>(handled);
  room.held_events.assign(std::make_move_iterator(first),
                          std::make_move_iterator(first + static_cast<std::ptrdiff_t>(kept)));
}

// A member's own listing with a name that is not only white space once cleaned; none otherwise.
[[nodiscard]] std::optional<net::MemberEntry> cleaned_entry(const net::MemberEntry& entry) {
  std::optional<std::string> name = net::normalise_network_field(entry.name);
  if (!name) return std::nullopt;
  net::MemberEntry cleaned = entry;
  cleaned.name = std::move(*name);
  // The check comes after the name is replaced, so it judges the entry in the form that will be
  // listed.
  if (!network_host::member_entry_acceptable(cleaned)) return std::nullopt;
  return cleaned;
}

// One transport event at the room's host. A failure is an operation for one member that failed.
[[nodiscard]] Outcome host_event(network_host::HostLobby& lobby, const net::TransportEvent& event) {
  if (const auto* connected = std::get_if<net::TransportConnected>(&event)) {
    // Each connection gets a fresh salt for its password challenge.
    auto salt = multiplayer::random_instance_id();
    if (!salt) {
      // Without a salt nobody can be asked for the password safely.
      lobby.endpoint->disconnect(connected->peer);
      return {};
    }
    // A challenge that cannot reach a peer that already went away is dropped: the peer stays
    // pending until its disconnection follows.
    (void)network_host::greet_joining_peer(lobby, connected->peer, *salt);
    return {};
  }
  if (const auto* gone = std::get_if<net::TransportDisconnected>(&event))
    return network_host::remove_member(lobby, gone->peer);
  const auto& packet = std::get<net::TransportReceived>(event);
  // The host does not act on packets under its own peer id; its chat and its listing reach the
  // lobby through direct calls instead.
  if (packet.peer == net::kHostPeer) return {};
  // Chat travels as a session frame, not as a lobby message. Such a frame counts only when it
  // decodes, holds a chat request and comes from an admitted member; anything else is ignored
  // without sending the peer away.
  if (!net::is_lobby_message(packet.bytes)) {
    auto frame = net::decode_session_frame(packet.bytes);
    if (!frame) return {};
    const auto* request = std::get_if<net::ChatRequest>(&*frame);
    if (request == nullptr || network_host::find_member(lobby, packet.peer) == nullptr) return {};
    // Chat routing refusals and failures are the sender's alone.
    (void)network_host::route_chat_message(lobby, packet.peer, *request);
    return {};
  }
  auto decoded = net::decode_lobby_message(packet.bytes);
  if (!decoded) {
    // Another game version is told so; either way the sender is sent away.
    if (decoded.error().kind == net::SessionError::Kind::Version)
      (void)network_host::send_lobby_message(*lobby.endpoint, packet.peer,
                                             net::JoinRefused{net::JoinRefusal::VersionMismatch});
    // The version refusal has to go out before this, while the peer can still be reached.
    lobby.endpoint->disconnect(packet.peer);
    return network_host::remove_member(lobby, packet.peer);
  }
  net::LobbyMessage& message = *decoded;
  // Handled ahead of the membership test below, which would otherwise drop the request, since a
  // peer that asks to join is not a member yet.
  if (const auto* request = std::get_if<net::JoinRequest>(&message))
    return network_host::take_join_request(lobby, packet.peer, *request);
  // From here on a message counts only from a member and only before the lobby has started;
  // otherwise it is ignored and the peer stays connected.
  if (network_host::find_member(lobby, packet.peer) == nullptr || lobby.started) return {};
  if (std::holds_alternative<net::Leave>(message)) {
    lobby.endpoint->disconnect(packet.peer);
    return network_host::remove_member(lobby, packet.peer);
  }
  // An OwnEntry without an entry skips the cleaning and is passed on as it is; members send that
  // when they have no listing to offer any more.
  if (auto* own = std::get_if<net::OwnEntry>(&message); own != nullptr && own->entry) {
    std::optional<net::MemberEntry> cleaned = cleaned_entry(*own->entry);
    // An entry that cannot be cleaned is dropped here, so it does not replace what the lobby
    // already holds for this member.
    if (!cleaned) return {};
    own->entry = std::move(cleaned);
  }
  return network_host::handle_member_message(lobby, packet.peer, message);
}

// The host's pass: a failed poll is the room's failure; an operation for one member that fails ends
// this frame's handling with its text, the rest of the events waiting for the next frame.
[[nodiscard]] std::optional<net::NetworkError> host_pass(MultiplayerState& state, RoomConnection& room,
                                                         network_host::HostLobby& lobby) {
  if (!lobby.endpoint) return not_connected();
  // Events held from the last frame go into the vector before the poll, so the order only holds if
  // receive appends to what it is given.
  std::vector<net::TransportEvent> events = std::move(room.held_events);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before hold_rest
  // may fill it again.
  room.held_events.clear();
  if (auto polled = lobby.endpoint->receive(events); !polled) return net::NetworkError::of_transport(polled.error());
  for (std::size_t next = 0; next < events.size(); ++next) {
    if (auto handled = host_event(lobby, events[next]); !handled) {
      state.status_text = net::transport_error_text(handled.error());
      // The failed event itself is not kept, so it cannot fail again on every frame. If index 2 of
      // 5 events fails, events 3 and 4 wait for the next frame.
      hold_rest(room, events, next + 1);
      break;
    }
  }
  return std::nullopt;
}

// What a member's pass found: the room's failure, or the closing text.
struct MemberPass {
  // Ends the room through fail_room, at once and before the member events are drained.
  std::optional<net::NetworkError> failure;
  // Ends the room as an ordinary closing: the member events are drained first, then
  // room_closed_text wraps this text.
  std::optional<std::string> closed;
};

// The host's view with every member's name cleaned; members whose name cleans to nothing are
// not listed.
void take_view(network_host::MemberLobby& lobby, net::View view) {
  std::vector<net::LobbyMember> members;
  for (net::LobbyMember& member : view.view.members) {
    std::optional<std::string> name = net::normalise_network_field(member.name);
    // A full list skips further members in the same way as an unusable name. The limit counts kept
    // members only, so one whose name cleans to nothing takes no place.
    if (!name || members.size() >= net::kMaxLobbyMembers) continue;
    member.name = std::move(*name);
    members.push_back(std::move(member));
  }
  view.view.members = std::move(members);
  network_host::handle_host_message(lobby, net::kHostPeer, view);
}

// Builds a new set of listings from the entries that pass the same cleaning the host applies, and
// hands over only that set. Entries that fail are left out and do not count towards the limit.
void take_listings(network_host::MemberLobby& lobby, const net::MemberEntries& listings) {
  net::MemberEntries cleaned;
  for (const net::MemberEntry& entry : listings.entries) {
    if (cleaned.entries.size() >= net::kMaxMemberEntries) break;
    if (std::optional<net::MemberEntry> kept = cleaned_entry(entry)) cleaned.entries.push_back(std::move(*kept));
  }
  network_host::handle_host_message(lobby, net::kHostPeer, cleaned);
}

// Polls the transport and lets handle_host_events walk the events, with the handler below deciding
// which lobby messages reach the room. The way that walk stopped then becomes a failure or a
// closing text; with neither set the room goes on.
[[nodiscard]] MemberPass member_pass(network_host::MemberLobby& lobby) {
  MemberPass pass;
  if (!lobby.endpoint) {
    pass.failure = not_connected();
    return pass;
  }
  std::vector<net::TransportEvent> events;
  if (auto polled = lobby.endpoint->receive(events); !polled) {
    pass.failure = net::NetworkError::of_transport(polled.error());
    return pass;
  }
  // A room keeps only its members, its chat and its listed games: the rest of a game's lobby
  // messages mean nothing here.
  const network_host::HostEventsPass events_pass = network_host::handle_host_events(
      lobby, events, [&lobby](net::LobbyMessage& message) -> std::expected<void, net::NetworkError> {
        if (std::holds_alternative<net::JoinRefused>(message)) {
          network_host::handle_host_message(lobby, net::kHostPeer, message);
        } else if (auto* view = std::get_if<net::View>(&message)) {
          take_view(lobby, std::move(*view));
        } else if (const auto* listings = std::get_if<net::MemberEntries>(&message)) {
          take_listings(lobby, *listings);
        }
        // The handler reports success for messages it ignores too, so a message without meaning
        // for a room does not stop the pass.
        return {};
      });
  switch (events_pass.stop) {
    case network_host::HostEventsPass::Stop::None:
      break;
    case network_host::HostEventsPass::Stop::Disconnected:
      // A refusal recorded in the lobby says more than the bare disconnect reason, so it is
      // preferred when there is one.
      pass.closed = lobby.refusal ? std::string(net::join_refusal_text(*lobby.refusal))
                                  : multiplayer::disconnect_reason_text(events_pass.reason);
      break;
    case network_host::HostEventsPass::Stop::HostLeft:
      pass.closed = std::string(multiplayer::kHostClosedGameText);
      break;
    case network_host::HostEventsPass::Stop::Undecodable:
      // Undecodable data is treated as a failure of the room, while a failed operation below
      // closes it with the error's text.
      pass.failure = net::NetworkError::of_protocol(events_pass.error->message());
      break;
    case network_host::HostEventsPass::Stop::Failed:
      pass.closed = net::transport_error_text(*events_pass.failure);
      break;
  }
  return pass;
}

// Destroys the room, so a caller must not touch its references to the room or its role afterwards.
// The error must not live inside the room either, as it is read after the reset; both callers pass
// one held outside it.
void fail_room(MultiplayerState& state, const net::NetworkError& error) {
  state.room_connection.reset();
  state.status_text = fmt::format("{}{}", kRoomFailedPrefix, net::transport_error_text(error));
}

// This player's hosted game listed in the room whenever it changed. A member waits for its
// admission silently, so that the room's password question stays on the status line.
void offer_local_listing(MultiplayerState& state, RoomConnection& room) {
  std::optional<net::MemberEntry> offered = offered_room_listing(state);
  // The optionals are compared whole, so a listing that disappears is a change as well and is sent
  // as an empty offer.
  if (offered == room.room_listing_sent) return;
  Outcome sent;
  if (auto* host = std::get_if<network_host::HostLobby>(&room.role)) {
    sent = network_host::set_member_entry(*host, net::kHostPeer, offered);
  } else {
    auto& member = std::get<network_host::MemberLobby>(room.role);
    // Without a view the member is not admitted yet. Nothing is marked as sent, so the listing
    // goes out on the first pass after the view arrives.
    if (!member.view) return;
    if (!member.endpoint) {
      sent = std::unexpected(not_connected());
    } else {
      sent = network_host::send_lobby_message(*member.endpoint, net::kHostPeer, net::OwnEntry{offered});
    }
  }
  // A failed send leaves room_listing_sent as it was, so the next frame still sees a difference
  // and tries again.
  if (!sent) {
    state.status_text = net::transport_error_text(sent.error());
    return;
  }
  room.room_listing_sent = std::move(offered);
}

}  // namespace

std::string room_closed_text(std::string_view text) {
  return fmt::format("The room closed: {}", base::end_sentence(text));
}

// The two end iterators make lists of different length unequal. Order counts too: the same games
// in another order are not equal.
bool game_listings_equal(std::span<const net::MemberEntry> a, std::span<const net::MemberEntry> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// There is a listing only while an advert is published, the game's address is known and the game
// is not private. Losing any of these turns the result empty, which offer_local_listing then sends
// as a withdrawal.
std::optional<net::MemberEntry> offered_room_listing(const MultiplayerState& state) {
  if (!state.published_room_advert || !state.hosted_game_address || state.hosted_game_private) return std::nullopt;
  const network_discovery::ListingUpdate& advert = *state.published_room_advert;
  net::MemberEntry entry;
  // The entry carries the host's peer id whether this player hosts the room or is a member of it.
  entry.member = net::kHostPeer;
  entry.name = advert.listing.name;
  entry.address = *state.hosted_game_address;
  entry.players = advert.listing.players;
  entry.capacity = advert.listing.capacity;
  // The first flag carries the password protection and the second the open door. The names do not
  // tell them apart, so the order must be kept.
  entry.first_flag = advert.listing.is_protected;
  entry.second_flag = advert.door_open;
  return entry;
}

// Returns the refusal text, or nothing once the room is open. All steps that can refuse come
// before the state is changed, so a refusal leaves a previous room in place.
std::optional<std::string> open_room(MultiplayerState& state, const multiplayer::RoomCreationRequest& request,
                                     std::optional<relay_client::RelayRegistration> registration) {
  // Read before the registration is moved into the transport call, since it decides below which
  // kind of address is announced.
  const bool relayed = registration.has_value();
  auto opened = network_transport::open_host_transport(request.port, std::move(registration), state.game_bind_address);
  if (!opened) return opened.error().message();
  // Until the room replaces the previous one, a refusal drops the new transport with these locals.
  auto cell = network_transport::make_transport_cell(std::move(opened->transport));
  std::optional<std::string> name = net::normalise_network_field(state.player_name);
  if (!name) return std::string(multiplayer::kChoosePlayerNameText);
  network_host::HostLobby lobby = network_host::make_host_lobby(observer_of(cell), std::move(*name));
  // The first member of a new host lobby is the host itself.
  lobby.members.front().nation = multiplayer::announced_nation(state.nation);
  lobby.door_open = true;
  network_host::queue_lobby_event(lobby, network_host::lobby_event::LobbyChanged{});
  // Done while the lobby is still a local, so a password that cannot be set costs only the new
  // room. An absent password leaves the room open to all who ask.
  if (request.password) {
    if (auto set = network_host::set_room_password(lobby, *request.password); !set)
      return net::transport_error_text(set.error());
  }
  // A relayed room is reached by its invite code, which is left empty if the relay gave none. A
  // direct room uses the port the transport reports, not the one requested.
  const std::string address = relayed ? opened->invite_code.value_or(std::string{})
                                      : fmt::format("enet://0.0.0.0:{}", opened->port);
  std::optional<network_discovery::LobbyWorker> advertiser;
  // A worker that does not start is no refusal: the room opens without an advertiser, and the
  // status text says that it is not listed.
  if (auto started =
          network_discovery::start_lobby_worker(state.lobby_service_text, address, false,
                                                network_discovery::kLobbyConnectionLimits, &state.workers))
    advertiser = std::move(*started);
  RoomConnection room{.name = request.name, .address = address, .cell = std::move(cell), .role = std::move(lobby)};
  room.advertiser = std::move(advertiser);
  // Taken before the room is moved into the state, where the local no longer holds its advertiser.
  const bool listed = room.advertiser.has_value();
  state.room_connection = std::move(room);
  // Must follow the assignment above, because it works on the room in the state and returns
  // without effect when there is none.
  refresh_room_advert(state);
  state.status_text = fmt::format("You created the room {}.", request.name);
  if (!listed) state.status_text += " The lobby service does not list it.";
  return std::nullopt;
}

// Relay addresses are joined on a worker and finished later by complete_room_relay_join; other
// addresses are opened right here. Either way an existing room has to be left first, and every
// refusal goes to the status line.
void enter_room(MultiplayerState& state, std::string_view address) {
  if (state.room_connection) {
    state.status_text = std::string(kLeaveRoomBeforeEnteringText);
    return;
  }
  // An owned copy, as the worker may still use the text after the caller's view of it is gone.
  const std::string trimmed(base::trim_unicode_white_space(address));
  auto parsed = relay_client::parse_join_address(trimmed);
  if (!parsed) {
    state.status_text = parsed.error().message();
    return;
  }
  // Cleaned here for both routes but tested separately: the relay route checks it before starting
  // a worker, the direct route after opening its transport.
  std::optional<std::string> name = net::normalise_network_field(state.player_name);
  if (std::holds_alternative<relay_client::RelayJoin>(*parsed)) {
    // A relay join waits for the relay and a name lookup: never in the frame.
    if (!name) {
      state.status_text = std::string(multiplayer::kChoosePlayerNameText);
      return;
    }
    auto [sender, receiver] = platform::one_message_channel<multiplayer::RelayJoinAnswer>();
    // The shared pointer lets the job be copied and lets its const call operator still reach the
    // sender's send.
    auto shared_sender = std::make_shared<platform::MessageSender<multiplayer::RelayJoinAnswer>>(std::move(sender));
    // Copied out so that the worker does not read the state, which belongs to the frame.
    const std::uint16_t registrar = state.relay_registrar_port;
    auto started = state.workers.start("zk-relay-join", [trimmed, shared_sender, registrar]() {
      // A receiver that is gone drops the transport with the message.
      (void)shared_sender->send(network_transport::open_join_transport(trimmed, registrar));
    });
    // No pending join is recorded when the worker cannot start, so pump_room_connection has
    // nothing to wait for.
    if (!started) {
      state.status_text = started.error();
      return;
    }
    // A second relay join replaces one still pending. The earlier receiver is destroyed with it,
    // so that answer can no longer open a room.
    state.room_relay_join = multiplayer::PendingRelayJoin{std::move(receiver), std::move(*name), trimmed};
    state.status_text = std::string(kEnteringRoomText);
    return;
  }
  auto transport = network_transport::open_join_transport(trimmed, state.relay_registrar_port);
  if (!transport) {
    state.status_text = transport.error().message();
    return;
  }
  if (!name) {
    state.status_text = std::string(multiplayer::kChoosePlayerNameText);
    return;
  }
  open_member_room(state, std::move(*transport), std::move(*name), trimmed);
}

// Builds the whole advert anew from the room and the player name, and sends it only when it
// differs from the last one. Members publish nothing, so calling this for any room is harmless.
void refresh_room_advert(MultiplayerState& state) {
  if (!state.room_connection) return;
  RoomConnection& room = *state.room_connection;
  const auto* host = std::get_if<network_host::HostLobby>(&room.role);
  if (host == nullptr) return;
  network_discovery::ListingUpdate advert;
  network_discovery::LobbyListing& listing = advert.listing;
  listing.name = room.name;
  listing.host = std::string(base::trim_unicode_white_space(state.player_name));
  listing.rules = network_discovery::kLobbyRulesRevision;
  listing.protocol = network_discovery::kLobbyProtocolVersion;
  listing.is_protected = host->has_password;
  listing.room = true;
  // Keeps the low eight bits of the count, as the field is one byte wide.
  listing.players = static_cast<std::uint8_t>(host->members.size() & 0xFF);
  listing.capacity = static_cast<std::uint8_t>(net::kMaxLobbyMembers);
  advert.door_open = true;
  if (room.last_advert == advert) return;
  if (room.advertiser) (void)room.advertiser->updates.send(advert);
  // Recorded even without an advertiser or when the send fails, so an unchanged advert is not
  // tried again.
  room.last_advert = std::move(advert);
}

// Sends the typed text to the whole room, or as one private line for each chosen recipient.
// Returns the reason when something is refused, or nothing when all lines were handed over.
std::optional<std::string> send_room_chat(MultiplayerState& state, std::string_view typed) {
  if (!state.room_connection) return std::string(kEnterRoomToChatText);
  RoomConnection& room = *state.room_connection;
  auto* host = std::get_if<network_host::HostLobby>(&room.role);
  auto* member = std::get_if<network_host::MemberLobby>(&room.role);
  std::vector<std::string> lines;
  if (!room.private_board) {
    lines.emplace_back(typed);
  } else {
    std::optional<net::PeerId> own = net::kHostPeer;
    // A member without an endpoint, or whose endpoint has no id yet, has no own id, so the test
    // for writing to oneself is skipped.
    if (member != nullptr) own = member->endpoint ? member->endpoint->local_peer() : std::nullopt;
    const std::vector<net::LobbyMember> members = multiplayer::room_member_list(room);
    // The limit applies to the chosen list before any skipping, so a recipient who has left or is
    // the player still takes up a place.
    const std::size_t chosen = std::min(room.private_recipients.size(), multiplayer::kMaxRoomRecipients);
    for (std::size_t i = 0; i < chosen; ++i) {
      const net::PeerId recipient = room.private_recipients[i];
      if (own && recipient == *own) continue;
      const auto found = std::find_if(members.begin(), members.end(),
                                      [&](const net::LobbyMember& entry) { return entry.id == recipient; });
      // A chosen recipient may have left the room since, and then there is no name to address.
      if (found == members.end()) continue;
      lines.push_back(fmt::format("/msg {} {}", net::compact_machine_name(found->name), typed));
    }
    if (lines.empty()) return std::string(kChooseRoomRecipientText);
  }
  for (const std::string& line : lines) {
    // Exactly one of the two role pointers is set, so a null host means that member is valid.
    const Outcome sent = host != nullptr ? network_host::send_host_chat_line(*host, line)
                                         : network_host::send_member_chat_line(*member, line);
    // Stops at the first failure without taking anything back: if the second of three lines fails,
    // the first is already sent and the third is not tried.
    if (!sent) return net::transport_error_text(sent.error());
  }
  return std::nullopt;
}

// Has an effect only in a member's room; a host has nobody to answer. The draft text is not
// cleared here, so it remains in the field after the attempt.
void submit_room_password(MultiplayerState& state) {
  if (!state.room_connection) return;
  auto* member = std::get_if<network_host::MemberLobby>(&state.room_connection->role);
  if (member == nullptr) return;
  if (auto sent = network_host::submit_join_password(*member, state.drafts.join_password_text); !sent)
    state.status_text = net::transport_error_text(sent.error());
}

// The frame's work for the room: finish a relay join, handle the transport's events, react to what
// they raised, then offer the local listing. A room that a relay join has just opened is pumped in
// the same frame.
void pump_room_connection(MultiplayerState& state) {
  complete_room_relay_join(state);
  if (!state.room_connection) return;
  RoomConnection& room = *state.room_connection;
  if (auto* host = std::get_if<network_host::HostLobby>(&room.role)) {
    if (auto failed = host_pass(state, room, *host)) {
      // The room and host references dangle after this, so the function has to return at once.
      fail_room(state, *failed);
      return;
    }
    bool members_changed = false;
    // The whole queue is drained each frame, and several joins and departures together cause one
    // advert refresh.
    for (const network_host::LobbyEvent& event : network_host::drain_lobby_events(*host))
      members_changed = members_changed || std::holds_alternative<network_host::lobby_event::MemberJoined>(event) ||
                        std::holds_alternative<network_host::lobby_event::MemberLeft>(event);
    if (members_changed) refresh_room_advert(state);
  } else {
    auto& member = std::get<network_host::MemberLobby>(room.role);
    // The pass runs before the drain so that events it raises are seen in this same frame.
    MemberPass pass = member_pass(member);
    if (pass.failure) {
      fail_room(state, *pass.failure);
      return;
    }
    for (const network_host::MemberLobbyEvent& event : network_host::drain_member_events(member))
      if (std::holds_alternative<network_host::member_event::PasswordNeeded>(event))
        state.status_text = std::string(kRoomPasswordNeededText);
    // Tested after the events, so when a password question and a closing fall in one frame the
    // closing text is what remains. The text is a copy held by the pass and outlives the reset.
    if (pass.closed) {
      state.room_connection.reset();
      state.status_text = room_closed_text(*pass.closed);
      return;
    }
  }
  // Reached only when the room survived its pass, since every ending above returns first.
  offer_local_listing(state, *state.room_connection);
}

}  // namespace zk::multiplayer_tick
