// The multiplayer screen's frame: the centred page, the message anchor that decides when control
// hints may replace the status sentence, the tab row or title tab, Back or Leave game, the tab's
// content and the status line.
#include "zk/multiplayer_screen/multiplayer_screen.h"

#include "screen_tabs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "zk/between_round_page/between_round_page.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/hints/hint_footer.h"
#include "zk/lists/list_navigation.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer_lobby/game_lobby_page.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_screen/multiplayer_modals.h"
#include "zk/multiplayer_screen/screen_actions.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::multiplayer_screen {

namespace {

using multiplayer::MultiplayerState;

constexpr std::uint16_t kPageBitmap = 248;
constexpr std::uint16_t kBackBitmap = 451;
constexpr std::uint16_t kBackPressedBitmap = 452;
constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
// Painted in place of the page picture when that bitmap is not available.
constexpr ui::Color32 kPageFill = ui::Color32::rgba(244, 232, 176, 255);
constexpr ui::Color32 kUntinted = ui::Color32::rgba(255, 255, 255, 255);
// How far the pointer may stray from the anchor, in any direction, before it counts as moved.
constexpr float kAnchorDistance = 4.0F;
// The status line's box in the game lobby, from the page's origin.
constexpr float kStatusTop = 380.0F;
constexpr float kStatusHeight = 40.0F;

// A tab's caption with its left edge and width, measured from the page's origin.
struct TabEntry {
  std::string_view label;
  float x = 0.0F;
  float width = 0.0F;
};
// The position in this array is the tab number kept in multiplayer_tab, so the order has to agree
// with the tab constants used elsewhere. Each tab begins 3 points after the one before it ends: 4
// + 86 = 90, and the next starts at 93.
constexpr std::array<TabEntry, 4> kTabs = {{{"Internet", 4.0F, 86.0F},
                                            {"Rooms", 93.0F, 86.0F},
                                            {"Local network", 182.0F, 104.0F},
                                            {"Options", 289.0F, 86.0F}}};
constexpr float kTabTop = 3.0F;
constexpr float kTabHeight = 21.0F;

// The status text shown when the anchor was stored, with the pointer and focus of that moment.
struct MessageAnchor {
  // A status text that differs from this one makes the anchor stale and a new one is stored.
  std::string text;
  // Empty when there was no pointer position at that moment, which is itself compared later.
  std::optional<ui::Vec2> pointer;
  std::optional<ui::WidgetId> focus;
};

// A click or an Enter or Space press re-anchors the sentence; moving away from where it appeared
// lets control hints replace it.
void update_message_anchor(const ui::UiContext& context, const std::string& status) {
  // The input needed below, copied out in one reading of the input state.
  struct Frame {
    std::optional<ui::Vec2> pointer;
    bool interaction = false;
  };
  const Frame frame = ui::with_input(context, [](ui::InputState& input) {
    // Only the lowest bit of the pressed buttons counts, so pressing another mouse button does not
    // renew the anchor.
    Frame out{input.pointer, (input.buttons_pressed & 1U) != 0};
    for (const ui::InputEvent& event : input.events)
      if (event.kind == ui::EventKind::Key && event.pressed &&
          (event.key == ui::Key::Enter || event.key == ui::Key::Space))
        out.interaction = true;
    return out;
  });
  const std::optional<ui::WidgetId> focus = ui::focused_widget(context);
  const ui::WidgetId key = ui::widget_id_from_key(kMessageAnchorKey);
  std::optional<MessageAnchor> anchor;
  {
    // The anchor is copied out in a block of its own, so the guard on the widget memory has ended
    // before the other calls are made.
    ui::WidgetMemoryGuard guard(context);
    anchor = guard.memory().get<MessageAnchor>(key);
  }
  // The stored anchor holds only for the same text and without an interaction in this frame. In
  // the first frame there is none, and the code falls through to store one.
  if (anchor && anchor->text == status && !frame.interaction) {
    // A pointer that appears or disappears counts as movement, as there is then no distance to
    // measure.
    bool moved = anchor->pointer.has_value() != frame.pointer.has_value();
    if (anchor->pointer && frame.pointer) {
      // Squares are compared, which avoids a square root. A shift of 3 and 3 gives 18 > 16 and
      // counts as moved; a shift of exactly 4 along one axis gives 16 and does not.
      const float dx = frame.pointer->x - anchor->pointer->x;
      const float dy = frame.pointer->y - anchor->pointer->y;
      moved = dx * dx + dy * dy > kAnchorDistance * kAnchorDistance;
    }
    const bool focus_changed = anchor->focus != focus;
    // The anchor itself is left alone, so distance is measured from where the sentence appeared
    // and not from the last frame. A slow drift therefore adds up, and returning to the place
    // makes the pointer count as not moved again.
    multiplayer_pages::store_hints_allowed(context, {moved, focus_changed});
    return;
  }
  {
    ui::WidgetMemoryGuard guard(context);
    // Storing the present text, pointer and focus starts the comparison over for the following
    // frames.
    guard.memory().put(key, MessageAnchor{status, frame.pointer, focus});
  }
  // With an empty status there is no sentence to protect, so hints are allowed at once, except in
  // the frame of a click or key press. With a text they must wait for the pointer or the focus to
  // move.
  const bool allowed = status.empty() && !frame.interaction;
  multiplayer_pages::store_hints_allowed(context, {allowed, allowed});
}

// Draws a bitmap at one point per pixel with its top left corner at the given place. A missing
// table or entry draws nothing.
void paint_natural(ui::Ui& ui, const std::map<std::uint16_t, ui::TextureHandle>* bitmaps, std::uint16_t id,
                   ui::Vec2 at_point) {
  if (bitmaps == nullptr) return;
  const auto found = bitmaps->find(id);
  if (found == bitmaps->end()) return;
  const std::array<std::uint64_t, 2> size = ui::texture_meta(ui.context(), found->second.id());
  const ui::Rect rect =
      ui::Rect::from_min_size(at_point, {static_cast<float>(size[0]), static_cast<float>(size[1])});
  (void)ui::painter_image(ui.painter(), found->second.id(), rect, ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}},
                          kUntinted);
}

