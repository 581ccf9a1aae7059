// The series views over Setups whose team pools the test kit writes: rows and their victories by
// record, the selection kept or dropped, the table's two orders, the champion's view, and Setups
// whose teams cannot be read.
#include "zk/multiplayer_between_round/series_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "zk/app/round_series.h"
#include "zk/formats/team_record.h"
#include "zk/testkit/team_writer.h"

namespace zk::multiplayer_between_round {
namespace {

// Byte length of one team record. The pool is records back to back with no header, so record i
// starts at i * kRecord; the direct byte edits in the tests below rest on this.
constexpr std::size_t kRecord = formats::kTeamRecordBytes;

// Makes a team whose varying content comes from its name alone, so two calls with one name
// describe the same team. Tumbet names are the first letter and a number: "Foxes" gives F0, F1 and
// so on. An empty name gives just the numbers.
testkit::TeamRecordContent team(const std::string& name) {
  testkit::TeamRecordContent made;
  made.name = name;
  made.speech_bank = "Bank";
  for (std::size_t m = 0; m < made.tumbets.size(); ++m)
    made.tumbets[m] = name.substr(0, 1) + std::to_string(m);
  return made;
}

// A Setup selecting every team of the pool in order.
network_lobby::NetworkSetup setup_of(const std::vector<std::string>& names) {
  // The pool holds the teams in the order of `names`, so a team's pool index equals its position
  // in that list.
  std::vector<testkit::TeamRecordContent> teams;
  for (const std::string& name : names) teams.push_back(team(name));
  network_lobby::NetworkSetup setup;
  setup.team_pool = testkit::write_team_pool(teams);
  // Slot i selects pool record i. `at` throws when there are more names than slots. Slots past the
  // last name keep their default, which the row counts expected below need to be an unselected
  // slot.
  for (std::size_t i = 0; i < names.size(); ++i) setup.team_selection.at(i) = static_cast<std::int32_t>(i);
  return setup;
}

// Copies the raw bytes of one pool record, which serve as a team's identity in the series. The
// Setup must have a pool that reaches past `index`; neither is checked here.
network_series::TeamRecordBytes record_of(const network_lobby::NetworkSetup& setup, std::size_t index) {
  network_series::TeamRecordBytes record{};
  std::copy_n(setup.team_pool->begin() + static_cast<std::ptrdiff_t>(index * kRecord), kRecord,
              record.begin());
  return record;
}

// An enabled series to three victories with the given tally. The round count, the series winner
// and the incomplete flag stay at their defaults until a test sets them.
network_series::NetworkSeries series_with(std::vector<network_series::SeriesVictory> victories) {
  network_series::NetworkSeries series;
  series.enabled = true;
  series.target = 3;
  series.victories = std::move(victories);
  return series;
}

TEST(CollectTeamPoolRows, ReadsNameAndSignedDifficultyOfEachSelectedTeamInSlotOrder) {
  network_lobby::NetworkSetup setup = setup_of({"Foxes", "Owls", "Eels"});
  // Slots hold pool indices and -1 marks an empty slot. Slot 0 takes record 2 (Eels) and slot 2
  // takes record 0 (Foxes), so the rows come in slot order rather than pool order, and the
  // unselected Owls gives none.
  setup.team_selection = {2, -1, 0, -1, -1, -1};
  // Eels' difficulty word is 0xFFFFFFFF, Foxes' name has the byte 0xE9.
  std::fill_n(setup.team_pool->begin() + 2 * kRecord + 384, 4, std::uint8_t{0xFF});
  (*setup.team_pool)[2 + 1] = 0xE9;
  const auto rows = collect_team_pool_rows(setup);
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].name, "Eels");
  EXPECT_EQ((*rows)[0].difficulty, -1);
  // The expected record is copied after the bytes were changed, so the row must carry the pool's
  // bytes as they are now.
  EXPECT_EQ((*rows)[0].record, record_of(setup, 2));
  // The name starts at byte 2 of a record, so byte 3 is its second letter. The single byte 0xE9
  // comes out as U+00E9 in UTF-8, in place of the "o".
  EXPECT_EQ((*rows)[1].name, "F\u00E9xes");
  EXPECT_EQ((*rows)[1].difficulty, 0);
}

