// The host's Settings tab: the five room settings listed, the selected one edited beside the list,
// and Apply. Edits collect in the room settings draft; the room checks them again when applied.
#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zk/base/decimal_seed.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/lists/numeric_slider.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer_lobby/lobby_page_actions.h"
#include "zk/multiplayer_lobby/lobby_tabs.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_lobby/setup_summary.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::multiplayer_lobby {

namespace {

using dialog_geometry::DialogUnitsRect;

// Draws the host's room settings and turns input into queued changes instead of writing to the
// multiplayer state. Each call edits a local copy, taken from the draft if there is one and
// otherwise from the settings in force, and queues it as the new draft when an editor altered it.
// The order of the steps matters: the list comes first because a pick there decides which editor
// is drawn in the same call, and Apply comes last because it depends on the edits having been
// settled.
constexpr DialogUnitsRect kSettingsListRect{11, 149, 232, 55};
constexpr DialogUnitsRect kEditorFrameRect{245, 150, 115, 55};
constexpr DialogUnitsRect kValueCaptionRect{258, 153, 26, 18};
constexpr DialogUnitsRect kEditorRect{258, 179, 100, 22};
constexpr DialogUnitsRect kApplyRect{290, 153, 68, 18};
constexpr ui::Color32 kOutline = ui::Color32::rgba(0, 0, 0, 255);

// These numbers index both the values and the labels in room_settings_tab and select the editor,
// so the three must keep the same order. The password row has to stay the highest, because
// settings_row limits to it.
constexpr std::uint8_t kTeamsAllowedRow = 0;
constexpr std::uint8_t kTeamsPerPlayerRow = 1;
constexpr std::uint8_t kTumbetsRow = 2;
constexpr std::uint8_t kVictoriesRow = 3;
constexpr std::uint8_t kPasswordRow = 4;

// Draws four strips, each one unit thick and inside the rectangle: for y from 20 to 70 the top
// strip covers 20 to 21 and the bottom one 69 to 70. The corners are painted twice, which does not
// show because the colour is opaque.
void outline(const ui::Ui& ui, const ui::Rect& rect) {
  const ui::Painter& painter = ui.painter();
  (void)ui::painter_rect_filled(painter, ui::Rect{rect.min, {rect.max.x, rect.min.y + 1.0F}}, kOutline);
  (void)ui::painter_rect_filled(painter, ui::Rect{{rect.min.x, rect.max.y - 1.0F}, rect.max}, kOutline);
  (void)ui::painter_rect_filled(painter, ui::Rect{rect.min, {rect.min.x + 1.0F, rect.max.y}}, kOutline);
  (void)ui::painter_rect_filled(painter, ui::Rect{{rect.max.x - 1.0F, rect.min.y}, rect.max}, kOutline);
}

// A slider over one byte of the working copy in its own region.
ui::Response slider(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string label,
                    std::uint8_t& value, std::uint8_t min, std::uint8_t max, bool enabled) {
  // The child region carries the id and the disabled flag, so disabling this slider leaves the
  // rest of the tab usable. The value is passed by reference, so a drag lands directly in the
  // caller's working copy.
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(key);
  builder.max_rect = rect;
  builder.disabled = !enabled;
  ui::Ui region = ui::ui_new_child(ui, builder);
  return lists::numeric_slider(region,
                               lists::NumericSliderArgs<std::uint8_t>{
                                   .label = std::move(label), .value = value, .min = min, .max = max});
}

}  // namespace

// Keeps a stored selection usable as an array index: 2 stays 2, while 7 becomes 4, the password
// row. The type is unsigned, so no lower limit is needed.
std::uint8_t settings_row(std::uint8_t selected) {
  return std::min(selected, kPasswordRow);
}

// Shows a dash until there is both a setup and at least one slot; the null test must come before
// the setup is dereferenced.
std::string tumbets_per_team_text(const network_lobby::NetworkSetup* setup, bool has_slots) {
  if (setup == nullptr || !has_slots) return "\u2014";
  return network_lobby::selected_teams_tumbets_text(*setup);
}

