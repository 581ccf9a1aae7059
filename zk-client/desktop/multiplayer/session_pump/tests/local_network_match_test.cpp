// The local network and the rooms end to end on three real desktops over loopback, every frame the
// real tick: two players on the local-network tab hear each other's presence, one hosts a game on
// the local network, the other's browser lists it, and the game joined from that listing is played
// to its end with the same digests on every tick on both machines. Then a third player opens a room
// through the lobby directory stand-in, the two enter it (one typing a wrong password first, then
// both the room's), chat publicly and privately, one lists the game it hosts in the room and the
// other joins that game from the room. Every socket is on 127.0.0.1 with a port the system chooses;
// every wait is bounded in wall-clock time.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "network_desktops.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer_tick/local_network.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/room_connection.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/net_testkit/lobby_directory_stand_in.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/runtime/round_outcome.h"

namespace zk::multiplayer_tick {
namespace {

using namespace test;

class LocalNetworkMatchTest : public ::testing::Test, public NetworkDesktops {
 protected:
  void TearDown() override { leave_all(); }
};

[[nodiscard]] platform::SocketAddress presence_address(MultiplayerState& state) {
  auto local = state.lan_players->socket.local_address();
  return platform::SocketAddress{platform::IpAddress::loopback_v4(), local ? local->port : std::uint16_t{0}};
}

[[nodiscard]] network_host::MemberLobby& room_member(MultiplayerState& state) {
  return std::get<network_host::MemberLobby>(state.room_connection->role);
}

[[nodiscard]] bool chat_holds(const net::ChatState& chat, std::string_view text) {
  return std::any_of(chat.history.begin(), chat.history.end(),
                     [&](const net::ChatLine& line) { return line.text.find(text) != std::string::npos; });
}

TEST_F(LocalNetworkMatchTest, PlayersFindEachOtherPlayTheListedGameAndMeetAgainInARoom) {
  add_machines();
  machines.push_back(std::make_unique<DesktopMachine>("Organiser", clock));
  DesktopMachine& organiser = *machines.at(2);
  host().state().multiplayer_tab = multiplayer::kLocalNetworkTab;
  member().state().multiplayer_tab = multiplayer::kLocalNetworkTab;
  ASSERT_TRUE(frames_until([&] { return host().state().lan_players && member().state().lan_players; }));
  host().state().lan_presence_targets = {presence_address(member().state())};
  member().state().lan_presence_targets = {presence_address(host().state())};
  ASSERT_TRUE(frames_until([&] {
    return local_network_player_names(host().state()) == PlayersNearby{PlayersNearby::Names{{"Guest"}}} &&
           local_network_player_names(member().state()) == PlayersNearby{PlayersNearby::Names{{"Hostess"}}};
  }));
  EXPECT_EQ(member().state().lan_presence_log.front(), "[Hostess] has joined");

  // The host's game on the local network: its presence closes, its responder answers the browser.
  multiplayer::HostRequest request = two_team_request();
  request.internet = false;
  ASSERT_EQ(multiplayer::host_network_game(host().state(), host().desktop->multiplayer_desktop(), request),
            std::nullopt)
      << host().state().status_text;
  ASSERT_EQ(multiplayer::set_room_door(host().state(), true), std::nullopt);
  auto responder = host().state().lan_presence->socket.local_address();
  ASSERT_TRUE(responder.has_value());
  member().state().drafts.lan_search_text = fmt::format("127.0.0.1:{}", responder->port);
  ASSERT_TRUE(frames_until([&] {
    const auto& browser = member().state().lan_browser;
    return browser && !browser->games.empty() && browser->games.front().open;
  })) << member().state().lan_browse_error.value_or("");
  EXPECT_FALSE(host().state().lan_players.has_value()) << "a game exists: the presence closed";
  const network_lan::LanGame listed = member().state().lan_browser->games.front();
  EXPECT_EQ(listed.name, "Hostess's game");
  EXPECT_EQ(listed.players, 1u);

  const std::string address = fmt::format("enet://{}:{}", platform::ip_address_text(listed.sender.ip), listed.game_port);
  ASSERT_EQ(multiplayer::join_game_by_address(member().state(), member().desktop->multiplayer_desktop(), address),
            std::nullopt);
  ASSERT_TRUE(frames_until([&] {
    const auto* lobby = std::get_if<network_host::MemberLobby>(&member().state().game.lobby);
    return lobby != nullptr && lobby->setup && lobby->view && lobby->view->members.size() == 2;
  })) << member().state().status_text;
  EXPECT_FALSE(member().state().lan_browser.has_value()) << "a game exists: the browser closed";
  // The organiser is in neither game: its readiness is not asked for.
  DesktopMachine* const players[] = {&host(), &member()};
  network_host::LobbyPageFields page;
  for (DesktopMachine* machine : players)
    network_host::apply_lobby_actions(machine->state().game, machine->desktop->multiplayer_desktop(),
                                      network_host::LobbyActions{.ready = true}, page);
  ASSERT_TRUE(frames_until([&] {
    const auto& all = std::get<network_host::HostLobby>(host().state().game.lobby).members;
    return all.size() == 2 &&
           std::all_of(all.begin(), all.end(), [](const net::LobbyMember& each) { return each.ready; });
  })) << page.status;
  ASSERT_EQ(multiplayer::set_room_door(host().state(), false), std::nullopt);
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] {
    return host().match->running(*host().desktop) && member().match->running(*member().desktop);
  })) << member().state().status_text;
  ASSERT_TRUE(frames_until(
      [&] {
        return std::all_of(std::begin(players), std::end(players), [](DesktopMachine* machine) {
          return machine->desktop->page() == shell::ShellPage::Results &&
                 machine->state().shared_replay.kept.has_value();
        });
      },
      120s))
      << host().state().status_text << " / " << member().state().status_text;
  ASSERT_NE(host().runtime()->winning_team(), nullptr);
  ASSERT_NE(member().runtime()->winning_team(), nullptr);
  EXPECT_EQ(*host().runtime()->winning_team(), *member().runtime()->winning_team());
  EXPECT_EQ(host().state().shared_replay.kept->shared.result_digest,
            member().state().shared_replay.kept->shared.result_digest);
  EXPECT_EQ(network_match::end_reason(*host().match->cells()), network_match::kMatchOverReason);
  EXPECT_EQ(network_match::end_reason(*member().match->cells()), network_match::kMatchOverReason);
  // Every tick both machines applied has the same digests.
  std::size_t compared = 0;
  for (const auto& [key, digests] : host().digests) {
    const auto other = member().digests.find(key);
    if (other == member().digests.end()) continue;
    EXPECT_EQ(other->second, digests) << "tick " << key.second;
    ++compared;
  }
  EXPECT_GT(compared, 0u);

  // The players leave the game; the organiser opens a room through the directory stand-in.
  for (DesktopMachine* machine : players) multiplayer::leave_network_session(machine->state());
  auto directory = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(directory.has_value()) << directory.error();
  for (auto& machine : machines) {
    machine->state().lobby_service_text = (*directory)->address();
    machine->state().relay_server_text.clear();
    machine->state().multiplayer_tab = multiplayer::kRoomsTab;
  }
  MultiplayerState& room_host = organiser.state();
  MultiplayerState& guest = member().state();
  MultiplayerState& hostess = host().state();
  const std::uint16_t port = multiplayer::free_port();
  room_host.drafts.game_port_text = fmt::format("{}", port - 2);
  room_host.drafts.room_name_text = "Meeting point";
  room_host.drafts.room_password_field = std::string("secret");
  ASSERT_EQ(create_room(room_host), std::nullopt) << room_host.status_text;
  std::optional<std::string> code;
  ASSERT_TRUE(frames_until([&] {
    auto got = room_host.room_connection->advertiser->listing_id.try_receive();
    if (auto* id = std::get_if<std::string>(&got)) code = *id;
    return code.has_value();
  }));
  start_join_job(guest, *code, true);
  start_join_job(hostess, *code, true);
  ASSERT_TRUE(frames_until([&] {
    return guest.status_text == kRoomPasswordNeededText && hostess.status_text == kRoomPasswordNeededText;
  })) << guest.status_text
      << " / " << hostess.status_text;
  guest.drafts.join_password_text = "wrong";
  submit_room_password(guest);
  hostess.drafts.join_password_text = "secret";
  submit_room_password(hostess);
  ASSERT_TRUE(frames_until([&] { return !guest.room_connection && hostess.room_connection; }));
  EXPECT_EQ(guest.status_text, "The room closed: the password is not correct.");
  start_join_job(guest, *code, true);
  ASSERT_TRUE(frames_until([&] { return guest.status_text == kRoomPasswordNeededText; }))
      << guest.status_text;
  guest.drafts.join_password_text = "secret";
  submit_room_password(guest);
  ASSERT_TRUE(frames_until([&] {
    return guest.room_connection && multiplayer::room_member_list(*guest.room_connection).size() == 3 &&
           multiplayer::room_member_list(*hostess.room_connection).size() == 3;
  }));

  // Public chat reaches everyone; the room host's private line only the guest.
  ASSERT_EQ(send_room_chat(hostess, "Hello room"), std::nullopt);
  room_host.room_connection->private_board = true;
  const std::vector<net::LobbyMember> members = multiplayer::room_member_list(*room_host.room_connection);
  const auto guest_entry = std::find_if(members.begin(), members.end(),
                                        [](const net::LobbyMember& each) { return each.name == "Guest"; });
  ASSERT_NE(guest_entry, members.end());
  room_host.room_connection->private_recipients = {guest_entry->id};
  ASSERT_EQ(send_room_chat(room_host, "Only for you"), std::nullopt);
  ASSERT_TRUE(frames_until([&] {
    return chat_holds(std::get<network_host::HostLobby>(room_host.room_connection->role).chat,
                      "Hello room") &&
           chat_holds(room_member(guest).chat, "Hello room") &&
           chat_holds(room_member(guest).chat, "Only for you");
  }));
  EXPECT_FALSE(chat_holds(room_member(hostess).chat, "Only for you"));

  // The hostess hosts a game for the Internet: it is listed in the room, and the guest joins it from
  // there.
  ASSERT_EQ(
      multiplayer::host_network_game(hostess, host().desktop->multiplayer_desktop(), two_team_request()),
      std::nullopt)
      << hostess.status_text;
  ASSERT_EQ(multiplayer::set_room_door(hostess, true), std::nullopt);
  ASSERT_TRUE(frames_until([&] {
    const auto& games = room_member(guest).listed_games;
    return !games.empty() && games.front().second_flag;
  }));
  const net::MemberEntry in_room = room_member(guest).listed_games.front();
  EXPECT_EQ(in_room.name, "Hostess's game");
  EXPECT_EQ(in_room.address, *hostess.hosted_game_address);
  ASSERT_EQ(
      multiplayer::join_game_by_address(guest, member().desktop->multiplayer_desktop(), in_room.address),
      std::nullopt);
  ASSERT_TRUE(frames_until([&] {
    const auto* lobby = std::get_if<network_host::MemberLobby>(&guest.game.lobby);
    return lobby != nullptr && lobby->setup && lobby->view && lobby->view->members.size() == 2;
  })) << guest.status_text;
  EXPECT_EQ(guest.join_target_text, in_room.address);
}

}  // namespace
}  // namespace zk::multiplayer_tick
