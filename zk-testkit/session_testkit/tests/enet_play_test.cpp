// The fixture match over real ENet on 127.0.0.1, every joiner behind a link that loses 10 % of the
// datagrams each way, duplicates 5 %, reorders within 3 and delays by 40 ms ± 30 ms: a host, two
// members and a watcher agree on every tick's digests for 1,000 ticks, and a member whose program is
// reset comes back with its resume token, is rebuilt on the recovery worker and agrees again. Every
// play is bounded in wall-clock time. A joiner the host turns away fails the loopback's opening at
// once with the host's reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <variant>

#include "fixture_game.h"
#include "zk/enet_transport/handshake.h"
#include "zk/session_testkit/enet_loopback.h"

namespace zk::session_testkit {
namespace {

using namespace std::chrono_literals;
using test::FixtureGame;
namespace event = network_session::session_event;

// Every joiner's link loses 10 % of the datagrams each way. A message that a run of losses holds up
// stalls its lane while ENet's retransmission wait doubles, but the connection counts as lost only
// once nothing at all has come through it for the program's bound of silence.
EnetLoopbackSettings faulty_links(std::uint64_t seed) {
  EnetLoopbackSettings settings;
  settings.faults.seed = seed;
  settings.faults.loss = 0.10;
  settings.faults.duplication = 0.05;
  settings.faults.reorder_depth = 3;
  settings.faults.delay = 40ms;
  settings.faults.jitter = 30ms;
  return with_loaded_machine_limits(settings);
}

RigSettings enet_play() {
  RigSettings settings;
  settings.input_delay = 2;
  // A lost datagram holds its lane up for a retransmission of 200 ms or more; entries well ahead
  // keep the host's ticks going meanwhile.
  settings.entry_lead = 20;
  settings.scripts = fixture_gameplay_scripts();
  settings.real_time_limit = 240s;
  return settings;
}

// Frames until `done`, for at most `limit` of wall-clock time; whether it came.
[[nodiscard]] ::testing::AssertionResult frames_until(SessionRig& rig, const std::function<bool()>& done,
                                                      std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return ::testing::AssertionFailure() << "not within the limit";
    if (auto stepped = rig.frame(); !stepped) return ::testing::AssertionFailure() << stepped.error();
  }
  return ::testing::AssertionSuccess();
}

// Whether the machine queued an event of this kind, about `peer` when the kind names one.
template <class Event>
bool queued(const RigMachine& machine, std::optional<net::PeerId> peer = std::nullopt) {
  for (const network_session::SessionEvent& happened : machine.events) {
    const auto* found = std::get_if<Event>(&happened);
    if (found == nullptr) continue;
    if constexpr (requires { found->peer; }) {
      if (!peer || found->peer == *peer) return true;
    } else {
      return true;
    }
  }
  return false;
}

// Every machine's count of applied ticks and whether it saw a peer lost, for a failure message.
std::string applied_counts(const std::vector<RigMachine>& machines) {
  std::string counts;
  for (const RigMachine& machine : machines) {
    if (!counts.empty()) counts += ", ";
    counts += std::to_string(machine.ticks.size());
    if (queued<event::PeerLost>(machine)) counts += " (a peer lost)";
  }
  return counts;
}

// Where a member's return stands, for a failure message: the member's session and rebuild, the host's
// view of it and the link's counts.
std::string return_state(const std::vector<RigMachine>& machines, std::size_t member, net::PeerId peer,
                         const net_testkit::UdpFaultLink& link) {
  const RigMachine& back = machines[member];
  std::string text = back.rejoining ? "the member is not yet admitted" : "the member is admitted";
  if (back.session) {
    text += ", its stage " + std::to_string(back.session->stage.index());
    text +=
        back.session->recovery.in_progress ? ", a recovery record arriving" : ", no recovery record arriving";
    text += back.session->recovery_job.active() ? ", a rebuild running" : ", no rebuild running";
  }
  const network_session::NetworkSession& host = *machines[0].session;
  const bool awaited = std::ranges::find(host.catching_up, peer) != host.catching_up.end();
  const bool departed = std::ranges::any_of(
      host.departed, [&](const network_session::DepartedMember& m) { return m.peer == peer; });
  text += awaited ? "; the host awaits its proof" : "; the host awaits no proof";
  text += departed ? ", counts it departed" : ", does not count it departed";
  text += "; the link forwarded " + std::to_string(link.forwarded()) + " and dropped " +
          std::to_string(link.dropped());
  return text;
}

void expect_no_mismatch(std::vector<RigMachine>& machines) {
  EXPECT_EQ(first_disagreeing_tick(machines), std::nullopt);
  for (std::size_t i = 0; i < machines.size(); ++i) {
    const network_session::LockstepCore* core = network_session::session_core(*machines[i].session);
    ASSERT_NE(core, nullptr) << i;
    for (const auto& [peer, digests] : core->records.tracker.peers)
      EXPECT_FALSE(digests.mismatch.has_value()) << i << " about " << peer;
  }
}

TEST(EnetLoopbackAdmission, AJoinerTheHostTurnsAwayFailsTheOpeningAtOnceWithItsReason) {
  EnetLoopbackSettings settings;
  settings.config.joiner_limit = 1;
  settings.admission_limit = 120s;
  const auto started = std::chrono::steady_clock::now();
  auto loopback = EnetLoopback::open(2, settings);
  ASSERT_FALSE(loopback.has_value());
  const auto sentence = enet_transport::disconnect_code_sentence(
      static_cast<std::uint32_t>(enet_transport::DisconnectCode::SessionFull));
  ASSERT_TRUE(sentence.has_value());
  EXPECT_EQ(loopback.error(), "joiner 1 was not admitted: " + std::string(*sentence));
  // Well before the admission's bound.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
}

TEST(EnetFixturePlay, EveryMachineAgreesOnEveryTickThroughFaultyLinks) {
  FixtureGame game;
  auto loopback = EnetLoopback::open(3, faulty_links(61));
  ASSERT_TRUE(loopback.has_value()) << loopback.error();
  auto rig = SessionRig::open_connected(game.factory(), enet_play(), (*loopback)->take_transports());
  ASSERT_TRUE(rig.has_value()) << rig.error();
  auto played = (*rig)->play_ticks(1000, std::numeric_limits<std::size_t>::max());
  ASSERT_TRUE(played.has_value()) << played.error();
  ASSERT_TRUE(*played) << "1,000 ticks were not played within the wall-clock limit; applied by machine: "
                       << applied_counts((*rig)->machines());

  std::vector<RigMachine>& machines = (*rig)->machines();
  expect_no_mismatch(machines);
  for (std::size_t i = 0; i < machines.size(); ++i) {
    ASSERT_GE(machines[i].ticks.size(), 1000u) << i;
    for (std::size_t t = 0; t < machines[i].ticks.size(); ++t) ASSERT_EQ(machines[i].ticks[t].tick, t) << i;
  }
  for (std::size_t i = 0; i < 3; ++i) EXPECT_GT((*loopback)->link(i).dropped(), 0u) << i;
}

TEST(EnetFixtureRecovery, AResetMemberComesBackWithItsTokenAndIsRebuilt) {
  FixtureGame game;
  auto loopback = EnetLoopback::open(3, faulty_links(62));
  ASSERT_TRUE(loopback.has_value()) << loopback.error();
  auto rig = SessionRig::open_connected(game.factory(), enet_play(), (*loopback)->take_transports());
  ASSERT_TRUE(rig.has_value()) << rig.error();
  auto played = (*rig)->play_ticks(300, std::numeric_limits<std::size_t>::max());
  ASSERT_TRUE(played.has_value()) << played.error();
  ASSERT_TRUE(*played);

  // The second member's program is reset; the host counts it lost once nothing has come from it for
  // the bound of silence, and waits.
  std::vector<RigMachine>& machines = (*rig)->machines();
  constexpr net::PeerId kReset{3};
  (*rig)->reset(2);
  ASSERT_TRUE(frames_until(
      **rig, [&] { return queued<event::PeerLost>(machines[0], kReset); }, 70s));
  EXPECT_TRUE(network_session::session_core(*machines[0].session)->records.state.paused);

  // It comes back with its token: the host sends its catch-up, the member rebuilds on the worker and
  // proves its state, and the host takes it back. A connection lost on the way through the faulty
  // link before the host admitted it is tried again, as its player would.
  for (int attempt = 1;; ++attempt) {
    auto back = (*loopback)->reconnect(1);
    ASSERT_TRUE(back.has_value()) << back.error();
    (*rig)->rejoin(2, std::move(*back));
    ASSERT_TRUE(frames_until(
        **rig,
        [&] {
          return queued<event::PeerRejoined>(machines[0], kReset) || machines[2].rejoin_ended.has_value();
        },
        90s))
        << return_state(machines, 2, kReset, (*loopback)->link(1));
    if (!machines[2].rejoin_ended) break;
    const std::string& ended = *machines[2].rejoin_ended;
    // Only a connection that went silent is tried again; the host turning it away fails the test.
    ASSERT_TRUE(ended == "the connection was lost" || ended == "the host did not answer" ||
                ended.starts_with("no answer from the host"))
        << ended << " (attempt " << attempt << ")";
    ASSERT_LT(attempt, 3) << "three attempts to come back were lost";
  }
  EXPECT_TRUE(queued<event::RebuildStarted>(machines[2]));
  EXPECT_TRUE(queued<event::PeerRejoined>(machines[2], kReset));  // its own match rebuilt
  const net::SessionState& hosted = network_session::session_core(*machines[0].session)->records.state;
  EXPECT_FALSE(hosted.disconnected.contains(kReset));  // PeerReturned
  EXPECT_FALSE(net::is_host_driven(hosted, kReset));

  // Every later tick agrees on every machine.
  const std::uint64_t returned_at = hosted.current_tick;
  ASSERT_TRUE(frames_until(
      **rig,
      [&] {
        for (const RigMachine& machine : machines)
          if (machine.ticks.empty() || machine.ticks.back().tick < returned_at + 300) return false;
        return true;
      },
      240s));
  expect_no_mismatch(machines);
  EXPECT_FALSE(network_session::session_core(*machines[0].session)->records.state.paused);
  std::size_t after = 0;
  for (const network_session::AppliedTick& tick : machines[2].ticks)
    after += tick.tick >= returned_at ? 1 : 0;
  EXPECT_GE(after, 300u);
}

}  // namespace
}  // namespace zk::session_testkit
