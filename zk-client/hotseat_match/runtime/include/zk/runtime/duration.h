// Wall-time durations of the match clock. They are the platform's monotonic durations; the runtime
// keeps its own names for them.
#pragma once

#include "zk/platform/duration.h"

namespace zk::runtime {

using platform::Duration;
using platform::kNanosPerSecond;
using platform::saturating_add;
using platform::subtract;

}  // namespace zk::runtime
