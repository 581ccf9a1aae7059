// Playback preparation: the catch-up of a fresh replay runtime to its first played tick with its
// progress and cancel flag, from the match's first tick or from the clip's anchor, and the worker's
// one-message channel.
#include "zk/action_replay/replay_preparation.h"
#include "worker_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "action_replay_test_support.h"
#include "replay_texts.h"
#include "zk/replay/replay_verification.h"
#include "zk/replay/runtime_projection.h"
#include "zk/runtime/action_window.h"

namespace zk::action_replay {
namespace {

using testing::OwnerMatch;
using testing::recorded_action;
using testing::TestSource;

TEST(ReplayPreparation, CatchesAFreshRuntimeUpToItsFirstPlayedTick) {
  const CompletedAction& action = recorded_action();
  TestSource source;
  // Both atomics are lent by address and must outlive the call; progress holds the tick number
  // reached, not a percentage.
  std::atomic<std::uint64_t> progress{0};
  std::atomic<bool> cancel{false};
  // The result is nested: an empty outer value means the cancel flag stopped the work, while the
  // inner one holds either the runtime or the text of a failure.
  auto prepared = prepare_replay_runtime(source, *action.replay, action.first_tick, &progress, &cancel);
  ASSERT_TRUE(prepared.has_value());
  ASSERT_TRUE(prepared->has_value()) << prepared->error();
  EXPECT_EQ((**prepared)->tick(), action.first_tick);
  EXPECT_EQ(progress.load(), action.first_tick);
  replay::ReplayVerification& verification = *(**prepared)->verification;
  // Still running, because catching up stops at the first played tick and leaves the later
  // snapshots to be checked during playback.
  EXPECT_EQ(verification.state(), replay::VerificationState::kRunning);
  // Played on to the end, every remaining snapshot matches.
  for (int i = 0; i < 10'000 && verification.state() == replay::VerificationState::kRunning; ++i) {
    // One call moves a single tick even though the target is the final one, hence the loop; its
    // cap of 10,000 turns a verification that never ends into a failure instead of a hang.
    ASSERT_TRUE(replay::advance_replay_verification(verification, verification.final_tick()).has_value());
  }
  EXPECT_EQ(verification.state(), replay::VerificationState::kCompleted);
  // The count covers the whole replay, so snapshots passed while catching up are included with
  // those checked in the loop above.
  EXPECT_EQ(verification.verified_count(), action.replay->snapshots.size());
  // A completed run also reports a tick here, the action's last one, so state() and not this value
  // tells whether the replay matched.
  EXPECT_EQ(verification.divergence_tick(), action.last_tick);
}

TEST(ReplayPreparation, StopsOnItsCancelFlagAndPassesTheSourceFailureOn) {
  const CompletedAction& action = recorded_action();
  TestSource source;
  std::atomic<bool> cancel{true};
  // A cancel gives an empty outer value and no error text; run_replay_preparation_worker is what
  // words it for the owner.
  EXPECT_FALSE(
      prepare_replay_runtime(source, *action.replay, action.first_tick, nullptr, &cancel).has_value());
  source.failure = "the landscape is gone";
  // Progress and cancel may both be null, for a caller that neither watches nor stops the work.
  auto failed = prepare_replay_runtime(source, *action.replay, action.first_tick, nullptr, nullptr);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->error(), "the landscape is gone");
}

TEST(ReplayPreparation, AChangedSnapshotBeforeTheFirstPlayedTickFailsWithItsTick) {
  // Copied by value, so that the flipped bit stays out of the recorded action's own replay.
  replay::Replay changed = *recorded_action().replay;
  // With a single snapshot the front one would also be the last, and the catch-up might not have
  // to pass it.
  ASSERT_GT(changed.snapshots.size(), 1u);
  // Flipping the lowest bit changes the byte whatever it holds (0 becomes 1, 1 becomes 0) and
  // leaves the snapshot's length alone.
  changed.snapshots.front().bytes[40] ^= 1;
  TestSource source;
  // The target is the last tick instead of the first played one, so that the catch-up itself meets
  // the changed snapshot.
  auto failed = prepare_replay_runtime(source, changed, recorded_action().last_tick, nullptr, nullptr);
  ASSERT_TRUE(failed.has_value());
  ASSERT_FALSE(failed->has_value());
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with"; the
  // details after the bracket are left open.
  EXPECT_EQ(failed->error().rfind(
                fmt::format("Action replay differs at tick {} (", changed.snapshots.front().tick), 0),
            0u)
      << failed->error();
}

// Plays a prepared runtime's verification to its end.
void play_to_end(ReplayRuntime& prepared) {
  replay::ReplayVerification& verification = *prepared.verification;
  for (int i = 0; i < 10'000 && verification.state() == replay::VerificationState::kRunning; ++i) {
    // A failed ASSERT leaves only this helper, not the test that called it, so callers check the
    // verification's state afterwards.
    ASSERT_TRUE(replay::advance_replay_verification(verification, verification.final_tick()).has_value());
  }
}

std::vector<std::uint8_t> projection_of(const ReplayRuntime& prepared) {
  // Flattens the state into bytes, so that two runtimes can be compared with one vector equality.
  return replay::project_runtime_state(prepared.runtime().state(), nullptr).value().buffer;
}

// Prepares the same action by both routes, from the anchor with the clip and from the match's
// first tick with the full replay, then steps the two side by side to show that the shorter route
// changes nothing in the outcome.
TEST(ReplayPreparation, AClipPreparedFromItsAnchorStandsWhereTheFirstTickReplayStandsAndEndsTheSame) {
  const CompletedAction& action = recorded_action();
  ASSERT_NE(action.anchor, nullptr);
  ASSERT_NE(action.clip, nullptr);
  EXPECT_EQ(action.anchor->tick, action.first_tick);
  EXPECT_TRUE(anchor_start_available(PreparedReplay{action.replay, nullptr, action.first_tick,
                                                    action.last_tick, action.clip, action.anchor}));
  TestSource source;
  std::atomic<std::uint64_t> progress{0};
  std::atomic<bool> cancel{false};
  auto anchored = prepare_replay_runtime_from_anchor(source, *action.anchor, *action.clip, action.first_tick,
                                                     &progress, &cancel);
  ASSERT_TRUE(anchored.has_value());
  ASSERT_TRUE(anchored->has_value()) << anchored->error();
  // Three dereferences go through the cancel layer, the error layer and the owning pointer; the
  // reference is valid only while anchored lives.
  ReplayRuntime& from_anchor = ***anchored;
  EXPECT_EQ(from_anchor.tick(), action.first_tick);
  // Progress is an absolute tick on this route too: the anchor already stands at the first played
  // tick, yet the value is that tick and not zero.
  EXPECT_EQ(progress.load(), action.first_tick);
  // The anchor's runtime and presentation state is taken at its tick.
  const runtime::MatchRuntimeState& state = from_anchor.runtime().state();
  // The live presentation is first brought into the snapshot form that the anchor stores, since
  // only that form can be compared with it.
  EXPECT_EQ(runtime::snapshot_presentation(state.presentation), action.anchor->presentation);
  EXPECT_EQ(state.held, action.anchor->held);
  EXPECT_EQ(state.pending.size(), action.anchor->pending.size());
  EXPECT_EQ(state.next_receipt, action.anchor->next_receipt);
  EXPECT_EQ(state.accepted_history_len, action.anchor->accepted_history_len);

  auto first = prepare_replay_runtime(source, *action.replay, action.first_tick, nullptr, nullptr);
  ASSERT_TRUE(first.has_value() && first->has_value());
  ReplayRuntime& from_first = ***first;
  ASSERT_EQ(from_first.tick(), action.first_tick);
  // The anchor's runtime has already taken the commands it had accepted at its tick; once the first
  // played tick has run, both stand in the same state, and both reach the clip's end snapshot.
  for (ReplayRuntime* prepared : {&from_anchor, &from_first}) {
    ASSERT_TRUE(replay::advance_replay_verification(*prepared->verification, action.last_tick).has_value());
    // Given the last tick as target, one call has still moved each runtime by just one tick, which
    // keeps the two in step for the comparison below.
    ASSERT_EQ(prepared->tick(), action.first_tick + 1);
  }
  EXPECT_EQ(projection_of(from_anchor), projection_of(from_first));
  play_to_end(from_anchor);
  play_to_end(from_first);
  EXPECT_EQ(from_anchor.verification->state(), replay::VerificationState::kCompleted);
  EXPECT_EQ(from_first.verification->state(), replay::VerificationState::kCompleted);
  EXPECT_EQ(from_anchor.verification->divergence_tick(), action.last_tick);
  EXPECT_EQ(from_anchor.verification->last_digest(), from_first.verification->last_digest());
}

TEST(ReplayPreparation, AnAnchorTheReplayCannotReachIsRefusedAndAnUnusableOneIsNotTaken) {
  const CompletedAction& action = recorded_action();
  ASSERT_TRUE(action.anchor != nullptr && action.clip != nullptr);
  TestSource source;
  // The lambdas capture nothing, so they convert to plain function pointers and the cases fit in a
  // constant table.
  struct Case {
    const char* name;
    void (*change)(runtime::ReplayAnchor&, replay::Replay&);
  };
  const Case refused[] = {
      {"a receipt the history does not reach",
       [](runtime::ReplayAnchor& a, replay::Replay&) { a.next_receipt += 1; }},
      {"another epoch", [](runtime::ReplayAnchor& a, replay::Replay&) { a.epoch += 1; }},
      {"an accepted count past the history",
       [](runtime::ReplayAnchor& a, replay::Replay&) { a.accepted_history_len += 1; }},
      {"a clip that starts with another command",
       [](runtime::ReplayAnchor& a, replay::Replay& c) {
         // Alters only the first command at the anchor's tick; a clip without a command there
         // would stay unchanged, and this case would then not be refused.
         for (replay::ReplayCommand& command : c.commands) {
           if (command.tick == a.tick) {
             command.receipt += 1;
             break;
           }
         }
       }},
  };
  for (const Case& c : refused) {
    // Fresh copies for each case, so that one change cannot add to the next or reach the recorded
    // action.
    runtime::ReplayAnchor anchor = *action.anchor;
    replay::Replay clip = *action.clip;
    c.change(anchor, clip);
    auto failed =
        prepare_replay_runtime_from_anchor(source, anchor, clip, action.first_tick, nullptr, nullptr);
    ASSERT_TRUE(failed.has_value()) << c.name;
    ASSERT_FALSE(failed->has_value()) << c.name;
    // All the cases share one refusal text, so the case name in the message is what tells them
    // apart.
    EXPECT_EQ(failed->error(), kAnchorPrefixText) << c.name;
  }
  std::atomic<bool> cancel{true};
  // The anchor route reports a cancel just as the other does, with an empty outer value.
  EXPECT_FALSE(prepare_replay_runtime_from_anchor(source, *action.anchor, *action.clip, action.first_tick,
                                                  nullptr, &cancel)
                   .has_value());

  // A history cut at its retention limit, an anchor after the first played tick, or a clip without its
  // end snapshot sends the replay the long way, from the match's first tick.
  const PreparedReplay whole{action.replay,    nullptr,     action.first_tick,
                             action.last_tick, action.clip, action.anchor};
  // Each variant starts from the usable value and spoils one field, so a refusal can come only
  // from that field.
  PreparedReplay cut = whole;
  // A deep copy, because the pointer in the prepared replay leads to the recorded action's own
  // anchor.
  auto short_history = std::make_shared<runtime::ReplayAnchor>(*action.anchor);
  // Only the list gets shorter; accepted_history_len keeps its old count, and the mismatch shows
  // that the history is incomplete.
  short_history->accepted_history.pop_back();
  cut.anchor = short_history;
  EXPECT_FALSE(anchor_start_available(cut));
  PreparedReplay late = whole;
  // With an anchor at tick 500 the start would be 499: a runtime restored at 500 cannot play a
  // tick that lies behind it.
  late.start_tick = action.anchor->tick - 1;
  EXPECT_FALSE(anchor_start_available(late));
  PreparedReplay no_end = whole;
  auto bare = std::make_shared<replay::Replay>(*action.clip);
  bare->snapshots.clear();
  no_end.clip = bare;
  EXPECT_FALSE(anchor_start_available(no_end));
  PreparedReplay loaded = whole;
  loaded.anchor = nullptr;
  EXPECT_FALSE(anchor_start_available(loaded));
}

TEST(ReplayPreparation, ACancelFlagSetBeforeTheWorkBeginsIsAnsweredWithoutBuildingAnything) {
  const CompletedAction& action = recorded_action();
  // The clip and anchor left out here are null, so this value can take only the route from the
  // first tick.
  const PreparedReplay whole{action.replay, nullptr, action.first_tick, action.last_tick};
  const PreparedReplay anchored{action.replay,    nullptr,     action.first_tick,
                                action.last_tick, action.clip, action.anchor};
  ASSERT_TRUE(anchor_start_available(anchored));
  for (const PreparedReplay* prepared : {&whole, &anchored}) {
    TestSource source;
    std::atomic<std::uint64_t> progress{0};
    std::atomic<bool> cancel{true};
    // The worker's body is called directly on the test's thread, so the outcome depends on no
    // timing.
    auto answer = run_replay_preparation_worker(source, *prepared, nullptr, &progress, &cancel);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Replay preparation cancelled.");
    // Zero builds show that the flag is read before the source is asked for a runtime, on either
    // route.
    EXPECT_EQ(source.builds.load(), 0);
    EXPECT_EQ(progress.load(), 0u);
  }
  // Without a cancel the same body prepares the runtime.
  TestSource source;
  std::atomic<bool> cancel{false};
  auto answer = run_replay_preparation_worker(source, anchored, nullptr, nullptr, &cancel);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ((*answer)->tick(), action.first_tick);
}

TEST(ReplayPreparation, TheWorkerAnswersOnceAndACancelledOneAnswersThatItWasCancelled) {
  const CompletedAction& action = recorded_action();
  auto source = std::make_shared<TestSource>();
  PreparedReplay prepared{action.replay, nullptr, action.first_tick, action.last_tick};
  ReplayPreparationHandle receiver = start_preparation_worker(source, prepared).value();
  std::optional<std::expected<std::unique_ptr<ReplayRuntime>, std::string>> answer;
  ASSERT_TRUE(platform::testing::run_until(
      [&] {
        // An empty optional means that no message has come yet, so polling goes on; a value ends
        // the wait whether it holds a runtime or an error.
        answer = receiver.try_receive();
        return answer.has_value();
      },
      {}, "the replay preparation's answer"));
  ASSERT_TRUE(answer->has_value()) << answer->error();
  EXPECT_EQ((**answer)->tick(), action.first_tick);
  EXPECT_EQ(receiver.progress(), action.first_tick);
  // Taking the answer does not prove that the worker has ended; finished() is a separate signal
  // and is waited for by itself.
  ASSERT_TRUE(platform::testing::run_until([&] { return receiver.finished(); }, {},
                                           "the replay preparation worker's end"));
  // The single message has been taken, so a further receive reports that the preparation is gone
  // instead of staying empty.
  EXPECT_EQ(receiver.try_receive()->error(), kPreparationGoneText);

  // Set before the second start, so that its build is held and the cancel below is sure to come
  // while the worker is busy.
  source->hold.store(true);
  ReplayPreparationHandle cancelled = start_preparation_worker(source, prepared).value();
  EXPECT_FALSE(cancelled.try_receive().has_value());
  // Cancelled while it builds its runtime: it finds the flag set before its first step.
  ASSERT_TRUE(platform::testing::run_until([&] { return source->builds.load() >= 2; }, {},
                                           "the second preparation's build"));
  ASSERT_EQ(source->builds.load(), 2);
  // Cancel before the hold is released: in the other order the worker could finish its catch-up
  // and answer with a runtime.
  cancelled.cancel();
  source->hold.store(false);
  ASSERT_TRUE(platform::testing::run_until([&] { return cancelled.finished(); }, {},
                                           "the cancelled replay preparation's end"));
  EXPECT_EQ(cancelled.try_receive()->error(), "Replay preparation cancelled.");
  // A cancelled worker also leaves exactly one message, and the next receive finds the channel
  // gone.
  EXPECT_EQ(cancelled.try_receive()->error(), kPreparationGoneText);
}

TEST(ReplayPreparation, TheWorkerHandsItsAtlasCopyToTheSourceAndLetsGoOfItWhenItEnds) {
  const CompletedAction& action = recorded_action();
  auto source = std::make_shared<TestSource>();
  const auto atlas = std::make_shared<const RetainedPresentationAtlas>();
  PreparedReplay prepared{action.replay, nullptr, action.first_tick, action.last_tick};
  ReplayPreparationHandle receiver = start_preparation_worker(source, prepared, atlas).value();
  ASSERT_TRUE(platform::testing::run_until([&] { return receiver.finished(); }, {},
                                           "the replay preparation worker's end"));
  // Compares addresses: the source was given this very object, not another copy of it.
  EXPECT_EQ(source->atlas_seen.load(), atlas.get());
  // Read only after finished(), when the worker has dropped its reference; the count of 1 also
  // shows that the receiver, still alive here, holds none.
  EXPECT_EQ(atlas.use_count(), 1);
  // The message outlasts its worker and can still be taken after the thread has ended.
  std::optional<std::expected<std::unique_ptr<ReplayRuntime>, std::string>> answer = receiver.try_receive();
  ASSERT_TRUE(answer.has_value() && answer->has_value());
  EXPECT_EQ((**answer)->tick(), action.first_tick);
}

// A source whose build takes a while and says when it has ended.
class SlowSource final : public ReplayRuntimeSource {
 public:
  [[nodiscard]] std::expected<std::unique_ptr<ReplayRuntimeHost>, std::string> build_replay_runtime(
      const RetainedPresentationAtlas*) const override {
    begun.store(true);
    // Keeps the build going long enough for the main thread to see begun and reach the exit while
    // the worker is still at work.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Written after the sleep, so this text on stderr proves that the build ran to its end; the
    // death test matches on it.
    std::fputs("the worker has ended\n", stderr);
    return std::unexpected(std::string("built"));
  }

  // Mutable because the build method is const, and atomic because the main thread polls it while
  // the worker sets it.
  mutable std::atomic<bool> begun{false};
};

[[noreturn]] void start_a_slow_worker_and_exit() {
  auto source = std::make_shared<SlowSource>();
  PreparedReplay prepared;
  // An empty replay is enough, since the source answers with an error and nothing is ever played.
  prepared.replay = std::make_shared<replay::Replay>();
  ReplayPreparationHandle handle = start_preparation_worker(source, prepared).value();
  // The exit comes while the worker is at work (a worker told to stop before it began builds nothing).
  while (!source->begun.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // std::exit does not destroy local objects, so the handle's destructor does not run here and the
  // wait has to come from the exit itself.
  std::exit(0);
}

TEST(ReplayPreparationDeathTest, AWorkerStillAtWorkWhenTheProgramEndsIsWaitedFor) {
  // A worker still building its runtime while the process exits would read libraries that are
  // already torn down; the exit waits for it instead.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code alone would not show the wait; the text must appear too, and it would be missing
  // if the process ended during the worker's sleep.
  EXPECT_EXIT(start_a_slow_worker_and_exit(), ::testing::ExitedWithCode(0), "the worker has ended");
}

}  // namespace
}  // namespace zk::action_replay
