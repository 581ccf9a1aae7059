// Processor sets: the calling thread held to one of its processors runs there and gives the set
// back; the process has at least one processor. Another thread's set is read and changed by the
// replay digest worker's tests, on its own thread: a thread started here would leave its 8 MiB stack
// in the thread library's cache, where the 2 MiB workers of the thread tests could be given it.
#include "zk/platform/processors.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zk::platform
