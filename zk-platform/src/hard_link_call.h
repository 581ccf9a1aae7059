// The hard-link call a test put in place of the system's, shared by both forms of the record
// writer's calls.
#pragma once

#include "zk/platform/record_file.h"

namespace zk::platform {

// The call set by `replace_hard_link_call_for_tests`, nullptr while none is.
[[nodiscard]] HardLinkCall hard_link_call_for_tests() noexcept;

}  // namespace zk::platform
