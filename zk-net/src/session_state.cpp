// The lockstep rules over the session state: each operation tests in a fixed order and answers the
// first failure, and only changes the state once every test has passed.
#include "zk/net/session_state.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/base/checked.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"

namespace zk::net {
namespace {

using Kind = SessionError::Kind;
// The largest tick value is refused as a tick to apply, because each entry also carries its apply
// tick plus one, and that sum would wrap to 0. The control sequence uses the same value as its
// end.
constexpr std::uint64_t kStateLastTick = std::numeric_limits<std::uint64_t>::max();

std::unexpected<SessionError> state_fail(Kind kind) {
  return std::unexpected(SessionError::of(kind));
}

// Turns a plain condition into a result, so ZK_TRY can leave the calling function at the first
// failed test. The order of the calls therefore decides which error a caller sees when several
// rules are broken at once.
std::expected<void, SessionError> state_require(bool condition, Kind kind) {
  if (!condition) return state_fail(kind);
  return {};
}

bool contains(const std::vector<PeerId>& list, PeerId peer) {
  return std::ranges::find(list, peer) != list.end();
}

bool is_participant(const SessionConfig& config, PeerId peer) {
  return contains(config.participants, peer);
}

// A participant is active when at least one controller is a Player controller with its id.
// Participants without one still have to be ready before the start, but commits neither wait for
// their entries nor carry them.
bool is_active(const SessionConfig& config, PeerId peer) {
  return std::ranges::any_of(config.controllers, [&](const TeamController& c) {
    return c.kind == TeamController::Kind::Player && c.player == peer;
  });
}

bool is_host(const SessionState& state) {
  return state.own == state.configuration.host;
}

// Lobby is `NotRunning`, an ended session `Ended`.
std::expected<void, SessionError> require_running(const SessionState& state) {
  switch (state.phase.kind) {
    case SessionPhase::Kind::Lobby:
      return state_fail(Kind::NotRunning);
    case SessionPhase::Kind::Ended:
      return state_fail(Kind::Ended);
    default:
      return {};
  }
}

// Overflow is answered as Exhausted rather than wrapped, since a wrapped tick would look like one
// far in the past.
std::expected<std::uint64_t, SessionError> add_ticks(std::uint64_t a, std::uint64_t b) {
  const std::optional<std::uint64_t> sum = base::checked_add(a, b);
  if (!sum) return state_fail(Kind::Exhausted);
  return *sum;
}

// Identity is compared before revision, so RevisionMismatch tells the caller that the session is
// the right one and just the revision differs.
std::expected<void, SessionError> check_session(const SessionState& state, const SessionRef& session) {
  ZK_TRY(state_require(session.identity == state.configuration.session.identity, Kind::SessionMismatch));
  return state_require(session.revision == state.configuration.session.revision, Kind::RevisionMismatch);
}

// The key is apply tick plus author, so the pending table holds at most one entry per author and
// tick.
EntryKey key_of(const Entry& entry) {
  return EntryKey{entry.apply_tick, entry.author.value};
}

// The pointer leads into the pending table. It is null when nothing is held and must not be used
// after that entry is erased.
const Entry* find_entry(const SessionState& state, std::uint64_t tick, PeerId author) {
  const auto it = state.pending.find(EntryKey{tick, author.value});
  return it == state.pending.end() ? nullptr : &it->second;
}

// The configuration is checked before it is copied into the state. Later operations index its
// lists and add its delay without checking it as a whole again.
std::expected<SessionState, SessionError> base_state(const SessionConfig& config, PeerId own) {
  ZK_TRY(check_configuration(config));
  SessionState state;
  state.configuration = config;
  state.own = own;
  return state;
}

}  // namespace

// The result keeps the order of the configuration's participant list. make_commit fills its lists
// in this order and check_commit compares them position by position, so a different order here
// would make commits fail with Sequence.
std::vector<PeerId> active_participants(const SessionConfig& config) {
  std::vector<PeerId> out;
  for (const PeerId peer : config.participants)
    if (is_active(config, peer)) out.push_back(peer);
  return out;
}

// The digest is taken over the encoded form of the configuration, so two peers agree exactly when
// their encodings match. The Ready and Start exchange relies on this.
std::expected<DigestRecord, SessionError> config_digest(const SessionConfig& config) {
  ZK_TRY(check_configuration(config));
  const std::vector<std::uint8_t> frame = ZK_TRY(encode_session_frame(SessionMessage{config}));
  // The frame header is skipped, so just the encoded message behind it enters the hash.
  return digest_record(base::sha256(std::span(frame).subspan(kFrameHeaderBytes)));
}

// Phase and ready set stay at the defaults of SessionState. Membership is tested after the
// configuration, so a broken configuration is reported first.
std::expected<SessionState, SessionError> new_member_state(const SessionConfig& config, PeerId own) {
  SessionState state = ZK_TRY(base_state(config, own));
  ZK_TRY(state_require(is_participant(config, own), Kind::UnauthenticatedPeer));
  return state;
}

// An observer must have a non-zero id that is not in the participant list. It takes no part in the
// Ready and Start exchange, so the state begins as Running with all participants marked ready.
std::expected<SessionState, SessionError> new_observer_state(const SessionConfig& config, PeerId own) {
  SessionState state = ZK_TRY(base_state(config, own));
  ZK_TRY(state_require(own.value != 0 && !is_participant(config, own), Kind::UnauthenticatedPeer));
  state.ready.insert(config.participants.begin(), config.participants.end());
  state.phase.kind = SessionPhase::Kind::Running;
  return state;
}

// Rebuilds the state of a peer that joins a session already under way. An id outside the
// participant list becomes an observer, and the host is refused with HostOnly. The current tick is
// not set here, so it keeps the default of SessionState.
std::expected<SessionState, SessionError> resume_state(const SessionConfig& config, PeerId own) {
  if (!is_participant(config, own)) return new_observer_state(config, own);
  SessionState state = ZK_TRY(new_member_state(config, own));
  ZK_TRY(state_require(own != config.host, Kind::HostOnly));
  state.ready.insert(config.participants.begin(), config.participants.end());
  state.phase.kind = SessionPhase::Kind::Running;
  return state;
}

bool is_observer(const SessionState& state) {
  return !is_participant(state.configuration, state.own);
}

bool is_host_driven(const SessionState& state, PeerId participant) {
  return state.host_driven.contains(participant);
}

// The rules an entry must meet whatever the current tick is: session, author, ticks, sizes, then
// actor. Whether the tick is still open is left to the callers, which is why entries already
// pending can pass through here again when they are applied.
std::expected<void, SessionError> check_session_entry(const Entry& entry, const SessionState& state) {
  const SessionConfig& config = state.configuration;
  ZK_TRY(check_session(state, SessionRef{entry.identity, entry.revision}));
  ZK_TRY(state_require(is_active(config, entry.author), Kind::UnauthenticatedPeer));
  const std::optional<std::uint64_t> apply =
      base::checked_add<std::uint64_t>(entry.issued_tick, config.input_delay);
  // The three ticks must agree with the delay. With a delay of 3, an entry issued at 10 must apply
  // at 13 and name 14 as next. An overflowing sum leaves apply empty and fails here too.
  ZK_TRY(state_require(apply && *apply == entry.apply_tick && entry.apply_tick != kStateLastTick &&
                           entry.next_tick == entry.apply_tick + 1,
                       Kind::Sequence));
  ZK_TRY(state_require(entry.body.actions.size() <= kMaxEntryActions, Kind::Bounds));
  for (const ActionBytes& action : entry.body.actions)
    ZK_TRY(state_require(action.size >= 1 && action.size <= kMaxActionBytes, Kind::Bounds));
  // Actor and actions go together: without an actor the entry must be empty, and with one it must
  // hold at least one action.
  if (!entry.body.actor) return state_require(entry.body.actions.empty(), Kind::OutOfTurn);
  const ActorRef& actor = *entry.body.actor;
  // Teams count from 1, so team 1 is controllers[0]. The range tests stand before the index and
  // stop the evaluation for team 0 or a team past the end. The team must also belong to the
  // author, and a member of 7 passes while 8 does not.
  const bool plays = !entry.body.actions.empty() && actor.team >= 1 &&
                     actor.team <= config.controllers.size() &&
                     config.controllers[actor.team - 1].kind == TeamController::Kind::Player &&
                     config.controllers[actor.team - 1].player == entry.author && actor.member < 8;
  return state_require(plays, Kind::OutOfTurn);
}

std::expected<void, SessionError> check_prepared_match(const SessionConfig& config,
                                                       const PreparedMatchValues& prepared) {
  ZK_TRY(check_configuration(config));
  ZK_TRY(state_require(prepared.rules == config.rules, Kind::RulesMismatch));
  ZK_TRY(state_require(prepared.assets == config.assets, Kind::AssetsMismatch));
  return state_require(prepared.initial_state_digest == config.initial_state_digest,
                       Kind::InitialStateMismatch);
}

// Works backwards from the tick to apply and fills in session, issue tick and next tick itself.
// The result passes the same check as a received entry. Nothing is stored; the caller decides what
// happens to the entry.
std::expected<Entry, SessionError> make_entry(const SessionState& state, PeerId author,
                                              std::uint64_t apply_tick, EntryBody body) {
  ZK_TRY(require_running(state));
  const std::uint8_t delay = state.configuration.input_delay;
  // Guards the subtraction below: with a delay of 3, apply tick 2 would give an issue tick that
  // wraps around.
  ZK_TRY(state_require(apply_tick >= delay, Kind::Sequence));
  ZK_TRY(state_require(apply_tick != kStateLastTick, Kind::Exhausted));
  Entry entry;
  entry.body = std::move(body);
  entry.identity = state.configuration.session.identity;
  entry.revision = state.configuration.session.revision;
  entry.issued_tick = apply_tick - delay;
  entry.apply_tick = apply_tick;
  entry.next_tick = apply_tick + 1;
  entry.author = author;
  ZK_TRY(check_session_entry(entry, state));
  return entry;
}

// Builds an entry for the own peer at a tick the caller picks, without putting it into the pending
// table.
std::expected<Entry, SessionError> submit_local_entry(const SessionState& state, std::uint64_t apply_tick,
                                                      EntryBody body) {
  ZK_TRY(require_running(state));
  // The earliest tick still open. At current tick 100 with a delay of 3 that is 103, because the
  // commits for earlier ticks have already announced 100 to 102.
  const std::uint64_t first = ZK_TRY(add_ticks(state.current_tick, state.configuration.input_delay));
  const std::optional<std::uint64_t> last = base::checked_add(state.current_tick, kEntryWindowTicks);
  // When current tick plus window overflows, last is empty and there is no upper limit to test,
  // since no tick value can lie beyond it.
  ZK_TRY(state_require(apply_tick >= first && (!last || apply_tick <= *last), Kind::OutOfWindow));
  return make_entry(state, state.own, apply_tick, std::move(body));
}

// The host writes an entry in the name of a participant it has taken over. The entry is placed at
// the earliest open tick and carries the participant as author, so commits treat it like any
// other.
std::expected<Entry, SessionError> submit_host_driven_entry(const SessionState& state, PeerId participant,
                                                            EntryBody body) {
  ZK_TRY(state_require(is_host(state), Kind::HostOnly));
  ZK_TRY(state_require(is_host_driven(state, participant), Kind::UnauthenticatedPeer));
  ZK_TRY(require_running(state));
  const std::uint64_t tick = ZK_TRY(add_ticks(state.current_tick, state.configuration.input_delay));
  return make_entry(state, participant, tick, std::move(body));
}

// Stores a participant's entry on the host at exactly the tick it names. An entry outside the
// window is refused here, while accept_relayed_entry moves a late one forward.
std::expected<void, SessionError> insert_host_entry(SessionState& state, PeerId sender, const Entry& entry) {
  ZK_TRY(state_require(is_host(state), Kind::HostOnly));
  ZK_TRY(require_running(state));
  ZK_TRY(check_session_entry(entry, state));
  ZK_TRY(state_require(entry.author == sender, Kind::UnauthenticatedPeer));
  ZK_TRY(state_require(!state.disconnected.contains(entry.author), Kind::Disconnected));
  const std::uint64_t first = ZK_TRY(add_ticks(state.current_tick, state.configuration.input_delay));
  const std::optional<std::uint64_t> last = base::checked_add(state.current_tick, kEntryWindowTicks);
  ZK_TRY(state_require(entry.apply_tick >= first && (!last || entry.apply_tick <= *last), Kind::OutOfWindow));
  // One entry per author and tick. If one is held, an empty newcomer behind held actions is
  // quietly accepted without effect. Anything else is a Duplicate, including actions that arrive
  // after an empty entry.
  if (const Entry* held = find_entry(state, entry.apply_tick, entry.author)) {
    // An empty entry that arrives after the participant's commands for the tick changes nothing.
    if (entry.body.actions.empty() && !held->body.actions.empty()) return {};
    return state_fail(Kind::Duplicate);
  }
  // The size limit is tested after the duplicate case, so a full table still answers correctly for
  // a tick it already holds.
  ZK_TRY(state_require(state.pending.size() < kMaxPendingEntries, Kind::Bounds));
  state.pending.emplace(key_of(entry), entry);
  return {};
}

// Takes an entry with actions and gives it the first usable tick, then returns that tick. With
// current tick 100 and delay 3, an entry for 101 moves to 103. If the author already has actions
// there, it goes to 104.
std::expected<std::uint64_t, SessionError> accept_relayed_entry(SessionState& state, PeerId sender,
                                                                const Entry& entry) {
  ZK_TRY(state_require(is_host(state), Kind::HostOnly));
  ZK_TRY(require_running(state));
  ZK_TRY(check_session_entry(entry, state));
  ZK_TRY(state_require(entry.author == sender, Kind::UnauthenticatedPeer));
  ZK_TRY(state_require(!state.disconnected.contains(entry.author), Kind::Disconnected));
  ZK_TRY(state_require(!entry.body.actions.empty(), Kind::Sequence));
  const std::uint64_t first = ZK_TRY(add_ticks(state.current_tick, state.configuration.input_delay));
  std::uint64_t tick = std::max(first, entry.apply_tick);
  // The subtraction cannot wrap, because tick is at least first, which is at least the current
  // tick.
  ZK_TRY(state_require(tick - state.current_tick <= kEntryWindowTicks, Kind::OutOfWindow));
  // Walks past ticks that already hold actions of this author. A held entry without actions ends
  // the search as well, because it may be replaced. The window test inside the loop bounds the
  // number of steps.
  for (;;) {
    const Entry* held = find_entry(state, tick, entry.author);
    if (held == nullptr || held->body.actions.empty()) break;
    ZK_TRY(state_require(tick != kStateLastTick, Kind::Exhausted));
    ++tick;
    ZK_TRY(state_require(tick - state.current_tick <= kEntryWindowTicks, Kind::OutOfWindow));
  }
  const bool replaces = find_entry(state, tick, entry.author) != nullptr;
  // Replacing an empty entry does not grow the table, so the limit applies just to a new key.
  if (!replaces) ZK_TRY(state_require(state.pending.size() < kMaxPendingEntries, Kind::Bounds));
  // The entry is rebuilt rather than copied, because its issue tick and next tick must follow the
  // tick it was moved to.
  Entry placed = ZK_TRY(make_entry(state, entry.author, tick, entry.body));
  state.pending.insert_or_assign(key_of(placed), std::move(placed));
  return tick;
}

// Compares the locally prepared match with the configuration before vouching for it. The Ready is
// not recorded in the state here; accept_ready does that, and accept_start later requires the own
// peer in the ready set.
std::expected<Ready, SessionError> make_ready(const SessionState& state,
                                              const PreparedMatchValues& prepared) {
  ZK_TRY(state_require(state.phase.kind == SessionPhase::Kind::Lobby, Kind::AlreadyStarted));
  ZK_TRY(check_prepared_match(state.configuration, prepared));
  const DigestRecord digest = ZK_TRY(config_digest(state.configuration));
  return Ready{state.configuration.session, digest, state.own};
}

std::expected<void, SessionError> accept_ready(SessionState& state, PeerId sender, const Ready& ready) {
  ZK_TRY(state_require(state.phase.kind == SessionPhase::Kind::Lobby, Kind::AlreadyStarted));
  ZK_TRY(check_session(state, ready.session));
  // The id inside the message must be the sender's own, so no peer can declare another one ready.
  ZK_TRY(state_require(ready.participant == sender && is_participant(state.configuration, sender),
                       Kind::UnauthenticatedPeer));
  const DigestRecord digest = ZK_TRY(config_digest(state.configuration));
  ZK_TRY(state_require(ready.configuration_digest == digest, Kind::InitialStateMismatch));
  ZK_TRY(state_require(!state.ready.contains(sender), Kind::Duplicate));
  state.ready.insert(sender);
  return {};
}

// Requires a Ready from each participant, active or not. The state stays in the lobby until the
// resulting Start goes through accept_start, on the host as well.
std::expected<Start, SessionError> make_start(const SessionState& state) {
  ZK_TRY(state_require(is_host(state), Kind::HostOnly));
  ZK_TRY(state_require(state.phase.kind == SessionPhase::Kind::Lobby, Kind::AlreadyStarted));
  for (const PeerId peer : state.configuration.participants)
    ZK_TRY(state_require(state.ready.contains(peer), Kind::NotReady));
  const DigestRecord digest = ZK_TRY(config_digest(state.configuration));
  return Start{state.configuration.session, digest};
}

std::expected<void, SessionError> accept_start(SessionState& state, PeerId sender, const Start& start) {
  ZK_TRY(state_require(sender == state.configuration.host, Kind::HostOnly));
  ZK_TRY(state_require(state.phase.kind == SessionPhase::Kind::Lobby, Kind::AlreadyStarted));
  ZK_TRY(check_session(state, start.session));
  ZK_TRY(state_require(state.ready.contains(state.own), Kind::NotReady));
  // A member needs just its own Ready recorded, while the host must have those of all
  // participants.
  if (is_host(state)) {
    for (const PeerId peer : state.configuration.participants)
      ZK_TRY(state_require(state.ready.contains(peer), Kind::NotReady));
  }
  const DigestRecord digest = ZK_TRY(config_digest(state.configuration));
  ZK_TRY(state_require(start.configuration_digest == digest, Kind::InitialStateMismatch));
  state.phase.kind = SessionPhase::Kind::Running;
  return {};
}

// Builds the commit for the current tick from the pending table without changing the state. At
// tick 10 with a delay of 3 it announces the entries for 13 and applies those for 10.
std::expected<Commit, SessionError> make_commit(const SessionState& state) {
  ZK_TRY(state_require(is_host(state), Kind::HostOnly));
  ZK_TRY(require_running(state));
  ZK_TRY(state_require(!state.paused, Kind::Paused));
  const std::uint8_t delay = state.configuration.input_delay;
  const std::uint64_t announce_tick = ZK_TRY(add_ticks(state.current_tick, delay));
  const std::vector<PeerId> active = active_participants(state.configuration);
  Commit commit;
  commit.session = state.configuration.session;
  commit.tick = state.current_tick;
  for (const PeerId peer : active) {
    const Entry* entry = find_entry(state, announce_tick, peer);
    // The error names the first active participant in configuration order whose entry is missing,
    // so the caller knows whom the session waits for.
    if (entry == nullptr) return std::unexpected(SessionError::waiting_for(peer));
    commit.announced.push_back(*entry);
  }
  // Ticks below the delay have nothing to apply. The earliest possible entry is issued at 0 and
  // applies at the delay itself, so with a delay of 3 the ticks 0 to 2 have an empty applied list.
  if (state.current_tick >= delay) {
    for (const PeerId peer : active) {
      const Entry* entry = find_entry(state, state.current_tick, peer);
      if (entry == nullptr) return std::unexpected(SessionError::waiting_for(peer));
      commit.applied.push_back(*entry);
    }
  }
  // The host holds its own commit to the rules every receiver uses, which also catches an entry of
  // a disconnected participant.
  ZK_TRY(check_commit(state, state.configuration.host, commit));
  return commit;
}

// Tests a commit against the state without changing it. The commit must be for exactly the current
// tick, so commits cannot be skipped, repeated or taken out of order.
std::expected<void, SessionError> check_commit(const SessionState& state, PeerId sender,
                                               const Commit& commit) {
  const SessionConfig& config = state.configuration;
  const std::uint8_t delay = config.input_delay;
  ZK_TRY(state_require(sender == config.host, Kind::HostOnly));
  ZK_TRY(require_running(state));
  ZK_TRY(state_require(!state.paused, Kind::Paused));
  ZK_TRY(check_session(state, commit.session));
  ZK_TRY(state_require(commit.tick == state.current_tick, Kind::Sequence));
  ZK_TRY(state_require(commit.tick != kStateLastTick, Kind::Exhausted));
  const std::uint64_t announce_tick = ZK_TRY(add_ticks(commit.tick, delay));

  const std::vector<PeerId> active = active_participants(config);
  // One entry for each active participant. The equal sizes also make the indexing by i valid in
  // both loops below.
  ZK_TRY(state_require(commit.announced.size() == active.size(), Kind::NotReady));
  for (std::size_t i = 0; i < active.size(); ++i) {
    const Entry& entry = commit.announced[i];
    ZK_TRY(check_session_entry(entry, state));
    ZK_TRY(state_require(
        entry.author == active[i] && entry.issued_tick == commit.tick && entry.apply_tick == announce_tick,
        Kind::Sequence));
    ZK_TRY(state_require(!state.disconnected.contains(entry.author), Kind::Disconnected));
    // The host can compare with the entries it collected itself. Other peers usually see an
    // announced entry here for the first time and have nothing to compare with.
    if (is_host(state)) {
      const Entry* held = find_entry(state, announce_tick, entry.author);
      ZK_TRY(state_require(held != nullptr && *held == entry, Kind::Sequence));
    }
  }

  if (commit.tick < delay) return state_require(commit.applied.empty(), Kind::OutOfWindow);
  ZK_TRY(state_require(commit.applied.size() == active.size(), Kind::NotReady));
  for (std::size_t i = 0; i < active.size(); ++i) {
    const Entry& entry = commit.applied[i];
    ZK_TRY(check_session_entry(entry, state));
    ZK_TRY(state_require(entry.author == active[i] && entry.apply_tick == commit.tick, Kind::Sequence));
    ZK_TRY(state_require(!state.disconnected.contains(entry.author), Kind::Disconnected));
    // With a delay, the applied entry must equal the one stored when an earlier commit announced
    // it. Without a delay, announcing and applying fall into the same commit, so its own announced
    // list is the reference.
    const Entry* announced = delay > 0 ? find_entry(state, commit.tick, entry.author) : &commit.announced[i];
    ZK_TRY(state_require(announced != nullptr && *announced == entry, Kind::Sequence));
  }
  return {};
}

// Fills in the applied list of a commit that came without it, from entries announced earlier. It
// leaves the commit alone when the list is present, the tick is below the delay or the tick is not
// the current one. It must run before apply_commit, which checks the list.
void expand_commit(const SessionState& state, Commit& commit) {
  const std::uint8_t delay = state.configuration.input_delay;
  if (!commit.applied.empty() || commit.tick < delay || commit.tick != state.current_tick) return;
  // Without input delay a commit applies what it announces itself: no table holds those entries yet.
  if (delay == 0) {
    commit.applied = commit.announced;
    return;
  }
  std::vector<Entry> applied;
  for (const PeerId peer : active_participants(state.configuration)) {
    const Entry* entry = find_entry(state, commit.tick, peer);
    // A partly filled list is thrown away and the commit stays as it came, so that check_commit
    // can refuse it.
    if (entry == nullptr) return;
    applied.push_back(*entry);
  }
  commit.applied = std::move(applied);
}

std::expected<void, SessionError> apply_commit(SessionState& state, PeerId sender, const Commit& commit) {
  ZK_TRY(check_commit(state, sender, commit));
  // Announced entries are stored before the tick moves on, since a commit delay ticks later looks
  // them up. On the host this overwrites entries with equal ones.
  for (const Entry& entry : commit.announced) state.pending.insert_or_assign(key_of(entry), entry);
  ZK_TRY(state_require(state.current_tick != kStateLastTick, Kind::Exhausted));
  // The old value is kept for the clean-up below: after tick 10 is applied the current tick is 11
  // and keys up to tick 10 go. The largest author value in the bound covers all authors of that
  // tick.
  const std::uint64_t applied = state.current_tick++;
  // Everything at or below the tick just applied is spent.
  state.pending.erase(state.pending.begin(), state.pending.upper_bound(EntryKey{applied, ~std::uint32_t{0}}));
  return {};
}

// Control messages come from the host, in an unbroken sequence and for exactly the current tick,
// so all peers change state at the same point between two commits.
std::expected<void, SessionError> apply_control(SessionState& state, PeerId sender, const Control& control) {
  const SessionConfig& config = state.configuration;
  ZK_TRY(state_require(sender == config.host, Kind::HostOnly));
  ZK_TRY(require_running(state));
  ZK_TRY(check_session(state, control.session));
  // After sequence 4 only 5 is accepted. The first half of the condition keeps the addition from
  // wrapping.
  ZK_TRY(state_require(
      state.last_control_sequence != kStateLastTick && control.sequence == state.last_control_sequence + 1,
      Kind::Sequence));
  ZK_TRY(state_require(control.tick == state.current_tick, Kind::Sequence));

  // A participant leaves: the host's departure ends the session, anyone else's pauses it and drops
  // the commands it sent for ticks not yet announced.
  const auto leave = [&](PeerId peer) -> std::expected<void, SessionError> {
    if (peer == config.host) {
      state.phase = SessionPhase::ended(kEndHostLost);
      state.paused = true;
      return {};
    }
    state.disconnected.insert(peer);
    state.paused = true;
    return drop_future_entries(state, peer);
  };

  std::expected<void, SessionError> done = std::visit(
      [&](const auto& action) -> std::expected<void, SessionError> {
        using T = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<T, Control::SetPaused>) {
          // The pause cannot be lifted while an active participant is disconnected, because
          // commits would fail without it. It has to return or be taken over by the host first.
          if (!action.paused && any_active_disconnected(state)) return state_fail(Kind::Disconnected);
          state.paused = action.paused;
          return {};
        } else if constexpr (std::is_same_v<T, Control::PeerLeft>) {
          ZK_TRY(state_require(is_participant(config, action.participant), Kind::UnauthenticatedPeer));
          return leave(action.participant);
        } else if constexpr (std::is_same_v<T, Control::PeerReturned>) {
          // A return clears the disconnected mark but leaves the session paused; a separate
          // SetPaused message resumes it.
          ZK_TRY(state_require(
              action.participant != config.host && state.disconnected.contains(action.participant),
              Kind::Disconnected));
          state.disconnected.erase(action.participant);
          return {};
        } else if constexpr (std::is_same_v<T, Control::End>) {
          state.phase = SessionPhase::ended(action.reason);
          state.paused = true;
          return {};
        } else if constexpr (std::is_same_v<T, Control::PeerLeftAt>) {
          ZK_TRY(
              state_require(action.participant != config.host && is_participant(config, action.participant),
                            Kind::UnauthenticatedPeer));
          // The departure must lie before the tick of the control message itself. The tick is just
          // tested; the effect is the same as for PeerLeft.
          ZK_TRY(state_require(action.tick < control.tick, Kind::Sequence));
          return leave(action.participant);
        } else {
          // Reached by whatever alternative the branches above do not name, so a new kind of
          // control needs its own branch before this one.
          ZK_TRY(
              state_require(action.participant != config.host && is_participant(config, action.participant),
                            Kind::UnauthenticatedPeer));
          // Once the participant is host driven it no longer counts as disconnected. This lets the
          // pause be lifted and commits pass again with the entries the host submits for it.
          state.disconnected.erase(action.participant);
          state.host_driven.insert(action.participant);
          return drop_future_entries(state, action.participant);
        }
      },
      control.action);
  ZK_TRY(std::move(done));
  // The sequence advances after success, so after a refused control the same number is still the
  // expected one.
  state.last_control_sequence = control.sequence;
  return {};
}

// Removes a participant's entries from the earliest open tick on. At tick 100 with a delay of 3,
// entries for 100 to 102 stay, because they are already announced and later commits must apply
// them, while those from 103 on go.
std::expected<void, SessionError> drop_future_entries(SessionState& state, PeerId participant) {
  const std::uint64_t first = ZK_TRY(add_ticks(state.current_tick, state.configuration.input_delay));
  std::erase_if(state.pending, [&](const auto& item) {
    return item.first.author == participant.value && item.first.apply_tick >= first;
  });
  return {};
}

// Gives the first disconnected active participant in configuration order. Participants without a
// Player controller are passed over, so their absence does not hold up the session.
std::optional<PeerId> any_active_disconnected(const SessionState& state) {
  for (const PeerId peer : active_participants(state.configuration))
    if (state.disconnected.contains(peer)) return peer;
  return std::nullopt;
}

// Ends the session locally, without a control message. A session that has already ended keeps its
// first reason.
void finish_session(SessionState& state, std::uint8_t reason) {
  if (state.phase.kind == SessionPhase::Kind::Ended) return;
  state.phase = SessionPhase::ended(reason);
  state.paused = true;
  state.pending.clear();
}

}  // namespace zk::net
