// The hosted game's answers to local-network game queries.
#include "zk/multiplayer_tick/local_network.h"

#include <fmt/format.h>

#include <variant>

#include "zk/base/decimal_seed.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/network_host/host_lobby.h"

namespace zk::multiplayer_tick {

// Describes the hosted game for the local network. Nothing is returned while no session is online
// or while the lobby slot holds something other than a host's lobby, so a player who only joined a
// game never announces it.
std::optional<network_lan::LanPresenceFields> lan_game_presence(const multiplayer::MultiplayerState& state) {
  if (state.game.online == network_host::OnlineState::Idle) return std::nullopt;
  const auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  if (lobby == nullptr) return std::nullopt;
  network_lan::LanPresenceFields fields;
  fields.name = lobby->game_title.empty()
                    ? fmt::format("{}'s game", base::trim_unicode_white_space(state.player_name))
                    : lobby->game_title;
  // The port comes from the text in the draft field; text that does not parse as a port is
  // announced as 0.
  fields.game_port = parse_game_port(state.drafts.game_port_text).value_or(0);
  // Only the low eight bits fit the field: 5 members give 5, while 256 would give 0.
  fields.players = static_cast<std::uint8_t>(lobby->members.size() & 0xFF);
  fields.capacity = network_lan::kLanCapacity;
  fields.open = lobby->door_open && !lobby->started;
  fields.is_protected = lobby->has_password;
  return fields;
}

// Returns 0 when the presence socket is not open or there is no game to announce. The record of
// answered queries lives in the state, so it carries over from one call to the next.
std::size_t answer_local_network_queries(multiplayer::MultiplayerState& state, network_lan::LanInstant now) {
  if (!state.lan_presence) return 0;
  const std::optional<network_lan::LanPresenceFields> fields = lan_game_presence(state);
  if (!fields) return 0;
  return network_lan::answer_lan_queries(state.lan_presence->socket, state.lan_presence->instance_id, *fields,
                                         state.lan_presence->answered, now);
}

// A request that comes while the queue is at its limit is dropped; the ones already waiting keep
// their places.
void request_frontend_sound(multiplayer::MultiplayerState& state, std::uint8_t sound) {
  if (state.frontend_sound_requests.size() < multiplayer::kMaxFrontendSoundRequests)
    state.frontend_sound_requests.push_back(sound);
}

namespace {

// A time that was never set counts as due, so the first send does not wait. After that a full
// interval must have passed, and exactly one interval is enough.
[[nodiscard]] bool due(const std::optional<network_lan::LanInstant>& last, network_lan::LanInstant now) {
  return !last || now - *last >= network_lan::kLanSendInterval;
}

// Opens the player beacons on first use, then sends, polls and logs on each call.
void run_player_presence(multiplayer::MultiplayerState& state, network_lan::LanInstant now) {
  if (!state.lan_players) {
    // A failed opening is remembered and not tried again on every frame. Leaving the listing
    // clears the error, so the next visit makes a new attempt.
    if (state.lan_presence_error) return;
    auto opened = network_lan::open_player_beacons(state.lan_presence_bind);
    if (!opened) {
      state.lan_presence_error = fmt::format("Players on the local network are not listed: {}", opened.error());
      return;
    }
    state.lan_players = std::move(*opened);
  }
  network_lan::PlayerBeacons& players = *state.lan_players;
  if (due(players.last_beacon, now))
    (void)network_lan::send_player_beacon(players, state.player_name, state.lan_presence_targets, now);
  const std::vector<network_lan::BeaconEvent> changes = network_lan::poll_player_beacons(players, now);
  for (const network_lan::BeaconEvent& change : changes)
    state.lan_presence_log.push_back(change.kind == network_lan::BeaconEvent::Kind::Joined
                                         ? fmt::format("[{}] has joined", change.name)
                                         : fmt::format("[{}] has left", change.name));
  while (state.lan_presence_log.size() > multiplayer::kLanPresenceLogLines) state.lan_presence_log.pop_front();
  // At most one sound is requested per pass, chosen by the last change: a join followed by a
  // departure in the same poll plays only the departure.
  if (!changes.empty())
    request_frontend_sound(state, changes.back().kind == network_lan::BeaconEvent::Kind::Joined
                                      ? kLanPlayerJoinedSound
                                      : kLanPlayerLeftSound);
}

// Opens the search on the interface the player typed, then queries and polls. Unlike the beacons,
// a failed opening is tried again on the next call, so a corrected interface text works at once.
// While a search is open that text is not read again.
void run_game_browser(multiplayer::MultiplayerState& state, network_lan::LanInstant now) {
  if (!state.lan_browser) {
    const std::optional<platform::IpAddress> local =
        platform::parse_ip_address(base::trim_unicode_white_space(state.drafts.lan_interface_text));
    if (!local) {
      state.lan_browse_error =
          fmt::format("\"{}\" is not a local interface address.", state.drafts.lan_interface_text);
      return;
    }
    auto opened = network_lan::open_lan_search(*local, network_lan::kLanProtocolVersion);
    if (!opened) {
      state.lan_browse_error = fmt::format("LAN browsing is unavailable: {}", opened.error());
      return;
    }
    state.lan_browser = std::move(*opened);
    state.lan_browse_error.reset();
  }
  network_lan::LanSearch& browser = *state.lan_browser;
  // The search text is parsed anew for each query that is due, so an edited address takes effect
  // at the next send. A good send also clears an earlier error.
  if (due(browser.last_query, now)) {
    const std::optional<platform::SocketAddress> target =
        multiplayer::lan_search_address(state.drafts.lan_search_text);
    if (!target) {
      state.lan_browse_error =
          fmt::format("\"{}\" is not an address to search.", state.drafts.lan_search_text);
    } else if (auto failed = network_lan::send_lan_search_query(
                   browser, *target, network_lan::lan_loopback_target(*target), now)) {
      state.lan_browse_error = fmt::format("LAN browsing is unavailable: {}", *failed);
    } else {
      state.lan_browse_error.reset();
    }
  }
  (void)network_lan::poll_lan_presence(browser, now);
  // The selection is an index into the games, and polling can shorten that list. With index 2
  // chosen and two games left, the selection is dropped before anything reads past the end.
  if (state.lan_selected_game && *state.lan_selected_game >= browser.games.size()) state.lan_selected_game.reset();
}

}  // namespace

// Runs only while the player is offline and looking at the local network tab. In any other state
// each call tears the listing down, which is harmless to repeat.
void run_local_network_listing(multiplayer::MultiplayerState& state, network_lan::LanInstant now) {
  if (state.game.online == network_host::OnlineState::Idle && state.multiplayer_tab == multiplayer::kLocalNetworkTab) {
    run_player_presence(state, now);
    run_game_browser(state, now);
    return;
  }
  // Dropping the search and the beacons makes the next visit open them afresh. The selection goes
  // too, since it is an index into the dropped search's games.
  state.lan_browser.reset();
  state.lan_players.reset();
  state.lan_selected_game.reset();
  state.lan_presence_error.reset();
  state.lan_presence_log.clear();
}

// An error takes the place of the whole list. Without an error, beacons that are not open yet give
// an empty list of names.
PlayersNearby local_network_player_names(const multiplayer::MultiplayerState& state) {
  if (state.lan_presence_error) return PlayersNearby{PlayersNearby::Message{*state.lan_presence_error}};
  PlayersNearby::Names heard;
  if (state.lan_players)
    for (const network_lan::BeaconPlayer& player : state.lan_players->players) heard.names.push_back(player.name);
  return PlayersNearby{std::move(heard)};
}

}  // namespace zk::multiplayer_tick
