// The receive pump of a network session.
#include "zk/session_protocol/receive_pump.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "zk/net/integrity.h"
#include "zk/net/lobby_message.h"
#include "zk/net/session_state.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_session/session_start.h"
#include "zk/session_pacing/pacing.h"

namespace zk::session_protocol {
namespace {

using network_session::Concluded;
using network_session::LockstepCore;
using network_session::LockstepError;
using network_session::NetworkSession;
using network_session::network_error_of;
using network_session::Running;
using network_session::Starting;
using network_session::Waiting;
namespace event = network_session::session_event;
using Result = std::expected<void, net::NetworkError>;
using Kind = net::SessionError::Kind;

bool contains(std::span<const net::PeerId> list, net::PeerId peer) {
  return std::ranges::find(list, peer) != list.end();
}

bool is_host(const NetworkSession& session) { return session.local_peer == net::kHostPeer; }
bool is_member(const NetworkSession& session, net::PeerId peer) { return contains(session.members, peer); }

// A concluded stage whose reason is still kNoEndReason does not count here, so a later loss or
// leave of the host can still end the session with a reason.
bool concluded_with_reason(const NetworkSession& session) {
  const auto* concluded = std::get_if<Concluded>(&session.stage);
  return concluded && concluded->end_reason != network_session::kNoEndReason;
}

// While a record is assembled or rebuilt, the session behaves as while it assembles.
bool assembling(const NetworkSession& session) {
  return session.recovery.in_progress || session.recovery_job.active();
}

// The pointer aims into session.stage and dangles as soon as the stage is replaced, for instance
// when the match ends. Fetch it again after a call that may change the stage, as the replay loop
// and on_state_digest do.
LockstepCore* running_core(NetworkSession& session) {
  auto* running = std::get_if<Running>(&session.stage);
  return running ? &running->core : nullptr;
}

bool is_host_driven(const NetworkSession& session, net::PeerId peer) {
  const LockstepCore* core = network_session::session_core(session);
  return core && net::is_host_driven(core->records.state, peer);
}

bool is_departed(const NetworkSession& session, net::PeerId peer) {
  return std::ranges::any_of(session.departed, [&](const auto& member) { return member.peer == peer; });
}

// The first time noted wins. A member that diverges and then also drops its connection keeps its
// earlier time, so the wait is not restarted.
void note_departed(NetworkSession& session, net::PeerId peer, platform::Duration now) {
  if (!is_departed(session, peer)) session.departed.push_back(network_session::DepartedMember{peer, now});
}

constexpr platform::Duration kDepartedWait =
    platform::Duration::from_millis(static_cast<std::uint64_t>(kDepartedLimit.count()) * 1000);

Result failed(const LockstepError& error) { return std::unexpected(network_error_of(error)); }
Result failed(const net::SessionError& error) { return std::unexpected(network_error_of(error)); }

Result send(NetworkSession& session, std::optional<net::PeerId> target, const net::SessionMessage& message) {
  return network_session::send_session_message(session.endpoint, target, message);
}

// A member's application of one of the host's commits.
Result apply_member_commit(NetworkSession& session, net::Commit commit) {
  LockstepCore* core = running_core(session);
  if (!core) return {};
  auto applied = network_session::apply_commit_to_match(*core, net::kHostPeer, std::move(commit));
  if (!applied) {
    // A commit refused because the core is desynchronized counts as handled: it is dropped without
    // a TickApplied event, and the pump goes on with the next event instead of returning an error
    // to the caller.
    if (applied.error().kind == LockstepError::Kind::Session &&
        applied.error().session.kind == Kind::Desynchronized)
      return {};
    return failed(applied.error());
  }
  if (applied->report && !session.spectator)
    if (auto sent = send(session, net::kHostPeer, *applied->report); !sent) return sent;
  // Read before the move in the next statement empties applied. The tick's event is queued ahead
  // of end_session, so the last tick is announced before anything that call queues.
  const bool over = applied->match_over;
  network_session::queue_session_event(session, event::TickApplied{std::move(*applied)});
  if (over) network_session::end_session(session, net::kEndMatchOver);
  return {};
}

// The answer of a finished recovery worker: the rebuilt core takes over, proves its state to the
// host and replays the commits held back meanwhile; a failure keeps the old core.
Result collect_recovery(NetworkSession& session) {
  // The outer optional is empty while there is nothing to collect; the inner expected holds either
  // the rebuilt core or the worker's error.
  auto answer = session.recovery_job.take_answer();
  if (!answer) return {};
  if (!*answer) return failed(answer->error());
  LockstepCore core = std::move(**answer);
  // The digest is made while the core is still local. If that fails, the function returns before
  // the stage is touched and the old core stays in place.
  auto digest = network_session::make_state_digest(core);
  if (!digest) return failed(digest.error());
  session.stage = Running{std::move(core)};
  session.first_tick_mark.reset();
  session.second_tick_mark.reset();
  if (!session.spectator)
    if (auto sent = send(session, net::kHostPeer, *digest); !sent) return sent;
  network_session::queue_session_event(session, event::PeerRejoined{session.local_peer});

  // The queue is emptied first and replayed from the local copy. The rebuilt core may already
  // contain some of these ticks: with current_tick at 50, held commits for 48 and 49 are skipped
  // and 50 is the first one applied. The core is looked up again on each round because a commit
  // can end the match, which stops the replay.
  std::deque<net::Commit> held = std::exchange(session.held_back_commits, {});
  for (net::Commit& commit : held) {
    LockstepCore* running = running_core(session);
    if (!running) break;
    if (commit.tick < running->records.state.current_tick) continue;
    if (auto applied = apply_member_commit(session, std::move(commit)); !applied) return applied;
  }
  return {};
}

Result on_connected(NetworkSession& session, const net::TransportConnected& connected) {
  const net::PeerId peer = connected.peer;
  // on_disconnected adds to this list in whatever stage the session is, while a new connection
  // clears the entry only during a running match.
  if (std::holds_alternative<Running>(session.stage)) std::erase(session.disconnected_members, peer);
  if (!is_host(session)) return {};
  if (!connected.resumed) return {};  // the lobby traffic admits or refuses a fresh connection
  // A resumed connection is welcome only from a member noted as departed in a running match. It
  // stays in the departed list here, so its 120 s keep counting until on_state_digest has verified
  // the rebuilt state. Any other resumed peer is refused.
  if (is_departed(session, peer) && std::holds_alternative<Running>(session.stage))
    return network_session::send_running_catch_up(session, peer);
  network_session::refuse_peer(session.endpoint, peer);
  return {};
}

Result on_disconnected(NetworkSession& session, const net::TransportDisconnected& gone,
                       platform::Duration now) {
  const net::PeerId peer = gone.peer;
  // The list holds each peer once, so the single erase in on_connected and repeated disconnect
  // events agree. It is updated before the role checks, on host and members alike.
  if (is_member(session, peer) && !contains(session.disconnected_members, peer))
    session.disconnected_members.push_back(peer);
  if (!is_host(session)) {
    if (peer == net::kHostPeer && !concluded_with_reason(session))
      network_session::end_session(session, net::kEndHostLost);
    return {};
  }
  // Peers outside the session, a match that already ended with a reason, and seats the host
  // already plays need no departure: nothing is announced or recorded for them.
  if (!is_member(session, peer) || concluded_with_reason(session) || is_host_driven(session, peer)) return {};
  network_session::queue_session_event(session, event::PeerLost{peer});
  // A catch-up in progress is void once the connection is gone. Off this list, a late StateDigest
  // from the peer is ignored until a new catch-up begins.
  std::erase(session.catching_up, peer);
  // The time is noted only in a running match, the one stage in which expire_departed is called.
  if (std::holds_alternative<Running>(session.stage)) note_departed(session, peer, now);
  const bool lost = gone.reason.kind == net::DisconnectReason::Kind::Lost;
  return network_session::record_control(session, net::Control::PeerLeft{peer, lost});
}

Result on_lobby_message(NetworkSession& session, net::PeerId peer, base::Bytes bytes) {
  auto message = net::decode_lobby_message(bytes);
  // Lobby traffic shares the transport with the session. Whatever does not decode, and every lobby
  // message other than Leave, is passed over without an error.
  if (!message || !std::holds_alternative<net::Leave>(*message)) return {};
  if (!is_host(session)) {
    if (peer == net::kHostPeer && !concluded_with_reason(session))
      network_session::end_session(session, net::kEndHostClosed);
    return {};
  }
  // A deliberate leave removes the member at once, without the 120 s of grace that a dropped
  // connection gets.
  if (is_member(session, peer) && std::holds_alternative<Running>(session.stage))
    return network_session::remove_participant(session, peer);
  return {};
}

Result on_configuration(NetworkSession& session, net::PeerId peer, net::SessionConfig config) {
  if (is_host(session) || peer != net::kHostPeer) return {};
  // Compared before anything is changed, so an offer with different victories leaves the stage and
  // the retained configuration as they were.
  if (config.match_parameter != session.victories_required)
    return std::unexpected(net::NetworkError::of_message(std::string(kVictoriesDifferText)));
  auto* waiting = std::get_if<Waiting>(&session.stage);
  if (waiting && waiting->sub_step != network_session::kConfigurationTaken) {
    // Marked before the prepared match is looked at. If the start fails below, a repeated
    // configuration no longer enters this branch but goes on to the recovery branch at the end.
    waiting->sub_step = network_session::kConfigurationTaken;
    if (!waiting->prepared)
      return std::unexpected(net::NetworkError::of_message(std::string(kNoPreparedMatchText)));
    network_session::PreparedLockstepMatch prepared = std::move(*waiting->prepared);
    // Moving out of an optional leaves it engaged, so without the reset the emptied match would
    // still look prepared.
    waiting->prepared.reset();
    // A spectator goes straight to Running and sends no Ready; a playing member stops in Starting
    // until the host's Start arrives.
    if (session.spectator) {
      auto core = network_session::start_observer_session(std::move(prepared), config, session.local_peer);
      if (!core) return failed(core.error());
      session.retained_configuration = std::move(config);
      session.stage = Running{std::move(*core)};
      network_session::queue_session_event(session, event::MatchStarted{});
      return {};
    }
    auto core = network_session::start_member_session(std::move(prepared), config, session.local_peer);
    if (!core) return failed(core.error());
    auto ready = network_session::make_session_ready(*core);
    if (!ready) return failed(ready.error());
    // The member enters its own Ready into its local state before sending it, so a Ready that its
    // own rules refuse never reaches the host.
    if (auto accepted = net::accept_ready(core->records.state, session.local_peer, *ready); !accepted)
      return failed(accepted.error());
    session.retained_configuration = std::move(config);
    session.stage = Starting{std::move(*core)};
    return send(session, net::kHostPeer, *ready);
  }
  // A configuration that arrives after the first one announces a rebuild. If an assembly or a
  // worker is already active, just the retained configuration is replaced: the parts collected so
  // far stay and no second RebuildStarted is queued.
  if (waiting || std::holds_alternative<Running>(session.stage)) {
    session.retained_configuration = std::move(config);
    if (!assembling(session)) {
      session.recovery = net::RecoveryAssembly{};
      session.recovery.in_progress = true;
      network_session::queue_session_event(session, event::RebuildStarted{});
    }
  }
  return {};
}

Result on_ready(NetworkSession& session, net::PeerId peer, const net::Ready& ready) {
  auto* starting = std::get_if<Starting>(&session.stage);
  if (!is_host(session) || !starting) return {};
  net::SessionState& state = starting->core.records.state;
  if (auto accepted = net::accept_ready(state, peer, ready); !accepted) return failed(accepted.error());
  // Noting a peer that is already listed changes nothing, so a repeated Ready cannot stand in for
  // another member's.
  network_session::note_peer_tick(session.confirmed, peer);
  // The host confirmed its own configuration when it built it.
  const bool everyone = std::ranges::all_of(session.members, [&](net::PeerId member) {
    return member == session.local_peer || contains(session.confirmed, member);
  });
  if (!everyone) return {};
  // The host makes the Start and accepts it in its own state before sending it. If either step
  // fails, no member has been told to start while the host stays behind.
  auto start = net::make_start(state);
  if (!start) return failed(start.error());
  if (auto accepted = net::accept_start(state, state.configuration.host, *start); !accepted)
    return failed(accepted.error());
  if (auto sent = send(session, std::nullopt, *start); !sent) return sent;
  network_session::enter_running(session);
  return {};
}

Result on_start(NetworkSession& session, net::PeerId peer, const net::Start& start) {
  auto* starting = std::get_if<Starting>(&session.stage);
  if (is_host(session) || peer != net::kHostPeer || !starting) return {};
  if (auto accepted = net::accept_start(starting->core.records.state, peer, start); !accepted)
    return failed(accepted.error());
  network_session::enter_running(session);
  return {};
}

// Refusals that come from the state of the match at that moment, such as a pause or an entry
// outside the window. on_entry drops such an entry and carries on; other errors stop the pump.
bool dropped_entry_refusal(const LockstepError& error) {
  if (error.kind != LockstepError::Kind::Session) return false;
  const Kind kind = error.session.kind;
  return kind == Kind::Paused || kind == Kind::OutOfWindow || kind == Kind::WaitingFor ||
         kind == Kind::Disconnected;
}

Result on_entry(NetworkSession& session, net::PeerId peer, const net::Entry& entry) {
  LockstepCore* core = running_core(session);
  if (!is_host(session) || !core || net::is_host_driven(core->records.state, peer)) return {};
  // A default-constructed expected<void> holds success. Entries with actions go through the relay,
  // whose error alone is copied here; entries without actions are inserted directly.
  std::expected<void, LockstepError> taken;
  if (!entry.body.actions.empty()) {
    auto relayed = network_session::relay_participant_entry(*core, peer, entry);
    if (!relayed) taken = std::unexpected(relayed.error());
  } else {
    taken = network_session::insert_checked_entry(*core, peer, entry);
  }
  // A member that is catching up is allowed further refusals, since its entries can still stem
  // from the state it is leaving behind.
  if (!taken && !dropped_entry_refusal(taken.error()) && !contains(session.catching_up, peer))
    return failed(taken.error());
  // Distribution is tried even when the entry was dropped, because it works on what the host holds
  // and not on this entry alone.
  auto distributed = network_session::host_distribute_ticks(session);
  if (!distributed) return std::unexpected(std::move(distributed.error()));
  return {};
}

Result on_commit(NetworkSession& session, net::PeerId peer, net::Commit commit) {
  if (is_host(session) || peer != net::kHostPeer) return {};
  // A spectator's commits wait here until collect_recovery replays them on the rebuilt core.
  // Playing members ignore commits during an assembly, by the check that follows.
  if (session.spectator && assembling(session)) {
    (void)network_session::hold_back_commit(session, std::move(commit));
    return {};
  }
  if (!std::holds_alternative<Running>(session.stage) || assembling(session)) return {};
  return apply_member_commit(session, std::move(commit));
}

Result on_control(NetworkSession& session, net::PeerId peer, const net::Control& control) {
  if (is_host(session)) return {};
  LockstepCore* core = network_session::session_core(session);
  if (!core || !(std::holds_alternative<Starting>(session.stage) || std::holds_alternative<Running>(session.stage)))
    return {};
  net::SessionState& state = core->records.state;
  if (auto applied = net::apply_control(state, peer, control); !applied) return failed(applied.error());
  // The control is applied to the lockstep state first, and the session follows only if that state
  // has ended with a reason up to kMaxEndReason.
  if (state.phase.kind == net::SessionPhase::Kind::Ended && state.phase.reason <= net::kMaxEndReason)
    network_session::end_session(session, state.phase.reason);
  return {};
}

// The host's answer to a member whose digests stopped agreeing: the match waits while the member is
// rebuilt from the host's record, and a member that diverges a second time, or whose record cannot
// be built, is removed.
Result on_divergence(NetworkSession& session, net::PeerId peer, const net::DigestMismatch& mismatch,
                     platform::Duration now) {
  // Not checked for null: on_digest_report, the one caller, has just found a running core and
  // changes no stage in between.
  LockstepCore* core = running_core(session);
  auto capture = network_session::build_divergence_capture(*core, mismatch);
  if (!capture) return failed(capture.error());
  auto encoded = net::encode_divergence_capture(*capture);
  if (!encoded) return failed(encoded.error());
  // The capture is stored before the departure is recorded and before a removal can follow, so it
  // is kept even if the member does not come back.
  network_session::remember_divergence(session, peer, std::move(*encoded));
  network_session::queue_session_event(session, event::PeerDiverged{peer, mismatch.tick});
  if (auto left = network_session::record_control(session, net::Control::PeerLeftAt{peer, mismatch.tick}); !left)
    return left;
  // note_peer_tick returns false for a peer that is already listed. The first divergence adds the
  // member and goes on to the catch-up; the second finds it there and removes it.
  if (!network_session::note_peer_tick(session.diverged_members, peer))
    return network_session::remove_participant(session, peer);
  if (auto caught = network_session::send_running_catch_up(session, peer); !caught) {
    // Without its catch-up the member cannot come back: it is removed now rather than after the wait.
    std::erase(session.catching_up, peer);
    return network_session::remove_participant(session, peer);
  }
  // Starts the 120 s wait. If no verified state digest arrives in that time, expire_departed
  // removes the member although its connection may still be up.
  note_departed(session, peer, now);
  return {};
}

Result on_digest_report(NetworkSession& session, net::PeerId peer, const net::DigestReport& report,
                        platform::Duration now) {
  // The host compares reports from its members, a playing member compares those of the host, and a
  // spectator compares none.
  if (!is_host(session) && (session.spectator || peer != net::kHostPeer)) return {};
  LockstepCore* core = running_core(session);
  if (!core) return {};
  // A member that already knows it left the host's state learns nothing more from its reports, which
  // would only pile up while it stands still.
  if (!is_host(session) && core->records.desynchronized) return {};
  auto received = network_session::receive_digest_report(*core, peer, report);
  if (!received) return failed(received.error());
  if (!is_host(session)) return {};
  // The mismatch is read from the tracker rather than from this report, so it can be found again
  // on later reports. The check on catching_up keeps those from counting as a second divergence
  // while the rebuild is under way.
  const std::optional<net::DigestMismatch> mismatch = net::recorded_mismatch(core->records.tracker, peer);
  // A member already played by the host has left the match: its reports change nothing.
  if (!mismatch || contains(session.catching_up, peer) || net::is_host_driven(core->records.state, peer)) return {};
  return on_divergence(session, peer, *mismatch, now);
}

Result on_recovery_part(NetworkSession& session, net::PeerId peer, const net::RecoveryPart& part) {
  if (is_host(session) || peer != net::kHostPeer || !session.recovery.in_progress ||
      !session.retained_configuration)
    return {};
  // Declared outside the branch because state may point into it until accept_recovery_part has
  // returned.
  std::optional<net::SessionState> scratch;
  const net::SessionState* state = nullptr;
  // Parts are checked against a state with the retained configuration. The current core serves if
  // its configuration is equal; otherwise, for example when the host sent a changed one, a state
  // is resumed from the retained configuration just for this check.
  if (const LockstepCore* core = network_session::session_core(session);
      core && core->records.state.configuration == *session.retained_configuration) {
    state = &core->records.state;
  } else {
    auto resumed = net::resume_state(*session.retained_configuration, session.local_peer);
    if (!resumed) return failed(resumed.error());
    scratch = std::move(*resumed);
    state = &*scratch;
  }
  auto accepted = net::accept_recovery_part(session.recovery, *state, peer, part);
  if (!accepted) return failed(accepted.error());
  // Empty while parts are still missing; the complete record comes with the part that fills the
  // last gap.
  if (!*accepted) return {};
  // From here the active job keeps assembling() true in place of in_progress. If the job cannot
  // start, both are off and the next configuration can open a new assembly.
  session.recovery = net::RecoveryAssembly{};
  auto job = network_session::RecoveryJob::start(session.rebuild_source, *session.retained_configuration,
                                                 session.local_peer, std::move(**accepted));
  if (!job) return std::unexpected(net::NetworkError::of_message(std::move(job.error())));
  session.recovery_job = std::move(*job);
  return {};
}

Result on_state_digest(NetworkSession& session, net::PeerId peer, const net::StateDigest& digest) {
  LockstepCore* core = running_core(session);
  if (!is_host(session) || !core || !contains(session.catching_up, peer)) return {};
  // Verified before the lists change. A wrong digest leaves the member in catching_up and
  // departed, so its wait runs on.
  if (auto verified = network_session::verify_state_digest(*core, peer, digest); !verified)
    return failed(verified.error());
  // Both lists must lose the member before the check below, which lifts the pause only when they
  // are empty. With two members away, the first to return is recorded as back but the match stays
  // paused until the second is back or gone.
  std::erase(session.catching_up, peer);
  std::erase_if(session.departed, [&](const auto& member) { return member.peer == peer; });
  if (auto back = network_session::record_control(session, net::Control::PeerReturned{peer}); !back) return back;
  // The match resumes only when nobody else is still away.
  if (session.departed.empty() && session.catching_up.empty() &&
      !net::any_active_disconnected(running_core(session)->records.state))
    if (auto resumed = network_session::record_control(session, net::Control::SetPaused{false}); !resumed)
      return resumed;
  network_session::queue_session_event(session, event::PeerRejoined{peer});
  return {};
}

Result on_progress(NetworkSession& session, net::PeerId peer, const net::Progress& progress) {
  const auto* concluded = std::get_if<Concluded>(&session.stage);
  if (!concluded || !concluded->core || concluded->end_reason != net::kEndMatchOver ||
      !session.retained_configuration || progress.session != session.retained_configuration->session)
    return {};
  const net::SessionConfig& config = *session.retained_configuration;
  const net::PeerId q = progress.participant;
  // An acknowledgement counts only for the exact final tick: if the match ended with current_tick
  // at 900, a Progress for 899 is ignored.
  if (!contains(config.participants, q) || progress.tick != concluded->core->records.state.current_tick) return {};
  // The host accepts a member's word about that member alone. Members accept only what the host
  // passes on, which may name any participant.
  if (is_host(session) ? peer != q : peer != net::kHostPeer) return {};
  const bool added = network_session::note_peer_tick(session.end_wait.acknowledged, q);
  // Only a newly noted acknowledgement is passed on, so repeated Progress frames cause no further
  // traffic.
  if (is_host(session) && added) return send(session, std::nullopt, progress);
  return {};
}

Result on_pacing(NetworkSession& session, net::PeerId peer, const net::Pacing& pacing) {
  if (is_host(session) || peer != net::kHostPeer || !std::holds_alternative<Running>(session.stage) ||
      !session.retained_configuration || session.retained_configuration->session != pacing.session)
    return {};
  // The adjustment lives in the session between frames: at 4, a hint of 31 brings it to 3 and a
  // hint of 0 to 5.
  session.input_lead_adjustment = session_pacing::adjusted_input_lead(session.input_lead_adjustment, pacing.hint);
  return {};
}

Result on_frame(NetworkSession& session, net::PeerId peer, net::SessionMessage frame, platform::Duration now) {
  return std::visit(
      [&](auto& message) -> Result {
        using Frame = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<Frame, net::SessionConfig>) {
          return on_configuration(session, peer, std::move(message));
        } else if constexpr (std::is_same_v<Frame, net::Ready>) {
          return on_ready(session, peer, message);
        } else if constexpr (std::is_same_v<Frame, net::Start>) {
          return on_start(session, peer, message);
        } else if constexpr (std::is_same_v<Frame, net::Entry>) {
          return on_entry(session, peer, message);
        } else if constexpr (std::is_same_v<Frame, net::Commit>) {
          return on_commit(session, peer, std::move(message));
        } else if constexpr (std::is_same_v<Frame, net::Control>) {
          return on_control(session, peer, message);
        } else if constexpr (std::is_same_v<Frame, net::DigestReport>) {
          return on_digest_report(session, peer, message, now);
        } else if constexpr (std::is_same_v<Frame, net::RecoveryPart>) {
          return on_recovery_part(session, peer, message);
        } else if constexpr (std::is_same_v<Frame, net::StateDigest>) {
          return on_state_digest(session, peer, message);
        } else if constexpr (std::is_same_v<Frame, net::ChatRequest>) {
          if (is_host(session) && is_member(session, peer)) network_session::host_route_chat(session, peer, message);
          return {};
        } else if constexpr (std::is_same_v<Frame, net::ChatDelivery>) {
          if (!is_host(session) && peer == net::kHostPeer)
            network_session::queue_session_event(
                session, event::ChatLine{net::record_chat_delivery(session.chat, message)});
          return {};
        } else if constexpr (std::is_same_v<Frame, net::Progress>) {
          return on_progress(session, peer, message);
        } else {
          // The last branch takes what remains, which must be net::Pacing. A further message type
          // needs a branch of its own above, or it is handed to on_pacing and does not compile
          // unless it converts.
          return on_pacing(session, peer, message);
        }
      },
      frame);
}

Result on_received(NetworkSession& session, const net::TransportReceived& received, platform::Duration now) {
  // Lobby messages are sorted out before the member check below, so on_lobby_message has to test
  // the sender itself.
  if (net::is_lobby_message(received.bytes)) return on_lobby_message(session, received.peer, received.bytes);
  auto frame = net::decode_session_frame(received.bytes);
  // Bytes that do not decode are dropped as if handled. An error here would end the call and put
  // off the events behind them.
  if (!frame) return {};
  if (is_host(session) && !is_member(session, received.peer)) return {};
  return on_frame(session, received.peer, std::move(*frame), now);
}

Result handle(NetworkSession& session, const net::TransportEvent& event, platform::Duration now) {
  if (const auto* connected = std::get_if<net::TransportConnected>(&event)) return on_connected(session, *connected);
  if (const auto* gone = std::get_if<net::TransportDisconnected>(&event))
    return on_disconnected(session, *gone, now);
  return on_received(session, std::get<net::TransportReceived>(event), now);
}

// Host, running: members away for 120 s or more are removed, in list order.
Result expire_departed(NetworkSession& session, const platform::MonotonicClock& clock) {
  const std::optional<platform::Duration> now = clock.now();
  if (!now) return {};
  // The peers are collected first because remove_participant takes the whole session and may
  // change the departed list while it is being walked.
  std::vector<net::PeerId> expired;
  for (const network_session::DepartedMember& member : session.departed) {
    if (*now < member.dropped_at) continue;  // cannot be measured
    // A member dropped at 10 s is due from 130 s on and goes with the first pump that reaches this
    // check after that.
    if (platform::elapsed_since(clock, member.dropped_at) >= kDepartedWait)
      expired.push_back(member.peer);
  }
  for (net::PeerId peer : expired)
    if (auto removed = network_session::remove_participant(session, peer); !removed) return removed;
  return {};
}

}  // namespace

