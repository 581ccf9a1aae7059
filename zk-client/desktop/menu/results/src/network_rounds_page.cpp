// The network rounds panel: the round victories under the series headline, the chat, the bottom bar
// with its status line, the leave confirmation, and the frame's choices carried out in order.
#include "zk/menu_results/network_rounds_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

#include "results_paint.h"
#include "zk/base/decimal_seed.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_panels.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_online/start_reason.h"
#include "zk/menu_results/network_rounds_status.h"
#include "zk/menu_results/results_page.h"
#include "zk/multiplayer_between_round/series_views.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_results {
namespace {

using detail::body_galley;
using detail::kBrown;
using detail::kCrimson;
using detail::kInk;
using detail::paint_galley;

using menu::MenuFrame;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

// Draws the panel shown between network rounds and turns the player's input into commands.
// network_rounds_page splits the page into a victories panel, a chat panel and a bar. The chat,
// the bar and the leave confirmation append to one shared action list while they draw, and
// apply_rounds_actions works through that list once drawing is done. Commands therefore reach the
// desktop only after the frame's facts have been read for the last time. Whether the confirmation
// is open is kept in ResultsMenuState, so it lasts from one frame to the next.
constexpr Color32 kLeaderRowBand = Color32::rgba(255, 207, 63, 115);
// Shown for a team whose victories value is empty, so that an unknown count is not mistaken for
// zero wins.
constexpr std::string_view kRoundWinsUnknown = "\u2014";

constexpr std::uint32_t kBarSeed = 71;
constexpr std::uint32_t kVictoriesSeed = 59;
constexpr std::uint32_t kChatSeed = 67;

// A disabled Go! that is chosen says why: a click with the refusal cue, the confirm key (whose cue
// the kit queued already) with the notice only.
void refuse_go(MenuFrame& frame, const menu::MenuItemResponse& response,
               const menu_online::LobbyPageView& lobby) {
  // An enabled button needs no explanation, and without focus the confirm key was meant for some
  // other control.
  if (response.enabled || !response.focused) return;
  // A pointer fraction marks a click; failing that, the confirm action must have come in this
  // frame. Without this test the notice would be raised again in each frame in which the disabled
  // button merely holds focus.
  if (!response.pointer_fraction && !frame.focus.actions.confirm) return;
  if (response.pointer_fraction) frame.cues.push_back(menu::kCueRefused);
  // Pending changes are named before the blocker, the same precedence the bar uses for the line
  // under its status.
  if (lobby.setup_changed) {
    menu::show_menu_notice(frame.motion, frame.notice, "Apply your changes first",
                           "Everyone confirms them again");
  } else {
    // The blocker can be empty here, for instance when Go! is disabled only because the lobby is
    // locked; the notice then has a title and an empty text.
    menu::show_menu_notice(frame.motion, frame.notice, "Not ready to start",
                           lobby.start_blocker.value_or(""));
  }
}

// The victories panel's content: the headline band, then one row per team.
void paint_victories(MenuFrame& frame, const NetworkRoundsFacts& facts, const Rect& content) {
  const float u = frame.unit;
  // The painter is a copy, so narrowing its clip affects this panel's drawing only. The clip cuts
  // off rows that run past the bottom of the panel.
  ui::Painter painter = frame.ui.painter();
  painter.clip = painter.clip.intersect(content);
  // Without a series there is no headline band and the rows begin at the top of the content.
  float rows_top = content.min.y;
  if (facts.series) {
    const std::string headline = network_rounds_headline(*facts.series);
    const bool decided = facts.series->winner.has_value();
    const float size = decided ? 1.05F * u : 0.85F * u;
    const menu::MenuStyleWord style = decided ? menu::menu_style(kCrimson, menu::kMenuPlainStyle)
                                              : menu::menu_style(kBrown, menu::kMenuBodyStyle);
    const Vec2 extent = menu::measure_menu_text(painter, headline, size, style);
    // The text keeps 0.6 u free on both sides. The floor of one u keeps the wrapping width
    // positive when the panel is very narrow.
    const float width = std::max(content.width() - 1.2F * u, u);
    if (extent.x <= width) {
      const Rect band{content.min, {content.max.x, content.min.y + 2.0F * u}};
      (void)menu::paint_menu_text(painter, content.min.x + 0.6F * u, band.center().y - extent.y / 2.0F,
                                  headline, size, style);
      menu::describe_menu_widget(frame.ui, ui::widget_id_from_key(kRoundsSeriesKey), band, 0, headline, true);
      rows_top = band.max.y + 0.2F * u;
    } else {
      // A headline wider than the panel (a long winner's name, or a narrow window) wraps, and its
      // band grows to hold every line rather than cutting the sentence off.
      const ui::Color32 colour = decided ? kCrimson : kBrown;
      const auto galley = ui::layout_wrapped(headline, ui::menu_font_id(!decided, size), colour, width);
      // The band leaves 0.3 u above and below the wrapped text and is never lower than the
      // single-line band: a text 2.4 u high gives a band of 3 u, one of 1.5 u still gives 2 u.
      const float band_height = std::max(2.0F * u, galley->rect.height() + 0.6F * u);
      const Rect band{content.min, {content.max.x, content.min.y + band_height}};
      paint_galley(painter, {content.min.x + 0.6F * u, band.center().y - galley->rect.height() / 2.0F}, galley,
                   colour);
      menu::describe_menu_widget(frame.ui, ui::widget_id_from_key(kRoundsSeriesKey), band, 0, headline, true);
      rows_top = band.max.y + 0.2F * u;
    }
  }
  if (facts.roster.empty()) {
    const auto galley = body_galley(kNoRoundsTeamsText, 0.85F * u, kBrown, content.width());
    // A tall headline band can reach past the panel's bottom. Clamping at zero keeps the text from
    // then moving up into the band.
    const float free_height = std::max(content.max.y - rows_top, 0.0F);
    paint_galley(painter, {content.center().x - galley->rect.width() / 2.0F, rows_top + free_height / 5.0F},
                 galley, kBrown);
    return;
  }
  // The sort takes its rows by value, so the roster in the facts keeps its own order.
  const std::vector<multiplayer::RosterRow> rows = sorted_rounds_roster(facts.roster);
  // Highest known win count. It stays 0 when no team has won or no count is known, and that
  // switches the highlight off below.
  std::uint8_t leader = 0;
  for (const multiplayer::RosterRow& row : rows)
    if (row.victories) leader = std::max(leader, *row.victories);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const multiplayer::RosterRow& row = rows[i];
    const float top = rows_top + 2.4F * u * static_cast<float>(i);
    const float bottom = top + 2.4F * u;
    const float centre = top + 1.2F * u;
    // An empty victories value never equals the leader's count, so unknown rows are not
    // highlighted. Teams that tie all are: with 2, 2 and 1 wins the first two rows get the band.
    if (leader > 0 && row.victories == leader) {
      const Rect band{{content.min.x, top + 0.15F * u}, {content.max.x, bottom - 0.15F * u}};
      menu::fill_convex_polygon(painter, menu::rounded_rect_points(band, 0.5F * u),
                                menu::SolidFill{kLeaderRowBand});
    }
    const std::string wins =
        row.victories ? fmt::format("{}", *row.victories) : std::string(kRoundWinsUnknown);
    const menu::MenuStyleWord wins_style = menu::menu_style(kCrimson, menu::kMenuPlainStyle);
    const Vec2 wins_extent = menu::measure_menu_text(painter, wins, 1.15F * u, wins_style);
    // The count is aligned to the right edge, so its left edge depends on the text's width. It is
    // worked out before the name is drawn because the name's clip ends 0.4 u short of it.
    const float wins_left = content.max.x - 0.6F * u - wins_extent.x;
    {
      // A second copy of the painter confines a long name to its own row and column without
      // clipping the count drawn afterwards.
      ui::Painter name_painter = painter;
      name_painter.clip = painter.clip.intersect(Rect{{content.min.x, top}, {wins_left - 0.4F * u, bottom}});
      const menu::MenuStyleWord style = menu::menu_style(kInk, menu::kMenuPlainStyle);
      const Vec2 extent = menu::measure_menu_text(name_painter, row.name, 1.05F * u, style);
      (void)menu::paint_menu_text(name_painter, content.min.x + 0.6F * u, centre - extent.y / 2.0F, row.name,
                                  1.05F * u, style);
    }
    (void)menu::paint_menu_text(painter, wins_left, centre - wins_extent.y / 2.0F, wins, 1.15F * u,
                                wins_style);
    // The id is built from the row's place in the sorted list, so it belongs to the place and not
    // to a particular team.
    menu::describe_menu_widget(frame.ui, ui::widget_id_from_key_index(kRoundsTeamKey, i),
                               Rect{{content.min.x, top}, {content.max.x, bottom}}, 0,
                               fmt::format("{}: {} round wins", row.name, wins), true);
    // Tested after drawing, so the row that crosses the lower edge still appears, cut by the clip.
    // Rows after it are neither drawn nor described.
    if (bottom > content.max.y) break;
  }
}

