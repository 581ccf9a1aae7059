// The online lobby's frame: the modal around the lobby content, the overlay of the frame with its
// text and buttons, Back and the prompts.
#include "zk/menu_online_lobby/online_lobby_frame.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_online/online_text_field.h"
#include "zk/menu_online_lobby/lobby_bottom_bar.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_online_lobby {
namespace {

using menu::MenuFrame;
using ui::Color32;
using ui::Rect;

constexpr Color32 kBodyInk = Color32::rgba(58, 26, 8, 255);
constexpr Color32 kStatusBrown = Color32::rgba(107, 58, 18, 255);

// The overlay's card: its size and whether it opens with the modal animation.
struct OverlayCard {
  // Both are counted in units; draw_overlay multiplies them by `frame.unit`.
  float width = 0.0F;
  float height = 0.0F;
};

// The leave confirmation leaves the switch and takes the size at the end, which also gives the
// function a result for a value outside the enumeration.
[[nodiscard]] OverlayCard overlay_card(LobbyOverlay overlay) {
  switch (overlay) {
    case LobbyOverlay::Connecting:
      return {32.0F, 15.0F};
    case LobbyOverlay::Password:
      return {34.0F, 20.0F};
    case LobbyOverlay::Starting:
      return {36.0F, 20.0F};
    case LobbyOverlay::LeaveConfirmation:
      break;
  }
  return {34.0F, 18.0F};
}

// Stay in the leave confirmation: the dialog closes, with the back cue when it was open.
void stay(MenuFrame& frame, menu_online::OnlinePageState& state) {
  // The Stay button and Back both come here, and both can happen in one frame. The second call
  // finds the dialog closed and adds no second cue.
  if (state.dialog == OnlineDialog::LeaveConfirmation) frame.cues.push_back(menu::kCueBack);
  state.dialog = OnlineDialog::None;
  state.dialog_opened_at = 0.0;
}

// The button row along the bottom of the overlay's content: one 10 u button, or a pair of 9 u
// buttons 1 u apart around the centre.
[[nodiscard]] Rect single_button(float u, const Rect& content) {
  // With the centre at 17 u the button runs from 12 u to 22 u, and its lower edge lies on the
  // content's.
  const float cx = content.center().x;
  return Rect{{cx - 5.0F * u, content.max.y - 3.0F * u}, {cx + 5.0F * u, content.max.y}};
}
[[nodiscard]] std::pair<Rect, Rect> button_pair(float u, const Rect& content) {
  // With the centre at 17 u the buttons cover 7.5 u to 16.5 u and 17.5 u to 26.5 u. The first of
  // the pair is the left one.
  const float cx = content.center().x;
  const float top = content.max.y - 3.0F * u;
  return {Rect{{cx - 0.5F * u - 9.0F * u, top}, {cx - 0.5F * u, content.max.y}},
          Rect{{cx + 0.5F * u, top}, {cx + 0.5F * u + 9.0F * u, content.max.y}}};
}

// Draws the card, its text and its buttons, and turns presses into actions. Apart from the leave
// dialog, which stay() closes here, the overlays follow the view: they go away when the view no
// longer calls for them, not when a button is pressed.
void draw_overlay(MenuFrame& frame, const LobbyFrameLink& link, menu_online::OnlinePageState& state,
                  const LobbyPageView& view, LobbyOverlay overlay, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  // The layer lasts until the function returns, so it has to be made before the first widget of
  // the overlay is registered.
  const menu::MenuFocusLayer layer(frame.focus);
  const OverlayCard card = overlay_card(overlay);
  // Only the leave confirmation has an opening time of its own. The overlays that come from the
  // view pass 0.0.
  const double opened_at = overlay == LobbyOverlay::LeaveConfirmation ? state.dialog_opened_at : 0.0;
  const Rect content =
      menu::menu_modal_frame(frame, ui::screen_rect(frame.ui.context()), card.width * u, card.height * u,
                             lobby_overlay_title(overlay), opened_at, frame.motion.high_contrast);
  const ui::Painter& painter = frame.ui.painter();
  // The height is needed by the password overlay, whose field sits below however many lines the
  // text takes.
  const float body_height = menu::paint_menu_body_text(painter, content.min.x, content.min.y, content.width(),
                                                       lobby_overlay_body(view, overlay), 1.0F * u, kBodyInk);
  switch (overlay) {
    case LobbyOverlay::Connecting:
    case LobbyOverlay::Starting: {
      const ui::WidgetId cancel = ui::widget_id_from_key(kOverlayCancelKey);
      menu::register_focus_order(frame.focus, cancel);
      // Both cancels raise LeaveGame: "Cancel start" gives up the place in the game too, not just
      // the start.
      if (menu::menu_button(frame, cancel, single_button(u, content),
                            overlay == LobbyOverlay::Connecting ? "Cancel" : "Cancel start",
                            menu::MenuButtonStyle::Outline, true)
              .activated)
        actions.emplace_back(menu_online::LeaveGame{});
      break;
    }
    case LobbyOverlay::Password: {
      float y = content.min.y + body_height;
      // A status message pushes the field down by its own height and 0.4 u. Without one no gap is
      // left.
      if (!link.status_message.empty()) {
        y += 0.4F * u;
        y += menu::paint_menu_body_text(painter, content.min.x, y, content.width(), link.status_message,
                                        0.8F * u, kStatusBrown);
      }
      // The field is 2.8 u high and begins 2 u below the last text. The buttons are fixed to the
      // content's bottom instead, so long texts narrow the space between them.
      const Rect field{{content.min.x, y + 2.0F * u}, {content.max.x, y + 4.8F * u}};
      const ui::WidgetId field_id = ui::widget_id_from_key(kGamePasswordKey);
      // The field is registered ahead of both buttons, so typing comes first in this overlay's
      // focus order.
      menu::register_focus_order(frame.focus, field_id);
      const bool submitted =
          menu_online::online_text_field(frame, state.fields.focus, field_id, field, link.password,
                                         "Password", kGamePasswordChars, false, menu::MenuFieldShows::Mask);
      const auto [leave_rect, join_rect] = button_pair(u, content);
      if (menu::menu_button(frame, ui::widget_id_from_key(kPasswordLeaveKey), leave_rect, "Leave",
                            menu::MenuButtonStyle::Outline, true)
              .activated)
        actions.emplace_back(menu_online::LeaveGame{});
      const bool join = menu::menu_button(frame, ui::widget_id_from_key(kPasswordJoinKey), join_rect, "Join",
                                          menu::MenuButtonStyle::Primary, true)
                            .activated;
      // Enter in the field and the Join button mean the same and raise one action. The password
      // isn't part of it; it stays in `link.password`.
      if (submitted || join) actions.emplace_back(menu_online::JoinWithPassword{});
      break;
    }
    case LobbyOverlay::LeaveConfirmation: {
      const auto [stay_rect, go_rect] = button_pair(u, content);
      const ui::WidgetId stay_id = ui::widget_id_from_key(kLeaveStayKey);
      // Stay is registered and drawn first, so the choice that changes nothing leads the focus
      // order.
      menu::register_focus_order(frame.focus, stay_id);
      if (menu::menu_button(frame, stay_id, stay_rect, "Stay", menu::MenuButtonStyle::Outline, true)
              .activated)
        stay(frame, state);
      if (menu::menu_button(frame, ui::widget_id_from_key(kLeaveGoKey), go_rect, "Leave",
                            menu::MenuButtonStyle::Primary, true)
              .activated)
        actions.emplace_back(menu_online::LeaveGame{});
      break;
    }
  }
}

}  // namespace

