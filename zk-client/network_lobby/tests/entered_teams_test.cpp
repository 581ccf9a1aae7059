/*
 * Checks how merge_entered_teams adds the teams members offer to a host's Setup: how many it
 * takes, who owns each, how the pool, selection and tumbet counts change, and which errors stop
 * it. host_setup builds the host's side, team and one_offer the members' side, and the tests
 * compare the merged result or its error with the expected one. In team_settings, bytes 0 to 5 are
 * the tumbet counts by team, byte 6 is the starting team, and bytes 7 and 8 must survive a merge.
 * A pool is a run of 412-byte team records.
 */
#include "zk/network_lobby/entered_teams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/network_lobby/setup_message.h"
#include "zk/testkit/team_writer.h"

namespace zk::network_entered {
namespace {

constexpr net::PeerId kMember{2};
constexpr net::PeerId kOther{3};

std::vector<std::uint8_t> team(const std::string& name) {
  testkit::TeamRecordContent content;
  content.name = name;
  return testkit::write_team_record(content);
}

// A host Setup whose pool holds `names`, every one selected in order, with these tumbet counts.
network_lobby::NetworkSetup host_setup(const std::vector<std::string>& names,
                                       std::vector<std::uint8_t> tumbets) {
  network_lobby::NetworkSetup setup;
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  std::vector<testkit::TeamRecordContent> teams;
  for (const std::string& name : names) teams.push_back(testkit::TeamRecordContent{.name = name});
  setup.team_pool = testkit::write_team_pool(teams);
  // There are six selection slots, so callers may pass at most six names.
  for (std::size_t i = 0; i < names.size(); ++i) setup.team_selection[i] = static_cast<std::int32_t>(i);
  for (std::size_t i = 0; i < tumbets.size(); ++i) setup.team_settings[i] = tumbets[i];
  // Distinct values after the tumbet counts, so a merge that overwrites these bytes is noticed.
  setup.team_settings[7] = 0x44;
  setup.team_settings[8] = 5;
  return setup;
}

std::vector<MemberOffer> one_offer(std::vector<std::vector<std::uint8_t>> teams) {
  return {MemberOffer{kMember, std::move(teams)}};
}

TEST(EnteredTeams, OffersFillUpToTheWantedCountAndTheRestIsNotLookedAt) {
  const auto setup = host_setup({"Reds", "Blues"}, {5, 2});
  std::vector<std::uint8_t> unchecked(411, 0);  // would be refused, were it looked at
  // The host's two teams leave room for two of the three offers, which are taken in the order
  // given. The 411-byte record is third, so it is never checked.
  auto merged = merge_entered_teams(setup, one_offer({team("Greens"), team("Golds"), unchecked}), 4);
  ASSERT_TRUE(merged.has_value()) << merged.error();
  EXPECT_EQ(merged->team_count, 4u);
  ASSERT_TRUE(merged->setup.team_pool.has_value());
  EXPECT_EQ(merged->setup.team_pool->size(), 4u * 412u);
  EXPECT_EQ(merged->owners, (std::vector<TeamOwner>{{TeamOwner::Kind::Host, {}},
                                                    {TeamOwner::Kind::Host, {}},
                                                    {TeamOwner::Kind::Member, kMember},
                                                    {TeamOwner::Kind::Member, kMember}}));
  // Member records go behind the host's in the pool, so their slots continue with 2 and 3, and
  // free slots hold -1.
  EXPECT_EQ(merged->setup.team_selection, (std::array<std::int32_t, 6>{0, 1, 2, 3, -1, -1}));
  // Member teams field the first host team's count; every count within the limit of four teams.
  EXPECT_EQ(merged->setup.team_settings, (std::array<std::uint8_t, 9>{4, 2, 4, 4, 0, 0, 0, 0x44, 5}));
  EXPECT_TRUE(std::equal(merged->setup.team_pool->begin() + 2 * 412,
                         merged->setup.team_pool->begin() + 3 * 412, team("Greens").begin()));
}

TEST(EnteredTeams, TheWantedCountIsKeptWithinTwoAndSix) {
  const auto setup = host_setup({"Reds"}, {3});
  std::vector<std::vector<std::uint8_t>> offered;
  for (int i = 0; i < 5; ++i) offered.push_back(team("M" + std::to_string(i)));
  // With the host's one team, three from the first member and five from the second, nine are
  // available, so the wanted count decides the result and not the supply.
  std::vector<MemberOffer> offers = {MemberOffer{kMember, {offered.begin(), offered.begin() + 3}},
                                     MemberOffer{kOther, offered}};
  struct Case {
    std::size_t wanted;
    std::size_t teams;
  };
  // 0 and 1 are raised to 2, and 9 is lowered to 6.
  for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3, 3}, Case{6, 6}, Case{9, 6}}) {
    SCOPED_TRACE(c.wanted);
    auto merged = merge_entered_teams(setup, offers, c.wanted);
    ASSERT_TRUE(merged.has_value()) << merged.error();
    EXPECT_EQ(merged->team_count, c.teams);
  }
  auto six = merge_entered_teams(setup, offers, 9);
  // One host team and three from kMember leave two places for kOther, who therefore owns the last.
  EXPECT_EQ(six->owners.back(), (TeamOwner{TeamOwner::Kind::Member, kOther}));
}

