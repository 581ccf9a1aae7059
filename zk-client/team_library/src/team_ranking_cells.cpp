// The cells of a ranking row.
#include "zk/team_library/team_ranking_cells.h"

#include <fmt/format.h>

#include "zk/base/bytes.h"
#include "zk/base/crash.h"

namespace zk::team_library {
namespace {

// Indexed by the number of the RankingColumn value, so the order must follow that enumeration.
constexpr std::array<std::string_view, kRankingColumns> kHeaders = {
    "Team name", "Played", "Won", "Lost", "Kills", "Killed", "Difference", "Points"};

// The name column has no entry here, so statistic 0 belongs to column 1, "Played", and every later
// one is shifted in the same way.
constexpr std::array<std::size_t, kRankingStatisticColumns> kStatisticOffsets = {
    kTeamPlayedOffset, kTeamWonOffset,        kTeamLostOffset,  kTeamKillsOffset,
    kTeamKilledOffset, kTeamDifferenceOffset, kTeamPointsOffset};

}  // namespace

std::string_view ranking_column_header(RankingColumn column) {
  const auto index = static_cast<std::size_t>(column);
  ZK_CHECK(index < kRankingColumns, "ranking column beyond the table");
  return kHeaders[index];
}

std::size_t ranking_statistic_offset(std::size_t index) {
  ZK_CHECK(index < kRankingStatisticColumns, "ranking statistic beyond the table");
  return kStatisticOffsets[index];
}

// The dot marks a zero of a team that has not played. A zero after 3 games is shown as "0", and a
// 5 with no games played is still shown as "5".
std::string ranking_cell_text(std::int32_t value, std::int32_t played) {
  if (value == 0 && played == 0) return ".";
  return fmt::format("{}", value);
}

std::array<std::string, kRankingStatisticColumns> ranking_cells(const TeamRecord& record) {
  const std::int32_t played = base::read_i32_le(record, kTeamPlayedOffset);
  std::array<std::string, kRankingStatisticColumns> cells;
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = ranking_cell_text(base::read_i32_le(record, kStatisticOffsets[i]), played);
  return cells;
}

// Positive difficulties fall into three bands: 1 to 33 give frame 1, 34 to 66 give frame 2, and
// anything from 67 up gives frame 3. Zero, a human team, has frame 0, and a negative word has no
// frame.
std::optional<std::uint8_t> controller_icon_frame(std::int32_t controller) noexcept {
  if (controller < 0) return std::nullopt;
  if (controller == 0) return 0;
  if (controller <= 33) return 1;
  if (controller <= 66) return 2;
  return 3;
}

std::string controller_description(std::int32_t controller) {
  if (controller == 0) return "Human-controlled team.";
  if (controller > 0) return fmt::format("Computer-controlled team, difficulty {}.", controller);
  // Goes with the missing icon for negative words; the text leaves out the number itself.
  return "Unsupported negative computer difficulty; the stored word is retained and no icon is inferred.";
}

}  // namespace zk::team_library
