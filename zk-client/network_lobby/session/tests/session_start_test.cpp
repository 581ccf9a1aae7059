// Session start against the checked Setup and recovery from the host's record over the scripted
// match: the rebuilt commits, the record at tick 0, the checkpoints and the final digests that catch
// a rebuild that differs, the host that cannot recover itself, a cancelled recovery, and the
// recovery job that waits for its worker when it goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scripted_match.h"
#include "zk/network_session/network_session.h"
#include "zk/network_session/recovery_job.h"

namespace zk::network_session::start_test {
namespace {

using test::kHost;
using test::kMember;
using Kind = net::SessionError::Kind;

// One action in its byte form, shared by the tests so that the recorded and the expected actions
// agree.
const std::vector<std::uint8_t> kPress = {1, 10};

// A host that played `ticks` ticks, the member's team acting on every 7th.
LockstepCore played_host(const net::SessionConfig& config, std::uint64_t ticks) {
  // Gives the tests a host core with a real history to build a record from. The same actor is set
  // in the match and named in the member's entries, so that the actions fit the match they are
  // played in.
  LockstepCore host = test::scripted_core(config, kHost);
  const net::ActorRef actor{2, 0, 3};
  test::scripted(host).actor = actor;
  for (std::uint64_t i = 0; i < ticks; ++i) {
    // The member acts on ticks 3, 10, 17 and so on. The other ticks carry no actions, so a rebuild
    // has to place the few that exist on the right ticks.
    auto applied = i % 7 == 3 ? test::host_tick(host, kMember, actor, {kPress}) : test::host_tick(host);
    // GoogleTest evaluates the streamed text on failure alone, so error() is not read while the
    // result holds a value.
    EXPECT_TRUE(applied.has_value()) << applied.error().message();
  }
  return host;
}

// Stands for the match a recovering peer prepares anew, with the same actor as the host's. From
// the tick in differs_from it departs from what the host played, and without one it follows the
// host exactly.
std::unique_ptr<test::ScriptedMatch> fresh_match(std::optional<std::uint64_t> differs_from = std::nullopt) {
  auto match = std::make_unique<test::ScriptedMatch>();
  match->actor = net::ActorRef{2, 0, 3};
  match->differs_from = differs_from;
  return match;
}

TEST(SessionStart, TheConfigurationMustMatchTheCheckedSetup) {
  const CheckedSetupValues checked = test::scripted_checked();
  // Participants, controllers and session are given here. The seed is not, and the comparison with
  // the scripted configuration shows that the built one still has the right value.
  SessionInputs inputs;
  inputs.participants = {kHost, kMember};
  inputs.controllers = {net::TeamController{net::TeamController::Kind::Player, kHost, 0},
                        net::TeamController{net::TeamController::Kind::Player, kMember, 0}};
  inputs.session = test::scripted_config(0).session;
  auto config = build_session_config(inputs, checked);
  ASSERT_TRUE(config.has_value()) << config.error().message();
  EXPECT_EQ(*config, test::scripted_config(0));

  // A plain function pointer is enough, since the lambdas below capture nothing.
  struct Case {
    void (*change)(net::SessionConfig&);
  };
  // A different seed, a computer where the Setup has a player, and one controller too many. All
  // three are answered with the same message, so it does not tell which part differed.
  const Case differs[] = {
      {[](net::SessionConfig& c) { c.seed = 100; }},
      {[](net::SessionConfig& c) {
        c.controllers[1] = net::TeamController{net::TeamController::Kind::Computer, {}, 5};
      }},
      {[](net::SessionConfig& c) { c.controllers.push_back(c.controllers[0]); }},
  };
  for (const Case& c : differs) {
    net::SessionConfig changed = *config;
    c.change(changed);
    EXPECT_EQ(check_session_setup(changed, checked).error().message(),
              "Session controllers, CPU skills or seed differ from the checked normal Setup.");
  }
  CheckedSetupValues computer = checked;
  // Now the Setup changes and the configuration stays, which must be refused just the same: the
  // Setup has a computer of level 5 where the configuration still has a player.
  computer.controllers[1] = ControllerKind{true, 5};
  EXPECT_EQ(check_session_setup(*config, computer).error().text, kSetupDiffersText);
  net::SessionConfig with_computer = *config;
  with_computer.controllers[1] = net::TeamController{net::TeamController::Kind::Computer, {}, 5};
  EXPECT_TRUE(check_session_setup(with_computer, computer).has_value());
  // The level counts too: 5 was accepted a line earlier, and 6 against the Setup's 5 is refused.
  with_computer.controllers[1].level = 6;
  EXPECT_FALSE(check_session_setup(with_computer, computer).has_value());
  net::SessionConfig other_rules = *config;
  // Differing rules are reported as a session error with its own kind, apart from the Setup text
  // used above.
  other_rules.rules.snapshot_version = 2;
  EXPECT_EQ(check_session_setup(other_rules, checked).error().session.kind, Kind::RulesMismatch);

  auto member = start_member_session(test::scripted_prepared(), *config, kMember);
  ASSERT_TRUE(member.has_value());
  EXPECT_TRUE(member->network_owner);
  EXPECT_TRUE(make_session_ready(*member).has_value());
  // Peer 7 is not among the participants, so it may watch. A participant asking for the same, as
  // the member does below, is refused as unauthenticated.
  auto observer = start_observer_session(test::scripted_prepared(), *config, net::PeerId{7});
  ASSERT_TRUE(observer.has_value());
  EXPECT_TRUE(net::is_observer(observer->records.state));
  EXPECT_EQ(start_observer_session(test::scripted_prepared(), *config, kMember).error().session.kind,
            Kind::UnauthenticatedPeer);
}

TEST(SessionStart, CommitsAreRebuiltFromTheRecord) {
  const net::SessionConfig config = test::scripted_config(2);
  LockstepCore host = played_host(config, 20);
  auto record = build_recovery_record(host);
  ASSERT_TRUE(record.has_value()) << record.error().message();
  // With an input delay of 2, a host that played 20 ticks holds entries for ticks 20 and 21 from
  // both participants, which makes four.
  EXPECT_EQ(record->pending.size(), 4u);
  auto first = commit_from_record(*record, config, 0);
  ASSERT_TRUE(first.has_value());
  // With that delay no entry can be due at tick 0, so the first commit applies nothing and
  // announces the entries for tick 2.
  EXPECT_TRUE(first->applied.empty());
  ASSERT_EQ(first->announced.size(), 2u);
  EXPECT_EQ(first->announced[0].apply_tick, 2u);
  // The member's entry made at tick 3 applies at tick 5, from the history.
  auto fifth = commit_from_record(*record, config, 5);
  EXPECT_FALSE(fifth->applied[1].body.actions.empty());
  EXPECT_TRUE(fifth->applied[0].body.actions.empty());
  auto last = commit_from_record(*record, config, 19);
  ASSERT_TRUE(last.has_value());
  // The commit of tick 19 announces tick 21. The pending entries run by tick and then by peer, so
  // the first two belong to tick 20 and index 2 is the host's entry for 21.
  EXPECT_EQ(last->announced[0], record->pending[2]);
  // Ticks 0 to 19 were played, so 20 is the first one that has no commit to rebuild.
  EXPECT_EQ(commit_from_record(*record, config, 20).error().kind, Kind::OutOfWindow);

  net::RecoveryRecord missing = *record;
  // Drops the member's entry for tick 21, without which the commit of tick 19 cannot be completed.
  missing.pending.pop_back();
  EXPECT_EQ(commit_from_record(missing, config, 19).error(), net::SessionError::waiting_for(kMember));
  EXPECT_EQ(check_recovery_record(missing, host.records.state).error().kind, Kind::Sequence);
  auto refused = recover_session(test::scripted_prepared(fresh_match()), config, kMember, missing);
  // The outer value is empty for a cancelled recovery. A refused one, as here, has an outer value
  // with an error inside.
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->error().session.kind, Kind::Sequence);
}

// The smallest record: nothing has been played, so the rebuilt core must come up at tick 0 with no
// tick records and an untouched match.
TEST(SessionStart, ARecordAtTickZeroReappliesNothing) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  auto record = build_recovery_record(host);
  ASSERT_TRUE(record.has_value());
  auto rebuilt = recover_session(test::scripted_prepared(fresh_match()), config, kMember, *record);
  ASSERT_TRUE(rebuilt.has_value() && rebuilt->has_value()) << (*rebuilt).error().message();
  EXPECT_EQ((*rebuilt)->records.state.current_tick, 0u);
  EXPECT_TRUE((*rebuilt)->records.tick_records.empty());
  EXPECT_EQ(test::scripted(**rebuilt).tick, 0u);
}

