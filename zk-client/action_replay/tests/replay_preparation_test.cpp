// Playback preparation: the catch-up of a fresh replay runtime to its first played tick with its
// progress and cancel flag, and the worker's one-message channel.
#include "zk/action_replay/replay_preparation.h"

#include <gtest/gtest.h>

#include "action_replay_test_support.h"
#include "replay_texts.h"
#include "zk/replay/replay_verification.h"

namespace zk::action_replay {
namespace {

using testing::OwnerMatch;
using testing::recorded_action;
using testing::TestSource;

TEST(ReplayPreparation, CatchesAFreshRuntimeUpToItsFirstPlayedTick) {
  const CompletedAction& action = recorded_action();
  TestSource source;
  std::atomic<std::uint64_t> progress{0};
  std::atomic<bool> cancel{false};
  auto prepared = prepare_replay_runtime(source, *action.replay, action.first_tick, &progress, &cancel);
  ASSERT_TRUE(prepared.has_value());
  ASSERT_TRUE(prepared->has_value()) << prepared->error();
  EXPECT_EQ((**prepared)->tick(), action.first_tick);
  EXPECT_EQ(progress.load(), action.first_tick);
  replay::ReplayVerification& verification = *(**prepared)->verification;
  EXPECT_EQ(verification.state(), replay::VerificationState::kRunning);
  // Played on to the end, every remaining snapshot matches.
  for (int i = 0; i < 10'000 && verification.state() == replay::VerificationState::kRunning; ++i) {
    ASSERT_TRUE(replay::advance_replay_verification(verification, verification.final_tick()).has_value());
  }
  EXPECT_EQ(verification.state(), replay::VerificationState::kCompleted);
  EXPECT_EQ(verification.verified_count(), action.replay->snapshots.size());
  EXPECT_EQ(verification.divergence_tick(), action.last_tick);
}

TEST(ReplayPreparation, StopsOnItsCancelFlagAndPassesTheSourceFailureOn) {
  const CompletedAction& action = recorded_action();
  TestSource source;
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(
      prepare_replay_runtime(source, *action.replay, action.first_tick, nullptr, &cancel).has_value());
  source.failure = "the landscape is gone";
  auto failed = prepare_replay_runtime(source, *action.replay, action.first_tick, nullptr, nullptr);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->error(), "the landscape is gone");
}

TEST(ReplayPreparation, AChangedSnapshotBeforeTheFirstPlayedTickFailsWithItsTick) {
  replay::Replay changed = *recorded_action().replay;
  ASSERT_GT(changed.snapshots.size(), 1u);
  changed.snapshots.front().bytes[40] ^= 1;
  TestSource source;
  auto failed = prepare_replay_runtime(source, changed, recorded_action().last_tick, nullptr, nullptr);
  ASSERT_TRUE(failed.has_value());
  ASSERT_FALSE(failed->has_value());
  EXPECT_EQ(failed->error().rfind(
                fmt::format("Action replay differs at tick {} (", changed.snapshots.front().tick), 0),
            0u)
      << failed->error();
}

TEST(ReplayPreparation, TheWorkerAnswersOnceAndACancelledOneEndsWithoutAnAnswer) {
  const CompletedAction& action = recorded_action();
  auto source = std::make_shared<TestSource>();
  PreparedReplay prepared{action.replay, nullptr, action.first_tick, action.last_tick};
  ReplayPreparationHandle receiver = start_preparation_worker(source, prepared).value();
  std::optional<std::expected<std::unique_ptr<ReplayRuntime>, std::string>> answer;
  for (int i = 0; i < 60'000 && !answer; ++i) {
    answer = receiver.try_receive();
    if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value()) << answer->error();
  EXPECT_EQ((**answer)->tick(), action.first_tick);
  EXPECT_EQ(receiver.progress(), action.first_tick);
  for (int i = 0; i < 20'000 && !receiver.finished(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(receiver.try_receive()->error(), kPreparationGoneText);

  source->hold.store(true);
  ReplayPreparationHandle cancelled = start_preparation_worker(source, prepared).value();
  EXPECT_FALSE(cancelled.try_receive().has_value());
  cancelled.cancel();
  source->hold.store(false);
  for (int i = 0; i < 20'000 && !cancelled.finished(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(cancelled.finished());
  EXPECT_EQ(cancelled.try_receive()->error(), kPreparationGoneText);
}

}  // namespace
}  // namespace zk::action_replay
