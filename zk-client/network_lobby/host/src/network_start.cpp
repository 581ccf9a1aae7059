// Go! on the host and on a member: the start blockers, the session identity, the announcement, the
// session configuration and the new network session.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "zk/base/sha256.h"
#include "zk/net/session_state.h"
#include "zk/network_host/network_game.h"
#include "zk/network_session/session_start.h"

namespace zk::network_host {

namespace {

// Turns an open lobby into a running match. start_network_match tests what both sides need and
// hands over to start_as_host or start_as_member. The host passes start_blocker, prepares the
// round, builds the configuration and records its own readiness before it announces the start and
// sends the configuration. A member opens its session once the announced revision matches its
// view. Both divide the lobby with split_players_and_watchers and end in started, which stores the
// session and marks the match as running. This counter is shared by all identities the process
// derives.
std::atomic<std::uint64_t> g_identity_counter{0};

bool contains(std::span<const net::PeerId> ids, net::PeerId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<network_session::NamedMember> named_members(std::span<const net::LobbyMember> members) {
  std::vector<network_session::NamedMember> out;
  out.reserve(members.size());
  for (const net::LobbyMember& member : members)
    out.push_back(network_session::NamedMember{member.id, member.name});
  return out;
}

void put_le(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t bytes) {
  // Lowest byte first, whatever the machine's own order: 0x0102 written in 4 bytes gives 02 01 00
  // 00. The count must not exceed 8, because shifting a 64-bit value by 64 is undefined.
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The last step of both start paths, reached only with an open session, so an earlier failure
// leaves the game's online state as it was.
void started(NetworkGame& game, network_session::NetworkSession session, network_lobby::NetworkSetup setup,
             std::uint8_t victories_required, bool series_locked) {
  network_series::begin_network_series(game.series, victories_required, series_locked);
  game.session.emplace(std::move(session));
  game.match_setup = std::move(setup);
  game.online = OnlineState::MatchRunning;
  game.status = std::string(network_session::kStartingMatchText);
  game.last_broadcast.clear();
}

network_session::NetworkSessionStart session_start(MultiplayerDesktop& desktop,
                                                   std::vector<net::PeerId> players,
                                                   std::span<const net::LobbyMember> members,
                                                   std::uint8_t victories_required,
                                                   const network_lobby::NetworkSetup& setup) {
  network_session::NetworkSessionStart start;
  // Only the players become session members, while named_members below covers the spectators as
  // well. The stage is left for the caller to set: Starting on the host, Waiting on a member.
  start.members = std::move(players);
  start.named_members = named_members(members);
  start.victories_required = victories_required;
  start.rebuild_source = desktop.rebuild_source(setup);
  start.word_list = desktop.chat_word_list();
  start.censor = desktop.censor_chat();
  return start;
}

std::optional<std::string> start_as_host(NetworkGame& game, HostLobby& lobby, MultiplayerDesktop& desktop) {
  // Each attempt takes a new identity, even one that start_blocker then stops, so an abandoned
  // attempt's identity is not used again.
  const net::SessionIdentity identity = derive_session_identity();
  if (auto blocked = start_blocker(lobby)) return blocked;
  Participants participants = split_players_and_watchers(lobby.members, lobby.slots);
  // start_blocker has just made sure that a Setup is there, so this dereference depends on the
  // order of the two calls.
  const network_lobby::NetworkSetup setup = *lobby.setup;

  // Everything that can fail on this machine alone comes before the announcement, so that a Setup
  // that does not prepare leaves no start on record and can be corrected.
  auto prepared = desktop.prepare_network_round(setup);
  if (!prepared) return std::move(prepared.error());
  auto config = build_session_configuration(lobby, participants.players, identity, prepared->checked);
  if (!config) return std::move(config.error());
  auto frame = net::encode_session_frame(net::SessionMessage{*config});
  if (!frame) return frame.error().message();
  auto core = network_session::start_member_session(std::move(*prepared), *config, net::kHostPeer);
  if (!core) return core.error().message();
  auto ready = network_session::make_session_ready(*core);
  if (!ready) return ready.error().message();
  // The host is a participant too, so its own readiness goes into the session's records before
  // anyone else hears of the start.
  if (auto accepted = net::accept_ready(core->records.state, net::kHostPeer, *ready); !accepted)
    return accepted.error().message();

  // The revision sent here is what a member compares with its view before it starts.
  auto announced = send_lobby_message(*lobby.endpoint, std::nullopt, net::Accepted{identity, lobby.revision});
  if (!announced) return net::transport_error_text(announced.error());
  // From here on take_join_request lets peers past the closed door. Clearing the lost names keeps
  // those of an earlier match from being refused as MatchStarted in this one.
  lobby.started = true;
  lobby.last_start = AnnouncedStart{identity, lobby.revision};
  lobby.lost_while_started.clear();

  // The frame was encoded before the announcement, so an encoding error cannot appear between the
  // two sends.
  if (auto sent = lobby.endpoint->send(std::nullopt, 0, base::Bytes(*frame)); !sent)
    return net::transport_error_text(net::NetworkError::of_transport(sent.error()));
  network_session::NetworkSessionStart start =
      session_start(desktop, participants.players, lobby.members, lobby.victories_required, setup);
  start.stage = network_session::Starting{std::move(*core)};
  auto session = network_session::open_network_session(game.cell, std::move(start));
  if (!session) return net::transport_error_text(session.error());
  // Moved only now, because the session core was built from this configuration above.
  session->retained_configuration = std::move(*config);
  started(game, std::move(*session), setup, lobby.victories_required, lobby.series_locked);
  return std::nullopt;
}

std::optional<std::string> start_as_member(NetworkGame& game, MemberLobby& lobby,
                                           MultiplayerDesktop& desktop) {
  // An announcement for revision 7 with a view still at 6 does not start; the member can try again
  // once the matching view has arrived.
  if (!lobby.started || !lobby.view || lobby.view->revision != lobby.started->revision)
    return std::string(kHostNotStartedText);
  const net::LobbyView& view = *lobby.view;
  Participants participants = split_players_and_watchers(view.members, view.slots);
  const auto own = lobby.endpoint->local_peer();
  if (!own) return net::TransportError::not_connected().message();
  const bool spectator = contains(participants.spectators, *own);
  // A spectator that came into a running match rebuilds it from the host's record instead.
  const bool without_match = spectator && lobby.joined_running;

  std::optional<network_session::PreparedLockstepMatch> prepared;
  network_lobby::NetworkSetup setup;
  // A spectator joining a running match may have no Setup yet and then goes on with a default one;
  // everyone else is held to the digest check below.
  if (lobby.setup) setup = *lobby.setup;
  if (!without_match) {
    // Only the Setup the view names is the one the host started: one still arriving is not it.
    const bool current =
        lobby.setup && net::digest_record(base::sha256(lobby.setup_bytes)) == view.setup_digest;
    if (!current) return std::string(kHostNotStartedText);
    auto match = desktop.prepare_network_round(setup);
    if (!match) return std::move(match.error());
    prepared.emplace(std::move(*match));
  }
  // An empty prepared tells open_member_session that this session begins without a match.
  auto session = open_member_session(game.cell, view, std::move(prepared), spectator, desktop, setup);
  if (!session) return net::transport_error_text(session.error());
  started(game, std::move(*session), std::move(setup), view.victories_required, view.series_locked);
  return std::nullopt;
}

}  // namespace

std::expected<network_session::NetworkSession, net::NetworkError> open_member_session(
    const std::shared_ptr<network_transport::TransportCell>& cell, const net::LobbyView& view,
    std::optional<network_session::PreparedLockstepMatch> prepared, bool spectator, MultiplayerDesktop& desktop,
    const network_lobby::NetworkSetup& setup) {
  Participants participants = split_players_and_watchers(view.members, view.slots);
  network_session::NetworkSessionStart start =
      session_start(desktop, std::move(participants.players), view.members, view.victories_required, setup);
  start.spectator = spectator;
  const bool without_match = !prepared.has_value();
  // With a prepared match the session starts at 0 and still waits for the host's configuration;
  // without one, that step is marked as taken from the outset.
  start.stage = without_match ? network_session::Waiting{network_session::kConfigurationTaken, std::nullopt}
                              : network_session::Waiting{0, std::move(prepared)};
  return network_session::open_network_session(cell, std::move(start));
}

// Puts each member in exactly one list. The host counts as a player even without a team; others
// need a slot of the member kind that they own. Players 1, 5, 3 come out as 1, 3, 5, while
// spectators keep the order of the member list.
Participants split_players_and_watchers(std::span<const net::LobbyMember> members,
                                        std::span<const net::TeamSlot> slots) {
  Participants out;
  for (const net::LobbyMember& member : members) {
    const bool plays = member.id == net::kHostPeer ||
                       std::any_of(slots.begin(), slots.end(), [&](const net::TeamSlot& slot) {
                         return slot.kind == net::kMemberSlot && slot.owner == member.id;
                       });
    (plays ? out.players : out.spectators).push_back(member.id);
  }
  // A session names its participants in ascending order, whichever order they were admitted in.
  std::sort(out.players.begin(), out.players.end(),
            [](net::PeerId a, net::PeerId b) { return a.value < b.value; });
  return out;
}

// Returns the first obstacle found, or nullopt when the start may go ahead. It changes nothing, so
// it can be asked at any time.
std::optional<std::string> start_blocker(const HostLobby& lobby) {
  if (!lobby.setup) return std::string(kChooseSetupText);
  if (lobby.members.size() < 2) return std::string(kWaitingForPlayerText);
  for (const net::TeamSlot& slot : lobby.slots)
    if (slot.kind == net::kFreeSlot) return std::string(kHumanTeamNeedsPlayerText);
  const Participants participants = split_players_and_watchers(lobby.members, lobby.slots);
  // Spectators never hold up the start. The host does, since it always counts as a player.
  for (const net::LobbyMember& member : lobby.members)
    if (!member.ready && contains(participants.players, member.id))
      return "Waiting for " + member.name + " to be ready.";
  if (lobby.door_open) return std::string(kCloseDoorText);
  // Ready flags given while the trial runs confirm a Setup that is about to change; a round started
  // now would be played without the teams the members entered.
  if (lobby.setup_on_trial) return std::string(kEnteredTeamsOnTrialText);
  return std::nullopt;
}

// The result depends on the arguments alone: 8 + 8 + 4 + 8 bytes are laid out in this order,
// hashed, and cut to the identity's length. Changing a width or the order changes every identity.
net::SessionIdentity session_identity_of(std::uint64_t nanoseconds_low, std::uint64_t nanoseconds_high,
                                         std::uint32_t process_id, std::uint64_t counter) {
  std::vector<std::uint8_t> input;
  input.reserve(28);
  put_le(input, nanoseconds_low, 8);
  put_le(input, nanoseconds_high, 8);
  put_le(input, process_id, 4);
  put_le(input, counter, 8);
  const auto digest = base::sha256(input);
  net::SessionIdentity identity{};
  std::copy_n(digest.begin(), identity.size(), identity.begin());
  return identity;
}

net::SessionIdentity derive_session_identity() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // A clock set before the epoch counts as 0 and does not wrap to a huge number; process id and
  // counter still go into the hash.
  const std::uint64_t low = nanoseconds < 0 ? 0 : static_cast<std::uint64_t>(nanoseconds);
  // Two calls in the same clock tick differ by this value. Relaxed order is enough, because the
  // addition is atomic and no other data depends on it.
  const std::uint64_t counter = g_identity_counter.fetch_add(1, std::memory_order_relaxed);
  return session_identity_of(low, 0, static_cast<std::uint32_t>(::getpid()), counter);
}

std::expected<net::SessionConfig, std::string> build_session_configuration(
    const HostLobby& lobby, std::span<const net::PeerId> players, const net::SessionIdentity& identity,
    const network_session::CheckedSetupValues& checked) {
  // Checked first because the loop uses the same position to index both lists.
  if (lobby.slots.size() != checked.controllers.size()) return std::unexpected(std::string(kSlotsDifferText));
  network_session::SessionInputs inputs;
  // The session names the controllers by team number, which the match gives its teams in their
  // turn order; a slot is the Setup's team at its position.
  for (std::size_t i = 0; i < lobby.slots.size(); ++i) {
    // If setup_position(0) is 2, the first controller comes from slot 2. Filling the list in slot
    // order would give teams to the wrong players whenever the turn order differs.
    const std::optional<std::size_t> position = checked.setup_position(i);
    if (!position) return std::unexpected(std::string(kSlotsDifferText));
    const net::TeamSlot& slot = lobby.slots[*position];
    const network_session::ControllerKind& prepared = checked.controllers[*position];
    // Lobby and prepared match must agree on who plays a team: a Setup slot needs a computer and a
    // member slot a human. A free slot or a mixed pair stops the start.
    if (slot.kind == net::kSetupSlot && prepared.computer) {
      inputs.controllers.push_back(
          net::TeamController{net::TeamController::Kind::Computer, {}, prepared.level});
    } else if (slot.kind == net::kMemberSlot && !prepared.computer) {
      inputs.controllers.push_back(net::TeamController{net::TeamController::Kind::Player, slot.owner, 0});
    } else {
      return std::unexpected(std::string(kHumanTeamBeforeStartText));
    }
  }
  inputs.participants.assign(players.begin(), players.end());
  // The same identity and revision go into the Accepted announcement, so both name one start.
  inputs.session = net::SessionRef{identity, lobby.revision};
  inputs.host = net::kHostPeer;
  inputs.input_delay = 0;
  inputs.match_parameter = lobby.victories_required;
  auto config = network_session::build_session_config(inputs, checked);
  if (!config) return std::unexpected(config.error().message());
  return std::move(*config);
}

std::optional<std::string> start_network_match(NetworkGame& game, MultiplayerDesktop& desktop) {
  if (!desktop.has_game_data()) return std::string(kChooseGameDataText);
  auto* host = std::get_if<HostLobby>(&game.lobby);
  auto* member = std::get_if<MemberLobby>(&game.lobby);
  // Both start functions dereference the endpoint without testing it and rely on this check.
  const bool connected = game.cell && ((host && host->endpoint) || (member && member->endpoint));
  if (!connected) return std::string(kNotConnectedText);
  // Asked of the host alone, and only while the lobby is open; in other states the next test gives
  // the answer.
  if (host && game.online == OnlineState::LobbyOpen && desktop.room_setup_changed())
    return std::string(kRoomSettingsChangedText);
  // Once started has set MatchRunning, this also turns away a second Go!.
  if (game.online != OnlineState::LobbyOpen) return std::string(kOpenLobbyText);
  return host ? start_as_host(game, *host, desktop) : start_as_member(game, *member, desktop);
}

}  // namespace zk::network_host
