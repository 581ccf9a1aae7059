// The online game lobby page: its header, the layout of its six panels, the players and spectators
// panels with their member rows, and the team slots with the player's own teams.
#include "zk/menu_online/online_lobby_page.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_panels.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu_online {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

// Paints the lobby page for one frame and collects the player's choices as OnlineAction values.
// online_lobby_page lays out the title, two rows of three panels and a bar strip, fills the
// players, spectators and teams panels, and returns the rects so that its caller can fill the
// others. The view is read only: a press appends to `actions`, and the new state shows once the
// caller passes a changed view. member_holds_slot decides whether a member belongs to the players
// or the spectators. LobbyPageFields carries the team picker's cursor from one frame to the next.
constexpr Color32 kDarkBrown = Color32::rgba(58, 26, 8, 255);
constexpr Color32 kBrown = Color32::rgba(107, 58, 18, 255);
constexpr Color32 kDarkRed = Color32::rgba(138, 13, 34, 255);
constexpr Color32 kRed = Color32::rgba(208, 33, 60, 255);
constexpr Color32 kDivider = Color32::rgba(183, 141, 72, 89);
// About 65 percent opacity, which makes open slots fainter than taken ones.
constexpr std::uint8_t kOpenSlotAlpha = 166;
// The same id that build_lobby_page_view looks up for the host's name. The row with this id gets
// the host mark and no Dismiss button.
constexpr std::uint32_t kHostMember = 1;

[[nodiscard]] Color32 with_alpha(Color32 colour, std::uint8_t alpha) {
  return Color32::rgba(colour.r(), colour.g(), colour.b(), alpha);
}

[[nodiscard]] menu::MenuStyleWord plain(Color32 colour) {
  return menu::menu_style(colour, menu::kMenuPlainStyle);
}
[[nodiscard]] menu::MenuStyleWord body(Color32 colour) {
  return menu::menu_style(colour, menu::kMenuBodyStyle);
}

// The kind is tested along with the holder, so an open or computer slot never matches, whatever
// number its holder field carries.
[[nodiscard]] bool slot_of(const LobbySlotView& slot, std::uint32_t member) {
  return slot.kind == kMemberSlot && slot.holder == member;
}

[[nodiscard]] bool contains(const std::vector<std::size_t>& list, std::size_t value) {
  return std::ranges::find(list, value) != list.end();
}

// Splits `width` into parts of the given proportions with `gap` between them.
template <std::size_t N>
[[nodiscard]] std::array<Rect, N> split_row(float left, float top, float width, float height, float gap,
                                            const std::array<float, N>& weights) {
  float total = 0.0F;
  for (const float weight : weights) total += weight;
  // With width 100, gap 5 and weights 1, 1.8 and 1, the two gaps leave 90 and the share is 90 /
  // 3.8, about 23.7, giving parts of about 23.7, 42.6 and 23.7. The clamp prevents negative widths
  // when the gaps alone exceed the width. The weights must not add up to zero.
  const float share = std::max(width - gap * static_cast<float>(N - 1), 0.0F) / total;
  std::array<Rect, N> rects{};
  float x = left;
  for (std::size_t i = 0; i < N; ++i) {
    rects[i] = Rect{{x, top}, {x + weights[i] * share, top + height}};
    x += weights[i] * share + gap;
  }
  return rects;
}

// One member: flag, name with its marks, and the host's Dismiss.
void lobby_member_row(menu::MenuFrame& frame, const Rect& row, const LobbyPageView& view,
                      const LobbyMemberView& member, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const float middle = row.center().y;
  menu::paint_nation_flag(frame,
                          Rect{{row.min.x, middle - 0.55F * u}, {row.min.x + 1.35F * u, middle + 0.55F * u}},
                          member.nation);
  std::string name = member.name;
  if (member.member_id == kHostMember) name += " (host)";
  if (member.member_id == view.own_member_id) name += " \u00B7 you";
  if (member.ready) name += " \u00B7 Ready";
  float name_right = row.max.x;
  if (view.is_host && member.member_id != kHostMember) {
    const Rect dismiss{{row.max.x - 5.0F * u, row.min.y + 0.1F * u}, {row.max.x, row.max.y - 0.1F * u}};
    // The widget id comes from the member id and not the row's position, so it stays with the same
    // person when others join or leave.
    const menu::MenuItemResponse response = menu::menu_button(
        frame, ui::widget_id_from_key_pair(kLobbyDismissKey, std::to_string(member.member_id)), dismiss,
        "Dismiss", menu::MenuButtonStyle::Outline, !view.locked);
    if (response.activated) actions.emplace_back(DismissMember{member.member_id});
    // The name gives up the button's width plus a small gap, so the fitting below keeps the two
    // apart.
    name_right = dismiss.min.x - 0.3F * u;
  }
  const float left = row.min.x + 1.8F * u;
  // Measures in the same style the name is painted in; another style would give a width that
  // doesn't match the painted text.
  const float size = menu::shrink_to_fit(0.85F * u, name_right - left, [&](float s) {
    return menu::measure_menu_text(painter, name, s, plain(kDarkBrown)).x;
  });
  // Measured again at the final size, since the height needed for centring changes when the name
  // was shrunk.
  const Vec2 measured = menu::measure_menu_text(painter, name, size, plain(kDarkBrown));
  (void)menu::paint_menu_text(painter, left, middle - measured.y / 2.0F, name, size, plain(kDarkBrown));
}

