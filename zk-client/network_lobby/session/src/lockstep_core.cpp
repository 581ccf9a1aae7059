// The lockstep core's tick: the commit checked against the state, its applied inputs given to the
// match one by one (each refusal proven harmless by an unchanged snapshot), one match step, then the
// state's bookkeeping, the digests and the tick record. Every failure that leaves the match in doubt
// ends the session with reason 2 before it is returned.
#include "zk/network_session/lockstep_core.h"

#include "lockstep_rebuild.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/engine/match_engine.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_start/network_match_start.h"
#include "zk/replay/network_snapshot.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/replay/shared_replay.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/match_step.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_session {
namespace {

using net::SessionError;
using SessionKind = SessionError::Kind;

// Serves as the converter for ZK_TRY_WITH, so that an error of the net layer leaves a function
// here as a LockstepError with its kind intact.
LockstepError as_lockstep(SessionError error) {
  return LockstepError::of_session(error);
}

std::unexpected<LockstepError> lockstep_fail(SessionKind kind) {
  return std::unexpected(LockstepError::of_session(SessionError::of(kind)));
}

std::unexpected<LockstepError> lockstep_message(std::string_view text) {
  return std::unexpected(LockstepError::of_message(text));
}

// Kinds whose inputs are ordered by the runtime's input ordinal.
bool takes_ordinal(std::uint8_t kind) {
  // Other kinds reach the match with an empty ordinal. The set takes part in the command built
  // from a commit, so machines in one session have to agree on it.
  return kind == 0 || kind == 1 || kind == 2 || kind == 19 || kind == 22;
}

// One peer action as a recorded input, or the refusal's text.
std::expected<replay::RecordedInput, std::string> decode_action(const net::ActionBytes& action) {
  // The decoder has a further outcome besides an input and a text; it falls through to the general
  // refusal at the end.
  replay::PeerInputOutcome decoded = replay::decode_peer_input_record(action.view());
  if (auto* input = std::get_if<replay::RecordedInput>(&decoded)) return *input;
  if (auto* text = std::get_if<std::string>(&decoded)) return std::unexpected(std::move(*text));
  return std::unexpected(std::string(network_start::kLocalCommandRefusalText));
}

// Decodes for the check alone and drops the result. It runs before an entry is passed to the
// session state, so an action that no machine could decode does not get into a commit from here.
std::expected<void, LockstepError> check_entry_actions(const net::Entry& entry) {
  for (const net::ActionBytes& action : entry.body.actions) {
    if (auto decoded = decode_action(action); !decoded) return lockstep_message(decoded.error());
  }
  return {};
}

bool is_host(const net::SessionState& state) {
  return state.own == state.configuration.host;
}

// The running network match of a start record.
class StartedMatch final : public LockstepMatch {
 public:
  // The match owns its start record, and with it the runtime that the methods below read and
  // change.
  explicit StartedMatch(network_start::NetworkMatchStart start) : start_(std::move(start)) {}

  [[nodiscard]] std::uint64_t engine_tick() const override { return runtime::engine_next_tick(engine()); }

  [[nodiscard]] std::optional<net::ActorRef> current_actor() const override {
    const sim::TurnRecord& turn = engine().turn;
    // Only the lowest bit of owner_present counts. A team outside 1 to 6 or a member outside 1 to
    // 8 is taken as no actor at all, which also keeps the subtraction below from wrapping at 0.
    if ((turn.owner_present & 1) == 0 || turn.owner_team < 1 || turn.owner_team > 6 ||
        turn.owner_member < 1 || turn.owner_member > 8) {
      return std::nullopt;
    }
    // The team stays counted from 1 while the member becomes counted from 0: team 2, member 8
    // gives 2 and 7. The turn count tells two turns of the same actor apart, so a late input for
    // the earlier turn does not match.
    return net::ActorRef{turn.owner_team, static_cast<std::uint8_t>(turn.owner_member - 1),
                         static_cast<std::int64_t>(turn.turns_started)};
  }

  [[nodiscard]] std::array<std::uint32_t, 3> random_words() const override {
    const sim::EngineRandomSet& random = engine().trailer.random;
    // The order is fixed because the words go into the tick records, which are compared as a
    // whole.
    return {random.play.state, random.effects.state, random.setup.state};
  }

