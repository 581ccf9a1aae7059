// The game lobby page. Member names, team names and chat lines come from peers as the lobby traffic
// cleaned them; each is drawn clipped to its row or well.
#include "zk/multiplayer_lobby/game_lobby_page.h"

#include <algorithm>
#include <array>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zk/base/decimal_seed.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/hints/accessible_text.h"
#include "zk/joiner_view/host_setup_panels.h"
#include "zk/multiplayer/host_setup_view.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/lobby_setup_share.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer_lobby/lobby_page_actions.h"
#include "zk/multiplayer_lobby/lobby_state.h"
#include "zk/multiplayer_lobby/lobby_tabs.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/lobby_leave.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::multiplayer_lobby {

namespace {

using dialog_geometry::DialogUnitsRect;
using multiplayer::MultiplayerState;
using multiplayer_pages::MultiplayerListRow;
using multiplayer_pages::RowDecoration;

// The host's member id. It adds "(host)" to the label in the players list and keeps both Dismiss
// buttons off while the host's own row is chosen, so the host cannot ask to dismiss itself.
constexpr std::uint32_t kHostMember = 1;

// These places are in dialog units and go to the geometry code together with a control number. The
// tab size below is in points and is used directly, so the two must not be mixed in one
// calculation.
constexpr DialogUnitsRect kHostTabsRect{7, 133, 407, 74};
constexpr DialogUnitsRect kJoinerTabsRect{5, 132, 406, 74};
constexpr DialogUnitsRect kDoorRect{362, 150, 47, 55};
constexpr DialogUnitsRect kHostTeamsRect{11, 149, 295, 55};
constexpr DialogUnitsRect kJoinerTeamsRect{62, 148, 345, 55};
constexpr DialogUnitsRect kGoRect{310, 150, 47, 55};
constexpr DialogUnitsRect kEyesRect{10, 148, 50, 55};
constexpr ui::Vec2 kTabSize{90.0F, 20.0F};

constexpr std::uint16_t kGoBitmap = 233;
constexpr std::uint16_t kGoFocusedBitmap = 234;
constexpr std::uint16_t kEyesBitmap = 258;
constexpr std::uint16_t kEyesPressedBitmap = 256;
constexpr std::uint16_t kEyesFocusedBitmap = 257;

constexpr std::uint16_t kTeamsString = 45;
constexpr std::uint16_t kChatEntryString = 248;

// One tab of the row: the caption, the distance from the row's left edge in horizontal dialog
// units, and the id of the frontend string used as its accessible text.
struct TabLabel {
  std::string_view label;
  std::int32_t offset_units = 0;
  std::uint16_t string = 0;
};
// The position in these arrays is the tab number that goes into the record, so the order must
// match the tab constants in the header: index 1 is Settings for the host but Your Teams for a
// member, and a member's index 5 is Network. Moving an entry would put another tab's content under
// its caption.
constexpr std::array<TabLabel, 2> kHostTabs{{{"Teams", 0, 275}, {"Settings", 62, 276}}};
constexpr std::array<TabLabel, 6> kJoinerTabs{{{"Teams", 0, 275},
                                               {"Your Teams", 62, 276},
                                               {"Options", 124, 277},
                                               {"Weapons", 186, 291},
                                               {"Landscape", 248, 292},
                                               {"Network", 310, 293}}};

// Places a rectangle given in points relative to the page. With the origin at (100, 50), the
// players frame at 10, 32 with size 160 by 152 runs from (110, 82) to (270, 234).
[[nodiscard]] ui::Rect at(ui::Vec2 origin, float x, float y, float width, float height) {
  return ui::Rect::from_min_size({origin.x + x, origin.y + y}, {width, height});
}

// Looks for an Enter press among this frame's events and leaves the events as they are. Several
// presses in one frame count as one. It does not know who has the focus, so the caller must check
// that itself.
[[nodiscard]] bool enter_pressed(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    for (const ui::InputEvent& event : input.events)
      if (event.kind == ui::EventKind::Key && event.pressed && event.key == ui::Key::Enter) return true;
    return false;
  });
}

// Nothing without the string tables, so each caller either brings its own text or leaves the
// accessible text out.
[[nodiscard]] std::optional<std::string> frontend_string(const LobbyPageDesk& desk, std::uint16_t id) {
  if (desk.strings == nullptr) return std::nullopt;
  return hints::original_string(*desk.strings, id);
}

// Takes an optional cue so that a list's result can be passed on unchecked. The test of the
// callback is needed because calling an empty std::function throws.
void sound(const LobbyPageDesk& desk, std::optional<std::uint8_t> cue) {
  if (cue && desk.request_sound) desk.request_sound(*cue);
}