void players_panel(menu::MenuFrame& frame, const Rect& content, const LobbyPageView& view,
                   std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  float y = content.min.y;
  bool drawn = false;
  for (const LobbyMemberView& member : view.members) {
    // Members without a slot are left to spectators_panel, which makes the opposite test.
    if (!member_holds_slot(view, member.member_id)) continue;
    if (y + 1.6F * u > content.max.y) break;
    lobby_member_row(frame, Rect{{content.min.x, y}, {content.max.x, y + 1.6F * u}}, view, member, actions);
    y += 1.6F * u;
    // A member may hold several slots, and each one's team is listed under the name.
    for (const LobbySlotView& slot : view.slots) {
      if (!slot_of(slot, member.member_id)) continue;
      (void)menu::paint_menu_text(painter, content.min.x + 1.8F * u, y, slot.team_name, 0.78F * u,
                                  body(kBrown));
      y += 1.15F * u;
    }
    y += 0.2F * u;
    ui::painter_rect_filled(painter, Rect{{content.min.x, y}, {content.max.x, y + 1.0F}}, kDivider);
    y += 0.3F * u;
    drawn = true;
  }
  // Computer teams share one heading after the members, since they have no member row to stand
  // under.
  const bool computer =
      std::ranges::any_of(view.slots, [](const LobbySlotView& s) { return s.kind == kComputerSlot; });
  if (computer && y + 1.6F * u <= content.max.y) {
    (void)menu::paint_menu_text(painter, content.min.x, y, "Computer", 0.85F * u, plain(kDarkBrown));
    y += 1.3F * u;
    for (const LobbySlotView& slot : view.slots) {
      if (slot.kind != kComputerSlot) continue;
      (void)menu::paint_menu_text(painter, content.min.x + 1.8F * u, y, slot.team_name, 0.78F * u,
                                  body(kBrown));
      y += 1.15F * u;
    }
    drawn = true;
  }
  // With no slots at all the host's teams are still awaited; with slots that nobody holds, the
  // player is told to choose one.
  if (!drawn) {
    const std::string_view text =
        view.slots.empty() ? "Waiting for the host's teams." : "Choose a team below to play.";
    (void)menu::paint_menu_body_text(painter, content.min.x, content.min.y, content.width(), text, 0.8F * u,
                                     kBrown);
  }
}

void spectators_panel(menu::MenuFrame& frame, const Rect& content, const LobbyPageView& view,
                      std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  // Joined members need 2.6 units at the bottom for the Spectate button: 2.2 for its height and
  // 0.4 as a gap. The host has no such button and uses the full height.
  const float bottom = view.is_host ? content.max.y : content.max.y - 2.6F * u;
  float y = content.min.y;
  bool any = false;
  for (const LobbyMemberView& member : view.members) {
    if (member_holds_slot(view, member.member_id)) continue;
    // Set before the room check, so a panel too small for its first row doesn't claim that there
    // are no spectators.
    any = true;
    if (y + 1.6F * u > bottom) break;
    lobby_member_row(frame, Rect{{content.min.x, y}, {content.max.x, y + 1.6F * u}}, view, member, actions);
    y += 1.8F * u;
  }
  if (!any) {
    (void)menu::paint_menu_body_text(frame.ui.painter(), content.min.x, content.min.y, content.width(),
                                     "No spectators", 0.8F * u, kBrown);
  }
  if (view.is_host) return;
  const bool holds = member_holds_slot(view, view.own_member_id);
  // Spectating means giving something up, so it needs a held slot or an offered team.
  const bool enabled = !view.locked && (holds || !view.offered_teams.empty());
  const Rect button{{content.min.x, content.max.y - 2.2F * u}, {content.max.x, content.max.y}};
  const menu::MenuItemResponse response =
      menu::menu_button(frame, ui::widget_id_from_key(kLobbySpectateKey), button, "Spectate",
                        menu::MenuButtonStyle::Outline, enabled);
  // While the lobby is locked the button is off for another reason, and the already-watching
  // notice would mislead.
  if (!view.locked) refuse_chosen(frame, response, kAlreadyWatchingNotice);
  if (response.activated) actions.emplace_back(Spectate{});
}