// The chat panel's content; Send or Enter in the field raises SendChat.
void chat_panel(MenuFrame& frame, ResultsDesktop& desktop, const NetworkRoundsFacts& facts,
                const Rect& content, std::vector<RoundsAction>& actions) {
  const float u = frame.unit;
  const bool starting = facts.lobby.locked;
  std::vector<menu::ChatEntry> entries;
  entries.reserve(facts.lobby.chat_lines.size());
  for (const net::ChatLine& line : facts.lobby.chat_lines)
    entries.push_back({line.text, static_cast<std::uint8_t>(line.kind)});
  // The log ends 3.1 u above the panel's bottom and the field begins at 2.6 u, which leaves a gap
  // of 0.5 u.
  menu::paint_menu_chat_log(frame.ui, u, Rect{content.min, {content.max.x, content.max.y - 3.1F * u}},
                            entries, kRoundsChatEmptyText);
  const ui::WidgetId field = ui::widget_id_from_key(kRoundsChatKey);
  // Enter counts only while this field is the one being edited, so pressing it on another control
  // does not send the message. It is read before the field itself is run.
  const bool enter = menu::enter_key_pressed(frame.focus) && frame.focus.text_in_edit == field;
  // The 5.4 u kept free on the right hold a gap of 0.4 u and a Send button 5 u wide.
  const Rect field_rect{{content.min.x, content.max.y - 2.6F * u}, {content.max.x - 5.4F * u, content.max.y}};
  (void)menu::menu_text_field(frame, field, field_rect, desktop.network_chat_text(), "Message the game\u2026",
                              kRoundsChatChars, false);
  const bool send = menu::menu_button(frame, ui::widget_id_from_key(kRoundsSendKey),
                                      Rect{{field_rect.max.x + 0.4F * u, field_rect.min.y}, content.max},
                                      "Send", menu::MenuButtonStyle::Compact, !starting)
                        .activated;
  // Disabling the button does not stop Enter, so the lock is tested again for both. Send and Enter
  // in the same frame still add one action.
  if ((send || enter) && !starting) actions.push_back(RoundsAction::SendChat);
}