// The tab the player chose: the record follows it, and a changed connection mode is saved.
void change_tab(const MultiplayerScreenDesk& desk, MultiplayerState& state, std::uint8_t tab) {
  // The state is updated even when the desk has no hook for saving; only the saving is optional.
  if (const std::optional<std::uint8_t> mode = multiplayer::enter_multiplayer_tab(state, tab))
    if (desk.save_connection) desk.save_connection(*mode);
}

// Entering the Internet or Rooms tab asks the lobby service once for its games and rooms.
void refresh_entered_tab(MultiplayerState& state) {
  // This runs in every idle frame, and the request flag is what limits it to one refresh. While
  // another job or a room connection is active the flag stays unset, so the refresh is put off and
  // not lost.
  if ((state.multiplayer_tab == multiplayer::kInternetTab ||
       state.multiplayer_tab == multiplayer::kRoomsTab) &&
      !state.lobby_refresh_requested && !state.multiplayer_job && !state.room_connection) {
    // The flag is set before the job starts, so the following frames do not start a second one.
    multiplayer::mark_lobby_refresh_requested(state);
    multiplayer_tick::start_lobby_refresh(state);
  }
}

// The tab row; gives the tab chosen this frame.
[[nodiscard]] std::optional<std::uint8_t> tab_row(const MultiplayerScreenDesk& desk, ui::Ui& ui,
                                                  ui::Vec2 origin) {
  const MultiplayerState& state = desk.state;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "multiplayer-tabs");
  // The row spans from the first tab's left edge to the last one's right edge: 289 + 86 - 4 = 371
  // points.
  builder.max_rect =
      at(origin, kTabs.front().x, kTabTop, kTabs.back().x + kTabs.back().width - kTabs.front().x, kTabHeight);
  ui::Ui row = ui::ui_new_child(ui, builder);
  // The focus is read before this frame's buttons are made, so key navigation starts from the tab
  // that had it when the frame began.
  const std::optional<ui::WidgetId> focused = ui::focused_widget(ui.context());
  std::vector<ui::Response> responses;
  std::optional<std::uint8_t> chosen;
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    const TabEntry& tab = kTabs[i];
    const bool checked = state.multiplayer_tab == i;
    ui::Response response = frontend_controls::original_toggle_button_id(
        row, at(origin, tab.x, kTabTop, tab.width, kTabHeight), kTabKey, tab.label, std::string(tab.label),
        true, checked);
    frontend_controls::accessible_toggled(ui.context(), response.id, checked, false);
    if (frontend_controls::is_activated(row, response)) chosen = static_cast<std::uint8_t>(i);
    responses.push_back(std::move(response));
  }
  // Key navigation is handled after the clicks and replaces a choice made by one. It returns an
  // index into the responses, which serves as the tab number because they were added in the order
  // of kTabs.
  if (const std::optional<std::size_t> moved = lists::list_key_navigation(row, responses, true, focused))
    chosen = static_cast<std::uint8_t>(*moved);
  frontend_controls::accessible_list_node(row, std::string(kTabListName), responses, false);
  // One sound for each choice, whether by click or key; activating the tab that is already open
  // also counts.
  if (chosen && desk.request_sound) desk.request_sound(kTabSound);
  return chosen;
}