  [[nodiscard]] std::uint8_t outcome() const override {
    // The winner flag is read only once the result is settled; then 0 means no winner and 1 means
    // there is one.
    if (runtime::engine_result_open(engine())) return kOutcomePlaying;
    return engine().turn.no_winner != 0 ? 0 : 1;
  }

  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> snapshot_bytes() override {
    return replay::capture_runtime_snapshot(start_.runtime->state(), start_.configuration);
  }

  [[nodiscard]] std::expected<void, std::string> snapshot_bytes_into(
      std::vector<std::uint8_t>& bytes) override {
    return replay::capture_runtime_snapshot_into(start_.runtime->state(), start_.configuration, bytes);
  }

  // The digest of every tick is taken of bytes projected into one kept buffer.
  [[nodiscard]] std::expected<base::Digest, std::string> snapshot_sha256() override {
    // The buffer is separate from the core's input_snapshot, so taking a digest cannot overwrite
    // the snapshot that a refused input is compared with.
    if (auto captured = snapshot_bytes_into(digested_); !captured)
      return std::unexpected(std::move(captured).error());
    return base::sha256(digested_);
  }

  [[nodiscard]] std::optional<std::uint64_t> input_ordinal() const override {
    return start_.runtime->state().input_ordinal;
  }

  [[nodiscard]] std::expected<void, std::string> apply_input(const replay::RecordedInput& input,
                                                             std::optional<std::uint64_t> ordinal) override {
    const runtime::MatchRuntimeState& state = start_.runtime->state();
    // Tick, receipt and epoch are read from the runtime anew for each input, so a second input of
    // the same tick sees what the first one changed.
    const replay::ReplayCommand command{ordinal, runtime::engine_next_tick(*state.engine), state.next_receipt,
                                        state.epoch, input};
    std::expected<void, base::TextError> applied = replay::apply_recorded_input(*start_.runtime, command);
    if (!applied) return std::unexpected(std::move(applied).error().message());
    return {};
  }

  [[nodiscard]] std::expected<bool, std::string> run_step() override {
    runtime::MatchRuntimeState& state = start_.runtime->state();
    // The tick is read before the step because success alone does not prove that the match
    // advanced. False means the step ran without an error but the tick stood still, which the
    // caller treats as a failure.
    const std::uint64_t before = runtime::engine_next_tick(*state.engine);
    std::expected<void, base::TextError> stepped = runtime::run_match_step(state);
    if (!stepped) return std::unexpected(std::move(stepped).error().message());
    return runtime::engine_next_tick(*state.engine) != before;
  }

  // The record stays owned by this match, so the pointer is good only as long as the match lives.
  [[nodiscard]] network_start::NetworkMatchStart* network_start() noexcept override { return &start_; }

 private:
  [[nodiscard]] const engine::MatchEngine& engine() const { return *start_.runtime->state().engine; }

  network_start::NetworkMatchStart start_;
  std::vector<std::uint8_t> digested_;  // the bytes of the last digested snapshot
};

}  // namespace

// Default for matches that can only return a new vector. On failure the caller's bytes are left
// untouched.
std::expected<void, std::string> LockstepMatch::snapshot_bytes_into(std::vector<std::uint8_t>& bytes) {
  std::expected<std::vector<std::uint8_t>, std::string> taken = snapshot_bytes();
  if (!taken) return std::unexpected(std::move(taken).error());
  bytes = std::move(*taken);
  return {};
}

// Default that hashes a fresh snapshot. An override has to hash the same bytes, since the digests
// are compared between machines.
std::expected<base::Digest, std::string> LockstepMatch::snapshot_sha256() {
  std::expected<std::vector<std::uint8_t>, std::string> bytes = snapshot_bytes();
  if (!bytes) return std::unexpected(std::move(bytes).error());
  return base::sha256(*bytes);
}

std::unique_ptr<LockstepMatch> network_lockstep_match(network_start::NetworkMatchStart start) {
  return std::make_unique<StartedMatch>(std::move(start));
}

