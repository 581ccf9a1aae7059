// The rig of the tests that kill a save: a child process runs saves in a loop and is killed with
// SIGKILL at seeded random moments; after each kill the test checks what the killed save left and
// sets up the next round.
#pragma once

#include <cstdint>
#include <functional>

namespace zk::profile_content::test {

struct SaveKillRig {
  int kills = 200;
  std::uint32_t seed = 0;
  // The longest time a child runs before its kill.
  int longest_run_microseconds = 3'000;
};

// `save_forever` runs in the child (which dies with the test process) and never returns;
// `after_kill` runs in the test after each kill with its number. The rig stops at the first fatal
// failure of `after_kill`.
void run_save_kill_rig(const SaveKillRig& rig, const std::function<void()>& save_forever,
                       const std::function<void(int kill)>& after_kill);

}  // namespace zk::profile_content::test
