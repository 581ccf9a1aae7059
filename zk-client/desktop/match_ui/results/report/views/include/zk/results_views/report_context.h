// What the results report reads of the finished round: the results context that the hosting page
// builds for each pass, the report's view record, and the interface through which the report asks
// the round series for its sums, rankings and award leaders.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/app/round_series.h"
#include "zk/ui/geometry.h"

namespace zk::results_views {

using RoundKey = std::array<std::uint64_t, 2>;
using StatColumns = std::array<app::StatColumn, app::kStatColumns>;

// One team of the match as the report shows it.
struct ReportTeam {
  std::string name{};
  std::uint64_t id = 0;
  std::int32_t health = 0;
};

// The sums of a whole series: the first round's rows with every column summed over the retained
// rounds, and the summed round time.
struct SeriesReportSum {
  std::vector<app::RoundReportRow> rows{};
  bool time_known = false;
  std::int32_t seconds = 0;
};

// One team's summed columns in a ranking.
struct StandingsRow {
  std::uint64_t team_id = 0;
  StatColumns columns{};
};

struct StandingsPair {
  std::uint64_t team_id = 0;
  std::int32_t wins = 0;
};

inline constexpr std::uint8_t kLeaderTeam = 0;
inline constexpr std::uint8_t kLeaderTumbet = 1;
inline constexpr std::uint8_t kAwardTied = 0;
inline constexpr std::uint8_t kAwardUnique = 1;
inline constexpr std::uint8_t kAwardNone = 2;

struct AwardLeader {
  std::uint64_t team_id = 0;
  std::int32_t value = 0;
  std::uint8_t kind = kLeaderTeam;
  std::uint8_t tumbet_index = 0;
  std::uint8_t status = kAwardNone;
};

// The round series' statistics operations. The report computes none of them itself: the series
// owns how rows are summed, ranked and compared.
class SeriesStatistics {
 public:
  SeriesStatistics() = default;
  SeriesStatistics(const SeriesStatistics&) = delete;
  SeriesStatistics& operator=(const SeriesStatistics&) = delete;
  virtual ~SeriesStatistics() = default;

  [[nodiscard]] virtual std::optional<StatColumns> team_totals(std::span<const app::RoundReportRow> rows,
                                                               std::uint64_t team_id) const = 0;
  [[nodiscard]] virtual std::optional<SeriesReportSum> sum_series_report_rows(
      const app::RoundSeries& series) const = 0;
  [[nodiscard]] virtual std::optional<std::vector<StandingsRow>> series_standings_rows(
      std::span<const app::RoundReportRow> rows, std::span<const StandingsPair> pairs) const = 0;
  [[nodiscard]] virtual std::optional<std::vector<app::RoundReportRow>> rank_members(
      std::span<const app::RoundReportRow> rows, std::span<const std::uint64_t> teams,
      bool by_kills) const = 0;
  [[nodiscard]] virtual std::optional<app::RoundReportRow> team_member_extreme(
      std::span<const app::RoundReportRow> rows, std::uint64_t team_id, std::size_t column,
      bool lowest) const = 0;
  [[nodiscard]] virtual AwardLeader award_leader(std::span<const app::RoundReportRow> rows,
                                                 std::size_t column, bool team_mode,
                                                 std::span<const std::uint64_t> teams) const = 0;
  [[nodiscard]] virtual std::string format_hms(std::int32_t seconds) const = 0;
};

// The results context of one pass, handed unchanged from the hosting page to the views.
struct ResultsPageContext {
  std::vector<ReportTeam> teams{};
  // The winning team's id; none for a draw.
  std::optional<std::uint64_t> winner{};
  // The identity of the round that has just ended, as its retained round records it.
  std::uint64_t current_round = 0;
  RoundKey round{};
  // Borrowed for the pass; none outside a series.
  const app::RoundSeries* series = nullptr;
  // Borrowed for the pass; without it every figure the series would give reads "Unavailable".
  const SeriesStatistics* statistics = nullptr;
  bool runtime_present = false;
  std::uint32_t completed_seed = 0;
  std::string status_text{};
  bool engine_available = false;
  bool resource_busy = false;
  bool new_results = false;
};

// The identity a retained round is compared by.
[[nodiscard]] inline std::uint64_t round_identity(const app::RetainedRound& round) {
  return round.session_id.value;
}

enum class ReportView : std::uint8_t {
  Report = 0,
  Teams = 1,
  Tumbets = 2,
  IndividualAwards = 3,
  TeamAwards = 4
};
enum class ReportKind : std::uint8_t { EndOfRound = 1, GameOver = 2, IndividualAwards = 3, TeamAwards = 4 };

// The report page's record of what it shows, kept per round.
struct ReportViewState {
  RoundKey round{};
  std::uint64_t column_page = 0;
  std::optional<ui::Rect> details_area{};
  bool round_details = false;
  bool series = false;
  ReportView view = ReportView::Report;
  ReportKind kind = ReportKind::EndOfRound;
  friend bool operator==(const ReportViewState&, const ReportViewState&) = default;
};

// The last retained round of the series, or none.
[[nodiscard]] const app::RetainedRound* last_retained_round(const ResultsPageContext& context);
// The report rows of the round that has just ended, when the series retains it with its rows.
[[nodiscard]] const std::vector<app::RoundReportRow>* current_round_rows(const ResultsPageContext& context);

}  // namespace zk::results_views
