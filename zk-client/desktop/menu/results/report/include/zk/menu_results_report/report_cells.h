// The cell texts of a statistics row, shared by every table of the results report so that numbers,
// times and unknown values read the same everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/app/round_series.h"

namespace zk::menu_results_report {

using StatColumns = std::array<app::StatColumn, app::kStatColumns>;

// The mark of a value that was not recorded.
inline constexpr std::string_view kUnknownMark = "\u2014";
// The columns that hold durations in whole seconds.
inline constexpr std::size_t kTimeColumn = 14;
inline constexpr std::size_t kTurnTimeColumn = 26;

// The first cell (when given) followed by one text per column index, in the list's order. Every
// index must be below 28.
[[nodiscard]] std::vector<std::string> report_row_cells(std::optional<std::string_view> first,
                                                        std::span<const std::uint8_t> columns,
                                                        const StatColumns& cells);

// Seconds as hours, two-digit minutes and two-digit seconds; the hours take at least two
// characters in a table cell (" 1:02:03") and none extra in running text ("1:02:03").
[[nodiscard]] std::string cell_duration(std::int32_t seconds);
[[nodiscard]] std::string running_duration(std::int32_t seconds);

}  // namespace zk::menu_results_report
