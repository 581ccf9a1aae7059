// The steady clock and the elapsed time since an earlier reading.
#include "zk/platform/clock.h"

#include <chrono>

namespace zk::platform {

std::optional<Duration> SteadyMonotonicClock::now() const {
  const auto since_origin = std::chrono::steady_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_origin).count();
  // A steady clock before its own origin has no meaningful reading.
  if (nanos < 0) return std::nullopt;
  return Duration::make(0, static_cast<std::uint64_t>(nanos));
}

Duration elapsed_since(const MonotonicClock& clock, Duration start) noexcept {
  const std::optional<Duration> now = clock.now();
  if (!now || *now < start) return Duration{};
  return subtract(*now, start);
}

}  // namespace zk::platform
