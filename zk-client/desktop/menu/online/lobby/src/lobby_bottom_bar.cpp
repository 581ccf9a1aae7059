// The lobby's bottom band: the controls placed from the right end leftwards, the Ready box, and the
// status line in the space left of them.
#include "zk/menu_online_lobby/lobby_bottom_bar.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_panels.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/start_reason.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_online_lobby {
namespace {

using menu::MenuFrame;
using menu_online::kChangesPendingText;
using menu_online::kStartReasonKey;
using menu_online::LobbyPageView;
using menu_online::OnlineAction;
using menu_online::start_reason_line;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

// Draws the lobby's bottom band in one pass: the controls take their places from the right edge
// leftwards, and the status text gets whatever width remains. The order of the calls is therefore
// the layout, and the status line has to come last because it needs the final position. Enabled
// states, labels and refusal reasons are worked out from the view each frame, and choices are
// queued as actions for others to apply. Leave is the exception: it writes the confirmation dialog
// straight into the page state.
constexpr Color32 kDarkBrown = Color32::rgba(58, 26, 8, 255);
constexpr Color32 kDarkRed = Color32::rgba(138, 13, 34, 255);
constexpr Color32 kRed = Color32::rgba(208, 33, 60, 255);
constexpr Color32 kCream = Color32::rgba(255, 250, 240, 255);
constexpr Color32 kMutedGold = Color32::rgba(156, 116, 61, 255);
// Out of 255, so disabled parts of the Ready box are drawn at about 45 percent opacity.
constexpr std::uint8_t kDisabledAlpha = 115;
constexpr std::uint8_t kCueReadyToggled = 5;

// Sets the alpha instead of multiplying it; the colours passed in here are fully opaque, so
// nothing is lost.
[[nodiscard]] Color32 with_alpha(Color32 colour, std::uint8_t alpha) {
  return Color32::rgba(colour.r(), colour.g(), colour.b(), alpha);
}

// Places the controls from the right end leftwards, 0.45 u apart, all in one row.
struct RightToLeft {
  // The right edge of the next control, moved by each call to `next`.
  float right = 0.0F;
  float top = 0.0F;
  float height = 0.0F;
  float u = 16.0F;
  // `width` is in units of u, while the result is in screen coordinates. With u = 16 and `right`
  // at 1000, a width of 5 gives 920 to 1000 and moves `right` to 912.8. Each call uses up space,
  // so it must be made only for a control that is really drawn.
  [[nodiscard]] Rect next(float width) {
    const Rect rect{{right - width * u, top}, {right, top + height}};
    right = rect.min.x - 0.45F * u;
    return rect;
  }
};

[[nodiscard]] ui::WidgetId bar_id(std::string_view name) { return ui::widget_id_from_key_pair(kLobbyBarKey, name); }

// The Ready box: a square with its check mark when ready, and the word; refused with the lobby's
// reason while the player may not be ready.
void ready_box(MenuFrame& frame, const Rect& rect, const LobbyPageView& view, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const ui::WidgetId id = ui::widget_id_from_key(kLobbyReadyKey);
  // The same flag decides the focus item, the node, the fading and the final check before the
  // action, so what is shown and what is accepted agree.
  const bool enabled = !view.locked && view.ready_allowed;
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Plain, enabled);
  ui::ControlInfo info;
  info.label = "Ready";
  info.enabled = enabled;
  info.selected = view.own_ready ? 1 : 0;
  info.kind = ui::kKindCheckBox;
  ui::describe_widget_node(frame.ui.context(), id, rect, std::move(info));
  const std::uint8_t alpha = enabled ? 255 : kDisabledAlpha;
  const float middle = rect.center().y;
  const Rect square{{rect.min.x + 0.4F * u, middle - 0.7F * u}, {rect.min.x + 1.8F * u, middle + 0.7F * u}};
  const std::vector<Vec2> box = menu::rounded_rect_points(square, 0.25F * u);
  menu::fill_convex_polygon(painter, box, menu::SolidFill{with_alpha(kCream, alpha)});
  menu::stroke_closed_path(painter, box, 1.5F, with_alpha(kMutedGold, alpha));
  if (view.own_ready) {
    // Three points in a square 1.4 u wide: from the left at mid-height, down to 0.35 u above the
    // bottom, then up to the right near the top. The mark keeps its full red when the box is
    // disabled, so a player's ready state stays visible.
    const std::array<Vec2, 3> tick{Vec2{square.min.x + 0.3F * u, middle},
                                   Vec2{square.min.x + 0.6F * u, square.max.y - 0.35F * u},
                                   Vec2{square.max.x - 0.25F * u, square.min.y + 0.3F * u}};
    const ui::Stroke stroke{0.22F * u, kRed};
    (void)ui::painter_line_segment(painter, tick[0], tick[1], stroke);
    (void)ui::painter_line_segment(painter, tick[1], tick[2], stroke);
  }
  if (response.focused) menu::stroke_closed_path(painter, menu::rounded_rect_points(rect, 0.4F * u), 2.0F, kRed);
  const menu::MenuStyleWord style = menu::menu_style(with_alpha(kDarkBrown, alpha), menu::kMenuPlainStyle);
  const Vec2 size = menu::measure_menu_text(painter, "Ready", u, style);
  (void)menu::paint_menu_text(painter, square.max.x + 0.5F * u, middle - size.y / 2.0F, "Ready", u, style);
  // A view into the lobby's own status text, without a copy; `view` outlives this call. The fixed
  // sentence stands in when the lobby gives no status.
  const std::string_view reason = view.lobby_status ? std::string_view(*view.lobby_status) : kWaitForSetupText;
  menu_online::refuse_chosen(frame, response, {kNotReadyYetTitle, reason});
  if (response.activated && enabled) {
    frame.cues.push_back(kCueReadyToggled);
    // Sends the wanted state, not a toggle: a player who is not ready queues `SetReady{true}`. The
    // check mark follows only when the view reports the change.
    actions.emplace_back(menu_online::SetReady{!view.own_ready});
  }
}

