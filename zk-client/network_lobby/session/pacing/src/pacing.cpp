/*
 * Stateless integer arithmetic for both ends of the pacing loop. The host turns a lag into an
 * optional byte, the member turns that byte into a step of its adjustment, and input_lead adds the
 * adjustment to a base taken from the round trip. The caller stores the adjustment between calls.
 */
#include "zk/session_pacing/pacing.h"

#include <algorithm>

namespace zk::session_pacing {

std::optional<std::uint8_t> pacing_byte_for_lag(std::uint64_t lag, std::uint8_t flags) noexcept {
  if (lag < kSaturatedLag) {
    if (lag == 1 || flags != 0) return std::nullopt;
    return static_cast<std::uint8_t>(lag);
  }
  if (flags == 1) return std::nullopt;
  return kSaturatedPacingByte;
}

std::int64_t adjusted_input_lead(std::int64_t adjustment, std::uint8_t byte) noexcept {
  std::int64_t step = -1;
  if (byte >= kSaturatedLag)
    step = 2;
  else if (byte == 0)
    step = 1;
  else if (byte == 1)
    step = 0;
  // Clamped first, so that no stored value can overflow the step.
  const std::int64_t kept = std::clamp(adjustment, -kMaxLeadAdjustment, kMaxLeadAdjustment);
  return std::clamp(kept + step, -kMaxLeadAdjustment, kMaxLeadAdjustment);
}

std::uint64_t base_input_lead(std::optional<std::uint64_t> round_trip_millis) noexcept {
  if (!round_trip_millis) return kUnknownRoundTripLead;
  // Capped before the margin is added, so that no round trip can overflow the sum.
  const std::uint64_t ticks =
      std::min(*round_trip_millis / 20 + (*round_trip_millis % 20 != 0 ? 1 : 0), kMaxBaseLead);
  // A round trip of 41 ms has three started steps of 20 ms, so the result is 3 + 3 = 6.
  return std::min(ticks + kLeadMargin, kMaxBaseLead);
}

InputLead input_lead(bool host, std::optional<std::uint64_t> round_trip_millis, std::int64_t adjustment,
                     std::uint8_t input_delay) noexcept {
  if (host) return InputLead{kHostLead, adjustment};
  const auto base = static_cast<std::int64_t>(base_input_lead(round_trip_millis));
  const auto delay = static_cast<std::int64_t>(std::min(input_delay, kMaxInputDelay));
  const std::int64_t low = 1 - base;
  // std::clamp needs low <= high. At the extremes, base 32 and delay 8, the range is -31 to -9, so
  // the order holds.
  const std::int64_t high = static_cast<std::int64_t>(kLeadWindow) - base - delay;
  const std::int64_t kept = std::clamp(adjustment, low, high);
  return InputLead{static_cast<std::uint64_t>(base + kept), kept};
}

}  // namespace zk::session_pacing