// Counts the team slots a member occupies. Kind and owner must both match, so a free or computer
// slot is not counted whatever its owner field holds. With member slots owned by 2, 3 and 2, the
// count for member 2 is 2, and for a member without a team it is 0.
[[nodiscard]] std::size_t held_slot_count(const LobbyPageState& view, std::uint32_t member) {
  return static_cast<std::size_t>(std::ranges::count_if(view.team_slots, [&](const net::TeamSlot& slot) {
    return slot.kind == net::kMemberSlot && slot.owner.value == member;
  }));
}

// Points into the view's member vector, so the result is good only as long as the view is. It is
// null when the id is not in this frame's copy, which the callers rely on to notice a chosen
// member or a slot owner who is no longer listed.
[[nodiscard]] const LobbyMemberEntry* find_entry(const LobbyPageState& view, std::uint32_t member) {
  const auto found = std::ranges::find(view.members, member, &LobbyMemberEntry::member_id);
  return found == view.members.end() ? nullptr : &*found;
}

// Falls back to a number counted from 1 when there are fewer names than slots: with two names,
// slot 2 reads "Team 3".
[[nodiscard]] std::string team_name(const LobbyPageState& view, std::size_t slot) {
  if (slot < view.team_names.size()) return view.team_names[slot];
  return fmt::format("Team {}", slot + 1);
}

// The frame's requests to the lobby, collected from every part and handed over once at the end.
using Requests = network_host::LobbyActions;

// The players with their teams, then the computer teams; a row chosen selects its player.
void players_box(const LobbyPageDesk& desk, ui::Ui& ui, ui::Vec2 origin, const LobbyPageState& view,
                 Requests& requests, LobbyPageChanges& changes) {
  const MultiplayerState& state = desk.state;
  const ui::FontId font = frontend_controls::style_font(ui);
  frontend_controls::original_group_frame(ui, at(origin, 10.0F, 32.0F, 160.0F, 152.0F), "Players & Teams",
                                          font);
  // The row vectors grow in step, one entry each per row, because the list pairs decorations with
  // rows and the chosen index is looked up in the members. A host holding slots 0 and 2 gives
  // three rows: its own with member 1, then two team rows with no member.
  std::vector<MultiplayerListRow> rows;
  std::vector<RowDecoration> decorations;
  // The member of each player row; none for a team or computer row.
  std::vector<std::optional<std::uint32_t>> row_members;
  // Read once, before the list is drawn. A row chosen in this frame reaches the record only when
  // the page settles afterwards, so the highlight here and the Dismiss button below still work
  // with the earlier choice.
  const std::optional<std::uint32_t> selected =
      state.selected_member ? std::optional(state.selected_member->value) : std::nullopt;
  for (const LobbyMemberEntry& member : view.members) {
    // Members without a team are left to the watchers list, which applies the opposite test to the
    // same view. Each member therefore appears in exactly one of the two lists.
    const std::size_t held = held_slot_count(view, member.member_id);
    if (held == 0) continue;
    std::string label = member.name;
    if (member.member_id == kHostMember) label += " (host)";
    if (member.ready) label += " \u2014 ready";
    rows.push_back({std::move(label), selected == member.member_id, true});
    decorations.push_back(
        {multiplayer_pages::kLobbyMember, held, multiplayer_pages::kHighlightedWhenSelected, member.nation});
    row_members.emplace_back(member.member_id);
    // A member's teams follow directly below its name in slot order. The slots are scanned again
    // for each member because a member's teams need not be neighbours.
    for (std::size_t slot = 0; slot < view.team_slots.size(); ++slot) {
      const net::TeamSlot& team = view.team_slots[slot];
      if (team.kind != net::kMemberSlot || team.owner.value != member.member_id) continue;
      rows.push_back({fmt::format("    {}", team_name(view, slot)), false, true});
      decorations.push_back({multiplayer_pages::kTeamRow, 0, multiplayer_pages::kNotHighlighted, 0});
      row_members.emplace_back(std::nullopt);
    }
  }
  // Computer teams have no owner to stand under and come last. Free slots get no row in this list;
  // they are offered in the team list of the Teams tab.
  for (std::size_t slot = 0; slot < view.team_slots.size(); ++slot) {
    if (view.team_slots[slot].kind != net::kSetupSlot) continue;
    rows.push_back({fmt::format("Computer: {}", team_name(view, slot)), false, true});
    decorations.push_back({multiplayer_pages::kTeamRow, 0, multiplayer_pages::kNotHighlighted, 0});
    row_members.emplace_back(std::nullopt);
  }
  const multiplayer_pages::RowListResult result = multiplayer_pages::multiplayer_row_list(
      ui, at(origin, 16.0F, 46.0F, 148.0F, 134.0F), kPlayersKey, rows, decorations, desk.icons,
      {multiplayer_pages::PressMode::DoublePress});
  sound(desk, result.activated);
  // A press on a team or computer row finds no member and leaves the current choice as it was. The
  // range check comes first because the index is used to read the vector.
  if (result.chosen && *result.chosen < row_members.size())
    if (const std::optional<std::uint32_t> member = row_members[*result.chosen])
      changes.add(ChooseLobbyMember{net::PeerId{*member}});

  const ui::Rect button = at(origin, 16.0F, 188.0F, 148.0F, 20.0F);
  if (view.is_host) {
    // The players and the watchers share one chosen member. This button wants a member who holds a
    // team and the watchers' button one who holds none, so at most one of them is enabled. The
    // chosen member must also still be in the view, and the test of the optional must stay ahead
    // of its use.
    const bool enabled = !view.starting && selected && *selected != kHostMember &&
                         find_entry(view, *selected) != nullptr && held_slot_count(view, *selected) > 0;
    const ui::Response dismiss = frontend_controls::original_push_button(
        ui, button, "multiplayer-dismiss-player", "Dismiss", enabled, false);
    // Testing enabled again also protects the dereference, since enabled implies that a member is
    // chosen.
    if (frontend_controls::is_activated(ui, dismiss) && enabled) requests.dismiss = net::PeerId{*selected};
  } else {
    // Finds the lowest slot the local player holds, so each press gives up one team. With owners
    // 3, 2, 2 and local member 2, slot 1 goes first, and slot 2 can follow once the view shows
    // slot 1 released. A local id of 0 means no id yet and must not match a slot.
    std::optional<std::size_t> first_held;
    for (std::size_t slot = 0; slot < view.team_slots.size() && !first_held; ++slot)
      if (view.team_slots[slot].kind == net::kMemberSlot &&
          view.team_slots[slot].owner.value == view.local_member && view.local_member != 0)
        first_held = slot;
    const bool enabled = !view.starting && first_held.has_value();
    const ui::Response remove = frontend_controls::original_push_button(ui, button, "multiplayer-remove-team",
                                                                        "Remove My Team", enabled, false);
    if (frontend_controls::is_activated(ui, remove) && enabled) requests.give_up_slot = first_held;
  }
}

