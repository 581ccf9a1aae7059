// The rows a finished match leaves for its round series: one report row and one tumbet statistics
// row per tumbet, collected from the engine's round statistics once the match is over.
#pragma once

#include <optional>
#include <vector>

#include "zk/app/round_series.h"

namespace zk::engine {
struct MatchEngine;
}

namespace zk::round_statistics_results {

// The report column a tumbet's value goes to (the columns the collector fills, 0 to 16).
enum class ReportColumn : std::size_t {
  Unsettled = 0,
  StartingHealth = 1,
  Health = 2,
  DamageReceived = 3,
  Kills = 4,
  Damage = 5,
  OwnKills = 6,
  OwnDamage = 7,
  RopeContacts = 8,
  Shots = 9,
  Missed = 10,
  Pickups = 11,
  ToolActions = 12,
  ToolUses = 13,
  Time = 14,
  BestKills = 15,
  BestDamage = 16,
};
inline constexpr std::size_t kCollectedColumns = 17;

// The round report of the match: its rows in team order, then tumbet order, and its duration in whole
// seconds. None unless the match is over, the runtime has not failed and the statistics are
// available, or when a team's slot number lies outside 1 to 6.
[[nodiscard]] std::optional<app::RoundReport> collect_round_report(const engine::MatchEngine& engine,
                                                                   bool runtime_failed);

// The tumbet statistics rows of the match, under the same conditions and in the same order.
[[nodiscard]] std::optional<std::vector<app::TumbetStatisticsRow>> collect_tumbet_statistics(
    const engine::MatchEngine& engine, bool runtime_failed);

}  // namespace zk::round_statistics_results
