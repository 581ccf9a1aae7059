// Lockstep without a transport: a host and two members, each with its own match prepared from the
// same Setup of the fixture game folder, exchange their session frames as bytes for 1,000 ticks.
// Every participant sends entries with gameplay inputs on its own team's turns; on every tick all
// three machines hold equal snapshot and chained digests. A member whose random word is changed is
// found at the first tick that differs, and rebuilt from the host's record with a fresh match it
// agrees again. The final digest of the delay-2 exchange is the Golden value.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "network_start_fixture.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/net/session_frame.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/session_start.h"
#include "zk/replay/replay_file.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_session::exchange_test {
namespace {

constexpr std::uint64_t kTicks = 1'000;
constexpr net::PeerId kHost{1};
constexpr net::PeerId kSecond{2};
constexpr net::PeerId kThird{3};
constexpr std::array<net::PeerId, 3> kMachines = {kHost, kSecond, kThird};

// The final chained digest of the delay-2 exchange.
constexpr std::string_view kGoldenDigest = "27a6a8160059b8fbeba9e50d4e550170e0e0252372507fa1e1e21a24edbfaa7f";

// The preparation tests' hotseat setup with three teams, one for each machine.
class ThreeTeamDraft final : public network_start::SessionSetupRebuild {
 public:
  [[nodiscard]] std::expected<network_start::SessionSetupDraft, std::string> rebuild_session_setup(
      const network_lobby::NetworkSetup&) const override {
    auto services = std::make_shared<preparation::test::ThreadNotingServices>();
    network_start::SessionSetupDraft draft;
    draft.setup = start_order::test::valid_setup(3, 2, services->inner);
    draft.setup_services = std::move(services);
    return draft;
  }
};

template <class T>
T through_bytes(const T& message) {
  auto bytes = net::encode_session_frame(net::SessionMessage{message});
  EXPECT_TRUE(bytes.has_value()) << bytes.error().message();
  auto decoded = net::decode_session_frame(*bytes);
  EXPECT_TRUE(decoded.has_value()) << decoded.error().message();
  return std::get<T>(*decoded);
}

// Gameplay inputs on the machine's own team's turn: every fourth tick one of walking left, stopping,
// walking right, stopping, jumping and the next weapon.
net::EntryBody scripted_body(LockstepMatch& match, const net::SessionConfig& config, net::PeerId own,
                             std::uint64_t tick) {
  const std::optional<net::ActorRef> actor = match.current_actor();
  if (!actor || tick % 4 != 0 || actor->team > config.controllers.size()) return {};
  const net::TeamController& controller = config.controllers[actor->team - 1];
  if (controller.kind != net::TeamController::Kind::Player || controller.player != own) return {};
  constexpr std::array<replay::RecordedInput, 6> kCycle = {
      replay::RecordedInput{0, 0, {}}, replay::RecordedInput{1, 0, {}}, replay::RecordedInput{0, 1, {}},
      replay::RecordedInput{1, 1, {}}, replay::RecordedInput{0, 2, {}}, replay::RecordedInput{0, 6, {}}};
  auto bytes = replay::encode_recorded_input(kCycle[(tick / 4) % kCycle.size()]);
  EXPECT_TRUE(bytes.has_value());
  net::EntryBody body;
  body.actor = actor;
  body.actions = {net::ActionBytes::of(*bytes)};
  return body;
}

class Exchange {
 public:
  explicit Exchange(std::uint8_t delay) {
    PreparedLockstepMatch host = prepare(kHost);
    SessionInputs inputs;
    inputs.participants = {kHost, kSecond, kThird};
    inputs.controllers = {net::TeamController{net::TeamController::Kind::Player, kHost, 0},
                          net::TeamController{net::TeamController::Kind::Player, kSecond, 0},
                          net::TeamController{net::TeamController::Kind::Player, kThird, 0}};
    inputs.session = net::SessionRef{{0x5e, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1};
    inputs.input_delay = delay;
    auto config = build_session_config(inputs, host.checked);
    EXPECT_TRUE(config.has_value()) << config.error().message();
    config_ = *config;
    cores_[0] = start(std::move(host), config_, kHost);
    for (std::size_t i = 1; i < 3; ++i)
      cores_[i] = start(prepare(kMachines[i]), through_bytes(config_), kMachines[i]);

    for (std::size_t i = 0; i < 3; ++i) {
      auto ready = make_session_ready(core(i));
      EXPECT_TRUE(ready.has_value());
      EXPECT_TRUE(net::accept_ready(core(i).records.state, kMachines[i], *ready).has_value());
      if (i > 0) {
        EXPECT_TRUE(net::accept_ready(core(0).records.state, kMachines[i], through_bytes(*ready)));
      }
    }
    auto go = net::make_start(core(0).records.state);
    EXPECT_TRUE(go.has_value());
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_TRUE(
          net::accept_start(core(i).records.state, kHost, i == 0 ? *go : through_bytes(*go)).has_value());
  }

  [[nodiscard]] LockstepCore& core(std::size_t machine) { return *cores_[machine]; }
  [[nodiscard]] engine::MatchEngine& engine(std::size_t machine) { return *engines_[machine]; }
  [[nodiscard]] const net::SessionConfig& config() const { return config_; }
  [[nodiscard]] std::uint64_t tick() { return core(0).records.state.current_tick; }
  // Whether a machine takes the commits; one that does not has its entries made for it.
  std::array<bool, 3> playing = {true, true, true};
  std::optional<net::DigestMismatch> mismatch;  // the first the host found
  std::vector<std::string> failures;

  // A fresh match for a machine, prepared from the Setup.
  [[nodiscard]] PreparedLockstepMatch prepare(net::PeerId machine) {
    auto started = network_start::start_network_match(setup_, folder_.store, services_);
    EXPECT_TRUE(started.has_value()) << started.error();
    engines_[machine.value - 1] = started->runtime->state().engine.get();
    return prepared_lockstep_match(std::move(*started), setup_);
  }
  [[nodiscard]] const network_lobby::NetworkSetup& setup() const { return setup_; }
  // A match prepared from the Setup with another seed.
  [[nodiscard]] PreparedLockstepMatch prepare_reseeded() {
    network_lobby::NetworkSetup other = setup_;
    other.seed += 1;
    auto started = network_start::start_network_match(other, folder_.store, services_);
    EXPECT_TRUE(started.has_value()) << started.error();
    return prepared_lockstep_match(std::move(*started), other);
  }
  void replace(std::size_t machine, LockstepCore rebuilt) { cores_[machine] = std::move(rebuilt); }

  // One tick: the entries, the host's commit applied everywhere, the reports delivered. Answers the
  // host's chained digest after the tick.
  [[nodiscard]] std::optional<net::DigestRecord> step() {
    for (std::size_t i = 0; i < 3; ++i) send_entry(i);
    auto commit = net::make_commit(core(0).records.state);
    if (!commit) return fail("commit: " + commit.error().message());
    std::array<std::optional<AppliedTick>, 3> applied;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!playing[i]) continue;
      auto result = apply_commit_to_match(core(i), kHost, i == 0 ? *commit : through_bytes(*commit));
      if (!result) return fail("apply on " + std::to_string(i + 1) + ": " + result.error().message());
      applied[i] = std::move(*result);
    }
    for (std::size_t i = 0; i < 3; ++i) {
      if (!applied[i] || !applied[i]->report) continue;
      for (std::size_t j = 0; j < 3; ++j) {
        if (j == i || !playing[j]) continue;
        auto found = receive_digest_report(core(j), kMachines[i], through_bytes(*applied[i]->report));
        if (!found) return fail("report: " + found.error().message());
        if (j == 0 && *found && !mismatch) mismatch = *found;
      }
    }
    return applied[0]->chained_digest;
  }

