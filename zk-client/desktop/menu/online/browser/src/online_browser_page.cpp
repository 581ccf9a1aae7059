// The game browser: its rows and chips from the multiplayer state, the header of the shown list, the
// chips, the visible window of rows, the empty text, the connection card and the choices.
#include "zk/menu_online_browser/online_browser_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_panels.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/lobby_message.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/platform/net_socket.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu_online {
namespace {

using ui::Color32;
using ui::Rect;
using ui::WidgetId;

constexpr Color32 kInk = Color32::rgba(58, 26, 8, 255);
constexpr Color32 kSoftInk = Color32::rgba(107, 58, 18, 255);
constexpr Color32 kLockGold = Color32::rgba(200, 138, 16, 255);
constexpr Color32 kFocusRed = Color32::rgba(208, 33, 60, 255);
constexpr std::string_view kUnavailableAddress = "Unavailable";
// Nearby players past this count are left out of the line; the names shown are the first ones in
// the player list.
constexpr std::size_t kMaxNearbyNames = 16;

// An empty optional never equals a value, so an entry that leaves out either number counts as
// incompatible, the same as one with a different number.
[[nodiscard]] bool compatible_versions(std::optional<std::uint16_t> protocol,
                                       std::optional<std::uint32_t> rules) {
  return protocol == network_discovery::kLobbyProtocolVersion &&
         rules == network_discovery::kLobbyRulesRevision;
}

// Scales the colour's own alpha instead of replacing it, so fades multiply. At opacity 0.55 an
// alpha of 255 becomes 140.25 and is cut to 140. The clamp keeps the product within 0 to 255,
// without which the cast to a byte would be undefined.
[[nodiscard]] Color32 faded(Color32 colour, float opacity) {
  return Color32::rgba(
      colour.r(), colour.g(), colour.b(),
      static_cast<std::uint8_t>(std::clamp(opacity, 0.0F, 1.0F) * static_cast<float>(colour.a())));
}

void notice(menu::MenuFrame& frame, std::string_view title, std::string_view message) {
  menu::show_menu_notice(frame.motion, frame.notice, std::string(title), std::string(message));
}

// A disabled item chosen: a click has its refusal cue from here, a confirm from the item itself.
[[nodiscard]] bool chosen_while_disabled(menu::MenuFrame& frame, const menu::MenuItemResponse& response) {
  // An enabled item is never reported here, so a caller can test this first and look at
  // `activated` in the other branch.
  if (response.enabled) return false;
  if (response.pointer_fraction) {
    frame.cues.push_back(menu::kCueRefused);
    return true;
  }
  // No cue is pushed on this path, because a second one would double the cue the item itself gives
  // for a confirm.
  return response.focused && frame.focus.actions.confirm;
}

// Text in the display face at `size`, shrunk to `width`.
float fitted_size(const ui::Painter& painter, std::string_view text, float size, float width) {
  // The width is measured in kMenuTitleStyle, so the result only holds for text painted in that
  // style, as the callers here do. Text in another style needs its own measuring function, like
  // the nearby line in `browser_header`.
  return menu::shrink_to_fit(size, width, [&](float s) {
    return menu::measure_menu_text(painter, text, s, menu::kMenuTitleStyle).x;
  });
}

// A host reads its own entries and a member the list it was given. The result refers into `room`,
// so it must not outlive it. `std::get` throws if the role is neither of the two, so a third role
// needs a branch here.
[[nodiscard]] const std::vector<net::MemberEntry>& room_games(const multiplayer::RoomConnection& room) {
  if (const auto* host = std::get_if<network_host::HostLobby>(&room.role)) return host->entries;
  return std::get<network_host::MemberLobby>(room.role).listed_games;
}

// Where the header card ends. The page places the chips, or the list when there are none, below
// this y.
struct Header {
  float bottom = 0.0F;
};

// The header card: the title between its buttons and, on the local network, the nearby line.
Header browser_header(menu::MenuFrame& frame, const OnlineRootLink& link, OnlinePageState& state,
                      const BrowserView& view, const Rect& area, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // The card is 4.4 units tall and its buttons run from 0.9 to 3.5 units below its top. A change
  // to either height must keep the buttons inside.
  const Rect card{area.min, {area.max.x, area.min.y + 4.4F * u}};
  menu::paint_paper_card(painter, card, 0.8F * u, 41, menu::PaperCardLook{.unit = u});
  const float button_top = card.min.y + 0.9F * u;
  const auto button = [&](std::string_view key, float left, float width, std::string_view label,
                          bool enabled) {
    return menu::menu_button(frame, ui::widget_id_from_key(key),
                             Rect{{left, button_top}, {left + width, button_top + 2.6F * u}}, label,
                             menu::MenuButtonStyle::Outline, enabled);
  };
  // Each button drawn below moves one of these two edges inwards by its width plus a gap of 0.6
  // units. What is left between them at the end is the room for the title.
  float title_left = card.min.x + u;
  float title_right = card.max.x - u;
  std::string title;
  std::optional<menu::MenuItemResponse> refresh;
  std::optional<menu::MenuItemResponse> add_room;
  std::optional<menu::MenuItemResponse> up;
  std::optional<menu::MenuItemResponse> chat;
  if (view.local_network) {
    title = "Local network";
    refresh = button(kOnlineRefreshKey, title_right - 7.0F * u, 7.0F * u, "Refresh", true);
    title_right -= 7.6F * u;
  } else if (view.room_name) {
    up = button(kOnlineRoomUpKey, title_left, 5.0F * u, "\u2039 Up", true);
    title_left += 5.6F * u;
    chat = button(kOnlineRoomChatKey, title_right - 10.0F * u, 10.0F * u, "Chat & players", true);
    title_right -= 10.6F * u;
    title = view.room_name->empty() ? std::string("Public lobby / Room")
                                    : fmt::format("Public lobby / {}", *view.room_name);
  } else {
    title = "Public lobby";
    refresh = button(kOnlineRefreshKey, title_right - 7.0F * u, 7.0F * u, "Refresh", !view.request_in_flight);
    // "+ Room" stands left of "Refresh": 7 units for Refresh, a 0.6 gap and its own 7 units make
    // the 14.6. The title then gives up 15.2 units, which adds one more gap.
    add_room =
        button(kOnlineRoomAddKey, title_right - 14.6F * u, 7.0F * u, "+ Room", !view.request_in_flight);
    title_right -= 15.2F * u;
  }
  // On a narrow area the buttons can take more than the whole width, so the edges cross. The clamp
  // turns the negative width into 0 before the title is fitted to it.
  const float width = std::max(title_right - title_left, 0.0F);
  const float size = fitted_size(painter, title, 1.15F * u, width);
  const ui::Vec2 title_size = menu::paint_menu_text(painter, title_left, card.min.y + 0.8F * u, title, size,
                                                    menu::menu_style(kInk, menu::kMenuTitleStyle));
  menu::describe_menu_widget(frame.ui, ui::widget_id_from_key(kOnlineBrowserTitleKey),
                             Rect::from_min_size({title_left, card.min.y + 0.8F * u}, title_size),
                             ui::kKindLabel, title, true);
  // The line shares the width left for the title and is dropped below 3 units, where it would have
  // to shrink to almost nothing.
  if (view.local_network && !view.nearby_text.empty() && width >= 3.0F * u) {
    const float line = menu::shrink_to_fit(0.8F * u, width, [&](float s) {
      return menu::measure_menu_text(painter, view.nearby_text, s, menu::kMenuBodyStyle).x;
    });
    (void)menu::paint_menu_text(painter, title_left, card.min.y + 2.7F * u, view.nearby_text, line,
                                menu::menu_style(kSoftInk, menu::kMenuBodyStyle));
  }

  const double now = frame.motion.time;
  // The old dialog text is cleared before the new dialog is set, so it cannot carry over into it.
  // As the header runs before the rows, `browser_rows` already sees the open dialog in this frame
  // and leaves the wheel alone.
  const auto open_dialog = [&](OnlineDialog dialog) {
    frame.cues.push_back(menu::kCueModalOpened);
    state.dialog_text.reset();
    state.dialog = dialog;
    state.dialog_opened_at = now;
  };
  if (refresh && refresh->activated) actions.emplace_back(RefreshOnlineListing{});
  if (up && up->activated) {
    // The room is left only when the action is applied after the frame, so the rest of this frame
    // still draws the room's games. The scroll position is reset now so that the public list
    // starts at its top.
    actions.emplace_back(LeaveRoom{});
    state.browser_first_row = 0;
  }
  if (chat && chat->activated) open_dialog(OnlineDialog::RoomChat);
  if (add_room) {
    // The disabled case comes first, so while a job runs the player is told to wait, and is asked
    // for a name only once the button works.
    if (chosen_while_disabled(frame, *add_room)) {
      notice(frame, kLobbyAnsweringNotice.title, kLobbyAnsweringNotice.message);
    } else if (add_room->activated) {
      if (view.player_name_empty) {
        refuse_for_player_name(frame, link);
      } else {
        open_dialog(OnlineDialog::CreateRoom);
      }
    }
  }
  return {card.max.y};
}

// The rooms of the public lobby, wrapped onto lines; returns the bottom of the last line.
float room_chips(menu::MenuFrame& frame, const OnlineRootLink& link, const BrowserView& view,
                 const Rect& area, float top, std::vector<OnlineAction>& actions) {
  // Returning `top` unchanged adds no gap, so without rooms the list moves up to just under the
  // header.
  if (view.chips.empty()) return top;
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  float x = area.min.x;
  float y = top + 0.5F * u;
  for (std::size_t i = 0; i < view.chips.size(); ++i) {
    const RoomChip& chip = view.chips[i];
    const std::string label = chip.password ? fmt::format("{} \u00b7 Password", chip.name) : chip.name;
    // A long room name cannot make a chip wider than the area, so a chip that starts a line always
    // fits on it.
    const float width = std::min(
        menu::measure_menu_text(painter, label, 0.9F * u, menu::kMenuTitleStyle).x + 2.0F * u, area.width());
    // A chip that would cross the right edge starts a new line, unless it is already the first on
    // its line. In an area 30 units wide with chips of 12, the second ends at 24.5; the third
    // would run from 25 to 37, so it goes to the left edge, 2.7 units lower (2.2 for the chip and
    // 0.5 of gap).
    if (x > area.min.x && x + width > area.max.x) {
      x = area.min.x;
      y += 2.7F * u;
    }
    // `compatible` belongs to the room and stays as it is, while a running job disables all the
    // chips for as long as it lasts. The notice below tests the job first for that reason.
    const bool enabled = !view.request_in_flight && chip.compatible;
    const menu::MenuItemResponse response = menu::menu_button(
        frame, ui::widget_id_with_index(ui::widget_id_from_key(kOnlineRoomKey), i),
        Rect{{x, y}, {x + width, y + 2.2F * u}}, label, menu::MenuButtonStyle::Outline, enabled);
    x += width + 0.5F * u;
    if (chosen_while_disabled(frame, response)) {
      notice(frame, view.request_in_flight ? "Just a moment" : "This room runs another version", "");
    } else if (response.activated) {
      if (view.player_name_empty) {
        refuse_for_player_name(frame, link);
      } else {
        actions.emplace_back(EnterLobbyRoom{chip.room_id});
      }
    }
  }
  // `y` is the top of the last line, so its chip height is added to give the bottom.
  return y + 2.2F * u;
}

// Gives the whole row as one sentence for its accessibility label, since the painted texts are
// separate. Optional parts become empty strings when absent: a protected game with 3 of 8 players
// reads "Arena, hosted by Fox, password 3 / 8, 1 watching".
[[nodiscard]] std::string row_description(const BrowserRow& row) {
  const std::string players =
      row.counts_known ? fmt::format("{} / {}", row.players, row.capacity) : std::string();
  const std::string watchers =
      row.watchers_shown ? fmt::format(", {} watching", row.watchers) : std::string();
  return fmt::format("{}{}{}{} {}{}", row.name,
                     row.hosted_by ? fmt::format(", hosted by {}", *row.hosted_by) : "",
                     row.password ? ", password" : "", row.status ? fmt::format(", {}", *row.status) : "",
                     players, watchers);
}

// One visible row's card and texts.
void paint_row(menu::MenuFrame& frame, const BrowserRow& row, const Rect& rect, WidgetId id, bool focused,
               const std::array<float, 4>& columns) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // The emphasis is kept under an id derived from the row's own, apart from the row's widget id.
  // It enlarges only the painted card, by 1.5% at an emphasis of 1; the texts and the focus
  // rectangle stay on `rect`, so nothing shifts under the pointer.
  const float a = menu::menu_focus_emphasis(frame, ui::widget_id_with_key(id, "focus"), focused);
  const float grow = 0.015F * a;
  const Rect card{{rect.min.x - rect.width() * grow * 0.5F, rect.min.y - rect.height() * grow * 0.5F},
                  {rect.max.x + rect.width() * grow * 0.5F, rect.max.y + rect.height() * grow * 0.5F}};
  const std::vector<ui::Vec2> outline = menu::rounded_rect_points(card, 0.6F * u);
  // The white card goes from alpha 90 without emphasis to 205 at an emphasis of 1. The clamp keeps
  // the later cast to a byte defined for other values too.
  const float alpha = std::clamp(90.0F + 115.0F * a, 0.0F, 255.0F);
  menu::fill_convex_polygon(painter, outline,
                            menu::SolidFill{Color32::rgba(255, 255, 255, static_cast<std::uint8_t>(alpha))});
  if (focused) menu::stroke_closed_path(painter, outline, 2.0F, kFocusRed);
  // A row with a status cannot be joined, so its texts and lock are dimmed. It still takes focus,
  // and `choose_row` explains why it is refused.
  const float opacity = row.status ? 0.55F : 1.0F;
  float x = rect.min.x + 0.8F * u;
  float name_width = columns[0];
  // The lock takes its 1.2 units out of the name column: the name starts further right and gets
  // that much less width, so it still ends where the column does.
  if (row.password) {
    const Rect lock{{x, rect.min.y + 1.0F * u}, {x + 0.8F * u, rect.min.y + 1.9F * u}};
    menu::fill_convex_polygon(painter, menu::rounded_rect_points(lock, 0.15F * u),
                              menu::SolidFill{faded(kLockGold, opacity)});
    x += 1.2F * u;
    name_width -= 1.2F * u;
  }
  const float name_size = fitted_size(painter, row.name, 1.05F * u, std::max(name_width, 0.0F));
  (void)menu::paint_menu_text(painter, x, rect.min.y + 0.8F * u, row.name, name_size,
                              menu::menu_style(faded(kInk, opacity), menu::kMenuTitleStyle));
  // Counted from the row's edge and not from `x`, which the lock may have moved. `column_x` also
  // advances past a column that has nothing to show, so the cells stay under their headings in
  // every row.
  float column_x = rect.min.x + 0.8F * u + columns[0] + u;
  if (row.hosted_by)
    (void)menu::paint_menu_text(painter, column_x, rect.min.y + 0.95F * u, *row.hosted_by, 0.9F * u,
                                menu::menu_style(faded(kInk, opacity), menu::kMenuBodyStyle));
  column_x += columns[1] + u;
  if (row.counts_known)
    (void)menu::paint_menu_text(painter, column_x, rect.min.y + 0.4F * u,
                                fmt::format("{} / {}", row.players, row.capacity), 0.95F * u,
                                menu::menu_style(faded(kInk, opacity), menu::kMenuTitleStyle));
  if (row.watchers_shown)
    (void)menu::paint_menu_text(painter, column_x, rect.min.y + 1.7F * u,
                                fmt::format("{} watching", row.watchers), 0.72F * u,
                                menu::menu_style(faded(kSoftInk, opacity), menu::kMenuBodyStyle));
  column_x += columns[2] + u;
  if (row.status) {
    // The status is right-aligned in its column, so it must be measured at the same size and in
    // the same style as it is painted.
    const float width = menu::measure_menu_text(painter, *row.status, 0.8F * u, menu::kMenuBodyStyle).x;
    (void)menu::paint_menu_text(painter, column_x + columns[3] - width, rect.min.y + 1.0F * u, *row.status,
                                0.8F * u, menu::menu_style(faded(kSoftInk, opacity), menu::kMenuBodyStyle));
  }
}

