// The online dialogs: the order of precedence, choosing another name, the room password, the room
// chat with its recipient, and the servers with the local-network fields and the shared replay.
#include "zk/menu_online_dialogs/online_dialogs.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "dialog_parts.h"
#include "zk/base/ascii.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_panels.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/multiplayer/servers.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu_online {
namespace {

using dialog_parts::kInk;
using dialog_parts::kSoftInk;
using ui::Color32;
using ui::Rect;

constexpr Color32 kHeadingRed = Color32::rgba(138, 13, 34, 255);
constexpr std::uint64_t kPlayerNameChars = 16;
constexpr std::uint64_t kRoomPasswordChars = 64;
constexpr std::uint64_t kRoomChatChars = 200;

// For the chat and the servers, which never wait for a request, so unlike the host-or-room
// dialog's closing there is no wait to end.
void close_open_dialog(OnlinePageState& state) {
  state.dialog = OnlineDialog::None;
  state.dialog_opened_at = 0.0;
}

// Back counts for a dialog only while no hub overlay is open, and is taken by it.
[[nodiscard]] bool take_back(menu::MenuFrame& frame, const OnlineDialogsView& view) {
  // While an overlay is open the flag is left set, so that the overlay can still read it.
  // Otherwise it is cleared, and a second call in the same frame returns false.
  if (view.hub_overlay_open || !frame.focus.actions.back) return false;
  frame.focus.actions.back = false;
  return true;
}

void label(const ui::Painter& painter, float u, float x, float y, std::string_view text, float size = 0.85F) {
  (void)menu::paint_menu_text(painter, x, y, text, size * u,
                              menu::menu_style(kSoftInk, menu::kMenuBodyStyle));
}

// Two buttons side by side across the bottom of `content`: the outlined one on the left.
struct ButtonPair {
  menu::MenuItemResponse left;
  menu::MenuItemResponse right;
};
// Draws both buttons and returns their responses for the caller to act on. Braced initialisation
// evaluates from left to right, so the left button is always drawn before the right one.
[[nodiscard]] ButtonPair button_pair(menu::MenuFrame& frame, const Rect& content, std::string_view left_key,
                                     std::string_view left_label, std::string_view right_key,
                                     std::string_view right_label) {
  const float u = frame.unit;
  const float top = content.max.y - 2.8F * u;
  // One unit is left between the two: a content width of 31 units gives two buttons of 15 units
  // each.
  const float half = (content.width() - u) * 0.5F;
  ButtonPair pair{menu::menu_button(frame, ui::widget_id_from_key(left_key),
                                    Rect{{content.min.x, top}, {content.min.x + half, content.max.y}},
                                    left_label, menu::MenuButtonStyle::Outline, true),
                  menu::menu_button(frame, ui::widget_id_from_key(right_key),
                                    Rect{{content.max.x - half, top}, content.max}, right_label,
                                    menu::MenuButtonStyle::Primary, true)};
  return pair;
}

// Shown because the view carries a refusal, not because the page opened a dialog, so nothing here
// closes it. It goes away once the desktop has applied the queued action and the view no longer
// holds the refusal.
void choose_another_name(menu::MenuFrame& frame, OnlinePageState& state,
                         const multiplayer::MultiplayerState& network, multiplayer::TypedDrafts& drafts,
                         const OnlineDialogsView& view, const NameRefusalView& refusal, const Rect& screen,
                         std::vector<OnlineAction>& actions) {
  // The same slot the text field below edits by its number. Having no value means that editing has
  // not begun; an empty string is a value and is not replaced by the refused name.
  std::optional<std::string>& draft = state.fields.optional[kNameDraftField - kFirstOptionalField];
  // The first frame offers the refused name to edit.
  if (!draft) draft = clean_peer_text(refusal.refused_name);
  const float u = frame.unit;
  const Rect content = menu::menu_modal_frame(frame, screen, 34.0F * u, 20.0F * u, "Choose another name",
                                              state.dialog_opened_at, false);
  const menu::MenuFocusLayer layer(frame.focus);
  const ui::Painter& painter = frame.ui.painter();
  float y = content.min.y;
  // The body text may wrap, so the rows below are placed from the value the painting returns
  // instead of at a fixed height.
  y += menu::paint_menu_body_text(
           painter, content.min.x, y, content.width(),
           fmt::format("The host refused the name \u201c{}\u201d. Choose another to try again.",
                       clean_peer_text(refusal.refused_name)),
           0.9F * u, kInk) +
       0.8F * u;
  label(painter, u, content.min.x, y, "Player name");
  y += 1.4F * u;
  const bool entered =
      online_text_field(frame, network, drafts, state.fields, ui::widget_id_from_key(kOnlineNameDraftKey),
                        Rect{{content.min.x, y}, {content.max.x, y + 2.8F * u}}, kNameDraftField,
                        "Player name", kPlayerNameChars, false);
  const ButtonPair buttons =
      button_pair(frame, content, kOnlineNameCancelKey, "Cancel", kOnlineNameRetryKey, "Try again");
  menu::register_focus_order(frame.focus, ui::widget_id_from_key(kOnlineNameDraftKey));

  // Handled before the retry and left with a return, so one frame never queues both a discard and
  // a retry.
  if (buttons.left.activated || take_back(frame, view)) {
    draft.reset();
    actions.emplace_back(DiscardNameRefusal{});
    frame.cues.push_back(menu::kCueBack);
    return;
  }
  if (buttons.right.activated || entered) {
    // A separate copy, because resetting the draft below destroys the text it was taken from.
    const std::string name(base::trim_ascii_space(*draft));
    // A name of spaces alone is empty after trimming. The draft is kept and no action is queued,
    // so the dialog simply stays open for another try.
    if (name.empty()) {
      frame.cues.push_back(menu::kCueRefused);
      menu::show_menu_notice(frame.motion, frame.notice, "Type a name", "");
      return;
    }
    // Without this a further refusal would show the text of this attempt instead of the name that
    // was refused then.
    draft.reset();
    actions.emplace_back(RetryWithName{name});
  }
}

// Like the name dialog it is driven by the view: it shows as long as the room reports that a
// password is needed, and neither button closes it directly.
void room_password(menu::MenuFrame& frame, OnlinePageState& state,
                   const multiplayer::MultiplayerState& network, multiplayer::TypedDrafts& drafts,
                   const OnlineDialogsView& view, const Rect& screen, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const Rect content = menu::menu_modal_frame(frame, screen, 34.0F * u, 20.0F * u, "Room password",
                                              state.dialog_opened_at, false);
  const menu::MenuFocusLayer layer(frame.focus);
  const ui::Painter& painter = frame.ui.painter();
  float y = content.min.y;
  y += menu::paint_menu_body_text(painter, content.min.x, y, content.width(),
                                  "This room needs a password to enter.", 0.9F * u, kInk) +
       0.8F * u;
  label(painter, u, content.min.x, y, "Password");
  y += 1.4F * u;
  const bool entered = online_text_field(frame, network, drafts, state.fields,
                                         ui::widget_id_from_key(kOnlineRoomPasswordFieldKey),
                                         Rect{{content.min.x, y}, {content.max.x, y + 2.8F * u}},
                                         kRoomPasswordField, "Password", kRoomPasswordChars, false);
  const ButtonPair buttons = button_pair(frame, content, kOnlineRoomPasswordLeaveKey, "Leave room",
                                         kOnlineRoomPasswordEnterKey, "Enter room");
  menu::register_focus_order(frame.focus, ui::widget_id_from_key(kOnlineRoomPasswordFieldKey));

  const bool submit = buttons.right.activated || entered;
  // Back leaves the room, unless the password went out in this very frame.
  const bool back = take_back(frame, view);
  if (submit) {
    // The action carries no text: the typed password stays in the online fields and has to be
    // still there when the action is applied after the frame.
    actions.emplace_back(SubmitRoomPassword{});
  } else if (buttons.left.activated || back) {
    actions.emplace_back(LeaveRoom{});
    frame.cues.push_back(menu::kCueBack);
  }
}

// Returns a view into the room's own member, so it must not outlive `room`. An id that is not
// among the members gives an empty view.
[[nodiscard]] std::string_view member_name(const RoomView& room, std::uint32_t id) {
  for (const RoomMemberView& member : room.members)
    if (member.member_id == id) return member.name;
  return {};
}

// Lays out and draws everything first, then acts on the responses in a fixed order: the recipient,
// the message, closing. The draft and the chosen recipient live in the page state, so closing the
// dialog here does not clear them.
void room_chat(menu::MenuFrame& frame, OnlinePageState& state, const OnlineDialogsView& view,
               const RoomView& room, const Rect& screen, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const std::string title = room.name.empty() ? std::string("Room") : room.name;
  const Rect content =
      menu::menu_modal_frame(frame, screen, 56.0F * u, 38.0F * u, title, state.dialog_opened_at, false);
  const menu::MenuFocusLayer layer(frame.focus);
  const ui::Painter& painter = frame.ui.painter();

  const float bottom_top = content.max.y - 2.8F * u;
  // The players' column takes 32 percent but at least 12 units: a content width of 50 units gives
  // 16, and below 37.5 units the minimum applies and the messages give way.
  const float right_width = std::max(0.32F * content.width(), 12.0F * u);
  const float right_x = content.max.x - right_width;
  const float left_right = right_x - u;
  menu::paint_spaced_caps(painter, u, content.min.x, content.min.y, "Messages", kHeadingRed);
  menu::paint_spaced_caps(painter, u, right_x, content.min.y, "Players", kHeadingRed);
  const float body_top = content.min.y + 1.6F * u;
  const float body_bottom = bottom_top - 0.8F * u;
  std::vector<menu::ChatEntry> entries;
  entries.reserve(room.chat.size());
  // The kind is passed on as its bare number, so the network's chat kinds and those the chat log
  // draws must be numbered alike.
  for (const net::ChatLine& line : room.chat)
    entries.push_back({line.text, static_cast<std::uint8_t>(line.kind)});
  // On a very small screen the column or the height can come out negative; the log is then left
  // out instead of being given an inverted rectangle.
  if (left_right > content.min.x && body_bottom > body_top)
    menu::paint_menu_chat_log(frame.ui, u, Rect{{content.min.x, body_top}, {left_right, body_bottom}},
                              entries, kNoRoomChatText);

  // One line per member while they fit: the flag, the name and " (you)" for this player.
  ui::Painter names = painter;
  // Narrowed on a copy of the painter, so long names are cut at the edge of the column while the
  // widgets drawn later keep the full clip.
  names.clip = Rect{{std::max(right_x, painter.clip.min.x), std::max(body_top, painter.clip.min.y)},
                    {std::min(content.max.x, painter.clip.max.x), std::min(body_bottom, painter.clip.max.y)}};
  float y = body_top;
  for (const RoomMemberView& member : room.members) {
    // Only whole rows are drawn, and members past the last one are not shown. With a body 5 units
    // high the rows start at 0, 1.6 and 3.2; a fourth would end at 6.4, so the loop stops after
    // three.
    if (y + 1.6F * u > body_bottom) break;
    menu::paint_nation_flag(frame, Rect{{right_x, y + 0.25F * u}, {right_x + 1.5F * u, y + 1.25F * u}},
                            member.nation);
    // The own id means something only once it is known; before that no member is marked as this
    // player.
    const bool own = room.own_member_known && member.member_id == room.own_member_id;
    const std::string text = own ? fmt::format("{} (you)", member.name) : member.name;
    (void)menu::paint_menu_text(names, right_x + 2.0F * u, y, text, 0.95F * u,
                                menu::menu_style(kInk, menu::kMenuBodyStyle));
    y += 1.6F * u;
  }

  // The bottom row: the entry, Send, the recipient and Close.
  const float close_width = 7.0F * u;
  // The row is measured from the right and the entry gets what is left. With a content width of 54
  // units the recipient is 16.2 wide, Close starts at 47, the recipient at 30.2 and Send at 23.6,
  // so the entry ends at 23.
  const float to_width = std::min(17.0F * u, 0.3F * content.width());
  const float send_width = 6.0F * u;
  const float gap = 0.6F * u;
  const float close_x = content.max.x - close_width;
  const float to_x = close_x - gap - to_width;
  const float send_x = to_x - gap - send_width;
  // Edits the page field's string directly, without the network state and the typed drafts that
  // the server and password fields are given.
  const bool entered = online_text_field(
      frame, state.fields.focus, ui::widget_id_from_key(kOnlineRoomChatEntryKey),
      Rect{{content.min.x, bottom_top}, {std::max(content.min.x, send_x - gap), content.max.y}},
      state.fields.page[kRoomChatField - kFirstPageField], "Message the room\u2026", kRoomChatChars, false,
      menu::MenuFieldShows::Text);
  const menu::MenuItemResponse send =
      menu::menu_button(frame, ui::widget_id_from_key(kOnlineRoomChatSendKey),
                        Rect{{send_x, bottom_top}, {send_x + send_width, content.max.y}}, "Send",
                        menu::MenuButtonStyle::Compact, true);
  // A member who left reads as everyone.
  std::optional<std::uint32_t> recipient = state.chat_recipient;
  // Only the local copy is reset; the stored choice changes when the player steps the row. The
  // label and the message both use the copy, so what the row shows is where the message goes.
  if (recipient && std::ranges::none_of(room.members, [&](const RoomMemberView& member) {
        return member.member_id == *recipient;
      }))
    recipient.reset();
  // Cannot wrap below zero, as the recipients always start with the entry for everyone. Zero means
  // there is nobody to choose, and the row is disabled.
  const std::size_t others = room_chat_recipients(room).size() - 1;
  const std::string to_value =
      recipient ? fmt::format("Private \u00b7 {}", member_name(room, *recipient)) : std::string("Everyone");
  const std::int32_t step = menu::menu_value_row(frame, ui::widget_id_from_key(kOnlineRoomChatToKey),
                                                 Rect{{to_x, bottom_top}, {to_x + to_width, content.max.y}},
                                                 "To", to_value, others > 0);
  const menu::MenuItemResponse close = menu::menu_button(
      frame, ui::widget_id_from_key(kOnlineRoomChatCloseKey), Rect{{close_x, bottom_top}, content.max},
      "Close", menu::MenuButtonStyle::Outline, true);
  menu::register_focus_order(frame.focus, ui::widget_id_from_key(kOnlineRoomChatEntryKey));

  // Applied before sending, so a message sent in the same frame goes to the recipient just chosen.
  if (step != 0 && others > 0) {
    recipient = step_room_chat_recipient(room, recipient, step);
    state.chat_recipient = recipient;
  }
  // The draft is not emptied here: that waits for room_chat_answered, so a refused line is still
  // there to send again. Blank text is dropped without a notice.
  if (send.activated || entered) {
    const std::string text(base::trim_ascii_space(state.fields.page[kRoomChatField - kFirstPageField]));
    if (!text.empty()) actions.emplace_back(SendRoomChat{text, recipient});
  }
  if (close.activated || take_back(frame, view)) {
    close_open_dialog(state);
    frame.cues.push_back(menu::kCueBack);
  }
}

// Draws the internet servers on the left, and the local network and shared replays on the right.
// The edits live in the online fields, and the Save, defaults and Verify actions carry no values
// of their own. Closing queues no save.
void servers(menu::MenuFrame& frame, OnlinePageState& state, const multiplayer::MultiplayerState& network,
             multiplayer::TypedDrafts& drafts, const OnlineDialogsView& view, const Rect& screen,
             std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const Rect content =
      menu::menu_modal_frame(frame, screen, 56.0F * u, 40.0F * u, "Servers", state.dialog_opened_at, false);
  const menu::MenuFocusLayer layer(frame.focus);
  const ui::Painter& painter = frame.ui.painter();
  // Two units separate the columns: a content width of 54 units gives two columns of 26.
  const float column = (content.width() - 2.0F * u) * 0.5F;
  const float left = content.min.x;
  const float right = content.min.x + column + 2.0F * u;
  // Moves `y` on by 4.6 units for each field, 1.4 for the label and 3.2 for the box with its gap,
  // so the calls below stack in the order they are made. The result is dropped: entering in one of
  // these fields does not save.
  const auto field = [&](float x, float& y, std::string_view text, std::uint8_t number, std::string_view hint,
                         std::uint64_t max_chars) {
    label(painter, u, x, y, text);
    y += 1.4F * u;
    (void)online_text_field(frame, network, drafts, state.fields, online_server_field_id(number),
                            Rect{{x, y}, {x + column, y + 2.6F * u}}, number, hint, max_chars, false);
    y += 3.2F * u;
  };

  float y = content.min.y;
  menu::paint_spaced_caps(painter, u, left, y, "Internet", kHeadingRed);
  y += 1.6F * u;
  field(left, y, "Lobby service (nohub)", kLobbyServerDraftField, "host:port", 96);
  field(left, y, "Relay (Noray)", kRelayServerDraftField, "Empty to host directly", 96);
  {
    ui::Painter note = painter;
    const float note_bottom = content.max.y - 3.6F * u;
    // The note may wrap to many lines; it is cut at its column's edge and 0.8 units above the
    // buttons. It names the servers in force from the view, not the drafts being typed above it.
    note.clip =
        Rect{{std::max(left, painter.clip.min.x), std::max(y, painter.clip.min.y)},
             {std::min(left + column, painter.clip.max.x), std::min(note_bottom, painter.clip.max.y)}};
    if (note.clip.max.y > note.clip.min.y)
      (void)menu::paint_menu_body_text(
          note, left, y, column, servers_note(view.lobby_server, view.relay_server), 0.78F * u, kSoftInk);
  }

  // The right column starts again from the top, independent of how far the left one reached.
  y = content.min.y;
  menu::paint_spaced_caps(painter, u, right, y, "Local network", kHeadingRed);
  y += 1.6F * u;
  // Five characters are enough for the highest port number, 65535. The quoted value is only the
  // hint shown in the empty field.
  field(right, y, "Game port", kGamePortField, "27215", 5);
  field(right, y, "Interface (0.0.0.0: all)", kLanInterfaceField, "0.0.0.0", 64);
  field(right, y, "Search address", kLanSearchField, "255.255.255.255", 64);
  menu::paint_spaced_caps(painter, u, right, y, "Shared replays", kHeadingRed);
  y += 1.6F * u;
  (void)online_text_field(frame, network, drafts, state.fields, online_server_field_id(kReplayPathField),
                          Rect{{right, y}, {right + column, y + 2.6F * u}}, kReplayPathField, "Replay file",
                          400, false);
  y += 3.0F * u;
  // The status line under the replay field, one pixel smaller at a time until it fits.
  const std::string& status = view.host_or_room.status_text;
  if (!status.empty()) {
    const menu::MenuStyleWord style = menu::menu_style(kInk, menu::kMenuBodyStyle);
    const float size = menu::shrink_to_fit(0.85F * u, column, [&](float candidate) {
      return menu::measure_menu_text(painter, status, candidate, style).x;
    });
    ui::Painter line = painter;
    // Still bounds the line to its column and to 2 units of height, whatever size the shrinking
    // arrives at.
    line.clip =
        Rect{{std::max(right, painter.clip.min.x), std::max(y, painter.clip.min.y)},
             {std::min(right + column, painter.clip.max.x), std::min(y + 2.0F * u, painter.clip.max.y)}};
    if (line.clip.max.y > line.clip.min.y && line.clip.max.x > line.clip.min.x)
      (void)menu::paint_menu_text(line, right, y, status, size, style);
  }

  const float top = content.max.y - 2.8F * u;
  // Four equal buttons with three gaps of 0.8 units: at 54 units each is 12.9 wide, they start
  // 13.7 apart, and the last, at 41.1, ends exactly on the right edge.
  const float width = (content.width() - 3.0F * 0.8F * u) / 4.0F;
  const auto button_rect = [&](int index) {
    const float x = content.min.x + static_cast<float>(index) * (width + 0.8F * u);
    return Rect{{x, top}, {x + width, content.max.y}};
  };
  const menu::MenuItemResponse defaults =
      menu::menu_button(frame, ui::widget_id_from_key(kOnlineServersDefaultsKey), button_rect(0),
                        "Use defaults", menu::MenuButtonStyle::Outline, true);
  const menu::MenuItemResponse save =
      menu::menu_button(frame, ui::widget_id_from_key(kOnlineServersSaveKey), button_rect(1), "Save servers",
                        menu::MenuButtonStyle::Primary, true);
  const menu::MenuItemResponse verify =
      menu::menu_button(frame, ui::widget_id_from_key(kOnlineReplayVerifyKey), button_rect(2), "Verify",
                        menu::MenuButtonStyle::Compact, true);
  const menu::MenuItemResponse close =
      menu::menu_button(frame, ui::widget_id_from_key(kOnlineServersCloseKey), button_rect(3), "Close",
                        menu::MenuButtonStyle::Outline, true);
  menu::register_focus_order(frame.focus, online_server_field_id(kLobbyServerDraftField));

  // The tests are independent, so one frame can queue several actions, and they are queued in this
  // order. A save pressed together with Back therefore stands before the new search.
  if (defaults.activated) actions.emplace_back(UseDefaultServers{});
  if (save.activated) actions.emplace_back(SaveServers{});
  if (verify.activated) actions.emplace_back(VerifySharedReplay{});
  if (close.activated || take_back(frame, view)) {
    close_open_dialog(state);
    frame.cues.push_back(menu::kCueBack);
    // The local network is searched again with the settings just edited.
    if (view.host_or_room.local_network) actions.emplace_back(RefreshOnlineListing{});
  }
}

}  // namespace

