// Helpers the missions tests share.
#pragma once

#include "zk/mission_progress/mission_progress.h"

namespace zk::missions {

// A mission number the test knows to be 1 to 45.
inline mission_progress::OriginalMissionNumber number(std::uint64_t n) {
  return *mission_progress::original_mission_number(n);
}

}  // namespace zk::missions
