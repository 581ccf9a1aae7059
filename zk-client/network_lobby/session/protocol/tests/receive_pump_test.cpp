// The receive pump: connection changes, the lobby's Leave, the start, entries and commits, pacing,
// departed members, kept events after a failure, and a diverged member rebuilt on the recovery worker.
#include <gtest/gtest.h>

#include "session_test_network.h"
#include "zk/network_session/session_operations.h"
#include "zk/platform/thread.h"
#include "zk/session_protocol/receive_pump.h"

namespace zk::session_protocol {
namespace {

using network_session::NetworkSession;
using network_session::Running;
using network_session::Starting;
using network_session::Waiting;
using network_session::test::kHost;
using network_session::test::kMember;
using network_session::test::kWatcher;
using network_session::test::SessionTestNetwork;
namespace event = network_session::session_event;
namespace test = network_session::test;

// Numbers compared with what kinds() returns for the drained events. The list skips 7, and the
// host-loss test uses 9 as a literal, so a change in the numbering has to be carried there too.
constexpr std::size_t kMatchStarted = 0, kTickApplied = 1, kPeerLost = 2, kPeerDiverged = 3, kRebuildStarted = 4,
                      kPeerRejoined = 5, kPeerRemoved = 6, kChatLine = 8;

// Gives fresh scripted matches; the n-th (from 0) starts to differ at the tick given for it.
class ScriptedSource final : public network_session::SessionRebuildSource {
 public:
  // With the default empty list no rebuilt match is given a tick at which to differ.
  explicit ScriptedSource(std::vector<std::optional<std::uint64_t>> differs = {}) : differs_(std::move(differs)) {}
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> rebuild_match_runtime()
      const override {
    auto match = std::make_unique<test::ScriptedMatch>();
    // The counter is mutable because the interface's method is const, and atomic because the
    // rebuild runs on the recovery worker while the test thread holds the same source.
    const std::size_t n = built_++;
    // Matches past the end of the list keep ScriptedMatch's own default. With {60} the first
    // rebuilt match differs from tick 60 and a second one gets no tick from here.
    if (n < differs_.size()) match->differs_from = differs_[n];
    return test::scripted_prepared(std::move(match));
  }

 private:
  std::vector<std::optional<std::uint64_t>> differs_;
  mutable std::atomic<std::size_t> built_{0};
};

// The host session of the network with a member session around the member's lease.
struct PumpRig {
  // Declared before the member because the member's endpoint is moved out of it in the
  // constructor. Members are built in this order and destroyed in reverse, so the session goes
  // before its network.
  SessionTestNetwork net;
  NetworkSession member;

  // By default the member still waits for the host's configuration. Tests that need a playing
  // member pass a Running stage with a core of its own, which skips the start exchange and the
  // fields it would fill.
  explicit PumpRig(network_session::SessionStage member_stage = Waiting{0, test::scripted_prepared()})
      : member{.endpoint = std::move(net.member), .local_peer = kMember, .stage = std::move(member_stage)} {
    member.members = {kHost, kMember};
    // The start test depends on this value: a configuration with match_parameter 2 has to be
    // refused against it.
    member.victories_required = 1;
    member.chat.own_id = kMember;
  }

  // Settles the network first, so that what the other side sent earlier in the test is there to be
  // received. Tests that queue events by hand or only move the clock call pump_network_transport
  // directly.
  std::expected<void, net::NetworkError> pump_host() {
    net.settle();
    return pump_network_transport(*net.host, net.clock);
  }
  std::expected<void, net::NetworkError> pump_member() {
    net.settle();
    return pump_network_transport(member, net.clock);
  }
  // Dereferences the core unchecked, so it may be called only once the member's stage holds one.
  network_session::LockstepCore& member_core() { return *network_session::session_core(member); }

