// Decoded session frames from arbitrary senders through every operation of the lockstep state. The
// input is a list of steps: a sender byte, an operation byte, a 16-bit length and that many frame
// bytes. Each decoded frame goes to the host's state, a member's state and a state still in the
// lobby by its kind, and the operation byte also drives the local operations (own entries, commits,
// dropped entries, the end). After every step: at most 256 pending entries, only future entries
// after every applied commit, an ended state stays ended with its reason, and a failed operation
// changed nothing (except the two operations whose failures may leave a trace).
#include <cstdint>
#include <variant>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/net/session_state.h"

using namespace zk::net;

namespace {

constexpr SessionIdentity kIdentity = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5};

// Three peers, with teams for peers 1 and 2 and one for the computer. The fuzz target and the
// seeds both build from this function, so the session and digest inside seed frames match the
// states under test; a change here changes both together.
SessionConfig fuzz_config() {
  SessionConfig config;
  config.session = SessionRef{kIdentity, 6};
  config.host = kHostPeer;
  config.input_delay = 2;
  config.rules.ai_policy_revision = 37;
  config.rules.snapshot_version = 1;
  config.participants = {PeerId{1}, PeerId{2}, PeerId{3}};
  config.controllers = {TeamController{TeamController::Kind::Player, PeerId{1}, 0},
                        TeamController{TeamController::Kind::Player, PeerId{2}, 0},
                        TeamController{TeamController::Kind::Computer, PeerId{}, 9}};
  config.assets = {AssetIdentity{1, 32, {}}};
  return config;
}

// Skips the ready and start exchange by marking every participant ready and setting the phase
// directly. The result of new_member_state is dereferenced unchecked, so the config has to be one
// it accepts.
SessionState running(const SessionConfig& config, PeerId own) {
  SessionState state = *new_member_state(config, own);
  state.ready.insert(config.participants.begin(), config.participants.end());
  state.phase.kind = SessionPhase::Kind::Running;
  return state;
}

// Compares the state before and after one operation. The bounds on pending entries are checked
// whether the operation succeeded or failed; only the test for an unchanged state depends on the
// outcome.
void check_invariants(const SessionState& before, const SessionState& after, bool failed,
                      bool may_leave_trace) {
  require(after.pending.size() <= kMaxPendingEntries);
  // The whole phase is compared, not just its kind, so a second end with another reason is caught
  // too.
  if (before.phase.kind == SessionPhase::Kind::Ended) require(after.phase == before.phase);
  if (failed && !may_leave_trace) require(after == before);
  for (const auto& [key, entry] : after.pending) {
    require(key.apply_tick == entry.apply_tick && key.author == entry.author.value);
    // Measured from the tick after the operation, so an entry may lie at most kEntryWindowTicks
    // ahead of where the state now stands.
    require(entry.apply_tick <= after.current_tick + kEntryWindowTicks);
  }
}

// One operation on one state, with the invariants around it.
template <class Operation>
void run(SessionState& state, bool may_leave_trace, Operation&& operation) {
  // A full copy, because the operation changes the state in place and a failure is judged by
  // comparing every compared field with this snapshot.
  const SessionState before = state;
  const bool ok = operation(state);
  check_invariants(before, state, !ok, may_leave_trace);
}

