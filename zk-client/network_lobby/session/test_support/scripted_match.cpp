// The scripted match of the lockstep tests and the host that drives it.
#include "scripted_match.h"

#include <gtest/gtest.h>

#include "zk/base/bytes.h"
#include "zk/base/sha256.h"

namespace zk::network_session::test {

// Provides a deterministic match with switchable failures and the helpers that run a session on
// it. Whatever the match goes through, including harm done by a refused input, ends up in its
// snapshot bytes, so the core's digests can see it. The configuration and the prepared match take
// their values from the same checked set, so a core built from both passes the setup check. To
// play a tick, host_tick places the scripted entry first, and next_commit then fills the gaps with
// empty entries and makes the commit.
std::expected<std::vector<std::uint8_t>, std::string> ScriptedMatch::snapshot_bytes() {
  // The count is tested before it is lowered: with 1 left, this call succeeds and the next one
  // fails.
  if (snapshots_left && (*snapshots_left)-- <= 0)
    return std::unexpected(std::string("The projection failed."));
  base::ByteWriter out(32);
  out.u32_le(static_cast<std::uint32_t>(tick)).u32_le(word).u32_le(damage_);
  out.u32_le(static_cast<std::uint32_t>(taken.size()));
  for (const replay::RecordedInput& input : taken) out.u8(input.kind).u8(input.value);
  // Only this last byte tells a diverging match from a matching one that took the same inputs.
  out.u8(differs_from && tick >= *differs_from ? 1 : 0);
  return std::move(out).take();
}

std::expected<void, std::string> ScriptedMatch::apply_input(const replay::RecordedInput& input,
                                                            std::optional<std::uint64_t> next) {
  if (refusal) {
    // The counter is written into the snapshot, so the refused input leaves a visible trace
    // although `taken` stays the same.
    if (refusal_changes_state) ++damage_;
    return std::unexpected(*refusal);
  }
  taken.push_back(input);
  if (next) ordinal = next;
  return {};
}

std::expected<bool, std::string> ScriptedMatch::run_step() {
  // Neither the tick nor the word moves, so the match stays behind the session.
  if (!steps) return false;
  ++tick;
  // Unsigned arithmetic wraps at 32 bits, the same on every machine. From the initial word 1 the
  // first step gives 1015568748.
  word = word * 1664525u + 1013904223u;
  return true;
}

net::SessionConfig scripted_config(std::uint8_t delay) {
  const CheckedSetupValues checked = scripted_checked();
  net::SessionConfig config;
  config.session = net::SessionRef{{5, 1, 5, 1, 5, 1, 5, 1, 5, 1, 5, 1, 5, 1, 5, 1}, 2};
  config.host = kHost;
  config.seed = checked.seed;
  config.input_delay = delay;
  config.rules = checked.rules;
  config.initial_state_digest = checked.initial_state_digest;
  config.participants = {kHost, kMember};
  // Both are players, which matches the two default controllers of scripted_checked.
  config.controllers = {net::TeamController{net::TeamController::Kind::Player, kHost, 0},
                        net::TeamController{net::TeamController::Kind::Player, kMember, 0}};
  config.assets = checked.assets;
  return config;
}

CheckedSetupValues scripted_checked() {
  CheckedSetupValues checked;
  checked.rules =
      net::RulesIdentity{net::kProtocolVersion, net::kRulesRevision, kAiPolicyRevision, kSnapshotVersion,
                         net::digest_record(base::sha256(std::vector<std::uint8_t>{1}))};
  checked.assets = {net::asset_identity(1, std::vector<std::uint8_t>(32, 4))};
  checked.initial_state_digest = net::digest_record(base::sha256(std::vector<std::uint8_t>{2}));
  checked.controllers = {ControllerKind{}, ControllerKind{}};
  checked.seed = 99;
  return checked;
}

PreparedLockstepMatch scripted_prepared(std::unique_ptr<ScriptedMatch> match) {
  if (!match) match = std::make_unique<ScriptedMatch>();
  return PreparedLockstepMatch{std::move(match), scripted_checked()};
}

LockstepCore scripted_core(const net::SessionConfig& config, net::PeerId own,
                           std::unique_ptr<ScriptedMatch> match) {
  // Going through the regular start gives the core its network owner flag, without which inputs
  // are refused.
  auto core = start_member_session(scripted_prepared(std::move(match)), config, own);
  EXPECT_TRUE(core.has_value()) << core.error().message();
  net::SessionState& state = core->records.state;
  // The lobby exchange is skipped: everyone is marked ready and the phase is set to running by
  // hand.
  state.ready.insert(config.participants.begin(), config.participants.end());
  state.phase.kind = net::SessionPhase::Kind::Running;
  return std::move(*core);
}

ScriptedMatch& scripted(LockstepCore& core) {
  // The cast is unchecked, so the core must have been built on a ScriptedMatch.
  return static_cast<ScriptedMatch&>(*core.match);
}

net::Commit next_commit(LockstepCore& host) {
  net::SessionState& state = host.records.state;
  const std::uint64_t tick = state.current_tick + state.configuration.input_delay;
  for (const net::PeerId peer : net::active_participants(state.configuration)) {
    // An entry placed earlier, such as the scripted one of host_tick, is kept.
    if (state.pending.contains(net::EntryKey{tick, peer.value})) continue;
    auto entry = net::make_entry(state, peer, tick, {});
    EXPECT_TRUE(entry.has_value());
    EXPECT_TRUE(insert_checked_entry(host, peer, *entry).has_value());
  }
  auto commit = net::make_commit(state);
  EXPECT_TRUE(commit.has_value()) << commit.error().message();
  // A failed expectation does not stop the helper, so an empty commit is returned in place of a
  // missing value.
  return commit.value_or(net::Commit{});
}

std::expected<AppliedTick, LockstepError> host_tick(LockstepCore& host, std::optional<net::PeerId> actor_peer,
                                                    net::ActorRef actor,
                                                    std::vector<std::vector<std::uint8_t>> actions) {
  net::SessionState& state = host.records.state;
  if (actor_peer) {
    net::EntryBody body;
    body.actor = actor;
    for (const auto& action : actions) body.actions.push_back(net::ActionBytes::of(action));
    auto entry =
        net::make_entry(state, *actor_peer, state.current_tick + state.configuration.input_delay, body);
    EXPECT_TRUE(entry.has_value()) << entry.error().message();
    if (entry) {
      EXPECT_TRUE(insert_checked_entry(host, *actor_peer, *entry).has_value());
    }
  }
  return apply_commit_to_match(host, kHost, next_commit(host));
}

}  // namespace zk::network_session::test
