// The player block, the action button and the create-game password field.
#include "zk/multiplayer_pages/player_fields.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zk/base/decimal_seed.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/menu_hub/hub.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::multiplayer_pages {

namespace {

// When the typed name is due to be saved, in input seconds.
struct NameSave {
  // A point in time and not a remaining wait, so it needs no update while frames pass.
  double due = 0.0;
};

// Moves a rectangle given in the block's own coordinates to its place on the page. With the origin
// at (100, 50), the label at 20, 48 sized 150 by 14 covers (120, 98) to (270, 112).
[[nodiscard]] ui::Rect at(ui::Vec2 origin, float x, float y, float width, float height) {
  return ui::Rect::from_min_size({origin.x + x, origin.y + y}, {width, height});
}

// One fixed key, so a context holds at most one waiting name save, and a later key stroke replaces
// it.
[[nodiscard]] ui::WidgetId save_key() {
  return ui::widget_id_from_key(kNameSaveKey);
}

// The block's frame: the name and nation in force once its changes so far are applied, and those
// changes.
struct FieldsFrame {
  std::string name;
  std::uint8_t nation = 0;
  // Applied by the caller in this order, so a rename comes before the refusal of the save that it
  // led to.
  PlayerFieldsActions actions;
};

// Copies the values out of the state. The drawing code changes these copies and reports actions,
// and leaves the state itself alone.
[[nodiscard]] FieldsFrame start_frame(const PlayerFieldsDesk& desk) {
  return FieldsFrame{.name = desk.state.player_name, .nation = desk.state.nation, .actions = {}};
}

// Saves name and nation together and forgets any waiting save. A refusal becomes an action for the
// page to show; since the waiting save is gone by then, nothing tries again until the next change
// or nation choice.
void save_now(const PlayerFieldsDesk& desk, const ui::UiContext& context, FieldsFrame& frame) {
  {
    // The inner block releases the memory lock before save_settings runs, as that callback is the
    // caller's code and may use the memory itself.
    ui::WidgetMemoryGuard guard(context);
    (void)guard.memory().take_value<NameSave>(save_key());
  }
  if (!desk.save_settings) return;
  if (std::optional<std::string> refused = desk.save_settings(frame.name, frame.nation))
    frame.actions.emplace_back(ShowSaveRefusal{std::move(*refused)});
}

[[nodiscard]] std::optional<NameSave> pending_save(const ui::UiContext& context) {
  ui::WidgetMemoryGuard guard(context);
  return guard.memory().get<NameSave>(save_key());
}

// Draws the name field and runs its delayed save. A change is reported at once as RenamePlayer,
// while the write to the settings waits until typing rests or the field loses the focus.
void name_field(const PlayerFieldsDesk& desk, ui::Ui& ui, ui::Vec2 origin, FieldsFrame& frame) {
  const multiplayer::MultiplayerState& state = desk.state;
  const ui::UiContext& context = ui.context();
  (void)frontend_controls::original_label_str(ui, at(origin, 20.0F, 48.0F, 150.0F, 14.0F),
                                              frame.name.empty() ? kNeededNameLabel : "Player name");
  // The field edits a copy of the name; its canonical form goes back to the record.
  std::string typed = frame.name;
  const ui::Response field = multiplayer_text_field(ui, at(origin, 20.0F, 64.0F, 148.0F, 22.0F), kNameKey,
                                                    "Player name", typed, true, menu_hub::kPlayerNameChars);
  if (desk.name_text) {
    const std::string& text = *desk.name_text;
    ui::update_widget_node(context, field.id, [&text](ui::AccessNode& node) { node.description = text; });
  }
  // The request is reported back as TakeNameFocus so that the state can drop it. If it stayed set,
  // the field would pull the focus back in every frame.
  if (state.focus_player_name) {
    frame.actions.emplace_back(TakeNameFocus{});
    ui::request_focus_and_scroll(field);
  }
  const double now = ui::with_input(context, [](ui::InputState& input) { return input.time; });
  if (field.changed) {
    // The canonical form, not the raw text, goes into the frame, so the nation field and any save
    // later in this frame use the same name as the action.
    frame.name = menu_hub::canonical_player_name(typed);
    frame.actions.emplace_back(RenamePlayer{frame.name});
    // Every key moves the save on: the record is written once typing rests.
    ui::WidgetMemoryGuard guard(context);
    guard.memory().put(save_key(), NameSave{now + kNameSaveDelaySeconds});
  }
  // Read again after the change was handled, so a save put off in this very frame is already seen
  // with its new time.
  const std::optional<NameSave> pending = pending_save(context);
  if (!pending) return;
  const bool focused = ui::focused_widget(context) == field.id;
  // Losing the focus saves at once, without waiting for the time to come, so moving to another
  // control does not leave the name unsaved.
  if (now >= pending->due || !focused) {
    save_now(desk, context, frame);
    return;
  }
  const double wait = std::max(pending->due - now, 0.0);
  ui::request_repaint_after(context, ui::RepaintDelay{0, static_cast<std::uint32_t>(std::ceil(wait * 1e9))});
}

// Draws the nation choice and saves a new one immediately. It runs after name_field and uses the
// same frame, so the save carries a name typed in this frame and also settles a name save that was
// still waiting.
void nation_field(const PlayerFieldsDesk& desk, ui::Ui& ui, ui::Vec2 origin, FieldsFrame& frame) {
  ui::UiBuilder builder;
  builder.max_rect = at(origin, 176.0F, 48.0F, 64.0F, 40.0F);
  ui::Ui region = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(region);
  // The dropdown edits this copy, which is then compared with the nation in force.
  multiplayer::PlayerNationState nation{frame.nation};
  const std::string caption =
      frame.nation == 0 ? std::string("Nation \u2014") : fmt::format("Nation {}", frame.nation);
  const multiplayer::NationChoiceResult chosen =
      multiplayer::multiplayer_nation_dropdown(region, nation, desk.flags, caption);
  if (desk.nation_text) {
    const std::string& text = *desk.nation_text;
    ui::update_widget_node(ui.context(), ui::widget_id_from_key("multiplayer-nation"),
                           [&text](ui::AccessNode& node) { node.value = text; });
  }
  // Choosing the nation already in force saves nothing.
  if (!chosen.changed || nation.nation == frame.nation) return;
  frame.nation = nation.nation;
  frame.actions.emplace_back(ChooseNation{nation.nation});
  save_now(desk, ui.context(), frame);
}

}  // namespace

