// The session operations: concluding and the end wait, entering the match, leaving, refusals, the
// host's controls, removal, catch-ups, chat routing and the distribution of ticks with pacing.
#include <gtest/gtest.h>

#include <limits>

#include "session_test_network.h"
#include "zk/network_session/session_operations.h"

namespace zk::network_session {
namespace {

using test::kHost;
using test::kMember;
using test::kWatcher;
using test::SessionTestNetwork;

// These numbers are positions in the session event variant, compared with what index() returns, so
// reordering its alternatives means changing them here too.
constexpr std::size_t kMatchStartedKind = 0, kTickAppliedKind = 1, kPeerRemovedKind = 6, kChatLineKind = 8,
                      kSessionEndedKind = 9;

// The first call moves the running session to Concluded, queues one event, sends one Progress and
// starts the end wait. The second must notice that the session has already ended for this reason,
// or the countdowns would restart and the member would hear of the end twice.
TEST(SessionOperations, EndingTwiceWithTheSameReasonChangesNothingTheSecondTime) {
  SessionTestNetwork net;
  end_session(*net.host, net::kEndMatchOver);
  end_session(*net.host, net::kEndMatchOver);
  const auto& concluded = std::get<Concluded>(net.host->stage);
  // The ended match keeps its core, since the session was running when it ended.
  EXPECT_TRUE(concluded.core.has_value());
  EXPECT_EQ(concluded.end_reason, net::kEndMatchOver);
  EXPECT_EQ(test::drained_kinds(*net.host), std::vector<std::size_t>{kSessionEndedKind});

  // The host counts as having acknowledged its own end, so it is in the first list from the start
  // and only the member gets a countdown. The watcher is not waited for.
  const EndOfMatchWait& wait = net.host->end_wait;
  EXPECT_EQ(wait.stage, EndOfMatchWait::Stage::Waiting);
  EXPECT_EQ(wait.acknowledged, std::vector<net::PeerId>{kHost});
  EXPECT_EQ(wait.waiting, (std::vector<std::pair<net::PeerId, std::uint16_t>>{{kMember, 1000}}));
  EXPECT_EQ(wait.delay, 250);
  EXPECT_EQ(wait.fade, 0u);
  // One Progress only, with the host's id and tick.
  const auto progress = net.frames<net::Progress>(net.member);
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0].participant, kHost);
  EXPECT_EQ(progress[0].tick, 0u);
}

// With the host lost there is nobody to collect acknowledgements from, so the lockstep state
// itself is put into its ended phase and paused, and the end wait stays Idle instead of starting.
TEST(SessionOperations, AHostLossFinishesTheStateAndAWaitingSessionEndsWithoutCore) {
  SessionTestNetwork net;
  end_session(*net.host, net::kEndHostLost);
  const net::SessionState& state = net.state();
  EXPECT_EQ(state.phase, net::SessionPhase::ended(net::kEndHostLost));
  EXPECT_TRUE(state.paused);
  EXPECT_EQ(net.host->end_wait.stage, EndOfMatchWait::Stage::Idle);

  // Putting the stage back to one without a core sets up the second half. The events of the first
  // ending are drained as well, so that the count below covers the second ending alone.
  net.host->stage = Waiting{};
  (void)drain_session_events(*net.host);
  // The reason is the same as before, yet the call takes effect, because the stage is no longer
  // Concluded. The repeat is recognised by the stage together with the reason.
  end_session(*net.host, net::kEndHostLost);
  const auto& concluded = std::get<Concluded>(net.host->stage);
  EXPECT_FALSE(concluded.core.has_value());
  EXPECT_EQ(concluded.end_reason, net::kEndHostLost);
  const auto events = drain_session_events(*net.host);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<session_event::SessionEnded>(events[0]).reason, net::kEndHostLost);
}

// Starting becomes Running, while a session that has already concluded stays concluded, so a late
// call cannot bring an ended match back.
TEST(SessionOperations, EnteringTheMatchMovesOnlyAStartingSession) {
  SessionTestNetwork net;
  net.host->stage = Starting{test::scripted_core(test::scripted_config(0), kHost)};
  enter_running(*net.host);
  EXPECT_TRUE(std::holds_alternative<Running>(net.host->stage));
  net.host->stage = Concluded{std::nullopt, 0};
  enter_running(*net.host);
  EXPECT_TRUE(std::holds_alternative<Concluded>(net.host->stage));
  // The event is queued by both calls, including the one that left the stage alone, so a reader of
  // the events cannot take it as proof that the stage changed.
  EXPECT_EQ(test::drained_kinds(*net.host), (std::vector<std::size_t>{kMatchStartedKind, kMatchStartedKind}));
}

