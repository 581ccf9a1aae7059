// The Setup's rules as the lobby pages read them: the option scheme only when it is a whole scheme of
// one of the two known sizes, and the tumbets per team over the positions a page counts.
#include "zk/network_lobby/setup_summary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "zk/testkit/scheme_writer.h"

namespace zk::network_lobby {
namespace {

TEST(SetupSummary, TheOptionSchemeOnlyWhenItIsAWholeSchemeOfAKnownSize) {
  NetworkSetup setup;
  EXPECT_FALSE(setup_option_scheme(setup).has_value());
  setup.options_file = testkit::write_default_option_scheme(false);
  ASSERT_TRUE(setup_option_scheme(setup).has_value());
  EXPECT_EQ(setup_option_scheme(setup)->bytes().data(), setup.options_file->data())
      << "the Setup's own bytes";
  setup.options_file = testkit::write_default_option_scheme(true);
  EXPECT_TRUE(setup_option_scheme(setup).has_value());
  setup.options_file->push_back(0);
  EXPECT_FALSE(setup_option_scheme(setup).has_value()) << "136 bytes";
  setup.options_file = testkit::write_default_option_scheme(true);
  (*setup.options_file)[6] = 'X';
  EXPECT_FALSE(setup_option_scheme(setup).has_value()) << "another signature";
}

TEST(SetupSummary, TumbetsPerTeamOverThePositionsAPageCounts) {
  struct Case {
    std::array<std::uint8_t, 6> counts;
    std::array<std::int32_t, 6> selection;
    std::size_t positions;
    std::string_view first_positions;
    std::string_view selected_teams;
  };
  for (const Case& c : std::vector<Case>{
           {{4, 0, 4, 0, 0, 0}, {0, -1, 1, -1, -1, -1}, 6, "4", "4"},
           {{4, 3, 0, 0, 0, 0}, {0, 1, -1, -1, -1, -1}, 6, "Mixed", "Mixed"},
           {{0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1}, 6, "\u2014", "\u2014"},
           {{2, 2, 2, 5, 0, 0}, {0, 1, 2, -1, -1, -1}, 3, "2", "2"},       // position 3 holds no team
           {{3, 0, 3, 0, 0, 0}, {0, 1, 2, -1, -1, -1}, 6, "3", "3"},       // a zero count is no team's
           {{1, 1, 1, 1, 1, 9}, {0, 1, 2, 3, 4, 5}, 9, "Mixed", "Mixed"},  // at most six positions
       }) {
    NetworkSetup setup;
    std::copy(c.counts.begin(), c.counts.end(), setup.team_settings.begin());
    setup.team_selection = c.selection;
    setup.team_settings[6] = 9;  // the starting team's byte is no team's count
    EXPECT_EQ(tumbets_per_team_text(setup, c.positions), c.first_positions) << c.positions;
    EXPECT_EQ(selected_teams_tumbets_text(setup), c.selected_teams) << c.positions;
  }
}

}  // namespace
}  // namespace zk::network_lobby
