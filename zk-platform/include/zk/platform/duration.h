// Wall-time durations of the monotonic clock: whole seconds and nanoseconds below one second. The
// arithmetic saturates where time is earned (a sum never wraps) and treats an impossible subtraction
// or a nanosecond carry out of range as a broken invariant.
#pragma once

#include <compare>
#include <cstdint>

namespace zk::platform {

inline constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;

struct Duration {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // below kNanosPerSecond

  // Carries whole seconds out of `nanoseconds`; a carry that overflows the seconds is a broken
  // invariant ("overflow in Duration::new").
  [[nodiscard]] static Duration make(std::uint64_t seconds, std::uint64_t nanoseconds) noexcept;
  [[nodiscard]] static constexpr Duration from_millis(std::uint64_t millis) noexcept {
    return Duration{millis / 1000, static_cast<std::uint32_t>((millis % 1000) * 1'000'000)};
  }
  [[nodiscard]] static constexpr Duration largest() noexcept {
    return Duration{~std::uint64_t{0}, kNanosPerSecond - 1};
  }
  [[nodiscard]] constexpr bool is_zero() const noexcept { return seconds == 0 && nanoseconds == 0; }

  friend constexpr bool operator==(const Duration&, const Duration&) = default;
  friend constexpr std::strong_ordering operator<=>(const Duration&, const Duration&) = default;
};

// a + b, the largest duration when the seconds (or the nanosecond carry into them) overflow.
[[nodiscard]] Duration saturating_add(Duration a, Duration b) noexcept;
// a - b; b later than a is a broken invariant ("overflow when subtracting durations").
[[nodiscard]] Duration subtract(Duration a, Duration b) noexcept;

}  // namespace zk::platform
