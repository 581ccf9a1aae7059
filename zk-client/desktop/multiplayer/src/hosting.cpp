// Hosting, joining and the lobby traffic of the multiplayer tick.
#include "zk/multiplayer/hosting.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>

#include "zk/base/decimal_seed.h"
#include "zk/base/sha256.h"
#include "zk/formats/team_record.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer/session_texts.h"
#include "zk/net/chat.h"
#include "zk/network_host/join_request.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/network_transport/endpoint.h"
#include "zk/platform/clock.h"
#include "zk/platform/thread.h"
#include "zk/relay_client/join_address.h"

namespace zk::multiplayer {
namespace {

// Gives a lobby its endpoint as an observer lease over the shared cell. The cell itself is kept in
// state.game.cell, so callers make the observer first and move the cell into the state afterwards.
[[nodiscard]] std::unique_ptr<network_transport::SessionEndpoint> observer_of(
    const std::shared_ptr<network_transport::TransportCell>& cell) {
  return std::make_unique<network_transport::TransportLease>(network_transport::TransportLease::observer(cell));
}

// The address others join with, computed once. Without a route the address would read
// "enet://Unavailable:PORT", which nobody can join; the loopback address at least joins from here.
[[nodiscard]] std::string known_local_address(MultiplayerState& state) {
  if (!state.local_ip_text) state.local_ip_text = local_ip_address();
  // The cached text keeps the unavailable marker and the loopback address is put in its place on
  // each call, so a failed lookup is not repeated and every later address gets the same
  // substitute.
  if (*state.local_ip_text == kUnavailableAddress) return "127.0.0.1";
  return *state.local_ip_text;
}

// The member's lobby on the new transport; the previous game is left first.
void open_member_lobby(MultiplayerState& state, std::unique_ptr<net::Transport> transport, std::string name,
                       std::string address) {
  // Everything the new game needs in the state is written after this call, so leaving the old game
  // cannot wipe it. The transport, name and address are taken by value and do not depend on the
  // state that is being left.
  leave_network_session(state);
  state.join_target_text = std::move(address);
  auto cell = network_transport::make_transport_cell(std::move(transport));
  // The observer is taken while this function still holds the cell; a few lines on the cell is
  // moved into state.game, where it would be too late to build the lobby's endpoint from the
  // local.
  network_host::MemberLobby lobby = network_host::make_member_lobby(observer_of(cell), std::move(name));
  lobby.nation = announced_nation(state.nation);
  state.game.cell = std::move(cell);
  state.game.lobby = std::move(lobby);
  state.game.series = {};
  state.game.online = network_host::OnlineState::LobbyOpen;
  // Own teams noted for the previous game would otherwise be read as this one's.
  state.offered_own_teams.clear();
  state.in_game_own_teams.clear();
  state.lan_selected_game.reset();
  const platform::SteadyMonotonicClock clock;
  // A clock that cannot be read dates the join at zero instead of failing it.
  state.join_started_at = clock.now().value_or(platform::Duration{});
  state.status_text = network_transport::connecting_status_text(0);
}

// Opens the relay transport on a worker, because that can take long. The answer comes back through
// a one-message channel, which complete_relay_join polls; until then state.relay_join holds the
// receiver with the name and address needed to open the lobby, and the current game is left alone.
void start_relay_join(MultiplayerState& state, std::string address, std::string name) {
  auto [sender, receiver] = platform::one_message_channel<RelayJoinAnswer>();
  // The shared pointer keeps the lambda below copyable whether or not the sender itself is.
  auto shared_sender = std::make_shared<platform::MessageSender<RelayJoinAnswer>>(std::move(sender));
  // Copied out here so that the worker works only on its own captures and never reads the state
  // from another thread.
  const std::uint16_t registrar = state.relay_registrar_port;
  auto started = state.workers.start("zk-relay-join", [address, shared_sender, registrar]() {
    // A receiver that is gone drops the transport with the message.
    (void)shared_sender->send(network_transport::open_join_transport(address, registrar));
  });
  // On failure state.relay_join stays empty, since the caller reset it before this call, and so
  // nothing is polled for an answer that cannot come.
  if (!started) {
    state.status_text = started.error();
    return;
  }
  // The lambda captured its own copy of the address, so this one can be moved into the pending
  // join.
  state.relay_join = PendingRelayJoin{std::move(receiver), std::move(name), std::move(address)};
  state.status_text = std::string(kContactingRelayText);
}

// The member leaves the game it was in, the reason on the status line.
void end_member_game(MultiplayerState& state, std::string text) {
  // The leaving comes first so that the given reason is the last text written. Callers holding a
  // reference into state.game.lobby must not use it after this call; handle_member_traffic returns
  // straight afterwards.
  leave_network_session(state);
  state.status_text = std::move(text);
}

// One frame of the host's traffic. Receiving splits it in two: decoded lobby messages in the
// result, and the remaining events in `other`. The events are handled first, so a peer that
// connects and asks to join within one frame is greeted with its salt before its join request is
// looked at.
void handle_host_traffic(MultiplayerState& state, network_host::HostLobby& lobby) {
  std::vector<net::TransportEvent> other;
  auto received = network_host::receive_lobby_messages(*lobby.endpoint, other);
  for (net::TransportEvent& event : other) {
    if (const auto* connected = std::get_if<net::TransportConnected>(&event)) {
      auto salt = random_instance_id();
      if (!salt) {
        // Without a salt nobody can be asked for the password safely.
        lobby.endpoint->disconnect(connected->peer);
        // Only this peer is turned away; the other events of the frame are still handled.
        continue;
      }
      (void)network_host::greet_joining_peer(lobby, connected->peer, *salt);
    } else if (const auto* gone = std::get_if<net::TransportDisconnected>(&event)) {
      (void)network_host::remove_lost_member(lobby, gone->peer);
    } else if (const auto* packet = std::get_if<net::TransportReceived>(&event)) {
      if (net::is_lobby_message(packet->bytes)) {
        // A lobby message that does not decode: another game version is told so, and either way
        // the sender is sent away.
        auto decoded = net::decode_lobby_message(packet->bytes);
        // Messages that decode need nothing here, and the host's own peer is passed over so that
        // the host never disconnects itself.
        if (decoded || packet->peer == net::kHostPeer) continue;
        if (decoded.error().kind == net::SessionError::Kind::Version)
          (void)network_host::send_lobby_message(*lobby.endpoint, packet->peer,
                                                 net::JoinRefused{net::JoinRefusal::VersionMismatch});
        // The version refusal above is sent before this, as nothing can be sent to the peer once
        // it is disconnected.
        lobby.endpoint->disconnect(packet->peer);
        (void)network_host::remove_member(lobby, packet->peer);
        continue;
      }
      // Bytes that are no lobby message count only as a chat request from a peer already in the
      // member list. Anything else is ignored without sending the peer away, so a connected peer
      // that has not been admitted cannot chat.
      auto frame = net::decode_session_frame(packet->bytes);
      if (!frame) continue;
      const auto* request = std::get_if<net::ChatRequest>(&*frame);
      if (request == nullptr || packet->peer == net::kHostPeer ||
          network_host::find_member(lobby, packet->peer) == nullptr)
        continue;
      (void)network_host::route_chat_message(lobby, packet->peer, *request);
    }
  }
  if (received) {
    for (const network_host::ReceivedLobbyMessage& message : *received) {
      // Join requests and leaves are taken out before handle_member_message: the first come from
      // peers that are not members yet, and the second end the membership.
      if (const auto* request = std::get_if<net::JoinRequest>(&message.message)) {
        (void)network_host::take_join_request(lobby, message.sender, *request);
        continue;
      }
      if (std::holds_alternative<net::Leave>(message.message)) {
        lobby.endpoint->disconnect(message.sender);
        (void)network_host::remove_member(lobby, message.sender);
        continue;
      }
      // One member's failed message only sets the status line; the messages after it are still
      // handled.
      if (auto handled = network_host::handle_member_message(lobby, message.sender, message.message); !handled)
        state.status_text = net::transport_error_text(handled.error());
    }
  } else {
    state.status_text = net::transport_error_text(received.error());
  }
}

// One frame of the joiner's traffic, in a fixed order: held and new events go through the lobby,
// the lobby's own events set the status line, then a failure overwrites that text, and an ended
// game overwrites both by leaving. Nothing may touch `lobby` after end_member_game.
void handle_member_traffic(MultiplayerState& state, network_host::MemberLobby& lobby) {
  // The events a message that did not decode held back last frame come first, in their order.
  std::vector<net::TransportEvent> events = std::move(state.held_lobby_events);
  // A moved-from vector has no promised content, so it is emptied before the code below may fill
  // it again.
  state.held_lobby_events.clear();
  // An error here is looked at only further down, so events already in the vector, including those
  // held from the last frame, are still handled.
  auto received = lobby.endpoint->receive(events);
  // The game's password is the one in the join field when the host's challenge arrives.
  const std::optional<std::string> typed = state.drafts.join_password_text.empty()
                                               ? std::nullopt
                                               : std::optional<std::string>(state.drafts.join_password_text);
  const network_host::HostEventsPass pass = network_host::handle_host_events(
      lobby, events,
      [&lobby](net::LobbyMessage& message) -> std::expected<void, net::NetworkError> {
        network_host::handle_host_message(lobby, net::kHostPeer, message);
        return {};
      },
      &typed);
  // Two outcomes are kept apart: `ended` takes the member out of the game, while `failure` is only
  // shown and the game goes on.
  std::optional<std::string> ended;
  // A message from the host that does not decode ends this frame's handling; what came after it
  // waits for the next frame.
  std::optional<std::string> failure;
  switch (pass.stop) {
    case network_host::HostEventsPass::Stop::None:
      break;
    case network_host::HostEventsPass::Stop::Disconnected:
      // A refusal the lobby already noted says more than the bare disconnect that follows it, so
      // it is preferred as the reason.
      ended = lobby.refusal ? std::string(net::join_refusal_text(*lobby.refusal))
                            : disconnect_reason_text(pass.reason);
      break;
    case network_host::HostEventsPass::Stop::HostLeft:
      ended = std::string(kHostClosedGameText);
      break;
    case network_host::HostEventsPass::Stop::Undecodable:
      failure = net::transport_error_text(lobby_protocol_error(*pass.error));
      break;
    case network_host::HostEventsPass::Stop::Failed:
      ended = net::transport_error_text(*pass.failure);
      break;
  }
  const std::size_t next = pass.next;
  if (failure && !ended) {
    // With 10 events and `next` at 4, six remain, so events 4 to 9 are held when the limit is at
    // least six. With a limit of five, event 9 would be dropped with the local vector.
    const std::size_t kept = std::min(events.size() - next, kMaxHeldLobbyEvents);
    state.held_lobby_events.assign(std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(next)),
                                   std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(next + kept)));
  }
  // A receive error replaces a decoding failure as the text shown, but not the reason of a game
  // that has ended.
  if (!received && !ended) failure = net::transport_error_text(net::NetworkError::of_transport(received.error()));
  // Each event that has a text overwrites the one before, so the last such event of the frame
  // stays on the status line.
  for (network_host::MemberLobbyEvent& event : network_host::drain_member_events(lobby)) {
    if (std::holds_alternative<network_host::member_event::SetupReceived>(event)) {
      state.status_text = std::string(kReceivedSetupText);
    } else if (const auto* refused = std::get_if<network_host::member_event::SetupRefused>(&event)) {
      state.status_text = refused->text;
    } else if (const auto* refusal = std::get_if<network_host::member_event::Refused>(&event)) {
      state.status_text = fmt::format(kCouldNotJoinText, net::join_refusal_text(refusal->reason));
    } else if (std::holds_alternative<network_host::member_event::PasswordNeeded>(event)) {
      state.status_text = std::string(kGameNeedsPasswordText);
    }
    // The lobby pages read the other events from the lobby itself.
  }
  // Set after the loop so that a failure is not hidden by an event's text from the same frame.
  if (failure) state.status_text = std::move(*failure);
  // Tested before `ended`, because a refusal may come with a disconnect in the same frame; the
  // plain ending would then lose the offer to retry under another name.
  if (lobby.refusal == net::JoinRefusal::NameTaken) {
    // The rename dialog retries the game joined, not whatever the join field holds by now.
    RenameRetry retry{state.player_name, state.join_target_text.empty()
                                             ? std::nullopt
                                             : std::optional<std::string>(state.join_target_text)};
    end_member_game(state, std::string(kRenameRetryText));
    // The retry is built from the state before leaving and stored after it, so the leaving can
    // neither empty its address nor clear the retry itself.
    state.rename_retry = std::move(retry);
    return;
  }
  if (ended) end_member_game(state, std::move(*ended));
}

}  // namespace

