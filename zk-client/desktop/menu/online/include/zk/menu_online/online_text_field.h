// The text fields of the online pages: each is a menu text field bound by a small index to a buffer
// that outlives the frame, and a field that holds the keyboard keeps it from frame to frame through a
// focus request, so that someone typing is not thrown out of the field when the page is redrawn
// around it.
//
// Indices 0 to 8 name the typed drafts of the multiplayer state: 0 the lobby chat, 1 the game port, 2 the
// local interface address, 3 the local search address, 4 and 5 the servers dialog's lobby-service
// and relay drafts, 6 the shared replay path, and 7 and 8 the one typed join password. 9 to 14 are
// the online pages' own fields (9 is the join field of the online root, 11 to 14 the create-room
// and host-game dialogs' names and passwords); 15 to 17 are optional texts created empty on first
// use (16 the lobby's password setting). A field over a password shows one mask character per
// character and tells the accessibility tree and the clipboard nothing of it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
struct MenuFrame;
enum class MenuFieldShows : std::uint8_t;
}  // namespace zk::menu
namespace zk::multiplayer {
struct MultiplayerState;
struct TypedDrafts;
}  // namespace zk::multiplayer

namespace zk::menu_online {

inline constexpr std::uint8_t kOnlineFieldCount = 18;
inline constexpr std::uint8_t kChatField = 0;
inline constexpr std::uint8_t kGamePortField = 1;
inline constexpr std::uint8_t kLanInterfaceField = 2;
inline constexpr std::uint8_t kLanSearchField = 3;
inline constexpr std::uint8_t kLobbyServerDraftField = 4;
inline constexpr std::uint8_t kRelayServerDraftField = 5;
inline constexpr std::uint8_t kReplayPathField = 6;
inline constexpr std::uint8_t kGamePasswordField = 7;
inline constexpr std::uint8_t kRoomPasswordField = 8;
inline constexpr std::uint8_t kJoinField = 9;
inline constexpr std::uint8_t kRoomNameField = 11;
inline constexpr std::uint8_t kNewRoomPasswordField = 12;
inline constexpr std::uint8_t kGameNameField = 13;
inline constexpr std::uint8_t kNewGamePasswordField = 14;
inline constexpr std::uint8_t kFirstPageField = 9;
inline constexpr std::uint8_t kFirstOptionalField = 15;
inline constexpr std::uint8_t kLobbyPasswordDraftField = 16;
inline constexpr std::uint8_t kLobbyNameDraftField = 17;

// The field that asks to keep the keyboard: the request made for the next frame, and the one that
// holds in this frame.
struct OnlineFieldFocus {
  std::optional<ui::WidgetId> next{};
  std::optional<ui::WidgetId> current{};
};

// The online pages' own buffers (indices 9 to 17) and the focus request.
struct OnlineFields {
  std::array<std::string, kFirstOptionalField - kFirstPageField> page{};
  std::array<std::optional<std::string>, kOnlineFieldCount - kFirstOptionalField> optional{};
  OnlineFieldFocus focus{};
};

// At the start of every frame: the request made in the previous frame holds in this one, and a new
// one must be made for the next; so a request lives one frame unless it is renewed.
void advance_online_field_focus(OnlineFieldFocus& focus);

// The draft of a field number 0 to 8. The first use of 4 or 5 makes the servers drafts from the
// servers in force that `state` holds; 7, 8 and any other number are the join password.
[[nodiscard]] std::string& online_edit_buffer(const multiplayer::MultiplayerState& state,
                                              multiplayer::TypedDrafts& drafts, std::uint8_t number);

// The buffer of a field index (0 to 17); an optional buffer is created empty on first use. An index
// above 17 is a program error.
[[nodiscard]] std::string& online_field_buffer(const multiplayer::MultiplayerState& state,
                                               multiplayer::TypedDrafts& drafts, OnlineFields& fields,
                                               std::uint8_t index);

// Whether the field of an index holds a password: the join password (7 and 8), the create-room and
// host-game dialogs' passwords (12 and 14) and the lobby's password setting (16).
[[nodiscard]] bool online_field_holds_password(std::uint8_t index);

// Shows the field over `buffer` and keeps the keyboard in it while it is being typed in. True on
// the frame the user ends the edit with Enter, which pages treat like their confirming button.
bool online_text_field(menu::MenuFrame& frame, OnlineFieldFocus& focus, ui::WidgetId id, const ui::Rect& rect,
                       std::string& buffer, std::string_view hint, std::uint64_t max_chars, bool dark,
                       menu::MenuFieldShows shows);

// The same over the buffer of a field index, masked when the index holds a password.
bool online_text_field(menu::MenuFrame& frame, const multiplayer::MultiplayerState& state,
                       multiplayer::TypedDrafts& drafts, OnlineFields& fields, ui::WidgetId id,
                       const ui::Rect& rect, std::uint8_t index, std::string_view hint,
                       std::uint64_t max_chars, bool dark);

}  // namespace zk::menu_online
