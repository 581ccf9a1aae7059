// The room view: none outside a room; a member's room with its members in name order (equal names
// in the room's order), its cleaned chat, its own id and the password it waits for.
#include "zk/menu_online/room_view.h"

#include <gtest/gtest.h>

#include <utility>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"

namespace zk::menu_online {
namespace {

// Builds a member's room by hand and checks what current_room_view derives from it. The helper
// fills a guest lobby with the given members, own id 3 and a room name ending in a control
// character; the tests place it in state.room_connection and then adjust the MemberLobby inside
// before asking for the view. Without a connection the view is empty.
[[nodiscard]] multiplayer::RoomConnection member_room(std::vector<net::LobbyMember> members) {
  network_host::MemberLobby lobby = network_host::make_member_lobby(nullptr, "Guest");
  lobby.view = net::LobbyView{};
  lobby.view->members = std::move(members);
  lobby.chat.own_id = net::PeerId{3};
  return multiplayer::RoomConnection{.name = "Den\x07", .cell = nullptr, .role = std::move(lobby)};
}

TEST(RoomView, NoneOutsideARoom) {
  const multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  EXPECT_FALSE(current_room_view(state));
}

TEST(RoomView, AMembersRoomSortsByNameKeepingTheRoomsOrderForEqualNames) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  // The two Adas arrive as ids 2 and 3 with Ad between them, so the expected order is Ad (4), Ada
  // (2), Ada (3), Bea (1).
  state.room_connection = member_room({{"Bea", net::PeerId{1}, false, 0},
                                       {"Ada", net::PeerId{2}, false, 7},
                                       {"Ad", net::PeerId{4}, false, 0},
                                       {"Ada", net::PeerId{3}, true, 0}});
  // The reference points into the connection held by the state, so the chat line added through it
  // is what the view reads.
  auto& member = std::get<network_host::MemberLobby>(state.room_connection->role);
  member.chat.history.push_back(net::ChatLine{.text = "hi\x1b there", .transcript = "", .local = false});
  const std::optional<RoomView> view = current_room_view(state);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->name, "Den");
  ASSERT_EQ(view->members.size(), 4U);
  EXPECT_EQ(view->members[0].name, "Ad");
  // Equal names keep their arrival order: id 2 stays ahead of id 3, which a sort that is not
  // stable could swap.
  EXPECT_EQ(view->members[1].member_id, 2U);
  EXPECT_EQ(view->members[1].nation, 7U);
  EXPECT_EQ(view->members[2].member_id, 3U);
  EXPECT_EQ(view->members[3].name, "Bea");
  EXPECT_TRUE(view->own_member_known);
  EXPECT_EQ(view->own_member_id, 3U);
  ASSERT_EQ(view->chat.size(), 1U);
  // The escape character is dropped and not replaced, leaving the single space that followed it.
  EXPECT_EQ(view->chat[0].text, "hi there");
  // No challenge yet: no password is asked for.
  EXPECT_FALSE(view->password_needed);
}

TEST(RoomView, APasswordIsNeededOnlyWhileTheRoomAsksAndNoneWasSent) {
  struct Case {
    std::uint8_t requirement;
    bool sent;
    bool needed;
  };
  // Only requirement 1 with no join sent asks for a password; values 0 and 2 do not ask even
  // though nothing was sent.
  for (const Case c :
       {Case{1, false, true}, Case{1, true, false}, Case{0, false, false}, Case{2, false, false}}) {
    multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
    state.room_connection = member_room({});
    auto& member = std::get<network_host::MemberLobby>(state.room_connection->role);
    member.password_requirement = c.requirement;
    member.join_sent = c.sent;
    // The requirement is widened to int so that a failure prints a number instead of a raw
    // character.
    EXPECT_EQ(current_room_view(state)->password_needed, c.needed) << int{c.requirement} << c.sent;
  }
}

}  // namespace
}  // namespace zk::menu_online