std::expected<void, net::NetworkError> pump_network_transport(NetworkSession& session,
                                                              const platform::MonotonicClock& clock) {
  // Done before the queue is touched: commits from this call then meet the rebuilt core, and a
  // failure here leaves the waiting events in place.
  if (auto collected = collect_recovery(session); !collected) return collected;

  // Events left from earlier calls go in front of new ones, which keeps the order of arrival. The
  // deque is cleared afterwards because its elements have been moved from.
  std::vector<net::TransportEvent> events(std::make_move_iterator(session.unhandled_events.begin()),
                                          std::make_move_iterator(session.unhandled_events.end()));
  const std::size_t kept = events.size();
  session.unhandled_events.clear();
  // While many events wait from earlier calls, the transport keeps the new ones.
  if (kept < kMaxUnhandledEvents) {
    if (auto received = session.endpoint.receive(events); !received) {
      // The first kept elements are the old events, as receive adds its own behind them. They go
      // back so that a transport error does not lose them.
      for (std::size_t i = 0; i < kept; ++i) session.unhandled_events.push_back(std::move(events[i]));
      return std::unexpected(net::NetworkError::of_transport(std::move(received.error())));
    }
  }

  const platform::Duration now = clock.now().value_or(platform::Duration{});
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (auto handled = handle(session, events[i], now); !handled) {
      // The failing event itself is not kept, so it cannot fail again on the next call and block
      // the queue. With five events and a failure at index 2, those at 3 and 4 are kept.
      for (std::size_t j = i + 1; j < events.size(); ++j) session.unhandled_events.push_back(std::move(events[j]));
      return handled;
    }
  }
  // Runs after all events, so a member whose valid digest came in this very call is already off
  // the departed list. An event that fails puts this check off to a later call.
  if (is_host(session) && std::holds_alternative<Running>(session.stage)) return expire_departed(session, clock);
  return {};
}

}  // namespace zk::session_protocol