// Draws the whole block at the origin and returns what changed. The caller has to pass the result
// to apply_player_fields_actions, or the next frame starts again from the old name and nation.
PlayerFieldsActions player_fields(const PlayerFieldsDesk& desk, ui::Ui& ui, ui::Vec2 origin) {
  const multiplayer::MultiplayerState& state = desk.state;
  FieldsFrame frame = start_frame(desk);
  frontend_controls::original_group_frame(ui, at(origin, 10.0F, 36.0F, 240.0F, 72.0F), "Player",
                                          frontend_controls::style_font(ui));
  name_field(desk, ui, origin, frame);
  nation_field(desk, ui, origin, frame);
  std::string address = state.local_ip_text.value_or(std::string{});
  // The address is looked up only while the state has none. The action stores it, so later frames
  // use the stored text instead of asking again.
  if (!state.local_ip_text) {
    address = multiplayer::local_ip_address();
    frame.actions.emplace_back(RememberLocalAddress{address});
  }
  (void)frontend_controls::original_label_str(ui, at(origin, 20.0F, 90.0F, 220.0F, 14.0F),
                                              fmt::format("Your IP address: {}", address));
  // A member of a local object is not moved on return by itself; without std::move the list would
  // be copied.
  return std::move(frame.actions);
}

// Writes a waiting name without drawing the field, and does nothing when no save is waiting. The
// name comes from the state, so earlier RenamePlayer actions must have been applied first.
PlayerFieldsActions flush_player_settings(const PlayerFieldsDesk& desk, const ui::UiContext& context) {
  FieldsFrame frame = start_frame(desk);
  if (pending_save(context)) save_now(desk, context, frame);
  return std::move(frame.actions);
}

// Carries out the actions one by one in the order they were recorded. The last branch takes
// whatever type is left, so a new action type needs its own branch above it.
void apply_player_fields_actions(multiplayer::MultiplayerState& state, const PlayerFieldsActions& actions) {
  for (const PlayerFieldsAction& action : actions) {
    std::visit(
        [&state](const auto& change) {
          using Change = std::decay_t<decltype(change)>;
          if constexpr (std::is_same_v<Change, RenamePlayer>) {
            multiplayer::rename_player(state, change.name);
          } else if constexpr (std::is_same_v<Change, ChooseNation>) {
            multiplayer::choose_nation(state, change.nation);
          } else if constexpr (std::is_same_v<Change, ShowSaveRefusal>) {
            multiplayer::show_refusal(state, change.sentence);
          } else if constexpr (std::is_same_v<Change, TakeNameFocus>) {
            (void)multiplayer::take_player_name_focus(state);
          } else {
            multiplayer::remember_local_address(state, change.address);
          }
        },
        action);
  }
}

// Returns true in the frame in which the button is activated. The hint is offered on every call,
// whether or not the button is enabled.
bool multiplayer_action_button(ui::Ui& ui, const ui::Rect& rect, std::string_view label, bool enabled,
                               std::string_view hint) {
  const ui::Response button = frontend_controls::original_push_button_id(ui, rect, kActionKey, label,
                                                                         std::string(label), enabled, false);
  offer_multiplayer_hint(ui, button, hint);
  return frontend_controls::is_activated(ui, button);
}

// Edits the draft password as masked text of at most 64 characters. A missing draft shows as an
// empty field and stays missing until something is typed, because the draft is written only on a
// change.
void create_password_field(multiplayer::TypedDrafts& drafts, ui::Ui& ui, float x, float y, float dy) {
  const ui::Vec2 origin{x, y + dy};
  (void)frontend_controls::original_label_str(ui, at(origin, 22.0F, 0.0F, 216.0F, 14.0F),
                                              "Password (optional)");
  std::string text = drafts.room_password_field.value_or(std::string{});
  const ui::Response field = multiplayer_text_field(
      ui, at(origin, 22.0F, 16.0F, 216.0F, 22.0F), kCreatePasswordKey,
      "Password for the game you create (optional)", text, true, 64, std::nullopt, true);
  if (field.changed) multiplayer::keep_room_password(drafts, std::move(text));
}

}  // namespace zk::multiplayer_pages