// The wait is built by hand with an empty waiting list. One call leaves Waiting at once and the
// 302 calls of the loop lead to Done, which makes the 303 steps.
TEST(SessionOperations, WithNobodyElseTheEndWaitFadesOutIn303Steps) {
  EndOfMatchWait wait;
  wait.acknowledged = {kHost};
  wait.stage = EndOfMatchWait::Stage::Waiting;
  std::vector<net::PeerId> disconnected;
  EXPECT_TRUE(advance_end_wait(wait, disconnected).empty());
  EXPECT_EQ(wait.stage, EndOfMatchWait::Stage::Fading);
  for (int step = 1; step <= 302; ++step) {
    // Checking the stage before each call fixes the exact length: after 301 calls of the loop it
    // must still be Fading, and the 302nd alone may finish it.
    ASSERT_EQ(wait.stage, EndOfMatchWait::Stage::Fading) << step;
    (void)advance_end_wait(wait, disconnected);
  }
  EXPECT_EQ(wait.stage, EndOfMatchWait::Stage::Done);
  EXPECT_EQ(wait.fade, 51u * kEndWaitFadeStep);
  // Done is final. A further call reports no expired peer and does not start the fade again, so a
  // caller may keep stepping a finished wait.
  EXPECT_TRUE(advance_end_wait(wait, disconnected).empty());
  EXPECT_EQ(wait.stage, EndOfMatchWait::Stage::Done);
}

// Two peers start with the same countdown. The watcher acknowledges in time and the member does
// not, so the wait is held up by the member alone until its countdown runs out.
TEST(SessionOperations, APeerThatNeverAcknowledgesExpiresOnThe1000thStep) {
  EndOfMatchWait wait;
  wait.acknowledged = {kHost};
  wait.waiting = {{kMember, kEndWaitCountdown}, {kWatcher, kEndWaitCountdown}};
  wait.stage = EndOfMatchWait::Stage::Waiting;
  std::vector<net::PeerId> disconnected;
  for (int step = 1; step < 1000; ++step) {
    // The acknowledgement arrives before the tenth step is taken, so nine steps have already been
    // counted off the watcher's countdown, which is the 9 subtracted in the last check.
    if (step == 10) wait.acknowledged.push_back(kWatcher);
    ASSERT_TRUE(advance_end_wait(wait, disconnected).empty()) << step;
  }
  EXPECT_EQ(wait.stage, EndOfMatchWait::Stage::Waiting);
  // The loop made 999 calls, so this is the 1000th. The return value names the peers that expired
  // in this very step, and the same peer is also added to the caller's list of disconnected ones.
  EXPECT_EQ(advance_end_wait(wait, disconnected), std::vector<net::PeerId>{kMember});
  EXPECT_EQ(disconnected, std::vector<net::PeerId>{kMember});
  // An expired peer no longer holds the wait up, so the step that drops the last one also starts
  // the fade.
  EXPECT_EQ(wait.stage, EndOfMatchWait::Stage::Fading);
  // The acknowledged watcher's countdown stopped where it was.
  EXPECT_EQ(wait.waiting[1].second, kEndWaitCountdown - 9);
}

// The result tells whether the id was new, so a caller can act on the first tick of a peer and
// ignore repeats. Ids stay in the order in which they were first noted.
TEST(SessionOperations, NotingAPeerTickAddsEachIdOnce) {
  std::vector<net::PeerId> list;
  EXPECT_TRUE(note_peer_tick(list, kMember));
  EXPECT_FALSE(note_peer_tick(list, kMember));
  EXPECT_TRUE(note_peer_tick(list, kHost));
  EXPECT_EQ(list, (std::vector<net::PeerId>{kMember, kHost}));
}

