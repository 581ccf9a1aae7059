// Crediting hits, the received-damage query and the closing of a turn with its commentary, on a
// statistics block of two teams (three tumbets and two) with a journal and an empty field.
#include "zk/round_statistics/round_statistics.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"

namespace zk::round_statistics {
namespace {

using engine::kDamageDealtCounter;
using engine::kDamageReceivedCounter;
using engine::kKillsCounter;
using engine::kOwnDamageCounter;
using engine::kOwnKillsCounter;

// Checks the statistics functions on small hand-built blocks in which team 1 has three tumbets,
// team 2 has two and the other teams are absent. The first tests credit notices singly and in
// walks with owner boundaries, comparing whole blocks where nothing may change. The CloseTurn
// fixture then closes turns with a chosen random state and reads the resulting cue back from the
// journal. Its loops call SetUp again for each case, which resets the statistics and two turn
// fields but not the journal, attack flag, totals or random state.
constexpr std::string_view kTeamText = "Statistics notice has an unsupported physical team identity.";
constexpr std::string_view kTumbetText = "Statistics notice has an unsupported physical tumbet identity.";

constexpr std::uint64_t id(std::uint32_t team, std::uint32_t tumbet) {
  return physical_identity(team, tumbet);
}
// Repeats the slot arithmetic so that expectations do not lean on the code under test; tumbet 1 of
// team 2 is slot 8.
constexpr std::size_t slot(std::uint32_t team, std::uint32_t tumbet) {
  return std::size_t{team - 1} * 8 + (tumbet - 1);
}

// Builds a notice that counts. The last field is the survived flag, so a kill is written as 0.
StatisticsNotice hit(std::uint64_t victim, std::int32_t amount, bool killed = false) {
  return StatisticsNotice{victim, amount, 1, killed ? 0u : 1u};
}

// Members 0 mark teams 3 to 6 as absent, which the refusal tests rely on.
engine::Statistics two_teams() {
  engine::Statistics s;
  s.member_counts = {3, 2, 0, 0, 0, 0};
  return s;
}

// Success gives an empty string, so comparing with a refusal text also fails when the call wrongly
// succeeds.
std::string message(const std::expected<void, base::TextError>& r) {
  return r ? std::string() : r.error().message();
}

TEST(CreditDamageNotice, CountsAHitOnAnotherTeamAndAKill) {
  engine::Statistics s = two_teams();
  s.turn_actor = id(1, 2);
  ASSERT_TRUE(credit_damage_notice(s, hit(id(2, 1), 30)).has_value());
  ASSERT_TRUE(credit_damage_notice(s, hit(id(2, 2), 45, true)).has_value());
  EXPECT_EQ(s.counters[kDamageReceivedCounter][slot(2, 1)], 30);
  EXPECT_EQ(s.counters[kDamageReceivedCounter][slot(2, 2)], 45);
  // Both hits add up for the attacker, 30 + 45 = 75, while each victim keeps its own amount.
  EXPECT_EQ(s.counters[kDamageDealtCounter][slot(1, 2)], 75);
  EXPECT_EQ(s.counters[kKillsCounter][slot(1, 2)], 1);
  // The match total and the count waiting to be read both take the kill.
  EXPECT_EQ(s.opposing_kills_since_read[slot(1, 2)], 1);
  EXPECT_EQ(s.counters[kOwnDamageCounter][slot(1, 2)], 0);
  EXPECT_EQ(s.last_opposing_attacker[slot(2, 1)], id(1, 2));
  EXPECT_EQ(s.summary.damage, 75);
  EXPECT_EQ(s.summary.kills, 1);
  EXPECT_EQ(s.summary.biggest_hit, 45);
  EXPECT_EQ(s.summary.biggest_hit_team, 2);
  EXPECT_EQ(s.summary.self_harm_team, 0);
}

// A killed team-mate goes to the own kills and stays out of the count that later earns a fatality
// or compliment.
TEST(CreditDamageNotice, OwnTeamHitsAreTeamMateOrSelfHarm) {
  engine::Statistics s = two_teams();
  s.turn_actor = id(1, 1);
  ASSERT_TRUE(credit_damage_notice(s, hit(id(1, 3), 10, true)).has_value());
  EXPECT_EQ(s.counters[kOwnDamageCounter][slot(1, 1)], 10);
  EXPECT_EQ(s.counters[kOwnKillsCounter][slot(1, 1)], 1);
  EXPECT_EQ(s.opposing_kills_since_read[slot(1, 1)], 0);
  EXPECT_EQ(s.last_opposing_attacker[slot(1, 3)], 0u);  // a team-mate is no opposing attacker
  EXPECT_EQ(s.summary.team_mate_harm_team, 1);
  EXPECT_EQ(s.summary.self_harm_team, 0);
  // The attacker now hits itself in the same turn, which sets the self-harm field beside the
  // team-mate field.
  ASSERT_TRUE(credit_damage_notice(s, hit(id(1, 1), 5)).has_value());
  EXPECT_EQ(s.summary.self_harm_team, 1);
  EXPECT_EQ(s.counters[kDamageReceivedCounter][slot(1, 1)], 5);
}

// An identity lacking either half is treated like no owner at all, and a notice marked as not
// counting is skipped even with a valid owner.
TEST(CreditDamageNotice, NoOwnerOrANoticeThatDoesNotCountChangesNothing) {
  struct Case {
    const char* name;
    std::uint64_t owner;
    std::uint32_t counts;
  };
  for (const Case c :
       {Case{"owner 0", 0, 1}, Case{"owner without a tumbet", 1, 1},
        Case{"owner without a team", std::uint64_t{2} << 32, 1}, Case{"counts 0", id(1, 1), 0}}) {
    SCOPED_TRACE(c.name);
    engine::Statistics s = two_teams();
    s.turn_actor = c.owner;
    // The whole block is compared, so a stray write to an unrelated counter would show as well.
    const engine::Statistics before = s;
    // Even a victim outside the roster is not looked at.
    ASSERT_TRUE(credit_damage_notice(s, StatisticsNotice{id(7, 1), 40, c.counts, 0}).has_value());
    EXPECT_EQ(s, before);
  }
}

// The message tells which half was wrong. Team 3 is a valid number but has no members, so naming
// it gives the tumbet text and not the team text.
TEST(CreditDamageNotice, RefusesIdentitiesOutsideTheRoster) {
  struct Case {
    const char* name;
    std::uint64_t owner;
    std::uint64_t victim;
    std::string_view text;
  };
  for (const Case c : {Case{"victim team 7", id(1, 1), id(7, 1), kTeamText},
                       Case{"victim team 0", id(1, 1), id(0, 1), kTeamText},
                       Case{"victim tumbet 3 of 2", id(1, 1), id(2, 3), kTumbetText},
                       Case{"victim tumbet 0", id(1, 1), id(2, 0), kTumbetText},
                       Case{"victim of an absent team", id(1, 1), id(3, 1), kTumbetText},
                       Case{"attacker team 7", id(7, 1), id(2, 1), kTeamText},
                       Case{"attacker tumbet 4 of 3", id(1, 4), id(2, 1), kTumbetText}}) {
    SCOPED_TRACE(c.name);
    engine::Statistics s = two_teams();
    s.turn_actor = c.owner;
    const engine::Statistics before = s;
    EXPECT_EQ(message(credit_damage_notice(s, hit(c.victim, 10))), c.text);
    // A refused notice must leave no partial credit, such as received damage without the matching
    // dealt damage.
    EXPECT_EQ(s, before);
  }
}

// The comparison is strict: a second hit of 20 leaves team 2 in place, and it takes 21 to move the
// biggest hit to team 1.
TEST(CreditDamageNotice, EqualBiggestHitsKeepTheFirstVictimsTeam) {
  engine::Statistics s = two_teams();
  s.turn_actor = id(1, 1);
  ASSERT_TRUE(credit_damage_notice(s, hit(id(2, 1), 20)).has_value());
  ASSERT_TRUE(credit_damage_notice(s, hit(id(1, 2), 20)).has_value());
  EXPECT_EQ(s.summary.biggest_hit, 20);
  EXPECT_EQ(s.summary.biggest_hit_team, 2);
  ASSERT_TRUE(credit_damage_notice(s, hit(id(1, 2), 21)).has_value());
  EXPECT_EQ(s.summary.biggest_hit_team, 1);
}

// Tumbet 1 of team 2 hits first and is remembered by its victim, tumbet 3 of team 1, which then
// strikes back.
TEST(CreditDamageNotice, HittingTheLastOpposingAttackerIsRevenge) {
  engine::Statistics s = two_teams();
  s.turn_actor = id(2, 1);
  ASSERT_TRUE(credit_damage_notice(s, hit(id(1, 3), 15)).has_value());
  EXPECT_EQ(s.summary.revenge_team, 0);
  // Stands for the start of a new turn: the summary is emptied, but the remembered attacker has to
  // survive for revenge to be possible.
  s.summary = {};
  s.turn_actor = id(1, 3);
  ASSERT_TRUE(credit_damage_notice(s, hit(id(2, 2), 15)).has_value());
  EXPECT_EQ(s.summary.revenge_team, 0);  // another tumbet of that team
  ASSERT_TRUE(credit_damage_notice(s, hit(id(2, 1), 15)).has_value());
  EXPECT_EQ(s.summary.revenge_team, 1);
}

// One notice is credited to the first owner, two to tumbet 2 of team 2, and the last to nobody.
TEST(ApplyStatisticsNotices, BoundariesMoveTheOwnerAndTheFinalPositionClearsIt) {
  engine::Statistics s = two_teams();
  s.turn_actor = id(1, 1);
  const std::vector<StatisticsNotice> notices{hit(id(2, 1), 10), hit(id(2, 1), 20), hit(id(1, 1), 40),
                                              hit(id(1, 2), 80)};
  // The second boundary names the same owner again, which must not disturb the crediting.
  const std::vector<OwnerBoundary> boundaries{{1, id(2, 2)}, {2, id(2, 2)}};
  ASSERT_TRUE(apply_statistics_notices(s, notices, boundaries, std::uint64_t{3}).has_value());
  EXPECT_EQ(s.counters[kDamageDealtCounter][slot(1, 1)], 10);  // notice 0: the owner before
  EXPECT_EQ(s.counters[kOwnDamageCounter][slot(2, 2)], 20);    // notice 1: a team-mate
  EXPECT_EQ(s.counters[kDamageDealtCounter][slot(2, 2)], 40);  // notice 2
  // Notice 3 belongs to nobody: the final position cleared the owner.
  EXPECT_EQ(s.counters[kDamageReceivedCounter][slot(1, 2)], 0);
  EXPECT_EQ(s.turn_actor, 0u);
}

// Position 0 clears the owner before the first notice, so the 10 damage is ignored without an
// error.
TEST(ApplyStatisticsNotices, AFinalPositionOfZeroClearsTheOwnerAndCreditsNothing) {
  engine::Statistics s = two_teams();
  s.turn_actor = id(1, 1);
  const std::vector<StatisticsNotice> notices{hit(id(2, 1), 10)};
  ASSERT_TRUE(apply_statistics_notices(s, notices, {}, std::uint64_t{0}).has_value());
  EXPECT_EQ(s.turn_actor, 0u);
  EXPECT_EQ(s.counters[kDamageReceivedCounter][slot(2, 1)], 0);
  EXPECT_EQ(s.summary, engine::StatisticsTurnSummary{});
}

// Position 0 equals the size of the empty list and is therefore within range.
TEST(ApplyStatisticsNotices, ABoundaryAtZeroSetsTheOwnerOfAnEmptyList) {
  engine::Statistics s = two_teams();
  const std::vector<OwnerBoundary> boundaries{{0, id(2, 2)}};
  ASSERT_TRUE(apply_statistics_notices(s, {}, boundaries, std::nullopt).has_value());
  EXPECT_EQ(s.turn_actor, id(2, 2));
}

// The first refusal stops the walk with its message and keeps what was credited before it:
// boundaries out of order or beyond the notices, a boundary naming a tumbet outside the roster, and a
// notice in the middle naming team 7, whose later notice is not credited.
TEST(ApplyStatisticsNotices, TheFirstRefusalStopsAndKeepsTheEarlierCredits) {
  // A case gives the inputs of one walk and the state expected where it stopped.
  struct Case {
    const char* name;
    std::vector<StatisticsNotice> notices;
    std::vector<OwnerBoundary> boundaries;
    std::optional<std::uint64_t> final_position;
    std::string_view text;
    std::int32_t received_2_1;  // the damage credited before the refusal, by victim
    std::int32_t received_2_2;
    std::uint64_t owner;  // the owner the walk reached
  };
  // The amounts differ, so the received damage shows how many notices were credited before the
  // refusal.
  const std::vector<StatisticsNotice> three{hit(id(2, 1), 10), hit(id(2, 2), 20), hit(id(2, 1), 30)};
  // In the first case boundary 2 credits 10 and 20 and hands over to tumbet 2 of team 1; boundary
  // 1 then lies behind the two credited notices and is refused, so the 30 is left out.
  const std::vector<Case> cases{
      {"backward boundary",
       three,
       {{2, id(1, 2)}, {1, id(1, 3)}},
       std::nullopt,
       kOwnerBoundaryText,
       10,
       20,
       id(1, 2)},
      {"boundary beyond the notices",
       three,
       {{4, id(1, 2)}},
       std::nullopt,
       kOwnerBoundaryText,
       0,
       0,
       id(1, 1)},
      {"final position before the last boundary",
       three,
       {{2, id(1, 2)}},
       std::uint64_t{1},
       kOwnerBoundaryText,
       10,
       20,
       id(1, 2)},
      {"final position beyond the notices", three, {}, std::uint64_t{4}, kOwnerBoundaryText, 0, 0, id(1, 1)},
      {"boundary to team 7", three, {{1, id(7, 1)}}, std::nullopt, kTeamText, 10, 0, id(1, 1)},
      {"boundary to tumbet 3 of 2", three, {{1, id(2, 3)}}, std::nullopt, kTumbetText, 10, 0, id(1, 1)},
      {"a notice in the middle names team 7",
       {hit(id(2, 1), 10), hit(id(7, 1), 20), hit(id(2, 2), 40)},
       {{0, id(1, 2)}},
       std::nullopt,
       kTeamText,
       10,
       0,
       id(1, 2)},
      {"a notice in the middle names tumbet 3 of 2",
       {hit(id(2, 1), 10, true), hit(id(2, 3), 20), hit(id(2, 2), 40)},
       {},
       std::nullopt,
       kTumbetText,
       10,
       0,
       id(1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Statistics s = two_teams();
    // This owner is expected back in the cases where no boundary was accepted before the refusal.
    s.turn_actor = id(1, 1);
    EXPECT_EQ(message(apply_statistics_notices(s, c.notices, c.boundaries, c.final_position)), c.text);
    EXPECT_EQ(s.counters[kDamageReceivedCounter][slot(2, 1)], c.received_2_1);
    EXPECT_EQ(s.counters[kDamageReceivedCounter][slot(2, 2)], c.received_2_2);
    // The summary must agree with the victims' counters, as the notices credited in these cases
    // hit only those two tumbets.
    EXPECT_EQ(s.summary.damage, c.received_2_1 + c.received_2_2);
    EXPECT_EQ(s.turn_actor, c.owner);
  }
}

// A kill credited before a refused notice stays: its counters and the turn's summary keep it.
TEST(ApplyStatisticsNotices, AKillBeforeARefusedNoticeStaysCredited) {
  engine::Statistics s = two_teams();
  s.turn_actor = id(1, 3);
  // The second notice names team 7 and stops the walk, after the first has credited 25 damage and
  // a kill.
  const std::vector<StatisticsNotice> notices{hit(id(2, 2), 25, true), hit(id(7, 1), 5)};
  EXPECT_EQ(message(apply_statistics_notices(s, notices, {}, std::nullopt)), kTeamText);
  EXPECT_EQ(s.counters[kKillsCounter][slot(1, 3)], 1);
  EXPECT_EQ(s.counters[kDamageDealtCounter][slot(1, 3)], 25);
  EXPECT_EQ(s.opposing_kills_since_read[slot(1, 3)], 1);
  EXPECT_EQ(s.summary.kills, 1);
  EXPECT_EQ(s.summary.damage, 25);
}

// Team 1 gives 10 + 25 = 35. The 99 lies in the team's slot range but past its three members and
// must be left out.
TEST(TeamReceivedDamage, SumsTheTeamsTumbets) {
  engine::Statistics s = two_teams();
  s.counters[kDamageReceivedCounter][slot(1, 1)] = 10;
  s.counters[kDamageReceivedCounter][slot(1, 3)] = 25;
  s.counters[kDamageReceivedCounter][slot(1, 4)] = 99;  // beyond the member count
  s.counters[kDamageReceivedCounter][slot(2, 1)] = 7;
  EXPECT_EQ(team_received_damage(s, 1), 35);
  EXPECT_EQ(team_received_damage(s, 2), 7);
}

// The message separates a bad team number from a bad member count, and a stopped block answers
// with its own text.
TEST(TeamReceivedDamage, RefusesTeamsOutsideTheRosterAndAnUnavailableBlock) {
  struct Case {
    const char* name;
    std::uint32_t team;
    std::string_view text;
  };
  for (const Case c : {Case{"team 0", 0, kReceivedDamageTeamText}, Case{"team 7", 7, kReceivedDamageTeamText},
                       Case{"team without members", 3, kReceivedDamageRosterText}}) {
    SCOPED_TRACE(c.name);
    const auto r = team_received_damage(two_teams(), c.team);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.text);
  }
  engine::Statistics nine = two_teams();
  // Nine is one more than a team's slots can hold, so the query must refuse instead of reading
  // into team 2.
  nine.member_counts[0] = 9;
  EXPECT_EQ(team_received_damage(nine, 1).error().message(), kReceivedDamageRosterText);
  engine::Statistics unavailable = two_teams();
  // Team 1 is otherwise valid here, so only the failure text can cause the refusal.
  unavailable.failure = "The round statistics stopped.";
  EXPECT_EQ(team_received_damage(unavailable, 1).error().message(), "The round statistics stopped.");
}

// ---------------------------------------------------------------------------------------------
// Closing a turn.

constexpr std::uint32_t next_draw(std::uint32_t x) {
  // Mirrors one step of the engine's generator, wrapping at 32 bits. The closing tests compare the
  // state afterwards with it to prove that exactly one number was drawn.
  return x * 1664525u + 1013904223u;
}

// A random state whose next draw x gives (x >> 16) mod 3 == residue.
std::uint32_t state_for_third(std::uint32_t residue) {
  // Tries states upwards from 1. State 1 draws 1015568748, whose upper half 15496 leaves 1, so
  // residue 1 is found at once. The residue must be 0, 1 or 2, or the loop would not end.
  std::uint32_t x = 1;
  while ((next_draw(x) >> 16) % 3 != residue) ++x;
  return x;
}
// A random state whose next draw has bit 16 as given.
std::uint32_t state_for_bit16(bool set) {
  // State 1 gives the even upper half 15496 and serves for a clear bit; state 2 gives 15521 and
  // serves for a set one.
  std::uint32_t x = 1;
  while (((next_draw(x) >> 16) & 1u) != (set ? 1u : 0u)) ++x;
  return x;
}

// Holds everything a closing needs, as members that a test can bend before calling close.
class CloseTurn : public ::testing::Test {
 protected:
  // Team 1 is on turn with its tumbet 2 as owner. Tests also call this inside loops, where they
  // must reset the remaining members themselves.
  void SetUp() override {
    s = two_teams();
    turn.current_team = 1;
    turn.turn_start_flag = 1;
    s.turn_actor = id(1, 2);
  }

  // Builds a fresh context around the fixture's members for each call, so a test can close several
  // turns and see what one leaves to the next.
  std::expected<bool, base::TextError> close() {
    TurnClosing c{random, journal, controller, slots, s, turn, attack, engine::cue_roster(s.member_counts),
                  totals};
    return record_statistics_notice(s.commentary, c);
  }
  // The one cue the closing pushed: (team, sample).
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cue() const {
    // Anything but exactly one cue gives no value, so a doubled cue fails the comparison just as a
    // missing one does.
    if (journal.common_cues.size() != 1) return std::nullopt;
    const engine::CommonCueRecord& c = journal.common_cues.front();
    EXPECT_EQ(c.type, 1u);
    EXPECT_EQ(c.kind, 8u);
    EXPECT_EQ(c.volume, 65536);
    EXPECT_EQ(c.pitch, 65536);
    EXPECT_EQ(c.word, 0u);
    EXPECT_EQ(c.flag, 1);
    EXPECT_EQ(c.actor_handle, 0);
    return std::pair{c.team, c.sound};
  }
  // Checks what a successful closing must reset. first_blood_spoken is left out because it
  // outlives the turn.
  void expect_cleared() const {
    EXPECT_EQ(s.summary, engine::StatisticsTurnSummary{});
    EXPECT_EQ(s.commentary.compliment_teams, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(s.commentary.fatality_pending, 0);
    EXPECT_EQ(attack, 0);
  }

  engine::Statistics s;
  engine::RequestJournal journal;
  engine::SlotTable slots;
  sim::TurnRecord turn;
  // Starts as a fired attack, so a test of an unfired turn has to set it to 0.
  std::uint8_t attack = 1;
  // Replies need a position, so one is present by default; resetting it provokes the error.
  engine::ControllerPosition controller = std::pair{100, 200};
  sim::EngineRandom random{};
  // A total of 0 silences a team in the rules that ask whether it may speak.
  std::array<std::int32_t, 6> totals{150, 90, 0, 0, 0, 0};
};

// The 2 kills beat the stored 0, while 30 damage does not beat the stored 50, so the bests are
// kept independently.
TEST_F(CloseTurn, CreditsAFiredTurnToTheOwner) {
  s.summary.damage = 30;
  s.summary.kills = 2;
  s.summary.biggest_hit_team = 2;
  s.turn_records[slot(1, 2)].most_damage = 50;
  s.commentary.first_blood_spoken = 1;
  ASSERT_TRUE(close().has_value());
  const engine::StatisticsTurnRecord& r = s.turn_records[slot(1, 2)];
  EXPECT_EQ(r.turns, 1);
  EXPECT_EQ(r.turns_without_damage, 0);
  EXPECT_EQ(r.most_kills, 2);
  EXPECT_EQ(r.most_damage, 50);
  expect_cleared();
}

// The first closing is a miss and pushes a remark, which is removed before the second. Without an
// attack the second neither counts the turn nor says anything.
TEST_F(CloseTurn, AFiredTurnWithoutDamageIsCreditedAsMissedAndAnUnfiredOneNotAtAll) {
  ASSERT_TRUE(close().has_value());
  EXPECT_EQ(s.turn_records[slot(1, 2)].turns, 1);
  EXPECT_EQ(s.turn_records[slot(1, 2)].turns_without_damage, 1);
  journal.common_cues.clear();
  attack = 0;
  ASSERT_EQ(close(), false);
  EXPECT_EQ(s.turn_records[slot(1, 2)].turns, 1);
  EXPECT_TRUE(journal.common_cues.empty());
}

// An identity beyond the teams and one beyond team 2's two members are told apart by their
// messages.
TEST_F(CloseTurn, AnOwnerOutsideTheRosterFailsAFiredTurn) {
  s.turn_actor = id(7, 1);
  EXPECT_EQ(close().error().message(), kTeamText);
  // The failed closing returned before clearing the attack flag, so this second call still closes
  // a fired turn and reaches the same check.
  s.turn_actor = id(2, 3);
  EXPECT_EQ(close().error().message(), kTumbetText);
}

// The cue belongs to team 1, whose turn it was, and not to team 2, which took the hit.
TEST_F(CloseTurn, FirstBloodIsSpokenOncePerMatch) {
  s.summary.damage = 12;
  s.summary.biggest_hit_team = 2;
  // A result holding an error does not equal true, so this also checks that the closing succeeded.
  ASSERT_EQ(close(), true);
  EXPECT_EQ(cue(), (std::pair<std::uint32_t, std::uint32_t>{1, 16}));
  EXPECT_EQ(s.commentary.first_blood_spoken, 1);
  expect_cleared();
}

TEST_F(CloseTurn, SelfHarmIsAnsweredOrLamented) {
  // The field holds no live tumbet, so the team that answers is the self-harming team itself.
  struct Case {
    std::uint32_t residue;
    std::uint32_t sample;
  };
  // Residues 1 and 2 select the answer and the lament, and residue 0 takes the default branch.
  for (const Case c : {Case{1, 34}, Case{2, 4}, Case{0, 47}}) {
    SCOPED_TRACE(c.sample);
    SetUp();
    journal.common_cues.clear();
    attack = 1;
    // Without this the 8 damage would trigger first blood, which comes before self-harm.
    s.commentary.first_blood_spoken = 1;
    s.summary.self_harm_team = 1;
    s.summary.damage = 8;
    const std::uint32_t x = state_for_third(c.residue);
    random.state = x;
    ASSERT_EQ(close(), true);
    EXPECT_EQ(cue(), (std::pair<std::uint32_t, std::uint32_t>{1, c.sample}));
    // One draw and no more: another would change the numbers that later users of the generator
    // get.
    EXPECT_EQ(random.state, next_draw(x));
    expect_cleared();
  }
}

// Two different reasons for silence are tried, and both must still report true because of the
// self-harm.
TEST_F(CloseTurn, AQuietSelfHarmEndsTrue) {
  s.commentary.first_blood_spoken = 1;
  s.summary.self_harm_team = 1;
  totals[0] = 0;  // the team may not speak
  random.state = 5;
  ASSERT_EQ(close(), true);
  EXPECT_TRUE(journal.common_cues.empty());
  EXPECT_EQ(random.state, 5u);  // nothing was drawn
  expect_cleared();
  // A turn that did not attack ends quietly too.
  totals[0] = 150;
  turn.turn_start_flag = 0;
  // Set again because the closing before it emptied the summary.
  s.summary.self_harm_team = 1;
  ASSERT_EQ(close(), true);
  EXPECT_TRUE(journal.common_cues.empty());
}

// Both rules that ask for a reply are tried, each with the position missing and then with a team
// above six.
TEST_F(CloseTurn, TheRepliesNeedAControllerPositionAndATeam) {
  s.commentary.first_blood_spoken = 1;
  s.summary.self_harm_team = 1;
  controller.reset();
  EXPECT_EQ(close().error().message(), kCommentaryPositionText);
  controller = std::pair{0, 0};
  // The team is refused by the reply lookup, which runs before the question of whether it may
  // speak.
  s.summary.self_harm_team = 7;
  EXPECT_EQ(close().error().message(), kCommentaryReplyTeamText);
  // The miss's reply as well.
  s.summary = {};
  controller.reset();
  // The miss rule is reached with an empty summary and a fired attack.
  attack = 1;
  EXPECT_EQ(close().error().message(), kCommentaryPositionText);
  controller = std::pair{0, 0};
  turn.current_team = 7;
  EXPECT_EQ(close().error().message(), kCommentaryReplyTeamText);
}

// Each case arranges one rule, some with a lower rule also ready, to show which one wins. Damage
// stays 0, so neither first blood nor a threat can interfere.
TEST_F(CloseTurn, TheFirstRuleThatAppliesSpeaks) {
  struct Case {
    const char* name;
    void (*arrange)(engine::Statistics&, std::array<std::int32_t, 6>&);
    std::uint32_t team;
    std::uint32_t sample;
  };
  const std::vector<Case> cases{
      {"team-mate harm", [](engine::Statistics& stats, auto&) { stats.summary.team_mate_harm_team = 2; }, 2,
       49},
      {"team-mate harm of a team that is out gives way to the compliment",
       [](engine::Statistics& stats, auto& team_totals) {
         // Team 2 has no tumbets left, so the rule passes on to the compliments, where excellent
         // for team 1 stands before brilliant for team 2.
         stats.summary.team_mate_harm_team = 2;
         team_totals[1] = 0;
         stats.commentary.compliment_teams = {0, 0, 1, 2};
       },
       1, 12},
      {"perfect",
       [](engine::Statistics& stats, auto&) {
         stats.commentary.compliment_teams = {2, 1, 1, 1};
       },
       2, 44},
      {"amazing",
       [](engine::Statistics& stats, auto&) {
         stats.commentary.compliment_teams = {0, 2, 1, 1};
       },
       2, 1},
      {"excellent",
       [](engine::Statistics& stats, auto&) {
         stats.commentary.compliment_teams = {0, 0, 1, 2};
       },
       1, 12},
      {"brilliant, whether or not the team may speak",
       [](engine::Statistics& stats, auto& team_totals) {
         stats.commentary.compliment_teams = {0, 0, 0, 2};
         // The total of 0 shows that compliments are spoken without asking whether the team still
         // has tumbets.
         team_totals[1] = 0;
       },
       2, 3},
      {"revenge", [](engine::Statistics& stats, auto&) { stats.summary.revenge_team = 1; }, 1, 45},
      {"fatality by the owner's team",
       [](engine::Statistics& stats, auto& team_totals) {
         stats.commentary.fatality_pending = 1;
         team_totals[1] = 0;
       },
       1, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The totals are not reset here, so team 2 stays at 0 once a case has set it. A new case that
    // needs team 2 to pass the speaking test must restore its total.
    SetUp();
    journal.common_cues.clear();
    attack = 1;
    s.commentary = {};
    s.commentary.first_blood_spoken = 1;
    c.arrange(s, totals);
    ASSERT_EQ(close(), true);
    EXPECT_EQ(cue(), (std::pair<std::uint32_t, std::uint32_t>{c.team, c.sample}));
    expect_cleared();
  }
}

// With no owner there is no team to speak the fatality, and with no attack there is no miss to
// remark on. The pending mark is cleared all the same.
TEST_F(CloseTurn, AFatalityNeedsAnOwner) {
  s.commentary.first_blood_spoken = 1;
  s.commentary.fatality_pending = 1;
  s.turn_actor = 0;
  attack = 0;
  ASSERT_EQ(close(), false);
  EXPECT_TRUE(journal.common_cues.empty());
  EXPECT_EQ(s.commentary.fatality_pending, 0);
}

// The table walks over each threshold: one kill gives a fatality alone, two to five climb from
// brilliant to perfect, and nine stays at perfect.
TEST(ReadOwnerTurnKills, TheOwnersKillsOfOtherTeamsGiveTheFatalityAndTheCompliment) {
  struct Case {
    std::int32_t kills;
    std::uint8_t fatality;
    std::array<std::uint32_t, 4> compliments;  // perfect, amazing, excellent, brilliant
  };
  const Case cases[] = {
      {0, 0, {0, 0, 0, 0}}, {1, 1, {0, 0, 0, 0}}, {2, 1, {0, 0, 0, 1}}, {3, 1, {0, 0, 1, 0}},
      {4, 1, {0, 1, 0, 0}}, {5, 1, {1, 0, 0, 0}}, {9, 1, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kills);
    engine::Statistics s = two_teams();
    s.turn_actor = id(1, 3);
    s.opposing_kills_since_read[slot(1, 3)] = c.kills;
    s.opposing_kills_since_read[slot(2, 1)] = 4;  // another tumbet's kills are not this turn's
    read_owner_turn_kills(s);
    EXPECT_EQ(s.commentary.fatality_pending, c.fatality);
    EXPECT_EQ(s.commentary.compliment_teams, c.compliments);
    // The count is used up by the read, so the next turn starts from 0.
    EXPECT_EQ(s.opposing_kills_since_read[slot(1, 3)], 0);
    EXPECT_EQ(s.opposing_kills_since_read[slot(2, 1)], 4);
  }
}

// Covers no owner, a tumbet past the team's members, a team above six and an absent team.
TEST(ReadOwnerTurnKills, AnOwnerOutsideTheRosterReadsNothing) {
  for (const std::uint64_t owner : {std::uint64_t{0}, id(2, 3), id(7, 1), id(3, 1)}) {
    SCOPED_TRACE(owner);
    engine::Statistics s = two_teams();
    s.turn_actor = owner;
    // Kills are planted in the slots these owners would reach, so that a missing roster check
    // would change the block.
    s.opposing_kills_since_read[slot(2, 3)] = 2;
    s.opposing_kills_since_read[slot(3, 1)] = 2;
    const engine::Statistics before = s;
    read_owner_turn_kills(s);
    EXPECT_EQ(s, before);
  }
}

// Joins the two steps in their working order: the kill read fills the memory and the closing
// speaks from it.
TEST_F(CloseTurn, TheOwnersKillsAreSpokenAsAFatalityOrAComplimentByItsTeam) {
  struct Case {
    std::int32_t kills;
    std::uint32_t sample;
  };
  // One kill is heard as the fatality. From two on, the compliment comes first although the
  // fatality is pending as well.
  for (const Case c : {Case{1, 13}, Case{2, 3}, Case{3, 12}, Case{4, 1}, Case{5, 44}}) {
    SCOPED_TRACE(c.kills);
    SetUp();
    journal.common_cues.clear();
    attack = 1;
    s.commentary = {};
    s.commentary.first_blood_spoken = 1;
    // The kills took the whole of team 2: it may no longer speak, and no threat comes first.
    s.summary.damage = 100 * c.kills;
    s.summary.kills = c.kills;
    s.summary.biggest_hit_team = 2;
    totals[1] = 0;
    s.opposing_kills_since_read[slot(1, 2)] = c.kills;
    read_owner_turn_kills(s);
    ASSERT_EQ(close(), true);
    EXPECT_EQ(cue(), (std::pair<std::uint32_t, std::uint32_t>{1, c.sample}));
    // The turn record takes its kills from the summary and not from the count that the read has
    // emptied.
    EXPECT_EQ(s.turn_records[slot(1, 2)].most_kills, c.kills);
    expect_cleared();
  }
}

// The threat comes from team 2, which was hit, and the draw picks one of three lines in their
// listed order.
TEST_F(CloseTurn, TheTeamThatTookTheBiggestHitThreatens) {
  struct Case {
    std::uint32_t residue;
    std::uint32_t sample;
  };
  for (const Case c : {Case{0, 23}, Case{1, 27}, Case{2, 56}}) {
    SCOPED_TRACE(c.sample);
    SetUp();
    journal.common_cues.clear();
    attack = 1;
    // First blood has to be out of the way, or the 40 damage would be answered by team 1.
    s.commentary.first_blood_spoken = 1;
    s.summary.damage = 40;
    s.summary.biggest_hit_team = 2;
    const std::uint32_t x = state_for_third(c.residue);
    random.state = x;
    ASSERT_EQ(close(), true);
    EXPECT_EQ(cue(), (std::pair<std::uint32_t, std::uint32_t>{2, c.sample}));
    EXPECT_EQ(random.state, next_draw(x));
  }
}

TEST_F(CloseTurn, AThreatEndsQuietlyWithoutATeamThatMaySpeak) {
  s.commentary.first_blood_spoken = 1;
  s.summary.damage = 40;
  ASSERT_EQ(close(), false);  // no biggest-hit team
  // The damage is set again because the first closing emptied the summary even though it said
  // nothing.
  s.summary.damage = 40;
  s.summary.biggest_hit_team = 2;
  totals[1] = 0;
  ASSERT_EQ(close(), false);
  EXPECT_TRUE(journal.common_cues.empty());
}

// Each of the three rules that read a team from the summary is given a 7. It is refused as an
// error and not passed over like a team that may not speak.
TEST_F(CloseTurn, TeamWordsAboveSixFail) {
  s.commentary.first_blood_spoken = 1;
  for (int rule = 0; rule < 3; ++rule) {
    SCOPED_TRACE(rule);
    // A failed closing keeps its summary, so the previous rule's 7 must be removed here or it
    // would be met first.
    s.summary = {};
    if (rule == 0) s.summary.team_mate_harm_team = 7;
    if (rule == 1) s.summary.revenge_team = 7;
    if (rule == 2) {
      s.summary.damage = 5;
      s.summary.biggest_hit_team = 7;
    }
    EXPECT_EQ(close().error().message(), kCommentaryTeamText);
  }
}

// A set bit 16 gives the reply and a clear one the shooter's own remark; the team is 1 either way,
// so the sample tells them apart.
TEST_F(CloseTurn, AMissIsRemarkedOnByTheReplyOrTheShooter) {
  for (const bool bit : {true, false}) {
    SCOPED_TRACE(bit);
    SetUp();
    journal.common_cues.clear();
    attack = 1;
    s.commentary.first_blood_spoken = 1;
    const std::uint32_t x = state_for_bit16(bit);
    random.state = x;
    ASSERT_EQ(close(), true);
    // With nobody on the field the reply comes from the shooter's own team.
    EXPECT_EQ(cue(), (std::pair<std::uint32_t, std::uint32_t>{1, bit ? 31u : 41u}));
    EXPECT_EQ(random.state, next_draw(x));
  }
}

// Compliments skip the speaking test, so the absent team 3 gets as far as the journal, whose
// refusal must come back as the closing's error with no cue recorded.
TEST_F(CloseTurn, ARefusedCueIsTheJournalsMessage) {
  s.commentary.first_blood_spoken = 1;
  s.commentary.compliment_teams = {3, 0, 0, 0};  // not a team of the roster
  const auto r = close();
  ASSERT_FALSE(r.has_value());
  EXPECT_FALSE(r.error().message().empty());
  EXPECT_TRUE(journal.common_cues.empty());
}

}  // namespace
}  // namespace zk::round_statistics