TEST(CollectTeamPoolRows, UnreadableTeamsGiveNoRows) {
  const network_lobby::NetworkSetup good = setup_of({"Foxes", "Owls"});
  struct Case {
    const char* what;
    std::function<void(network_lobby::NetworkSetup&)> change;
  };
  // One bad team refuses the whole list: in the missing and duplicate cases slot 0 still selects a
  // good team, yet no rows come back. Index 7 lies past the two records of this pool, and the 66
  // bytes filled from byte 2 cover the whole name window.
  const std::vector<Case> cases{
      {"no team records", [](auto& s) { s.team_pool.reset(); }},
      {"a partial record", [](auto& s) { s.team_pool->pop_back(); }},
      {"a missing record", [](auto& s) { s.team_selection[1] = 7; }},
      {"one team twice", [](auto& s) { s.team_selection[1] = 0; }},
      {"a name window without a zero byte",
       [](auto& s) { std::fill_n(s.team_pool->begin() + 2, 66, std::uint8_t{'x'}); }},
      {"an empty name", [](auto& s) { (*s.team_pool)[2] = 0; }},
  };
  for (const Case& each : cases) {
    // A fresh copy for each case, so that a failure comes from that case's change alone.
    network_lobby::NetworkSetup setup = good;
    each.change(setup);
    EXPECT_FALSE(collect_team_pool_rows(setup).has_value()) << each.what;
  }
  network_lobby::NetworkSetup none = good;
  // Selecting nobody is a readable Setup: the result is an empty list, not the absent one that the
  // cases above give.
  none.team_selection = {-1, -1, -1, -1, -1, -1};
  EXPECT_EQ(collect_team_pool_rows(none), std::vector<TeamPoolRow>{});
}

TEST(BetweenRoundRosterRows, VictoriesGoByRecordSoTeamsSharingANameKeepTheirOwnWins) {
  // Two teams named alike in two pools: different records, one name.
  network_lobby::NetworkSetup setup = setup_of({"Foxes", "Owls"});
  network_lobby::NetworkSetup other = setup_of({"Foxes", "Owls"});
  (*other.team_pool)[400] ^= 1;  // a tumbet byte differs
  // The same name as this Setup's first team, but a record that differs in one bit.
  const network_series::SeriesTeam elsewhere{record_of(other, 0), "Foxes"};
  const network_series::SeriesTeam owls{record_of(setup, 1), "Owls"};
  BetweenRoundState state;
  // The two wins belong to a record this pool lacks, so the local Foxes row shows 0. Matching by
  // name would give it 2.
  between_round_roster_rows(state, setup, series_with({{elsewhere, 2}, {owls, 1}}));
  ASSERT_EQ(state.rows.size(), 2u);
  EXPECT_EQ(state.rows[0], (RosterRow{"Foxes", 0, 0}));
  EXPECT_EQ(state.rows[1], (RosterRow{"Owls", 0, 1}));

  between_round_roster_rows(state, setup, series_with({}));
  EXPECT_EQ(state.rows[0].victories, 0) << "no entry is no win";
  network_series::NetworkSeries missed = series_with({{owls, 1}});
  // With a round missed the tally can't be trusted, so even Owls, which has a recorded win, must
  // show no count.
  missed.incomplete = true;
  between_round_roster_rows(state, setup, missed);
  // The predicate returns the optional itself, so a held 0 would count as present and fail: the
  // counts must be absent, not zero.
  EXPECT_TRUE(
      std::none_of(state.rows.begin(), state.rows.end(), [](const RosterRow& row) { return row.victories; }));
}

TEST(BetweenRoundRosterRows, TheSelectionStaysBelowTheRowsAndAnUnreadableSetupKeepsIt) {
  BetweenRoundState state;
  // Set before there are any rows. The selection is a row index, not a team, so it can outlive the
  // rows it pointed at.
  state.selected_row = 3;
  network_lobby::NetworkSetup unreadable;
  between_round_roster_rows(state, unreadable, series_with({}));
  EXPECT_TRUE(state.rows.empty());
  EXPECT_EQ(state.selected_row, 3u);
  // Four rows have the indices 0 to 3, so 3 is the last one that still fits.
  between_round_roster_rows(state, setup_of({"A", "B", "C", "D"}), series_with({}));
  EXPECT_EQ(state.selected_row, 3u) << "row 3 stays, whoever holds it";
  // Three rows end at index 2, so the selection is dropped rather than moved to the nearest row.
  between_round_roster_rows(state, setup_of({"A", "B", "C"}), series_with({}));
  EXPECT_FALSE(state.selected_row.has_value());
}