// The typed title wins when it passes as a network field. Otherwise the player's name is used with
// its outer white space removed: " Guest " gives "Guest's game".
std::string room_title(std::string_view typed_title, std::string_view player_name) {
  if (auto cleaned = net::normalise_network_field(typed_title)) return std::move(*cleaned);
  return fmt::format("{}'s game", base::trim_unicode_white_space(player_name));
}

// Opens a room in two phases. Up to the leaving of the previous game only locals are built, so a
// returned sentence means the state is untouched; after it the new room is written into the state.
// Failing to list the game, with the lobby service or on the local network, does not fail the
// hosting. Returns nullopt on success.
std::optional<std::string> host_network_game(MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                                             HostRequest request,
                                             std::optional<relay_client::RelayRegistration> relay) {
  (void)desktop;
  // Noted before the registration is moved into the call below; the address and the status text
  // depend on it later.
  const bool relayed = relay.has_value();
  auto opened = network_transport::open_host_transport(request.port, std::move(relay), state.game_bind_address);
  if (!opened) return opened.error().message();
  // Until the lobby opens, a refusal drops the new transport with these locals: the port is free
  // again and the previous game goes on as it was.
  auto cell = network_transport::make_transport_cell(std::move(opened->transport));
  std::optional<std::string> name = net::normalise_network_field(state.player_name);
  if (!name) return std::string(kChoosePlayerNameText);
  network_host::HostLobby lobby = network_host::make_host_lobby(observer_of(cell), *name);
  lobby.members.front().nation = announced_nation(state.nation);
  // The room starts closed whatever was requested; set_room_door opens it at the end for a private
  // game, once the lobby is in the state.
  lobby.door_open = false;
  if (auto applied = network_host::host_reset_slots_and_apply_setup(lobby, request.room_setup, request.teams);
      !applied)
    return applied.error();
  // Kept as a local until the previous game has been left, then stored with the rest of the new
  // room.
  RoomOffer offer{request.room_setup, request.teams};
  if (request.password) {
    // Set while the lobby is still a local, so a password that is refused costs the player nothing
    // of the game in progress.
    if (auto set = network_host::set_room_password(lobby, *request.password); !set)
      return net::transport_error_text(set.error());
  }
  lobby.game_title = room_title(request.title.value_or(std::string{}), state.player_name);

  // The lobby opens: the previous game is left and its endpoint released. A running lobby-service
  // worker stays for a public game.
  std::optional<network_discovery::LobbyWorker> worker_running = std::move(state.lobby_worker);
  leave_network_session(state);
  // A game on the local network is not listed with the lobby service.
  if (request.internet) state.lobby_worker = std::move(worker_running);
  // The port is the one the transport reports, not the one requested; the address, the status text
  // and the port field all use it.
  const std::uint16_t port = opened->port;
  const std::string address = relayed ? opened->invite_code.value_or(std::string{})
                                      : fmt::format("enet://{}:{}", known_local_address(state), port);
  // A private game starts a worker of its own even when one was carried over, while a public game
  // starts one only if none is running.
  if (request.internet && (request.private_game || !state.lobby_worker)) {
    const std::string listed = relayed ? address : fmt::format("enet://0.0.0.0:{}", port);
    auto worker =
        network_discovery::start_lobby_worker(state.lobby_service_text, listed, request.private_game,
                                              network_discovery::kLobbyConnectionLimits, &state.workers);
    if (worker) {
      state.lobby_worker = std::move(*worker);
    } else {
      // A worker carried over from before must not stand in for a private game's own, so it is
      // dropped too; join_code_waiting then becomes false and no code is waited for.
      state.lobby_worker.reset();
    }
  }
  state.room_offer = std::move(offer);
  state.hosted_game_private = request.private_game;
  state.join_code.reset();
  // Evaluated after the worker was started or dropped, so a code is awaited only when a worker is
  // there.
  state.join_code_waiting = request.private_game && state.lobby_worker.has_value();
  state.hosted_game_address = address;
  state.game.cell = std::move(cell);
  state.game.lobby = std::move(lobby);
  state.game.series = {};
  state.game.online = network_host::OnlineState::LobbyOpen;
  state.lan_selected_game.reset();
  // Written before the local presence is opened, because a failure there appends its sentence to
  // this text.
  state.status_text =
      relayed ? fmt::format("Hosting with the door closed. Click Open Door to let others join with {}", address)
              : fmt::format("Hosting on port {} with the door closed. Click Open Door to let others join with {}",
                            port, address);
  if (!request.internet) {
    state.drafts.game_port_text = fmt::format("{}", port);
    auto presence = open_local_presence_socket(state.lan_responder_bind);
    if (presence) {
      state.lan_presence = std::move(*presence);
    } else {
      state.status_text += fmt::format(" Not listed on the local network: {}", presence.error());
    }
  }
  // Comes after the lobby, the worker and the presence are in the state, so that the advert is
  // published from the finished room.
  publish_room_advert(state);
  if (request.private_game) {
    // The lobby is already open here, so a sentence returned from this point does not mean that
    // the previous game was kept.
    if (auto opened_door = set_room_door(state, true)) return opened_door;
    state.status_text = std::string(kPrivateGameCreatedText);
  }
  return std::nullopt;
}