// The bottom bar: its controls from the right edge leftwards, then the status line in what they
// leave.
void bottom_bar(MenuFrame& frame, const NetworkRoundsFacts& facts, const Rect& bar,
                std::vector<RoundsAction>& actions) {
  const float u = frame.unit;
  const menu_online::LobbyPageView& lobby = facts.lobby;
  const bool starting = lobby.locked;
  const float top = bar.center().y - 1.3F * u;
  const float bottom = top + 2.6F * u;
  float right = bar.max.x - 1.2F * u;
  // Hands out the next control's rectangle and moves `right` past it and a gap of 0.5 u, so the
  // order of calls is the order on screen from the right. With `right` at 98.8 u, a width of 5.4 u
  // gives 93.4 u to 98.8 u and leaves `right` at 92.9 u. Call it only for a control that is really
  // drawn, or an empty space remains.
  const auto next_rect = [&](float width) {
    const Rect rect{{right - width, top}, {right, bottom}};
    right = rect.min.x - 0.5F * u;
    return rect;
  };
  const ui::WidgetId go_id = ui::widget_id_from_key(kRoundsGoKey);
  const ui::WidgetId ready_id = ui::widget_id_from_key(kRoundsReadyKey);
  // Registered ahead of the Leave button, which is drawn first only because the layout runs from
  // the right. The host's entry is Go!, everyone else's is Ready.
  menu::register_focus_order(frame.focus, lobby.is_host ? go_id : ready_id);

  if (menu::menu_button(frame, ui::widget_id_from_key(kRoundsLeaveKey), next_rect(5.4F * u), "Leave",
                        menu::MenuButtonStyle::Outline, true)
          .activated) {
    // Once the lobby is locked for the start, Leave acts at once without asking. The Back action
    // in network_rounds_page follows the same rule and the two should stay in step.
    actions.push_back(starting ? RoundsAction::Leave : RoundsAction::OpenLeaveConfirmation);
  }
  if (lobby.is_host) {
    // Go! needs an unlocked lobby, no unapplied or unconfirmed setup change and no blocker.
    // refuse_go explains the disabled state from the same lobby facts.
    const bool go_enabled = !starting && !lobby.setup_changed && !lobby.start_blocker;
    const menu::MenuItemResponse go = menu::menu_button(frame, go_id, next_rect(5.0F * u), "Go!",
                                                        menu::MenuButtonStyle::Primary, go_enabled);
    refuse_go(frame, go, lobby);
    if (go.activated && go_enabled) actions.push_back(RoundsAction::Go);
    // The flag is tested first so that next_rect runs only when Apply is shown; otherwise the
    // controls further left would shift for nothing.
    if (lobby.setup_changed &&
        menu::menu_button(frame, ui::widget_id_from_key(kRoundsApplyKey), next_rect(5.4F * u), "Apply",
                          menu::MenuButtonStyle::Primary, !starting)
            .activated &&
        !starting) {
      actions.push_back(RoundsAction::Apply);
    }
  }
  // Short-circuiting again keeps the space free for other controls when there is no replay. This
  // button stays enabled while the round is starting.
  if (lobby.shared_replay_available &&
      menu::menu_button(frame, ui::widget_id_from_key(kRoundsReplayKey), next_rect(7.4F * u), "Save replay",
                        menu::MenuButtonStyle::Outline, true)
          .activated) {
    actions.push_back(RoundsAction::SaveReplay);
  }
  // The toggle changes a local copy. The lobby's own value is left alone, and the difference
  // between the two becomes a request, so the new state shows once the lobby facts carry it.
  bool ready = lobby.own_ready;
  const bool ready_enabled = !starting && lobby.ready_allowed;
  if (menu::menu_toggle(frame, ready_id, next_rect(9.0F * u), "Ready", ready, ready_enabled) &&
      ready_enabled && ready != lobby.own_ready) {
    actions.push_back(ready ? RoundsAction::SetReadyOn : RoundsAction::SetReadyOff);
  }

  // `right` now lies 0.5 u before the leftmost control.
  const float left = bar.min.x + 1.2F * u;
  const float width = right - left;
  // When the controls use up the whole bar there is no room for a status text, and laying one out
  // with a negative width is avoided.
  if (width <= 0.0F) return;
  const std::optional<std::string_view> hint =
      lobby.lobby_status ? std::optional<std::string_view>(*lobby.lobby_status) : std::nullopt;
  const std::string status = network_rounds_status_text(
      {.starting = starting, .status_message = facts.status_message, .hint = hint, .host = lobby.is_host});
  // Below it, while the host's Go! is held back, the line that says why, as in the lobby: the
  // changes everyone must confirm again first, else what Go! waits for.
  std::optional<std::string> below;
  if (lobby.is_host && !starting)
    below = lobby.setup_changed ? std::optional<std::string>(menu_online::kChangesPendingText)
                                : menu_online::start_reason_line(lobby);
  if (status.empty() && !below) return;
  // Lines that do not fit the bar's height are set smaller, down to 0.6 u, so that they are not
  // cut off at the bar's edges.
  float size = 0.8F * u;
  std::shared_ptr<const ui::Galley> galley;
  std::shared_ptr<const ui::Galley> reason;
  // Lays out both texts at the current size and returns their joint height. The galleys are
  // captured by reference, so those of the last call are the ones painted.
  const auto lay_out = [&] {
    galley = body_galley(status, size, kInk, width);
    if (below) reason = body_galley(*below, size, kCrimson, width);
    return galley->rect.height() + (reason ? reason->rect.height() : 0.0F);
  };
  float height = lay_out();
  // The bar is 4.6 u high, so the texts may take 4.2 u. The size goes down from 0.8 u in steps of
  // 0.05 u, and clamping to 0.6 u makes the loop end there even if the text is still too tall; the
  // clip then cuts what remains.
  while (height > bar.height() - 0.4F * u && size > 0.6F * u) {
    size = std::max(size - 0.05F * u, 0.6F * u);
    height = lay_out();
  }
  ui::Painter painter = frame.ui.painter();
  painter.clip = painter.clip.intersect(Rect{{left, bar.min.y}, {right, bar.max.y}});
  // Both texts are centred as one block, with the reason directly under the status.
  const float status_top = bar.center().y - height / 2.0F;
  paint_galley(painter, {left, status_top}, galley, kInk);
  if (!reason) return;
  const float reason_top = status_top + galley->rect.height();
  const Rect reason_rect{{left, reason_top},
                         {left + reason->rect.width(), reason_top + reason->rect.height()}};
  paint_galley(painter, reason_rect.min, reason, kCrimson);
  menu::describe_menu_widget(frame.ui, ui::widget_id_from_key(kRoundsStartReasonKey), reason_rect, 0, *below,
                             true);
}

