// The outcome of an ordinary round: who won, how the series stands, every team's health and round
// wins, and "What next?" (the next round, a rematch with the same or a typed seed, the full report,
// back to setup). The choice is recorded in the round's results control and handed to the series
// continuation; the page refuses what cannot work and says why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_results/results_page.h"

namespace zk::menu_results {

inline constexpr std::string_view kOutcomeKey = "menu-results-outcome";
inline constexpr std::string_view kTeamRowKey = "menu-results-team";
inline constexpr std::string_view kNextKey = "menu-results-next";
inline constexpr std::string_view kBackKey = "menu-results-back";
inline constexpr std::string_view kSameSeedKey = "menu-results-same";
inline constexpr std::string_view kSeedFieldKey = "menu-results-seed";
inline constexpr std::string_view kUseSeedKey = "menu-results-use-seed";
inline constexpr std::string_view kReportKey = "menu-results-report";

inline constexpr std::string_view kPreparingText = "The next round is being prepared.";
inline constexpr std::string_view kHistoryFullText =
    "The retained round history is full. Return to setup to start another series.";
inline constexpr std::string_view kSeedRefusedTitle = "Seed not accepted";
inline constexpr std::string_view kSeedRefusedText =
    "Enter a decimal rematch seed from 0 through 4294967295.";

// The rounds' standing: the wins per team in standings order.
struct Standing {
  std::uint64_t team = 0;
  std::int32_t wins = 0;
};

// Whether the round may continue; the first reason that applies, none when it can.
struct BlockFacts {
  const results_controls::ResultsControlPhase* phase = nullptr;
  bool job_running = false;
  OnlineSessionState session = OnlineSessionState::None;
  bool engine_available = true;
  const app::RoundSeries* series = nullptr;
};
[[nodiscard]] std::optional<std::string_view> round_block_message(const BlockFacts& facts);
// A team of the standings has reached the scoring mode's target.
[[nodiscard]] bool series_decided(const app::RoundSeries& series);
// The series line of a local series ("{name} wins the series", "First to {n} wins takes the
// series"), none for the modes that have none.
[[nodiscard]] std::optional<std::string> local_series_line(const app::RoundSeries& series,
                                                           std::span<const ReportTeam> rows);

// The typed rematch seed, or none when it is refused.
[[nodiscard]] std::optional<std::uint32_t> rematch_seed(std::string_view text);

void round_outcome_page(ResultsDesktop& desktop, ResultsMenuState& results, menu::MenuState& menu,
                        menu::MenuFrame& frame, const ui::Rect& page, const RoundKey& references);

}  // namespace zk::menu_results