// Sorts row indices instead of rows, because the order under test takes positions in `rows`. The
// stable sort leaves rows that compare equal in their original order.
std::vector<std::string> sorted(const std::vector<RosterRow>& rows, bool by_victories) {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return between_round_rank_order(rows, by_victories, a, b);
  });
  std::vector<std::string> names;
  for (const std::size_t i : order) names.push_back(rows[i].name);
  return names;
}

TEST(BetweenRoundRankOrder, ByNameOrByVictoriesWithTheUnavailableLast) {
  const std::vector<RosterRow> rows{{"B", 0, 2}, {"A", 0, 2}, {"C", 0, std::nullopt}, {"D", 0, 5}};
  // D leads with 5; A and B tie on 2 and fall back to the name; C has no count and goes last.
  EXPECT_EQ(sorted(rows, true), (std::vector<std::string>{"D", "A", "B", "C"}));
  EXPECT_EQ(sorted(rows, false), (std::vector<std::string>{"A", "B", "C", "D"}));
  // With no counts at all, the order by victories comes down to the name.
  const std::vector<RosterRow> unavailable{
      {"Zed", 0, std::nullopt}, {"Ab", 0, std::nullopt}, {"A", 0, std::nullopt}};
  EXPECT_EQ(sorted(unavailable, true), (std::vector<std::string>{"A", "Ab", "Zed"}))
      << "a prefix sorts first";
  const std::vector<RosterRow> latin{{"\u00E9", 0, 1}, {"z", 0, 1}};
  // In UTF-8 U+00E9 starts with the byte 0xC3, above the 0x7A of "z", so it sorts after it.
  // Comparing the bytes as signed values would reverse this.
  EXPECT_EQ(sorted(latin, false), (std::vector<std::string>{"z", "\u00E9"})) << "byte order";
}

TEST(NetworkSeriesChampion, NamesTheChampionByRecordOrAsATeamThatLeft) {
  const network_lobby::NetworkSetup setup = setup_of({"Foxes", "Owls"});
  network_series::NetworkSeries series = series_with({{{record_of(setup, 1), "Owls"}, 3}});
  series.rounds = 4;
  // Owls already has 3 victories against a target of 3, yet no champion is named: the view takes
  // it from `series_winner` and doesn't work it out from the tally.
  EXPECT_EQ(network_series_champion(series, &setup), (SeriesChampionView{true, std::nullopt, 4, false, 3}))
      << "no champion yet";
  series.series_winner = network_series::SeriesTeam{record_of(setup, 1), "Owls"};
  EXPECT_EQ(network_series_champion(series, &setup), (SeriesChampionView{true, "Owls", 4, false, 3}));
  EXPECT_EQ(network_series_champion(series, nullptr).champion_name, kTeamThatLeftText);
  // The winner's stored name is still "Owls", but its record isn't in this pool, so the text for a
  // team that left is shown instead.
  const network_lobby::NetworkSetup without = setup_of({"Foxes"});
  EXPECT_EQ(network_series_champion(series, &without).champion_name, kTeamThatLeftText);
  series.incomplete = true;
  // The winner is still set here; the incomplete flag alone withholds the name, while the rounds
  // and the target stay visible.
  EXPECT_EQ(network_series_champion(series, &setup), (SeriesChampionView{true, std::nullopt, 4, true, 3}));
  series.enabled = false;
  EXPECT_EQ(network_series_champion(series, &setup), SeriesChampionView{}) << "no target";
}

// The desktop after a round played from `setup` with the team ids 11, 12, ...: on its results, with
// the round retained and the local setup the Setup's own team pool and slots.
struct PlayedRound {
  // Must be declared before `pool`: members are initialised in declaration order, and `pool` is
  // built from this member's bytes.
  network_lobby::NetworkSetup setup;
  formats::TeamPool pool;
  app::RoundSeries series;
  network_series::NetworkSeries room;