// The single way from a chosen row to a join, for visible and hidden rows alike. Rows are always
// registered as enabled, so every refusal has to happen here. The order matters: a reason that
// lies in the game itself is given before the passing one of a running job, and the player's name
// is asked for last.
void choose_row(menu::MenuFrame& frame, const OnlineRootLink& link, OnlinePageState& state,
                const BrowserView& view, const BrowserRow& row, std::vector<OnlineAction>& actions) {
  // A status other than kClosedStatus gets the version message, so a new status would need its own
  // text here.
  if (row.status) {
    frame.cues.push_back(menu::kCueRefused);
    notice(frame,
           *row.status == kClosedStatus ? "The host has closed the door" : "This game runs another version",
           "");
    return;
  }
  if (view.request_in_flight) {
    frame.cues.push_back(menu::kCueRefused);
    notice(frame, kLobbyAnsweringNotice.title, kLobbyAnsweringNotice.message);
    return;
  }
  if (view.player_name_empty) {
    refuse_for_player_name(frame, link);
    return;
  }
  frame.cues.push_back(menu::kCueActivated);
  // `state.join_text` takes the name the player saw. The id or address that the join needs travels
  // in the row's own `join_text`, inside the action.
  state.join_text = row.name;
  actions.emplace_back(JoinBrowserRow{row});
}

