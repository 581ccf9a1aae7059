// The session operations shared by the receive pump, the network match and the multiplayer pages.
#include "zk/network_session/session_operations.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/net/integrity.h"
#include "zk/net/lobby_message.h"
#include "zk/net/session_state.h"
#include "zk/session_pacing/pacing.h"

namespace zk::network_session {
namespace {

using Result = std::expected<void, net::NetworkError>;

bool contains(std::span<const net::PeerId> list, net::PeerId peer) {
  return std::ranges::find(list, peer) != list.end();
}

void erase_peer(std::vector<net::PeerId>& list, net::PeerId peer) { std::erase(list, peer); }

// Goes by the fixed host id, so it also works without a core. `record_control` compares with the
// host named in the core's configuration instead.
bool is_host(const NetworkSession& session) { return session.local_peer == net::kHostPeer; }

// Null in every stage but Running. The pointer leads into the stage variant and ends with it, so
// it must not be used after `end_session`.
Running* running_stage(NetworkSession& session) { return std::get_if<Running>(&session.stage); }

// Best effort: a message that fails to encode or to send is dropped silently, so no caller may
// depend on its arrival.
void send_lobby_message(network_transport::SessionEndpoint& endpoint, std::optional<net::PeerId> target,
                        const net::LobbyMessage& message) {
  auto bytes = net::encode_lobby_message(message);
  if (!bytes) return;
  (void)endpoint.send(target, kFrameLane, *bytes);
}

// The record of the host's running match cut into frames.
std::expected<std::vector<net::RecoveryPart>, net::NetworkError> recovery_parts(LockstepCore& core) {
  auto record = build_recovery_record(core);
  if (!record) return std::unexpected(network_error_of(record.error()));
  auto parts = net::split_recovery_record(*record);
  if (!parts) return std::unexpected(network_error_of(parts.error()));
  return std::move(*parts);
}

// Stops at the first failed send. The parts before it have already gone out, so the peer may hold
// an incomplete record.
Result send_parts(NetworkSession& session, net::PeerId peer, std::span<const net::RecoveryPart> parts) {
  for (const net::RecoveryPart& part : parts) {
    auto sent = send_session_message(session.endpoint, peer, part);
    if (!sent) return sent;
  }
  return {};
}

// The lag of an announced entry behind the newest entry its author has pending.
std::optional<std::pair<net::PeerId, std::uint64_t>> entry_lag(const net::SessionState& state,
                                                               const net::Entry& entry) {
  // Stays empty when the author has nothing pending, which is reported as no lag value at all
  // rather than as a lag of 0.
  std::optional<std::uint64_t> newest;
  for (const auto& [key, pending] : state.pending)
    if (key.author == entry.author.value) newest = std::max(newest.value_or(0), key.apply_tick);
  if (!newest) return std::nullopt;
  // With the newest pending entry at tick 120 and the announced one at 117 the lag is 3. The
  // comparison keeps the unsigned subtraction from wrapping when the announced entry is as new or
  // newer.
  const std::uint64_t lag = *newest > entry.apply_tick ? *newest - entry.apply_tick : 0;
  return std::pair{entry.author, lag};
}

// Keeps one report per peer with the smallest lag seen since the list was last cleared: lags of 5,
// 3 and 7 leave 3. A single late moment therefore does not raise the figure.
void merge_lag(std::vector<PeerDigestLag>& reports, net::PeerId peer, std::uint64_t lag) {
  for (PeerDigestLag& report : reports)
    if (report.peer == peer) {
      report.lag = std::min(report.lag, lag);
      return;
    }
  reports.push_back(PeerDigestLag{lag, peer, 0});
}

}  // namespace

net::NetworkError network_error_of(const net::SessionError& error) {
  return net::NetworkError::of_protocol(error.message());
}

// Only the Session kind carries its details in `session`; for the other kinds the text is what
// there is to pass on.
net::NetworkError network_error_of(const LockstepError& error) {
  if (error.kind == LockstepError::Kind::Session) return network_error_of(error.session);
  return net::NetworkError::of_message(error.text);
}

// False for a participant without a player-controlled team. Such a peer is not waited for at the
// end of a match.
bool controls_human_team(const net::SessionConfig& config, net::PeerId peer) noexcept {
  return std::ranges::any_of(config.controllers, [&](const net::TeamController& controller) {
    return controller.kind == net::TeamController::Kind::Player && controller.player == peer;
  });
}

// Encoding comes first, so a message that cannot be encoded sends nothing. The error tells the two
// failures apart: protocol for encoding, transport for sending.
std::expected<void, net::NetworkError> send_session_message(network_transport::SessionEndpoint& endpoint,
                                                            std::optional<net::PeerId> target,
                                                            const net::SessionMessage& message) {
  auto bytes = net::encode_session_frame(message);
  if (!bytes) return std::unexpected(network_error_of(bytes.error()));
  auto sent = endpoint.send(target, kFrameLane, *bytes);
  if (!sent) return std::unexpected(net::NetworkError::of_transport(std::move(sent.error())));
  return {};
}

// The message needs the session id from the retained configuration, so without one nothing is
// sent. A failed send is ignored.
void send_pacing(NetworkSession& session, net::PeerId peer, std::uint8_t byte) {
  if (!session.retained_configuration) return;
  (void)send_session_message(session.endpoint, peer,
                             net::Pacing{session.retained_configuration->session, byte});
}

// Repeating the same reason does nothing, so no second event is queued and a running end wait is
// not restarted. A different reason replaces the old one and keeps the core.
void end_session(NetworkSession& session, std::uint8_t reason) {
  if (const auto* concluded = std::get_if<Concluded>(&session.stage);
      concluded && concluded->end_reason == reason)
    return;

  // The core is moved out before the stage is replaced, because assigning the new stage destroys
  // the old one. Pointers and references into the core taken before this call are invalid
  // afterwards, which is why it is looked up again below.
  std::optional<LockstepCore> core = std::visit(
      [](auto& stage) -> std::optional<LockstepCore> {
        using Stage = std::decay_t<decltype(stage)>;
        if constexpr (std::is_same_v<Stage, Concluded>)
          return std::move(stage.core);
        else if constexpr (std::is_same_v<Stage, Waiting>)
          return std::nullopt;
        else
          return std::move(stage.core);
      },
      session.stage);
  session.stage = Concluded{std::move(core), reason};
  LockstepCore* kept = session_core(session);

  // A lost host sends no ending of its own, so the state is finished here. A phase that has
  // already ended keeps the ending it has.
  if (reason == net::kEndHostLost && kept) {
    const net::SessionPhase::Kind phase = kept->records.state.phase.kind;
    if (phase == net::SessionPhase::Kind::Lobby || phase == net::SessionPhase::Kind::Running)
      net::finish_session(kept->records.state, net::kEndHostLost);
  }
  queue_session_event(session, session_event::SessionEnded{reason});

  // What follows prepares the wait among the players after a completed match; any other reason
  // stops here.
  if (reason != net::kEndMatchOver || !session.retained_configuration) return;
  const net::SessionConfig& config = *session.retained_configuration;
  EndOfMatchWait& wait = session.end_wait;
  // Players whose teams the host already drives are noted as disconnected, so `advance_end_wait`
  // counts them as settled from its first step.
  if (kept)
    for (net::PeerId peer : config.participants)
      if (controls_human_team(config, peer) && net::is_host_driven(kept->records.state, peer))
        note_peer_tick(session.disconnected_members, peer);
  note_peer_tick(wait.acknowledged, session.local_peer);
  // Only the waiting list is rebuilt. Acknowledgements already noted stay, so a peer that answered
  // early is not waited for again.
  wait.waiting.clear();
  for (net::PeerId peer : config.participants)
    if (controls_human_team(config, peer) && peer != session.local_peer)
      wait.waiting.emplace_back(peer, kEndWaitCountdown);
  wait.fade = 0;
  wait.delay = kEndWaitDelaySteps;
  wait.stage = EndOfMatchWait::Stage::Waiting;
  if (kept) {
    // The host names no single target, while any other peer addresses the host. A failed send does
    // not undo the ending.
    const net::Progress progress{config.session, session.local_peer, kept->records.state.current_tick};
    const std::optional<net::PeerId> target =
        is_host(session) ? std::nullopt : std::optional<net::PeerId>(net::kHostPeer);
    (void)send_session_message(session.endpoint, target, progress);
  }
}

void enter_running(NetworkSession& session) {
  // The new Running value is built from the old core before the variant is assigned, so the core
  // survives the replacement of the stage that held it.
  if (auto* starting = std::get_if<Starting>(&session.stage))
    session.stage = Running{std::move(starting->core)};
  queue_session_event(session, session_event::MatchStarted{});
}

// The host announces the end and concludes its own session; any other peer only tells the host it
// leaves, and its stage stays as it is. Disconnecting comes last in both cases, since the farewell
// needs the connection.
void leave_session(NetworkSession& session) {
  if (is_host(session)) {
    LockstepCore* core = session_core(session);
    if (!core) {
      end_session(session, net::kEndHostClosed);
    } else {
      // `state` refers into the core that `end_session` moves, so the control must be built and
      // sent before that call. At the largest sequence number no control is sent, because adding 1
      // would wrap to 0.
      const net::SessionState& state = core->records.state;
      if (state.configuration.host == session.local_peer &&
          state.phase.kind == net::SessionPhase::Kind::Running &&
          state.last_control_sequence != std::numeric_limits<std::uint64_t>::max()) {
        const net::Control end{state.configuration.session, state.last_control_sequence + 1,
                               state.current_tick, net::Control::End{net::kEndHostClosed}};
        (void)send_session_message(session.endpoint, std::nullopt, end);
      }
      end_session(session, net::kEndHostClosed);
    }
  } else {
    send_lobby_message(session.endpoint, net::kHostPeer, net::Leave{});
  }
  session.endpoint.disconnect(std::nullopt);
}

// The refusal is sent before the disconnect, so that the peer can learn the reason.
void refuse_peer(network_transport::SessionEndpoint& endpoint, net::PeerId peer) {
  send_lobby_message(endpoint, peer, net::JoinRefused{net::JoinRefusal::MatchStarted});
  endpoint.disconnect(peer);
}

// Applies a host control to the local state and then sends it to the others. Outside the Running
// stage it succeeds without doing anything, so success alone does not prove that a control went
// out.
std::expected<void, net::NetworkError> record_control(NetworkSession& session,
                                                      const net::Control::Action& action) {
  Running* running = running_stage(session);
  if (!running) return {};
  net::SessionState& state = running->core.records.state;
  using Kind = net::SessionError::Kind;
  if (state.configuration.host != session.local_peer)
    return std::unexpected(network_error_of(net::SessionError::of(Kind::HostOnly)));
  if (state.phase.kind == net::SessionPhase::Kind::Lobby)
    return std::unexpected(network_error_of(net::SessionError::of(Kind::NotRunning)));
  if (state.phase.kind == net::SessionPhase::Kind::Ended)
    return std::unexpected(network_error_of(net::SessionError::of(Kind::Ended)));
  if (state.last_control_sequence == std::numeric_limits<std::uint64_t>::max())
    return std::unexpected(network_error_of(net::SessionError::of(Kind::Exhausted)));
  // The control takes the next number in sequence, 8 after 7, and is stamped with the current
  // tick.
  const net::Control control{state.configuration.session, state.last_control_sequence + 1,
                             state.current_tick, action};
  // Applied locally first, so a control the state refuses is never sent. If the send below fails,
  // the local state has already changed.
  if (auto applied = net::apply_control(state, state.configuration.host, control); !applied)
    return std::unexpected(network_error_of(applied.error()));
  return send_session_message(session.endpoint, std::nullopt, control);
}

// A peer the host already drives is a success with no effect, so a second removal queues no second
// event.
std::expected<void, net::NetworkError> remove_participant(NetworkSession& session, net::PeerId peer) {
  if (const LockstepCore* core = session_core(session); core && net::is_host_driven(core->records.state, peer))
    return {};
  // The peer leaves both lists before the takeover is tried; if that fails, the lists stay
  // shortened and no event is queued.
  std::erase_if(session.departed, [&](const DepartedMember& member) { return member.peer == peer; });
  erase_peer(session.catching_up, peer);
  if (auto taken = record_control(session, net::Control::TakeOver{peer}); !taken) return taken;
  queue_session_event(session, session_event::PeerRemoved{peer});
  // The match resumes only when nobody is left to wait for. With peer 4 departed and peer 6
  // catching up, removing 4 sends no resume, and removing 6 afterwards does.
  if (session.departed.empty() && session.catching_up.empty())
    return record_control(session, net::Control::SetPaused{false});
  return {};
}

// Serves only peers outside the member list, and only on the host; otherwise it succeeds without
// sending. The configuration goes first, and before the match runs it is all the peer gets.
std::expected<void, net::NetworkError> send_catch_up_to_peer(NetworkSession& session, net::PeerId peer) {
  if (contains(session.members, peer) || !is_host(session) || !session.retained_configuration) return {};
  if (auto sent = send_session_message(session.endpoint, peer, *session.retained_configuration); !sent)
    return sent;
  Running* running = running_stage(session);
  if (!running) return {};
  auto parts = recovery_parts(running->core);
  if (!parts) return std::unexpected(std::move(parts.error()));
  return send_parts(session, peer, *parts);
}

std::expected<void, net::NetworkError> send_running_catch_up(NetworkSession& session, net::PeerId peer) {
  Running* running = running_stage(session);
  if (!session.retained_configuration || !running) return {};
  // The record is built before anything is sent or noted, so a failure here leaves both the peer
  // and the list untouched.
  auto parts = recovery_parts(running->core);
  if (!parts) return std::unexpected(std::move(parts.error()));
  // Noted before the sends: while the peer is on this list, `remove_participant` does not resume
  // the match for others. A failed send leaves it noted.
  note_peer_tick(session.catching_up, peer);
  if (auto sent = send_session_message(session.endpoint, peer, *session.retained_configuration); !sent)
    return sent;
  return send_parts(session, peer, *parts);
}

// The host's own copy is recorded in the session's chat and queued as an event; the other copies
// are sent without regard to failure. A request that cannot be routed is dropped without an
// answer.
void host_route_chat(NetworkSession& session, net::PeerId sender, const net::ChatRequest& request) {
  std::vector<net::PeerId> machines = session.members;
  // The member list may lack the host, which has to be among the machines to receive chat.
  if (!contains(machines, net::kHostPeer)) machines.push_back(net::kHostPeer);
  std::ranges::sort(machines, {}, &net::PeerId::value);
  auto deliveries = net::route_chat_command(sender, request, machines);
  if (!deliveries) return;
  for (const net::RoutedChatDelivery& routed : *deliveries) {
    if (routed.to == net::kHostPeer) {
      queue_session_event(session, session_event::ChatLine{net::record_chat_delivery(session.chat, routed.delivery)});
    } else {
      (void)send_session_message(session.endpoint, routed.to, routed.delivery);
    }
  }
}

// Makes, applies and sends ticks until no further commit can be made, so one call may pass
// several. The result names a peer only if the next tick waits for that peer's input.
std::expected<TickDistribution, net::NetworkError> host_distribute_ticks(NetworkSession& session) {
  using Kind = net::SessionError::Kind;
  // The stage is fetched anew for each tick, and the loop also ends if the session is no longer
  // running.
  while (Running* running = running_stage(session)) {
    LockstepCore& core = running->core;
    const net::SessionState& state = core.records.state;
    auto commit = net::make_commit(state);
    if (!commit) {
      const Kind kind = commit.error().kind;
      // These are ordinary reasons to stop for now, not failures, and they name no peer.
      if (kind == Kind::Paused || kind == Kind::OutOfWindow || kind == Kind::Disconnected) return {};
      if (kind == Kind::WaitingFor) return TickDistribution{commit.error().peer};
      return std::unexpected(network_error_of(commit.error()));
    }

    std::vector<std::pair<net::PeerId, std::uint64_t>> lags;
    // Lags are measured before the commit is applied, while the pending entries are still those it
    // was made from and before it is moved away. The host's own entries and those of host-driven
    // peers are left out.
    if (controls_human_team(state.configuration, session.local_peer))
      for (const net::Entry& entry : commit->announced)
        if (entry.author != session.local_peer && !net::is_host_driven(state, entry.author))
          if (auto lag = entry_lag(state, entry)) lags.push_back(*lag);

    // Applying consumes the commit, so a copy is kept for sending. It goes out only after it has
    // been applied here, so a commit that fails locally reaches nobody.
    const net::Commit sent = *commit;
    auto applied = apply_commit_to_match(core, session.local_peer, std::move(*commit));
    if (!applied) return std::unexpected(network_error_of(applied.error()));
    if (auto out = send_session_message(session.endpoint, std::nullopt, sent); !out)
      return std::unexpected(std::move(out.error()));

    session.awaited_peer.reset();
    for (const auto& [peer, lag] : lags) merge_lag(session.digest_reports, peer, lag);

    // Lags gather over the ticks until one yields a report. Then the pacing bytes go out and the
    // list is cleared, so each round starts afresh.
    if (applied->report) {
      if (auto out = send_session_message(session.endpoint, std::nullopt, *applied->report); !out)
        return std::unexpected(std::move(out.error()));
      for (const PeerDigestLag& report : session.digest_reports)
        if (auto byte = session_pacing::pacing_byte_for_lag(report.lag, report.flags))
          send_pacing(session, report.peer, *byte);
      session.digest_reports.clear();
    }

    // Read before the tick is moved into its event. That event is queued ahead of the one for the
    // session's end, so the last tick is seen first.
    const bool over = applied->match_over;
    queue_session_event(session, session_event::TickApplied{std::move(*applied)});
    if (over) {
      // This moves the core away, so `core` and `state` must not be used past this point.
      end_session(session, net::kEndMatchOver);
      break;
    }
  }
  return {};
}

// Advances the wait by one step and returns the peers whose time ran out in that step. Time is
// counted in calls, so the caller's rate sets its length.
std::vector<net::PeerId> advance_end_wait(EndOfMatchWait& wait, std::vector<net::PeerId>& disconnected_members) {
  std::vector<net::PeerId> expired;
  switch (wait.stage) {
    case EndOfMatchWait::Stage::Waiting: {
      const auto settled = [&](net::PeerId peer) {
        return contains(wait.acknowledged, peer) || contains(disconnected_members, peer);
      };
      for (auto& [peer, countdown] : wait.waiting) {
        if (settled(peer)) continue;
        // A countdown of 3 expires on the third call, and one of 0 expires at once. A settled peer
        // is skipped above, so it is returned no more than once.
        if (countdown <= 1) expired.push_back(peer);
        if (countdown > 0) --countdown;
      }
      // Expired peers are noted before the check below, so the call in which the last one expires
      // also begins the fade. An empty waiting list does so on the first call.
      for (net::PeerId peer : expired) note_peer_tick(disconnected_members, peer);
      if (std::ranges::all_of(wait.waiting, [&](const auto& waiting) { return settled(waiting.first); }))
        wait.stage = EndOfMatchWait::Stage::Fading;
      break;
    }
    case EndOfMatchWait::Stage::Fading:
      // The delay runs out before the fade starts: a delay of 2 takes two calls, and the third
      // adds the first step. The call that lifts the fade above 65535 leaves the stage alone; the
      // next one sets Done.
      if (wait.delay != 0)
        --wait.delay;
      else if (wait.fade > 65535)
        wait.stage = EndOfMatchWait::Stage::Done;
      else
        wait.fade += kEndWaitFadeStep;
      break;
    default:
      break;
  }
  return expired;
}

// Adds the peer unless it is already listed and returns whether it was added, which keeps these
// vectors free of duplicates. No tick is involved.
bool note_peer_tick(std::vector<net::PeerId>& list, net::PeerId peer) {
  if (contains(list, peer)) return false;
  list.push_back(peer);
  return true;
}

}  // namespace zk::network_session
