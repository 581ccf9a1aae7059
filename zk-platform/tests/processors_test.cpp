// Processor sets: the calling thread held to one of its processors runs there and gives the set
// back; another thread's set is read and changed; the process has at least one processor.
#include "zk/platform/processors.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zk::platform {
namespace {

TEST(Processors, TheCallingThreadHeldToOneProcessorRunsThereAndGetsItsSetBack) {
  const auto own = calling_thread_processors();
  ASSERT_TRUE(own);
  ASSERT_TRUE(own->any());
  EXPECT_GE(usable_processor_count(), 1u);
  std::size_t last = 0;
  for (std::size_t p = 0; p < kMaxProcessors; ++p) {
    if (own->test(p)) last = p;
  }
  ProcessorSet one;
  one.set(last);
  ASSERT_TRUE(hold_calling_thread_to(one));
  EXPECT_EQ(calling_thread_processors(), one);
  EXPECT_EQ(current_processor(), last);
  EXPECT_FALSE(hold_calling_thread_to(ProcessorSet{}));  // an empty set is refused
  ASSERT_TRUE(hold_calling_thread_to(*own));
  EXPECT_EQ(calling_thread_processors(), own);
}

TEST(Processors, AnotherThreadsSetIsReadAndChanged) {
  const auto own = calling_thread_processors();
  ASSERT_TRUE(own);
  std::size_t first = kMaxProcessors;
  for (std::size_t p = 0; p < kMaxProcessors && first == kMaxProcessors; ++p) {
    if (own->test(p)) first = p;
  }
  ASSERT_LT(first, kMaxProcessors);
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::thread other([&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done; });
  });
  EXPECT_EQ(thread_processors(other), own);
  ProcessorSet one;
  one.set(first);
  EXPECT_TRUE(set_thread_processors(other, one));
  EXPECT_EQ(thread_processors(other), one);
  EXPECT_FALSE(set_thread_processors(other, ProcessorSet{}));
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  changed.notify_one();
  other.join();
}

}  // namespace
}  // namespace zk::platform
