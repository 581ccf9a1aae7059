// The network game's share of the multiplayer tick.
#include "zk/multiplayer_tick/multiplayer_tick.h"

#include <algorithm>
#include <array>
#include <string>
#include <variant>

#include "zk/multiplayer/host_setup_view.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer_between_round/series_views.h"
#include "zk/multiplayer_tick/local_network.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/multiplayer_tick/room_connection.h"
#include "zk/net/network_error.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_transport/endpoint.h"
#include "zk/session_protocol/receive_pump.h"

namespace zk::multiplayer_tick {
namespace {

constexpr std::string_view kConnectingPrefix = "Connecting to the host\u2026";

constexpr std::array<std::string_view, 6> kEndTexts{
    "The host left the game.",
    "The connection to the host was lost.",
    "The game stopped because the players' games no longer agreed.",
    "The match is over.",
    "The game stopped because it reached a session limit.",
    "A player could not reconnect in time, so the host ended the game.",
};

void end_game(multiplayer::MultiplayerState& state, std::uint8_t reason) {
  multiplayer::leave_network_session(state);
  state.status_text = std::string(match_end_text(reason).value_or(kEndTexts[1]));
}

// While a member waits for the host's first view, the connecting line counts the seconds; any other
// status written meanwhile stops the count for good.
void show_connecting_progress(multiplayer::MultiplayerState& state, const platform::MonotonicClock& clock) {
  if (!state.join_started_at) return;
  const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  const bool waiting =
      state.game.online != network_host::OnlineState::Idle && member != nullptr && !member->view;
  if (!waiting || !state.status_text.starts_with(kConnectingPrefix)) {
    state.join_started_at.reset();
    return;
  }
  const platform::Duration elapsed = platform::elapsed_since(clock, *state.join_started_at);
  state.status_text = network_transport::connecting_status_text(elapsed.seconds);
}

// A member whose lobby took the host's announcement and has no session yet starts its own; a start
// that fails leaves the game, since the host's match already waits for this member.
void start_member_on_announcement(multiplayer::MultiplayerState& state,
                                  network_host::MultiplayerDesktop& desktop, bool& ended) {
  const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  if (member == nullptr || !member->started || state.game.session ||
      state.game.online != network_host::OnlineState::LobbyOpen)
    return;
  if (auto refused = network_host::start_network_match(state.game, desktop)) {
    multiplayer::leave_network_session(state);
    state.status_text = std::move(*refused);
    ended = true;
  }
}

// Whom the start waits for: on the host the players whose confirmation has not arrived while the
// session starts, told to the members whenever the list changes; on a member the list the host sent
// last. The names go to `waiting_for_names` and, while the status line tells of the start, there.
void keep_waiting_list(multiplayer::MultiplayerState& state, const network_session::NetworkSession& session) {
  std::vector<net::PeerId> waiting;
  if (auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) {
    if (std::holds_alternative<network_session::Starting>(session.stage))
      for (const net::PeerId id : session.members)
        if (id != session.local_peer &&
            std::find(session.confirmed.begin(), session.confirmed.end(), id) == session.confirmed.end())
          waiting.push_back(id);
    if (!state.waiting_for_members || *state.waiting_for_members != waiting) {
      if (host->endpoint && host->members.size() >= 2)
        for (const net::LobbyMember& member : host->members) {
          if (member.id == net::kHostPeer) continue;
          if (auto sent =
                  network_host::send_lobby_message(*host->endpoint, member.id, net::MemberIdList{waiting});
              !sent)
            state.status_text = net::transport_error_text(sent.error());
        }
      state.waiting_for_members = waiting;
    }
  } else if (const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby)) {
    waiting = member->member_ids;
  }
  const std::vector<net::LobbyMember> members = multiplayer::room_member_list(state.game);
  state.waiting_for_names.clear();
  for (const net::PeerId id : waiting) {
    const auto found = std::find_if(members.begin(), members.end(),
                                    [id](const net::LobbyMember& member) { return member.id == id; });
    if (found != members.end()) state.waiting_for_names.push_back(found->name);
  }
  if (state.status_text.starts_with(network_session::kStartingMatchText))
    state.status_text = network_session::starting_status_text(state.waiting_for_names);
}

// The first end notice a starting session queued, if any; the queue stays for whoever drains it.
[[nodiscard]] std::optional<std::uint8_t> queued_end_notice(const network_session::NetworkSession& session) {
  for (const network_session::SessionEvent& event : session.events)
    if (const auto* end = std::get_if<network_session::session_event::SessionEnded>(&event))
      return end->reason;
  return std::nullopt;
}

// A player the host admitted once its match started is caught up: by the preparing session while
// it starts (a failure is the status line), which sends the configuration alone and leaves the
// rest to the match once it runs; by the running match (its catch-up queue) while it runs.
void catch_up_newcomer(multiplayer::MultiplayerState& state, net::PeerId id, const TickInput& input) {
  if (state.game.session && std::holds_alternative<network_session::Starting>(state.game.session->stage)) {
    if (auto sent = network_session::send_catch_up_to_peer(*state.game.session, id); !sent)
      state.status_text = net::transport_error_text(sent.error());
    if (input.admitted_while_starting != nullptr &&
        std::find(input.admitted_while_starting->begin(), input.admitted_while_starting->end(), id) ==
            input.admitted_while_starting->end())
      input.admitted_while_starting->push_back(id);
    return;
  }
  if (input.running_cells != nullptr && state.game.online == network_host::OnlineState::MatchRunning)
    network_match::request_catch_up(*input.running_cells, id);
}

// The lobby's events after its traffic: the host takes its queued events, refreshes its room's
// advert when anyone joined, left or changed the lobby, and rebuilds its Setup once when a member
// offered teams or left; a member follows which of its offered teams the host's Setup holds.
void follow_lobby_events(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                         const TickInput& input) {
  if (auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) {
    bool offers_changed = false;
    bool room_changed = false;
    for (const network_host::LobbyEvent& event : network_host::drain_lobby_events(*host)) {
      if (const auto* joined = std::get_if<network_host::lobby_event::MemberJoined>(&event))
        catch_up_newcomer(state, joined->member, input);
      const bool offers = std::holds_alternative<network_host::lobby_event::TeamsOffered>(event) ||
                          std::holds_alternative<network_host::lobby_event::MemberLeft>(event);
      offers_changed = offers_changed || offers;
      room_changed = room_changed || offers ||
                     std::holds_alternative<network_host::lobby_event::MemberJoined>(event) ||
                     std::holds_alternative<network_host::lobby_event::LobbyChanged>(event);
    }
    if (room_changed) multiplayer::publish_room_advert(state);
    if (offers_changed)
      if (auto refused = sync_host_setup(state, desktop, input.host_dry_run))
        state.status_text = std::move(*refused);
    if (auto refused = poll_host_dry_run(state, input.host_dry_run)) state.status_text = std::move(*refused);
    return;
  }
  const std::size_t entered = match_in_game_own_teams(state, input.team_pool);
  for (std::size_t i = 0; i < entered; ++i) request_frontend_sound(state, kOwnTeamEnteredSound);
}

}  // namespace

