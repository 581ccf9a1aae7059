// Session start against the checked Setup, the host's recovery record and the rebuild from it.
#include "zk/network_session/session_start.h"

#include "lockstep_rebuild.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_start/network_match_start.h"

namespace zk::network_session {
namespace {

using net::SessionError;
using SessionKind = SessionError::Kind;

// Turns a prepared match and a session configuration into a LockstepCore, and moves a played
// session to a rejoining participant. The start and recovery paths first hold the configuration
// against the checked Setup values, then build the core and mark it as a network owner. For a
// rejoin, the host's core is condensed into a record; the other end derives one commit per tick
// from it, plays them on a fresh match and copies over the control state that commits do not
// carry. The rebuilt core is handed out only if its final digests equal the recorded ones.
LockstepError start_error(SessionError error) {
  return LockstepError::of_session(error);
}

std::expected<LockstepCore, LockstepError> start_session(
    PreparedLockstepMatch prepared, const net::SessionConfig& config,
    std::expected<net::SessionState, SessionError> state) {
  // This comparison has to come first, because the checked values are moved into the core below.
  // It also decides which error is seen: if the setup differs and the state could not be made
  // either, the setup error is returned.
  ZK_TRY(check_session_setup(config, prepared.checked));
  net::SessionState checked_state = ZK_TRY_WITH(std::move(state), start_error);
  LockstepCore core = ZK_TRY(
      new_lockstep_core(std::move(prepared.match), std::move(prepared.checked), std::move(checked_state)));
  // Set only after the setup check has passed. A core that comes straight from new_lockstep_core
  // has this flag off, and its network inputs are refused.
  core.network_owner = true;
  return core;
}

// Strict order by tick, then by author id. The history must be sorted this way for the binary
// search to work: with entries (5,1), (5,2), (6,1) and the key (5,2), only the first entry is
// before the key.
bool before(const net::Entry& entry, std::uint64_t tick, net::PeerId author) {
  return entry.apply_tick < tick || (entry.apply_tick == tick && entry.author.value < author.value);
}

// The history's entry of (tick, author), found by binary search.
const net::Entry* history_entry(const std::vector<net::Entry>& history, std::uint64_t tick,
                                net::PeerId author) {
  const auto it =
      std::ranges::partition_point(history, [&](const net::Entry& e) { return before(e, tick, author); });
  // The search yields the first entry that is not before the key, which may be the end, a later
  // tick or another author. A null answer means that no entry is kept for the key, and
  // commit_from_record then puts an empty one in its place.
  if (it == history.end() || it->apply_tick != tick || it->author != author) return nullptr;
  return &*it;
}

// The body keeps its default, so the entry carries no actions. The subtraction is unsigned, so
// apply_tick must be at least the input delay: apply tick 12 with delay 2 gives issued tick 10 and
// next tick 13, while apply tick 1 would wrap around.
net::Entry empty_entry(const net::SessionConfig& config, net::PeerId author, std::uint64_t apply_tick) {
  net::Entry entry;
  entry.identity = config.session.identity;
  entry.revision = config.session.revision;
  entry.issued_tick = apply_tick - config.input_delay;
  entry.apply_tick = apply_tick;
  entry.next_tick = apply_tick + 1;
  entry.author = author;
  return entry;
}

}  // namespace

PreparedLockstepMatch prepared_lockstep_match(network_start::NetworkMatchStart start,
                                              const network_lobby::NetworkSetup& setup) {
  // The values are read while `start` is still whole; the next line moves it into the match.
  CheckedSetupValues checked = checked_setup_values(start, setup);
  return PreparedLockstepMatch{network_lockstep_match(std::move(start)), std::move(checked)};
}

std::expected<net::SessionConfig, LockstepError> build_session_config(const SessionInputs& inputs,
                                                                      const CheckedSetupValues& checked) {
  net::SessionConfig config;
  config.session = inputs.session;
  config.host = inputs.host;
  config.seed = checked.seed;
  config.tick_rate = net::kTickRate;
  config.input_delay = inputs.input_delay;
  config.match_parameter = inputs.match_parameter;
  config.rules = checked.rules;
  config.initial_state_digest = checked.initial_state_digest;
  config.participants = inputs.participants;
  config.controllers = inputs.controllers;
  config.assets = checked.assets;
  // The seed, rules, digest and assets were just copied from `checked`, so this mainly tests what
  // the caller supplied, such as the controllers. A configuration that fails is never handed out.
  ZK_TRY(check_session_setup(config, checked));
  return config;
}

// Errors of the prepared-match check keep their session kind, while a differing seed or controller
// list gives the setup text. Both a new start and a recovery pass through here.
std::expected<void, LockstepError> check_session_setup(const net::SessionConfig& config,
                                                       const CheckedSetupValues& checked) {
  ZK_TRY_WITH(net::check_prepared_match(config, checked.prepared()), start_error);
  // Once `same` turns false the loop does not run again, so lists of different length are never
  // compared element by element.
  bool same = config.seed == checked.seed && config.controllers.size() == checked.controllers.size();
  for (std::size_t i = 0; same && i < config.controllers.size(); ++i) {
    const net::TeamController& wanted = config.controllers[i];
    // The configuration's controllers are in the match's turn order, the prepared ones in the
    // Setup's.
    const std::optional<std::size_t> position = checked.setup_position(i);
    if (!position) {
      same = false;
      break;
    }
    const ControllerKind& prepared = checked.controllers[*position];
    // The level counts only for a computer. A computer of level 2 does not match a prepared one of
    // level 1, but for any other kind it is enough that the prepared controller is not a computer.
    same = wanted.kind == net::TeamController::Kind::Computer
               ? prepared.computer && prepared.level == wanted.level
               : !prepared.computer;
  }
  if (!same) return std::unexpected(LockstepError::of_message(kSetupDiffersText));
  return {};
}

std::expected<LockstepCore, LockstepError> start_member_session(PreparedLockstepMatch prepared,
                                                                const net::SessionConfig& config,
                                                                net::PeerId own) {
  return start_session(std::move(prepared), config, net::new_member_state(config, own));
}

std::expected<LockstepCore, LockstepError> start_observer_session(PreparedLockstepMatch prepared,
                                                                  const net::SessionConfig& config,
                                                                  net::PeerId own) {
  return start_session(std::move(prepared), config, net::new_observer_state(config, own));
}

// Copies the host's state as it stands between two ticks. It refuses once the history is
// exhausted, since the ticks could no longer be replayed from the start.
std::expected<net::RecoveryRecord, LockstepError> build_recovery_record(LockstepCore& host) {
  const LockstepRecords& records = host.records;
  if (records.history_exhausted)
    return std::unexpected(LockstepError::of_session(SessionError::of(SessionKind::Exhausted)));
  const net::SessionState& state = records.state;
  net::RecoveryRecord record;
  record.session = state.configuration.session;
  record.configuration_digest = ZK_TRY_WITH(net::config_digest(state.configuration), start_error);
  record.disconnected.assign(state.disconnected.begin(), state.disconnected.end());
  // This is the next tick to play, so the record covers ticks 0 to tick - 1. With tick 10 and
  // delay 2, the pending entries for ticks 10 and 11 were issued at 8 and 9 and are recorded; one
  // for tick 12, issued at 10, is left out.
  record.tick = state.current_tick;
  record.last_control_sequence = state.last_control_sequence;
  record.paused = state.paused;
  record.history = records.history;
  // Only what a commit has announced: entries the host already holds for later ticks are its own
  // business until they are announced, and the record describes announced ticks only.
  for (const auto& [key, entry] : state.pending)
    if (entry.issued_tick < state.current_tick) record.pending.push_back(entry);
  record.checkpoints = records.checkpoints;
  record.snapshot_digest = ZK_TRY(snapshot_digest(host));
  // The chained digest takes the snapshot digest as input, so it must come second.
  record.chained_digest = ZK_TRY_WITH(net::chained_digest(state, record.snapshot_digest), start_error);
  // The rejoining end runs the same check, so a record it would refuse on these grounds already
  // fails here.
  ZK_TRY_WITH(net::check_recovery_record(record, state), start_error);
  return record;
}

std::expected<net::Commit, SessionError> commit_from_record(const net::RecoveryRecord& record,
                                                            const net::SessionConfig& config,
                                                            std::uint64_t tick) {
  // The host has not played this tick yet, so the record cannot tell its commit.
  if (tick >= record.tick) return std::unexpected(SessionError::of(SessionKind::OutOfWindow));
  const std::uint8_t delay = config.input_delay;
  const std::vector<net::PeerId> active = net::active_participants(config);
  net::Commit commit;
  commit.session = config.session;
  commit.tick = tick;
  // The first `delay` ticks apply nothing, because the earliest announced entry is for tick
  // `delay`. The condition also keeps the subtraction in empty_entry from wrapping.
  if (tick >= delay) {
    for (const net::PeerId peer : active) {
      const net::Entry* held = history_entry(record.history, tick, peer);
      commit.applied.push_back(held != nullptr ? *held : empty_entry(config, peer, tick));
    }
  }
  // With delay 2 and record tick 10, the commit of tick 7 announces tick 9, which is in the
  // history, and that of tick 8 announces tick 10, which is still pending. With delay 0 the
  // pending list is never consulted.
  const std::uint64_t announced = tick + delay;
  for (const net::PeerId peer : active) {
    if (announced >= record.tick) {
      const auto it = std::ranges::find_if(
          record.pending, [&](const net::Entry& e) { return e.apply_tick == announced && e.author == peer; });
      // A gap here is an error, unlike one in the history: pending entries are recorded even when
      // empty, so a missing one cannot be read as "no input".
      if (it == record.pending.end()) return std::unexpected(SessionError::waiting_for(peer));
      commit.announced.push_back(*it);
    } else {
      const net::Entry* held = history_entry(record.history, announced, peer);
      commit.announced.push_back(held != nullptr ? *held : empty_entry(config, peer, announced));
    }
  }
  return commit;
}

// An empty optional means that the caller cancelled; a failure is an error inside the optional.
// Both `progress` and `cancel` may be null.
std::optional<std::expected<LockstepCore, LockstepError>> recover_session(
    PreparedLockstepMatch fresh, const net::SessionConfig& config, net::PeerId own,
    const net::RecoveryRecord& record, std::atomic<std::uint64_t>* progress,
    const std::atomic<bool>* cancel) {
  using Answer = std::expected<LockstepCore, LockstepError>;
  const auto failed = [](LockstepError error) {
    return std::optional<Answer>(std::unexpected(std::move(error)));
  };
  const auto session_failed = [&](SessionError error) { return failed(LockstepError::of_session(error)); };

  if (auto checked = check_session_setup(config, fresh.checked); !checked) return failed(checked.error());
  // The record check needs a session state, so a bare one with the configuration and own id stands
  // in until the real state exists. A bad record is thus refused before any tick is replayed.
  net::SessionState probe;
  probe.configuration = config;
  probe.own = own;
  if (auto fits = net::check_recovery_record(record, probe); !fits) return session_failed(fits.error());
  std::expected<net::SessionState, SessionError> state = net::resume_state(config, own);
  if (!state) return session_failed(state.error());
  Answer built = new_lockstep_core(std::move(fresh.match), std::move(fresh.checked), std::move(*state));
  if (!built) return failed(built.error());
  LockstepCore core = std::move(*built);
  core.network_owner = true;

  // The iterator moves only when its tick is reached exactly, so checkpoints must be in ascending
  // order.
  auto checkpoint = record.checkpoints.begin();
  for (std::uint64_t tick = 0; tick < record.tick; ++tick) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return std::nullopt;
    std::expected<net::Commit, SessionError> commit = commit_from_record(record, config, tick);
    if (!commit) return session_failed(commit.error());
    std::expected<AppliedTick, LockstepError> applied =
        apply_commit_for(core, config.host, std::move(*commit), record.tick);
    if (!applied) return failed(applied.error());
    if (checkpoint != record.checkpoints.end() && checkpoint->tick == tick) {
      // Comparing on the way finds a divergence early: with checkpoints at 249 and 499, a lasting
      // difference that begins at tick 300 is reported at 499 instead of after the whole replay.
      if (applied->snapshot_digest != checkpoint->snapshot_digest)
        return failed(LockstepError::of_message(fmt::format(fmt::runtime(kRecoveryDivergedText), tick)));
      ++checkpoint;
    }
    if (progress != nullptr) progress->store(tick + 1, std::memory_order_relaxed);
  }
  if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return std::nullopt;