// The headings and the window of rows; every row has its focus item, only the visible ones are laid
// out and painted.
void browser_rows(menu::MenuFrame& frame, const OnlineRootLink& link, OnlinePageState& state,
                  const BrowserView& view, const Rect& list, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // The 3 units are the gaps between the four columns, and 5.4 is the sum of their weights. A list
  // 57 units wide gives a part of 10 units and columns of 21, 13, 11 and 9. The clamp avoids
  // negative widths in a very narrow list.
  const float part = std::max(list.width() - 3.0F * u, 0.0F) / 5.4F;
  const std::array<float, 4> columns{2.1F * part, 1.3F * part, 1.1F * part, 0.9F * part};
  constexpr std::array<std::string_view, 4> kHeadings{"Game", "Host", "Players", ""};
  float heading_x = list.min.x + 0.8F * u;
  // Headings and column widths share the index, so the two arrays must keep the same length and
  // order.
  for (std::size_t i = 0; i < kHeadings.size(); ++i) {
    menu::paint_spaced_caps(painter, 0.9F * u, heading_x, list.min.y, kHeadings[i], kSoftInk);
    heading_x += columns[i] + u;
  }
  const Rect rows_area{{list.min.x, list.min.y + 1.6F * u}, list.max};

  // On the local network a discovery error goes before the plain empty text. On the Internet tab a
  // running listing goes before both "no games" texts, inside a room too, so that nobody reads "no
  // games" while an answer is still awaited.
  if (view.rows.empty()) {
    std::string_view text =
        view.local_network
            ? (view.discovery_error ? std::string_view(*view.discovery_error) : kNoLanGamesText)
        : view.listing_running ? kLookingForGamesText
        : view.room_name       ? kNoRoomGamesText
                               : kNoLobbyGamesText;
    // The sentence stands on a paper card, as the header does: its brown would not read on the
    // page's dark backdrop.
    const float text_width = std::max(rows_area.width() - 2.0F * u, u);
    // The height is needed before painting, because the card lies under the text and is drawn
    // first.
    const float height = menu::measure_body_text_height(text, u, text_width);
    // The text starts 1 unit down and the card 0.2, which leaves 0.8 units of margin above; ending
    // the card at 1.8 plus the text height leaves the same below. The card is cut at the bottom of
    // the rows area.
    const Rect card{{rows_area.min.x, rows_area.min.y + 0.2F * u},
                    {rows_area.max.x, std::min(rows_area.min.y + 1.8F * u + height, rows_area.max.y)}};
    menu::paint_paper_card(painter, card, 0.8F * u, 42, menu::PaperCardLook{.unit = u});
    (void)menu::paint_menu_body_text(painter, rows_area.min.x + u, rows_area.min.y + u, text_width, text, u,
                                     kSoftInk);
    menu::describe_menu_widget(
        frame.ui, ui::widget_id_from_key(kOnlineBrowserEmptyKey),
        Rect{{rows_area.min.x + u, rows_area.min.y + u}, {rows_area.max.x - u, rows_area.min.y + u + height}},
        ui::kKindLabel, text, true);
    // When rows appear again, the list starts at its top and not at an old scroll position.
    state.browser_first_row = 0;
    return;
  }

  const std::size_t visible = visible_browser_rows(rows_area.height(), u);
  const std::size_t count = view.rows.size();
  // The wheel, one row per frame that has it, while neither an online dialog nor a menu modal is
  // open.
  if (state.dialog == OnlineDialog::None && !view.hub_overlay_open) {
    // The wheel counts only while the pointer is over the rows. A step is one row however large
    // the movement, and the scroll is then cleared so that the same movement is not used again by
    // whatever reads this input later.
    ui::with_input(frame.ui.context(), [&](ui::InputState& input) {
      if (!input.pointer || !rows_area.contains(*input.pointer)) return;
      const float delta = input.smooth_scroll.y;
      if (delta > 0.5F && state.browser_first_row > 0) --state.browser_first_row;
      // No upper bound is tested here; the `std::min` further down brings the value back before
      // any row is placed.
      if (delta < -0.5F) ++state.browser_first_row;
      if (std::abs(delta) > 0.5F) input.smooth_scroll = {};
    });
  }
  // A row that has just gained focus is brought into the window; the wheel moves it on from there.
  const std::optional<WidgetId> focused = frame.focus.focused;
  // Compared with the focus seen last time. If the focused row were brought into view every frame,
  // the wheel could never move it out of the window. The value is stored even when focus is on
  // another widget, so coming back to the same row counts as a move.
  const bool focus_moved = focused != state.browser_focus_seen;
  state.browser_focus_seen = focused;
  if (focused && focus_moved) {
    const WidgetId base = ui::widget_id_from_key(kOnlineGameKey);
    for (std::size_t i = 0; i < count; ++i) {
      // Ids are built from the row's index, so the focused row is found by building them again.
      // This walk over the rows happens only in a frame where focus has moved.
      if (*frame.focus.focused != ui::widget_id_with_index(base, i)) continue;
      if (i < state.browser_first_row) state.browser_first_row = i;
      // Puts the row last in the window: with 8 visible rows and row 10 focused, the first row
      // becomes 3 and rows 3 to 10 show. The condition ensures that `i + 1` is larger than
      // `visible`, so the unsigned subtraction cannot wrap.
      if (i >= state.browser_first_row + visible) state.browser_first_row = i + 1 - visible;
      break;
    }
  }
  // Limits the wheel and also handles a listing that has become shorter since the last frame. With
  // 20 rows and 8 visible the last allowed first row is 12; with 5 rows it is 0, and the test
  // keeps the unsigned difference from wrapping.
  state.browser_first_row = std::min(state.browser_first_row, count > visible ? count - visible : 0);

  // A row of 3 units and a gap of 0.45. `visible_browser_rows` counts with the same figure, so the
  // two must change together.
  const float pitch = 3.45F * u;
  const WidgetId base = ui::widget_id_from_key(kOnlineGameKey);
  for (std::size_t i = 0; i < count; ++i) {
    const WidgetId id = ui::widget_id_with_index(base, i);
    const bool shown = i >= state.browser_first_row && i < state.browser_first_row + visible;
    if (!shown) {
      // Out of the window: reachable by the keys, never painted or laid out.
      const float above = i < state.browser_first_row ? -pitch : rows_area.max.y + pitch;
      const Rect hidden{{rows_area.min.x, above}, {rows_area.max.x, above + 3.0F * u}};
      const menu::MenuItemResponse response =
          menu::menu_focus_item(frame, id, hidden, menu::MenuItemKind::Plain, true);
      // A focused row that the wheel has moved out of the window can still be confirmed, so its
      // activation is handled like that of a visible row.
      if (response.activated) choose_row(frame, link, state, view, view.rows[i], actions);
      continue;
    }
    const float top = rows_area.min.y + static_cast<float>(i - state.browser_first_row) * pitch;
    const Rect rect{{rows_area.min.x, top}, {rows_area.max.x, top + 3.0F * u}};
    const BrowserRow& row = view.rows[i];
    const menu::MenuItemResponse response =
        menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Plain, true);
    menu::describe_menu_widget(frame.ui, id, rect, ui::kKindButton, row_description(row), true);
    paint_row(frame, row, rect, id, response.focused, columns);
    if (response.activated) choose_row(frame, link, state, view, row, actions);
  }
}