// Joins directly, or starts a relay join and returns at once. Each refusal comes before the
// current game is left, so a mistyped address or a missing name costs nothing. Returning nullopt
// for a relay address means only that the attempt has begun; its outcome is written to the status
// line by complete_relay_join.
std::optional<std::string> join_game_by_address(MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                                                std::string_view typed_address) {
  (void)desktop;
  const std::string address(base::trim_unicode_white_space(typed_address));
  auto parsed = relay_client::parse_join_address(address);
  if (!parsed) return parsed.error().message();
  // Checked separately in each branch: a direct address that cannot be opened is reported before a
  // missing name.
  std::optional<std::string> name = net::normalise_network_field(state.player_name);
  if (std::holds_alternative<relay_client::RelayJoin>(*parsed)) {
    // A relay join waits for the relay and a name lookup: never in the frame.
    if (!name) return std::string(kChoosePlayerNameText);
    // Dropping an older attempt drops its receiver, so an answer that arrives late is discarded
    // instead of replacing the newer choice.
    state.relay_join.reset();
    start_relay_join(state, address, std::move(*name));
    return std::nullopt;
  }
  auto transport = network_transport::open_join_transport(address, state.relay_registrar_port);
  if (!transport) return transport.error().message();
  if (!name) return std::string(kChoosePlayerNameText);
  // A relay join still pending would otherwise finish later and throw the player out of the game
  // opened here. It is dropped only once the direct transport is open.
  state.relay_join.reset();
  open_member_lobby(state, std::move(*transport), std::move(*name), address);
  return std::nullopt;
}