// The leave confirmation on a raised focus layer over the whole screen.
void leave_confirmation(MenuFrame& frame, const ResultsMenuState& results,
                        std::vector<RoundsAction>& actions) {
  const float u = frame.unit;
  // The layer object lives until the function returns, so it has to be declared before the two
  // buttons for them to belong to it.
  const menu::MenuFocusLayer layer(frame.focus);
  // The opening time was stored when OpenLeaveConfirmation was applied and goes to the modal frame
  // along with the contrast setting.
  const Rect content =
      menu::menu_modal_frame(frame, ui::screen_rect(frame.ui.context()), 30.0F * u, 12.0F * u,
                             kLeaveGameTitle, results.leave_confirmation_at, frame.motion.high_contrast);
  const ui::Painter& painter = frame.ui.painter();
  const auto body = body_galley(kLeaveGameBody, 0.95F * u, kBrown, content.width());
  paint_galley(painter,
               {content.center().x - body->rect.width() / 2.0F,
                content.min.y + (1.6F * u - body->rect.height()) / 2.0F},
               body, kBrown);
  // The two buttons share the width with a gap of 0.8 u: a content width of 28 u gives 13.6 u
  // each.
  const float button_width = (content.width() - 0.8F * u) / 2.0F;
  const float top = content.max.y - 3.0F * u;
  const ui::WidgetId stay_id = ui::widget_id_from_key(kRoundsStayKey);
  // Stay is registered first, ahead of the button that abandons the game.
  menu::register_focus_order(frame.focus, stay_id);
  if (menu::menu_button(frame, stay_id,
                        Rect{{content.min.x, top}, {content.min.x + button_width, content.max.y}}, "Stay",
                        menu::MenuButtonStyle::Outline, true)
          .activated) {
    actions.push_back(RoundsAction::Stay);
  }
  if (menu::menu_button(frame, ui::widget_id_from_key(kRoundsConfirmLeaveKey),
                        Rect{{content.max.x - button_width, top}, content.max}, "Leave",
                        menu::MenuButtonStyle::Text, true)
          .activated) {
    actions.push_back(RoundsAction::Leave);
  }
}

}  // namespace