TEST(EnteredTeams, TumbetCountsAreClampedToTheTableNotResetToIt) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> host_tumbets;
    std::size_t wanted;
    std::array<std::uint8_t, 6> expected;
  };
  // The limit falls as teams are added: 8 for two teams, 6 for three, 3 for five. A count below
  // the limit is kept, except that 0 becomes 1. In the first case the host's 0 and 2 become 1 and
  // 2, and the member gets the first team's corrected 1, not its 0.
  const std::vector<Case> cases = {
      {"a host team of none gets one, and so do members", {0, 2}, 3, {1, 2, 1, 0, 0, 0}},
      {"eight in a five-team merge gives three", {8, 1}, 5, {3, 1, 3, 3, 3, 0}},
      {"two teams keep up to eight", {8}, 2, {8, 8, 0, 0, 0, 0}},
      {"three teams keep up to six", {7, 5}, 3, {6, 5, 6, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.host_tumbets.size(); ++i) names.push_back("Host" + std::to_string(i));
    std::vector<std::vector<std::uint8_t>> offered;
    for (int i = 0; i < 5; ++i) offered.push_back(team("M" + std::to_string(i)));
    auto merged = merge_entered_teams(host_setup(names, c.host_tumbets), one_offer(offered), c.wanted);
    ASSERT_TRUE(merged.has_value()) << merged.error();
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(merged->setup.team_settings[i], c.expected[i]) << i;
  }
}

TEST(EnteredTeams, WithoutAHostTeamMembersFieldOneTumbet) {
  network_lobby::NetworkSetup setup = host_setup({}, {});
  // host_setup stores a pool even when given no names; the reset makes it truly absent. There is
  // then no first host team whose count members could take over, and each gets 1.
  setup.team_pool.reset();
  auto merged = merge_entered_teams(setup, one_offer({team("A"), team("B")}), 2);
  ASSERT_TRUE(merged.has_value()) << merged.error();
  EXPECT_EQ(merged->setup.team_settings[0], 1);
  EXPECT_EQ(merged->setup.team_settings[1], 1);
}

TEST(EnteredTeams, RefusedOfferedRecords) {
  std::vector<std::uint8_t> no_name = team("X");
  // The name starts at byte 2, so a zero there makes it empty.
  no_name[2] = 0;
  std::vector<std::uint8_t> unterminated = team("X");
  // Fills the whole name field, bytes 2 to 67, leaving no zero to end it.
  for (std::size_t i = 2; i < 68; ++i) unterminated[i] = 'n';
  std::vector<std::uint8_t> terminated_last = unterminated;
  // A zero in the last byte of the field is still enough, and gives a name of 65 characters.
  terminated_last[67] = 0;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"411 bytes", std::vector<std::uint8_t>(411, 'a'), "A team record has the wrong size."},
      {"413 bytes", std::vector<std::uint8_t>(413, 'a'), "A team record has the wrong size."},
      {"empty name", no_name, "An offered team has no name."},
      {"no terminator in bytes 2 to 67", unterminated, "An offered team has no name."},
      {"terminated at byte 67", terminated_last, ""},
  };
  const auto setup = host_setup({"Reds"}, {4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto checked = check_offered_team(c.record);
    EXPECT_EQ(checked.has_value(), c.error.empty());
    // A good team comes first and six are wanted, so the record under test is certain to be looked
    // at. One bad record must fail the whole merge, not just be dropped.
    auto merged = merge_entered_teams(setup, one_offer({team("Fine"), c.record}), 6);
    if (c.error.empty()) {
      EXPECT_TRUE(merged.has_value());
    } else {
      ASSERT_FALSE(merged.has_value());
      EXPECT_EQ(merged.error(), c.error);
    }
  }
}

TEST(EnteredTeams, NoOffersGiveTheSetupUnchanged) {
  // Three teams with 8 each are over the three-team limit of 6. They keep their 8, because the
  // counts are clamped only when a member team is added.
  const auto setup = host_setup({"Reds", "Blues", "Greens"}, {8, 8, 8});
  // Covers both no member at all and a member who offers nothing.
  for (const auto& offers :
       {std::vector<MemberOffer>{}, std::vector<MemberOffer>{MemberOffer{kMember, {}}}}) {
    auto merged = merge_entered_teams(setup, offers, 6);
    ASSERT_TRUE(merged.has_value()) << merged.error();
    EXPECT_EQ(merged->setup, setup);  // tumbet counts beyond the table stay
    EXPECT_EQ(merged->team_count, 3u);
    EXPECT_EQ(merged->owners.size(), 3u);
  }
}

TEST(EnteredTeams, AStartingTeamBeyondTheMergedTeamsBecomesTheFirst) {
  // Three merged teams have the indexes 0 to 2, so a start of 3 falls back to 0 and a start of 2
  // is kept.
  for (const auto& [start, expected] : {std::pair{3, 0}, std::pair{2, 2}}) {
    SCOPED_TRACE(start);
    auto setup = host_setup({"Reds"}, {2});
    setup.team_settings[6] = static_cast<std::uint8_t>(start);
    auto merged = merge_entered_teams(setup, one_offer({team("A"), team("B")}), 3);
    ASSERT_TRUE(merged.has_value()) << merged.error();
    EXPECT_EQ(merged->team_count, 3u);
    EXPECT_EQ(merged->setup.team_settings[6], expected);
  }
}

TEST(EnteredTeams, TheHostsSelectionErrorsEndTheMerge) {
  // Two selected host teams with the same name; the members' offer is in order and is not the
  // cause.
  auto setup = host_setup({"Twin", "Twin"}, {2, 2});
  auto merged = merge_entered_teams(setup, one_offer({team("A")}), 3);
  EXPECT_FALSE(merged.has_value());
  setup = host_setup({"Reds"}, {2});
  // One more byte makes the pool 413 bytes long, which is no multiple of 412.
  setup.team_pool->push_back(1);  // not whole records
  EXPECT_FALSE(merge_entered_teams(setup, one_offer({team("A")}), 3).has_value());
}

}  // namespace
}  // namespace zk::network_entered
