// The room view: the room connection's members, chat and password state, with every peer text
// cleaned.
#include "zk/menu_online/room_view.h"

#include <algorithm>
#include <variant>

#include "zk/menu_online/lobby_page_view.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"

namespace zk::menu_online {

// Builds a new copy on each call, so nothing in the result points into the connection. Without a
// room there is no view.
std::optional<RoomView> current_room_view(const multiplayer::MultiplayerState& state) {
  if (!state.room_connection) return std::nullopt;
  const multiplayer::RoomConnection& room = *state.room_connection;
  RoomView view;
  view.name = clean_peer_text(room.name);
  const std::vector<net::LobbyMember> members = multiplayer::room_member_list(room);
  // The cap applies in the connection's member order, before sorting, so a late member can be left
  // out even if the name would sort first.
  const std::size_t count = std::min(members.size(), kMaxViewMembers);
  view.members.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const net::LobbyMember& member = members[i];
    view.members.push_back({clean_peer_text(member.name), member.id.value, member.ready, member.nation});
  }
  // Sorts by the cleaned names. Being stable, it keeps members with equal names in list order, so
  // their rows do not swap between calls.
  std::ranges::stable_sort(view.members, {}, &RoomMemberView::name);

  const net::ChatState* chat = nullptr;
  // A host knows its own id at once, while a member's stays unknown until the chat state has one.
  if (const auto* host = std::get_if<network_host::HostLobby>(&room.role)) {
    chat = &host->chat;
    view.own_member_known = true;
    view.own_member_id = kRoomHostMember;
  } else {
    const auto& member = std::get<network_host::MemberLobby>(room.role);
    chat = &member.chat;
    if (member.chat.own_id) {
      view.own_member_known = true;
      view.own_member_id = member.chat.own_id->value;
    }
    // The room asked for a password (1) and this player has not answered yet.
    view.password_needed = !member.join_sent && member.password_requirement == 1;
  }
  // Keeps the newest lines. The size test stops the unsigned subtraction from wrapping when the
  // history is shorter than the limit.
  const std::size_t from =
      chat->history.size() > kMaxViewChatLines ? chat->history.size() - kMaxViewChatLines : 0;
  for (std::size_t i = from; i < chat->history.size(); ++i) {
    // A copy is cleaned, so the stored history keeps its original text.
    net::ChatLine line = chat->history[i];
    line.text = clean_peer_text(line.text, 4 * kMaxViewTextBytes);
    line.transcript = clean_peer_text(line.transcript, 4 * kMaxViewTextBytes);
    view.chat.push_back(std::move(line));
  }
  return view;
}

}  // namespace zk::menu_online
