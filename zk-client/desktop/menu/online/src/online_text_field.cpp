// The online text fields: the index-to-buffer map, which indices hold passwords, and the focus
// request that keeps the keyboard in a field that is being typed in.
#include "zk/menu_online/online_text_field.h"

#include <utility>

#include "zk/base/crash.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_widgets.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::menu_online {

void advance_online_field_focus(OnlineFieldFocus& focus) {
  focus.current = focus.next;
  focus.next.reset();
}

std::string& online_edit_buffer(const multiplayer::MultiplayerState& state, multiplayer::TypedDrafts& drafts,
                                std::uint8_t number) {
  switch (number) {
    case kChatField:
      return drafts.chat_draft;
    case kGamePortField:
      return drafts.game_port_text;
    case kLanInterfaceField:
      return drafts.lan_interface_text;
    case kLanSearchField:
      return drafts.lan_search_text;
    case kLobbyServerDraftField:
    case kRelayServerDraftField:
      // The drafts start as the servers in force and are used only once saved.
      multiplayer::open_servers_draft(drafts, state.lobby_service_text, state.relay_server_text);
      return number == kLobbyServerDraftField ? drafts.servers_draft->first : drafts.servers_draft->second;
    case kReplayPathField:
      return drafts.replay_path_text;
    default:
      return drafts.join_password_text;
  }
}

std::string& online_field_buffer(const multiplayer::MultiplayerState& state, multiplayer::TypedDrafts& drafts,
                                 OnlineFields& fields, std::uint8_t index) {
  ZK_CHECK(index < kOnlineFieldCount, "online text field index out of range");
  if (index < kFirstPageField) return online_edit_buffer(state, drafts, index);
  if (index < kFirstOptionalField) return fields.page[index - kFirstPageField];
  std::optional<std::string>& optional = fields.optional[index - kFirstOptionalField];
  if (!optional) optional.emplace();
  return *optional;
}

bool online_field_holds_password(std::uint8_t index) {
  switch (index) {
    case kGamePasswordField:
    case kRoomPasswordField:
    case kNewRoomPasswordField:
    case kNewGamePasswordField:
    case kLobbyPasswordDraftField:
      return true;
    default:
      return false;
  }
}

bool online_text_field(menu::MenuFrame& frame, OnlineFieldFocus& focus, ui::WidgetId id, const ui::Rect& rect,
                       std::string& buffer, std::string_view hint, std::uint64_t max_chars, bool dark,
                       menu::MenuFieldShows shows) {
  const ui::UiContext& context = frame.ui.context();
  // Escape ended the edit at the start of this frame (the menu had the field in edit, and the
  // keyboard is gone): the field lets the keyboard go instead of taking it back, so that the next
  // Escape reaches the page.
  if (frame.focus.text_in_edit == id && ui::focused_widget(context) != id && focus.current == id)
    focus.current.reset();
  // The field edits its own copy and hands it back whole, so that no other field sees the text
  // half-edited.
  std::string text = std::exchange(buffer, std::string{});
  (void)menu::menu_text_field(frame, id, rect, text, hint, max_chars, dark, shows);
  buffer = std::move(text);
  const bool submitted = menu::enter_key_pressed(frame.focus) && frame.focus.text_in_edit == id;

  // The field takes the menu focus and the keyboard back when it asked to keep them and the focus
  // went nowhere the user chose: it was dropped by a redraw, or moved down by the Enter that ended
  // an edit. A click or a move onto another item lets the field go.
  const menu::MenuFocus& menu_focus = frame.focus;
  const bool enter_move = menu_focus.direction == menu::kDirectionDown;
  const bool kept = !menu_focus.focused || *menu_focus.focused == id || enter_move;
  if (focus.current == id && kept) {
    if (frame.focus.focused != id) {
      frame.focus.focused = id;
      frame.focus.focus_changed_to = id;
    }
    if (ui::focused_widget(context) != id) ui::request_focus(context, id);
  } else if (!kept && ui::focused_widget(context) == id) {
    // The menu focus is on another item the user chose: the typing goes with it.
    ui::surrender_focus(context, id);
  }
  // The request is renewed for as long as the field holds the keyboard.
  if (ui::focused_widget(context) == id) focus.next = id;
  return submitted;
}

bool online_text_field(menu::MenuFrame& frame, const multiplayer::MultiplayerState& state,
                       multiplayer::TypedDrafts& drafts, OnlineFields& fields, ui::WidgetId id,
                       const ui::Rect& rect, std::uint8_t index, std::string_view hint,
                       std::uint64_t max_chars, bool dark) {
  return online_text_field(
      frame, fields.focus, id, rect, online_field_buffer(state, drafts, fields, index), hint, max_chars, dark,
      online_field_holds_password(index) ? menu::MenuFieldShows::Mask : menu::MenuFieldShows::Text);
}

}  // namespace zk::menu_online
