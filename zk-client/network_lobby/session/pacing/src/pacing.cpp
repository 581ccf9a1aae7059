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

}  // namespace zk::session_pacing