// Extends the victories text with one suffix at most. A decided series gets the new series text;
// an open one gets the count, such as "1 round played" or "3 rounds played"; before the first
// round nothing is added.
std::string network_rounds_headline(const menu_results_report::SeriesSummary& series) {
  std::string headline = menu_results_report::series_victories_text(series);
  if (series.winner) {
    headline += kNewSeriesText;
  } else if (series.rounds_played > 0) {
    headline += fmt::format(" \u00B7 {} {} played", series.rounds_played,
                            series.rounds_played == 1 ? "round" : "rounds");
  }
  return headline;
}

// Sorts indices instead of rows, because the rank comparison takes positions in `rows` and needs
// the rows to stay put while it runs. The stable sort keeps teams of equal rank in their incoming
// order.
std::vector<multiplayer::RosterRow> sorted_rounds_roster(std::vector<multiplayer::RosterRow> rows) {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    return multiplayer_between_round::between_round_rank_order(rows, true, a, b);
  });
  std::vector<multiplayer::RosterRow> sorted;
  sorted.reserve(rows.size());
  // The order holds each index exactly once, so no row is read after it has been moved from.
  for (const std::size_t index : order) sorted.push_back(std::move(rows[index]));
  return sorted;
}

// Runs the whole panel for one frame. With no facts to show it returns before drawing, and leaves
// the prompts and the Back action untouched.
void network_rounds_page(ResultsDesktop& desktop, ResultsMenuState& results, menu::MenuState& menu,
                         MenuFrame& frame, const Rect& page) {
  const NetworkRoundsFacts* facts = desktop.network_rounds();
  if (facts == nullptr) return;
  const float u = frame.unit;
  const float W = page.width();
  const Rect bar{{page.min.x, page.max.y - 4.6F * u}, page.max};
  menu::paint_paper_card(frame.ui.painter(), bar, 1.0F * u, kBarSeed,
                         menu_results_report::report_card_look(frame));
  // Victories take 42 percent of the width left after the 0.9 u gap and chat takes the rest: a
  // page 100.9 u wide gives 42 u and 58 u. Both panels end 5.5 u above the page's bottom, which is
  // the same 0.9 u gap above the bar of 4.6 u.
  const Rect victories{page.min, {page.min.x + 0.42F * (W - 0.9F * u), page.max.y - 5.5F * u}};
  const Rect chat{{victories.max.x + 0.9F * u, page.min.y}, {page.max.x, page.max.y - 5.5F * u}};

  std::vector<RoundsAction> actions;
  paint_victories(frame, *facts, menu::menu_panel(frame, victories, "Round victories", kVictoriesSeed));
  chat_panel(frame, desktop, *facts, menu::menu_panel(frame, chat, "Chat", kChatSeed), actions);
  bottom_bar(frame, *facts, bar, actions);
  // Drawn last so that it lies over the panels. Actions are applied at the end of the frame, so a
  // confirmation requested now first appears in the next frame.
  if (results.leave_confirmation_open) leave_confirmation(frame, results, actions);

  // Back is left alone while another modal is open. Otherwise it is cleared here, so that later
  // code in the frame does not act on it a second time. With the confirmation open it means Stay,
  // matching the prompt below.
  if (frame.focus.actions.back && menu.modal == menu::kNoModal) {
    frame.focus.actions.back = false;
    if (results.leave_confirmation_open) {
      actions.push_back(RoundsAction::Stay);
    } else {
      actions.push_back(facts->lobby.locked ? RoundsAction::Leave : RoundsAction::OpenLeaveConfirmation);
    }
  }
  // Set before the actions are applied, so the prompts describe the state that was drawn in this
  // frame.
  menu.page_prompts = std::vector<menu::MenuPromptEntry>{
      {menu::MenuAction::Confirm, "Select"},
      {menu::MenuAction::Back, results.leave_confirmation_open ? "Stay" : "Leave"}};
  // Kept as the last step because actions such as Leave change the desktop's state, and the facts
  // pointer is not used after this call.
  apply_rounds_actions(desktop, results, frame, actions);
}