// The order decides when several conditions hold: a view that is connecting and also needs a
// password shows Connecting. An open leave dialog is hidden by the other three but not closed, so
// it shows again once they end.
std::optional<LobbyOverlay> lobby_overlay(const LobbyPageView& view, OnlineDialog dialog) {
  if (view.connecting_seconds) return LobbyOverlay::Connecting;
  if (view.password_needed) return LobbyOverlay::Password;
  if (view.locked) return LobbyOverlay::Starting;
  if (dialog == OnlineDialog::LeaveConfirmation) return LobbyOverlay::LeaveConfirmation;
  return std::nullopt;
}

std::string_view lobby_overlay_title(LobbyOverlay overlay) {
  switch (overlay) {
    case LobbyOverlay::Connecting:
      return "Connecting\u2026";
    case LobbyOverlay::Password:
      return "Game password";
    case LobbyOverlay::Starting:
      return "Starting the match\u2026";
    case LobbyOverlay::LeaveConfirmation:
      break;
  }
  return "Leave the game?";
}

std::string lobby_overlay_body(const LobbyPageView& view, LobbyOverlay overlay) {
  switch (overlay) {
    case LobbyOverlay::Connecting: {
      // The hours aren't padded and have no upper limit; minutes and seconds have two digits. 3725
      // seconds give 1:02:05.
      const std::uint64_t seconds = view.connecting_seconds.value_or(0);
      return fmt::format("Waiting for the host to let you in. {}:{:02}:{:02}", seconds / 3600,
                         seconds / 60 % 60, seconds % 60);
    }
    case LobbyOverlay::Password:
      return "This game needs a password to join.";
    case LobbyOverlay::Starting:
      // An empty list means that nobody is left to wait for. Otherwise the names are joined by
      // commas: Ann and Bob give "Waiting for: Ann, Bob".
      if (view.waiting_for.empty()) return "Everyone has confirmed. The match is about to begin.";
      {
        std::string text = "Waiting for: ";
        for (std::size_t i = 0; i < view.waiting_for.size(); ++i)
          text += (i == 0 ? "" : ", ") + view.waiting_for[i];
        return text;
      }
    case LobbyOverlay::LeaveConfirmation:
      break;
  }
  // Leaving has different results: a host ends the game for everyone, while a joiner just goes
  // back to the list.
  return view.is_host ? "The game closes for everyone in it. Your own Setup and teams are kept."
                      : "You return to the game list. Your own Setup and teams are kept.";
}

