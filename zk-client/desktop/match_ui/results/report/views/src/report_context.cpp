// The rounds of the series that the report reads.
#include "zk/results_views/report_context.h"

namespace zk::results_views {

// Finds the newest retained round and the report rows of the current one, returning pointers into
// the series, or null when there is nothing to point to.
const app::RetainedRound* last_retained_round(const ResultsPageContext& context) {
  if (context.series == nullptr || context.series->rounds.empty()) return nullptr;
  return &context.series->rounds.back();
}

const std::vector<app::RoundReportRow>* current_round_rows(const ResultsPageContext& context) {
  const app::RetainedRound* last = last_retained_round(context);
  // If the newest round is not the current one, its rows are withheld.
  if (last == nullptr || round_identity(*last) != context.current_round || !last->report) return nullptr;
  return &last->report->rows;
}

}  // namespace zk::results_views