void chat_box(const LobbyPageDesk& desk, ui::Ui& ui, ui::Vec2 origin, const LobbyPageState& view,
              Requests& requests, LobbyPageChanges& changes) {
  const MultiplayerState& state = desk.state;
  const ui::UiContext& context = ui.context();
  const ui::FontId font = frontend_controls::style_font(ui);
  frontend_controls::original_group_frame(ui, at(origin, 178.0F, 32.0F, 280.0F, 152.0F), "Chat", font);
  std::vector<multiplayer_pages::ChatLogLine> lines;
  lines.reserve(view.chat_lines.size());
  for (const net::ChatLine& line : view.chat_lines)
    lines.push_back({line.text, static_cast<std::uint8_t>(line.kind)});
  multiplayer_pages::multiplayer_chat_panel(ui, at(origin, 184.0F, 46.0F, 268.0F, 108.0F), lines);
  // The field edits the chat draft in place through the desk. This is the one thing the page
  // changes directly, without going through the collected changes.
  const ui::Response entry =
      multiplayer_pages::multiplayer_text_field(ui, at(origin, 184.0F, 158.0F, 268.0F, 20.0F), kChatEntryKey,
                                                "Message", desk.drafts.chat_draft, true, kChatCharacterLimit);
  if (std::optional<std::string> text = frontend_string(desk, kChatEntryString))
    hints::accessible_text_node(ui, entry, text);
  // An empty draft sent with Enter is the lobby's to refuse, with its sentence.
  if (ui::focused_widget(context) == entry.id && enter_pressed(context)) requests.send_chat = true;
  // Looks at the draft after the field has taken this frame's typing, so Send is enabled in the
  // same frame as the first visible character. A draft of nothing but white space counts as empty.
  // Enter and Send set the same flag, so using both in one frame still asks for one line.
  const bool typed = !base::trim_unicode_white_space(desk.drafts.chat_draft).empty();
  const ui::Response send = frontend_controls::original_push_button(
      ui, at(origin, 184.0F, 188.0F, 60.0F, 20.0F), "multiplayer-send", "Send", typed, false);
  if (frontend_controls::is_activated(ui, send) && typed) requests.send_chat = true;

  // The rest of the box is for the host with a join code. This return also guards the dereferences
  // of the code below.
  if (!view.is_host || !state.join_code) return;
  (void)frontend_controls::original_label_str(ui, at(origin, 252.0F, 191.0F, 136.0F, 14.0F),
                                              fmt::format("Join code: {}", *state.join_code));
  const ui::Response copy = frontend_controls::original_push_button(
      ui, at(origin, 392.0F, 188.0F, 60.0F, 20.0F), "multiplayer-copy-code", "Copy", true, false);
  multiplayer_pages::offer_multiplayer_hint(ui, copy, kCopyCodeHint);
  if (frontend_controls::is_activated(ui, copy)) {
    if (desk.copy_text) desk.copy_text(*state.join_code);
    changes.add(ShowStatusLine{std::string(kCodeCopiedText)});
  }
}