// Stands in for the tab row while a game is in progress. The button is always shown as checked and
// its response is dropped, so it serves as a title only. The title between rounds takes precedence
// over those of the host and the member.
void title_tab(const MultiplayerState& state, ui::Ui& ui, ui::Vec2 origin) {
  const bool host = std::holds_alternative<network_host::HostLobby>(state.game.lobby);
  const std::string_view label =
      state.between_round_page ? kBetweenRoundsTitle : (host ? "Your game" : "Game lobby");
  (void)frontend_controls::original_toggle_button(ui, at(origin, 4.0F, kTabTop, 120.0F, kTabHeight),
                                                  kLobbyTabKey, std::string(label), true);
}

// Only draws the button and returns its response. The caller acts on it at the end of the frame,
// with the same idle value that chose the label, so the button does what it says.
[[nodiscard]] ui::Response back_button(const MultiplayerScreenDesk& desk, ui::Ui& ui, ui::Vec2 origin,
                                       bool idle) {
  const std::string label = idle ? "Back" : "Leave game";
  const ui::Rect rect = at(origin, 554.0F, 0.0F, 80.0F, 25.0F);
  ui::Response response;
  // Without the picture the button is drawn as a plain push button with the same label in the same
  // rectangle.
  if (desk.bitmaps != nullptr && desk.bitmaps->contains(kBackBitmap)) {
    response = frontend_controls::original_image_button(
        ui, *desk.bitmaps, rect, rect,
        frontend_controls::image_button_bitmaps(kBackBitmap, kBackPressedBitmap, kBackBitmap), label, true,
        false);
  } else {
    response = frontend_controls::original_push_button(ui, rect, kBackKey, label, true, false);
  }
  multiplayer_pages::offer_multiplayer_hint(ui, response, idle ? kBackHint : kLeaveGameHint);
  return response;
}

// The status line's box, below the in-game action bar. `shift` is how far the in-game page and its
// bar lie below their place in the game lobby: the line moves down with them, as far as the page
// allows, so that the bar never covers its first line.
void status_line(const MultiplayerState& state, ui::Ui& ui, ui::Vec2 origin,
                 const std::optional<std::string>& page_message, float shift) {
  // The lower limit keeps the whole box on the page: its top can go no further down than the page
  // height less the 40 points of the box.
  const float top = std::min(kStatusTop + shift, kPageSize.y - kStatusHeight);
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(kStatusKey);
  builder.max_rect = at(origin, 119.0F, top, 490.0F, kStatusHeight);
  ui::Ui line = ui::ui_new_child(ui, builder);
  // Text is confined to the part of the box that is visible. When the page is scrolled so far that
  // the two areas do not overlap, their intersection could be inverted, and the helper prevents
  // that.
  ui::ui_set_clip_rect(line, ui::rect_never_inverted(builder.max_rect->intersect(ui.clip_rect())));
  frontend_controls::apply_original_visuals(line);
  (void)hints::original_status_help(
      line, multiplayer_status_sentence(
                state, page_message ? std::optional<std::string_view>(*page_message) : std::nullopt));
}

// The in-game action bar's share of the frame: a member's check of the host's Setup is kept going
// first (the bar reads its outcome), then the bar is drawn and its changes applied. Gives the page
// message for the status line.
std::optional<std::string> action_bar(const MultiplayerScreenDesk& desk, MultiplayerState& state, ui::Ui& ui,
                                      ui::Vec2 origin, const multiplayer_lobby::InGamePageSummary& summary) {
  // Stays empty for the host, who is the one deciding the Setup; only members have it checked.
  std::optional<std::string> setup_check;
  if (!summary.is_host) setup_check = multiplayer_tick::setup_check_status(state, desk.setup_check);
  ActionBarFrame bar = in_game_action_bar(desk, ui, origin, summary, std::move(setup_check));
  // The bar's changes are applied before the message is handed on, so what is drawn later in the
  // frame, such as the status line, reads the updated state.
  apply_screen_actions(desk, state, ui.context(), bar.actions);
  return std::move(bar.message);
}

}  // namespace

