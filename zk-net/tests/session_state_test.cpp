// The lockstep state: confirmation and start, entries inside the window with the host's placement of
// relayed entries, commits with and without input delay, controls with their sequence and the
// pause rules, and the end of a session.
#include <gtest/gtest.h>

#include <vector>

#include "zk/net/session_state.h"

namespace zk::net::session_state_test {
namespace {

using Kind = SessionError::Kind;

// Sixteen bytes that every config, entry and control here shares. ChecksEntries changes only the
// first one to get SessionMismatch, so the exact values don't matter as long as the first byte
// isn't zero.
constexpr SessionIdentity kIdentity = {9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 2, 3, 4, 5, 6, 7};
constexpr PeerId kHost{1};
constexpr PeerId kSecond{2};
constexpr PeerId kThird{3};

// Builds the valid base that tests copy and break one field at a time. Teams count from 1: the
// host plays team 1, kSecond plays team 2 and a computer plays team 3. kThird takes part but
// controls no team, so it must confirm before the start yet can never author an entry.
SessionConfig config_with(std::uint8_t delay, std::vector<PeerId> participants = {kHost, kSecond, kThird}) {
  SessionConfig config;
  config.session = SessionRef{kIdentity, 3};
  config.host = kHost;
  config.seed = 77;
  config.input_delay = delay;
  config.rules.ai_policy_revision = 37;
  config.rules.snapshot_version = 1;
  config.participants = std::move(participants);
  config.controllers = {TeamController{TeamController::Kind::Player, kHost, 0},
                        TeamController{TeamController::Kind::Player, kSecond, 0},
                        TeamController{TeamController::Kind::Computer, {}, 40}};
  config.assets = {AssetIdentity{1, 32, {}}};
  return config;
}

// Skips the confirmation exchange by marking every participant ready and setting the phase
// directly, so a test begins at tick 0 with an empty entry table. `own` decides whether the state
// acts as host or as member, and it must be in the participant list. The check is an EXPECT
// because gtest's fatal ASSERT macros only work in functions returning void.
SessionState running(const SessionConfig& config, PeerId own) {
  auto state = new_member_state(config, own);
  EXPECT_TRUE(state.has_value());
  state->ready.insert(config.participants.begin(), config.participants.end());
  state->phase.kind = SessionPhase::Kind::Running;
  return *state;
}

// A body with an actor and one two-byte action. The two parts belong together: an actor without
// actions, or actions without an actor, is refused as OutOfTurn. A default body with neither is
// the valid empty entry.
EntryBody acting(std::uint8_t team, std::uint8_t byte = 1) {
  EntryBody body;
  body.actor = ActorRef{team, 0, 5};
  body.actions = {ActionBytes::of(std::vector<std::uint8_t>{byte, 10})};
  return body;
}

// The host's own empty entries and the second participant's, for one apply tick.
void fill_tick(SessionState& host, std::uint64_t tick) {
  // kThird gets no entry because it controls no team, so these two are all that a commit waits
  // for. The state must be the host's, since insert_host_entry refuses members, and `tick` must
  // lie within the entry window.
  auto own = make_entry(host, kHost, tick, {});
  auto second = make_entry(host, kSecond, tick, {});
  ASSERT_TRUE(own && second);
  ASSERT_TRUE(insert_host_entry(host, kHost, *own).has_value());
  ASSERT_TRUE(insert_host_entry(host, kSecond, *second).has_value());
}

// Uses the same identity and revision 3 as config_with, so a refusal in the control tests comes
// from the sequence, the tick, the sender or the action and not from a session mismatch.
Control control(std::uint64_t sequence, std::uint64_t tick, Control::Action action) {
  return Control{SessionRef{kIdentity, 3}, sequence, tick, action};
}

TEST(SessionState, ConfirmsAndStarts) {
  const SessionConfig config = config_with(0);
  auto host = new_member_state(config, kHost);
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(host->phase, SessionPhase{});
  const PreparedMatchValues prepared{config.rules, config.assets, config.initial_state_digest};
  auto ready = make_ready(*host, prepared);
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(ready->configuration_digest, *config_digest(config));
  // The sender is passed separately from the message, and the two must name the same participant.
  // A second confirmation from the same one is refused as Duplicate.
  ASSERT_TRUE(accept_ready(*host, kHost, *ready).has_value());
  EXPECT_EQ(accept_ready(*host, kHost, *ready).error().kind, Kind::Duplicate);

  // Three participants and two confirmations.
  Ready second = *ready;
  // Changing only the participant is enough for a valid confirmation, because the configuration
  // digest is the same for everyone who prepared the same match.
  second.participant = kSecond;
  EXPECT_EQ(accept_ready(*host, kThird, second).error().kind, Kind::UnauthenticatedPeer);
  ASSERT_TRUE(accept_ready(*host, kSecond, second).has_value());
  EXPECT_EQ(make_start(*host).error().kind, Kind::NotReady);
  Ready third = second;
  third.participant = kThird;
  ASSERT_TRUE(accept_ready(*host, kThird, third).has_value());
  auto start = make_start(*host);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(accept_start(*host, kSecond, *start).error().kind, Kind::HostOnly);
  ASSERT_TRUE(accept_start(*host, kHost, *start).has_value());
  EXPECT_EQ(host->phase.kind, SessionPhase::Kind::Running);
  // The phase is checked before repeats: kThird has already confirmed, yet the answer is
  // AlreadyStarted and not Duplicate.
  EXPECT_EQ(accept_ready(*host, kThird, third).error().kind, Kind::AlreadyStarted);

  // Each block starts again from `prepared`, so exactly one part differs from the configuration
  // and the error kind names that part. The asset case, for example, has size 33 where the
  // configuration says 32.
  PreparedMatchValues other = prepared;
  other.rules.rules_revision = 28;
  auto member = new_member_state(config, kSecond);
  EXPECT_EQ(make_ready(*member, other).error().kind, Kind::RulesMismatch);
  other = prepared;
  other.assets[0].size = 33;
  EXPECT_EQ(make_ready(*member, other).error().kind, Kind::AssetsMismatch);
  other = prepared;
  other.initial_state_digest.bytes[0] = 1;
  EXPECT_EQ(make_ready(*member, other).error().kind, Kind::InitialStateMismatch);
  // A member that has not confirmed cannot start.
  EXPECT_EQ(accept_start(*member, kHost, *start).error().kind, Kind::NotReady);
}

TEST(SessionState, ConstructionChecksTheConfigurationAndTheOwnId) {
  SessionConfig config = config_with(0);
  // A member's id must be among the participants, while an observer's must be outside them and not
  // zero. PeerId 9 therefore fails as a member and works as an observer.
  EXPECT_EQ(new_member_state(config, PeerId{9}).error().kind, Kind::UnauthenticatedPeer);
  EXPECT_EQ(new_observer_state(config, kSecond).error().kind, Kind::UnauthenticatedPeer);
  EXPECT_EQ(new_observer_state(config, PeerId{0}).error().kind, Kind::UnauthenticatedPeer);
  auto observer = new_observer_state(config, PeerId{9});
  ASSERT_TRUE(observer.has_value());
  EXPECT_TRUE(is_observer(*observer));
  // An observer's state begins with all three participants counted as ready, since it takes no
  // part in the confirmations itself.
  EXPECT_EQ(observer->ready.size(), 3u);
  // Resuming goes straight to Running without new confirmations, and it is open to participants
  // other than the host.
  EXPECT_EQ(resume_state(config, kHost).error().kind, Kind::HostOnly);
  EXPECT_EQ(resume_state(config, kSecond)->phase.kind, SessionPhase::Kind::Running);

  struct Case {
    void (*change)(SessionConfig&);
    Kind kind;
  };
  const Case cases[] = {
      {[](SessionConfig& c) {
         // Ids 1 and 2 stay in the list, so the controllers still point at real participants and
         // the number of participants is the only thing wrong.
         c.participants.clear();
         for (std::uint32_t i = 1; i <= 9; ++i) c.participants.push_back(PeerId{i});
       },
       Kind::InvalidConfig},
      {[](SessionConfig& c) { c.controllers.resize(1); }, Kind::InvalidConfig},
      {[](SessionConfig& c) { c.tick_rate = 60; }, Kind::InvalidConfig},
      {[](SessionConfig& c) { c.controllers[2].level = 0; }, Kind::InvalidConfig},
      {[](SessionConfig& c) { c.rules.protocol_version = 10; }, Kind::Version},
  };
  for (const Case& c : cases) {
    SessionConfig changed = config;
    c.change(changed);
    EXPECT_EQ(new_member_state(changed, kHost).error().kind, c.kind);
  }
}

TEST(SessionState, ChecksEntries) {
  const SessionConfig config = config_with(2);
  const SessionState host = running(config, kHost);
  // With delay 2, an entry applied at tick 4 is issued at 4 - 2 = 2 and names 5 as the next tick.
  auto entry = make_entry(host, kSecond, 4, acting(2));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->issued_tick, 2u);
  EXPECT_EQ(entry->next_tick, 5u);
  // Apply tick 1 is below the delay of 2, so no issue tick exists for it. The largest 64-bit tick
  // fails at the other end, because the next tick would overflow.
  EXPECT_EQ(make_entry(host, kSecond, 1, {}).error().kind, Kind::Sequence);
  EXPECT_EQ(make_entry(host, kSecond, ~std::uint64_t{0}, {}).error().kind, Kind::Exhausted);
  EXPECT_EQ(make_entry(host, kThird, 4, {}).error().kind, Kind::UnauthenticatedPeer);
  // Team 1 belongs to the host, so kSecond may not act for it even though the body is well formed.
  EXPECT_EQ(make_entry(host, kSecond, 4, acting(1)).error().kind, Kind::OutOfTurn);

