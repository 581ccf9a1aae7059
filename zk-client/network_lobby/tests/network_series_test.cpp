/*
 * Drives a series record through its begin and record calls, then checks the tally, the decided
 * winner, the incomplete mark and the lobby sentence. Tests start from a fresh unlocked series or
 * a default one and add rounds one at a time. The series object carries the state from call to
 * call, so the order of the rounds decides the expected counts. Teams are compared by their record
 * bytes, which the helpers build from a name and a mark.
 */
#include "zk/network_lobby/network_series.h"

#include <gtest/gtest.h>

namespace zk::network_series {
namespace {

SeriesTeam team(const std::string& name, std::uint8_t mark = 0) {
  SeriesTeam out;
  out.name = name;
  // The name starts at byte 2 of the record, and the bound stops a long name at the record's end.
  for (std::size_t i = 0; i < name.size() && i + 2 < out.record.size(); ++i)
    out.record[2 + i] = static_cast<std::uint8_t>(name[i]);
  // The mark lets two teams share a name and still have different records.
  out.record[400] = mark;
  return out;
}

NetworkSeries begun(std::uint8_t target) {
  NetworkSeries series;
  begin_network_series(series, target, false);
  return series;
}

std::uint8_t wins_of(const NetworkSeries& series, const SeriesTeam& who) {
  // A team without an entry reads as 0 wins, so a missing victory fails as a wrong count.
  for (const SeriesVictory& victory : series.victories)
    if (victory.team.record == who.record) return victory.wins;
  return 0;
}

TEST(NetworkSeries, TheFirstToTheTargetTakesTheSeries) {
  NetworkSeries series = begun(3);
  const SeriesTeam a = team("A");
  const SeriesTeam b = team("B");
  // A, B, A leaves the score at 2 to 1, so neither side has reached 3 and the series must stay
  // open.
  for (const SeriesTeam* winner : {&a, &b, &a}) (void)record_series_round(series, true, 3, *winner);
  EXPECT_FALSE(series.series_winner.has_value());
  EXPECT_TRUE(series_continues(series));
  // The call answers the winner's new win count, here A's third.
  EXPECT_EQ(record_series_round(series, true, 3, a), 3u);
  ASSERT_TRUE(series.series_winner.has_value());
  EXPECT_EQ(series.series_winner->name, "A");
  EXPECT_EQ(wins_of(series, a), 3);
  EXPECT_EQ(wins_of(series, b), 1);
  EXPECT_EQ(series.rounds, 4);
  EXPECT_FALSE(series.incomplete);
  EXPECT_FALSE(series_continues(series));  // a decided series no longer locks the room
  EXPECT_EQ(series_status_sentence(series, true), "A wins the series! The next round starts a new series.");
}

TEST(NetworkSeries, TargetOneIsDecidedByTheFirstWinAndReadsWin) {
  NetworkSeries series = begun(1);
  EXPECT_EQ(series_status_sentence(series, true),
            "Back in the lobby. First to 1 win takes the series. Start again for the next round.");
  EXPECT_EQ(series_status_sentence(begun(2), false),
            "Back in the lobby. First to 2 wins takes the series. Waiting for the host.");
  (void)record_series_round(series, true, 1, team("A"));
  EXPECT_TRUE(series.series_winner.has_value());
}

TEST(NetworkSeries, ARoundWithoutAnOutcomeIsCountedAndMarksTheSeriesIncomplete) {
  NetworkSeries series = begun(3);
  // No winner is named, so no tally can be right any more, yet the round itself still counts.
  record_uncounted_round(series);
  EXPECT_EQ(series.rounds, 1);
  EXPECT_TRUE(series.incomplete);
  EXPECT_EQ(series_status_sentence(series, true),
            "Back in the lobby. This series' victories are unavailable here because you missed some of its "
            "rounds. Start again for the next round.");
  EXPECT_EQ(series_status_sentence(series, false),
            "Back in the lobby. This series' victories are unavailable here because you missed some of its "
            "rounds. Waiting for the host.");
}

TEST(NetworkSeries, RoundsThatDoNotCountAreCountedInVictoriesButMarkTheSeries) {
  struct Case {
    const char* what;
    bool counts;
    std::uint8_t target;
  };
  // Each case breaks one condition: a round played to 2 in a series to 3, or a matching target
  // whose standings do not count.
  for (const Case& c : {Case{"another target", true, 2}, Case{"standings that do not count", false, 3}}) {
    SCOPED_TRACE(c.what);
    NetworkSeries series = begun(3);
    const SeriesTeam a = team("A");
    EXPECT_EQ(record_series_round(series, c.counts, c.target, a), 1u);
    EXPECT_EQ(wins_of(series, a), 1);
    EXPECT_TRUE(series.incomplete);
  }
  NetworkSeries none = begun(0);  // no target: not a series
  EXPECT_TRUE(none.incomplete);
  EXPECT_EQ(series_status_sentence(none, true), "Back in the lobby. Start again for a rematch.");
  EXPECT_EQ(series_status_sentence(none, false), "Back in the lobby. Waiting for the host.");
}

TEST(NetworkSeries, TeamsAreTheirRecordsNotTheirNames) {
  NetworkSeries series = begun(5);
  const SeriesTeam first = team("Twins", 1);
  const SeriesTeam second = team("Twins", 2);
  // Shares mark 1 with the first team but differs in its first letter, so it must get a third
  // entry.
  const SeriesTeam cased = team("twins", 1);
  (void)record_series_round(series, true, 5, first);
  (void)record_series_round(series, true, 5, second);
  (void)record_series_round(series, true, 5, second);
  (void)record_series_round(series, true, 5, cased);
  ASSERT_EQ(series.victories.size(), 3u);
  EXPECT_EQ(wins_of(series, first), 1);
  EXPECT_EQ(wins_of(series, second), 2);
  EXPECT_EQ(wins_of(series, cased), 1);
}

TEST(NetworkSeries, WinsStayAt255AndRoundsAt65535) {
  NetworkSeries series;
  series.enabled = false;  // a plain record, so that counting goes on past any target
  const SeriesTeam a = team("A");
  // One win more than a byte can hold; a wrapping counter would read 0 here.
  for (int i = 0; i < 256; ++i) (void)record_series_round(series, true, 0, a);
  EXPECT_EQ(wins_of(series, a), 255);
  // Set directly to the 16-bit maximum, so that a single further round shows whether the counter
  // wraps.
  series.rounds = 65'535;
  (void)record_series_round(series, true, 0, std::nullopt);
  EXPECT_EQ(series.rounds, 65'535);
}

TEST(NetworkSeries, ALockedSeriesContinuesOnlyAsItStood) {
  NetworkSeries series = begun(3);
  (void)record_series_round(series, true, 3, team("A"));
  const NetworkSeries before = series;
  // Locked with the same target, the call must leave the earlier win untouched.
  begin_network_series(series, 3, true);
  EXPECT_EQ(series, before);
  begin_network_series(series, 4, true);  // the target changed
  EXPECT_TRUE(series.incomplete);
  EXPECT_EQ(series.target, 4);
  // The wins survive the change of target; the incomplete mark tells that they no longer decide
  // the series.
  EXPECT_EQ(series.victories, before.victories);
  begin_network_series(series, 4, false);  // not locked: a fresh series
  EXPECT_EQ(series, begun(4));
}

}  // namespace
}  // namespace zk::network_series
