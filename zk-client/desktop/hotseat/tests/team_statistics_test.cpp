// The competition accounting of a series, over application states built by hand: the checks of a
// round's health rows against what the series accepted, the roster across rounds, repeated
// deliveries, and what a decided series stages for the team library.
#include "zk/hotseat/team_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/team_record.h"
#include "zk/team_editor_competition/match_credit.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"

namespace zk::hotseat {
namespace {

// Answers with whatever the test has set and ignores the series it is given. The verdict and the
// aggregate are thus independent of the rounds added, and a test can combine them freely. An empty
// `summed` means that the series has no aggregate, while an empty vector is an aggregate without
// rows.
class FakeSeries final : public CompetitionSeries {
 public:
  SeriesOutcome outcome{};
  std::optional<std::vector<app::TumbetStatisticsRow>> summed;
  [[nodiscard]] SeriesOutcome series_outcome(const app::RoundSeries&) const override { return outcome; }
  [[nodiscard]] std::optional<std::vector<app::TumbetStatisticsRow>> sum_series_tumbet_statistics(
      const app::RoundSeries&) const override {
    return summed;
  }
};

// Sets only the identity of the row; a test that needs counts, such as kills, fills them in
// itself.
app::TumbetStatisticsRow stat(std::uint64_t team, std::uint8_t member) {
  app::TumbetStatisticsRow row;
  row.team_id = app::TeamId{team};
  row.member = member;
  return row;
}

// A round of `session` whose accepted rows are the rows' tumbets and whose team observation is the
// positive health per team.
app::RetainedRound round_of(std::uint64_t session, const std::vector<TumbetHealthRow>& rows) {
  app::RetainedRound round;
  round.session_id = app::SessionId{session};
  std::vector<app::TumbetStatisticsRow> statistics;
  std::vector<app::HealthObservation> teams;
  for (const TumbetHealthRow& row : rows) {
    statistics.push_back(stat(row.team, row.tumbet));
    // Teams are kept in the order of their first row, so with `kTwoTeams` index 0 is team 1. The
    // disagreeing round further down relies on that.
    auto team = std::ranges::find_if(
        teams, [&](const app::HealthObservation& t) { return t.team_id.value == row.team; });
    // The insertion may reallocate the vector, so the iterator is taken anew from its result
    // before it is used below.
    if (team == teams.end()) team = teams.insert(teams.end(), {app::TeamId{row.team}, 0});
    // Each tumbet is clamped before it is added: team 1 of `kTwoTeams` has 30, -5 and 20 and
    // totals 30 + 0 + 20 = 50, not 45.
    team->health += std::max(row.health, 0);
  }
  round.statistics = statistics;
  round.health = teams;
  return round;
}

// Everything one call of `record_team_statistics` works on, starting with an active, empty
// accounting and a series without rounds. Tests add a round first and then record its rows,
// because the recording checks the rows against the series.
struct Accounting {
  TeamStatisticsState statistics;
  app::AppState app;
  FakeSeries series;
  int saves = 0;

