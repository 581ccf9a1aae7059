// Duration arithmetic of the monotonic clock.
#include "zk/platform/duration.h"

#include "zk/base/checked.h"
#include "zk/base/crash.h"

namespace zk::platform {

// Builds, adds and subtracts durations kept as whole seconds plus a nanosecond part below one
// second; too large a sum is capped in saturating_add but fails a check in make.
Duration Duration::make(std::uint64_t seconds, std::uint64_t nanoseconds) noexcept {
  const std::optional<std::uint64_t> whole = base::checked_add(seconds, nanoseconds / kNanosPerSecond);
  ZK_CHECK(whole.has_value(), "overflow in Duration::new");
  return Duration{*whole, static_cast<std::uint32_t>(nanoseconds % kNanosPerSecond)};
}

Duration saturating_add(Duration a, Duration b) noexcept {
  std::uint64_t nanos = std::uint64_t{a.nanoseconds} + b.nanoseconds;
  std::uint64_t carry = 0;
  // Both parts are below one second, so their sum is below two and a single carry is enough.
  if (nanos >= kNanosPerSecond) {
    nanos -= kNanosPerSecond;
    carry = 1;
  }
  const std::optional<std::uint64_t> seconds = base::checked_add(a.seconds, b.seconds);
  if (!seconds) return Duration::largest();
  const std::optional<std::uint64_t> carried = base::checked_add(*seconds, carry);
  if (!carried) return Duration::largest();
  return Duration{*carried, static_cast<std::uint32_t>(nanos)};
}

Duration subtract(Duration a, Duration b) noexcept {
  ZK_CHECK(a >= b, "overflow when subtracting durations");
  if (a.nanoseconds >= b.nanoseconds) return Duration{a.seconds - b.seconds, a.nanoseconds - b.nanoseconds};
  // Borrows one second: 5 s 200 ns minus 3 s 700 ns gives 1 s 999,999,500 ns. The check above
  // ensures there is a second to borrow.
  return Duration{a.seconds - b.seconds - 1, a.nanoseconds + kNanosPerSecond - b.nanoseconds};
}

}  // namespace zk::platform