// The members who hold no team.
void watchers_box(const LobbyPageDesk& desk, ui::Ui& ui, ui::Vec2 origin, const LobbyPageState& view,
                  Requests& requests, LobbyPageChanges& changes) {
  const MultiplayerState& state = desk.state;
  const ui::FontId font = frontend_controls::style_font(ui);
  frontend_controls::original_group_frame(ui, at(origin, 466.0F, 32.0F, 160.0F, 152.0F), "Having a Look",
                                          font);
  const std::optional<std::uint32_t> selected =
      state.selected_member ? std::optional(state.selected_member->value) : std::nullopt;
  std::vector<MultiplayerListRow> rows;
  std::vector<RowDecoration> decorations;
  // Plain ids are enough here because every row is a member, unlike the players list with its team
  // rows.
  std::vector<std::uint32_t> row_members;
  // Lists the members the players list skipped, in the lobby's order, so the row index differs
  // from the member's place in the view and has to be translated through the ids collected here.
  for (const LobbyMemberEntry& member : view.members) {
    if (held_slot_count(view, member.member_id) > 0) continue;
    rows.push_back({member.name, selected == member.member_id, true});
    decorations.push_back(
        {multiplayer_pages::kLobbyMember, 0, multiplayer_pages::kHighlightedWhenSelected, member.nation});
    row_members.push_back(member.member_id);
  }
  // The list stays inside its box for a member too: the box is as tall as its neighbours', and the
  // room below it, where the host has Dismiss, is left empty rather than covered by the list.
  const multiplayer_pages::RowListResult result = multiplayer_pages::multiplayer_row_list(
      ui, at(origin, 472.0F, 46.0F, 148.0F, 134.0F), kWatchersKey, rows, decorations, desk.icons, {});
  if (result.chosen && *result.chosen < row_members.size())
    changes.add(ChooseLobbyMember{net::PeerId{row_members[*result.chosen]}});
  if (!view.is_host) return;
  // The counterpart of the players' Dismiss, for a chosen member without a team. Both buttons
  // write the same request field, which works because they are never enabled together.
  const bool enabled = !view.starting && selected && *selected != kHostMember &&
                       find_entry(view, *selected) != nullptr && held_slot_count(view, *selected) == 0;
  const ui::Response dismiss =
      frontend_controls::original_push_button(ui, at(origin, 472.0F, 188.0F, 148.0F, 20.0F),
                                              "multiplayer-dismiss-watcher", "Dismiss", enabled, false);
  if (frontend_controls::is_activated(ui, dismiss) && enabled) requests.dismiss = net::PeerId{*selected};
}

