// The monotonic clock the match runtime reads its wall time from. Readings only matter relative to
// one another (the runtime keeps the instant its presentation clock was restarted and measures from
// there); a clock that cannot be read answers nothing, and the caller decides what that counts as.
#pragma once

#include <optional>

#include "zk/runtime/duration.h"

namespace zk::runtime {

class MonotonicClock {
 public:
  MonotonicClock() = default;
  MonotonicClock(const MonotonicClock&) = delete;
  MonotonicClock& operator=(const MonotonicClock&) = delete;
  virtual ~MonotonicClock() = default;

  // The time since the clock's own origin, or nothing when it cannot be read.
  [[nodiscard]] virtual std::optional<Duration> now() const = 0;
};

// The operating system's steady clock.
class SteadyMonotonicClock final : public MonotonicClock {
 public:
  [[nodiscard]] std::optional<Duration> now() const override;
};

// The time from `start` to the clock's present reading: zero when the clock cannot be read or reads
// earlier than `start`.
[[nodiscard]] Duration elapsed_since(const MonotonicClock& clock, Duration start) noexcept;

}  // namespace zk::runtime
