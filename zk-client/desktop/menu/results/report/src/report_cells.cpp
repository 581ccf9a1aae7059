// Report cells: an unknown value is the mark, the two time columns are durations, every other
// column a signed decimal number.
#include "zk/menu_results_report/report_cells.h"

#include <fmt/format.h>

#include "zk/base/crash.h"

namespace zk::menu_results_report {

// Statistic values become display text here: report_row_cells walks the column indexes and picks
// the mark, a duration or a plain number for each, using cell_duration for times. For 3723 seconds
// both duration functions get 1 hour, 62 - 60 = 2 minutes and 3 seconds, and differ only in how
// they pad the hours.
std::string cell_duration(std::int32_t seconds) {
  const std::int32_t hours = seconds / 3600;
  return fmt::format("{:>2}:{:02}:{:02}", hours, seconds / 60 - hours * 60, seconds % 60);
}

std::string running_duration(std::int32_t seconds) {
  const std::int32_t hours = seconds / 3600;
  return fmt::format("{}:{:02}:{:02}", hours, seconds / 60 - hours * 60, seconds % 60);
}

std::vector<std::string> report_row_cells(std::optional<std::string_view> first,
                                          std::span<const std::uint8_t> columns, const StatColumns& cells) {
  std::vector<std::string> out;
  out.reserve(columns.size() + (first ? 1 : 0));
  if (first) out.emplace_back(*first);
  for (const std::uint8_t c : columns) {
    ZK_CHECK(c < app::kStatColumns,
             "A report column index of 28 or more is a program error: the callers only pass indexes "
             "of the 28 columns.");
    const app::StatColumn& cell = cells[c];
    // This test comes before the time columns, so an unrecorded duration shows the mark and not a
    // time made from its value.
    if (cell.known == 0) {
      out.emplace_back(kUnknownMark);
    } else if (c == kTimeColumn || c == kTurnTimeColumn) {
      out.push_back(cell_duration(cell.value));
    } else {
      out.push_back(fmt::format("{}", cell.value));
    }
  }
  return out;
}

}  // namespace zk::menu_results_report
