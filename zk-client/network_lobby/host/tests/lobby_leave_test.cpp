// Leaving a network game and a member giving up its teams to watch, over the simulated network.
#include <gtest/gtest.h>

#include <vector>

#include "lobby_rig.h"
#include "zk/network_host/lobby_leave.h"

namespace zk::network_host {
namespace {

using test::LobbyRig;

// What the host received from its members, decoded.
std::vector<net::LobbyMessage> at_host(LobbyRig& rig) {
  // Time must pass before the read, or messages just sent might not have arrived. Reading empties
  // the endpoint, so every call starts from where the last one ended.
  rig.settle();
  std::vector<net::TransportEvent> other;
  auto received = receive_lobby_messages(*rig.host.endpoint, other);
  EXPECT_TRUE(received.has_value());
  std::vector<net::LobbyMessage> messages;
  if (received)
    for (ReceivedLobbyMessage& message : *received) messages.push_back(std::move(message.message));
  return messages;
}

// The first joiner's lobby moved into an open game, with a view whose slots it holds as given.
NetworkGame member_game(LobbyRig& rig, std::vector<bool> held) {
  // Admits the joiner while it is still in the rig, then empties the host's endpoint, so that a
  // test sees only what it caused itself. The lobby is moved out afterwards, so rig.members[0]
  // must not be used again.
  rig.admit(0);
  (void)at_host(rig);
  MemberLobby member = std::move(rig.members[0]);
  net::LobbyView view;
  for (const bool mine : held)
    view.slots.push_back(net::TeamSlot{net::kMemberSlot, mine ? LobbyRig::id_of(0) : test::kHost});
  // The view is written by hand, not received: {true, false} gives slot 0 to the joiner and slot 1
  // to the host.
  member.view = view;
  NetworkGame game;
  game.cell = rig.member_cells[0];
  game.lobby = std::move(member);
  game.online = OnlineState::LobbyOpen;
  return game;
}

TEST(OwnTeams, AMemberReleasesEverySlotItHoldsInOrder) {
  LobbyRig rig(1);
  NetworkGame game = member_game(rig, {true, false, false, true});
  ASSERT_TRUE(release_own_team_slots(game).has_value());
  EXPECT_EQ(game.status, "You will watch this game from Having a Look.");
  // Slots 0 and 3 are the joiner's, so two messages go out in rising order, and the host's slots 1
  // and 2 are passed over.
  EXPECT_EQ(at_host(rig), (std::vector<net::LobbyMessage>{net::ReleaseSlot{0}, net::ReleaseSlot{3}}));
}

TEST(OwnTeams, AMemberWithoutSlotsOnlyReadsThatItWatches) {
  LobbyRig rig(1);
  NetworkGame game = member_game(rig, {false, false});
  // Holding no slot is no error: the member gets the same text, and nothing needs to be sent.
  ASSERT_TRUE(release_own_team_slots(game).has_value());
  EXPECT_EQ(game.status, "You will watch this game from Having a Look.");
  EXPECT_TRUE(at_host(rig).empty());
}

TEST(OwnTeams, OnlyAMemberOfAnOpenLobbyCanGiveUpItsTeams) {
  NetworkGame idle;
  EXPECT_EQ(release_own_team_slots(idle).error(), "Join a game first.");
  LobbyRig rig(1);
  NetworkGame host;
  // A host game is open too, but it holds a HostLobby, so it gets the same refusal as an idle
  // game.
  host.lobby = std::move(rig.host);
  host.online = OnlineState::LobbyOpen;
  EXPECT_EQ(release_own_team_slots(host).error(), "Join a game first.");
}

TEST(Leaving, AnOpenLobbySaysGoodbyeAndLeavesNothingOpen) {
  LobbyRig rig(1);
  NetworkGame game = member_game(rig, {true});
  // The goodbye has to go out before the lobby and its cell are let go, since nothing could be
  // sent afterwards. The host's endpoint, read below, shows that it arrived.
  leave_network_game(game);
  EXPECT_EQ(game.online, OnlineState::Idle);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(game.lobby));
  EXPECT_EQ(game.cell, nullptr);
  EXPECT_FALSE(game.session.has_value());
  const auto messages = at_host(rig);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), net::LobbyMessage{net::Leave{}});
}

TEST(Leaving, AnIdleGameSendsNothing) {
  LobbyRig rig(1);
  NetworkGame game = member_game(rig, {true});
  // The lobby is still there and only the state says idle. Leaving then drops the lobby but sends
  // no Leave.
  game.online = OnlineState::Idle;
  leave_network_game(game);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(game.lobby));
  EXPECT_TRUE(at_host(rig).empty());
}

}  // namespace
}  // namespace zk::network_host