// The tab row; a member's view of the host's Setup is brought up to date first. A tab chosen is
// drawn chosen from there on in the same row.
void tab_row(const LobbyPageDesk& desk, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
             const LobbyPageState& view, LobbyPageChanges& changes) {
  const MultiplayerState& state = desk.state;
  const bool host = view.is_host;
  // The refresh is handed over at once, not with the later changes, so that the tab number read
  // below comes from the record after the refresh.
  if (!host) {
    changes.add(RefreshHostSetupView{});
    changes.settle();
  }
  const std::uint32_t control = host ? kHostTabsControl : kJoinerTabsControl;
  const ui::Rect place =
      dialog_geometry::template_control_rect(geometry, control, host ? kHostTabsRect : kJoinerTabsRect);
  const std::span<const TabLabel> tabs =
      host ? std::span<const TabLabel>(kHostTabs) : std::span<const TabLabel>(kJoinerTabs);
  // A local copy, because a chosen tab reaches the record only after the whole row is drawn. Going
  // from tab 4 to tab 1, tab 4 is already drawn unchosen in this frame, while tab 1 was drawn
  // before its press was known and looks chosen from the next frame. Going from 0 to 2, tab 0
  // likewise keeps its chosen look until the next frame.
  std::uint8_t current = host ? state.host_lobby_tab : state.joiner_lobby_tab;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const float shift = static_cast<float>(dialog_geometry::dialog_units_to_points(
        tabs[i].offset_units, dialog_geometry::DialogAxis::Horizontal));
    const ui::Rect rect = ui::Rect::from_min_size({place.min.x + shift, place.min.y}, kTabSize);
    const ui::Response tab = frontend_controls::original_toggle_button_id(
        ui, rect, host ? kHostTabKey : kJoinerTabKey, tabs[i].label, std::string(tabs[i].label), true,
        current == i);
    if (std::optional<std::string> text = frontend_string(desk, tabs[i].string))
      hints::accessible_text_node(ui, tab, text);
    // All tabs register under the one control number of the row, so they take that control's place
    // in the focus order together.
    dialog_geometry::register_tab_stop(geometry, control, tab);
    if (!frontend_controls::is_activated(ui, tab)) continue;
    // The host's press is passed on even for the tab already open and makes no sound here. A
    // member's press counts only when it changes the tab, and then it sounds.
    if (host) {
      current = static_cast<std::uint8_t>(i);
      changes.add(ChooseLobbyTab{true, current});
    } else if (current != i) {
      current = static_cast<std::uint8_t>(i);
      changes.add(ChooseLobbyTab{false, current});
      sound(desk, kJoinerTabSound);
    }
  }
}

void door_button(const LobbyPageDesk& desk, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                 const LobbyPageState& view, LobbyPageChanges& changes) {
  const MultiplayerState& state = desk.state;
  // The door is read from the record because the lobby copy does not carry it. If the record holds
  // no host lobby, the pointer is null and the door is shown as closed.
  const auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  const bool open = lobby != nullptr && lobby->door_open;
  const ui::Rect rect = dialog_geometry::template_control_rect(geometry, kDoorControl, kDoorRect);
  const bool enabled = !view.starting;
  const ui::Response door = frontend_controls::original_push_button(
      ui, rect, "multiplayer-door", open ? "Close Door" : "Open Door", enabled, false);
  dialog_geometry::register_tab_stop(geometry, kDoorControl, door);
  if (!frontend_controls::is_activated(ui, door) || !enabled) return;
  sound(desk, kDoorSound);
  // Asks for the opposite of the state the caption was drawn from, as an explicit value and not as
  // a toggle, so applying the same request twice would ask for the same door.
  changes.add(SetRoomDoor{!open});
}

// The game's teams; a free row chosen takes it, a row of the player's own gives it up.
void teams_list(const LobbyPageDesk& desk, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                const LobbyPageState& view, Requests& requests) {
  const ui::Rect rect = dialog_geometry::template_control_rect(
      geometry, kTeamRowsControl, view.is_host ? kHostTeamsRect : kJoinerTeamsRect);
  const std::string hint = frontend_string(desk, kTeamsString).value_or(std::string(kTeamsHint));
  multiplayer_pages::multiplayer_hint_area(ui, rect, kTeamsKey, hint);
  const std::vector<MultiplayerListRow> rows = team_slot_rows(view);
  // The focusable widgets are noted before the list adds its own, so that the call after it can
  // tell which ones are new and register them under the team rows' control. Taking the note after
  // drawing would leave no difference to find.
  const std::vector<ui::WidgetId> before = ui::focus_candidates(ui.context());
  const multiplayer_pages::RowListResult result = multiplayer_pages::multiplayer_row_list(
      ui, rect, kTeamsKey, rows, {}, nullptr,
      {multiplayer_pages::PressMode::None, multiplayer_pages::KeyChoice::Confirms});
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), kTeamRowsControl, before);
  // Row n is slot n, so one index serves both vectors, and the range check must come before either
  // is read. The row's enabled flag also rules out computer teams, other members' teams and
  // everything once the match is starting.
  if (!result.chosen || *result.chosen >= view.team_slots.size() || !rows[*result.chosen].enabled) return;
  const net::TeamSlot& slot = view.team_slots[*result.chosen];
  if (slot.kind == net::kFreeSlot) {
    requests.pick_slot = *result.chosen;
  } else if (slot.kind == net::kMemberSlot && slot.owner.value == view.local_member) {
    // Gives up exactly the chosen slot, unlike Remove My Team, which takes the lowest one held.
    // Both write the same field, so this later write would replace an earlier one in the same
    // frame.
    requests.give_up_slot = *result.chosen;
  }
}