  struct Case {
    void (*change)(Entry&);
    Kind kind;
  };
  const Case cases[] = {
      {[](Entry& e) { e.identity[0] = 0; }, Kind::SessionMismatch},
      {[](Entry& e) { e.revision = 4; }, Kind::RevisionMismatch},
      {[](Entry& e) { e.next_tick = 6; }, Kind::Sequence},
      {[](Entry& e) { e.issued_tick = 3; }, Kind::Sequence},
      {[](Entry& e) { e.body.actions.push_back(ActionBytes::of(std::vector<std::uint8_t>(18, 1))); },
       Kind::Bounds},
      {[](Entry& e) { e.body.actions.clear(); }, Kind::OutOfTurn},
      {[](Entry& e) { e.body.actor.reset(); }, Kind::OutOfTurn},
      {[](Entry& e) { e.body.actor->member = 8; }, Kind::OutOfTurn},
      {[](Entry& e) { e.body.actor->team = 3; }, Kind::OutOfTurn},
  };
  // Every case starts from a fresh copy of the valid entry, so one change can't hide another. The
  // timing fields are tied to the apply tick: for tick 4, an issue tick of 3 or a next tick of 6
  // is refused.
  for (const Case& c : cases) {
    Entry changed = *entry;
    c.change(changed);
    EXPECT_EQ(check_session_entry(changed, host).error().kind, c.kind);
  }
}

TEST(SessionState, EntriesAreRefusedOutsideTheRunningPhaseAndWindow) {
  const SessionConfig config = config_with(2);
  auto lobby = new_member_state(config, kSecond);
  EXPECT_EQ(submit_local_entry(*lobby, 2, {}).error().kind, Kind::NotRunning);
  SessionState member = running(config, kSecond);
  // At current tick 0 with delay 2 the window runs from tick 2 to tick 31, both included. The
  // calls on 1 and 32 test the first tick outside each end.
  EXPECT_TRUE(submit_local_entry(member, 2, {}).has_value());
  EXPECT_TRUE(submit_local_entry(member, 31, {}).has_value());
  EXPECT_EQ(submit_local_entry(member, 1, {}).error().kind, Kind::OutOfWindow);
  EXPECT_EQ(submit_local_entry(member, 32, {}).error().kind, Kind::OutOfWindow);
  EXPECT_EQ(submit_host_driven_entry(member, kSecond, {}).error().kind, Kind::HostOnly);
  finish_session(member, kEndHostClosed);
  EXPECT_EQ(submit_local_entry(member, 2, {}).error().kind, Kind::Ended);

  SessionState host = running(config, kHost);
  // The host may author entries for another participant only once that participant is in
  // host_driven. The caller gives no tick; the entry lands on the earliest open one, 0 + 2 = 2.
  EXPECT_EQ(submit_host_driven_entry(host, kSecond, {}).error().kind, Kind::UnauthenticatedPeer);
  host.host_driven.insert(kSecond);
  auto driven = submit_host_driven_entry(host, kSecond, {});
  ASSERT_TRUE(driven.has_value());
  EXPECT_EQ(driven->author, kSecond);
  EXPECT_EQ(driven->apply_tick, 2u);
}

TEST(SessionState, TheHostInsertsEntriesAtTheirOwnTick) {
  const SessionConfig config = config_with(2);
  SessionState host = running(config, kHost);
  auto acted = make_entry(host, kSecond, 3, acting(2));
  auto empty = make_entry(host, kSecond, 3, {});
  ASSERT_TRUE(acted && empty);
  // The entry names kSecond as author, so it can't be inserted under the host's id.
  EXPECT_EQ(insert_host_entry(host, kHost, *acted).error().kind, Kind::UnauthenticatedPeer);
  ASSERT_TRUE(insert_host_entry(host, kSecond, *acted).has_value());
  // An empty entry over one with actions changes nothing; the reverse is a repeat.
  ASSERT_TRUE(insert_host_entry(host, kSecond, *empty).has_value());
  EXPECT_EQ(host.pending.at(EntryKey{3, 2}), *acted);
  // A separate state is needed because tick 3 is already taken in `host`. Here the empty entry
  // comes first and is kept, unlike in accept_relayed_entry, which replaces an empty entry with
  // one that has actions.
  SessionState other = running(config, kHost);
  ASSERT_TRUE(insert_host_entry(other, kSecond, *empty).has_value());
  EXPECT_EQ(insert_host_entry(other, kSecond, *acted).error().kind, Kind::Duplicate);

  // make_entry doesn't look at the window, so building an entry for tick 33 succeeds and only the
  // insertion refuses it.
  auto late = make_entry(host, kSecond, 33, {});
  EXPECT_EQ(insert_host_entry(host, kSecond, *late).error().kind, Kind::OutOfWindow);
  host.disconnected.insert(kSecond);
  auto next = make_entry(host, kSecond, 4, {});
  EXPECT_EQ(insert_host_entry(host, kSecond, *next).error().kind, Kind::Disconnected);
  SessionState member = running(config, kSecond);
  EXPECT_EQ(insert_host_entry(member, kSecond, *next).error().kind, Kind::HostOnly);
}

TEST(SessionState, RelayedEntriesTakeTheFirstFreeTick) {
  const SessionConfig config = config_with(2);
  SessionState host = running(config, kHost);
  // Moves the window to ticks 12 through 41. The entry asks for tick 5, which has passed, so it is
  // placed at 12 and its issue tick is rewritten to 12 - 2 = 10. Sending it again finds 12 taken
  // by actions and moves on to 13.
  host.current_tick = 10;
  auto early = make_entry(host, kSecond, 5, acting(2));
  ASSERT_TRUE(early.has_value());
  auto used = accept_relayed_entry(host, kSecond, *early);
  ASSERT_TRUE(used.has_value());
  EXPECT_EQ(*used, 12u);
  EXPECT_EQ(host.pending.at(EntryKey{12, 2}).issued_tick, 10u);
  used = accept_relayed_entry(host, kSecond, *early);
  ASSERT_TRUE(used.has_value());
  EXPECT_EQ(*used, 13u);
  // An action-less entry is replaced.
  auto empty = make_entry(host, kSecond, 14, {});
  ASSERT_TRUE(insert_host_entry(host, kSecond, *empty).has_value());
  EXPECT_EQ(*accept_relayed_entry(host, kSecond, *early), 14u);
  EXPECT_FALSE(host.pending.at(EntryKey{14, 2}).body.actions.empty());
  // Together with 12, 13 and 14 these 27 entries fill all 30 ticks of the window, leaving no free
  // tick for the next one.
  for (std::uint64_t tick = 15; tick <= 41; ++tick) ASSERT_TRUE(accept_relayed_entry(host, kSecond, *early));
  // The copy shows that a refused relay leaves the whole state unchanged, not just the entry
  // table.
  const SessionState full = host;
  EXPECT_EQ(accept_relayed_entry(host, kSecond, *early).error().kind, Kind::OutOfWindow);
  EXPECT_EQ(host, full);
  // An entry without actions is refused for its own sake: the window is just as full as before,
  // yet the error is Sequence and not OutOfWindow.
  EXPECT_EQ(accept_relayed_entry(host, kSecond, *empty).error().kind, Kind::Sequence);
}

TEST(SessionState, WithoutDelayTheFirstCommitAnnouncesAndAppliesTheSameEntries) {
  const SessionConfig config = config_with(0);
  SessionState host = running(config, kHost);
  SessionState member = running(config, kSecond);
  fill_tick(host, 0);
  auto commit = make_commit(host);
  ASSERT_TRUE(commit.has_value());
  EXPECT_EQ(commit->announced.size(), 2u);
  EXPECT_EQ(commit->applied, commit->announced);
  // Applying removes the entries from the table and moves the state on one tick. Applying the same
  // commit to the member twice therefore fails with Sequence.
  ASSERT_TRUE(apply_commit(host, kHost, *commit).has_value());
  EXPECT_TRUE(host.pending.empty());

  // The receiver rebuilds the applied list from what the commit itself announced: with no input
  // delay its table cannot hold them yet.
  Commit received = *commit;
  // Clears the applied list to stand for a received commit. It has to go through expand_commit
  // before check_commit or apply_commit accepts it.
  received.applied.clear();
  EXPECT_EQ(check_commit(member, kHost, received).error().kind, Kind::NotReady);
  expand_commit(member, received);
  EXPECT_EQ(received.applied, received.announced);
  EXPECT_EQ(check_commit(member, kSecond, received).error().kind, Kind::HostOnly);
  ASSERT_TRUE(apply_commit(member, kHost, received).has_value());
  EXPECT_EQ(member.current_tick, 1u);
  EXPECT_EQ(apply_commit(member, kHost, received).error().kind, Kind::Sequence);
}

TEST(SessionState, WithDelayTwoTheFirstTwoCommitsApplyNothing) {
  const SessionConfig config = config_with(2);
  SessionState host = running(config, kHost);
  SessionState member = running(config, kSecond);
  // Both entries for tick 2 are missing, and the error names the host first.
  EXPECT_EQ(make_commit(host).error(), SessionError::waiting_for(kHost));
  for (std::uint64_t tick = 0; tick < 6; ++tick) {
    // The commit for tick t announces entries for t + 2 and applies those announced two commits
    // earlier. Commit 0 announces tick 2 and applies nothing; commit 2 announces tick 4 and
    // applies tick 2.
    fill_tick(host, tick + 2);
    auto commit = make_commit(host);
    ASSERT_TRUE(commit.has_value()) << commit.error().message();
    EXPECT_EQ(commit->applied.empty(), tick < 2);
    ASSERT_TRUE(apply_commit(host, kHost, *commit).has_value());
    Commit received = *commit;
    received.applied.clear();
    expand_commit(member, received);
    EXPECT_EQ(received.applied, commit->applied);
    ASSERT_TRUE(apply_commit(member, kHost, received).has_value());
    // Only entries for future ticks stay.
    for (const auto& [key, entry] : member.pending) EXPECT_GT(key.apply_tick, tick);
  }
  // Six commits have applied everything up to tick 5, so both tables hold the same announced
  // entries for ticks 6 and 7.
  EXPECT_EQ(member.pending, host.pending);
  host.paused = true;
  // Tick 8 has no entries either, so this also shows that the pause is reported ahead of missing
  // entries.
  EXPECT_EQ(make_commit(host).error().kind, Kind::Paused);
}

TEST(SessionState, ControlsFollowTheirSequence) {
  const SessionConfig config = config_with(0);
  SessionState state = running(config, kSecond);
  const Control pause = control(1, 0, Control::SetPaused{true});
  EXPECT_EQ(apply_control(state, kSecond, pause).error().kind, Kind::HostOnly);
  ASSERT_TRUE(apply_control(state, kHost, pause).has_value());
  EXPECT_TRUE(state.paused);
  // A control must carry exactly the last sequence plus one. After 1, number 3 leaves a gap and is
  // refused.
  EXPECT_EQ(apply_control(state, kHost, control(3, 0, Control::SetPaused{false})).error().kind,
            Kind::Sequence);
  state.last_control_sequence = 3;
  EXPECT_EQ(apply_control(state, kHost, control(5, 0, Control::SetPaused{false})).error().kind,
            Kind::Sequence);
  // Number 4 is the right sequence here, but the control names tick 1 while the state is at tick
  // 0, so the tick has to match as well.
  EXPECT_EQ(apply_control(state, kHost, control(4, 1, Control::SetPaused{false})).error().kind,
            Kind::Sequence);

  // Resuming waits for a disconnected active participant until the host takes it over.
  ASSERT_TRUE(apply_control(state, kHost, control(4, 0, Control::PeerLeft{kSecond, true})).has_value());
  EXPECT_TRUE(state.disconnected.contains(kSecond));
  EXPECT_EQ(apply_control(state, kHost, control(5, 0, Control::SetPaused{false})).error().kind,
            Kind::Disconnected);
  // A refused control doesn't use up its number, so the takeover below can still be number 5.
  EXPECT_EQ(state.last_control_sequence, 4u);
  ASSERT_TRUE(apply_control(state, kHost, control(5, 0, Control::TakeOver{kSecond})).has_value());
  EXPECT_TRUE(is_host_driven(state, kSecond));
  ASSERT_TRUE(apply_control(state, kHost, control(6, 0, Control::SetPaused{false})).has_value());
  EXPECT_FALSE(state.paused);
  // kThird never left, so it can't return. This refusal and the next two all use number 7, which
  // stays free for the host's departure.
  EXPECT_EQ(apply_control(state, kHost, control(7, 0, Control::PeerReturned{kThird})).error().kind,
            Kind::Disconnected);
  EXPECT_EQ(apply_control(state, kHost, control(7, 0, Control::PeerLeftAt{kThird, 0})).error().kind,
            Kind::Sequence);
  EXPECT_EQ(apply_control(state, kHost, control(7, 0, Control::PeerLeft{PeerId{8}, false})).error().kind,
            Kind::UnauthenticatedPeer);

  // The host's departure ends the session with reason 1.
  ASSERT_TRUE(apply_control(state, kHost, control(7, 0, Control::PeerLeft{kHost, true})).has_value());
  EXPECT_EQ(state.phase, SessionPhase::ended(kEndHostLost));
  EXPECT_TRUE(state.paused);
  // Number 8 would be next in sequence, so the ended phase alone causes the refusal.
  EXPECT_EQ(apply_control(state, kHost, control(8, 0, Control::SetPaused{false})).error().kind, Kind::Ended);
}

TEST(SessionState, ALeavingParticipantLosesItsFutureEntries) {
  const SessionConfig config = config_with(2);
  SessionState host = running(config, kHost);
  // Fills ticks 2 to 5 for both authors while the state is still at tick 0, where all four ticks
  // are inside the window.
  for (std::uint64_t tick = 2; tick < 6; ++tick) fill_tick(host, tick);
  host.current_tick = 1;  // ticks 2 is announced, 3 and on are not
  // Entries of the leaving participant go from current tick plus delay onward, here 1 + 2 = 3.
  // Tick 2 stays because its commit may already have reached the members, and the host's own
  // entries are untouched.
  ASSERT_TRUE(apply_control(host, kHost, control(1, 1, Control::PeerLeft{kSecond, true})).has_value());
  EXPECT_TRUE(host.pending.contains(EntryKey{2, 2}));
  EXPECT_FALSE(host.pending.contains(EntryKey{3, 2}));
  EXPECT_TRUE(host.pending.contains(EntryKey{5, 1}));
  EXPECT_EQ(any_active_disconnected(host), kSecond);

  finish_session(host, kEndMatchOver);
  EXPECT_EQ(host.phase, SessionPhase::ended(kEndMatchOver));
  EXPECT_TRUE(host.pending.empty());
  // The first end reason wins: finishing an ended session again doesn't replace it.
  finish_session(host, kEndHostClosed);
  EXPECT_EQ(host.phase, SessionPhase::ended(kEndMatchOver));
}

}  // namespace
}  // namespace zk::net::session_state_test