  // The host computed its chained digest with its control values in place, so they must be
  // restored before the digest is computed here.
  if (auto restored = restore_from_record(core.records.state, record); !restored)
    return session_failed(restored.error());
  std::expected<net::DigestRecord, LockstepError> snapshot = snapshot_digest(core);
  if (!snapshot) return failed(snapshot.error());
  std::expected<net::DigestRecord, SessionError> chained = net::chained_digest(core.records.state, *snapshot);
  if (!chained) return session_failed(chained.error());
  if (*snapshot != record.snapshot_digest || *chained != record.chained_digest)
    return failed(LockstepError::of_message(kRecoveredStateText));
  // Digest tracking begins at the first tick this participant plays live; the replayed ticks are
  // covered by the digests compared above.
  core.records.tracker = net::new_digest_tracker(config, own, record.tick);
  return std::optional<Answer>(std::move(core));
}

std::optional<std::expected<LockstepCore, LockstepError>> recover_session(
    network_start::NetworkMatchStart fresh, const network_lobby::NetworkSetup& setup,
    const net::SessionConfig& config, net::PeerId own, const net::RecoveryRecord& record,
    std::atomic<std::uint64_t>* progress, const std::atomic<bool>* cancel) {
  return recover_session(prepared_lockstep_match(std::move(fresh), setup), config, own, record, progress,
                         cancel);
}

