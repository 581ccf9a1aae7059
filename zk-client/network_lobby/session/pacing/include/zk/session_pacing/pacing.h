// The pacing rules of a network session. After every distributed tick the host knows, per member, by
// how many ticks the member's newest entry ran ahead of the one just applied (its lag), and tells
// the member through a Pacing byte; the member nudges its input lead by that byte. Both directions
// are pure functions of their inputs, and so is the input lead a member announces its entries with.
#pragma once

#include <cstdint>
#include <optional>

namespace zk::session_pacing {

// Lags of this many ticks or more are all sent as the largest byte.
inline constexpr std::uint64_t kSaturatedLag = 128;
inline constexpr std::uint8_t kSaturatedPacingByte = 127;
inline constexpr std::int64_t kMaxLeadAdjustment = 32;
// A member that does not know its round trip to the host yet runs this many ticks ahead.
inline constexpr std::uint64_t kUnknownRoundTripLead = 8;
// Ticks of safety on top of the round trip, and the largest base lead.
inline constexpr std::uint64_t kLeadMargin = 3;
inline constexpr std::uint64_t kMaxBaseLead = 32;
// The host's entries are never announced ahead: it orders them itself.
inline constexpr std::uint64_t kHostLead = 0;
// The largest input delay a configuration may ask for.
inline constexpr std::uint8_t kMaxInputDelay = 8;
// Ticks of the lockstep window that an announced entry may reach beyond the current tick.
inline constexpr std::uint64_t kLeadWindow = 31;

// The byte the host sends for a member's lag and report flag, or none: a lag below 128 is sent as
// itself unless it is 1 (the member is in step) or a flag is set; a larger lag is sent as 127 unless
// the flag is exactly 1.
[[nodiscard]] std::optional<std::uint8_t> pacing_byte_for_lag(std::uint64_t lag, std::uint8_t flags) noexcept;

// The member's input lead adjustment after a Pacing byte: +2 for 128 or more, +1 for 0, unchanged
// for 1, -1 otherwise; always kept within -32..32.
[[nodiscard]] std::int64_t adjusted_input_lead(std::int64_t adjustment, std::uint8_t byte) noexcept;

// A member's base lead: 8 ticks while the round trip is unknown, else one tick per started 20 ms of
// the round trip plus 3, at most 32.
[[nodiscard]] std::uint64_t base_input_lead(std::optional<std::uint64_t> round_trip_millis) noexcept;

struct InputLead {
  std::uint64_t lead = 0;       // ticks beyond the current tick plus the input delay
  std::int64_t adjustment = 0;  // the adjustment as it is to be stored back
  friend bool operator==(const InputLead&, const InputLead&) = default;
};

// The lead of this machine's next batch of entries. The host's is 0 and leaves the adjustment alone.
// A member's adjustment is clamped so that its base lead plus the adjustment lies between 1 and
// 31 - delay (a delay above 8 counts as 8, so the range is never empty), and the lead is that sum.
[[nodiscard]] InputLead input_lead(bool host, std::optional<std::uint64_t> round_trip_millis,
                                   std::int64_t adjustment, std::uint8_t input_delay) noexcept;

}  // namespace zk::session_pacing