// Carries out the actions in the order they were added, so two controls used in one frame both
// take effect. An empty list does nothing.
void apply_rounds_actions(ResultsDesktop& desktop, ResultsMenuState& results, MenuFrame& frame,
                          std::span<const RoundsAction> actions) {
  for (const RoundsAction action : actions) {
    switch (action) {
      case RoundsAction::SetReadyOff:
      case RoundsAction::SetReadyOn:
        // Both ready actions share this command; the comparison yields true for on and false for
        // off.
        desktop.send_lobby_command({.ready = action == RoundsAction::SetReadyOn});
        break;
      case RoundsAction::SendChat:
        // A message of nothing but white space is not sent. The trimmed text serves only for this
        // test, and the command carries a flag rather than the text.
        if (!base::trim_unicode_white_space(desktop.network_chat_text()).empty())
          desktop.send_lobby_command({.send_chat = true});
        break;
      case RoundsAction::Go:
        frame.cues.push_back(menu::kCueBattleStarted);
        desktop.send_lobby_command({.start = true});
        break;
      case RoundsAction::Apply:
        // A returned text means the host's changes were refused, and it is set as the network
        // status. An empty result needs no further step here.
        if (std::optional<std::string> refused = desktop.apply_room_host_actions())
          desktop.set_network_status(std::move(*refused));
        break;
      case RoundsAction::SaveReplay:
        desktop.save_shared_replay();
        break;
      case RoundsAction::OpenLeaveConfirmation:
        frame.cues.push_back(menu::kCueModalOpened);
        results.leave_confirmation_open = true;
        // The frame's time is kept so that the modal frame gets the same opening moment on each
        // later draw.
        results.leave_confirmation_at = frame.motion.time;
        break;
      case RoundsAction::Stay:
        frame.cues.push_back(menu::kCueBack);
        results.leave_confirmation_open = false;
        break;
      case RoundsAction::Leave:
        frame.cues.push_back(menu::kCueBack);
        // Leave also arrives without a confirmation when the lobby is locked. Clearing the flag in
        // either case keeps the question from being open when the panel is next shown.
        results.leave_confirmation_open = false;
        desktop.cancel_online_attempt();
        break;
    }
  }
}

}  // namespace zk::menu_results