 private:
  static LockstepCore start(PreparedLockstepMatch prepared, const net::SessionConfig& config,
                            net::PeerId own) {
    auto core = start_member_session(std::move(prepared), config, own);
    EXPECT_TRUE(core.has_value()) << core.error().message();
    return std::move(*core);
  }

  std::optional<net::DigestRecord> fail(std::string text) {
    failures.push_back(std::move(text));
    return std::nullopt;
  }

  // The machine's entry for its next announced tick, sent to the host as bytes. A machine that does
  // not play has its entry made on the host's side.
  void send_entry(std::size_t i) {
    LockstepCore& own = playing[i] ? core(i) : core(0);
    const net::SessionState& state = own.records.state;
    const std::uint64_t apply = state.current_tick + config_.input_delay;
    net::EntryBody body = scripted_body(*own.match, config_, kMachines[i], state.current_tick);
    auto entry = i == 0 || !playing[i] ? net::make_entry(state, kMachines[i], apply, body)
                                       : net::submit_local_entry(state, apply, body);
    if (!entry) {
      failures.push_back("entry: " + entry.error().message());
      return;
    }
    const net::Entry received = i == 0 ? *entry : through_bytes(*entry);
    if (received.body.actions.empty()) {
      if (auto inserted = insert_checked_entry(core(0), kMachines[i], received); !inserted)
        failures.push_back("insert: " + inserted.error().message());
    } else if (auto placed = relay_participant_entry(core(0), kMachines[i], received);
               !placed || *placed != apply) {
      failures.push_back("relay");
    }
  }