// The status sentence, with the pending changes' line below it, centred together in the space.
void status_line(MenuFrame& frame, const Rect& space, const LobbyPageView& view, std::string_view status_message) {
  // The controls may have used up the whole band, in which case neither the text nor the start
  // reason's node is produced.
  if (space.width() <= 0.0F) return;
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const std::string text = lobby_status_line(view, status_message);
  // The second line: the unapplied changes, else what Go! waits for.
  const std::optional<std::string> reason = start_reason_line(view);
  // Unapplied changes take precedence over the start reason. `below` may point into `reason`, so
  // `reason` must stay alive until the function ends.
  const std::optional<std::string_view> below =
      view.setup_changed ? std::optional<std::string_view>(kChangesPendingText)
      : reason           ? std::optional<std::string_view>(*reason)
                         : std::nullopt;
  const float size = 0.75F * u;
  const float first = menu::measure_body_text_height(text, size, space.width());
  const float second = below ? menu::measure_body_text_height(*below, size, space.width()) : 0.0F;
  // Both heights are measured before painting because the pair is centred as one block: with
  // heights of 24 and 12 around a centre of 100, the text starts at 82. Without a second line its
  // height counts as 0.
  float y = space.center().y - (first + second) / 2.0F;
  // The painted height moves `y` to the top of the second line.
  y += menu::paint_menu_body_text(painter, space.min.x, y, space.width(), text, size, kDarkBrown);
  if (!below) return;
  const float height = menu::paint_menu_body_text(painter, space.min.x, y, space.width(), *below, size, kDarkRed);
  // The node below is keyed as the start reason, so it must not be described when the second line
  // is the pending changes' text.
  if (view.setup_changed) return;
  ui::ControlInfo info;
  info.label = *below;
  info.kind = ui::kKindLabel;
  ui::describe_widget_node(frame.ui.context(), ui::widget_id_from_key(kStartReasonKey),
                           Rect{{space.min.x, y}, {space.max.x, y + height}}, std::move(info));
}

}  // namespace

std::string lobby_status_line(const LobbyPageView& view, std::string_view status_message) {
  // An empty message means there is none and falls through. A lobby status that is present is
  // returned as it is, even if its text is empty.
  if (!status_message.empty()) return std::string(status_message);
  if (view.lobby_status) return *view.lobby_status;
  return std::string(view.is_host ? kHostStatusText : kJoinerStatusText);
}