TEST(SessionStart, ARebuiltCoreEqualsOneThatPlayed) {
  const net::SessionConfig config = test::scripted_config(2);
  // Zero ticks are played here. The helper is used for the actor it sets, and the loop below then
  // drives the host and a live member side by side.
  LockstepCore host = played_host(config, 0);
  LockstepCore member = test::scripted_core(config, kMember, fresh_match());
  for (int i = 0; i < 700; ++i) {
    if (i % 5 == 1) {
      net::EntryBody body;
      body.actor = net::ActorRef{2, 0, 3};
      body.actions = {net::ActionBytes::of(kPress)};
      net::SessionState& state = host.records.state;
      // The entry applies two ticks ahead, in line with the input delay of the configuration.
      auto entry = net::make_entry(state, kMember, state.current_tick + 2, body);
      ASSERT_TRUE(entry.has_value());
      ASSERT_TRUE(relay_participant_entry(host, kMember, *entry).has_value());
    }
    net::Commit commit = test::next_commit(host);
    ASSERT_TRUE(apply_commit_to_match(host, kHost, commit).has_value());
    // The host has applied the full commit by now. The member gets it without the applied entries
    // and has to take them from those announced to it earlier, so its records come from its own
    // bookkeeping.
    commit.applied.clear();
    ASSERT_TRUE(apply_commit_to_match(member, kHost, commit).has_value());
  }
  auto record = build_recovery_record(host);
  ASSERT_TRUE(record.has_value());
  std::atomic<std::uint64_t> progress{0};
  auto rebuilt = recover_session(test::scripted_prepared(fresh_match()), config, kMember, *record, &progress);
  ASSERT_TRUE(rebuilt.has_value() && rebuilt->has_value()) << (*rebuilt).error().message();
  // The counter went up by one for each tick reapplied, which lets another thread show how far the
  // recovery is.
  EXPECT_EQ(progress.load(), 700u);
  const LockstepRecords& again = (*rebuilt)->records;
  // The member confirmed only itself; a resumed state holds every participant as ready, and its
  // tracker knows nothing before the record.
  EXPECT_EQ(again.state.current_tick, member.records.state.current_tick);
  EXPECT_EQ(again.state.pending, member.records.state.pending);
  EXPECT_EQ(again.state.phase, member.records.state.phase);
  // 700 ticks: the ring holds the last 512, with the digests of a core that played them.
  ASSERT_EQ(again.tick_records.size(), 512u);
  // The ring therefore begins at tick 188, as 700 less 512 is 188, and older ticks have been
  // dropped in the rebuilt core just as in the live one.
  EXPECT_EQ(again.tick_records, member.records.tick_records);
  EXPECT_EQ(again.history, member.records.history);
  EXPECT_EQ(again.history, host.records.history);
  EXPECT_EQ(again.checkpoints, member.records.checkpoints);
  EXPECT_EQ(again.history_exhausted, member.records.history_exhausted);
  // Tracking starts at the record's tick, so the resumed member expects tick 700 next and asks for
  // nothing older.
  EXPECT_EQ(again.tracker.window_start, 700u);
  EXPECT_EQ(again.tracker.expected_tick, 700u);
  // The last check looks below the records, at the scripted match itself.
  EXPECT_EQ(test::scripted(**rebuilt).taken, test::scripted(member).taken);
}

