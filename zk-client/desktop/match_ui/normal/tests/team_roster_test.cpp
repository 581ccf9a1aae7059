// The team roster rows over the order entries, team records and actor summaries, and the same walk
// as the engine's team list view takes it.
#include "zk/match_normal/team_roster.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/sim/actor_slot.h"
#include "zk/sim/roster.h"

namespace zk::match_normal {
namespace {

// Walks the same kind of team table in two ways, through the roster iterator and through the
// engine's team list, and checks the finished rows. The order list decides which team comes next,
// while colours, fractions and caller values are taken by the team's position in the table. The
// test data keeps team number, table position and drawing order apart, so mixing them up gives a
// wrong value. Both walks move a cursor that also passes entries without a record.
constexpr std::int32_t kUnit = 65536;

struct Match {
  // Each entry is team, x and y. Team 3 comes first here but second in the table, and team 9 has
  // no record at all.
  std::vector<RosterOrderEntry> order{{3, 0, -3 * kUnit}, {9, 0, -2 * kUnit}, {1, kUnit / 2, -kUnit}};
  std::vector<RosterTeamRecord> teams{{{'R', 'e', 'd'}, 0x1111, 1}, {{'B', 0xFF, 'u'}, 0x3333, 3}};
  // Each summary is health, team and state. Of team 1's four entries only the 60 may count.
  std::vector<RosterActorSummary> actors{
      {60, 1, 0}, {-4, 1, 0}, {30, 1, kNotLivingBit}, {99, 1, kEmptyActorState}, {70, 3, 0}, {5, 3, 0}};
  std::vector<std::uint32_t> colours{0x00FF8001};
  TeamRosterIterator iterator() const {
    TeamRosterIterator rows;
    rows.order = order;
    rows.teams = teams;
    rows.actors = actors;
    // Indexed by table position: team 3 sits at index 1 and so gets one half.
    rows.fractions = {kUnit, kUnit / 2, 0, 0, 0, 0};
    rows.text_colours = colours;
    return rows;
  }
};

TEST(TeamRosterRows, FollowTheOrderAndSkipTeamsWithoutARecord) {
  const Match match;
  TeamRosterIterator rows = match.iterator();
  const std::optional<TeamRosterRow> first = next_team_roster_row(rows);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->name, "B\uFFFDu") << "an invalid byte reads as the replacement character";
  EXPECT_EQ(first->raw_name, (std::vector<std::uint8_t>{'B', 0xFF, 'u'}));
  EXPECT_EQ(first->team_key, 0x3333u);
  EXPECT_EQ(first->y, -3 * kUnit);
  EXPECT_EQ(first->text_colour, 0u) << "the colour list is shorter than team index 1";
  // Team 3 has two living entries, 70 + 5 = 75.
  EXPECT_EQ(first->total_health, 75);
  EXPECT_EQ(first->health_fraction, kUnit / 2);
  // The font selector is the team number plus 8, so team 3 gives 11 and team 1 gives 9.
  EXPECT_EQ(first->palette_index, 11);

  // Team 9 has no record: the next row is team 1's.
  const std::optional<TeamRosterRow> second = next_team_roster_row(rows);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->name, "Red");
  EXPECT_EQ(second->x, kUnit / 2);
  EXPECT_EQ(second->text_colour, 0x00FF8001u);
  EXPECT_EQ(second->total_health, 60) << "negative, dead and empty slots add nothing";
  EXPECT_EQ(second->health_fraction, kUnit);
  EXPECT_EQ(second->palette_index, 9);
  EXPECT_FALSE(next_team_roster_row(rows).has_value());
  EXPECT_EQ(rows.cursor, match.order.size());
}

TEST(TeamRosterRows, AnEmptyTeamTableConsumesEveryEntry) {
  Match match;
  match.teams.clear();
  TeamRosterIterator rows = match.iterator();
  // With no teams to match, a single call moves the cursor to the end instead of leaving entries
  // for later calls.
  EXPECT_FALSE(next_team_roster_row(rows).has_value());
  EXPECT_EQ(rows.cursor, match.order.size());
}

TEST(TeamRosterRows, ATeamWithoutLivingHealthHasTotalZero) {
  // The -10 is raised to 0 before adding, the 40 is left out because of its state, and the last
  // adds 0.
  const std::vector<RosterActorSummary> actors{{-10, 2, 0}, {40, 2, 3}, {0, 2, 0}};
  EXPECT_EQ(team_total_health(actors, 2), 0);
}

TEST(TeamRosterRows, TheEngineTeamListWalksTheSameRecords) {
  const Match match;
  TeamRecordRows rows(match.teams);
  sim::MatchRoster roster;
  // The 50 in this single entry is what comes back as the item's surviving health.
  roster.entries[16] = sim::RosterEntry{0, 0, 50, 0, 1, 3, 1, sim::kRosterPresent};
  roster.team_sizes = {0, 0, 1, 0, 0, 0};
  const std::vector<engine::TeamRow> laid_out{{2, 0, -2 * kUnit}, {3, 7, -kUnit}};
  engine::TeamRowInputs inputs;
  inputs.rows = laid_out;
  inputs.snapshot = &roster;
  inputs.displayed = {kUnit, kUnit / 4, 0, 0, 0, 0};
  inputs.caller_values = {10, 20, 30, 40, 50, 60};
  std::size_t cursor = 0;
  const std::optional<engine::TeamDrawItem> item = rows.next_team_row_item(inputs, cursor);
  ASSERT_TRUE(item.has_value());
  // One call passed team 2, which has no record, and then took team 3, so two entries are used up.
  EXPECT_EQ(cursor, 2u);
  // Table position 1 gives caller value 20 and a quarter as the shown fraction; the label is 3 + 8
  // = 11.
  EXPECT_EQ(*item, (engine::TeamDrawItem{1, 3, 7, -kUnit, 20, kUnit / 4, 50, 11}));
  EXPECT_FALSE(rows.next_team_row_item(inputs, cursor).has_value());
}

}  // namespace
}  // namespace zk::match_normal
