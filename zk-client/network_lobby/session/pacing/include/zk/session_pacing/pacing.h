// The pacing rules of a network session. After every distributed tick the host knows, per member, by
// how many ticks the member's newest entry ran ahead of the one just applied (its lag), and tells
// the member through a Pacing byte; the member nudges its input lead by that byte. Both directions
// are pure functions of their inputs.
#pragma once

#include <cstdint>
#include <optional>

namespace zk::session_pacing {

// Lags of this many ticks or more are all sent as the largest byte.
inline constexpr std::uint64_t kSaturatedLag = 128;
inline constexpr std::uint8_t kSaturatedPacingByte = 127;
inline constexpr std::int64_t kMaxLeadAdjustment = 32;

// The byte the host sends for a member's lag and report flag, or none: a lag below 128 is sent as
// itself unless it is 1 (the member is in step) or a flag is set; a larger lag is sent as 127 unless
// the flag is exactly 1.
[[nodiscard]] std::optional<std::uint8_t> pacing_byte_for_lag(std::uint64_t lag, std::uint8_t flags) noexcept;

// The member's input lead adjustment after a Pacing byte: +2 for 128 or more, +1 for 0, unchanged
// for 1, -1 otherwise; always kept within -32..32.
[[nodiscard]] std::int64_t adjusted_input_lead(std::int64_t adjustment, std::uint8_t byte) noexcept;

}  // namespace zk::session_pacing