// Picks the sentence by precedence: the page's message, placed below the status text if there is
// one; then the status text alone; then a standing sentence for the open tab. During a game with
// neither text it is empty, as no tab is shown then.
std::string multiplayer_status_sentence(const MultiplayerState& state,
                                        std::optional<std::string_view> page_message) {
  if (page_message) {
    if (state.status_text.empty()) return std::string(*page_message);
    return fmt::format("{}\n{}", state.status_text, *page_message);
  }
  if (!state.status_text.empty()) return state.status_text;
  if (multiplayer::network_game_state(state) != multiplayer::NetworkGameState::Idle) return {};
  switch (state.multiplayer_tab) {
    case multiplayer::kInternetTab:
      // The format string is checked only when it runs, so its placeholders must suit the two
      // texts given here: the lobby service and the relay server. An empty relay text is replaced
      // by the wording for direct hosting.
      return fmt::format(
          fmt::runtime(kInternetSentence), state.lobby_service_text,
          state.relay_server_text.empty() ? std::string(kDirectHosting) : state.relay_server_text);
    case multiplayer::kRoomsTab:
      return std::string(kRoomsSentence);
    case multiplayer::kLocalNetworkTab:
      return std::string(kLocalNetworkSentence);
    // Covers the Options tab and any tab number that is not named above.
    default:
      return std::string(kOptionsSentence);
  }
}

// Centres the page in the content and rounds down to whole points, which keeps bitmaps and thin
// lines from falling between pixels at a scale of one. A half margin of 80.5, for example, becomes
// 80.
ui::Vec2 multiplayer_page_origin(const ui::Rect& content) {
  return {std::floor(content.min.x + content.width() / 2.0F - kPageSize.x / 2.0F),
          std::floor(content.min.y + content.height() / 2.0F - kPageSize.y / 2.0F)};
}

// Paints the black surround, then the page inside a scroll area, and lastly the modals. The
// background has to come first because later painting covers it.
void multiplayer_central_panel(const MultiplayerScreenDesk& desk, MultiplayerState& state, ui::Ui& panel) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key("central-panel");
  builder.max_rect = panel.max_rect();
  ui::Ui central = ui::ui_new_child(panel, builder);
  (void)ui::painter_rect_filled(central.painter(), panel.max_rect(), kBlack);
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key("scroll").value;
  area.scroll_x = true;
  area.scroll_y = true;
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.max_width = panel.max_rect().width();
  area.max_height = panel.max_rect().height();
  area.bar_thickness = multiplayer_pages::kScrollBarWidth;
  (void)ui::scroll_area_show(central, area, [&](ui::Ui& content) {
    // The content is never smaller than the page. In a small window the page therefore scrolls
    // instead of being cut off, and in a larger one the spare room is used to centre it.
    const float width = std::max(kPageSize.x, content.available_width());
    const float height = std::max(kPageSize.y, content.max_rect().max.y - content.cursor().y);
    const ui::Rect rect = ui::ui_allocate_space(content, width, height);
    const ui::Vec2 origin = multiplayer_page_origin(rect);
    const ui::Rect page = ui::Rect::from_min_size(origin, kPageSize);
    if (desk.bitmaps == nullptr || !desk.bitmaps->contains(kPageBitmap))
      (void)ui::painter_rect_filled(content.painter(), page, kPageFill);
    if (desk.bitmaps != nullptr)
      (void)dialog_geometry::paint_frontend_bitmap227(*desk.bitmaps, content.painter(), origin.x, origin.y);
    ui::UiBuilder page_builder;
    page_builder.id = ui::widget_id_from_key(kPageKey);
    page_builder.max_rect = page;
    ui::Ui screen = ui::ui_new_child(content, page_builder);
    frontend_controls::apply_original_visuals(screen);
    multiplayer_screen(desk, state, screen, origin);
  });
  // The modals are built outside the scroll area with the panel as parent, so they do not scroll
  // with the page. Their actions are applied after those of the page.
  apply_screen_actions(desk, state, central.context(), draw_multiplayer_modals(desk, central));
}

