// The round's answers once the engine has settled a match: how it ended, how much health each
// team's tumbets kept, and which weapons each team carries into the next round of a series. While
// the match still runs, or after a stop error, the health and carry-over answer nothing and the
// outcome reads as not settled.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk::runtime {

struct MatchRuntimeState;

inline constexpr std::string_view kDrawSentence = "The match is a draw.";
inline constexpr std::size_t kCarryoverCodes = 49;

enum class OutcomeKind : std::uint8_t { kWin = 0, kDraw = 1, kNotSettled = 2 };

struct RoundOutcome {
  OutcomeKind kind = OutcomeKind::kNotSettled;
  std::optional<std::uint64_t> winning_team{};  // the team identity; none for a draw
  std::string sentence{};
  std::uint64_t next_tick = 0;
  friend bool operator==(const RoundOutcome&, const RoundOutcome&) = default;
};

struct HealthEntry {
  std::uint64_t team = 0;
  std::int32_t health = 0;  // 0 for a vacant slot
  std::uint8_t tumbet = 0;  // from 1
  friend bool operator==(const HealthEntry&, const HealthEntry&) = default;
};

struct SurvivingHealth {
  std::vector<HealthEntry> entries{};
};

struct CarryoverEntry {
  std::uint64_t team = 0;
  std::array<std::uint8_t, kCarryoverCodes> weapons{};
  friend bool operator==(const CarryoverEntry&, const CarryoverEntry&) = default;
};

struct InventoryCarryover {
  std::vector<CarryoverEntry> entries{};
};

[[nodiscard]] RoundOutcome settled_outcome(const MatchRuntimeState& state);
[[nodiscard]] std::optional<std::vector<HealthEntry>> collect_actor_health(const MatchRuntimeState& state);
[[nodiscard]] std::optional<std::vector<CarryoverEntry>> collect_carryover_inventory(
    const MatchRuntimeState& state);

}  // namespace zk::runtime
