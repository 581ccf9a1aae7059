// A host, two members and a watcher play a whole match over the in-memory network with a varying
// delay: on every tick every machine has the same snapshot and chained digests, no tracker records a
// mismatch, and every machine ends with the match over.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

#include "zk/base/bytes.h"
#include "zk/session_testkit/session_rig.h"

namespace zk::session_testkit {
namespace {

constexpr std::uint64_t kMatchTicks = 2000;

// A match whose state is its tick and a random word, over after `kMatchTicks` ticks; it can start
// to differ from a given tick on.
class LoopbackMatch final : public network_session::LockstepMatch {
 public:
  explicit LoopbackMatch(std::optional<std::uint64_t> differs_from = std::nullopt) : differs_from_(differs_from) {}
  [[nodiscard]] std::uint64_t engine_tick() const override { return tick_; }
  [[nodiscard]] std::optional<net::ActorRef> current_actor() const override { return net::ActorRef{1, 0, 1}; }
  [[nodiscard]] std::array<std::uint32_t, 3> random_words() const override { return {word_, 2, 3}; }
  [[nodiscard]] std::uint8_t outcome() const override {
    return tick_ >= kMatchTicks ? 0 : network_session::kOutcomePlaying;
  }
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> snapshot_bytes() override {
    base::ByteWriter out(8);
    out.u32_le(static_cast<std::uint32_t>(tick_)).u32_le(word_);
    out.u8(differs_from_ && tick_ >= *differs_from_ ? 1 : 0);
    return std::move(out).take();
  }
  [[nodiscard]] std::optional<std::uint64_t> input_ordinal() const override { return std::nullopt; }
  [[nodiscard]] std::expected<void, std::string> apply_input(const replay::RecordedInput&,
                                                             std::optional<std::uint64_t>) override {
    return {};
  }
  [[nodiscard]] std::expected<bool, std::string> run_step() override {
    ++tick_;
    word_ = word_ * 1664525u + 1013904223u;
    return true;
  }

 private:
  std::uint64_t tick_ = 0;
  std::uint32_t word_ = 1;
  std::optional<std::uint64_t> differs_from_;
};

network_session::PreparedLockstepMatch loopback_match(std::optional<std::uint64_t> differs_from = std::nullopt) {
  network_session::CheckedSetupValues checked;
  checked.rules = net::RulesIdentity{net::kProtocolVersion, net::kRulesRevision, network_session::kAiPolicyRevision,
                                     network_session::kSnapshotVersion, {}};
  checked.assets = {net::AssetIdentity{1, 32, {}}};
  checked.controllers = {{}, {}, {}};
  checked.seed = 11;
  return network_session::PreparedLockstepMatch{std::make_unique<LoopbackMatch>(differs_from), std::move(checked)};
}

class SessionRigPlay : public testing::TestWithParam<std::uint8_t> {};

TEST_P(SessionRigPlay, EveryMachineAgreesOnEveryTickToTheEnd) {
  RigSettings settings;
  settings.network = net_testkit::SimulatedSettings{7, std::chrono::milliseconds(40), std::chrono::milliseconds(30)};
  settings.input_delay = GetParam();
  auto rig = SessionRig::open([] { return loopback_match(); }, settings);
  ASSERT_TRUE(rig.has_value()) << rig.error();
  // Each tick takes at most a round trip of 140 ms, 7 frames.
  auto played = (*rig)->play(kMatchTicks * 8);
  ASSERT_TRUE(played.has_value()) << played.error();
  EXPECT_TRUE(*played);

  std::vector<RigMachine>& machines = (*rig)->machines();
  EXPECT_EQ(first_disagreeing_tick(machines), std::nullopt);
  for (std::size_t i = 0; i < machines.size(); ++i) {
    const RigMachine& machine = machines[i];
    ASSERT_EQ(machine.ticks.size(), kMatchTicks) << i;
    for (std::size_t t = 0; t < machine.ticks.size(); ++t) ASSERT_EQ(machine.ticks[t].tick, t) << i;
    const auto& concluded = std::get<network_session::Concluded>(machine.session->stage);
    EXPECT_EQ(concluded.end_reason, net::kEndMatchOver) << i;
    ASSERT_TRUE(concluded.core.has_value());
    for (const auto& [peer, digests] : concluded.core->records.tracker.peers)
      EXPECT_FALSE(digests.mismatch.has_value()) << i << " about " << peer;
    ASSERT_FALSE(machine.events.empty());
    EXPECT_EQ(std::get<network_session::session_event::SessionEnded>(machine.events.back()).reason,
              net::kEndMatchOver)
        << i;
  }
  // The host's end wait hears from both members.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE((*rig)->frame().has_value());
  EXPECT_EQ(machines[0].session->end_wait.acknowledged.size(), 3u);
}

TEST(SessionRigLead, EntriesAheadOfTheAnnouncedTickKeepEveryMachineInStep) {
  RigSettings settings;
  settings.network =
      net_testkit::SimulatedSettings{8, std::chrono::milliseconds(40), std::chrono::milliseconds(30)};
  settings.input_delay = 1;
  settings.entry_lead = 10;
  auto rig = SessionRig::open([] { return loopback_match(); }, settings);
  ASSERT_TRUE(rig.has_value()) << rig.error();
  // With entries well ahead a round trip no longer holds up every tick.
  auto played = (*rig)->play(kMatchTicks * 2);
  ASSERT_TRUE(played.has_value()) << played.error();
  EXPECT_TRUE(*played);
  std::vector<RigMachine>& machines = (*rig)->machines();
  EXPECT_EQ(first_disagreeing_tick(machines), std::nullopt);
  for (std::size_t i = 0; i < machines.size(); ++i) EXPECT_EQ(machines[i].ticks.size(), kMatchTicks) << i;

  settings.entry_lead = 31;
  auto beyond = SessionRig::open([] { return loopback_match(); }, settings);
  ASSERT_FALSE(beyond.has_value());
  EXPECT_EQ(beyond.error(), "the entry lead reaches beyond the entry window");
}

TEST(SessionRigRecovery, AMemberLostFor120SecondsIsRemovedAndTheMatchResumes) {
  RigSettings settings;
  settings.network = net_testkit::SimulatedSettings{3, std::chrono::milliseconds(40), std::chrono::milliseconds(30)};
  auto rig = SessionRig::open([] { return loopback_match(); }, settings);
  ASSERT_TRUE(rig.has_value()) << rig.error();
  auto played = (*rig)->play_ticks(300, 300 * 8);
  ASSERT_TRUE(played.has_value()) << played.error();
  ASSERT_TRUE(*played);
  (*rig)->drop(2);

  // Paused while the member is away: 119 s of frames move no tick.
  std::vector<RigMachine>& machines = (*rig)->machines();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE((*rig)->frame().has_value());
  const std::size_t paused_at = machines[0].ticks.size();
  for (int i = 0; i < 119 * 50 - 60; ++i) ASSERT_TRUE((*rig)->frame().has_value());
  EXPECT_EQ(machines[0].ticks.size(), paused_at);
  ASSERT_EQ(machines[0].session->departed.size(), 1u);
  EXPECT_EQ(machines[0].session->departed[0].peer, net::PeerId{3});

  auto ended = (*rig)->play(kMatchTicks * 8);
  ASSERT_TRUE(ended.has_value()) << ended.error();
  EXPECT_TRUE(*ended);
  EXPECT_EQ(first_disagreeing_tick(machines), std::nullopt);
  for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{3}})
    EXPECT_EQ(machines[i].ticks.size(), kMatchTicks) << i;
  bool removed = false;
  for (const network_session::SessionEvent& event : machines[0].events)
    if (const auto* gone = std::get_if<network_session::session_event::PeerRemoved>(&event))
      removed = gone->peer == net::PeerId{3};
  EXPECT_TRUE(removed);
}