void own_team_controls(menu::MenuFrame& frame, LobbyPageFields& fields, const Rect& area,
                       const LobbyPageView& view, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  if (view.is_host) {
    (void)menu::paint_menu_body_text(frame.ui.painter(), area.min.x, area.min.y + 0.4F * u, area.width(),
                                     "Your teams come from your Play setup. Choose one to play it.",
                                     0.72F * u, kBrown);
    return;
  }
  const std::size_t count = view.own_team_names.size();
  // The list may have shrunk since the last frame, so the cursor is pulled back before it is used
  // as an index. An empty list is skipped because count - 1 would wrap.
  if (count > 0) fields.own_team_cursor = std::min(fields.own_team_cursor, count - 1);
  const std::size_t cursor = fields.own_team_cursor;
  std::string value = "No teams";
  if (count > 0) {
    value = view.own_team_names[cursor];
    // A team that is both in game and offered is shown as in game.
    if (contains(view.in_game_teams, cursor)) {
      value += " \u00B7 in game";
    } else if (contains(view.offered_teams, cursor)) {
      value += " \u00B7 offered";
    }
  }
  // For a member the area is 5.2 units high, so this lies 0.2 below its top. With u = 10 the
  // stepper runs from 2 to 26 and the Remove button from 30 to 52, which is the area's end.
  const float row_top = area.max.y - 5.2F * u + 0.2F * u;
  const float add_width = std::min(9.0F * u, area.width() * 0.4F);
  const Rect stepper{{area.min.x, row_top}, {area.max.x - add_width - 0.4F * u, row_top + 2.4F * u}};
  const std::int32_t step =
      menu::menu_stepper(frame, ui::widget_id_from_key(kLobbyTeamPickKey), stepper, "Your team", value);
  if (step != 0 && count > 0) {
    const auto n = static_cast<std::int64_t>(count);
    // Wraps both ways. With three teams, stepping back from 0 gives (-1 % 3 + 3) % 3 = 2, and
    // stepping on from 2 gives 0. The signed type and the added n matter because C++ keeps the
    // dividend's sign in %.
    fields.own_team_cursor =
        static_cast<std::size_t>(((static_cast<std::int64_t>(cursor) + step) % n + n) % n);
  }
  // Until the number of teams per player is known, one is assumed.
  const std::size_t limit = view.teams_per_player.value_or(1);
  // Uses the local `cursor` read before the stepper moved, so Add acts on the team whose name was
  // shown this frame.
  const bool offered = count > 0 && contains(view.offered_teams, cursor);
  const bool add_enabled = count > 0 && !view.locked && !offered && view.offered_teams.size() < limit;
  const Rect add{{stepper.max.x + 0.4F * u, row_top}, {area.max.x, row_top + 2.4F * u}};
  const menu::MenuItemResponse added =
      menu::menu_button(frame, ui::widget_id_from_key(kLobbyTeamAddKey), add, "Add my team",
                        menu::MenuButtonStyle::Compact, add_enabled);
  if (!view.locked) {
    // The reasons follow the conditions of add_enabled. With the lock ruled out, a filled list and
    // a team not yet offered, only the limit can have disabled the button.
    refuse_chosen(frame, added,
                  count == 0 ? kEmptyLibraryNotice
                  : offered  ? kAlreadyOfferedNotice
                             : kTeamLimitNotice);
  }
  if (added.activated) {
    // OfferTeams carries the complete list, not just the addition: offered teams 0 and 2 with the
    // cursor on 1 send 0, 2, 1.
    std::vector<std::size_t> teams = view.offered_teams;
    teams.push_back(cursor);
    actions.emplace_back(OfferTeams{std::move(teams)});
  }
  const bool holds = member_holds_slot(view, view.own_member_id);
  const Rect remove{{area.min.x, row_top + 2.8F * u}, {area.max.x, row_top + 5.0F * u}};
  const menu::MenuItemResponse removed = menu::menu_button(
      frame, ui::widget_id_from_key(kLobbyTeamRemoveKey), remove, "Remove my team",
      menu::MenuButtonStyle::Outline, !view.locked && (holds || !view.offered_teams.empty()));
  // Each press takes back one thing. Offered teams go first, the last in the list before the
  // others; only when none is offered is the first slot held by this player given up.
  if (removed.activated) {
    if (!view.offered_teams.empty()) {
      std::vector<std::size_t> teams = view.offered_teams;
      teams.pop_back();
      actions.emplace_back(OfferTeams{std::move(teams)});
    } else {
      for (std::size_t i = 0; i < view.slots.size(); ++i) {
        if (!slot_of(view.slots[i], view.own_member_id)) continue;
        actions.emplace_back(GiveUpSlot{i});
        break;
      }
    }
  }
}