  Accounting() {
    statistics.accounting.emplace();
    app.series.emplace();
  }
  void add_round(const app::RetainedRound& round) { app.series->rounds.push_back(round); }
  // No value stands for a missing health observation, which is refused differently from an
  // observation with no rows.
  void record(std::optional<std::vector<TumbetHealthRow>> rows) {
    // The save callback only counts, so staged results stay in `statistics.pending` for the test
    // to inspect.
    record_team_statistics(statistics, app, std::move(rows), series, [this] { ++saves; });
  }
};

// The fields are team, health and tumbet. Team 1 has a tumbet below zero among its three and team
// 2 has one at exactly zero, so clamping and the count of tumbets at zero both show in the
// results.
const std::vector<TumbetHealthRow> kTwoTeams{{1, 30, 1}, {1, -5, 2}, {1, 20, 3}, {2, 0, 1}};

std::string refused(std::string_view sentence) {
  return std::string(kStatisticsNotSavedText) + std::string(sentence);
}

TEST(TeamStatistics, AnInactiveAccountingRecordsNothing) {
  Accounting a;
  a.statistics.accounting.reset();
  // With an active accounting this call would leave a refusal in the notice, as the next test
  // shows; here the notice stays empty.
  a.record(std::nullopt);
  EXPECT_TRUE(a.statistics.notice.empty());
  EXPECT_FALSE(a.statistics.accounting.has_value());
}

TEST(TeamStatistics, MissingPiecesAreRefusedInOrder) {
  Accounting a;
  // The series has no rounds yet either, but the missing health is what gets reported. Each step
  // below supplies the piece just named and meets the next refusal.
  a.record(std::nullopt);
  EXPECT_EQ(a.statistics.notice, refused(kNoHealthObservationText));
  a.app.series.reset();
  a.record(kTwoTeams);
  EXPECT_EQ(a.statistics.notice, refused(kNoSeriesText));
  a.app.series.emplace();
  a.record(kTwoTeams);
  EXPECT_EQ(a.statistics.notice, refused(kNoRetainedRoundText));
  // This round has a session but neither statistics nor health, and the missing statistics rows
  // are the ones reported.
  app::RetainedRound bare;
  bare.session_id = app::SessionId{1};
  a.add_round(bare);
  a.record(kTwoTeams);
  EXPECT_EQ(a.statistics.notice, refused(kNoTumbetRowsText));
  // After four refusals the accounting still equals a fresh one, so a refusal leaves no partial
  // state.
  EXPECT_EQ(a.statistics.accounting, CompetitionAccounting{});
}

TEST(TeamStatistics, NegativeHealthDoesNotCountTowardsTheTeam) {
  Accounting a;
  a.add_round(round_of(1, kTwoTeams));
  a.record(kTwoTeams);
  EXPECT_EQ(a.statistics.notice, kStatisticsRetainedText);
  ASSERT_EQ(a.statistics.accounting->entries.size(), 1u);
  // The roster keeps the -5 as observed; clamping applies only to the comparison with the team's
  // total.
  EXPECT_EQ(a.statistics.accounting->roster, kTwoTeams);
  // Team 2's only tumbet ended at 0 health: one unsettled entry.
  EXPECT_EQ(a.statistics.accounting->teams, (std::vector<TeamCounter>{{1, 0}, {2, 1}}));

  Accounting b;
  // The altered total of 45 is 30 - 5 + 20, what team 1 would have if the negative health counted.
  // The rows give 50, so the round is refused.
  app::RetainedRound disagreeing = round_of(1, kTwoTeams);
  (*disagreeing.health)[0].health = 45;
  b.add_round(disagreeing);
  b.record(kTwoTeams);
  EXPECT_EQ(b.statistics.notice, refused(kTeamHealthDisagreesText));
  EXPECT_TRUE(b.statistics.accounting->entries.empty());
}

TEST(TeamStatistics, HealthRowsMustBeTheAcceptedTumbets) {
  struct Case {
    const char* name;
    std::vector<TumbetHealthRow> rows;
  };
  // Each case departs from `kTwoTeams` in one way. The duplicate keeps the count at four, so
  // comparing sizes would not catch it, and tumbet 4 is refused because the round has no such row.
  // The last case is an observation with no rows and gets the mismatch text, not the one for
  // missing health.
  const std::vector<Case> cases{
      {"tumbet 0", {{1, 30, 0}, {1, -5, 2}, {1, 20, 3}, {2, 0, 1}}},
      {"tumbet 9", {{1, 30, 9}, {1, -5, 2}, {1, 20, 3}, {2, 0, 1}}},
      {"tumbet twice", {{1, 30, 1}, {1, -5, 1}, {1, 20, 3}, {2, 0, 1}}},
      {"one row fewer", {{1, 30, 1}, {1, -5, 2}, {1, 20, 3}}},
      {"unknown tumbet", {{1, 30, 1}, {1, -5, 2}, {1, 20, 4}, {2, 0, 1}}},
      {"no rows", {}},
  };
  for (const Case& c : cases) {
    // A fresh accounting for each case, so that no notice or entry carries over from the one
    // before.
    Accounting a;
    a.add_round(round_of(1, kTwoTeams));
    a.record(c.rows);
    EXPECT_EQ(a.statistics.notice, refused(kHealthRowsMismatchText)) << c.name;
  }
  Accounting unobserved;
  app::RetainedRound round = round_of(1, kTwoTeams);
  // The tumbet rows still match; only the team observation is gone, and that has its own refusal.
  round.health.reset();
  unobserved.add_round(round);
  unobserved.record(kTwoTeams);
  EXPECT_EQ(unobserved.statistics.notice, refused(kNoTeamObservationText));
}

TEST(TeamStatistics, TheRosterIsFixedByTheFirstRound) {
  Accounting a;
  a.add_round(round_of(1, kTwoTeams));
  a.record(kTwoTeams);
  std::vector<TumbetHealthRow> more = kTwoTeams;
  // A fifth tumbet joins in the second round. The round is built from the same five rows, so they
  // agree with what the series accepted and only the comparison with the first round's roster can
  // refuse them.
  more.push_back({2, 10, 2});
  a.add_round(round_of(2, more));
  a.record(more);
  EXPECT_EQ(a.statistics.notice, refused(kRosterChangedText));
  EXPECT_EQ(a.statistics.accounting->entries.size(), 1u);

  std::vector<TumbetHealthRow> moved = kTwoTeams;
  // Still four rows, but team 2's tumbet is now number 2 instead of 1. The same size with
  // different members gets its own sentence.
  moved[3].tumbet = 2;
  a.app.series->rounds.back() = round_of(2, moved);
  a.record(moved);
  EXPECT_EQ(a.statistics.notice, refused(kPhysicalRosterChangedText));

  // The refused rounds never entered the accounting, so the second round can be replaced and
  // recorded as if for the first time.
  a.app.series->rounds.back() = round_of(2, kTwoTeams);
  a.record(kTwoTeams);
  EXPECT_EQ(a.statistics.notice, kStatisticsRetainedText);
  // Health accumulates over the rounds: 30 + 30 = 60 for the first tumbet.
  EXPECT_EQ(a.statistics.accounting->roster[0].health, 60);
  // Team 2's tumbet ended both rounds at 0, so its counter has gone from 1 to 2.
  EXPECT_EQ(a.statistics.accounting->teams, (std::vector<TeamCounter>{{1, 0}, {2, 2}}));
}

TEST(TeamStatistics, ARoundDeliveredTwiceChangesNothing) {
  Accounting a;
  a.add_round(round_of(1, kTwoTeams));
  a.record(kTwoTeams);
  const CompetitionAccounting once = *a.statistics.accounting;
  // Cleared so that the check below proves the repeated delivery wrote the notice again.
  a.statistics.notice.clear();
  a.record(kTwoTeams);
  EXPECT_EQ(*a.statistics.accounting, once);
  EXPECT_EQ(a.statistics.notice, kStatisticsRetainedText);
  // The same round with other observations is refused.
  std::vector<TumbetHealthRow> changed = kTwoTeams;
  // Team 1's rows now total 51 while the accepted round says 50, yet the notice names the changed
  // observation. A repeated round is thus compared with its recorded entry before the team totals
  // are reported.
  changed[0].health = 31;
  a.record(changed);
  EXPECT_EQ(a.statistics.notice, refused(kObservationChangedText));
  EXPECT_EQ(*a.statistics.accounting, once);
}

TEST(TeamStatistics, ARoundMissingFromTheAccountingIsRefused) {
  Accounting a;
  a.add_round(round_of(1, kTwoTeams));
  a.add_round(round_of(2, kTwoTeams));
  // Two rounds are in the series but none has been recorded, so the latest one would leave a gap.
  // Every round has to be recorded before the next is added.
  a.record(kTwoTeams);
  EXPECT_EQ(a.statistics.notice, refused(kRoundsOutOfOrderText));
}

TEST(TeamStatistics, ADecidedSeriesStagesItsAggregateAndSaves) {
  Accounting a;
  a.series.outcome = {kSeriesWinner, false, app::TeamId{1}};
  a.series.summed = std::vector<app::TumbetStatisticsRow>{stat(1, 1), stat(2, 1)};
  a.add_round(round_of(1, kTwoTeams));
  a.record(kTwoTeams);
  EXPECT_EQ(a.saves, 1);
  ASSERT_TRUE(a.statistics.pending.has_value());
  // The staged rows are the series' aggregate, whereas the team counters below come from the
  // accounting's own observations.
  EXPECT_EQ(a.statistics.pending->rows, *a.series.summed);
  EXPECT_EQ(a.statistics.pending->winner, app::TeamId{1});
  EXPECT_EQ(a.statistics.pending->teams, (std::vector<TeamCounter>{{1, 0}, {2, 1}}));
  // Delivered again, the same aggregate is staged and saved once more.
  a.statistics.pending.reset();
  a.record(kTwoTeams);
  EXPECT_EQ(a.saves, 2);
  EXPECT_TRUE(a.statistics.pending.has_value());
  // A decided series takes no further round.
  a.add_round(round_of(2, kTwoTeams));
  // The second round is otherwise acceptable; it is refused because the accounting already holds a
  // decided series.
  a.record(kTwoTeams);
  EXPECT_EQ(a.statistics.notice, refused(kRoundsOutOfOrderText));
}

TEST(TeamStatistics, TheSeriesVerdictDecidesWhatHappens) {
  struct Case {
    SeriesOutcome outcome;
    bool summed;
    std::string notice;
    int saves;
  };
  // A ranked verdict is decided only when its flag is set: without it the round is merely
  // retained, with it the aggregate is staged and saved. In that saved case the notice stays
  // empty, as the counting callback writes none. A winner without an aggregate is refused even
  // though the verdict itself is final.
  const std::vector<Case> cases{
      {{kSeriesUndecided, false, {}}, true, std::string(kStatisticsRetainedText), 0},
      {{kSeriesRanked, false, {}}, true, std::string(kStatisticsRetainedText), 0},
      {{kSeriesRanked, true, app::TeamId{2}}, true, "", 1},
      {{kSeriesWinner, false, app::TeamId{2}}, false, refused(kNoAggregateText), 0},
      {{kSeriesNoThreshold, false, {}}, true, refused(kNoThresholdText), 0},
      {{kSeriesMissionTeams, false, {}}, true, refused(kMissionTeamsText), 0},
  };
  for (const Case& c : cases) {
    Accounting a;
    a.series.outcome = c.outcome;
    // An aggregate without rows is enough here, since only its presence matters to the verdict.
    if (c.summed) a.series.summed = std::vector<app::TumbetStatisticsRow>{};
    a.add_round(round_of(1, kTwoTeams));
    a.record(kTwoTeams);
    EXPECT_EQ(a.statistics.notice, c.notice) << int{c.outcome.kind};
    EXPECT_EQ(a.saves, c.saves) << int{c.outcome.kind};
    // A refusal leaves the accounting without the round.
    EXPECT_EQ(a.statistics.accounting->entries.empty(), c.notice.starts_with(kStatisticsNotSavedText));
  }
}

TEST(TeamStatistics, UnsettledEntriesAreTheTeamsTumbetsAtZero) {
  const std::vector<TumbetHealthRow> roster{{1, 0, 1}, {1, 5, 2}, {2, 0, 1}, {1, 0, 3}, {1, -3, 4}};
  // Only health of exactly 0 counts: tumbets 1 and 3 do, while the one at 5 and the one at -3 do
  // not.
  EXPECT_EQ(count_unsettled_entries(roster, 1), 2u);
  EXPECT_EQ(count_unsettled_entries(roster, 2), 1u);
  // A team without rows gives 0.
  EXPECT_EQ(count_unsettled_entries(roster, 3), 0u);
}

team_library::TeamRecord credited_record(const std::string& name) {
  testkit::TeamRecordContent content;
  content.name = name;
  for (std::size_t i = 0; i < content.tumbets.size(); ++i) content.tumbets[i] = name + std::to_string(i + 1);
  const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
  team_library::TeamRecord record{};
  // Copies exactly one record's length, so the written bytes must be at least that long.
  std::copy_n(bytes.begin(), record.size(), record.begin());
  record[team_library::kTeamActivityOffset] = 1;
  return record;
}

// A first-to-2 series of two rounds: the credit captured again before the second round keeps the
// first round's observations, so the decided series credits the kills and losses of both.
TEST(TeamStatistics, ASeriesCreditsEveryRoundItObserved) {
  testkit::GameFolder user;
  team_library::TeamLibrary library;
  library.teams = {{1, credited_record("Reds")}, {2, credited_record("Blues")}};
  // Above both ids in use, so that a team added later would not collide with them.
  library.next_team_id = 3;
  user.add_file("teams-v1.zklib", team_library::encode_team_library(library));
  team_editor_storage::TeamEditorState pages;
  pages.library_state = team_library::open_team_library_document(library);
  // The pool is the two records back to back in library order, which makes Reds slot 0 and Blues
  // slot 1 in `match.slots`, in line with `app_teams`.
  std::vector<std::uint8_t> pool_bytes(library.teams[0].record.begin(), library.teams[0].record.end());
  pool_bytes.insert(pool_bytes.end(), library.teams[1].record.begin(), library.teams[1].record.end());
  const formats::TeamPool pool = *formats::retain_team_pool(pool_bytes);
  team_editor_competition::MatchTeams match;
  match.user_folder = user.root();
  // The match only points into `pages` and `pool`, so both have to outlive it.
  match.working = &pages.library_state.current;
  match.pool = &pool;
  match.slots = {0, 1, -1, -1, -1, -1};
  match.app_teams = {app::TeamId{1}, app::TeamId{2}};

  Accounting a;
  // Drops the accounting that the constructor made active; it is the capture below that activates
  // one again.
  begin_series_statistics(a.statistics);
  EXPECT_FALSE(a.statistics.accounting.has_value());
  // The two calls belong together and in this order: the first captures the credit or leaves a
  // notice, the second brings the accounting in line with it.
  const auto capture = [&] {
    team_editor_competition::load_team_library_for_match(
        match, {a.statistics.series_credit, a.statistics.notice, a.statistics.next_series_competition_id});
    follow_captured_credit(a.statistics);
  };
  capture();
  ASSERT_TRUE(a.statistics.series_credit.has_value()) << a.statistics.notice;
  const std::vector<TumbetHealthRow> rows{{1, 30, 1}, {2, 0, 1}};
  a.add_round(round_of(1, rows));
  a.record(rows);
  EXPECT_EQ(a.statistics.notice, kStatisticsRetainedText);
  // Captures again between the rounds, as at the start of the second match. The competition id
  // moves on to 2, but the entry of the first round must survive.
  capture();
  ASSERT_TRUE(a.statistics.series_credit.has_value()) << a.statistics.notice;
  EXPECT_EQ(a.statistics.series_credit->competition_id, 2u);
  ASSERT_EQ(a.statistics.accounting->entries.size(), 1u);

  // Set only now, so that the first round was recorded while the series was still undecided.
  a.series.outcome = {kSeriesWinner, false, app::TeamId{1}};
  app::TumbetStatisticsRow reds = stat(1, 1);
  reds.kills = 2;  // one in each round
  a.series.summed = std::vector<app::TumbetStatisticsRow>{reds, stat(2, 1)};
  a.add_round(round_of(2, rows));
  a.record(rows);
  ASSERT_TRUE(a.statistics.pending.has_value()) << a.statistics.notice;
  std::optional<series_credit::DecidedCompetition> decided = decided_competition_of(*a.statistics.pending);
  // Each observation is team, kills, losses. The kills come from the aggregate's 2; the losses are
  // the accounting's counters, where Blues had one tumbet at 0 in each of the two rounds. Had the
  // second capture dropped the first round, the losses would be 1.
  EXPECT_EQ(decided->observations,
            (std::vector<series_credit::TeamObservation>{{app::TeamId{1}, 2, 0}, {app::TeamId{2}, 0, 2}}));
  // Called directly because the callback in `Accounting` only counts and writes nothing.
  statistics_save::save_team_statistics({.series_credit = a.statistics.series_credit,
                                         .decided_competition = decided,
                                         .competition_status = a.statistics.notice,
                                         .team_pages = pages,
                                         .user_folder = user.root()});
  EXPECT_EQ(a.statistics.notice, statistics_save::kStatisticsSavedText);
  // The result is read back from the file, not from `pages`, to show that the credit reached the
  // disk.
  std::ifstream in(user.path("teams-v1.zklib"), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const team_library::TeamLibrary saved = *team_library::decode_team_library(bytes);
  // Reads a 32-bit little-endian value from a team's record; it is signed, as the negative points
  // below require.
  const auto word = [&saved](std::size_t team, std::size_t offset) {
    return base::read_i32_le(saved.teams[team].record, offset);
  };
  EXPECT_EQ(word(0, team_library::kTeamKillsOffset), 2);
  EXPECT_EQ(word(0, team_library::kTeamPointsOffset), 25);
  EXPECT_EQ(word(1, team_library::kTeamKilledOffset), 2);
  EXPECT_EQ(word(1, team_library::kTeamPointsOffset), -16);

  // The next series starts afresh.
  begin_series_statistics(a.statistics);
  // All three are cleared together; a leftover credit or id would tie the next series to this one.
  EXPECT_FALSE(a.statistics.accounting.has_value());
  EXPECT_FALSE(a.statistics.series_credit.has_value());
  EXPECT_EQ(a.statistics.next_series_competition_id, 0u);
}

}  // namespace
}  // namespace zk::hotseat