// The card of the Internet tab without a listing: offline, or the lobby service not answering.
void connection_card(menu::MenuFrame& frame, OnlinePageState& state, const BrowserView& view,
                     const Rect& area, const OnlinePageServices& services,
                     std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // The page comes here for each state other than Available, so a kind that is not Offline gets
  // the text about the lobby not answering.
  const bool offline = state.lobby_availability.kind == LobbyAvailability::Kind::Offline;
  const float width = std::min(area.width(), 30.0F * u);
  const Rect card{{area.center().x - width * 0.5F, area.min.y}, {area.center().x + width * 0.5F, area.max.y}};
  menu::paint_paper_card(painter, card, u, 43, menu::PaperCardLook{.unit = u});
  float y = card.min.y + 1.5F * u;
  // Without art the space for the picture is not reserved either, and the title moves up.
  if (frame.art != nullptr) {
    // The bob moves only the picture, by up to 0.3 units each way. It is not added to `y`, so the
    // texts and buttons below stay still, and reduced motion turns it off.
    const float bob =
        frame.motion.reduced_motion ? 0.0F : static_cast<float>(std::sin(1.6 * frame.motion.time)) * 0.3F * u;
    (void)menu::paint_menu_art(
        frame, "s446",
        Rect{{card.center().x - 3.0F * u, y + bob}, {card.center().x + 3.0F * u, y + 6.0F * u + bob}}, 0.0F,
        Color32::rgba(255, 255, 255, 255));
    y += 6.5F * u;
  }
  const std::string_view title = offline ? "You're offline" : "Can't reach the lobby";
  const float inner = card.width() - 2.0F * u;
  const float title_size = fitted_size(painter, title, 2.2F * u, inner);
  const float title_width = menu::measure_menu_text(painter, title, title_size, menu::kMenuTitleStyle).x;
  (void)menu::paint_menu_text(painter, card.center().x - title_width * 0.5F, y, title, title_size,
                              menu::menu_style(kInk, menu::kMenuTitleStyle));
  y += title_size + u;
  const std::string_view message = offline ? "Internet games and rooms need a connection. Local battles, "
                                             "missions and local network games all still work."
                                           : "You're connected, but the game lobby isn't answering. It may "
                                             "be back in a moment. Local network games still work.";
  y += menu::paint_menu_body_text(painter, card.min.x + u, y, inner, message, u, kSoftInk) + 0.5F * u;
  // This detail comes from outside the program, so it is cleaned and cut to 512 before it is laid
  // out. It is left out when offline, where the fixed text already gives the reason.
  if (!offline && !state.lobby_availability.message.empty()) {
    const std::string text = clean_peer_text(state.lobby_availability.message, 512);
    y +=
        menu::paint_menu_body_text(painter, card.min.x + u, y, inner, text, 0.8F * u, faded(kSoftInk, 0.8F)) +
        0.5F * u;
  }
  const float button_width = std::min(inner, 12.0F * u);
  const menu::MenuItemResponse retry =
      menu::menu_button(frame, ui::widget_id_from_key(kOnlineTryAgainKey),
                        Rect{{card.center().x - button_width * 0.5F, y + 0.5F * u},
                             {card.center().x + button_width * 0.5F, y + 3.1F * u}},
                        "Try again", menu::MenuButtonStyle::Primary, !view.request_in_flight);
  // Covers the 0.5 units above the "Try again" button, its height of 2.6 and a gap of 0.9 before
  // the next item.
  y += 4.0F * u;
  const WidgetId lan_id = ui::widget_id_from_key(kOnlineToLanKey);
  const Rect lan_rect{{card.min.x + u, y}, {card.max.x - u, y + 3.0F * u}};
  // The item gives only focus and activation; its description, card, outline and label are all
  // made by hand below, so a change of its rectangle must reach each of them.
  const menu::MenuItemResponse lan =
      menu::menu_focus_item(frame, lan_id, lan_rect, menu::MenuItemKind::Plain, true);
  menu::describe_menu_widget(frame.ui, lan_id, lan_rect, ui::kKindButton, "Play on local network", true);
  const float a = menu::menu_focus_emphasis(frame, ui::widget_id_with_key(lan_id, "focus"), lan.focused);
  // Half of the 4% growth goes to each side, which keeps the card centred on its rectangle.
  const float grow = 0.04F * a * 0.5F;
  const Rect lan_card{{lan_rect.min.x - lan_rect.width() * grow, lan_rect.min.y - lan_rect.height() * grow},
                      {lan_rect.max.x + lan_rect.width() * grow, lan_rect.max.y + lan_rect.height() * grow}};
  const std::vector<ui::Vec2> outline = menu::rounded_rect_points(lan_card, 0.6F * u);
  menu::fill_convex_polygon(painter, outline,
                            menu::SolidFill{Color32::rgba(255, 255, 255, lan.focused ? 200 : 100)});
  menu::stroke_closed_path(painter, outline, 2.0F, lan.focused ? kFocusRed : faded(kInk, 89.0F / 255.0F));
  const std::string_view lan_label = "Play on local network";
  const float label_width = menu::measure_menu_text(painter, lan_label, 1.05F * u, menu::kMenuTitleStyle).x;
  (void)menu::paint_menu_text(painter, lan_rect.center().x - label_width * 0.5F, lan_rect.min.y + 0.8F * u,
                              lan_label, 1.05F * u, menu::menu_style(kInk, menu::kMenuTitleStyle));

  if (retry.activated) {
    // The answer becomes this computer's address in the multiplayer state, as hosting reads it.
    std::string address =
        services.local_address ? services.local_address() : std::string(kUnavailableAddress);
    // The comparison must come before the address is moved into the action below. With no
    // `local_address` service the fallback text is used, so the page then counts as offline.
    state.offline = address == kUnavailableAddress;
    state.local_address_refreshed_at = frame.motion.time;
    actions.emplace_back(StoreLocalAddress{std::move(address)});
    // Queued after the address, so that the listing starts once the new address is stored,
    // provided the actions are applied in order. It is queued even when still offline; the notice
    // is only extra.
    actions.emplace_back(RefreshOnlineListing{});
    if (state.offline) notice(frame, "Still offline", "Check your connection");
  }
  if (lan.activated) {
    frame.cues.push_back(menu::kCueActivated);
    frame.cues.push_back(3);
    actions.emplace_back(SelectOnlineTab{kLocalNetworkTab, std::optional<std::uint8_t>(kPreferLocalNetwork)});
    // The scroll position is shared by the tabs, so it is reset for the list that is about to
    // show.
    state.browser_first_row = 0;
  }
}

}  // namespace