// All the fields share one key and differ only by the number, so a number must not be used for two
// fields on the same page.
ui::WidgetId online_server_field_id(std::uint8_t number) {
  return ui::widget_id_from_key_index(kOnlineServerFieldKey, number);
}

// The servers in force are printed as given, and an empty relay as "none". The hosts and ports
// after them are the built-in defaults and do not change with the settings.
std::string servers_note(std::string_view lobby_server, std::string_view relay_server) {
  return fmt::format(
      "In use: lobby {}, relay {}. The defaults are the lobby service at {} port {} and the relay at {} "
      "port {}. With no relay, Internet games are hosted directly and need a forwarded port.",
      lobby_server, relay_server.empty() ? std::string_view("none") : relay_server,
      multiplayer::kDefaultServerHost, multiplayer::kLobbyServicePort, multiplayer::kDefaultServerHost,
      multiplayer::kRelayPort);
}

// Never empty, since everyone comes first; the chat's count and the stepping both rely on that.
// With members 4, 7 and 9 and the player known to be 7, the list is everyone, 4, 9. Until the own
// id is known, all members are listed.
std::vector<std::optional<std::uint32_t>> room_chat_recipients(const RoomView& room) {
  std::vector<std::optional<std::uint32_t>> recipients{std::nullopt};
  for (const RoomMemberView& member : room.members)
    if (!room.own_member_known || member.member_id != room.own_member_id)
      recipients.emplace_back(member.member_id);
  return recipients;
}

