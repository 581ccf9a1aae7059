// The round series' statistics operations that both front ends' results pages read: each answer is
// the series results' own, in the report's vocabulary of plain team numbers.
#pragma once

#include "zk/results_views/report_context.h"

namespace zk::results_views {

// The one instance; it holds no state and lives as long as the program.
[[nodiscard]] const SeriesStatistics& series_results_statistics();

}  // namespace zk::results_views
