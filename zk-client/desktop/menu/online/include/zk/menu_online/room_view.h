// The lobby-service room this player is in, as the online dialogs read it each frame: its name, its
// members in name order, its chat, the player's own member id and whether the room waits for its
// password. Every text from peers is cleaned and bounded as the lobby page's are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zk/net/chat.h"

namespace zk::multiplayer {
struct MultiplayerState;
}  // namespace zk::multiplayer

namespace zk::menu_online {

// The room host is always member 1.
inline constexpr std::uint32_t kRoomHostMember = 1;

struct RoomMemberView {
  std::string name;
  std::uint32_t member_id = 0;
  bool ready = false;
  std::uint8_t nation = 0;  // 1 to 49 a flag, anything else none
  friend bool operator==(const RoomMemberView&, const RoomMemberView&) = default;
};

struct RoomView {
  std::string name;
  // By name in byte order (a common prefix puts the shorter first); equal names keep the room's
  // order.
  std::vector<RoomMemberView> members;
  // Oldest first.
  std::vector<net::ChatLine> chat;
  bool own_member_known = false;
  std::uint32_t own_member_id = 0;
  // A member of someone else's room that asks for a password and has sent none yet.
  bool password_needed = false;
  friend bool operator==(const RoomView&, const RoomView&) = default;
};

// The room this player hosts or entered, or none outside a room.
[[nodiscard]] std::optional<RoomView> current_room_view(const multiplayer::MultiplayerState& state);

}  // namespace zk::menu_online