// Called only once a commit has been applied. An entry for the current tick itself may remain; one
// for an earlier tick may not.
void after_commit(const SessionState& state) {
  for (const auto& [key, entry] : state.pending) require(key.apply_tick >= state.current_tick);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The config is built once per process, but the three states are made afresh for each input, so
  // a result depends on that input alone and can be reproduced from it.
  static const SessionConfig config = fuzz_config();
  SessionState host = running(config, kHostPeer);
  SessionState member = running(config, PeerId{2});
  SessionState lobby = *new_member_state(config, kHostPeer);
  const zk::base::Bytes input(data, size);

  // Fewer than four bytes at the end cannot hold a step header and are ignored. The same condition
  // keeps size - at - 4 from wrapping below zero.
  for (std::size_t at = 0; at + 4 <= size;) {
    // Gives peers 0 to 4, so senders outside the participants 1 to 3 turn up as well.
    const PeerId sender{static_cast<std::uint32_t>(input[at] % 5)};
    const std::uint8_t op = input[at + 1];
    // The declared length is cut to what is left: a length of 65535 with 10 bytes after the header
    // gives a frame of 10.
    const std::size_t length = std::min<std::size_t>(zk::base::read_u16_le(input, at + 2), size - at - 4);
    const auto decoded = decode_session_frame(input.subspan(at + 4, length));
    // Moved on before any operation runs, so the continue for an undecodable frame cannot repeat a
    // step. Each step uses up at least its four header bytes.
    at += 4 + length;

    // The local operations the operation byte asks for.
    switch (op % 8) {
      case 1:
        run(host, false, [&](SessionState& s) {
          auto entry = make_entry(s, kHostPeer, s.current_tick + s.configuration.input_delay, {});
          return entry && insert_host_entry(s, kHostPeer, *entry).has_value();
        });
        break;
      case 2:
        // Making and applying the commit count as one operation, so a state that cannot make one
        // is reported as failed too. A trace is allowed because apply_commit may leave one when it
        // fails.
        run(host, true, [&](SessionState& s) {
          auto commit = make_commit(s);
          if (!commit) return false;
          const bool applied = apply_commit(s, kHostPeer, *commit).has_value();
          if (applied) after_commit(s);
          return applied;
        });
        break;
      case 3:
        // op / 8 is the distance from the current tick, 0 to 31: operation byte 19 selects this
        // case (19 % 8 = 3) and asks for two ticks ahead.
        run(member, false,
            [&](SessionState& s) { return submit_local_entry(s, s.current_tick + op / 8, {}).has_value(); });
        break;
      case 4:
        run(host, false, [&](SessionState& s) { return drop_future_entries(s, sender).has_value(); });
        break;
      case 5:
        run(member, true, [&](SessionState& s) {
          // The reason runs from 0 to 5: operation byte 29 gives 29 / 8 = 3. Only the member ends
          // here, and it stays in use, so later steps test operations on an ended state.
          finish_session(s, op / 8 % 6);
          return true;
        });
        break;
      case 6:
        // Done outside run, so the snapshot already holds this change. Inside, a refused entry
        // would leave the state different from its snapshot and trip the check.
        host.host_driven.insert(PeerId{2});
        run(host, false, [&](SessionState& s) {
          auto entry = submit_host_driven_entry(s, PeerId{2}, {});
          return entry && insert_host_entry(s, PeerId{2}, *entry).has_value();
        });
        break;
      default:
        break;
    }
    if (!decoded) continue;

    if (const auto* entry = std::get_if<Entry>(&*decoded)) {
      // The host gets the same entry twice, first as a direct entry and then as a relayed one, so
      // the second call sees whatever the first left behind.
      run(host, false, [&](SessionState& s) { return insert_host_entry(s, sender, *entry).has_value(); });
      run(host, false, [&](SessionState& s) { return accept_relayed_entry(s, sender, *entry).has_value(); });
      run(member, false, [&](SessionState& s) { return check_session_entry(*entry, s).has_value(); });
    } else if (const auto* commit = std::get_if<Commit>(&*decoded)) {
      for (SessionState* state : {&member, &host}) {
        // Each state expands its own copy, so nothing filled in for the member reaches the host.
        // The result of the expansion is not looked at; apply_commit has to cope with the commit
        // either way.
        Commit expanded = *commit;
        expand_commit(*state, expanded);
        run(*state, true, [&](SessionState& s) {
          const bool applied = apply_commit(s, sender, expanded).has_value();
          if (applied) after_commit(s);
          return applied;
        });
      }
    } else if (const auto* control = std::get_if<Control>(&*decoded)) {
      run(member, true, [&](SessionState& s) { return apply_control(s, sender, *control).has_value(); });
      run(host, true, [&](SessionState& s) { return apply_control(s, sender, *control).has_value(); });
    } else if (const auto* ready = std::get_if<Ready>(&*decoded)) {
      run(lobby, false, [&](SessionState& s) { return accept_ready(s, sender, *ready).has_value(); });
      run(member, false, [&](SessionState& s) { return accept_ready(s, sender, *ready).has_value(); });
    } else if (const auto* start = std::get_if<Start>(&*decoded)) {
      run(lobby, false, [&](SessionState& s) { return accept_start(s, sender, *start).has_value(); });
    }
  }
  // The lobby state can be confirmed and started from within.
  run(lobby, false, [&](SessionState& s) {
    auto ready = make_ready(s, PreparedMatchValues{config.rules, config.assets, config.initial_state_digest});
    return ready && accept_ready(s, kHostPeer, *ready).has_value();
  });
  // Either outcome is accepted, but a refused start must leave the lobby state as it was.
  run(lobby, false, [&](SessionState& s) { return make_start(s).has_value(); });
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const SessionConfig config = fuzz_config();
  const SessionState host = running(config, kHostPeer);
  // Writes the layout the step loop reads, length low byte first: a frame of 300 bytes is stored
  // as 44, 1. Frames must stay below 65536 bytes for the length to fit.
  const auto step = [](std::vector<std::uint8_t>& seed, std::uint8_t sender, std::uint8_t op,
                       const std::vector<std::uint8_t>& frame) {
    seed.push_back(sender);
    seed.push_back(op);
    seed.push_back(static_cast<std::uint8_t>(frame.size()));
    seed.push_back(static_cast<std::uint8_t>(frame.size() >> 8));
    seed.insert(seed.end(), frame.begin(), frame.end());
  };
  const auto frame = [](const SessionMessage& message) { return *encode_session_frame(message); };
  const DigestRecord digest = *config_digest(config);
  const auto entry_frame = [&](std::uint32_t author, std::uint64_t apply, bool acting) {
    EntryBody body;
    if (acting) {
      body.actor = ActorRef{static_cast<std::uint8_t>(author), 0, 1};
      body.actions = {ActionBytes::of(std::vector<std::uint8_t>{1, 10})};
    }
    return frame(*make_entry(host, PeerId{author}, apply, body));
  };

  std::vector<std::vector<std::uint8_t>> seeds;
  std::vector<std::uint8_t> ticks;
  // Each round is a host entry, an entry from peer 2 and a commit. Peer 2 acts on ticks 2 and 4
  // and sends empty entries for 3 and 5. Operation 0 does nothing locally, so that step only
  // delivers its frame.
  for (std::uint64_t tick = 2; tick < 6; ++tick) {
    step(ticks, 1, 1, {});
    step(ticks, 2, 0, entry_frame(2, tick, tick % 2 == 0));
    step(ticks, 1, 2, {});
  }
  seeds.push_back(ticks);

  std::vector<std::uint8_t> relayed;
  step(relayed, 2, 0, entry_frame(2, 2, true));
  // The repeated frame covers a duplicate entry. The next step's operation 3 also makes the member
  // submit an entry of its own before the frame is handled.
  step(relayed, 2, 0, entry_frame(2, 2, true));
  step(relayed, 2, 3, entry_frame(2, 3, false));
  seeds.push_back(relayed);

  std::vector<std::uint8_t> controls;
  step(controls, 1, 0, frame(Control{config.session, 1, 0, Control::SetPaused{true}}));
  step(controls, 1, 0, frame(Control{config.session, 2, 0, Control::PeerLeft{PeerId{2}, true}}));
  step(controls, 1, 0, frame(Control{config.session, 3, 0, Control::TakeOver{PeerId{2}}}));
  step(controls, 1, 6, frame(Control{config.session, 4, 0, Control::SetPaused{false}}));
  step(controls, 1, 0, frame(Control{config.session, 5, 0, Control::End{3}}));
  // Operation 5 ends the member with reason 0 before this control is delivered, since local
  // operations run ahead of the frame.
  step(controls, 1, 5, frame(Control{config.session, 6, 0, Control::PeerLeft{kHostPeer, true}}));
  seeds.push_back(controls);

  std::vector<std::uint8_t> start;
  step(start, 2, 0, frame(Ready{config.session, digest, PeerId{2}}));
  step(start, 3, 0, frame(Ready{config.session, digest, PeerId{3}}));
  step(start, 1, 0, frame(Ready{config.session, digest, PeerId{1}}));
  step(start, 1, 0, frame(Start{config.session, digest}));
  seeds.push_back(start);

  std::vector<std::uint8_t> commits;
  Commit commit{config.session, 0, {}, {}};
  for (std::uint32_t author = 1; author <= 2; ++author) {
    Entry e = *make_entry(host, PeerId{author}, 2, {});
    commit.announced.push_back(e);
  }
  step(commits, 1, 0, frame(commit));
  commit.tick = 1;
  // The three ticks move together: with an input delay of 2, an entry issued at tick 1 applies at
  // 3, and its next tick is 4.
  for (Entry& e : commit.announced) {
    e.issued_tick = 1;
    e.apply_tick = 3;
    e.next_tick = 4;
  }
  step(commits, 1, 0, frame(commit));
  seeds.push_back(commits);
  return seeds;
}
