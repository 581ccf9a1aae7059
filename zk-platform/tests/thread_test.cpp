// The detached workers: the name the system shows, the stack they get and their independence from
// the starter.
#include "zk/platform/thread.h"

#include "thread_name.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace zk::platform {
namespace {

struct SeenByThread {
  std::string name;
  std::size_t stack_bytes = 0;
};

SeenByThread observe_current_thread() {
  return SeenByThread{this_thread_name(), this_thread_stack_bytes()};
}

TEST(DetachedThread, RunsWithTheCutNameAndTheTwoMebibyteStack) {
  std::promise<SeenByThread> seen;
  std::future<SeenByThread> answer = seen.get_future();
  ASSERT_TRUE(
      start_detached_thread("zk-data-inspection", [&seen] { seen.set_value(observe_current_thread()); }));
  const SeenByThread result = answer.get();
  EXPECT_EQ(result.name, "zk-data-inspect");
  EXPECT_EQ(result.stack_bytes, kWorkerStackBytes);
}

TEST(DetachedThread, AnEscapedExceptionEndsOnlyTheBody) {
  std::promise<void> reached;
  std::future<void> done = reached.get_future();
  ASSERT_TRUE(start_detached_thread("zk-throw", [&reached] {
    reached.set_value();
    throw std::runtime_error("worker failure");
  }));
  done.get();
  // The next worker still starts: the program outlived the first one's exception.
  std::promise<int> second;
  std::future<int> value = second.get_future();
  ASSERT_TRUE(start_detached_thread("zk-after", [&second] { second.set_value(7); }));
  EXPECT_EQ(value.get(), 7);
}

TEST(DetachedThread, AStackBelowTheSystemMinimumIsRefusedWithTheSystemText) {
  bool ran = false;
  const auto started = start_detached_thread(
      "zk-tiny", [&ran] { ran = true; }, 1);
  ASSERT_FALSE(started);
  EXPECT_FALSE(started.error().empty());
  EXPECT_FALSE(ran);
}

// A waiter for the workers wakes when the last one ends, after what its body held is gone, and gives
// up at its bound while one still runs.
TEST(DetachedThread, TheWaitForTheWorkersEndsWhenTheLastBodyAndWhatItHeldAreGone) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(wait_until_no_detached_thread_runs(10s)) << "a worker of an earlier test still runs";
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  auto held = std::make_shared<int>(5);
  const std::weak_ptr<int> watched = held;
  ASSERT_TRUE(start_detached_thread("zk-held", [opened, held = std::move(held)] { opened.wait(); }));
  EXPECT_EQ(running_detached_threads(), 1U);
  EXPECT_FALSE(wait_until_no_detached_thread_runs(20ms)) << "the held worker still runs";
  gate.set_value();
  EXPECT_TRUE(wait_until_no_detached_thread_runs(10s));
  EXPECT_EQ(running_detached_threads(), 0U);
  EXPECT_TRUE(watched.expired()) << "what the body held went with the worker";
}

TEST(DetachedThread, ARefusedStartCountsNoWorker) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(wait_until_no_detached_thread_runs(10s));
  ASSERT_FALSE(start_detached_thread(
      "zk-tiny", [] {}, 1));
  EXPECT_EQ(running_detached_threads(), 0U);
}

// A group's end waits for the body it started, also one that has not begun when the group ends; what
// the body read is still there when it reads it.
TEST(WorkerGroup, ItsEndWaitsForItsWorkers) {
  using namespace std::chrono_literals;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    auto read = std::make_unique<int>(41);
    WorkerGroup group;
    ASSERT_TRUE(group.start("zk-group", [finished, read = read.get()] {
      std::this_thread::sleep_for(100ms);
      finished->store(*read == 41);
    }));
    EXPECT_EQ(group.running(), 1U);
    // `read` goes after the group, which waits for the worker.
  }
  EXPECT_TRUE(finished->load());
}

// The wait is for the group's own workers: another worker still running does not hold it. A moved-to
// group takes the other's workers and hands its earlier ones to the moved-from group, whose end
// waits for them.
TEST(WorkerGroup, TheWaitIsForTheGroupsOwnWorkersAndMovesWithThem) {
  using namespace std::chrono_literals;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::promise<void> outside_gate;
  std::shared_future<void> outside_opened = outside_gate.get_future().share();
  ASSERT_TRUE(start_detached_thread("zk-outside", [outside_opened] { outside_opened.wait(); }));
  const auto gated = [opened](std::shared_ptr<std::atomic<bool>> done) {
    return [opened, done = std::move(done)] {
      opened.wait();
      std::this_thread::sleep_for(50ms);
      done->store(true);
    };
  };
  auto earlier_done = std::make_shared<std::atomic<bool>>(false);
  auto later_done = std::make_shared<std::atomic<bool>>(false);
  WorkerGroup kept;
  ASSERT_TRUE(kept.start("zk-earlier", gated(earlier_done)));
  {
    WorkerGroup moved;
    ASSERT_TRUE(moved.start("zk-later", gated(later_done)));
    EXPECT_TRUE(WorkerGroup().wait_until_none_runs(0ms)) << "a group that started nothing waits for nothing";
    kept = std::move(moved);
    EXPECT_EQ(kept.running(), 1U);
    EXPECT_EQ(moved.running(), 1U);
    EXPECT_FALSE(kept.wait_until_none_runs(20ms));
    gate.set_value();
  }
  EXPECT_TRUE(earlier_done->load()) << "the moved-from group waited for the earlier worker";
  EXPECT_TRUE(kept.wait_until_none_runs(10s)) << "the worker outside the group still runs";
  EXPECT_TRUE(later_done->load());
  outside_gate.set_value();
  EXPECT_TRUE(wait_until_no_detached_thread_runs(10s));
}

TEST(WorkerGroup, ARefusedStartCountsNoWorker) {
  WorkerGroup group;
  ASSERT_FALSE(group.start(
      "zk-tiny", [] {}, 1));
  EXPECT_EQ(group.running(), 0U);
  EXPECT_TRUE(group.wait_until_none_runs(std::chrono::milliseconds(0)));
}

TEST(SystemThreadName, KeepsFifteenBytesAndNeverCutsACharacter) {
  EXPECT_EQ(system_thread_name("zk-data-inspection"), "zk-data-inspect");
  EXPECT_EQ(system_thread_name("short"), "short");
  // "é" is two bytes at offsets 14 and 15: the name stops before it.
  EXPECT_EQ(system_thread_name("abcdefghijklmn\xC3\xA9z"), "abcdefghijklmn");
}

}  // namespace
}  // namespace zk::platform
