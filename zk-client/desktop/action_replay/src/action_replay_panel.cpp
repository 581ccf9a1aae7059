// The action replay panel and the desktop's replay operations it calls. The panel is redrawn from
// the match's replay status record every frame; its buttons are plain UI-library buttons keyed
// under the panel's region, the saved replays are the shared drop-down, and the open replay's
// transport is the replay control bar.
#include "zk/action_replay_panel/action_replay_panel.h"

#include <fmt/core.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/action_replay/replay_control_bar.h"
#include "zk/action_replay/replay_storage.h"
#include "zk/runtime/match_runtime.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widgets.h"

namespace zk::action_replay_panel {
namespace {

using action_replay::ActionReplayRequestCode;

// Takes every press of `key` without modifiers from this frame's input; true when there was one.
[[nodiscard]] bool panel_take_press(ui::Ui& ui, ui::Key key) {
  return ui::with_input(ui.context(), [key](ui::InputState& input) {
           return ui::consume_key(input, ui::Modifiers{}, key);
         }) > 0;
}

[[nodiscard]] bool panel_key_held(ui::Ui& ui, ui::Key key) {
  return ui::with_input(ui.context(), [key](ui::InputState& input) { return input.keys_down.contains(key); });
}

// A framed button with its own id under the panel; a disabled one shows greyed and takes no click.
ui::Response panel_button(ui::Ui& panel, std::string_view key, std::string_view text, bool enabled) {
  ui::UiBuilder builder;
  builder.layout = 1;
  builder.disabled = !enabled;
  ui::Ui cell = ui::ui_new_child(panel, builder);
  ui::ButtonParams params;
  params.id = ui::widget_id_with_key(panel.id(), key);
  params.text = ui::widget_text_from_str(text);
  ui::Response response = ui::ui_button(cell, std::move(params));
  // The parent's layout continues below the cell.
  const ui::Rect used = cell.used_rect();
  const ui::Vec2 at = panel.cursor();
  static_cast<void>(
      ui::ui_allocate_space(panel, std::max(0.0F, used.max.x - at.x), std::max(0.0F, used.max.y - at.y)));
  return response;
}

// Wide enough for the longest saved name beside the arrow, so that the closed drop-down shows a
// whole name and keeps its width whichever name is chosen.
[[nodiscard]] float panel_drop_down_width(const ui::Ui& panel, const std::vector<std::string>& names) {
  constexpr float kUnwrapped = 1.0e6F;
  const ui::Style& style = panel.style();
  float widest = 0.0F;
  for (const std::string& name : names) {
    const std::shared_ptr<const ui::Galley> galley =
        ui::widget_text_galley(ui::widget_text_from_string(name), panel, 255, kUnwrapped, "button");
    widest = std::max(widest, galley->rect.width());
  }
  return std::max(style.combo_width,
                  widest + 2.0F * style.button_padding.x + style.icon_width + style.icon_spacing);
}

void panel_label(ui::Ui& panel, const std::string& text) {
  if (!text.empty()) static_cast<void>(ui::ui_label(panel, ui::widget_text_from_string(text), 255));
}

void panel_services_step_music(ReplayPanelDesktop& desktop) {
  if (desktop.services != nullptr) desktop.services->step_music_playlist();
}

// The replay world and the control bar of an open replay.
void panel_open_replay(ReplayPanelDesktop& desktop, ui::Ui& ui, const ui::Rect& region) {
  // Space fast-forwards exactly as long as it is held; its presses are taken so that the bar's
  // focused button does not also take them.
  const bool held = panel_key_held(ui, ui::Key::Space);
  static_cast<void>(panel_take_press(ui, ui::Key::Space));
  request_replay_action(desktop, ActionReplayRequestCode::kHoldFastForward, held);
  if (desktop.match == nullptr) return;

  ui::UiBuilder world_builder;
  world_builder.id = ui::widget_id_with_key(ui.id(), kReplayWorldKey);
  world_builder.max_rect = region;
  ui::Ui world = ui::ui_new_child(ui, world_builder);
  desktop.match->present_frame(world);

  const std::shared_ptr<const runtime::ActionReplayStatus> state = desktop.match->action_replay_state();
  if (!state || !state->replay_open) return;
  const action_replay::TransportAction chosen =
      action_replay::replay_transport_bar(ui, region, *state, desktop.saved_replays.status_line);
  switch (chosen.kind) {
    case action_replay::TransportAction::Kind::kNone:
      break;
    case action_replay::TransportAction::Kind::kSaveToFolder:
      save_action_replay_to_file(desktop);
      break;
    case action_replay::TransportAction::Kind::kRequest:
      request_replay_action(desktop, chosen.code, chosen.flag);
      break;
  }
}

// The controls offered while the live match is shown.
void panel_live_controls(ReplayPanelDesktop& desktop, ui::Ui& ui, const ui::Rect& region,
                         const runtime::ActionReplayStatus& state, bool r_pressed) {
  if (!desktop.saved_replays.loaded) refresh_saved_replay_list(desktop);

  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), kPanelKey);
  builder.max_rect = region;
  builder.layout = 1;
  ui::Ui panel = ui::ui_new_child(ui, builder);

