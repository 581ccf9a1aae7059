// The monotonic clock that the match runtime and the network transport read their wall time from.
// Readings only matter relative to one another (a user keeps an earlier instant and measures from
// there); a clock that cannot be read answers nothing, and the caller decides what that counts as.
#pragma once

#include <optional>

#include "zk/platform/duration.h"

namespace zk::platform {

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

// A clock that moves only when its owner sets or advances it, so that a test decides what time it
// is; it starts at zero.
class ManualClock final : public MonotonicClock {
 public:
  [[nodiscard]] std::optional<Duration> now() const override { return now_; }
  void set(Duration now) noexcept { now_ = now; }
  void advance(Duration by) noexcept { now_ = saturating_add(now_, by); }

 private:
  Duration now_{};
};

// The time from `start` to the clock's present reading: zero when the clock cannot be read or reads
// earlier than `start`.
[[nodiscard]] Duration elapsed_since(const MonotonicClock& clock, Duration start) noexcept;

}  // namespace zk::platform
