// The rematch seed sentence and the rematch rotation.
#include "zk/round_series/rematch.h"

#include <algorithm>

namespace zk::round_series {

std::string rematch_seed_format_text() {
  return "Enter a decimal rematch seed from 0 through 4294967295.";
}

std::pair<std::uint32_t, std::uint8_t> rematch_rotation(const RoundSeriesView& series, bool same_seed) {
  // Only rounds with status 1 advance the rotation; same_seed affects the starting team, while the
  // returned seed stays series.seed either way.
  std::uint64_t k = static_cast<std::uint64_t>(
      std::count(series.round_status.begin(), series.round_status.end(), std::uint32_t{1}));
  if (!same_seed) k += 1;
  // A modulus of 1 avoids dividing by zero without teams and yields index 0.
  const std::uint64_t m = series.team_count == 0 ? 1 : series.team_count;
  return {series.seed, static_cast<std::uint8_t>(k % m)};
}

}  // namespace zk::round_series