  preparation::test::PreparationFolder folder_;
  ThreeTeamDraft draft_;
  network_start::test::FixedTerrain terrain_;
  network_start::NetworkMatchServices services_{draft_, terrain_};
  network_lobby::NetworkSetup setup_ = network_start::test::host_setup(folder_);
  net::SessionConfig config_;
  std::array<std::optional<LockstepCore>, 3> cores_;
  std::array<engine::MatchEngine*, 3> engines_{};
};

// Runs the exchange for `ticks` ticks, checking after every tick that the three machines agree.
std::optional<net::DigestRecord> run_agreeing(Exchange& exchange, std::uint64_t ticks) {
  std::optional<net::DigestRecord> last;
  for (std::uint64_t t = 0; t < ticks; ++t) {
    last = exchange.step();
    if (!last) {
      ADD_FAILURE() << exchange.failures.front();
      return std::nullopt;
    }
    const net::TickRecord& host = exchange.core(0).records.tick_records.back();
    for (std::size_t i = 1; i < 3; ++i) {
      const net::TickRecord& other = exchange.core(i).records.tick_records.back();
      if (other.chained_digest != host.chained_digest || other.snapshot_digest != host.snapshot_digest ||
          other.tick != host.tick) {
        ADD_FAILURE() << "machine " << i + 1 << " differs at tick " << host.tick;
        return std::nullopt;
      }
    }
  }
  return last;
}

std::size_t applied_inputs(const LockstepCore& core) {
  std::size_t count = 0;
  for (const net::Entry& entry : core.records.history) count += entry.body.actions.size();
  return count;
}

void expect_no_mismatch(Exchange& exchange) {
  for (std::size_t i = 0; i < 3; ++i)
    for (const auto& [peer, digests] : exchange.core(i).records.tracker.peers)
      EXPECT_FALSE(digests.mismatch.has_value()) << "machine " << i + 1 << " about " << peer;
}

TEST(LockstepExchange, ThreeMachinesAgreeWithoutInputDelay) {
  Exchange exchange(0);
  ASSERT_TRUE(run_agreeing(exchange, kTicks).has_value());
  EXPECT_TRUE(exchange.failures.empty()) << exchange.failures.front();
  EXPECT_EQ(exchange.tick(), kTicks);
  EXPECT_GT(applied_inputs(exchange.core(0)), 0u);
  expect_no_mismatch(exchange);
}

TEST(LockstepExchangeGolden, ThreeMachinesAgreeWithDelayTwoOnTheCommittedDigest) {
  Exchange exchange(2);
  const std::optional<net::DigestRecord> last = run_agreeing(exchange, kTicks);
  ASSERT_TRUE(last.has_value());
  EXPECT_TRUE(exchange.failures.empty()) << exchange.failures.front();
  EXPECT_GT(applied_inputs(exchange.core(0)), 0u);
  expect_no_mismatch(exchange);
  EXPECT_EQ(base::lower_hex_digest(last->bytes), kGoldenDigest);
}

TEST(LockstepExchange, AMatchPreparedWithAnotherSeedIsNotTheSessions) {
  Exchange exchange(0);
  auto record = build_recovery_record(exchange.core(0));
  ASSERT_TRUE(record.has_value());
  PreparedLockstepMatch other = exchange.prepare_reseeded();
  EXPECT_NE(other.checked.seed, exchange.config().seed);
  // The match's rules digest covers its configuration, the seed included: the rules differ first.
  auto refused = recover_session(std::move(other), exchange.config(), kThird, *record);
  ASSERT_TRUE(refused.has_value());
  ASSERT_FALSE(refused->has_value());
  EXPECT_EQ(refused->error().session.kind, net::SessionError::Kind::RulesMismatch);
  // A match whose checked values differ in the seed alone.
  PreparedLockstepMatch reseeded = exchange.prepare(kThird);
  reseeded.checked.seed += 1;
  refused = recover_session(std::move(reseeded), exchange.config(), kThird, *record);
  ASSERT_TRUE(refused.has_value());
  ASSERT_FALSE(refused->has_value());
  EXPECT_EQ(refused->error().message(),
            "Session controllers, CPU skills or seed differ from the checked normal Setup.");
  // The same Setup rebuilds the untouched match: at tick 0 nothing is re-applied.
  auto rebuilt = recover_session(exchange.prepare(kThird), exchange.config(), kThird, *record);
  ASSERT_TRUE(rebuilt.has_value() && rebuilt->has_value()) << (*rebuilt).error().message();
  EXPECT_TRUE((*rebuilt)->records.tick_records.empty());
}