// Works on a freshly built list, so it follows members who join or leave between two steps. A step
// may be negative or longer than the list.
std::optional<std::uint32_t> step_room_chat_recipient(const RoomView& room,
                                                      std::optional<std::uint32_t> current,
                                                      std::int32_t step) {
  const std::vector<std::optional<std::uint32_t>> recipients = room_chat_recipients(room);
  // Signed, because the index plus a negative step can fall below zero, which an unsigned count
  // would wrap round.
  const auto count = static_cast<std::int64_t>(recipients.size());
  const auto found = std::ranges::find(recipients, current);
  // A member who left counts as everyone.
  const std::int64_t index = found == recipients.end() ? 0 : found - recipients.begin();
  // The remainder keeps the sign of its left operand in C++, so the count is added and the
  // remainder taken again. With three entries, a step of -1 from index 0 gives -1, then 2, the
  // last member; a step of +1 from index 2 gives 0, everyone.
  const std::int64_t next = ((index + step) % count + count) % count;
  return recipients[static_cast<std::size_t>(next)];
}

// The first two dialogs follow from the view and the others from `state.dialog`. That choice is
// left untouched while a name refusal or a password covers it, so the page's dialog comes back
// afterwards. A covered host-or-room dialog is not run, and its request is judged only once it
// shows again.
bool online_dialogs(menu::MenuFrame& frame, const OnlineRootLink& link, OnlinePageState& state,
                    const multiplayer::MultiplayerState& network, multiplayer::TypedDrafts& drafts,
                    const OnlineDialogsView& view, const Rect& screen, std::vector<OnlineAction>& actions) {
  bool shown = true;
  if (view.name_refusal) {
    choose_another_name(frame, state, network, drafts, view, *view.name_refusal, screen, actions);
  } else {
    // Runs in every frame without a refusal, so the draft is also dropped when the refusal ends by
    // some way other than this dialog's buttons, and the next refusal starts from its own name.
    state.fields.optional[kNameDraftField - kFirstOptionalField].reset();
    if (view.room && view.room->password_needed) {
      room_password(frame, state, network, drafts, view, screen, actions);
    } else {
      switch (state.dialog) {
        case OnlineDialog::HostGame:
        case OnlineDialog::CreateRoom:
          (void)host_or_room_dialog(
              frame, state, view.host_or_room, screen,
              state.dialog == OnlineDialog::HostGame ? HostOrRoomMode::HostGame : HostOrRoomMode::CreateRoom,
              actions);
          break;
        case OnlineDialog::RoomChat:
          // The room can end while its chat is open. The dialog is then closed without being
          // drawn, and this frame counts as showing none.
          if (view.room) {
            room_chat(frame, state, view, *view.room, screen, actions);
          } else {
            close_open_dialog(state);
          }
          break;
        case OnlineDialog::Servers:
          servers(frame, state, network, drafts, view, screen, actions);
          break;
        // Nothing is drawn for the leave confirmation here, and it does not count as shown, so the
        // page's prompts are left alone.
        case OnlineDialog::LeaveConfirmation:
        case OnlineDialog::None:
          break;
      }
      // Read after drawing, so a dialog that closed itself in this frame reports false although it
      // was drawn. The host-or-room dialog's own result can be ignored for the same reason.
      shown = state.dialog != OnlineDialog::None && state.dialog != OnlineDialog::LeaveConfirmation;
    }
  }
  if (shown) {
    link.prompts = std::vector<menu::MenuPromptEntry>{{menu::MenuAction::Confirm, "Select"},
                                                      {menu::MenuAction::Back, "Close"}};
  }
  return shown;
}

// Does not look at which dialog is open, so an answer that arrives after the chat was closed still
// empties the draft or shows the refusal.
void room_chat_answered(menu::MenuFrame& frame, OnlinePageState& state,
                        const std::optional<std::string>& refused) {
  // No value means the line was sent; a value is the reason it was not, even if that text is
  // empty.
  if (!refused) {
    state.fields.page[kRoomChatField - kFirstPageField].clear();
    return;
  }
  frame.cues.push_back(menu::kCueRefused);
  menu::show_menu_notice(frame.motion, frame.notice, "Not sent", *refused);
}

}  // namespace zk::menu_online
