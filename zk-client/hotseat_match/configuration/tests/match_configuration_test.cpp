/*
 * Checks validate_team_sizes with a table of accepted and refused sizes, then by the exact refusal
 * sentence.
 */
#include "zk/configuration/match_configuration.h"

#include <gtest/gtest.h>

namespace zk::configuration {
namespace {

TEST(ValidateTeamSizes, AcceptsAndRefusesBySizeTable) {
  struct Case {
    std::array<std::uint8_t, kMaxTeams> sizes;
    std::size_t teams;
    bool accepted;
  };
  // 7, 6, 5 stays within 18 in total, so its refusal pins the cap per team; 8, 8, 1 is refused for
  // a size beyond its two teams.
  const Case cases[] = {
      {{8, 8, 0, 0, 0, 0}, 2, true},  {{8, 8, 1, 0, 0, 0}, 2, false}, {{3, 3, 3, 3, 3, 3}, 6, true},
      {{4, 4, 4, 4, 0, 0}, 4, true},  {{6, 6, 6, 0, 0, 0}, 3, true},  {{7, 6, 5, 0, 0, 0}, 3, false},
      {{0, 8, 0, 0, 0, 0}, 2, false}, {{4, 4, 4, 4, 3, 0}, 5, false},
  };
  for (const Case& c : cases) {
    // Without the casts the uint8_t sizes would print as characters.
    EXPECT_EQ(validate_team_sizes(c.sizes, c.teams).has_value(), c.accepted)
        << int(c.sizes[0]) << "," << int(c.sizes[1]) << " teams " << c.teams;
  }
}

TEST(ValidateTeamSizes, SentenceNamesTheCountAndTheNearestMaximum) {
  const std::array<std::uint8_t, kMaxTeams> sizes{9, 1, 0, 0, 0, 0};
  EXPECT_EQ(validate_team_sizes(sizes, 2).error(), "For 2 teams choose one through 8 tumbets each, at most 18 total.");
  // The sentence repeats the count as given but takes the maximum from the nearest playable count:
  // 1 uses that of 2 teams (8), 7 that of 6 (3).
  EXPECT_EQ(validate_team_sizes(sizes, 1).error(), "For 1 teams choose one through 8 tumbets each, at most 18 total.");
  EXPECT_EQ(validate_team_sizes(sizes, 7).error(), "For 7 teams choose one through 3 tumbets each, at most 18 total.");
}

}  // namespace
}  // namespace zk::configuration