TEST(SessionStart, ARebuildThatDiffersIsCaught) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = played_host(config, 800);
  auto record = build_recovery_record(host);
  ASSERT_TRUE(record.has_value());
  ASSERT_EQ(record->checkpoints.size(), 3u);

  // The match departs at tick 602 and goes unnoticed until the next checkpoint, at tick 749, which
  // is the tick the message names.
  auto diverged = recover_session(test::scripted_prepared(fresh_match(602)), config, kMember, *record);
  ASSERT_TRUE(diverged.has_value());
  ASSERT_FALSE(diverged->has_value());
  EXPECT_EQ(diverged->error().message(), "Recovery diverged from the host checkpoint at tick 749.");

  // Tick 760 lies behind the checkpoint at 749, so the checkpoints agree and the digest compared
  // at the end of the replay has to catch it.
  auto late = recover_session(test::scripted_prepared(fresh_match(760)), config, kMember, *record);
  ASSERT_TRUE(late.has_value());
  ASSERT_FALSE(late->has_value());
  EXPECT_EQ(late->error().message(), "Recovered state does not reproduce the host snapshot digest.");

  // The host is the source of the record, so asking to recover as the host is refused.
  auto itself = recover_session(test::scripted_prepared(fresh_match()), config, kHost, *record);
  EXPECT_EQ(itself->error().session.kind, Kind::HostOnly);

  CheckedSetupValues other = test::scripted_checked();
  // The record and the configuration fit each other here, but the prepared match was checked with
  // another seed, so the recovery has to compare with the Setup as well.
  other.seed = 5;
  auto seeded = recover_session(PreparedLockstepMatch{fresh_match(), other}, config, kMember, *record);
  EXPECT_EQ(seeded->error().message(),
            "Session controllers, CPU skills or seed differ from the checked normal Setup.");
}

