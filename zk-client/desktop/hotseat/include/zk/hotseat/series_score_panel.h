// The round details of a local series, laid over the results report when the player opens them:
// the round's notices (font fallbacks, the team statistics notice and its retry), the supplies for
// the next round, the series scoring with the wins of every team and the winner, the health
// accounting accumulated over the series, one line per completed round with its seed and remaining
// health, and the captions of the running match. Everything is read afresh each frame; the panel
// changes nothing but through its two commands (the replay controls and the statistics retry).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/app/round_series.h"
#include "zk/results_views/observed_statistics_view.h"

namespace zk::runtime {
struct TurnHud;
}  // namespace zk::runtime
namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::hotseat {

class HotseatServices;
struct HotseatState;

inline constexpr std::string_view kTypographyStatusLabel = "Results typography status";
inline constexpr std::string_view kRetrySavingStatisticsText = "Retry saving team statistics";
inline constexpr std::string_view kUnscoredHistoryText =
    "Round history is retained. Series scoring is unavailable for this profile.";
inline constexpr std::string_view kMissionHeadingText = "Mission: one completed win";
inline constexpr std::string_view kAccountingUnavailableText =
    "Accumulated observed health accounting is unavailable for this history.";
inline constexpr std::string_view kOutcomeUnavailableText = "Round complete \u00B7 outcome unavailable";
inline constexpr float kSeriesWinnerTextSize = 22.0F;
// A team name is shown with at most this many characters.
inline constexpr std::size_t kPanelTeamNameCharacters = 128;

// One retained round as the panel lists it.
struct RoundSummaryLine {
  std::uint64_t round = 0;
  std::string summary{};
  std::uint32_t seed = 0;
  std::optional<std::vector<app::HealthObservation>> health{};
  std::optional<std::vector<app::TumbetStatisticsRow>> statistics{};
};

// One entry per retained round, in order: its number from 1, "Winner: " with the winner's name (or
// its id), "Draw" or the unavailable sentence, its seed, and its health and statistics when kept.
[[nodiscard]] std::vector<RoundSummaryLine> round_summary_lines(
    const app::RoundSeries& series, std::span<const results_views::ObservedTeamName> names);

// The series heading: "Series: first to N win(s)" or the mission's; none for a mode without scoring.
[[nodiscard]] std::optional<std::string> series_scoring_heading(const app::RoundSeries& series);

// The typography notice from the results font roles' sentences in role order: those present joined
// by one space (a sentence two roles share said once), cut after 509 bytes on a character boundary
// with "..." when the whole is longer than 512 bytes; none when no role fell back.
[[nodiscard]] std::optional<std::string> typography_notice_text(
    std::span<const std::optional<std::string>> sentences);
// The first standings entry whose wins reach the rule's target; none for a mode without scoring.
[[nodiscard]] std::optional<app::TeamId> series_score_winner(const app::RoundSeries& series);

// What the panel is drawn with besides the desktop: the finished flag of the match, this frame's HUD
// snapshot copy (its team rows name the teams) and the replay controls, called while the match is
// not finished.
struct SeriesScoreArgs {
  bool match_finished = true;
  const runtime::TurnHud* hud = nullptr;
  std::function<void(ui::Ui&)> action_replays{};
};

void series_score_panel(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                        ui::Ui& region, const SeriesScoreArgs& args);

}  // namespace zk::hotseat