// The cursor moves past an entry before the entry is tested, so skipped ones are not visited again
// and each call goes on after the last. For a room, game A, a hidden entry and game B, the calls
// return A (`next` is 2), B (`next` is 4) and then none. The cursor holds a span, so the directory
// must stay alive and unchanged during the walk.
std::optional<BrowserRow> next_lobby_game_row(LobbyGameCursor& cursor) {
  while (cursor.next < cursor.entries.size()) {
    const network_discovery::LobbyGame& entry = cursor.entries[cursor.next++];
    if (entry.room || entry.hidden) continue;
    BrowserRow row;
    row.kind = BrowserRow::Kind::LobbyGame;
    // The id is used to join and is not display text, so it is passed on as it came; cleaning
    // could change it into one that matches nothing.
    row.join_text = entry.id;
    row.name = clean_peer_text(entry.name);
    if (entry.host) row.hosted_by = clean_peer_text(*entry.host);
    // A locked game of another version shows as closed: only one status fits, and the lock is
    // tested first.
    if (entry.locked) {
      row.status = kClosedStatus;
    } else if (!compatible_versions(entry.protocol, entry.rules)) {
      row.status = kOtherVersionStatus;
    }
    // Half a count is not shown: both numbers must be present. The zeros filled in below for
    // absent values are placeholders that the flags keep from being painted.
    row.counts_known = entry.players.has_value() && entry.capacity.has_value();
    row.players = entry.players.value_or(0);
    row.capacity = entry.capacity.value_or(0);
    row.watchers_shown = entry.watchers.has_value();
    row.watchers = entry.watchers.value_or(0);
    row.password = entry.is_protected;
    return row;
  }
  return std::nullopt;
}