void teams_panel(menu::MenuFrame& frame, LobbyPageFields& fields, const Rect& content,
                 const LobbyPageView& view, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // Must agree with own_team_controls, which gets this strip: one sentence for the host, or two
  // rows of controls that need 5.2 units for a member.
  const float reserved = view.is_host ? 2.4F * u : 5.2F * u;
  const float rows_bottom = content.max.y - reserved;
  if (view.slots.empty()) {
    (void)menu::paint_menu_body_text(painter, content.min.x, content.min.y, content.width(),
                                     "The host's teams appear here.", 0.8F * u, kBrown);
  }
  float y = content.min.y;
  const ui::WidgetId slot_key = ui::widget_id_from_key(kLobbySlotKey);
  for (std::size_t i = 0; i < view.slots.size(); ++i) {
    // Only whole rows are drawn, so the slots never run into the controls below.
    if (y + 2.3F * u > rows_bottom) break;
    const LobbySlotView& slot = view.slots[i];
    const Rect row{{content.min.x, y}, {content.max.x, y + 2.3F * u}};
    const bool open = slot.kind == kOpenSlot;
    const bool own = slot_of(slot, view.own_member_id);
    const ui::WidgetId id = ui::widget_id_with_index(slot_key, i);
    // Only open slots and the player's own can be chosen, and none while the lobby is locked.
    const menu::MenuItemResponse response =
        menu::menu_focus_item(frame, id, row, menu::MenuItemKind::Plain, !view.locked && (open || own));
    const std::string caption = lobby_slot_caption(view, slot);
    const std::uint8_t alpha = open ? kOpenSlotAlpha : 255;
    // Joins number, team and caption into one accessible label, because they are painted as three
    // separate texts. The number shown counts from 1, while the actions below carry the index from
    // 0.
    const std::string label = fmt::format("{} {}: {}", i + 1, slot.team_name, caption);
    menu::describe_menu_widget(frame.ui, id, row, ui::kKindButton, label, response.enabled);
    (void)menu::paint_menu_text(painter, row.min.x + 0.3F * u, row.min.y + 0.5F * u, std::to_string(i + 1), u,
                                plain(with_alpha(kDarkRed, alpha)));
    (void)menu::paint_menu_text(painter, row.min.x + 1.8F * u, row.min.y + 0.2F * u, slot.team_name,
                                0.82F * u, plain(with_alpha(kDarkBrown, alpha)));
    (void)menu::paint_menu_text(painter, row.min.x + 1.8F * u, row.min.y + 1.25F * u, caption, 0.68F * u,
                                body(with_alpha(kBrown, alpha)));
    if (response.focused) {
      menu::stroke_closed_path(painter, menu::rounded_rect_points(row, 0.4F * u), 2.0F, kRed);
    }
    if (response.activated) {
      if (open) {
        actions.emplace_back(ClaimSlot{i});
      } else if (own) {
        actions.emplace_back(GiveUpSlot{i});
      }
    }
    y += 2.3F * u;
  }
  // Drawn even when there are no slots, so a member can offer teams before any appear.
  own_team_controls(frame, fields, Rect{{content.min.x, rows_bottom}, content.max}, view, actions);
}

}  // namespace