// Plays 15 ticks, then offers the 16th (which carries the digest report) with the member's newest
// pending entry `lag` ticks after the announced one.
std::vector<net::Pacing> pacing_after_lag(std::uint64_t lag) {
  SessionTestNetwork net;
  // After these ticks the current tick is 15, counted from 0, so the entries made below are for
  // the 16th tick.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(test::host_tick(net.core()).has_value());
  net::SessionState& state = net.state();
  // A tick can go out once each participant has an entry for it. Without both of these the
  // distribution would stop at once and no pacing would be sent.
  for (const net::PeerId peer : {kHost, kMember}) {
    auto entry = net::make_entry(state, peer, state.current_tick, {});
    EXPECT_TRUE(entry.has_value());
    EXPECT_TRUE(insert_checked_entry(net.core(), peer, *entry).has_value());
  }
  if (lag > 0) {
    // The later entry is a copy of the member's own with its three tick fields moved together. For
    // a lag of 5 at tick 15 it applies and is issued at tick 20 and names 21 as the next.
    net::Entry later = state.pending.at(net::EntryKey{state.current_tick, kMember.value});
    later.apply_tick += lag;
    later.issued_tick = later.apply_tick;
    later.next_tick = later.apply_tick + 1;
    // Written straight into the pending map, past insert_checked_entry, so that a lag as large as
    // 300 can be set up without entries for the ticks in between.
    state.pending.emplace(net::EntryKey{later.apply_tick, kMember.value}, later);
  }
  (void)net.received(net.member);
  auto distributed = host_distribute_ticks(*net.host);
  EXPECT_TRUE(distributed.has_value());
  // One tick goes out, then the distribution stops at the next one, for which the host has no
  // entry. The value_or turns a failed call into a mismatch here instead of an exception.
  EXPECT_EQ(distributed.value_or(TickDistribution{}), TickDistribution{kHost});
  EXPECT_TRUE(net.host->digest_reports.empty());
  EXPECT_EQ(test::drained_kinds(*net.host), std::vector<std::size_t>{kTickAppliedKind});
  std::vector<std::size_t> kinds;
  std::vector<net::Pacing> pacing;
  for (test::Received& item : net.received(net.member)) {
    auto& message = std::get<net::SessionMessage>(item);
    kinds.push_back(message.index());
    if (auto* frame = std::get_if<net::Pacing>(&message)) pacing.push_back(*frame);
  }
  // The commit, the digest report, then the pacing.
  EXPECT_GE(kinds.size(), 2u);
  // The ASSERT macros of GoogleTest need a function that returns void, so this helper guards the
  // indexing itself.
  if (kinds.size() >= 2) {
    EXPECT_EQ(kinds[0], 4u);
    EXPECT_EQ(kinds[1], 6u);
  }
  return pacing;
}

TEST(SessionOperations, DistributedTicksPaceTheMembersByTheirLag) {
  struct Case {
    std::uint64_t lag;
    // Empty means that no Pacing message may be sent at all, which differs from a message with a
    // hint of 0.
    std::optional<std::uint8_t> byte;
  };
  // A lag of 0 sends the hint 0, a lag of 1 is the wanted distance and sends nothing, 5 is passed
  // on as it is, and 300 is capped at 127.
  for (const Case& c : {Case{0, 0}, Case{1, std::nullopt}, Case{5, 5}, Case{300, 127}}) {
    const std::vector<net::Pacing> pacing = pacing_after_lag(c.lag);
    if (!c.byte) {
      EXPECT_TRUE(pacing.empty()) << c.lag;
    } else {
      ASSERT_EQ(pacing.size(), 1u) << c.lag;
      EXPECT_EQ(pacing[0].hint, *c.byte) << c.lag;
      EXPECT_EQ(pacing[0].session, test::scripted_config(0).session);
    }
  }
}