CheckedSetupValues checked_setup_values(const network_start::NetworkMatchStart& start,
                                        const network_lobby::NetworkSetup& setup) {
  CheckedSetupValues checked;
  // A difference in any of these five parts gives another rules identity, so a change to the
  // snapshot layout alone already tells two builds apart.
  checked.rules = net::RulesIdentity{net::kProtocolVersion, net::kRulesRevision, kAiPolicyRevision,
                                     kSnapshotVersion, start.rules_digest};
  // The game data both machines must hold: the landscape's digest, then the sprite archive's.
  std::array<std::uint8_t, 64> files{};
  // The hash covers the two digests, not the files: bytes 0 to 31 hold the landscape's, bytes 32
  // to 63 the archive's. Swapping them would give another asset identity for the same files.
  std::ranges::copy(setup.landscape_digest, files.begin());
  std::ranges::copy(setup.sprite_archive_digest, files.begin() + 32);
  const base::Digest value = base::sha256(files);
  checked.assets = {net::asset_identity(1, value)};
  checked.initial_state_digest = net::digest_record(start.initial_digest);
  // An absent controller is entered with level 0 whatever its record holds, so that a leftover
  // level cannot make equal setups look different.
  for (const replay::TeamController& controller : start.controllers)
    checked.controllers.push_back(
        ControllerKind{controller.present, controller.present ? controller.level : std::uint8_t{0}});
  checked.team_positions = start.setup_positions;
  checked.seed = start.runtime->state().engine->seed;
  return checked;
}

// Maps a controller index to its setup position. With three controllers and positions {2, 0, 1},
// index 0 gives 2. An empty list means that each index is its own position.
std::optional<std::size_t> CheckedSetupValues::setup_position(std::size_t index) const {
  if (index >= controllers.size()) return std::nullopt;
  if (team_positions.empty()) return index;
  if (team_positions.size() != controllers.size()) return std::nullopt;
  // Positions that name one team twice cover the controllers nowhere.
  std::vector<bool> seen(controllers.size(), false);
  // The whole list is checked even when the asked index is fine. Equal lengths, no value out of
  // range and none twice together make it a permutation; {2, 2, 1} is refused for every index. The
  // range test has to come before seen is indexed.
  for (const std::uint8_t position : team_positions) {
    if (position >= controllers.size() || seen[position]) return std::nullopt;
    seen[position] = true;
  }
  return team_positions[index];
}

std::string LockstepError::message() const {
  return kind == Kind::Session ? session.message() : text;
}

// The match must not be null, since the functions below use it without asking. The configuration
// and the own id are checked before anything is moved into the core.
std::expected<LockstepCore, LockstepError> new_lockstep_core(std::unique_ptr<LockstepMatch> match,
                                                             CheckedSetupValues checked,
                                                             net::SessionState state) {
  ZK_TRY_WITH(net::check_configuration(state.configuration), as_lockstep);
  // Id 0 stands for no peer, so a state without an own id cannot form a core.
  if (state.own.value == 0) return lockstep_fail(SessionKind::UnauthenticatedPeer);
  LockstepCore core;
  core.match = std::move(match);
  core.checked = std::move(checked);
  // The tracker reads the configuration and the own id from state, so it has to be made before
  // state is moved away on the next line.
  core.records.tracker = net::new_digest_tracker(state.configuration, state.own);
  core.records.state = std::move(state);
  return core;
}

// Hashes the match as it stands now. This is the plain snapshot digest; the chained one is derived
// from it together with the session state.
std::expected<net::DigestRecord, LockstepError> snapshot_digest(LockstepCore& core) {
  std::expected<base::Digest, std::string> digest = core.match->snapshot_sha256();
  if (!digest) return lockstep_message(digest.error());
  return net::digest_record(*digest);
}

// The way for live play: without a rebuild end, digests are computed for each tick and the tracker
// is fed.
std::expected<AppliedTick, LockstepError> apply_commit_to_match(LockstepCore& core, net::PeerId sender,
                                                                net::Commit commit) {
  return apply_commit_for(core, sender, std::move(commit), std::nullopt);
}