  const bool eligible = state.boundary_request_available;
  const ui::Response boundary = panel_button(
      panel, kReplayThisActionKey, state.boundary_requested ? kReplayRequestedText : kReplayThisActionText,
      eligible && !state.boundary_requested);
  if ((r_pressed || boundary.clicked) && eligible) {
    request_replay_action(desktop, ActionReplayRequestCode::kRequestAtBoundary, false);
  }

  const ui::Response review = panel_button(panel, kReviewActionKey, kReviewActionText, state.can_replay_now);
  if (state.returned_to_live) {
    if (state.can_replay_now) {
      // The first replay possible after one closed is one key press away.
      ui::request_focus(panel.context(), review.id);
      request_replay_action(desktop, ActionReplayRequestCode::kAcknowledgeReturn, false);
    } else {
      ui::request_repaint_after(panel.context(), ui::RepaintDelay{0, kClosedNoticePollNanos});
    }
  }
  if (review.clicked && state.can_replay_now) {
    request_replay_action(desktop, ActionReplayRequestCode::kOpenCurrentAction, false);
  }

  if (state.can_replay_now && panel_button(panel, kSaveReplayKey, kSaveReplayText, true).clicked) {
    save_action_replay_to_file(desktop);
  }

  action_replay::SavedReplays& saved = desktop.saved_replays;
  if (!saved.names.empty()) {
    std::string selection =
        std::find(saved.names.begin(), saved.names.end(), saved.selected) != saved.names.end()
            ? saved.selected
            : saved.names.front();
    ui::ChoicePopup popup;
    popup.id_key = ui::widget_id_from_key(kSavedReplaysKey);
    popup.anchor_text = ui::widget_text_from_string(selection);
    popup.width = panel_drop_down_width(panel, saved.names);
    const std::vector<std::string>& names = saved.names;
    static_cast<void>(ui::choice_popup(panel, std::move(popup), [&](ui::Ui& list) {
      for (const std::string& name : names)
        static_cast<void>(ui::popup_choice_row(list, selection, name, name));
    }));
    saved.selected = std::move(selection);
    if (panel_button(panel, kLoadReplayKey, kLoadReplayText, true).clicked) load_selected_replay(desktop);
  }

  panel_label(panel, state.message);
  panel_label(panel, desktop.saved_replays.status_line);

  // The page goes on below the panel: whatever the caller draws next (the status strip of the
  // hotseat status page) starts under its last row instead of over it.
  const ui::Rect used = panel.used_rect();
  const ui::Vec2 at = ui.cursor();
  static_cast<void>(
      ui::ui_allocate_space(ui, std::max(0.0F, used.max.x - at.x), std::max(0.0F, used.max.y - at.y)));
}

}  // namespace