// The ticks at which the machine's digests differ from the host's.
std::vector<std::uint64_t> ticks_differing_from_host(const std::vector<RigMachine>& machines, std::size_t machine) {
  std::vector<std::uint64_t> differing;
  for (const network_session::AppliedTick& tick : machines[machine].ticks) {
    const network_session::AppliedTick& host = machines[0].ticks.at(tick.tick);
    if (host.chained_digest != tick.chained_digest || host.snapshot_digest != tick.snapshot_digest)
      differing.push_back(tick.tick);
  }
  return differing;
}

TEST(SessionRigRecovery, AChangedMemberIsRebuiltAndRejoinsAndASecondChangeRemovesIt) {
  // The fourth match prepared (the second member's) differs after tick 600, its rebuild after 1200.
  auto prepared = std::make_shared<std::atomic<int>>(0);
  const MatchFactory factory = [prepared] {
    const int n = (*prepared)++;
    if (n == 2) return loopback_match(600);
    if (n == 4) return loopback_match(1200);
    return loopback_match();
  };
  RigSettings settings;
  settings.network = net_testkit::SimulatedSettings{5, std::chrono::milliseconds(40), std::chrono::milliseconds(30)};
  auto rig = SessionRig::open(factory, settings);
  ASSERT_TRUE(rig.has_value()) << rig.error();
  // The removed member stands still where it left the host's state; everyone else plays to the end.
  std::vector<RigMachine>& machines = (*rig)->machines();
  const auto others_concluded = [&] {
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{3}})
      if (!std::holds_alternative<network_session::Concluded>(machines[i].session->stage)) return false;
    return true;
  };
  for (std::size_t frame = 0; frame < kMatchTicks * 10 && !others_concluded(); ++frame)
    ASSERT_TRUE((*rig)->frame().has_value());
  ASSERT_TRUE(others_concluded());

  std::vector<std::size_t> host_kinds;
  for (const network_session::SessionEvent& event : machines[0].events)
    if (event.index() >= 3 && event.index() <= 6) host_kinds.push_back(event.index());
  EXPECT_EQ(host_kinds, (std::vector<std::size_t>{3, 5, 3, 6}));  // diverged, rejoined, diverged, removed
  for (const std::size_t i : {std::size_t{1}, std::size_t{3}}) {
    EXPECT_TRUE(ticks_differing_from_host(machines, i).empty()) << i;
    EXPECT_EQ(machines[i].ticks.size(), kMatchTicks) << i;
  }
  // The changed member differs from tick 600 until it is rebuilt, agrees again, and differs from 1200 on.
  const std::vector<std::uint64_t> differing = ticks_differing_from_host(machines, 2);
  ASSERT_FALSE(differing.empty());
  EXPECT_EQ(differing.front(), 599u);  // the state after tick 599 is the first changed one
  bool agreed_between = true;
  for (const std::uint64_t tick : differing)
    if (tick >= 700 && tick < 1199) agreed_between = false;
  EXPECT_TRUE(agreed_between);
  EXPECT_GE(differing.back(), 1199u);
  bool rebuilt = false;
  for (const network_session::SessionEvent& event : machines[2].events)
    if (const auto* back = std::get_if<network_session::session_event::PeerRejoined>(&event))
      rebuilt = back->peer == net::PeerId{3};
  EXPECT_TRUE(rebuilt);
}

INSTANTIATE_TEST_SUITE_P(InputDelay, SessionRigPlay, testing::Values(std::uint8_t{0}, std::uint8_t{2}));

}  // namespace
}  // namespace zk::session_testkit