TEST(SessionOperations, DistributionStopsWhereATickIsNotReadyAndEndsAFinishedMatch) {
  SessionTestNetwork net;
  // A marker left by hand: it has to survive a call that distributes nothing and be cleared by one
  // that does.
  net.host->awaited_peer = kMember;
  auto waiting = host_distribute_ticks(*net.host);
  ASSERT_TRUE(waiting.has_value());
  // Neither participant has an entry yet, and the host is the one reported.
  EXPECT_EQ(waiting->waiting_for, kHost);
  EXPECT_EQ(net.host->awaited_peer, kMember);  // nothing was distributed

  net::SessionState& state = net.state();
  for (const net::PeerId peer : {kHost, kMember}) {
    auto entry = net::make_entry(state, peer, state.current_tick, {});
    ASSERT_TRUE(entry.has_value());
    ASSERT_TRUE(insert_checked_entry(net.core(), peer, *entry).has_value());
  }
  // This makes the scripted match report an outcome on its next tick, so the distribution has to
  // apply that tick and then end the session itself.
  test::scripted(net.core()).outcome_byte = 0;
  auto over = host_distribute_ticks(*net.host);
  ASSERT_TRUE(over.has_value());
  EXPECT_FALSE(net.host->awaited_peer.has_value());
  EXPECT_EQ(std::get<Concluded>(net.host->stage).end_reason, net::kEndMatchOver);
  // The order matters to a reader of the events: the deciding tick is reported before the end that
  // it causes.
  EXPECT_EQ(test::drained_kinds(*net.host), (std::vector<std::size_t>{kTickAppliedKind, kSessionEndedKind}));
  EXPECT_EQ(net.host->end_wait.stage, EndOfMatchWait::Stage::Waiting);

  // A paused state distributes nothing and is no failure.
  SessionTestNetwork paused;
  // No entries are pending here either, yet no awaited peer is reported, so the pause is looked at
  // before the entries.
  paused.state().paused = true;
  auto nothing = host_distribute_ticks(*paused.host);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(*nothing, TickDistribution{});
}

// A recorded PeerLeft pauses the match. Removing the member hands its part to the host, and as
// nobody else is departed or catching up, the match resumes in the same call.
TEST(SessionOperations, RemovingTheLastMissingMemberTakesOverAndResumes) {
  SessionTestNetwork net;
  ASSERT_TRUE(record_control(*net.host, net::Control::PeerLeft{kMember, true}).has_value());
  // Listed by hand, since the test records the control without going through the handling of a
  // lost connection.
  net.host->departed.push_back(DepartedMember{kMember, {}});
  ASSERT_TRUE(net.state().paused);

  ASSERT_TRUE(remove_participant(*net.host, kMember).has_value());
  EXPECT_TRUE(net.host->departed.empty());
  EXPECT_TRUE(net::is_host_driven(net.state(), kMember));
  EXPECT_FALSE(net.state().paused);
  EXPECT_EQ(test::drained_kinds(*net.host), std::vector<std::size_t>{kPeerRemovedKind});
  const auto controls = net.frames<net::Control>(net.member);
  // The three are the PeerLeft recorded above, the TakeOver and the resume. Numbering starts at 1,
  // so the resume carries sequence 3. The take-over has to come first, or the match would resume
  // with nobody playing the member.
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(controls[1].action, net::Control::Action(net::Control::TakeOver{kMember}));
  EXPECT_EQ(controls[2].action, net::Control::Action(net::Control::SetPaused{false}));
  EXPECT_EQ(controls[2].sequence, 3u);

  // A member already played by the host is not removed twice.
  ASSERT_TRUE(remove_participant(*net.host, kMember).has_value());
  EXPECT_TRUE(drain_session_events(*net.host).empty());
  EXPECT_TRUE(net.frames<net::Control>(net.member).empty());
}

TEST(SessionOperations, RemovalWhileAnotherIsCatchingUpStaysPaused) {
  SessionTestNetwork net;
  ASSERT_TRUE(record_control(*net.host, net::Control::PeerLeft{kMember, true}).has_value());
  // One peer still catching up is enough to hold the pause, even after the departed member has
  // been dealt with.
  net.host->catching_up = {kWatcher};
  ASSERT_TRUE(remove_participant(*net.host, kMember).has_value());
  EXPECT_TRUE(net.state().paused);
  // PeerLeft and TakeOver are sent, and the control that would resume the match is absent.
  EXPECT_EQ(net.frames<net::Control>(net.member).size(), 2u);
}