std::vector<BrowserRow> room_game_rows(std::span<const net::MemberEntry> games,
                                       std::span<const net::LobbyMember> members) {
  std::vector<BrowserRow> rows;
  for (const net::MemberEntry& game : games) {
    if (rows.size() == kMaxBrowserRows) break;
    BrowserRow row;
    row.kind = BrowserRow::Kind::DirectAddress;
    row.join_text = game.address;
    row.name = clean_peer_text(game.name);
    // The first member with the id is taken. When there is none, `hosted_by` stays empty and the
    // row is still listed and can be joined.
    const auto host = std::ranges::find(members, game.member, &net::LobbyMember::id);
    if (host != members.end()) row.hosted_by = clean_peer_text(host->name);
    // A cleared `second_flag` means a closed door, and `first_flag` below means a password. Closed
    // is the only status that a room's game can get here.
    if (!game.second_flag) row.status = kClosedStatus;
    row.counts_known = true;
    row.players = game.players;
    row.capacity = game.capacity;
    row.password = game.first_flag;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<RoomChip> lobby_room_chips(std::span<const network_discovery::LobbyGame> entries) {
  std::vector<RoomChip> chips;
  for (const network_discovery::LobbyGame& entry : entries) {
    if (!entry.room || entry.hidden) continue;
    // The limit is tested after the skips, so it counts rooms only and not games or hidden
    // entries.
    if (chips.size() == kMaxRoomChips) break;
    // The values are matched to RoomChip's fields by position. Swapping its two strings or its two
    // flags there would still compile and mix them up here. A locked room is marked as not
    // compatible, which disables its chip.
    chips.push_back({entry.id, clean_peer_text(entry.name), entry.is_protected,
                     !entry.locked && compatible_versions(entry.protocol, entry.rules)});
  }
  return chips;
}

// Fills the view for one of three places and returns from each: the local network, a room, or the
// public lobby. On the local network `room_name` stays empty even while a room connection exists,
// so the drawing code can tell the places apart by `local_network` and `room_name` alone.
BrowserView build_browser_view(const multiplayer::MultiplayerState& state) {
  BrowserView view;
  view.local_network = state.multiplayer_tab == multiplayer::kLocalNetworkTab;
  // Any job blocks new requests, but only a refresh job counts as a running listing, so a join in
  // progress does not show the "Looking for games" text.
  view.request_in_flight = state.multiplayer_job.has_value();
  view.listing_running =
      state.multiplayer_job && std::holds_alternative<multiplayer::LobbyRefreshJob>(*state.multiplayer_job);
  view.player_name_empty = state.player_name.empty();
  if (view.local_network) {
    if (state.lan_browser) {
      for (const network_lan::LanGame& game : state.lan_browser->games) {
        if (view.rows.size() == kMaxBrowserRows) break;
        BrowserRow row;
        row.kind = BrowserRow::Kind::DirectAddress;
        // Combines the IP address the announcement came from with the port the game names for
        // play, not the port the announcement was sent from.
        row.join_text =
            fmt::format("enet://{}", platform::socket_address_text({game.sender.ip, game.game_port}));
        row.name = clean_peer_text(game.name);
        // A game's presence names no host player: the Host column shows the computer it answers
        // from.
        row.hosted_by = platform::ip_address_text(game.sender.ip);
        if (!game.open) {
          row.status = kClosedStatus;
        } else if (game.protocol_version != network_discovery::kLobbyProtocolVersion ||
                   game.rules_revision != network_discovery::kLobbyRulesRevision) {
          row.status = kOtherVersionStatus;
        }
        row.counts_known = true;
        row.players = game.players;
        row.capacity = game.capacity;
        row.password = game.is_protected;
        view.rows.push_back(std::move(row));
      }
    }
    // The list shows this only when it has no rows, so an error beside games already found does
    // not hide them.
    if (state.lan_browse_error) view.discovery_error = clean_peer_text(*state.lan_browse_error, 512);
    // An error takes the place of the names, since both use the same line under the title.
    if (state.lan_presence_error) {
      view.nearby_text = clean_peer_text(*state.lan_presence_error, 512);
    } else if (state.lan_players && !state.lan_players->players.empty()) {
      std::string names;
      for (std::size_t i = 0; i < state.lan_players->players.size() && i < kMaxNearbyNames; ++i) {
        if (i > 0) names += ", ";
        names += clean_peer_text(state.lan_players->players[i].name);
      }
      view.nearby_text = fmt::format("Nearby: {}", names);
    }
    return view;
  }
  if (state.room_connection) {
    const multiplayer::RoomConnection& room = *state.room_connection;
    // The name may be empty after cleaning, but the optional is set in any case. Code that asks
    // whether the view is inside a room must test the optional and not the text.
    view.room_name = clean_peer_text(room.name);
    view.rows = room_game_rows(room_games(room), multiplayer::room_member_list(room));
    return view;
  }
  // Games and rooms come from the same listing in two separate walks, so each has its own limit
  // and many games cannot crowd out the rooms.
  LobbyGameCursor cursor{state.lobby_listing};
  while (view.rows.size() < kMaxBrowserRows) {
    std::optional<BrowserRow> row = next_lobby_game_row(cursor);
    if (!row) break;
    view.rows.push_back(std::move(*row));
  }
  view.chips = lobby_room_chips(state.lobby_listing);
  return view;
}

// The last row needs no gap after it, so one gap is added to the height before dividing. At a unit
// of 10 a height of 135 gives 139.5 / 34.5, which is 4 rows: they take 133.5. Without the added
// gap it would give 3.
std::size_t visible_browser_rows(float height, float u) {
  const float pitch = 3.45F * u;
  // Written as negated comparisons so that a NaN also ends here and never reaches the cast. The
  // result of at least 1 is what `browser_rows` relies on when it moves a focused row into the
  // window.
  if (!(height > 0.0F) || !(pitch > 0.0F)) return 1;
  return std::max<std::size_t>(1, static_cast<std::size_t>((height + 0.45F * u) / pitch));
}

void online_browser_page(menu::MenuFrame& frame, const OnlineRootLink& link, OnlinePageState& state,
                         const BrowserView& view, const Rect& area, const OnlinePageServices& services,
                         std::vector<OnlineAction>& actions) {
  if (area.width() <= 0.0F || area.height() <= 0.0F) return;
  // Tested before the room, so an unavailable lobby replaces a room's list as well. The local
  // network tab does not depend on the lobby service and is drawn in any state.
  if (!view.local_network && state.lobby_availability.kind != LobbyAvailability::Kind::Available) {
    connection_card(frame, state, view, area, services, actions);
    return;
  }
  const float u = frame.unit;
  const Header header = browser_header(frame, link, state, view, area, actions);
  float top = header.bottom;
  // The parts are drawn from top to bottom, each starting where the one before it ended. Rooms are
  // offered only in the public lobby itself.
  if (!view.local_network && !view.room_name) top = room_chips(frame, link, view, area, top, actions);
  const Rect list{{area.min.x, top + u}, area.max};
  // Many lines of chips can use up the whole area. The rows are then skipped altogether, so they
  // have no focus items in that frame either.
  if (list.height() > 0.0F) browser_rows(frame, link, state, view, list, actions);
}

}  // namespace zk::menu_online