// Runs one frame of the lobby: settles whether it has just opened, draws the modal, the page and
// its panels, then an overlay on top, and last handles Back and the prompts. Requests to the game
// leave through `actions`; the dialog, focus and fields are changed in place.
void online_lobby_frame(MenuFrame& frame, const LobbyFrameLink& link, menu_online::OnlinePageState& state,
                        menu_online::LobbyPageFields& fields, const LobbyPageView& view,
                        std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const double now = frame.motion.time;
  // The time of the first frame stands for this opening and is kept afterwards. It starts the
  // modal's animation and also marks which opening the fields were prepared for.
  if (!state.lobby_frame_opened_at) state.lobby_frame_opened_at = now;
  // Opening: a lobby frame starts with fresh focus on Ready and empty settings fields.
  const bool opening = fields.frame_set_up_for != state.lobby_frame_opened_at;
  if (opening) {
    fields.frame_set_up_for = state.lobby_frame_opened_at;
    // Buffers that exist are emptied but stay in place; those not yet made are left unset.
    for (std::optional<std::string>& text : state.fields.optional)
      if (text) text->clear();
    // All three are cleared, so no widget from an earlier page or opening is left as the one to
    // return to.
    frame.focus.remembered.clear();
    frame.focus.default_focus.clear();
    frame.focus.previous_default_focus.clear();
  }

  const Rect screen = ui::screen_rect(frame.ui.context());
  // The frame takes 96 % of the width up to 100 u and 90 % of the height up to 58 u. At 16 points
  // a unit, a screen of 1920 by 1080 reaches both caps: 1600 by 928.
  const Rect inner = menu::menu_modal_frame(frame, screen, std::min(0.96F * screen.width(), 100.0F * u),
                                            std::min(0.9F * screen.height(), 58.0F * u), "",
                                            *state.lobby_frame_opened_at, frame.motion.high_contrast);
  // The page reaches a little into the modal's own margin, 0.8 u at the sides and 0.6 u above and
  // below.
  const Rect content{{inner.min.x - 0.8F * u, inner.min.y - 0.6F * u},
                     {inner.max.x + 0.8F * u, inner.max.y + 0.6F * u}};
  // The content stands one layer above the menu, and an overlay one above the content, whose items
  // are then inert.
  const std::optional<LobbyOverlay> overlay = lobby_overlay(view, state.dialog);
  {
    const menu::MenuFocusLayer layer(frame.focus);
    // Ready is registered ahead of the page's widgets in the opening frame only; later frames
    // leave the focus where the player moved it.
    if (opening) menu::register_focus_order(frame.focus, ui::widget_id_from_key(kLobbyReadyKey));
    // The page must come first, as it returns the rectangles that the four panels below are drawn
    // into.
    const menu_online::LobbyPanels panels =
        menu_online::online_lobby_page(frame, fields, view, content, actions);
    game_settings_panel(frame, state.fields, view, panels.settings, link.settings, actions);
    lobby_landscape_panel(frame, link.landscape, view, panels.landscape, link.preview, actions);
    lobby_chat_panel(frame, state.fields.focus, link.chat, view, panels.chat, actions);
    lobby_bottom_bar(frame, state, view, panels.bar, link.status_message, actions);
    // Drawn last to lie over the panels, and inside this scope so that its own layer is stacked on
    // the content's.
    if (overlay) draw_overlay(frame, link, state, view, *overlay, actions);
  }

  // While a root modal is open, Back is left untouched here. Otherwise the flag is cleared, so one
  // press isn't used twice.
  if (frame.focus.actions.back && !link.root_modal_open) {
    frame.focus.actions.back = false;
    // On the bare lobby Back asks first; in the confirmation it means Stay; in the connecting,
    // password and starting overlays it leaves at once, like their Cancel or Leave button.
    if (!overlay) {
      open_leave_confirmation(frame, state);
    } else if (*overlay == LobbyOverlay::LeaveConfirmation) {
      stay(frame, state);
    } else {
      actions.emplace_back(menu_online::LeaveGame{});
    }
  }
  // The word names what Back does for the overlay drawn in this frame. If Back has just opened the
  // confirmation, the prompt changes to "Stay" with the next frame.
  const std::string_view back = !overlay                                      ? "Leave"
                                : *overlay == LobbyOverlay::LeaveConfirmation ? "Stay"
                                                                              : "Cancel";
  link.prompts = std::vector<menu::MenuPromptEntry>{{menu::MenuAction::Confirm, "Select"},
                                                    {menu::MenuAction::Back, std::string(back)}};
}

}  // namespace zk::menu_online_lobby
