/*
 * Checks the tumbet count of every team position against a limit that shrinks as teams are added.
 * Positions past the team count must be zero, and any failure gives the same sentence with the
 * limit filled in.
 */
#include "zk/configuration/match_configuration.h"

#include <fmt/format.h>

namespace zk::configuration {

namespace {

constexpr unsigned kMaxTumbets = 18;

// Three teams of 6 and six teams of 3 both reach exactly 18.
unsigned per_team_limit(std::size_t team_count) noexcept {
  if (team_count <= 2) return 8;
  if (team_count == 3) return 6;
  if (team_count == 4) return 4;
  return 3;
}

}  // namespace

std::expected<void, std::string> validate_team_sizes(std::span<const std::uint8_t, kMaxTeams> sizes,
                                                     std::size_t team_count) {
  const unsigned limit = per_team_limit(team_count);
  bool valid = team_count >= 2 && team_count <= kMaxTeams;
  unsigned total = 0;
  for (std::size_t i = 0; i < kMaxTeams; ++i) {
    total += sizes[i];
    if (i < team_count) {
      valid = valid && sizes[i] >= 1 && sizes[i] <= limit;
    } else {
      valid = valid && sizes[i] == 0;
    }
  }
  if (valid && total <= kMaxTumbets) return {};
  return std::unexpected(
      fmt::format("For {} teams choose one through {} tumbets each, at most 18 total.", team_count, limit));
}

}  // namespace zk::configuration