std::optional<std::string_view> match_end_text(std::uint8_t reason) {
  if (reason >= kEndTexts.size()) return std::nullopt;
  return kEndTexts[reason];
}

namespace {

// The Setup the room shares now: the host's own, or the one a member received last.
[[nodiscard]] const network_lobby::NetworkSetup* shared_setup(const network_host::NetworkGame& game) {
  if (const auto* host = std::get_if<network_host::HostLobby>(&game.lobby))
    return host->setup ? &*host->setup : nullptr;
  if (const auto* member = std::get_if<network_host::MemberLobby>(&game.lobby))
    return member->setup ? &*member->setup : nullptr;
  return nullptr;
}

TickOutcome tick_game(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                      const TickInput& input) {
  const platform::SteadyMonotonicClock steady;
  const platform::MonotonicClock& clock = input.clock != nullptr ? *input.clock : steady;
  // The hosted game answers the local network's game queries; the local-network tab lists games
  // and players while no game exists.
  (void)answer_local_network_queries(state);
  run_local_network_listing(state, network_lan::LanClock::now());
  // The entered or hosted room's traffic, every frame.
  pump_room_connection(state);
  (void)multiplayer::complete_relay_join(state);
  // A private game's join code, then the background job's answer, which may replace its text.
  take_join_code(state);
  apply_multiplayer_job(state, desktop, clock.now().value_or(platform::Duration{}));

  // A running match that reports an end other than its own conclusion ends the game.
  if (input.running_end_reason != kMatchOverReason &&
      input.running_end_reason != network_session::kNoEndReason) {
    end_game(state, input.running_end_reason);
    return TickOutcome::Ended;
  }
  show_connecting_progress(state, clock);
  if (state.game.online == network_host::OnlineState::Idle) return TickOutcome::Continue;

  // The lobby traffic may end the game (the host closed it, the connection ended).
  multiplayer::handle_lobby_packets(state);
  if (state.game.online == network_host::OnlineState::Idle) return TickOutcome::Ended;
  follow_lobby_events(state, desktop, input);

  bool ended = false;
  start_member_on_announcement(state, desktop, ended);
  if (ended || !state.game.session) return ended ? TickOutcome::Ended : TickOutcome::Continue;

  network_session::NetworkSession& session = *state.game.session;
  if (std::holds_alternative<network_session::Running>(session.stage)) return TickOutcome::MatchPrepared;
  // A starting session: pumped once, its failure shown, and an end notice ends the game.
  if (auto pumped = session_protocol::pump_network_transport(session, clock); !pumped)
    state.status_text = net::transport_error_text(pumped.error());
  keep_waiting_list(state, session);
  if (auto reason = queued_end_notice(session)) {
    end_game(state, *reason);
    return TickOutcome::Ended;
  }
  if (std::holds_alternative<network_session::Running>(session.stage)) return TickOutcome::MatchPrepared;
  return TickOutcome::Continue;
}

}  // namespace

void keep_between_round_page(multiplayer::MultiplayerState& state) {
  if (!state.between_round_page) return;
  if (state.game.online == network_host::OnlineState::Idle) {
    state.between_round_page.reset();
    return;
  }
  if (const network_lobby::NetworkSetup* setup = shared_setup(state.game))
    multiplayer_between_round::between_round_roster_rows(*state.between_round_page, *setup,
                                                         state.game.series);
}

TickOutcome tick_network_game(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                              const TickInput& input) {
  const TickOutcome outcome = tick_game(state, desktop, input);
  // What the pages show of the lobby follows this frame's traffic.
  multiplayer::refresh_host_setup_view(state);
  keep_between_round_page(state);
  return outcome;
}

}  // namespace zk::multiplayer_tick