void request_replay_action(ReplayPanelDesktop& desktop, ActionReplayRequestCode kind, bool argument) {
  if (desktop.match == nullptr) return;
  if (kind == ActionReplayRequestCode::kOpenCurrentAction) desktop.saved_replays.status_line.clear();
  std::expected<void, base::TextError> answered =
      desktop.match->request_action_replay(action_replay::replay_request(kind), argument);
  desktop.hotseat_action_status = answered ? std::string() : std::string(answered.error().message());
  const std::shared_ptr<const runtime::ActionReplayStatus> state = desktop.match->action_replay_state();
  if (state && state->replay_open) {
    if (desktop.services != nullptr) desktop.services->refresh_gameplay_input();
    desktop.pending_gameplay_input_refresh = false;
  }
  panel_services_step_music(desktop);
}

void save_action_replay_to_file(ReplayPanelDesktop& desktop) {
  const std::uint64_t now = desktop.services != nullptr ? desktop.services->wall_milliseconds() : 0;
  action_replay::save_action_replay_to_folder(desktop.saved_replays, desktop.match,
                                              action_replay::replay_folder(desktop.user_data_folder),
                                              desktop.setup_seed, now);
}

void refresh_saved_replay_list(ReplayPanelDesktop& desktop) {
  action_replay::refresh_saved_replays(desktop.saved_replays,
                                       action_replay::replay_folder(desktop.user_data_folder));
}

void load_selected_replay(ReplayPanelDesktop& desktop) {
  action_replay::SavedReplays& saved = desktop.saved_replays;
  if (desktop.match == nullptr) {
    saved.status_line = std::string(action_replay::kNoActiveMatchText);
    return;
  }
  const std::string name = saved.selected;
  const std::expected<std::string, std::string> folder =
      action_replay::replay_folder(desktop.user_data_folder);
  std::expected<std::vector<std::uint8_t>, std::string> bytes =
      folder ? action_replay::load_replay_file(*folder, name) : std::unexpected(folder.error());
  if (!bytes) {
    saved.status_line = fmt::format("Could not load {}: {}", name, bytes.error());
    refresh_saved_replay_list(desktop);
    return;
  }
  std::expected<void, base::TextError> loaded = desktop.match->load_action_replay(std::move(*bytes));
  if (!loaded) {
    saved.status_line = fmt::format("Could not load {}: {}", name, loaded.error().message());
    return;
  }
  saved.status_line = fmt::format("Loaded replay: {}", name);
  desktop.hotseat_action_status.clear();
  const std::shared_ptr<const runtime::ActionReplayStatus> state = desktop.match->action_replay_state();
  if (state && state->replay_open) {
    if (desktop.services != nullptr) desktop.services->refresh_gameplay_input();
    desktop.pending_gameplay_input_refresh = false;
  }
  panel_services_step_music(desktop);
}

bool action_replay_panel(ReplayPanelDesktop& desktop, ui::Ui& ui, const ui::Rect& region) {
  if (desktop.match == nullptr) return false;
  const std::shared_ptr<const runtime::ActionReplayStatus> state = desktop.match->action_replay_state();
  if (!state) return false;
  // A focused text field keeps its R.
  const bool r_pressed = !ui::wants_keyboard_input(ui.context()) && panel_take_press(ui, ui::Key::R);

  if (!state->replay_open) {
    if (desktop.immersive_match_view) {
      if (r_pressed && state->boundary_request_available) {
        request_replay_action(desktop, ActionReplayRequestCode::kRequestAtBoundary, false);
      }
      return false;
    }
    panel_live_controls(desktop, ui, region, *state, r_pressed);
    return false;
  }

  if (panel_take_press(ui, ui::Key::Escape)) {
    request_replay_action(desktop, ActionReplayRequestCode::kReturnToLive, false);
    return true;
  }
  panel_open_replay(desktop, ui, region);
  return true;
}

}  // namespace zk::action_replay_panel