void multiplayer_screen(const MultiplayerScreenDesk& desk, MultiplayerState& state, ui::Ui& ui,
                        ui::Vec2 origin) {
  // Settles whether hints may show before any control of this frame offers one, and uses the
  // status text as the frame began.
  update_message_anchor(ui.context(), state.status_text);
  font_roles::apply_template_fonts(
      ui, desk.page_template != nullptr && desk.page_template->font ? &*desk.page_template->font : nullptr);
  frontend_controls::apply_original_visuals(ui);
  paint_natural(ui, desk.bitmaps, kPageBitmap, {origin.x + 3.0F, origin.y + 5.0F});
  // Determined once and used for the whole frame. If the tab's content starts a game, the heading,
  // the page and the button still match each other, and the game page follows in the next frame.
  const bool idle = multiplayer::network_game_state(state) == multiplayer::NetworkGameState::Idle;
  if (idle) {
    // The choice is applied before the refresh test and before the content is drawn, so a newly
    // chosen tab is refreshed and shown in the same frame.
    if (const std::optional<std::uint8_t> chosen = tab_row(desk, ui, origin))
      change_tab(desk, state, *chosen);
    refresh_entered_tab(state);
  } else {
    title_tab(state, ui, origin);
  }
  const ui::Response back = back_button(desk, ui, origin, idle);
  std::optional<std::string> page_message;
  // Stays 0 for the tabs and the lobby; only the page between rounds moves the status line.
  float page_shift = 0.0F;
  if (idle) {
    draw_tab_content(desk, state, ui, origin);
  } else if (state.between_round_page) {
    // Between the rounds of a network series the page takes the lobby's place until the host's Go.
    multiplayer_between_round::BetweenRoundDesk between;
    between.dialogs = desk.dialog_templates;
    between.strings = desk.strings;
    between.bitmaps = desk.bitmaps;
    between.icons = desk.icons;
    between.request_sound = desk.request_sound;
    between.apply_actions = desk.apply_lobby_actions;
    between.room_setup_changed = desk.room_setup_changed;
    between.check_setup = desk.check_setup;
    between.asset_store = desk.asset_store;
    // The bar lies below the page, at its place from the page's own origin.
    const ui::Vec2 page_origin{origin.x, origin.y + kBetweenRoundTop};
    // Set whether or not the page returns a summary, so the status line keeps its place while
    // there is no action bar.
    page_shift = kBetweenRoundTop;
    // Without a summary the page has nothing for the bar to describe, so neither the bar nor a
    // page message appears; the lobby branch works the same way.
    if (const std::optional<multiplayer_lobby::InGamePageSummary> summary =
            multiplayer_between_round::network_between_round_page(between, state, ui, page_origin))
      page_message = action_bar(desk, state, ui, page_origin, *summary);
  } else {
    multiplayer_lobby::LobbyPageDesk lobby{.state = state,
                                           .drafts = state.drafts,
                                           .network = desk.network,
                                           .hosted = desk.hosted,
                                           .team_pool = desk.team_pool,
                                           .icons = desk.icons,
                                           .bitmaps = desk.bitmaps,
                                           .dialog_templates = desk.dialog_templates,
                                           .strings = desk.strings,
                                           .request_sound = desk.request_sound,
                                           .copy_text = desk.copy_text,
                                           .check_setup = desk.check_setup,
                                           .asset_store = desk.asset_store};
    if (const std::optional<multiplayer_lobby::InGamePageSummary> summary =
            multiplayer_lobby::game_lobby_page(lobby, state, ui, origin))
      page_message = action_bar(desk, state, ui, origin, *summary);
  }
  // The password prompt comes after the lobby page so that it lies on top of it. The call is made
  // each frame of a game and yields nothing when no password is owed.
  if (!idle)
    apply_screen_actions(desk, state, ui.context(), join_password_prompt(desk, state.drafts, ui, origin));
  // Drawn after the page, since it needs the message that the action bar produced.
  status_line(state, ui, origin, page_message, page_shift);
  // Leaving is handled last, when everything that reads the state in this frame has been drawn.
  if (!frontend_controls::is_activated(ui, back)) return;
  if (idle) {
    // A name typed just before is saved before the page is left.
    apply_screen_actions(desk, state, ui.context(), {SavePlayerFields{}});
    if (desk.leave_page) desk.leave_page();
  } else if (desk.leave_game) {
    // In a game the same button leaves the game instead of the screen, and the player fields are
    // not saved here.
    desk.leave_game();
  }
}

}  // namespace zk::multiplayer_screen
