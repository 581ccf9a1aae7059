// The dialogs over the online root page: choosing another name after the host refused one, the
// room's password, the room's chat, and the servers with the local-network settings and the shared
// replay check; hosting a game and creating a room are the host-or-room dialog's. At most one shows
// in a frame, in that order of precedence: a name refusal first, then a room that waits for its
// password, then the dialog the page opened. Their texts are edited in the online fields while they
// draw; whatever changes the network state is an action the desktop applies after the frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online/room_view.h"
#include "zk/menu_online_dialogs/host_or_room_dialog.h"
#include "zk/ui/geometry.h"

namespace zk::multiplayer {
struct MultiplayerState;
struct TypedDrafts;
}  // namespace zk::multiplayer

namespace zk::menu_online {

// The host refused this player's name: the name refused, and whether the refused join is tried
// again with the new one.
struct NameRefusalView {
  std::string refused_name;
  bool retries_join = false;
  friend bool operator==(const NameRefusalView&, const NameRefusalView&) = default;
};

// What the dialogs read of the multiplayer state and the menu each frame.
struct OnlineDialogsView {
  HostOrRoomView host_or_room{};
  std::optional<NameRefusalView> name_refusal{};
  std::optional<RoomView> room{};
  // The servers in force (an empty relay: games are hosted directly).
  std::string lobby_server{};
  std::string relay_server{};
  // A hub overlay (the player card, the quit question) is open over the page: Back is the
  // overlay's, not the dialog's.
  bool hub_overlay_open = false;
};

inline constexpr std::uint8_t kRoomChatField = 10;
inline constexpr std::uint8_t kNameDraftField = 15;

inline constexpr std::string_view kOnlineNameDraftKey = "online-name-draft";
inline constexpr std::string_view kOnlineNameCancelKey = "online-name-cancel";
inline constexpr std::string_view kOnlineNameRetryKey = "online-name-retry";
inline constexpr std::string_view kOnlineRoomPasswordFieldKey = "online-room-password";
inline constexpr std::string_view kOnlineRoomPasswordLeaveKey = "online-room-password-leave";
inline constexpr std::string_view kOnlineRoomPasswordEnterKey = "online-room-password-enter";
inline constexpr std::string_view kOnlineRoomChatEntryKey = "online-room-chat-entry";
inline constexpr std::string_view kOnlineRoomChatSendKey = "online-room-chat-send";
inline constexpr std::string_view kOnlineRoomChatToKey = "online-room-chat-to";
inline constexpr std::string_view kOnlineRoomChatCloseKey = "online-room-chat-close";
inline constexpr std::string_view kOnlineServerFieldKey = "online-server-field";
inline constexpr std::string_view kOnlineServersDefaultsKey = "online-servers-defaults";
inline constexpr std::string_view kOnlineServersSaveKey = "online-servers-save";
inline constexpr std::string_view kOnlineReplayVerifyKey = "online-replay-verify";
inline constexpr std::string_view kOnlineServersCloseKey = "online-servers-close";
inline constexpr std::string_view kNoRoomChatText = "Nobody has said anything yet.";

// The widget id of the servers dialog's field of a field number.
[[nodiscard]] ui::WidgetId online_server_field_id(std::uint8_t number);

// The note under the relay field: the servers in force, the defaults, and what no relay means.
[[nodiscard]] std::string servers_note(std::string_view lobby_server, std::string_view relay_server);

// The room chat's recipients: everyone (none), then the other members in the view's order.
[[nodiscard]] std::vector<std::optional<std::uint32_t>> room_chat_recipients(const RoomView& room);
// The recipient `step` places from `current` (a member who left reads as everyone), round the list.
[[nodiscard]] std::optional<std::uint32_t> step_room_chat_recipient(const RoomView& room,
                                                                    std::optional<std::uint32_t> current,
                                                                    std::int32_t step);

// Draws at most one dialog over `screen` for this frame and queues its choices in `actions`; while a
// dialog shows, the page's prompts are "Select" and "Close". True when a dialog showed.
bool online_dialogs(menu::MenuFrame& frame, const OnlineRootLink& link, OnlinePageState& state,
                    const multiplayer::MultiplayerState& network, multiplayer::TypedDrafts& drafts,
                    const OnlineDialogsView& view, const ui::Rect& screen,
                    std::vector<OnlineAction>& actions);

// The answer to a room chat line the desktop sent for the dialog: sent, the draft is emptied; not
// sent, the refusal cue and "Not sent" with why, and the draft stays.
void room_chat_answered(menu::MenuFrame& frame, OnlinePageState& state,
                        const std::optional<std::string>& refused);

}  // namespace zk::menu_online
