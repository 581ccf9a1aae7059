// Helpers the mission progress tests share.
#pragma once

#include "zk/mission_progress/mission_progress.h"

namespace zk::mission_progress {

// A mission number the test knows to be 1 to 45.
inline OriginalMissionNumber mission(std::uint64_t n) {
  return *original_mission_number(n);
}

}  // namespace zk::mission_progress