  // Needs a Setup with a readable team pool, since both optionals are dereferenced unchecked.
  // Tests that want the pool gone remove it after construction.
  explicit PlayedRound(network_lobby::NetworkSetup played)
      : setup(std::move(played)), pool(*formats::retain_team_pool(base::Bytes(*setup.team_pool))) {
    room.enabled = true;
    room.target = 2;
    series.rounds.emplace_back();
    // Empty slots use up no id, because the id is 11 plus the number of teams added so far. The
    // slots {2, -1, 0, 1} give the ids 11, 12 and 13 to the records 2, 0 and 1.
    for (const std::int32_t slot : setup.team_selection)
      if (slot >= 0)
        series.rounds.back().setup.teams.push_back(
            app::SetupTeamEntry{std::nullopt, app::TeamId{11 + series.rounds.back().setup.teams.size()}});
  }
  // Doesn't check that the id belongs to a team, which lets a test name a winner from outside the
  // round.
  void won_by(std::uint64_t team_id) {
    series.rounds.back().outcome = app::kOutcomeWinner;
    series.rounds.back().winner = app::TeamId{team_id};
  }
  // The source points into this object, which must outlive it and stay in place; later changes to
  // the series or the room show through. The slots are copied, so a later change to the Setup's
  // selection doesn't reach them.
  [[nodiscard]] RoundOutcomeSource source() const {
    RoundOutcomeSource made{
        .results_shown = true, .round_series = &series, .team_pool = &pool, .room_series = &room};
    std::ranges::copy(setup.team_selection, made.team_slots.begin());
    return made;
  }
  [[nodiscard]] std::optional<RoundOutcome> outcome() const { return network_round_outcome(source(), setup); }
};

TEST(NetworkRoundOutcome, PairsTheRoundsTeamsWithTheSetupsByPositionAndFindsTheWinnerByIdentity) {
  network_lobby::NetworkSetup setup = setup_of({"Foxes", "Owls", "Eels"});
  setup.team_selection = {2, -1, 0, 1, -1, -1};
  PlayedRound round(setup);
  // Id 13 is the third team of the round. The third filled slot is slot 3, which selects record 1,
  // so the winner must be Owls.
  round.won_by(13);
  const network_series::SeriesTeam eels{record_of(setup, 2), "Eels"};
  const network_series::SeriesTeam foxes{record_of(setup, 0), "Foxes"};
  const network_series::SeriesTeam owls{record_of(setup, 1), "Owls"};
  const std::optional<RoundOutcome> outcome = round.outcome();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->teams, (std::vector<RoundTeam>{{11, eels}, {12, foxes}, {13, owls}}));
  EXPECT_EQ(outcome->winner, owls);
  EXPECT_TRUE(outcome->first_to) << "the room's target: a network round claims no local rule";
  EXPECT_EQ(outcome->target, 2);

  // The winner id 13 is still stored in the round; the draw outcome alone must keep it from being
  // reported.
  round.series.rounds.back().outcome = app::kOutcomeDraw;
  ASSERT_TRUE(round.outcome().has_value());
  EXPECT_FALSE(round.outcome()->winner.has_value()) << "a draw has no winner";
}

TEST(NetworkRoundOutcome, TheTargetIsTheRoundSeriesRuleWhenOneIsClaimedOtherwiseTheRooms) {
  struct Case {
    app::SeriesRule rule;
    std::uint8_t rule_target;
    bool room;
    bool first_to;
    std::uint8_t target;
  };
  // The room's target is 2. A claimed rule wins over it: 5 stands against the room's 2, and OneWin
  // isn't a first-to series even with a room present. Only NotSettled falls back to the room, and
  // without a room there is no target.
  for (const Case& each : std::vector<Case>{{app::SeriesRule::FirstToTarget, 5, true, true, 5},
                                            {app::SeriesRule::FirstToTwo, 0, true, true, 2},
                                            {app::SeriesRule::OneWin, 0, true, false, 0},
                                            {app::SeriesRule::NotSettled, 0, true, true, 2},
                                            {app::SeriesRule::NotSettled, 0, false, false, 0}}) {
    PlayedRound round(setup_of({"Foxes", "Owls"}));
    round.won_by(11);
    round.series.rule = each.rule;
    round.series.target = each.rule_target;
    RoundOutcomeSource source = round.source();
    if (!each.room) source.room_series = nullptr;
    const std::optional<RoundOutcome> outcome = network_round_outcome(source, round.setup);
    ASSERT_TRUE(outcome.has_value()) << static_cast<int>(each.rule);
    EXPECT_EQ(outcome->first_to, each.first_to) << static_cast<int>(each.rule);
    // The target is compared only for a first-to series; otherwise the 0 in the table is just a
    // filler.
    if (each.first_to) EXPECT_EQ(outcome->target, each.target) << static_cast<int>(each.rule);
  }
}

