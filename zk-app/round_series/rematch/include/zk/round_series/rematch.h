// What a hotseat series' rematch needs: the refusal of a seed text that is not a decimal seed and
// the rotation that picks the seed and the team that begins the next match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace zk::round_series {

[[nodiscard]] std::string rematch_seed_format_text();

// What the rematch rotation reads of a hotseat series: the number of teams, the seed and the status
// word of every retained round.
struct RoundSeriesView {
  std::size_t team_count = 0;
  std::uint32_t seed = 0;
  std::span<const std::uint32_t> round_status;
};

// (seed, index of the team that begins).
[[nodiscard]] std::pair<std::uint32_t, std::uint8_t> rematch_rotation(const RoundSeriesView& series,
                                                                      bool same_seed);

}  // namespace zk::round_series