// Plays one tick from a commit in fixed stages: check, decode, apply inputs, step, bookkeeping. An
// error in the first two leaves the match untouched. Later ones can leave it changed, which is why
// they may end the session. With rebuild_end set, the tick is replayed for a rebuild and most
// digests are skipped.
std::expected<AppliedTick, LockstepError> apply_commit_for(LockstepCore& core, net::PeerId sender,
                                                           net::Commit commit,
                                                           std::optional<std::uint64_t> rebuild_end) {
  LockstepRecords& records = core.records;
  net::SessionState& state = records.state;
  // Once a member has been found to differ from the host, no further commit is taken; a rebuilt
  // core has to replace this one.
  if (records.desynchronized) return lockstep_fail(SessionKind::Desynchronized);
  // The commit is taken by value because it is completed here in place. The check and everything
  // after it work on the expanded form.
  net::expand_commit(state, commit);
  ZK_TRY_WITH(net::check_commit(state, sender, commit), as_lockstep);
  LockstepMatch& match = *core.match;
  // The session state and the match count ticks separately. If they disagree, neither can be
  // trusted to place this commit, so the session ends even though nothing was applied.
  if (match.engine_tick() != commit.tick) {
    net::finish_session(state, net::kEndLockstepFailed);
    return lockstep_message(kTickDisagreesText);
  }
  for (const net::Entry& entry : commit.announced) ZK_TRY(check_entry_actions(entry));
  // All actions are decoded before the first is applied. Otherwise a bad action in the last entry
  // would be found when the earlier entries had already changed the match. The lists run parallel
  // to commit.applied.
  std::vector<std::vector<replay::RecordedInput>> inputs;
  inputs.reserve(commit.applied.size());
  for (const net::Entry& entry : commit.applied) {
    std::vector<replay::RecordedInput>& list = inputs.emplace_back();
    for (const net::ActionBytes& action : entry.body.actions) {
      std::expected<replay::RecordedInput, std::string> decoded = decode_action(action);
      if (!decoded) return lockstep_message(decoded.error());
      list.push_back(*decoded);
    }
  }

  AppliedTick result;
  result.tick = commit.tick;
  bool attempted = false;  // an input was given to the match
  for (std::size_t e = 0; e < commit.applied.size(); ++e) {
    const net::Entry& entry = commit.applied[e];
    for (std::size_t i = 0; i < inputs[e].size(); ++i) {
      const replay::RecordedInput& input = inputs[e][i];
      // The index counts within its entry, so an outcome is identified by author and index
      // together.
      InputOutcome outcome{i, entry.author, InputOutcome::Kind::Applied, {}};
      // An entry for another turn than the match's current one is not applied.
      if (match.current_actor() != entry.body.actor) {
        // The actor is asked again for each input, not once per entry, because an applied input
        // can end the turn. The rest of that entry is then reported as not applied; it is neither
        // refused nor an error.
        outcome.kind = InputOutcome::Kind::NotApplied;
        result.inputs.push_back(std::move(outcome));
        continue;
      }
      // Once an input of this tick went in, a snapshot that fails leaves the match in doubt.
      std::vector<std::uint8_t>& before = core.input_snapshot;
      // Taken even when the input will be refused without reaching the match, because the
      // comparison below needs it for every refusal.
      if (std::expected<void, std::string> taken = match.snapshot_bytes_into(before); !taken) {
        // If this is the tick's first attempt, the match is still as it was before the commit, so
        // the error is returned and the session stays open.
        if (attempted) net::finish_session(state, net::kEndLockstepFailed);
        return lockstep_message(taken.error());
      }
      std::optional<std::string> refusal;
      std::optional<std::uint64_t> ordinal;
      // Without the network owner role inputs are refused, but the tick still steps and the commit
      // still counts.
      if (!core.network_owner) {
        refusal = std::string(kNotOwnerText);
      } else if (takes_ordinal(input.kind)) {
        const std::optional<std::uint64_t> last = match.input_ordinal();
        // At the highest value the next ordinal would wrap to 0 and break the order, so the input
        // is refused instead. Otherwise a last ordinal of 41 gives 42, and none so far gives 1.
        if (last && *last == std::numeric_limits<std::uint64_t>::max()) {
          refusal = std::string(kInputOrderExhaustedText);
        } else {
          ordinal = last ? *last + 1 : 1;
        }
      }
      // Set before the call, since an input that fails may already have touched the match.
      attempted = true;
      if (!refusal) {
        if (std::expected<void, std::string> applied = match.apply_input(input, ordinal); !applied)
          refusal = std::move(applied).error();
      }
      if (refusal) {
        // Held in a vector of its own because the snapshot from before the input still occupies
        // the core's buffer.
        std::expected<std::vector<std::uint8_t>, std::string> after = match.snapshot_bytes();
        if (!after) {
          net::finish_session(state, net::kEndLockstepFailed);
          return lockstep_message(after.error());
        }
        // A refusal is tolerated only if it left no trace: equal bytes mean the tick can go on
        // with the next input. Any difference means the match is half changed and cannot be
        // brought back, so the session ends.
        if (*after != before) {
          net::finish_session(state, net::kEndLockstepFailed);
          return lockstep_message(kRejectedChangedStateText);
        }
        outcome.kind = InputOutcome::Kind::Refused;
        outcome.refusal = std::move(*refusal);
      }
      result.inputs.push_back(std::move(outcome));
    }
  }

  // One step per commit, also when no entry carries an action; empty commits are what moves time
  // on.
  std::expected<bool, std::string> stepped = match.run_step();
  if (!stepped) {
    net::finish_session(state, net::kEndLockstepFailed);
    return lockstep_message(stepped.error());
  }
  if (!*stepped) {
    net::finish_session(state, net::kEndLockstepFailed);
    return lockstep_message(kStepDidNotRunText);
  }
  // The state advances only after the match has stepped, so a failure above leaves the session's
  // tick where it was.
  ZK_TRY_WITH(net::apply_commit(state, sender, commit), as_lockstep);
  // Asked after the bookkeeping so that the deciding tick is part of the session. The code goes on
  // to record its digests, as for any other tick.
  if (match.outcome() != kOutcomePlaying) {
    net::finish_session(state, net::kEndMatchOver);
    result.match_over = true;
  }
  if (!rebuild_end) {
    result.snapshot_digest = ZK_TRY(snapshot_digest(core));
    // Depends on the state as apply_commit left it, so it cannot be moved above that call.
    result.chained_digest = ZK_TRY_WITH(net::chained_digest(state, result.snapshot_digest), as_lockstep);
    result.report = ZK_TRY(record_tick(core, commit, result.snapshot_digest, result.chained_digest));
    return result;
  }
  // A rebuild keeps what a core that played would hold at its end: the tick records of the last
  // 512 ticks and the checkpoints. The digests of the ticks before are never looked at again, and
  // the tracker is replaced once the rebuild is done.
  const bool kept = commit.tick + kTickRecordRing >= *rebuild_end;
  // A checkpoint outside the kept range needs its snapshot digest too, because keep_tick stores
  // it. For the remaining ticks both digests stay at their defaults, and the ring drops those
  // records before the rebuild ends.
  if (kept || net::is_checkpoint_tick(commit.tick)) result.snapshot_digest = ZK_TRY(snapshot_digest(core));
  if (kept)
    result.chained_digest = ZK_TRY_WITH(net::chained_digest(state, result.snapshot_digest), as_lockstep);
  // Calls keep_tick and not record_tick, so a replayed tick feeds no digest to the tracker and
  // yields no report.
  keep_tick(core, commit, result.snapshot_digest, result.chained_digest);
  return result;
}