TEST(SessionStart, ACancelledRecoveryAnswersNothing) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = played_host(config, 50);
  auto record = build_recovery_record(host);
  ASSERT_TRUE(record.has_value());
  // Set before the call, so the flag must be looked at before the first tick is reapplied, which
  // the progress of 0 confirms. Nothing is returned then, neither a core nor an error.
  const std::atomic<bool> cancel{true};
  std::atomic<std::uint64_t> progress{0};
  EXPECT_FALSE(
      recover_session(test::scripted_prepared(fresh_match()), config, kMember, *record, &progress, &cancel)
          .has_value());
  EXPECT_EQ(progress.load(), 0u);
}

TEST(SessionStart, RestoringTakesTheRecordsBookkeeping) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = played_host(config, 10);
  // Set by hand to give the record a missing member, a control number and a pause that a newly
  // resumed state does not have.
  host.records.state.disconnected.insert(kMember);
  host.records.state.last_control_sequence = 1;
  host.records.state.paused = true;
  auto record = build_recovery_record(host);
  ASSERT_TRUE(record.has_value());
  auto state = net::resume_state(config, kMember);
  // The bookkeeping belongs to the record's tick. The state has not been brought to tick 10 yet,
  // so restoring is refused until the next line moves it there.
  EXPECT_EQ(restore_from_record(*state, *record).error().kind, Kind::Sequence);
  state->current_tick = 10;
  ASSERT_TRUE(restore_from_record(*state, *record).has_value());
  EXPECT_TRUE(state->paused);
  EXPECT_EQ(state->last_control_sequence, 1u);
  EXPECT_TRUE(state->disconnected.contains(kMember));
  // The host's own state stands at the matching tick and is refused all the same, because it must
  // not be overwritten from a record.
  EXPECT_EQ(restore_from_record(host.records.state, *record).error().kind, Kind::HostOnly);
}

// A rebuild source whose preparation, once under way, still writes to a record of the test's: it
// tells the test that it began, lingers, and then writes.
class LingeringSource final : public SessionRebuildSource {
 public:
  // The record is borrowed and has to outlive the preparation. The promise is shared, so it lasts
  // as long as the source that fulfils it.
  LingeringSource(std::vector<std::string>* record, std::shared_ptr<std::promise<void>> began)
      : record_(record), began_(std::move(began)) {}
  [[nodiscard]] std::expected<PreparedLockstepMatch, std::string> rebuild_match_runtime() const override {
    // A promise can be fulfilled once, so a source serves a single preparation, and the test makes
    // a new pair for each case.
    began_->set_value();
    // The pause keeps the worker busy while the test lets the job go. Without it the write could
    // be finished by then, and a job that does not wait would pass unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    record_->push_back("prepared");
    return test::scripted_prepared(fresh_match());
  }

 private:
  std::vector<std::string>* record_;
  std::shared_ptr<std::promise<void>> began_;
};

// A recovery job that goes, dropped or replaced by another, while its worker prepares the match
// waits for the worker, so that the record the preparation writes to may go right after. Without
// the wait the worker would write to the freed record.
TEST(RecoveryJob, AJobThatGoesWaitsForItsWorker) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = played_host(config, 50);
  auto record = build_recovery_record(host);
  ASSERT_TRUE(record.has_value());

  struct Case {
    const char* name;
    void (*go)(std::optional<RecoveryJob>& job);
  };
  // Destruction and move assignment are separate paths, and both have to wait for the worker that
  // the old job owns.
  const Case cases[] = {
      {"dropped", [](std::optional<RecoveryJob>& job) { job.reset(); }},
      {"replaced", [](std::optional<RecoveryJob>& job) { *job = RecoveryJob{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held by pointer so that the test can free it at a chosen moment, right after the job has
    // gone.
    auto written = std::make_unique<std::vector<std::string>>();
    auto began = std::make_shared<std::promise<void>>();
    std::future<void> begun = began->get_future();
    auto started =
        RecoveryJob::start(std::make_shared<LingeringSource>(written.get(), began), config, kMember, *record);
    ASSERT_TRUE(started.has_value()) << started.error();
    // The started job is moved while its worker may already be running, so the move must hand over
    // the worker without disturbing it.
    std::optional<RecoveryJob> job(std::move(*started));
    // Waits until the preparation is under way, so that the job goes in the middle of it and not
    // before it began. The limit of 60 seconds keeps a worker that does not start from hanging the
    // test.
    ASSERT_EQ(begun.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    c.go(job);
    // The test takes no lock here. Reading the record relies on the job having waited for its
    // worker, which is also what makes the entry certain to be there.
    EXPECT_EQ(*written, std::vector<std::string>{"prepared"});
    written.reset();
  }
}

}  // namespace
}  // namespace zk::network_session::start_test