TEST(SessionOperations, ControlsAreRefusedWhereTheHostMayNotRecordThem) {
  using Kind = net::SessionError::Kind;
  SessionTestNetwork net;
  // The highest sequence leaves no next number. The control is refused instead of wrapping round
  // to 0, and the pause it asked for is not applied either.
  net.state().last_control_sequence = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(record_control(*net.host, net::Control::SetPaused{true}).error(),
            network_error_of(net::SessionError::of(Kind::Exhausted)));
  EXPECT_FALSE(net.state().paused);
  // The sequence is put back so that the following refusals come from the phase and not from the
  // exhausted numbers.
  net.state().last_control_sequence = 0;
  net.state().phase = net::SessionPhase::ended(0);
  EXPECT_EQ(record_control(*net.host, net::Control::SetPaused{true}).error(),
            network_error_of(net::SessionError::of(Kind::Ended)));
  net.state().phase.kind = net::SessionPhase::Kind::Lobby;
  EXPECT_EQ(record_control(*net.host, net::Control::SetPaused{true}).error(),
            network_error_of(net::SessionError::of(Kind::NotRunning)));
  // The same session now plays as the member over a fresh running core, so the phase is fine and
  // what remains to refuse is that the local peer is not the host.
  net.host->stage = Running{test::scripted_core(test::scripted_config(0), kMember)};
  net.host->local_peer = kMember;
  const auto refused = record_control(*net.host, net::Control::SetPaused{true});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(net::transport_error_text(refused.error()),
            "network protocol error: " + net::SessionError::of(Kind::HostOnly).message());
  // Four refusals have passed by now and none of them put a control on the wire.
  EXPECT_TRUE(net.frames<net::Control>(net.member).empty());

  // Outside the running match nothing is recorded, and that is no failure.
  net.host->stage = Waiting{};
  EXPECT_TRUE(record_control(*net.host, net::Control::SetPaused{true}).has_value());
}

TEST(SessionOperations, CatchUpsGoToWatchersAndResumedMembersOnly) {
  SessionTestNetwork net;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(test::host_tick(net.core()).has_value());
  // A connected member that has not dropped out needs no catch-up, so the call succeeds and sends
  // nothing.
  ASSERT_TRUE(send_catch_up_to_peer(*net.host, kMember).has_value());
  EXPECT_TRUE(net.received(net.member).empty());

  ASSERT_TRUE(send_catch_up_to_peer(*net.host, kWatcher).has_value());
  std::vector<test::Received> got = net.received(net.watcher);
  // The configuration has to come first, because the receiver needs it to rebuild from the record,
  // followed by at least one part of that record.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(std::get<net::SessionConfig>(std::get<net::SessionMessage>(got[0])), test::scripted_config(0));
  for (std::size_t i = 1; i < got.size(); ++i) {
    const auto& part = std::get<net::RecoveryPart>(std::get<net::SessionMessage>(got[i]));
    // Parts count from 0 while slot 0 of the list holds the configuration, hence the shift by one.
    // The parts belong to one record, taken after the 20 ticks played above.
    EXPECT_EQ(part.part_index, i - 1);
    EXPECT_EQ(part.record_tick, 20u);
  }
  // A watcher's catch-up is not noted here, so it does not hold up the match. The running catch-up
  // below does note its peer.
  EXPECT_TRUE(net.host->catching_up.empty());

  ASSERT_TRUE(send_running_catch_up(*net.host, kMember).has_value());
  EXPECT_EQ(net.host->catching_up, std::vector<net::PeerId>{kMember});
  got = net.received(net.member);
  ASSERT_GE(got.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<net::SessionConfig>(std::get<net::SessionMessage>(got[0])));

  // A lobby session sends the watcher the configuration alone, and no running catch-up.
  net.host->stage = Starting{test::scripted_core(test::scripted_config(0), kHost)};
  ASSERT_TRUE(send_catch_up_to_peer(*net.host, kWatcher).has_value());
  EXPECT_EQ(net.received(net.watcher).size(), 1u);
  ASSERT_TRUE(send_running_catch_up(*net.host, kWatcher).has_value());
  EXPECT_TRUE(net.received(net.watcher).empty());
}