void keep_tick(LockstepCore& core, const net::Commit& commit, const net::DigestRecord& snapshot,
               const net::DigestRecord& chained) {
  LockstepRecords& records = core.records;
  // The ring takes a record for every tick, also for one without actions, and sheds the oldest
  // beyond its size.
  records.tick_records.push_back(
      net::TickRecord{commit.applied, commit.tick, chained, snapshot, core.match->random_words()});
  while (records.tick_records.size() > kTickRecordRing) records.tick_records.pop_front();

  // Only entries with actions count towards the history; empty ones are left out there and still
  // appear in the tick record.
  const std::size_t acting = static_cast<std::size_t>(
      std::ranges::count_if(commit.applied, [](const net::Entry& e) { return !e.body.actions.empty(); }));
  // The history is useful only when complete, so it is given up as a whole. If one place is free
  // and two acting entries come, neither is added and the earlier ones go too. The flag is never
  // cleared here, so no later tick starts a partial history.
  if (!records.history_exhausted &&
      (commit.tick >= net::kMaxRecordTick || records.history.size() + acting > net::kMaxHistoryEntries)) {
    records.history.clear();
    // clear keeps the capacity, so the memory is asked back separately.
    records.history.shrink_to_fit();
    records.checkpoints.clear();
    records.checkpoints.shrink_to_fit();
    records.history_exhausted = true;
  }
  if (!records.history_exhausted) {
    for (const net::Entry& entry : commit.applied)
      if (!entry.body.actions.empty()) records.history.push_back(entry);
    if (net::is_checkpoint_tick(commit.tick))
      records.checkpoints.push_back(net::Checkpoint{commit.tick, snapshot});
  }
}