// Polls the pending relay join without blocking. True means it is still waiting; false covers no
// join, a failed one and a completed one, which the caller tells apart by the state.
bool complete_relay_join(MultiplayerState& state) {
  if (!state.relay_join) return false;
  auto got = state.relay_join->answer.try_receive();
  if (std::holds_alternative<platform::ChannelEmpty>(got)) return true;
  // The name and address are moved out before the reset destroys them. The pending join is cleared
  // on every outcome, so one answer is handled once.
  std::string name = std::move(state.relay_join->player_name);
  std::string address = std::move(state.relay_join->address);
  state.relay_join.reset();
  auto* answer = std::get_if<RelayJoinAnswer>(&got);
  // Neither empty nor an answer means the worker's end of the channel went away without sending.
  if (answer == nullptr) {
    state.status_text = net::TransportError::connection_closed().message();
    return false;
  }
  if (!*answer) {
    state.status_text = answer->error().message();
    return false;
  }
  open_member_lobby(state, std::move(**answer), std::move(name), std::move(address));
  return false;
}

// Opens or closes the hosted room's door, then tells the members and the advert. Refused without a
// hosted lobby or once the match has started, in which case the door stays as it was.
std::optional<std::string> set_room_door(MultiplayerState& state, bool open) {
  auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  if (lobby == nullptr || state.game.online == network_host::OnlineState::Idle)
    return std::string(kOnlyHostDoorText);
  if (lobby->started) return std::string(network_host::kMatchAlreadyStartedText);
  lobby->door_open = open;
  network_host::queue_lobby_event(*lobby, network_host::lobby_event::LobbyChanged{});
  // The change stands even when the members could not be told: the advert follows it either way,
  // so that a closed game is not listed as open.
  auto sent = network_host::broadcast_lobby_view(*lobby);
  publish_room_advert(state);
  // The new door text appears only when the members were told; otherwise the caller gets the error
  // to show.
  if (!sent) return net::transport_error_text(sent.error());
  state.status_text = std::string(open ? kDoorOpenText : kDoorClosedText);
  return std::nullopt;
}