TEST(SessionOperations, TheHostRoutesChatToItselfAndItsMembers) {
  SessionTestNetwork net;
  // The host shows the member's line with the name put before it and stores it in the history.
  host_route_chat(*net.host, kMember, net::ChatRequest{net::ChatKind::Say, {}, {}, "hi"});
  const auto events = drain_session_events(*net.host);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].index(), kChatLineKind);
  EXPECT_EQ(std::get<session_event::ChatLine>(events[0]).line.text, "Bob: hi");
  EXPECT_EQ(net.host->chat.history.size(), 1u);
  // The sender echoes its own line; the host's line reaches the member.
  EXPECT_TRUE(net.received(net.member).empty());
  host_route_chat(*net.host, kHost, net::ChatRequest{net::ChatKind::Say, {}, {}, "hello"});
  EXPECT_TRUE(drain_session_events(*net.host).empty());
  const auto deliveries = net.frames<net::ChatDelivery>(net.member);
  ASSERT_EQ(deliveries.size(), 1u);
  // The delivery carries the bare text and the sender's id, unlike the local line above, which
  // already has the name in it.
  EXPECT_EQ(deliveries[0].text, "hello");
  EXPECT_EQ(deliveries[0].sender, kHost);

  // A whisper to oneself and a sender outside the game are dropped.
  host_route_chat(*net.host, kMember, net::ChatRequest{net::ChatKind::Whisper, kMember, {}, "me"});
  host_route_chat(*net.host, kWatcher, net::ChatRequest{net::ChatKind::Say, {}, {}, "hello"});
  EXPECT_TRUE(drain_session_events(*net.host).empty());
  EXPECT_TRUE(net.received(net.member).empty());
}

// The End control must leave before the connection closes, so the member finds it first and the
// transport event last. In the other order the member would see a lost host instead of an ended
// match.
TEST(SessionOperations, TheLeavingHostEndsTheMatchForEveryone) {
  SessionTestNetwork net;
  leave_session(*net.host);
  EXPECT_EQ(std::get<Concluded>(net.host->stage).end_reason, net::kEndHostClosed);
  EXPECT_EQ(net.state().phase.kind, net::SessionPhase::Kind::Running);  // not applied locally
  std::vector<test::Received> got = net.received(net.member);
  ASSERT_FALSE(got.empty());
  const auto& end = std::get<net::Control>(std::get<net::SessionMessage>(got[0]));
  EXPECT_EQ(end.action, net::Control::Action(net::Control::End{0}));
  // The End takes the next free sequence number although the host does not apply it to its own
  // state.
  EXPECT_EQ(end.sequence, 1u);
  EXPECT_TRUE(std::holds_alternative<net::TransportEvent>(got.back()));
  EXPECT_EQ(test::drained_kinds(*net.host), std::vector<std::size_t>{kSessionEndedKind});
}

TEST(SessionOperations, ARefusedPeerLearnsWhyAndALeavingMemberTellsTheHost) {
  SessionTestNetwork net;
  refuse_peer(net.host->endpoint, kWatcher);
  // Lobby messages reach the pages' lease, the disconnection the session's.
  auto pages = network_transport::TransportLease::observer(net.watcher_cell);
  std::vector<net::LobbyMessage> lobby;
  for (test::Received& item : net.received(pages))
    if (auto* message = std::get_if<net::LobbyMessage>(&item)) lobby.push_back(*message);
  ASSERT_EQ(lobby.size(), 1u);
  EXPECT_EQ(std::get<net::JoinRefused>(lobby[0]).reason, net::JoinRefusal::MatchStarted);
  std::vector<test::Received> got;
  got = net.received(net.watcher);
  // The lobby refusal does not show up on this lease, so the session reads the disconnection and
  // nothing else.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<net::TransportDisconnected>(std::get<net::TransportEvent>(got[0])));

  // The member's endpoint moves into a session of its own, so from here on net.member must not be
  // used.
  NetworkSession member{.endpoint = std::move(net.member), .local_peer = kMember, .stage = Waiting{}};
  leave_session(member);
  // The member's stage is left as it was.
  EXPECT_TRUE(std::holds_alternative<Waiting>(member.stage));
  // The host sees the refused watcher go, then the member's Leave and its departure.
  got = net.received(net.host->endpoint);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<net::TransportEvent>(got[0]));
  EXPECT_TRUE(std::holds_alternative<net::Leave>(std::get<net::LobbyMessage>(got[1])));
  EXPECT_TRUE(std::holds_alternative<net::TransportEvent>(got[2]));
}

}  // namespace
}  // namespace zk::network_session