TEST(LockstepExchange, AChangedRandomWordIsFoundAndTheMemberRebuilt) {
  Exchange exchange(2);
  ASSERT_TRUE(run_agreeing(exchange, 601).has_value());
  // The third machine's match takes another turn of its effects stream after tick 600.
  exchange.engine(2).trailer.random.effects.state ^= 0x10;
  while (!exchange.mismatch && exchange.tick() < 700)
    ASSERT_TRUE(exchange.step().has_value()) << exchange.failures.front();
  ASSERT_TRUE(exchange.mismatch.has_value());
  EXPECT_EQ(exchange.mismatch->participant, kThird);
  EXPECT_EQ(exchange.mismatch->tick, 601u);
  // The first differing tick is the first whose digests differ in the machines' own records.
  for (const net::TickRecord& record : exchange.core(2).records.tick_records) {
    const auto& host = exchange.core(0).records.tick_records;
    const auto same =
        std::ranges::find_if(host, [&](const net::TickRecord& r) { return r.tick == record.tick; });
    ASSERT_NE(same, host.end());
    EXPECT_EQ(same->chained_digest == record.chained_digest, record.tick < 601) << record.tick;
  }
  auto capture = build_divergence_capture(exchange.core(0), *exchange.mismatch);
  ASSERT_TRUE(capture.has_value());
  ASSERT_EQ(capture->tick_records.size(), 16u);
  EXPECT_EQ(capture->tick_records.front().tick, 586u);
  EXPECT_EQ(capture->tick_records.back().tick, 601u);
  EXPECT_EQ(capture->last_match, 600u);
  EXPECT_TRUE(exchange.core(2).records.desynchronized);

  // The diverged member takes no more commits; the host goes on to tick 700 with its entries.
  exchange.playing[2] = false;
  while (exchange.tick() < 700) ASSERT_TRUE(exchange.step().has_value()) << exchange.failures.front();
  auto record = build_recovery_record(exchange.core(0));
  ASSERT_TRUE(record.has_value()) << record.error().message();
  auto parts = net::split_recovery_record(*record);
  ASSERT_TRUE(parts.has_value());
  net::RecoveryAssembly assembly;
  std::optional<net::RecoveryRecord> assembled;
  for (const net::RecoveryPart& part : *parts) {
    auto answer =
        net::accept_recovery_part(assembly, exchange.core(2).records.state, kHost, through_bytes(part));
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    if (*answer) assembled = std::move(**answer);
  }
  ASSERT_TRUE(assembled.has_value());

  const LockstepCore& old = exchange.core(2);
  const std::uint64_t old_tick = old.records.state.current_tick;
  PreparedLockstepMatch fresh = exchange.prepare(kThird);
  auto rebuilt = recover_session(std::move(fresh), exchange.config(), kThird, *assembled);
  ASSERT_TRUE(rebuilt.has_value() && rebuilt->has_value()) << (*rebuilt).error().message();
  EXPECT_EQ(exchange.core(2).records.state.current_tick, old_tick);
  EXPECT_EQ((*rebuilt)->records.state.current_tick, 700u);
  EXPECT_EQ((*rebuilt)->records.history, exchange.core(0).records.history);
  EXPECT_EQ((*rebuilt)->records.checkpoints, exchange.core(0).records.checkpoints);
  EXPECT_EQ((*rebuilt)->records.tick_records.back(), exchange.core(1).records.tick_records.back());
  auto proof = make_state_digest(**rebuilt);
  ASSERT_TRUE(proof.has_value());
  EXPECT_EQ(proof->digest, exchange.core(0).records.tick_records.back().chained_digest);
  exchange.replace(2, std::move(**rebuilt));
  exchange.playing[2] = true;
  net::reset_peer_tracking(exchange.core(0).records.tracker, kThird, 700);

  exchange.mismatch.reset();
  ASSERT_TRUE(run_agreeing(exchange, kTicks - 700).has_value());
  EXPECT_EQ(exchange.tick(), kTicks);
  EXPECT_FALSE(exchange.mismatch.has_value());
}

}  // namespace
}  // namespace zk::network_session::exchange_test
