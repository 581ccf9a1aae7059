// The save kill rig: fork, run, sleep a seeded random time, SIGKILL, reap, check.
#include "save_kill_rig.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace zk::profile_content::test {

void run_save_kill_rig(const SaveKillRig& rig, const std::function<void()>& save_forever,
                       const std::function<void(int kill)>& after_kill) {
  std::mt19937 generator(rig.seed);
  std::uniform_int_distribution<int> run_time(0, rig.longest_run_microseconds);
  for (int kill = 0; kill < rig.kills; ++kill) {
    SCOPED_TRACE(kill);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child must not outlive a test that failed before its kill.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      save_forever();
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(run_time(generator)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    after_kill(kill);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace zk::profile_content::test
