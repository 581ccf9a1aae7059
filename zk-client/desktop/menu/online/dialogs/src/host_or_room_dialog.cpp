// The host game and create room dialog: its layout, the submission as an action, the wait for the
// request, the judged outcome, and Cancel.
#include "zk/menu_online_dialogs/host_or_room_dialog.h"

#include <algorithm>

#include <fmt/format.h>

#include "dialog_parts.h"
#include "zk/base/ascii.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu_online {
namespace {

using ui::Color32;
using ui::Rect;

using dialog_parts::kInk;
using dialog_parts::kSoftInk;
// Marks the text of a failed request; while a request is still running the same place is drawn in
// the soft ink instead.
constexpr Color32 kErrorRed = Color32::rgba(208, 33, 60, 255);
constexpr std::uint64_t kNameChars = 48;
constexpr std::uint64_t kPasswordChars = 64;

// Takes the field number, not a position in the array, so only numbers from kFirstPageField up to
// the last page field are valid; the subtraction is not checked.
[[nodiscard]] std::string& page_field(OnlinePageState& state, std::uint8_t index) {
  return state.fields.page[index - kFirstPageField];
}

// Also ends the wait, so a dialog opened later is not judged by the outcome of a request this one
// started.
void close_dialog(OnlinePageState& state) {
  state.dialog_waiting = false;
  state.dialog = OnlineDialog::None;
  state.dialog_opened_at = 0.0;
}

// The outcome of the request the dialog waited for.
bool judge(menu::MenuFrame& frame, OnlinePageState& state, const HostOrRoomView& view, HostOrRoomMode mode) {
  // Success is read from the view's state, not from a result code: a game needs `hosting`, a room
  // needs `in_room`. Any other end of the request counts as a failure.
  const bool host = mode == HostOrRoomMode::HostGame;
  if (host ? view.hosting : view.in_room) {
    state.dialog_text.reset();
    close_dialog(state);
    // The typed name and password are emptied only on success, so a failed attempt can be
    // corrected and sent again without retyping.
    if (host) {
      page_field(state, kGameNameField).clear();
      page_field(state, kNewGamePasswordField).clear();
    } else {
      page_field(state, kRoomNameField).clear();
      page_field(state, kNewRoomPasswordField).clear();
      state.browser_first_row = 0;
    }
    return false;
  }
  // Ending the wait here makes the failure count once: the next frame would otherwise judge it
  // again and repeat the cue and the notice. It also lets the submit button be enabled again.
  state.dialog_waiting = false;
  frame.cues.push_back(menu::kCueRefused);
  menu::show_menu_notice(frame.motion, frame.notice, host ? "Game not created" : "Room not created",
                         view.status_text);
  // Kept in the state so that later frames go on drawing it in the open dialog until the next
  // submission resets it.
  state.dialog_text = view.status_text;
  return true;
}

}  // namespace

// False means the dialog has just closed on success. True covers three cases: nothing was waited
// for, the request still runs, or it failed and the dialog stays open with the reason. The wait
// ends by the absence of a running request, so the view must already report the request in the
// frame after the submission.
bool settle_host_or_room_dialog(menu::MenuFrame& frame, OnlinePageState& state, const HostOrRoomView& view,
                                HostOrRoomMode mode) {
  if (!state.dialog_waiting || view.hosting_request_in_flight) return true;
  return judge(frame, state, view, mode);
}

// Paints on a copy of the painter whose clip is the overlap of `rect` and the clip in force, so
// long text is cut off before the buttons and the caller's clip stays as it was.
void paint_dialog_message(const ui::Painter& painter, float unit, const Rect& rect, std::string_view text,
                          Color32 colour) {
  ui::Painter clipped = painter;
  clipped.clip = Rect{{std::max(rect.min.x, painter.clip.min.x), std::max(rect.min.y, painter.clip.min.y)},
                      {std::min(rect.max.x, painter.clip.max.x), std::min(rect.max.y, painter.clip.max.y)}};
  // Without an overlap the clip would be inverted or empty; this also covers the zero-height
  // rectangle the dialog passes when no room is left above the buttons.
  if (clipped.clip.max.x <= clipped.clip.min.x || clipped.clip.max.y <= clipped.clip.min.y) return;
  (void)menu::paint_menu_body_text(clipped, rect.min.x, rect.min.y, rect.width(), text, 0.85F * unit, colour);
}