void open_leave_confirmation(MenuFrame& frame, menu_online::OnlinePageState& state) {
  frame.cues.push_back(menu::kCueModalOpened);
  // Clears the text of an earlier dialog before the kind is switched, so that it does not carry
  // over into this one.
  state.dialog_text.reset();
  state.dialog = menu_online::OnlineDialog::LeaveConfirmation;
  // Taken from the frame's motion clock; calling this again while the dialog is open starts its
  // opening time anew.
  state.dialog_opened_at = frame.motion.time;
}

void lobby_bottom_bar(MenuFrame& frame, menu_online::OnlinePageState& state, const LobbyPageView& view,
                      const Rect& band, std::string_view status_message, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const float rest = band.height() - 0.5F * u;
  // The top 0.5 u of the band stays free and the 2.4 u controls are centred in the rest. For a
  // band 64 high at u = 16 the rest is 56, so the row starts 8 + 8.8 = 16.8 below the band's top.
  RightToLeft place{band.max.x, band.min.y + 0.5F * u + (rest - 2.4F * u) / 2.0F, 2.4F * u, u};
  using Style = menu::MenuButtonStyle;

  // Enabled without conditions, so the player can ask to leave even while the lobby is locked.
  if (menu::menu_button(frame, bar_id("leave"), place.next(5.0F), "Leave", Style::Outline, true).activated)
    open_leave_confirmation(frame, state);
  if (view.is_host) {
    // Any of the three stops Go!, but only two have a notice below: a lobby that is merely locked
    // disables the button without giving a reason.
    const bool go_enabled = !view.start_blocker && !view.locked && !view.setup_changed;
    const menu::MenuItemResponse go =
        menu::menu_button(frame, bar_id("go"), place.next(4.2F), "Go!", Style::Primary, go_enabled);
    // Pending changes are named before the start blocker, so a host with both is first told to
    // apply the changes.
    if (view.setup_changed) {
      menu_online::refuse_chosen(frame, go, kApplyFirstNotice);
    } else if (view.start_blocker) {
      menu_online::refuse_chosen(frame, go, {kNotReadyToStartTitle, *view.start_blocker});
    }
    if (go.activated && go_enabled) actions.emplace_back(menu_online::StartMatch{});

    // Missing room settings count as a closed door, so the button then offers to open it. The
    // action carries the wanted state, the opposite of the one shown.
    const bool door_open = view.room_settings && view.room_settings->door_open;
    if (menu::menu_button(frame, bar_id("door"), place.next(6.6F), door_open ? "Close door" : "Open door",
                          Style::Primary, !view.locked)
            .activated &&
        !view.locked)
      actions.emplace_back(menu_online::SetDoor{!door_open});
    const bool apply_enabled = view.setup_changed && !view.locked;
    if (menu::menu_button(frame, bar_id("apply"), place.next(5.0F), "Apply", Style::Primary, apply_enabled)
            .activated &&
        apply_enabled)
      actions.emplace_back(menu_online::ApplySettings{});
    // Depends on a draft existing, whereas Apply depends on the Setup having changed; the two
    // buttons can therefore be enabled separately.
    const bool cancel_enabled = view.draft_exists && !view.locked;
    if (menu::menu_button(frame, bar_id("cancel"), place.next(8.2F), "Cancel changes", Style::Outline,
                          cancel_enabled)
            .activated &&
        cancel_enabled)
      actions.emplace_back(menu_online::CancelChanges{});
  }
  // The availability test must come first: it short-circuits, so without a replay `place.next` is
  // not called and the Ready box moves 7.45 u to the right instead of leaving a hole.
  if (view.shared_replay_available &&
      menu::menu_button(frame, bar_id("replay"), place.next(7.0F), "Save replay", Style::Outline, true).activated)
    actions.emplace_back(menu_online::SaveReplay{});
  ready_box(frame, place.next(6.2F), view, actions);

  const float left = band.min.x;
  // `place.right` already lies one gap left of the Ready box. When the controls reach past the
  // band's left edge, the maximum makes the width 0 instead of negative. The top matches the
  // controls' area, so text and buttons share the same vertical centre.
  status_line(frame, Rect{{left, band.min.y + 0.5F * u}, {std::max(place.right, left), band.max.y}}, view,
              status_message);
}

}  // namespace zk::menu_online_lobby
