// What a ranking row shows of a team beside its name: the header text of each ranking column, a
// statistic cell's text, the frame of the controller icon strip and the controller's description.
// Every team table that ranks library teams or pool records (the rankings, the setup's team rows,
// the between-rounds page) takes its cells from here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/team_library/team_library.h"
#include "zk/team_library/team_ranking.h"

namespace zk::team_library {

// The controller icon strip has five equal frames side by side; the tables use frames 0 to 3.
inline constexpr std::uint8_t kControllerStripFrames = 5;

// The seven statistic columns of a ranking row, in header order after the name.
inline constexpr std::size_t kRankingStatisticColumns = 7;

// "Team name", "Played", "Won", "Lost", "Kills", "Killed", "Difference", "Points".
[[nodiscard]] std::string_view ranking_column_header(RankingColumn column);

// The record word of statistic column `index` (0 played to 6 points).
[[nodiscard]] std::size_t ranking_statistic_offset(std::size_t index);

// "." when both the value and the team's played count are 0; otherwise the value in decimal.
[[nodiscard]] std::string ranking_cell_text(std::int32_t value, std::int32_t played);

// The seven cell texts of a record in header order (played, won, lost, kills, killed, difference,
// points).
[[nodiscard]] std::array<std::string, kRankingStatisticColumns> ranking_cells(const TeamRecord& record);

// The icon frame of a controller word: 0 for a human team, 1 up to difficulty 33, 2 up to 66, 3
// above; none for a negative word, which names no controller.
[[nodiscard]] std::optional<std::uint8_t> controller_icon_frame(std::int32_t controller) noexcept;

// "Human-controlled team.", "Computer-controlled team, difficulty {}." or, for a negative word, the
// sentence that keeps the stored word without inferring an icon.
[[nodiscard]] std::string controller_description(std::int32_t controller);

}  // namespace zk::team_library