std::expected<std::optional<net::DigestReport>, LockstepError> record_tick(LockstepCore& core,
                                                                           const net::Commit& commit,
                                                                           const net::DigestRecord& snapshot,
                                                                           const net::DigestRecord& chained) {
  // The record is stored before the tracker is asked, so the tick is already there if a divergence
  // capture is built from the result.
  keep_tick(core, commit, snapshot, chained);
  LockstepRecords& records = core.records;
  std::optional<net::DigestReport> report =
      ZK_TRY_WITH(net::record_local_digest(records.tracker, commit.tick, chained), as_lockstep);
  // The tracker may learn of a difference here or in receive_digest_report, depending on whether
  // the own digest or the host's report comes last, so both places test for it. The host has no
  // one to measure itself against and is never marked.
  if (!is_host(records.state) && !records.desynchronized) {
    if (auto mismatch = net::recorded_mismatch(records.tracker, records.state.configuration.host)) {
      records.desynchronized = true;
      records.host_mismatch = mismatch;
    }
  }
  return report;
}

// Returns a mismatch with whichever peer sent the report. Only a member's difference from the host
// marks the core itself; on the host a mismatch speaks about the sender, and the host's core plays
// on.
std::expected<std::optional<net::DigestMismatch>, LockstepError> receive_digest_report(
    LockstepCore& core, net::PeerId sender, const net::DigestReport& report) {
  LockstepRecords& records = core.records;
  std::optional<net::DigestMismatch> mismatch =
      ZK_TRY_WITH(net::receive_digest_report(records.tracker, sender, report), as_lockstep);
  if (!is_host(records.state) && !records.desynchronized) {
    if (auto host = net::recorded_mismatch(records.tracker, records.state.configuration.host)) {
      // The guard above lets this happen once, so host_mismatch keeps the first difference found.
      records.desynchronized = true;
      records.host_mismatch = host;
    }
  }
  return mismatch;
}

// Made by a peer to show where its match stands. verify_state_digest compares the session, author,
// tick and digest with the host's own.
std::expected<net::StateDigest, LockstepError> make_state_digest(LockstepCore& core) {
  const net::SessionState& state = core.records.state;
  const net::DigestRecord snapshot = ZK_TRY(snapshot_digest(core));
  const net::DigestRecord chained = ZK_TRY_WITH(net::chained_digest(state, snapshot), as_lockstep);
  return net::StateDigest{state.configuration.session, state.own, state.current_tick, chained};
}