void go_button(const LobbyPageDesk& desk, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
               const LobbyPageState& view, Requests& requests) {
  const ui::Rect rect = dialog_geometry::template_control_rect(geometry, kGoControl, kGoRect);
  // Without a network desktop the setup counts as unchanged.
  const bool changed = desk.network != nullptr && desk.network->room_setup_changed();
  // Go waits until the start is not already under way, the host's setup has no pending change and
  // the lobby names no blocker. The same blocker goes out in the page's summary, where the action
  // bar can show the reason.
  const bool enabled = !view.starting && !changed && !view.start_blocker;
  ui::Response go;
  // Only the main bitmap decides between picture and text button. Both branches fill the same
  // response, so the tab stop and the press are handled once below.
  if (desk.bitmaps != nullptr && desk.bitmaps->contains(kGoBitmap)) {
    go = frontend_controls::original_image_button(
        ui, *desk.bitmaps, rect, rect,
        frontend_controls::image_button_bitmaps(kGoBitmap, kGoBitmap, kGoFocusedBitmap), "Go", enabled,
        false);
  } else {
    go = frontend_controls::original_push_button(ui, rect, "multiplayer-go", "Go", enabled, false);
  }
  dialog_geometry::register_tab_stop(geometry, kGoControl, go);
  if (!frontend_controls::is_activated(ui, go) || !enabled) return;
  sound(desk, kGoSound);
  requests.go = true;
}

void eyes_button(const LobbyPageDesk& desk, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                 const LobbyPageState& view, LobbyPageChanges& changes) {
  const MultiplayerState& state = desk.state;
  const ui::Rect rect = dialog_geometry::template_control_rect(geometry, kEyesControl, kEyesRect);
  // There must be something to give up: a team held in the lobby copy, or own teams offered
  // according to the record. A player whose offer has not yet led to a slot can therefore still
  // choose to watch.
  const bool enabled =
      !view.starting && ((view.local_member != 0 && held_slot_count(view, view.local_member) > 0) ||
                         !state.offered_own_teams.empty());
  ui::Response eyes;
  if (desk.bitmaps != nullptr && desk.bitmaps->contains(kEyesBitmap)) {
    eyes = frontend_controls::original_image_button(
        ui, *desk.bitmaps, rect, rect,
        frontend_controls::image_button_bitmaps(kEyesBitmap, kEyesPressedBitmap, kEyesFocusedBitmap), "Eyes",
        enabled, false);
  } else {
    eyes = frontend_controls::original_push_button(ui, rect, "multiplayer-eyes", "Eyes", enabled, false);
  }
  dialog_geometry::register_tab_stop(geometry, kEyesControl, eyes);
  if (!frontend_controls::is_activated(ui, eyes) || !enabled) return;
  sound(desk, kEyesSound);
  // Goes out as a change, not as a lobby request. Since the frame's requests are appended after
  // it, it is applied before them in the final hand-over.
  changes.add(WatchInstead{});
}

// Applies one change through the record's named operations.
void apply_change(const LobbyPageDesk& desk, MultiplayerState& state, const LobbyPageAction& action) {
  // Picks the operation by the type of the change at compile time. The last branch asserts that
  // only the lobby requests remain, so a new alternative in the variant fails to compile until it
  // gets a branch here.
  std::visit(
      [&](const auto& change) {
        using Change = std::decay_t<decltype(change)>;
        if constexpr (std::is_same_v<Change, ChooseLobbyMember>) {
          multiplayer::choose_lobby_member(state, change.member);
        } else if constexpr (std::is_same_v<Change, ShowStatusLine>) {
          multiplayer::show_status_line(state, change.text);
        } else if constexpr (std::is_same_v<Change, RefreshHostSetupView>) {
          multiplayer::refresh_host_setup_view(state);
        } else if constexpr (std::is_same_v<Change, ChooseLobbyTab>) {
          multiplayer::choose_game_lobby_tab(state, change.host, change.tab);
        } else if constexpr (std::is_same_v<Change, SetRoomDoor>) {
          multiplayer::show_refusal(state, multiplayer::set_room_door(state, change.open));
        } else if constexpr (std::is_same_v<Change, ChooseRoomSetting>) {
          multiplayer::choose_room_setting(state, change.row);
        } else if constexpr (std::is_same_v<Change, KeepRoomSettingsDraft>) {
          multiplayer::keep_room_settings_draft(state, change.draft);
        } else if constexpr (std::is_same_v<Change, ApplyRoomSettings>) {
          // Apply needs both the network desktop and the hosted setup. With either missing, the
          // change is dropped without a word on the status line.
          if (desk.network == nullptr || desk.hosted == nullptr) return;
          multiplayer::show_refusal(
              state, multiplayer_tick::apply_room_settings(state, *desk.network, *desk.hosted));
        } else if constexpr (std::is_same_v<Change, FollowHostSetupStore>) {
          joiner_view::follow_host_setup_view_store(state, desk.asset_store);
        } else if constexpr (std::is_same_v<Change, HostSetupViewChanges>) {
          joiner_view::apply_host_setup_view_actions(state, change.changes);
        } else if constexpr (std::is_same_v<Change, OfferOwnTeams>) {
          multiplayer::show_refusal(state,
                                    multiplayer_tick::pack_own_teams(state, desk.team_pool, change.teams));
        } else if constexpr (std::is_same_v<Change, WatchInstead>) {
          // A returned text is the refusal and is shown as it is. No text means the operation went
          // through, and the player then gets the fixed sentence about watching.
          if (std::optional<std::string> refused = multiplayer_tick::watch_instead(state, desk.team_pool)) {
            multiplayer::show_status_line(state, std::move(*refused));
          } else {
            multiplayer::show_status_line(state, std::string(network_host::kWatchGameText));
          }
        } else {
          static_assert(std::is_same_v<Change, RunLobbyActions>);
          if (desk.network == nullptr) return;
          // A dismissed member is no longer selected.
          multiplayer::run_lobby_actions(state, *desk.network, change.actions,
                                         multiplayer::LobbyPageUse{.dismissal_clears_selection = true});
        }
      },
      action);
}

}  // namespace

