// The bounded wait for background work, woken by the detached workers' ends.
#include "worker_wait.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "zk/platform/thread.h"

namespace zk::platform::testing {
namespace {

// The poll interval for work that no counted worker does.
constexpr std::chrono::milliseconds kUncountedPoll{1};

}  // namespace

::testing::AssertionResult run_until(const std::function<bool()>& done, const std::function<void()>& step,
                                     std::string_view what, std::chrono::milliseconds bound,
                                     std::chrono::milliseconds slice) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline)
      return ::testing::AssertionFailure()
             << fmt::format("Waited {} s in vain for {}.",
                            std::chrono::duration_cast<std::chrono::seconds>(bound).count(), what);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (running_detached_threads() == 0)
      std::this_thread::sleep_for(std::min(left, kUncountedPoll));
    else
      static_cast<void>(wait_until_no_detached_thread_runs(std::min(left, slice)));
    if (step) step();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zk::platform::testing