  // One tick: both participants' empty entries for the announced tick, the host's distribution and
  // the member's application.
  void play_tick() {
    // A failing ASSERT leaves only this function, not the calling test, whose loop goes on. When
    // several failures are printed, the first one is the cause to look at.
    net::SessionState& state = net.state();
    // Both entries are for the tick the host is ready to announce. At current tick 5 with an input
    // delay of 2 that would be tick 7; with no delay it is the current tick itself.
    const std::uint64_t tick = state.current_tick + state.configuration.input_delay;
    auto own = net::make_entry(state, kHost, tick, {});
    ASSERT_TRUE(own.has_value());
    // The host's own entry goes straight into its core before the pump. The member's entry then
    // completes the tick inside pump_host, which distributes it; the other way round the tick
    // would stay pending.
    ASSERT_TRUE(network_session::insert_checked_entry(net.core(), kHost, *own).has_value());
    // Made from the member's own state but for the host's tick, so the two sessions have to be in
    // step when this is called.
    auto entry = net::make_entry(member_core().records.state, kMember, tick, {});
    ASSERT_TRUE(entry.has_value());
    ASSERT_TRUE(network_session::send_session_message(member.endpoint, kHost, *entry).has_value());
    auto host = pump_host();
    ASSERT_TRUE(host.has_value()) << net::transport_error_text(host.error());
    // This pump settles after the host's distribution, so when play_tick returns the commit has
    // also reached a connected watcher, which can then be pumped without settling.
    auto got = pump_member();
    ASSERT_TRUE(got.has_value()) << net::transport_error_text(got.error());
  }
};

std::vector<std::size_t> kinds(NetworkSession& session) { return test::drained_kinds(session); }

TEST(ReceivePump, ShortPacketsAndLobbyMessagesOtherThanLeaveChangeNothing) {
  PumpRig rig;
  const std::vector<std::uint8_t> short_packet = {'Z', 'K', 'L'};
  ASSERT_TRUE(rig.member.endpoint.send(kHost, 0, short_packet).has_value());
  auto ready = net::encode_lobby_message(net::SetReady{true});
  ASSERT_TRUE(ready.has_value());
  ASSERT_TRUE(rig.member.endpoint.send(kHost, 0, *ready).has_value());
  // Taken before the pump, so that the comparison below shows the host sent no numbered control
  // message in answer.
  const std::uint64_t sequence = rig.net.state().last_control_sequence;
  ASSERT_TRUE(rig.pump_host().has_value());
  EXPECT_TRUE(kinds(*rig.net.host).empty());
  EXPECT_TRUE(std::holds_alternative<Running>(rig.net.host->stage));
  EXPECT_EQ(rig.net.state().last_control_sequence, sequence);
  // Both packets count as handled although they had no effect; neither may stay queued for the
  // next call.
  EXPECT_TRUE(rig.net.host->unhandled_events.empty());
}

TEST(ReceivePump, AMemberStartsOnTheHostsConfigurationAndTheHostStartsOnTheLastReady) {
  PumpRig rig;
  const net::SessionConfig config = test::scripted_config(0);
  // The host's stage is built by hand as if it had already offered the match. The lambda uses
  // EXPECT because ASSERT returns without a value, which a function returning a core cannot do.
  rig.net.host->stage = Starting{[&] {
    auto core = network_session::start_member_session(test::scripted_prepared(), config, kHost);
    EXPECT_TRUE(core.has_value());
    auto ready = network_session::make_session_ready(*core);
    EXPECT_TRUE(ready.has_value());
    // The host's own Ready is counted here, which leaves the member's as the last one missing.
    // That is why the host's next pump can start the match.
    EXPECT_TRUE(net::accept_ready(core->records.state, kHost, *ready).has_value());
    return std::move(*core);
  }()};

  // Another Victories Required is refused with its sentence and leaves the member waiting.
  net::SessionConfig other = config;
  // The rig's member expects 1, so 2 is the one difference that can cause the refusal.
  other.match_parameter = 2;
  ASSERT_TRUE(network_session::send_session_message(rig.net.host->endpoint, kMember, other).has_value());
  auto refused = rig.pump_member();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(net::transport_error_text(refused.error()),
            "The host's offer does not match the lobby's Victories Required.");
  // The refused offer must leave the sub-step where it was, otherwise the correct offer that
  // follows would not be taken.
  EXPECT_EQ(std::get<Waiting>(rig.member.stage).sub_step, 0);

  ASSERT_TRUE(network_session::send_session_message(rig.net.host->endpoint, kMember, config).has_value());
  ASSERT_TRUE(rig.pump_member().has_value());
  EXPECT_TRUE(std::holds_alternative<Starting>(rig.member.stage));
  // The configuration is retained in the session itself, beside the core; the tests that begin in
  // Running set this field by hand.
  EXPECT_EQ(rig.member.retained_configuration, config);

  ASSERT_TRUE(rig.pump_host().has_value());
  EXPECT_TRUE(std::holds_alternative<Running>(rig.net.host->stage));
  // The confirmed list names the member alone; the host is not entered in its own list.
  EXPECT_EQ(rig.net.host->confirmed, std::vector<net::PeerId>{kMember});
  EXPECT_EQ(kinds(*rig.net.host), std::vector<std::size_t>{kMatchStarted});

  ASSERT_TRUE(rig.pump_member().has_value());
  EXPECT_TRUE(std::holds_alternative<Running>(rig.member.stage));
  EXPECT_EQ(kinds(rig.member), std::vector<std::size_t>{kMatchStarted});

  // Twenty ticks go past the first digest report, which covers ticks 0 to 15, so the missing
  // mismatch below means that digests were really compared.
  for (int i = 0; i < 20; ++i) rig.play_tick();
  EXPECT_EQ(rig.member_core().records.state.current_tick, 20u);
  EXPECT_EQ(rig.member_core().records.tracker.peers.at(kHost.value).mismatch, std::nullopt);
  // The start event was drained above, so twenty ticks must give exactly twenty events.
  EXPECT_EQ(kinds(rig.member).size(), 20u);
}

TEST(ReceivePump, ADepartedMemberIsRemovedAfter120Seconds) {
  PumpRig rig;
  rig.member.endpoint.disconnect(std::nullopt);
  ASSERT_TRUE(rig.pump_host().has_value());
  // The loss pauses the match and opens a departed record, but the member keeps its team until the
  // waiting time is over.
  EXPECT_EQ(kinds(*rig.net.host), std::vector<std::size_t>{kPeerLost});
  ASSERT_EQ(rig.net.host->departed.size(), 1u);
  EXPECT_TRUE(rig.net.state().paused);
  EXPECT_EQ(rig.net.host->disconnected_members, std::vector<net::PeerId>{kMember});

  // The waiting time counts from the recorded drop, not from the start of the test. It is copied
  // now because the record is gone after the removal.
  const platform::Duration dropped = rig.net.host->departed[0].dropped_at;
  rig.net.clock.set(platform::saturating_add(dropped, platform::Duration::from_millis(119'000)));
  ASSERT_TRUE(pump_network_transport(*rig.net.host, rig.net.clock).has_value());
  EXPECT_EQ(rig.net.host->departed.size(), 1u);
  EXPECT_TRUE(kinds(*rig.net.host).empty());

  // The limit is inclusive: at 119 seconds the member is still kept, at exactly 120 seconds it is
  // removed.
  rig.net.clock.set(platform::saturating_add(dropped, platform::Duration::from_millis(120'000)));
  ASSERT_TRUE(pump_network_transport(*rig.net.host, rig.net.clock).has_value());
  EXPECT_TRUE(rig.net.host->departed.empty());
  EXPECT_EQ(kinds(*rig.net.host), std::vector<std::size_t>{kPeerRemoved});
  // Removal hands the team to the host and lifts the pause together; a match left paused here
  // would have nobody to wait for.
  EXPECT_TRUE(net::is_host_driven(rig.net.state(), kMember));
  EXPECT_FALSE(rig.net.state().paused);
}

TEST(ReceivePump, EntriesOutsideTheWindowOrForAnotherTickDoNotFailTheCall) {
  PumpRig rig(Running{test::scripted_core(test::scripted_config(0), kMember)});
  const net::SessionState& state = rig.member_core().records.state;
  // Built as a regular entry for tick 20 and then moved to 40 by hand. Its three tick fields
  // change together (40, 40, 41), so what is at odds is its distance from the current tick 0.
  auto far = net::make_entry(state, kMember, 20, {});
  ASSERT_TRUE(far.has_value());
  far->apply_tick = 40;  // beyond the window
  far->issued_tick = 40 - 0;
  far->next_tick = 41;
  ASSERT_TRUE(network_session::send_session_message(rig.member.endpoint, kHost, *far).has_value());
  auto entry = net::make_entry(state, kMember, 0, {});
  ASSERT_TRUE(entry.has_value());
  ASSERT_TRUE(network_session::send_session_message(rig.member.endpoint, kHost, *entry).has_value());
  auto pumped = rig.pump_host();
  ASSERT_TRUE(pumped.has_value()) << net::transport_error_text(pumped.error());
  // The entry waits for the host's own; the distribution named it.
  EXPECT_EQ(rig.net.state().pending.size(), 1u);

  // The same entry again is refused, and fails the call, unless its sender is catching up.
  ASSERT_TRUE(network_session::send_session_message(rig.member.endpoint, kHost, *entry).has_value());
  // A repeated entry is treated more strictly than one beyond the window: the first fails the
  // call, the second is passed over.
  EXPECT_FALSE(rig.pump_host().has_value());
  // The same bytes are sent once more and only this list differs, so the success below comes from
  // the catching-up state alone.
  rig.net.host->catching_up = {kMember};
  ASSERT_TRUE(network_session::send_session_message(rig.member.endpoint, kHost, *entry).has_value());
  EXPECT_TRUE(rig.pump_host().has_value());
}

TEST(ReceivePump, AFailedEventKeepsTheEarlierEffectsAndTheLaterEventsForTheNextCall) {
  PumpRig rig(Running{test::scripted_core(test::scripted_config(0), kMember)});
  // This entry is accepted first so that its second sending, between two chat lines, is the event
  // that fails.
  auto entry = net::make_entry(rig.member_core().records.state, kMember, 0, {});
  ASSERT_TRUE(entry.has_value());
  ASSERT_TRUE(network_session::send_session_message(rig.member.endpoint, kHost, *entry).has_value());
  ASSERT_TRUE(rig.pump_host().has_value());

  // An ASSERT in here leaves only the lambda; the test itself goes on.
  const auto say = [&](std::string text) {
    ASSERT_TRUE(network_session::send_session_message(rig.member.endpoint, kHost,
                                                      net::ChatRequest{net::ChatKind::Say, {}, {}, std::move(text)})
                    .has_value());
  };
  say("first");
  ASSERT_TRUE(network_session::send_session_message(rig.member.endpoint, kHost, *entry).has_value());  // refused
  say("third");
  ASSERT_FALSE(rig.pump_host().has_value());
  auto events = drain_session_events(*rig.net.host);
  // The call stops at the refused entry: the line before it has taken effect, the line after it
  // has not been looked at.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<event::ChatLine>(events[0]).line.text, "Bob: first");
  // The one event left is the third message. The refused entry is not put back, or each later call
  // would fail on it again.
  EXPECT_EQ(rig.net.host->unhandled_events.size(), 1u);

  say("fourth");
  ASSERT_TRUE(rig.pump_host().has_value());
  events = drain_session_events(*rig.net.host);
  // Kept events are handled before newly received ones, so the third line comes out ahead of the
  // fourth and the sending order holds across the failed call.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<event::ChatLine>(events[0]).line.text, "Bob: third");
  EXPECT_EQ(std::get<event::ChatLine>(events[1]).line.text, "Bob: fourth");
  EXPECT_TRUE(rig.net.host->unhandled_events.empty());
}

TEST(ReceivePump, PacingNudgesTheMembersInputLead) {
  PumpRig rig(Running{test::scripted_core(test::scripted_config(0), kMember)});
  // The rig begins in Running and skips the start exchange that would fill this, while pacing is
  // matched to the member's session.
  rig.member.retained_configuration = test::scripted_config(0);
  rig.member.input_lead_adjustment = 5;
  const net::SessionRef session = test::scripted_config(0).session;
  network_session::send_pacing(*rig.net.host, kMember, 255);
  ASSERT_TRUE(rig.pump_member().has_value());
  EXPECT_EQ(rig.member.input_lead_adjustment, 7);
  // The adjustment ends at 32, which is 25 above the 7 reached before, although 31 messages are
  // sent here.
  for (int i = 0; i < 31; ++i) network_session::send_pacing(*rig.net.host, kMember, 0);
  // Pacing of another session is ignored.
  net::SessionRef other = session;
  // The identity stays the same and only the revision moves, so the test shows that the revision
  // has to match as well.
  other.revision += 1;
  ASSERT_TRUE(network_session::send_session_message(rig.net.host->endpoint, kMember, net::Pacing{other, 200}).has_value());
  ASSERT_TRUE(rig.pump_member().has_value());
  EXPECT_EQ(rig.member.input_lead_adjustment, 32);
}

TEST(ReceivePump, ConnectionsOfWatchersAreLeftToTheLobbyAndUnknownResumptionsRefused) {
  PumpRig rig;
  // An observer lease on the watcher's cell lets the test read what the host sends there. The
  // first read clears what had already arrived.
  auto pages = network_transport::TransportLease::observer(rig.net.watcher_cell);
  (void)rig.net.received(pages);
  // Events placed in this queue are taken by the next pump as if the transport had reported them,
  // so no real connection is needed. The flag tells a new connection (false) from a resumed one
  // (true).
  rig.net.host->unhandled_events.push_back(net::TransportConnected{kWatcher, false});
  ASSERT_TRUE(pump_network_transport(*rig.net.host, rig.net.clock).has_value());
  EXPECT_TRUE(rig.net.received(pages).empty());

  rig.net.host->unhandled_events.push_back(net::TransportConnected{kWatcher, true});
  ASSERT_TRUE(pump_network_transport(*rig.net.host, rig.net.clock).has_value());
  // Stays false when no lobby message arrives. A lobby message of another kind makes std::get
  // throw, which also fails the test.
  bool refused = false;
  for (test::Received& item : rig.net.received(pages))
    if (auto* lobby = std::get_if<net::LobbyMessage>(&item))
      refused = std::get<net::JoinRefused>(*lobby).reason == net::JoinRefusal::MatchStarted;
  EXPECT_TRUE(refused);

  // A departed member that comes back is caught up.
  rig.net.host->departed.push_back(network_session::DepartedMember{kMember, {}});
  // Set together with the departed record, as a real loss leaves them; the removal test shows the
  // pump filling both.
  rig.net.host->disconnected_members = {kMember};
  rig.net.host->unhandled_events.push_back(net::TransportConnected{kMember, true});
  ASSERT_TRUE(pump_network_transport(*rig.net.host, rig.net.clock).has_value());
  // The returning member changes lists: it leaves the disconnected members and is caught up before
  // it plays again.
  EXPECT_EQ(rig.net.host->catching_up, std::vector<net::PeerId>{kMember});
  EXPECT_TRUE(rig.net.host->disconnected_members.empty());
}

TEST(ReceivePump, TheHostsLeaveEndsTheMemberOnceAndTheHostsLossKeepsItsReason) {
  PumpRig rig(Running{test::scripted_core(test::scripted_config(0), kMember)});
  // The order of the two queued events matters. The loss comes first and sets the end reason; the
  // Leave behind it must neither replace that reason nor raise a second event.
  rig.member.unhandled_events.push_back(net::TransportDisconnected{kHost, net::DisconnectReason::of(net::DisconnectReason::Kind::Lost)});
  auto leave = net::encode_lobby_message(net::Leave{});
  ASSERT_TRUE(leave.has_value());
  rig.member.unhandled_events.push_back(net::TransportReceived{kHost, 0, *leave});
  ASSERT_TRUE(pump_network_transport(rig.member, rig.net.clock).has_value());
  EXPECT_EQ(std::get<network_session::Concluded>(rig.member.stage).end_reason, net::kEndHostLost);
  EXPECT_EQ(kinds(rig.member), std::vector<std::size_t>{9});
}

// A member whose match starts to differ is found, paused for, rebuilt on the recovery worker and
// back in step; when it differs a second time it is removed.
TEST(ReceivePump, ADivergedMemberIsRebuiltAndASecondDivergenceRemovesIt) {
  auto differing = std::make_unique<test::ScriptedMatch>();
  // Tick 5 lies inside the first report, ticks 0 to 15, so the difference is there early but is
  // found only after 16 ticks.
  differing->differs_from = 5;
  PumpRig rig(Running{test::scripted_core(test::scripted_config(0), kMember, std::move(differing))});
  // Both this and the rebuild source are needed for the recovery, and the rig sets neither.
  rig.member.retained_configuration = test::scripted_config(0);
  rig.member.rebuild_source = std::make_shared<ScriptedSource>(std::vector<std::optional<std::uint64_t>>{60});

  for (int i = 0; i < 16; ++i) rig.play_tick();
  (void)kinds(rig.member);
  (void)kinds(*rig.net.host);
  // The member's report reaches the host.
  ASSERT_TRUE(rig.pump_host().has_value());
  EXPECT_EQ(kinds(*rig.net.host), std::vector<std::size_t>{kPeerDiverged});
  EXPECT_TRUE(rig.net.state().paused);
  // A diverged member is entered as catching up and as departed at once, although its connection
  // never dropped.
  EXPECT_EQ(rig.net.host->catching_up, std::vector<net::PeerId>{kMember});
  EXPECT_EQ(rig.net.host->departed.size(), 1u);
  // This record outlives the rebuild and is what makes the next divergence a second one, which
  // ends in removal instead of another catch-up.
  EXPECT_EQ(rig.net.host->recent_divergences.size(), 1u);

  // The member takes the catch-up and rebuilds on the worker; meanwhile it behaves as assembling.
  ASSERT_TRUE(rig.pump_member().has_value());
  EXPECT_TRUE(rig.member.recovery_job.active());
  // Waiting only lets the worker finish, with 60 seconds as the bound against a hang. The rebuilt
  // core is taken over by the pump that follows, and the job counts as active until then.
  ASSERT_TRUE(rig.member.recovery_job.wait(std::chrono::seconds(60)));
  ASSERT_TRUE(pump_network_transport(rig.member, rig.net.clock).has_value());
  EXPECT_FALSE(rig.member.recovery_job.active());
  EXPECT_EQ(kinds(rig.member), (std::vector<std::size_t>{kRebuildStarted, kPeerRejoined}));
  // The rebuild ends at the tick where the host paused, so the member can go on with tick 16.
  EXPECT_EQ(rig.member_core().records.state.current_tick, 16u);

  // The host lifts the pause only after it has received the member's word from the rebuilt state,
  // hence one more host pump.
  ASSERT_TRUE(rig.pump_host().has_value());
  EXPECT_EQ(kinds(*rig.net.host), std::vector<std::size_t>{kPeerRejoined});
  EXPECT_FALSE(rig.net.state().paused);
  EXPECT_TRUE(rig.net.host->catching_up.empty());
  EXPECT_TRUE(rig.net.host->departed.empty());

  // The rebuilt match differs from tick 60 on: found at the report of ticks 64..79, it is removed.
  ASSERT_TRUE(rig.pump_member().has_value());
  // From tick 16 at most 64 ticks are played, up to tick 80, just enough to complete the report of
  // ticks 64 to 79. The host pump after the loop takes in a report sent during the last round.
  for (int i = 0; i < 64 && !net::is_host_driven(rig.net.state(), kMember); ++i) rig.play_tick();
  ASSERT_TRUE(rig.pump_host().has_value());
  // Kept in a variable because draining empties the queue. The ticks played before the report have
  // events of their own, so only the last two are compared.
  const std::vector<std::size_t> host_events = kinds(*rig.net.host);
  ASSERT_GE(host_events.size(), 2u);
  EXPECT_EQ(host_events[host_events.size() - 2], kPeerDiverged);
  EXPECT_EQ(host_events.back(), kPeerRemoved);
  EXPECT_TRUE(net::is_host_driven(rig.net.state(), kMember));
  EXPECT_FALSE(rig.net.state().paused);

  // After the removal the match goes on, the host playing the member's team.
  const std::uint64_t removed_at = rig.net.state().current_tick;
  for (int i = 0; i < 20; ++i) {
    net::SessionState& state = rig.net.state();
    // An entry for this tick may be left pending from before the removal, and a second one for the
    // same tick and author must not be inserted.
    if (!state.pending.contains(net::EntryKey{state.current_tick, kHost.value})) {
      auto own = net::make_entry(state, kHost, state.current_tick, {});
      ASSERT_TRUE(own.has_value());
      ASSERT_TRUE(network_session::insert_checked_entry(rig.net.core(), kHost, *own).has_value());
    }
    // The host now plays the member's team.
    if (!state.pending.contains(net::EntryKey{state.current_tick, kMember.value})) {
      auto filled = net::submit_host_driven_entry(state, kMember, {});
      ASSERT_TRUE(filled.has_value()) << filled.error().message();
      ASSERT_TRUE(network_session::insert_checked_entry(rig.net.core(), kMember, *filled).has_value());
    }
    // Both entries were put in locally and no participant's message completes the tick, so the
    // distribution is called directly.
    ASSERT_TRUE(network_session::host_distribute_ticks(*rig.net.host).has_value());
    ASSERT_TRUE(rig.pump_member().has_value());
    ASSERT_TRUE(rig.pump_host().has_value());
  }
  EXPECT_FALSE(rig.net.state().paused);
  EXPECT_EQ(rig.net.state().current_tick, removed_at + 20);
  // The removed member still applies commits with its differing match, but its digests must not
  // raise another divergence.
  for (const std::size_t kind : kinds(*rig.net.host)) EXPECT_NE(kind, kPeerDiverged);
}

TEST(ReceivePump, AWatcherJoiningMidMatchKeepsTheCommitsThatArriveWhileItRebuilds) {
  PumpRig rig(Running{test::scripted_core(test::scripted_config(0), kMember)});
  // The watcher has taken the configuration but holds no prepared match, so its core can come only
  // from the rebuild source.
  NetworkSession watcher{.endpoint = std::move(rig.net.watcher),
                         .local_peer = kWatcher,
                         .stage = Waiting{network_session::kConfigurationTaken, std::nullopt}};
  watcher.members = {kHost, kMember};
  watcher.victories_required = 1;
  watcher.spectator = true;
  watcher.rebuild_source = std::make_shared<ScriptedSource>();

  for (int i = 0; i < 3; ++i) rig.play_tick();
  // Sent at tick 3, so the catch-up covers ticks 0 to 2. The five ticks played next reach the
  // watcher as ordinary commits behind it.
  ASSERT_TRUE(network_session::send_catch_up_to_peer(*rig.net.host, kWatcher).has_value());
  for (int i = 0; i < 5; ++i) rig.play_tick();
  ASSERT_TRUE(pump_network_transport(watcher, rig.net.clock).has_value());
  EXPECT_TRUE(watcher.recovery_job.active());
  // One pump takes the catch-up and the commits for ticks 3 to 7. No core exists yet to apply
  // them, so they are held back in order.
  EXPECT_EQ(watcher.held_back_commits.size(), 5u);
  ASSERT_TRUE(watcher.recovery_job.wait(std::chrono::seconds(60)));
  ASSERT_TRUE(pump_network_transport(watcher, rig.net.clock).has_value());
  ASSERT_TRUE(std::holds_alternative<Running>(watcher.stage));
  EXPECT_EQ(network_session::session_core(watcher)->records.state.current_tick, 8u);
  // The three caught-up ticks raise no events of their own. The five held-back commits do, and
  // they come after the rejoin.
  EXPECT_EQ(kinds(watcher), (std::vector<std::size_t>{kRebuildStarted, kPeerRejoined, kTickApplied, kTickApplied,
                                                      kTickApplied, kTickApplied, kTickApplied}));
  // The watcher's chained digest is the host's.
  EXPECT_EQ(network_session::session_core(watcher)->records.tick_records.back(),
            rig.net.core().records.tick_records.back());

  // Later commits are taken as they come.
  rig.play_tick();
  ASSERT_TRUE(pump_network_transport(watcher, rig.net.clock).has_value());
  EXPECT_EQ(network_session::session_core(watcher)->records.state.current_tick, 9u);
}

TEST(ReceivePump, AFailedRebuildKeepsTheOldCore) {
  PumpRig rig(Running{test::scripted_core(test::scripted_config(0), kMember)});
  rig.member.retained_configuration = test::scripted_config(0);
  // Without a source the job itself fails; sending and receiving the catch-up still succeed.
  rig.member.rebuild_source = nullptr;
  for (int i = 0; i < 3; ++i) rig.play_tick();
  ASSERT_TRUE(network_session::send_running_catch_up(*rig.net.host, kMember).has_value());
  ASSERT_TRUE(rig.pump_member().has_value());
  ASSERT_TRUE(rig.member.recovery_job.wait(std::chrono::seconds(60)));
  // The failure shows at the pump that collects the job, not at the one that began it.
  auto failed = pump_network_transport(rig.member, rig.net.clock);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(net::transport_error_text(failed.error()), network_session::kNoRebuildSourceText);
  // The old core is replaced only by a finished rebuild, so after the failure the member still
  // stands at tick 3 and keeps playing.
  EXPECT_EQ(rig.member_core().records.state.current_tick, 3u);
  EXPECT_TRUE(std::holds_alternative<Running>(rig.member.stage));
}

}  // namespace
}  // namespace zk::session_protocol