// The values are matched to the struct by position. The last three are all bool, so changing the
// order of fields in the struct without changing it here would compile and mix up their meaning.
InGamePageSummary in_game_page_summary(const LobbyPageState& view) {
  return InGamePageSummary{view.start_blocker, view.setup, view.is_host, view.local_ready, view.starting};
}

// Builds one row per slot in slot order, which the team list depends on when it turns a chosen row
// back into a slot. A member's own teams tab is given the same rows.
std::vector<MultiplayerListRow> team_slot_rows(const LobbyPageState& view) {
  std::vector<MultiplayerListRow> rows;
  rows.reserve(view.team_slots.size());
  for (std::size_t slot = 0; slot < view.team_slots.size(); ++slot) {
    const net::TeamSlot& team = view.team_slots[slot];
    std::string occupant;
    bool enabled = false;
    if (team.kind == net::kFreeSlot) {
      occupant = std::string(kOpenSlotText);
      enabled = !view.starting;
    } else if (team.kind == net::kSetupSlot) {
      occupant = "Computer";
    } else {
      // The owner may be missing from the member list. The row then names the id, for example
      // "Team 3: Player 4", so the slot does not look free.
      const LobbyMemberEntry* holder = find_entry(view, team.owner.value);
      occupant = holder != nullptr ? holder->name : fmt::format("Player {}", team.owner.value);
      // Only the local player's own team can be chosen, to give it up. The check for 0 keeps a
      // member without an id from matching any slot.
      enabled = !view.starting && view.local_member != 0 && team.owner.value == view.local_member;
    }
    rows.push_back({fmt::format("{}: {}", team_name(view, slot), occupant), false, enabled});
  }
  return rows;
}

// The pending list is emptied before the owner is called, so a change is handed over once, and one
// added during the call waits for the next hand-over. The clear is needed because a moved-from
// vector is valid but not guaranteed empty. Without a callback the changes are dropped.
void LobbyPageChanges::settle() {
  if (pending_.empty()) return;
  LobbyPageActions handed = std::move(pending_);
  pending_.clear();
  if (settle_) settle_(handed);
}