// Binds the socket that answers local network queries and pairs it with a fresh random id. If a
// later step fails, the socket closes with the local and the bind address is free again.
std::expected<LocalPresence, std::string> open_local_presence_socket(const platform::SocketAddress& bind) {
  const std::string where = platform::socket_address_text(bind);
  // Shared, so that a second copy of the program on this computer hosting as well hears the
  // broadcast queries too.
  auto socket = platform::UdpSocket::bind_shared(bind);
  if (!socket) return std::unexpected(network_lan::lan_bind_failure_text(bind, socket.error()));
  // A blocking socket would hold up whoever reads it while no query is waiting.
  if (auto blocking = socket->set_non_blocking(true); !blocking)
    return std::unexpected(fmt::format("{}: {}", where, blocking.error().text));
  auto id = random_instance_id();
  if (!id) return std::unexpected(fmt::format("{}: {}", where, id.error().message()));
  return LocalPresence{std::move(*socket), *id};
}

// The host reads its own list; a joiner reads the last view the host sent. The list is empty
// before the first view and when there is no lobby.
std::vector<net::LobbyMember> room_member_list(const network_host::NetworkGame& game) {
  if (const auto* host = std::get_if<network_host::HostLobby>(&game.lobby)) return host->members;
  if (const auto* member = std::get_if<network_host::MemberLobby>(&game.lobby))
    if (member->view) return member->view->members;
  return {};
}