// Every refusal comes before the first assignment, so a refused record leaves the state unchanged.
std::expected<void, SessionError> restore_from_record(net::SessionState& state,
                                                      const net::RecoveryRecord& record) {
  const auto refuse = [](SessionKind kind) { return std::unexpected(SessionError::of(kind)); };
  ZK_TRY(net::check_recovery_record(record, state));
  if (state.phase.kind == net::SessionPhase::Kind::Lobby) return refuse(SessionKind::NotRunning);
  if (state.phase.kind == net::SessionPhase::Kind::Ended) return refuse(SessionKind::Ended);
  if (state.own == state.configuration.host) return refuse(SessionKind::HostOnly);
  if (state.current_tick != record.tick) return refuse(SessionKind::Sequence);
  // Equal sizes keep the index below within the record's list. The loop also relies on that list
  // being in the map's order, which build_recovery_record produces by walking the same map.
  if (state.pending.size() != record.pending.size()) return refuse(SessionKind::Sequence);
  std::size_t i = 0;
  for (const auto& [key, entry] : state.pending)
    if (!(entry == record.pending[i++])) return refuse(SessionKind::Sequence);
  // Replayed commits carry entries only, so these three values can come from nowhere but the
  // record.
  state.last_control_sequence = record.last_control_sequence;
  state.paused = record.paused;
  state.disconnected = net::PeerSet(record.disconnected.begin(), record.disconnected.end());
  return {};
}

}  // namespace zk::network_session
