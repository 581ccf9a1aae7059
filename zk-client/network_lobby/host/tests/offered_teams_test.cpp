// A member's offer of its own teams on the host: dropped once started or when any record is not a
// whole named team, cut to the per-player limit, replacing the member's earlier offer, and always
// told to the host's pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zk/network_host/host_lobby.h"

namespace zk::network_host {
namespace {

// Neither peer is admitted in these tests; offers are stored by id without looking at the member
// list.
constexpr net::PeerId kOfferer{2};
constexpr net::PeerId kOther{3};

// A record is 412 bytes, with the name in the 66 bytes from byte 2 and ended by a zero. The zero
// fill ends this two-letter name, and the mark keeps records apart.
std::vector<std::uint8_t> named_team(std::uint8_t mark) {
  std::vector<std::uint8_t> record(412, 0);
  record[2] = 'T';
  record[3] = mark;
  return record;
}

// The same count gives the same records, and a shorter list is the start of a longer one, so tests
// can compare with a newly made list.
std::vector<std::vector<std::uint8_t>> teams_of(std::size_t count) {
  std::vector<std::vector<std::uint8_t>> teams;
  for (std::size_t i = 0; i < count; ++i) teams.push_back(named_team(static_cast<std::uint8_t>('a' + i)));
  return teams;
}

// Draining empties the queue, other members' events included, so a second call counts only what
// was told since.
std::size_t offers_told(HostLobby& lobby, net::PeerId member) {
  std::size_t told = 0;
  for (const LobbyEvent& event : drain_lobby_events(lobby))
    if (const auto* offered = std::get_if<lobby_event::TeamsOffered>(&event);
        offered && offered->member == member)
      ++told;
  return told;
}

TEST(OfferedTeams, AnOfferIsCutToThePerPlayerLimit) {
  HostLobby lobby = make_host_lobby(nullptr, "Host");
  lobby.teams_per_player = 3;
  const auto six = teams_of(6);
  store_offered_teams(lobby, kOfferer, six);
  ASSERT_EQ(lobby.offered_teams.size(), 1U);
  EXPECT_EQ(lobby.offered_teams[0].member, kOfferer);
  // The first three are kept in the order offered: marks a, b and c of a to f.
  EXPECT_EQ(lobby.offered_teams[0].teams,
            (std::vector<std::vector<std::uint8_t>>(six.begin(), six.begin() + 3)));
  EXPECT_EQ(offers_told(lobby, kOfferer), 1U);
}

TEST(OfferedTeams, AnEmptyOfferWithdrawsTheEarlierOneAndIsStillTold) {
  HostLobby lobby = make_host_lobby(nullptr, "Host");
  lobby.teams_per_player = 2;
  store_offered_teams(lobby, kOther, teams_of(1));
  store_offered_teams(lobby, kOfferer, teams_of(2));
  store_offered_teams(lobby, kOther, teams_of(2));  // replaces its first offer, now after the offerer's
  ASSERT_EQ(lobby.offered_teams.size(), 2U);
  EXPECT_EQ(lobby.offered_teams[0].member, kOfferer);
  EXPECT_EQ(lobby.offered_teams[1].member, kOther);
  (void)drain_lobby_events(lobby);
  // The entry is removed and not kept as an empty one, but the pages still need the event to take
  // the teams off display.
  store_offered_teams(lobby, kOfferer, {});
  ASSERT_EQ(lobby.offered_teams.size(), 1U);
  EXPECT_EQ(lobby.offered_teams[0].member, kOther);
  EXPECT_EQ(offers_told(lobby, kOfferer), 1U);
}

// A bad record refuses the offer as a whole: nothing is stored, the earlier offer stays and no
// event is told.
TEST(OfferedTeams, OneRecordThatIsNotAWholeNamedTeamDropsTheWholeOffer) {
  std::vector<std::uint8_t> nameless = named_team('x');
  nameless[2] = 0;
  std::vector<std::uint8_t> full_name = named_team('x');
  for (std::size_t i = 2; i < 68; ++i) full_name[i] = 'n';  // no zero byte ends the name
  struct Case {
    const char* why;
    std::vector<std::uint8_t> record;
  };
  const Case cases[] = {
      {"411 bytes",
       [] {
         auto r = named_team('x');
         r.pop_back();
         return r;
       }()},
      {"413 bytes",
       [] {
         auto r = named_team('x');
         r.push_back(0);
         return r;
       }()},
      {"an empty name", nameless},
      {"a name filling its 66 bytes", full_name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    HostLobby lobby = make_host_lobby(nullptr, "Host");
    lobby.teams_per_player = 3;
    store_offered_teams(lobby, kOfferer, teams_of(1));
    (void)drain_lobby_events(lobby);
    std::vector<std::vector<std::uint8_t>> offer = teams_of(3);
    // The bad record sits between two good ones, so keeping only the good records, or stopping at
    // the bad one, would both be noticed.
    offer[1] = c.record;
    store_offered_teams(lobby, kOfferer, offer);
    ASSERT_EQ(lobby.offered_teams.size(), 1U) << "the earlier offer stays";
    EXPECT_EQ(lobby.offered_teams[0].teams, teams_of(1));
    EXPECT_EQ(offers_told(lobby, kOfferer), 0U);
  }
  // A name of 65 bytes with its zero byte last still counts.
  std::vector<std::uint8_t> longest = named_team('x');
  // Bytes 2 to 66 are filled and byte 67 stays zero, one byte less than the refused name above.
  for (std::size_t i = 2; i < 67; ++i) longest[i] = 'n';
  HostLobby lobby = make_host_lobby(nullptr, "Host");
  store_offered_teams(lobby, kOfferer, std::vector<std::vector<std::uint8_t>>{longest});
  EXPECT_EQ(lobby.offered_teams.size(), 1U);
}

TEST(OfferedTeams, AStartedMatchDropsEveryOffer) {
  HostLobby lobby = make_host_lobby(nullptr, "Host");
  lobby.started = true;
  store_offered_teams(lobby, kOfferer, teams_of(1));
  EXPECT_TRUE(lobby.offered_teams.empty());
  // Unlike an empty offer, a dropped one changes nothing and is not told.
  EXPECT_EQ(offers_told(lobby, kOfferer), 0U);
}

}  // namespace
}  // namespace zk::network_host
