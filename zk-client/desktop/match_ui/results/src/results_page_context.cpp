// The results context's winner test over the application model's series.

#include "zk/match_results/results_page_context.h"

#include "zk/app/round_series.h"

namespace zk::match_results {

bool series_has_winner(const app::RoundSeries* series) {
  return series != nullptr && app::series_winner(*series).has_value();
}

}  // namespace zk::match_results