void refuse_chosen(menu::MenuFrame& frame, const menu::MenuItemResponse& response,
                   const OnlineNotice& notice) {
  // Explains a refusal only for a disabled item that has the focus; an enabled one acts through
  // its own activation.
  if (response.enabled || !response.focused) return;
  const bool clicked = response.pointer_fraction.has_value();
  // A disabled item reports no activation here, so the choice is read from the pointer position or
  // the confirm action. Without either, mere focus would raise the notice in every frame.
  if (!clicked && !frame.focus.actions.confirm) return;
  if (clicked) frame.cues.push_back(menu::kCueRefused);
  menu::show_menu_notice(frame.motion, frame.notice, std::string(notice.title), std::string(notice.message));
}

std::string lobby_page_title(const LobbyPageView& view) {
  if (!view.is_host) return "Game lobby";
  return view.unlisted ? "Host private game" : "Host game";
}

std::string lobby_page_subtitle(const LobbyPageView& view) {
  std::string subtitle;
  if (view.local_network) {
    subtitle = "Local network";
  } else if (view.is_host) {
    subtitle = view.via_relay ? "Internet \u00B7 Noray" : "Internet \u00B7 Direct";
  } else {
    subtitle = "Internet";
  }
  if (view.is_host && view.unlisted) subtitle += " \u00B7 Unlisted";
  return subtitle;
}

std::string lobby_slot_caption(const LobbyPageView& view, const LobbySlotView& slot) {
  if (slot.kind == kComputerSlot) return "Computer";
  if (slot.kind == kMemberSlot) {
    // The player's own slot shows what choosing it does in place of the name.
    if (slot.holder == view.own_member_id) return "You \u00B7 choose to give up";
    const auto member = std::ranges::find(view.members, slot.holder, &LobbyMemberView::member_id);
    // A holder may be missing from the view's capped member list; holder 7 then reads "Player 7".
    return member != view.members.end() ? member->name : fmt::format("Player {}", slot.holder);
  }
  return "Open \u00B7 choose to play";
}

bool member_holds_slot(const LobbyPageView& view, std::uint32_t member_id) {
  return std::ranges::any_of(view.slots, [&](const LobbySlotView& slot) { return slot_of(slot, member_id); });
}

LobbyPanels online_lobby_page(menu::MenuFrame& frame, LobbyPageFields& fields, const LobbyPageView& view,
                              const Rect& page, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const std::string title = lobby_page_title(view);
  const Vec2 title_size =
      menu::paint_menu_text(painter, page.min.x, page.min.y, title, 1.8F * u, plain(kDarkBrown));
  (void)menu::paint_menu_text(painter, page.min.x + title_size.x + 0.8F * u, page.min.y + 0.8F * u,
                              lobby_page_subtitle(view), 0.8F * u, body(kBrown));

  const float gap = 0.65F * u;
  const float top = page.min.y + title_size.y + 0.5F * u;
  const float bar_top = page.max.y - 3.2F * u;
  // The height left for both panel rows once the bar and the gap between the rows are taken out,
  // never below zero on a small page.
  const float rows = std::max(bar_top - top - gap, 0.0F);
  // The rows share the height as 0.9 to 1.15, which add up to 2.05: a height of 205 gives 90 and
  // 115. The lower row takes the remainder, so with enough height it ends exactly at bar_top.
  const float top_height = rows * 0.9F / 2.05F;
  const std::array<Rect, 3> upper =
      split_row<3>(page.min.x, top, page.width(), top_height, gap, {1.0F, 1.8F, 1.0F});
  const std::array<Rect, 3> lower = split_row<3>(page.min.x, top + top_height + gap, page.width(),
                                                 rows - top_height, gap, {1.0F, 1.15F, 1.65F});
  LobbyPanels panels;
  panels.players = menu::menu_panel(frame, upper[0], "Players & Teams", 11);
  panels.chat = menu::menu_panel(frame, upper[1], "Chat", 12);
  panels.spectators = menu::menu_panel(frame, upper[2], "Having a Look", 13);
  panels.teams = menu::menu_panel(frame, lower[0], "Teams", 14);
  panels.landscape = menu::menu_panel(frame, lower[1], "Landscape", 15);
  panels.settings = menu::menu_panel(frame, lower[2], "Game settings", 16);
  panels.bar = Rect{{page.min.x, bar_top}, page.max};
  // The panels append to the same list, so actions from one frame stand in this order: players,
  // spectators, teams.
  players_panel(frame, panels.players, view, actions);
  spectators_panel(frame, panels.spectators, view, actions);
  teams_panel(frame, fields, panels.teams, view, actions);
  return panels;
}

}  // namespace zk::menu_online