InGamePageSummary draw_game_lobby_page(const LobbyPageDesk& desk, const LobbyPageState& view, ui::Ui& parent,
                                       ui::Vec2 origin, const LobbyPageSettle& settle) {
  // Two sources are used side by side: this reference shows the record as the owner changes it at
  // each hand-over, while the view stays as it was copied at the start. A slot picked in this
  // frame therefore shows in the lists in a later frame at the earliest.
  const MultiplayerState& state = desk.state;
  dialog_geometry::DialogGeometry geometry;
  geometry.origin = origin;
  const std::uint16_t template_id = view.is_host ? kHostTemplate : kJoinerTemplate;
  // Without templates, or without an entry for this id, the geometry keeps no template, and the
  // font call below gets a null pointer.
  if (desk.dialog_templates != nullptr)
    if (const auto found = desk.dialog_templates->find(template_id); found != desk.dialog_templates->end())
      geometry.dialog_template = dialog_geometry::clone_dialog_template(found->second);

  // The page's own region, so that the template's fonts stay on the page.
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key("multiplayer-game-lobby");
  builder.max_rect = parent.max_rect();
  ui::Ui ui = ui::ui_new_child(parent, builder);
  font_roles::apply_template_fonts(ui, geometry.dialog_template && geometry.dialog_template->font
                                           ? &*geometry.dialog_template->font
                                           : nullptr);
  frontend_controls::apply_original_visuals(ui);

  // Keeps a reference to the callback, not a copy, so the callback must live until this function
  // returns.
  LobbyPageChanges changes(settle);
  Requests requests;
  // The member chosen in the players list is the one the watchers list draws chosen.
  players_box(desk, ui, origin, view, requests, changes);
  changes.settle();
  chat_box(desk, ui, origin, view, requests, changes);
  watchers_box(desk, ui, origin, view, requests, changes);
  changes.settle();
  // The tab chosen is the one whose content follows; the door's change is in force before Go.
  tab_row(desk, ui, geometry, view, changes);
  if (view.is_host) door_button(desk, ui, geometry, view, changes);
  changes.settle();

  // Read after the hand-over above, so a tab pressed in this frame already shows its content in
  // this frame.
  const std::uint8_t tab = view.is_host ? state.host_lobby_tab : state.joiner_lobby_tab;
  if (view.is_host) {
    if (tab == kSettingsTab) {
      room_settings_tab(desk, ui, geometry, view.starting, changes);
    } else {
      teams_list(desk, ui, geometry, view, requests);
      go_button(desk, ui, geometry, view, requests);
    }
  } else {
    // The host setup view draws a member's tabs 2 to 5 and says so; the page draws tabs 0 and 1.
    changes.add(FollowHostSetupStore{});
    changes.settle();
    const joiner_view::HostSetupDesk host_setup{.state = state,
                                                .strings = desk.strings,
                                                .dialogs = desk.dialog_templates,
                                                .bitmaps = desk.bitmaps,
                                                .icons = desk.icons,
                                                .request_sound = desk.request_sound,
                                                .check_setup = desk.check_setup};
    joiner_view::HostSetupViewActions host_setup_actions;
    // The result tells whether the view has drawn the content area. If so, the page must draw
    // nothing more there, or two tabs would lie on top of each other.
    const bool host_setup_drawn =
        joiner_view::draw_host_setup_view(host_setup, ui, geometry, host_setup_actions);
    // Handed over only when the view asked for something, and before the page goes on, so whatever
    // is drawn next reads a record that already has it.
    if (host_setup_actions.chosen_weapon || host_setup_actions.preview_texture) {
      changes.add(HostSetupViewChanges{std::move(host_setup_actions)});
      changes.settle();
    }
    if (!host_setup_drawn) {
      if (tab == kYourTeamsTab) {
        own_teams_tab(desk, ui, geometry, view.starting, team_slot_rows(view), changes);
      } else if (tab == kTeamsTab || tab > kNetworkTab) {
        teams_list(desk, ui, geometry, view, requests);
        eyes_button(desk, ui, geometry, view, changes);
      }
    }
  }
  // Must follow every control of the page, since the focus order is made from the tab stops
  // registered while drawing.
  dialog_geometry::apply_dialog_tab_order(geometry, ui);

  // Added in every frame, even with no request set, so the last hand-over always reaches the
  // owner. It stands last so that the other changes of the frame are applied first.
  changes.add(RunLobbyActions{requests});
  changes.settle();
  // Describes the lobby as copied at the start of the frame. What this frame changed shows in the
  // summary of a later one.
  return in_game_page_summary(view);
}

void apply_lobby_page_actions(const LobbyPageDesk& desk, MultiplayerState& state,
                              const LobbyPageActions& actions) {
  // Applied one after another, so each change finds the record as the one before left it: a room
  // settings draft kept first is the draft that a following Apply reads.
  for (const LobbyPageAction& action : actions) apply_change(desk, state, action);
}

std::optional<InGamePageSummary> game_lobby_page(const LobbyPageDesk& desk, MultiplayerState& state,
                                                 ui::Ui& ui, ui::Vec2 origin) {
  // The share is brought up to date before the copy is made, because the copy takes its Setup from
  // it.
  multiplayer::keep_lobby_setup_share(state);
  const std::optional<LobbyPageState> view = lobby_page_state(state);
  if (!view) return std::nullopt;
  // The callback holds references to the desk and the record and is used only during this call.
  // The record must be the one the desk refers to, or the page would not see its own changes after
  // a hand-over.
  return draw_game_lobby_page(desk, *view, ui, origin, [&desk, &state](const LobbyPageActions& actions) {
    apply_lobby_page_actions(desk, state, actions);
  });
}

}  // namespace zk::multiplayer_lobby
