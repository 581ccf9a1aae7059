// The monotonic clock the match runtime reads its wall time from: the platform's clock under the
// runtime's own names.
#pragma once

#include "zk/platform/clock.h"
#include "zk/runtime/duration.h"

namespace zk::runtime {

using platform::elapsed_since;
using platform::MonotonicClock;
using platform::SteadyMonotonicClock;

}  // namespace zk::runtime
