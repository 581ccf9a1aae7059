// The player block, the action button and the create-game password field.
#include "zk/multiplayer_pages/player_fields.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
  double due = 0.0;
};

[[nodiscard]] ui::Rect at(ui::Vec2 origin, float x, float y, float width, float height) {
  return ui::Rect::from_min_size({origin.x + x, origin.y + y}, {width, height});
}

[[nodiscard]] ui::WidgetId save_key() {
  return ui::widget_id_from_key(kNameSaveKey);
}

void save_now(PlayerFieldsDesk& desk, const ui::UiContext& context) {
  {
    ui::WidgetMemoryGuard guard(context);
    (void)guard.memory().take_value<NameSave>(save_key());
  }
  if (!desk.save_settings) return;
  multiplayer::show_refusal(desk.state, desk.save_settings(desk.state.player_name, desk.state.nation));
}

[[nodiscard]] std::optional<NameSave> pending_save(const ui::UiContext& context) {
  ui::WidgetMemoryGuard guard(context);
  return guard.memory().get<NameSave>(save_key());
}

void name_field(PlayerFieldsDesk& desk, ui::Ui& ui, ui::Vec2 origin) {
  multiplayer::MultiplayerState& state = desk.state;
  const ui::UiContext& context = ui.context();
  (void)frontend_controls::original_label_str(ui, at(origin, 20.0F, 48.0F, 150.0F, 14.0F),
                                              state.player_name.empty() ? kNeededNameLabel : "Player name");
  const ui::Response field =
      multiplayer_text_field(ui, at(origin, 20.0F, 64.0F, 148.0F, 22.0F), kNameKey, "Player name",
                             state.player_name, true, menu_hub::kPlayerNameChars);
  if (desk.name_text) {
    const std::string& text = *desk.name_text;
    ui::update_widget_node(context, field.id, [&text](ui::AccessNode& node) { node.description = text; });
  }
  if (multiplayer::take_player_name_focus(state)) ui::request_focus_and_scroll(field);
  const double now = ui::with_input(context, [](ui::InputState& input) { return input.time; });
  if (field.changed) {
    multiplayer::rename_player(state, menu_hub::canonical_player_name(state.player_name));
    // Every key moves the save on: the record is written once typing rests.
    ui::WidgetMemoryGuard guard(context);
    guard.memory().put(save_key(), NameSave{now + kNameSaveDelaySeconds});
  }
  const std::optional<NameSave> pending = pending_save(context);
  if (!pending) return;
  const bool focused = ui::focused_widget(context) == field.id;
  if (now >= pending->due || !focused) {
    save_now(desk, context);
    return;
  }
  const double wait = std::max(pending->due - now, 0.0);
  ui::request_repaint_after(context, ui::RepaintDelay{0, static_cast<std::uint32_t>(std::ceil(wait * 1e9))});
}

void nation_field(PlayerFieldsDesk& desk, ui::Ui& ui, ui::Vec2 origin) {
  multiplayer::MultiplayerState& state = desk.state;
  ui::UiBuilder builder;
  builder.max_rect = at(origin, 176.0F, 48.0F, 64.0F, 40.0F);
  ui::Ui region = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(region);
  multiplayer::PlayerNationState nation{state.nation};
  const std::string caption =
      state.nation == 0 ? std::string("Nation \u2014") : fmt::format("Nation {}", state.nation);
  const multiplayer::NationChoiceResult chosen =
      multiplayer::multiplayer_nation_dropdown(region, nation, desk.flags, caption);
  if (desk.nation_text) {
    const std::string& text = *desk.nation_text;
    ui::update_widget_node(ui.context(), ui::widget_id_from_key("multiplayer-nation"),
                           [&text](ui::AccessNode& node) { node.value = text; });
  }
  // Choosing the nation already in force saves nothing.
  if (!chosen.changed || nation.nation == state.nation) return;
  multiplayer::choose_nation(state, nation.nation);
  save_now(desk, ui.context());
}

}  // namespace

void player_fields(PlayerFieldsDesk& desk, ui::Ui& ui, ui::Vec2 origin) {
  multiplayer::MultiplayerState& state = desk.state;
  frontend_controls::original_group_frame(ui, at(origin, 10.0F, 36.0F, 240.0F, 72.0F), "Player",
                                          frontend_controls::style_font(ui));
  name_field(desk, ui, origin);
  nation_field(desk, ui, origin);
  if (!state.local_ip_text) multiplayer::remember_local_address(state, multiplayer::local_ip_address());
  (void)frontend_controls::original_label_str(ui, at(origin, 20.0F, 90.0F, 220.0F, 14.0F),
                                              fmt::format("Your IP address: {}", *state.local_ip_text));
}

void flush_player_settings(PlayerFieldsDesk& desk, const ui::UiContext& context) {
  if (pending_save(context)) save_now(desk, context);
}

bool multiplayer_action_button(ui::Ui& ui, const ui::Rect& rect, std::string_view label, bool enabled,
                               std::string_view hint) {
  const ui::Response button = frontend_controls::original_push_button_id(ui, rect, kActionKey, label,
                                                                         std::string(label), enabled, false);
  offer_multiplayer_hint(ui, button, hint);
  return frontend_controls::is_activated(ui, button);
}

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