std::vector<net::LobbyMember> room_member_list(const RoomConnection& room) {
  if (const auto* host = std::get_if<network_host::HostLobby>(&room.role)) return host->members;
  // The role must be one of the two lobbies: std::get throws for anything else.
  const auto& member = std::get<network_host::MemberLobby>(room.role);
  if (member.view) return member.view->members;
  return {};
}

// Returns the encoded team records for the slots this joiner owns, in slot order. nullopt means
// the local Setup could not be matched to the lobby; an empty list means it matched but no slot
// belongs to this player.
std::optional<std::vector<std::vector<std::uint8_t>>> select_own_offered_teams(
    const MultiplayerState& state, const network_lobby::NetworkSetup& local_setup) {
  const auto* lobby = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  if (lobby == nullptr || state.game.online != network_host::OnlineState::LobbyOpen || !lobby->view ||
      !lobby->endpoint)
    return std::nullopt;
  const std::optional<net::PeerId> own = lobby->endpoint->local_peer();
  if (!own || !local_setup.team_pool) return std::nullopt;
  auto encoded = network_lobby::encode_setup_message(local_setup);
  // The local Setup is encoded and hashed again and must equal the digest in the host's view.
  // Without this, slot numbers from one Setup could be paired with teams from another.
  if (!encoded || net::digest_record(base::sha256(*encoded)) != lobby->view->setup_digest) return std::nullopt;
  auto pool = formats::retain_team_pool(base::Bytes(*local_setup.team_pool));
  if (!pool) return std::nullopt;
  std::vector<base::Bytes> picked;
  for (const std::int32_t index : local_setup.team_selection) {
    // Negative entries are skipped and close up: a selection of 3, -1, 0 picks records 3 and 0,
    // which then belong to slots 0 and 1. Record 3 starts at byte 3 * kTeamRecordBytes.
    if (index < 0) continue;
    if (static_cast<std::size_t>(index) >= pool->record_count()) return std::nullopt;
    picked.push_back(pool->bytes().subspan(static_cast<std::size_t>(index) * formats::kTeamRecordBytes,
                                           formats::kTeamRecordBytes));
  }
  const std::vector<net::TeamSlot>& slots = lobby->view->slots;
  // The picked teams are matched to slots by position alone, so a different count leaves no
  // reliable pairing.
  if (picked.size() != slots.size()) return std::nullopt;
  std::vector<std::vector<std::uint8_t>> own_teams;
  for (std::size_t slot = 0; slot < slots.size(); ++slot)
    if (slots[slot].kind == net::kMemberSlot && slots[slot].owner == *own)
      own_teams.emplace_back(picked[slot].begin(), picked[slot].end());
  return own_teams;
}

// Passes the frame's traffic to the side this computer plays; between rounds the lobby is still
// served, as only Idle is left out. The joiner's handler may end the game and replace the lobby,
// so nothing here uses `member` afterwards.
void handle_lobby_packets(MultiplayerState& state) {
  if (state.game.online == network_host::OnlineState::Idle) return;
  if (auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) {
    if (host->endpoint) handle_host_traffic(state, *host);
    return;
  }
  if (auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby))
    if (member->endpoint) handle_member_traffic(state, *member);
}

}  // namespace zk::multiplayer