void room_settings_tab(const LobbyPageDesk& desk, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                       bool starting, LobbyPageChanges& changes) {
  const multiplayer::MultiplayerState& state = desk.state;
  const auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  if (lobby == nullptr) return;
  std::optional<multiplayer::RoomSettings> in_force = multiplayer::current_room_settings(state);
  if (!in_force) return;
  multiplayer::RoomSettings working = state.room_settings_draft ? *state.room_settings_draft : *in_force;
  // Kept untouched as the yardstick for whether an editor changed anything in this call.
  const multiplayer::RoomSettings before = working;
  const std::uint8_t row = settings_row(state.selected_room_setting);

  const std::string tumbets =
      tumbets_per_team_text(lobby->setup ? &*lobby->setup : nullptr, !lobby->slots.empty());
  // These texts are made before the editor runs. If a drag moves Teams Allowed from 4 to 5, the
  // list and the caption still say 4 in this call.
  const std::array<std::string, 5> values{
      fmt::format("{}", working.teams_allowed), fmt::format("{}", working.teams_per_player), tumbets,
      fmt::format("{}", working.victories_required), std::string(working.password ? "On" : "Off")};
  constexpr std::array<std::string_view, 5> kLabels{"Teams Allowed", "Teams Per Player", "Tumbets Per Team",
                                                    "Victories Required", "Password"};
  std::vector<multiplayer_pages::MultiplayerListRow> rows;
  for (std::size_t i = 0; i < kLabels.size(); ++i)
    rows.push_back({fmt::format("{}: {}", kLabels[i], values[i]), i == row, true});
  // The focus candidates are recorded right before the list is drawn, so that only the stops it
  // adds are registered for its control. Drawing another widget in between would credit that
  // widget's stops to the list.
  const std::vector<ui::WidgetId> before_list = ui::focus_candidates(ui.context());
  const multiplayer_pages::RowListResult listed = multiplayer_pages::multiplayer_row_list(
      ui, dialog_geometry::template_control_rect(geometry, kSettingsListControl, kSettingsListRect),
      kSettingsKey, rows, {}, desk.icons, {multiplayer_pages::PressMode::Press});
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), kSettingsListControl, before_list);
  if (listed.activated && desk.request_sound) desk.request_sound(*listed.activated);
  // A pick switches the caption and editor at once, although the list was already drawn with the
  // old row highlighted. The queued choice is what later calls start from.
  std::uint8_t shown = row;
  if (listed.chosen) {
    const auto chosen = static_cast<std::uint8_t>(*listed.chosen);
    changes.add(ChooseRoomSetting{chosen});
    shown = settings_row(chosen);
  }

  outline(ui, dialog_geometry::template_control_rect(geometry, kEditorFrameControl, kEditorFrameRect));
  (void)frontend_controls::original_styled_text(
      ui, dialog_geometry::template_control_rect(geometry, kValueCaptionControl, kValueCaptionRect),
      values[shown]);
  const ui::Rect editor = dialog_geometry::template_control_rect(geometry, kEditorControl, kEditorRect);
  const bool editable = !starting;
  const std::vector<ui::WidgetId> before_editor = ui::focus_candidates(ui.context());
  // The row was limited to 0 through 4 above, so the default case is reached by the password row
  // alone.
  switch (shown) {
    case kTeamsAllowedRow:
      (void)slider(ui, editor, "multiplayer-teams-allowed", "Teams Allowed", working.teams_allowed, 2, 6,
                   editable);
      break;
    case kTeamsPerPlayerRow:
      (void)slider(ui, editor, "multiplayer-teams-per-player", "Teams Per Player", working.teams_per_player,
                   1, 5, editable);
      break;
    // This row has no editor, just a hint, since its text comes from the setup and not from the
    // room settings.
    case kTumbetsRow:
      (void)frontend_controls::original_label_str(ui, editor, kChangeInSetupText);
      break;
    // Besides a starting match, a locked series also disables this slider; the other editors
    // ignore that lock.
    case kVictoriesRow:
      (void)slider(ui, editor, "multiplayer-victories", "Victories Required", working.victories_required, 1,
                   9, editable && !lobby->series_locked);
      break;
    default: {
      // The field edits a copy in which no password appears as empty text. The setting itself is
      // touched only when the field reports a change.
      std::string typed = working.password.value_or(std::string{});
      const ui::Response field = multiplayer_pages::multiplayer_text_field(
          ui, editor, "multiplayer-room-password", "Game password (empty for none)", typed, editable,
          kRoomPasswordLimit, std::nullopt, true);
      // Only white space switches the password off; anything else is the password exactly as typed.
      if (field.changed) {
        if (base::trim_unicode_white_space(typed).empty()) {
          working.password.reset();
        } else {
          working.password = std::move(typed);
        }
      }
      break;
    }
  }
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), kEditorControl, before_editor);
  // The draft holds all the settings, not just the edited one, and none is queued when the values
  // end up equal.
  if (working != before) changes.add(KeepRoomSettingsDraft{working});
  // Whether the setup changed reads the draft in force.
  changes.settle();

  // Has to follow the settling above, or an edit made in this call would not yet count as a
  // change. Without a network object the button is drawn disabled.
  const bool can_apply = !starting && desk.network != nullptr && desk.network->room_setup_changed();
  const ui::Response apply = frontend_controls::original_push_button(
      ui, dialog_geometry::template_control_rect(geometry, kApplyControl, kApplyRect), "multiplayer-apply",
      "Apply", can_apply, false);
  dialog_geometry::register_tab_stop(geometry, kApplyControl, apply);
  if (!frontend_controls::is_activated(ui, apply) || !can_apply || desk.network == nullptr ||
      desk.hosted == nullptr)
    return;
  // The action carries no values of its own, so the draft must already have been queued ahead of
  // it.
  changes.add(ApplyRoomSettings{});
}

}  // namespace zk::multiplayer_lobby