TEST(NetworkRoundOutcome, GivesNoneWhenTheRoundCannotBeReadAgainstTheSetup) {
  struct Case {
    const char* what;
    std::function<void(PlayedRound&, RoundOutcomeSource&)> change;
  };
  // Differs from the played pool in its second team only, so the comparison must look beyond the
  // first record.
  const formats::TeamPool other_pool =
      *formats::retain_team_pool(base::Bytes(*setup_of({"Foxes", "Elks"}).team_pool));
  const std::vector<Case> cases{
      {"another page than the results", [](auto&, auto& s) { s.results_shown = false; }},
      {"no round series", [](auto&, auto& s) { s.round_series = nullptr; }},
      {"no retained round", [](auto& r, auto&) { r.series.rounds.clear(); }},
      {"other team slots", [](auto&, auto& s) { s.team_slots[1] = -1; }},
      {"another team pool", [&](auto&, auto& s) { s.team_pool = &other_pool; }},
      {"no local team pool", [](auto&, auto& s) { s.team_pool = nullptr; }},
      {"no team records in the Setup", [](auto& r, auto&) { r.setup.team_pool.reset(); }},
      {"another count of teams", [](auto& r, auto&) { r.series.rounds.back().setup.teams.pop_back(); }},
      {"a winner that is none of the teams", [](auto& r, auto&) { r.won_by(99); }},
      {"an outcome neither won nor drawn", [](auto& r, auto&) { r.series.rounds.back().outcome = 7; }},
  };
  for (const Case& each : cases) {
    PlayedRound round(setup_of({"Foxes", "Owls"}));
    // Id 12 is Owls, a valid winner, so without the change this round would give an outcome.
    round.won_by(12);
    // Taken before the change, so that a case can alter the source itself or the round behind its
    // pointers.
    RoundOutcomeSource source = round.source();
    each.change(round, source);
    EXPECT_FALSE(network_round_outcome(source, round.setup).has_value()) << each.what;
  }
  // Neither side with team records is still the same local setup, but there are no rows to pair.
  PlayedRound bare(setup_of({"Foxes", "Owls"}));
  RoundOutcomeSource source = bare.source();
  source.team_pool = nullptr;
  bare.setup.team_pool.reset();
  EXPECT_FALSE(network_round_outcome(source, bare.setup).has_value());
}

TEST(NetworkRoundOutcome, ASeriesOfThreeRoundsCountedFromItsOutcomesHasItsRowsAndChampion) {
  PlayedRound round(setup_of({"Foxes", "Owls", "Eels"}));
  network_series::begin_network_series(round.room, 2, false);
  // One retained round is reused with a new winner each time. Owls wins, Foxes evens it at 1 to 1,
  // and Owls reaches the target of 2 in the third round.
  for (const std::uint64_t winner : {12u, 11u, 12u}) {
    round.won_by(winner);
    const std::optional<RoundOutcome> outcome = round.outcome();
    ASSERT_TRUE(outcome.has_value());
    (void)network_series::record_series_round(round.room, outcome->first_to, outcome->target,
                                              outcome->winner);
  }
  EXPECT_EQ(round.room.rounds, 3);
  EXPECT_FALSE(round.room.incomplete);
  BetweenRoundState state;
  between_round_roster_rows(state, round.setup, round.room);
  // Eels never won and has no entry in the tally, yet shows 0 rather than no count, because the
  // series is complete.
  EXPECT_EQ(state.rows, (std::vector<RosterRow>{{"Foxes", 0, 1}, {"Owls", 0, 2}, {"Eels", 0, 0}}));
  EXPECT_EQ(network_series_champion(round.room, &round.setup),
            (SeriesChampionView{true, "Owls", 3, false, 2}));
}

}  // namespace
}  // namespace zk::multiplayer_between_round