std::expected<void, LockstepError> verify_state_digest(LockstepCore& core, net::PeerId sender,
                                                       const net::StateDigest& message) {
  net::SessionState& state = core.records.state;
  // The host's state is the measure, so no other peer may judge a digest.
  if (!is_host(state)) return lockstep_fail(SessionKind::HostOnly);
  if (message.session.identity != state.configuration.session.identity)
    return lockstep_fail(SessionKind::SessionMismatch);
  if (message.session.revision != state.configuration.session.revision)
    return lockstep_fail(SessionKind::RevisionMismatch);
  // The author has to be the peer that sent the message, and one still listed as disconnected; a
  // peer that is playing has nothing to prove here.
  if (message.author != sender || !state.disconnected.contains(sender))
    return lockstep_fail(SessionKind::UnauthenticatedPeer);
  // The digest is compared with the match as it stands now, so both sides must be at the same
  // tick. A host that had moved on could not check an older one.
  if (message.tick != state.current_tick) return lockstep_fail(SessionKind::Sequence);
  const net::DigestRecord snapshot = ZK_TRY(snapshot_digest(core));
  const net::DigestRecord chained = ZK_TRY_WITH(net::chained_digest(state, snapshot), as_lockstep);
  // The error concerns the sender alone: the host's own desynchronized flag is not touched.
  if (chained != message.digest) return lockstep_fail(SessionKind::Desynchronized);
  // Done only after the digests agreed. Tracking starts afresh at the current tick, so differences
  // from before the rebuild are not held against the peer again.
  net::reset_peer_tracking(core.records.tracker, sender, state.current_tick);
  return {};
}

// The actions are decoded before the state accepts the entry, so a refused entry leaves the state
// unchanged.
std::expected<std::uint64_t, LockstepError> relay_participant_entry(LockstepCore& core, net::PeerId sender,
                                                                    const net::Entry& entry) {
  ZK_TRY(check_entry_actions(entry));
  return ZK_TRY_WITH(net::accept_relayed_entry(core.records.state, sender, entry), as_lockstep);
}

// For entries placed on the host directly, its own or those of a team it plays. The count is
// checked first, so an oversized entry is refused without decoding its actions.
std::expected<void, LockstepError> insert_checked_entry(LockstepCore& core, net::PeerId participant,
                                                        const net::Entry& entry) {
  if (entry.body.actions.size() > net::kMaxEntryActions) return lockstep_fail(SessionKind::Bounds);
  ZK_TRY(check_entry_actions(entry));
  ZK_TRY_WITH(net::insert_host_entry(core.records.state, participant, entry), as_lockstep);
  return {};
}

std::expected<net::Ready, LockstepError> make_session_ready(const LockstepCore& core) {
  const net::SessionState& state = core.records.state;
  // A Ready belongs to the time before the start; once the phase has left the lobby there is
  // nothing left to confirm.
  if (state.phase.kind != net::SessionPhase::Kind::Lobby) return lockstep_fail(SessionKind::AlreadyStarted);
  return ZK_TRY_WITH(net::make_ready(state, core.checked.prepared()), as_lockstep);
}

// Collects what is needed to study a difference, seen from this machine: the writer's digest is
// the local one, the participant's the one it reported. The core is only read.
std::expected<net::DivergenceCapture, LockstepError> build_divergence_capture(
    const LockstepCore& core, const net::DigestMismatch& mismatch) {
  const net::SessionState& state = core.records.state;
  net::DivergenceCapture capture;
  capture.session = state.configuration.session;
  capture.configuration_digest = ZK_TRY_WITH(net::config_digest(state.configuration), as_lockstep);
  capture.rules = state.configuration.rules;
  capture.writer = state.own;
  capture.participant = mismatch.participant;
  capture.tick = mismatch.tick;
  capture.writer_digest = mismatch.local;
  capture.participant_digest = mismatch.participant_digest;
  // A peer the tracker does not know leaves last_match at its default.
  if (const auto peer = core.records.tracker.peers.find(mismatch.participant.value);
      peer != core.records.tracker.peers.end()) {
    capture.last_match = peer->second.last_match;
  }
  // Up to 16 ticks ending at the mismatch: tick 20 gives 5 to 20, tick 10 gives 0 to 10. The test
  // keeps the unsigned subtraction from wrapping. Ticks that the ring has already dropped are
  // simply absent.
  const std::uint64_t first = mismatch.tick >= 15 ? mismatch.tick - 15 : 0;
  for (const net::TickRecord& record : core.records.tick_records)
    if (record.tick >= first && record.tick <= mismatch.tick) capture.tick_records.push_back(record);
  return capture;
}

}  // namespace zk::network_session