// Trimming only decides whether there is a password at all. Three spaces give none, while " ab "
// is returned with both its spaces, because they may be part of the password.
std::optional<std::string> dialog_password(std::string_view draft) {
  if (base::trim_ascii_space(draft).empty()) return std::nullopt;
  return std::string(draft);
}

// Draws the dialog and reads its input in one pass. The order matters: a finished request is
// settled before anything is drawn, and Cancel is handled before a submission. False tells the
// caller that the dialog closed in this frame.
bool host_or_room_dialog(menu::MenuFrame& frame, OnlinePageState& state, const HostOrRoomView& view,
                         const Rect& screen, HostOrRoomMode mode, std::vector<OnlineAction>& actions) {
  const bool host = mode == HostOrRoomMode::HostGame;
  // The request has ended since the last frame: its outcome decides.
  if (!settle_host_or_room_dialog(frame, state, view, mode)) return false;

  const float u = frame.unit;
  const std::string_view title = !host                ? "Create room"
                                 : view.local_network ? "Host on your network"
                                                      : "Host game";
  const Rect content =
      host ? menu::menu_modal_frame(frame, screen, 34.0F * u, 28.0F * u, title, state.dialog_opened_at, false)
           : menu::menu_modal_frame(frame, screen, 34.0F * u, 26.0F * u, title, std::string_view("s438"),
                                    state.dialog_opened_at, false);
  // The dialog's items stand above the page, whose items are inert while it is open.
  const menu::MenuFocusLayer layer(frame.focus);
  const ui::Painter& painter = frame.ui.painter();
  const auto label = [&](float y, std::string_view text) {
    (void)menu::paint_menu_text(painter, content.min.x, y, text, 0.9F * u,
                                menu::menu_style(kInk, menu::kMenuBodyStyle));
  };
  float y = content.min.y;
  label(y, host ? "Game name" : "Room name");
  y += 1.5F * u;
  // Only a hint: a player called Ann sees "Ann's game", but a field left empty is still submitted
  // as an empty name.
  const std::string name_hint = host ? fmt::format("{}'s game", base::trim_ascii_space(view.player_name))
                                     : std::string("Your room's name");
  (void)online_text_field(frame, state.fields.focus,
                          ui::widget_id_from_key(host ? kOnlineGameNameKey : kOnlineRoomNameKey),
                          Rect{{content.min.x, y}, {content.max.x, y + 2.8F * u}},
                          page_field(state, host ? kGameNameField : kRoomNameField), name_hint, kNameChars,
                          false, menu::MenuFieldShows::Text);
  y += 3.6F * u;
  label(y, "Password (optional)");
  y += 1.5F * u;
  // Entering in the password field submits the dialog, which is why its result is kept while the
  // name field's is dropped.
  const bool password_entered =
      online_text_field(frame, state.fields.focus,
                        ui::widget_id_from_key(host ? kOnlineGamePasswordKey : kOnlineRoomPasswordKey),
                        Rect{{content.min.x, y}, {content.max.x, y + 2.8F * u}},
                        page_field(state, host ? kNewGamePasswordField : kNewRoomPasswordField),
                        host ? "Leave empty for an open game" : "Leave empty for an open room",
                        kPasswordChars, false, menu::MenuFieldShows::Mask);
  y += 3.6F * u;
  // The row is left out on a local network, where the flag has no effect; a value set earlier
  // stays in the state and is masked when the action is built.
  if (host && !view.local_network) {
    (void)menu::menu_toggle(frame, ui::widget_id_from_key(kOnlineGameUnlistedKey),
                            Rect{{content.min.x, y}, {content.max.x, y + 2.6F * u}},
                            "Unlisted (join by invite code only)", state.host_unlisted, true);
    y += 3.2F * u;
  }
  // Ends 0.6 units above the buttons, which are 2.8 units high. The maximum with `y` keeps the
  // rectangle from turning upside down when the rows above have used up the height.
  const Rect message{{content.min.x, y}, {content.max.x, std::max(y, content.max.y - 3.4F * u)}};
  if (state.dialog_waiting) {
    paint_dialog_message(painter, u, message, kContactingRelayText, kSoftInk);
  } else if (state.dialog_text) {
    paint_dialog_message(painter, u, message, *state.dialog_text, kErrorRed);
  }

  const float button_top = content.max.y - 2.8F * u;
  const float half = (content.width() - u) * 0.5F;
  const menu::MenuItemResponse cancel =
      menu::menu_button(frame, ui::widget_id_from_key(host ? kOnlineGameCancelKey : kOnlineRoomCancelKey),
                        Rect{{content.min.x, button_top}, {content.min.x + half, content.max.y}}, "Cancel",
                        menu::MenuButtonStyle::Outline, true);
  // Any running request blocks a submission, not only this dialog's own. Cancel stays enabled
  // throughout.
  const bool enabled = !view.request_in_flight && !state.dialog_waiting;
  const menu::MenuItemResponse submit =
      menu::menu_button(frame, ui::widget_id_from_key(host ? kOnlineGameHostKey : kOnlineRoomCreateKey),
                        Rect{{content.max.x - half, button_top}, content.max},
                        state.dialog_waiting ? "Waiting\u2026" : (host ? "Host" : "Create"),
                        menu::MenuButtonStyle::Primary, enabled);
  menu::register_focus_order(frame.focus,
                             ui::widget_id_from_key(host ? kOnlineGameNameKey : kOnlineRoomNameKey));

  // A disabled button does not activate, so a press on it is looked for here and answered with the
  // reason.
  if (host && !submit.enabled && submit.focused && (submit.pointer_fraction || frame.focus.actions.confirm)) {
    if (submit.pointer_fraction) frame.cues.push_back(menu::kCueRefused);
    menu::show_menu_notice(frame.motion, frame.notice, std::string(kLobbyAnsweringNotice.title),
                           std::string(kLobbyAnsweringNotice.message));
  }
  // Back is taken so that nothing later in the frame acts on it too. Returning here also means
  // that Cancel wins over a submission made in the same frame.
  if (cancel.activated || frame.focus.actions.back) {
    frame.focus.actions.back = false;
    // Only a request this dialog is waiting for is cancelled; one that was started elsewhere is
    // left running.
    if (state.dialog_waiting && view.hosting_request_in_flight) actions.emplace_back(CancelHostingRequest{});
    close_dialog(state);
    frame.cues.push_back(menu::kCueBack);
    return false;
  }
  // The password field does not pass through the button, so it needs the same `enabled` test;
  // otherwise entering there could start a second request during the wait.
  if (submit.activated || (password_entered && enabled)) {
    state.dialog_text.reset();
    if (host) {
      // The game's name goes out exactly as typed, whereas a room's name is trimmed first.
      actions.emplace_back(HostOnlineGame{state.host_unlisted && !view.local_network,
                                          page_field(state, kGameNameField),
                                          dialog_password(page_field(state, kNewGamePasswordField))});
    } else {
      actions.emplace_back(
          CreateOnlineRoom{std::string(base::trim_ascii_space(page_field(state, kRoomNameField))),
                           dialog_password(page_field(state, kNewRoomPasswordField))});
    }
    // The outcome is judged once the request the action starts has ended.
    state.dialog_waiting = true;
  }
  return true;
}

}  // namespace zk::menu_online
