// The menu's input pump and focus: the menu keys taken out of the frame's input in the order they
// were typed (those a frame cannot answer kept for the next), the pointer's movement, seeding and
// spatial moves over the previous frame's items, item registration with its response and cues, and
// the animated-value store.
#include "zk/menu/menu_focus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace zk::menu {
namespace {

using ui::Key;
using ui::Rect;
using ui::Vec2;
using ui::WidgetId;

// The pointer must move further than this (in points) to count as moved.
constexpr float kPointerMoveThreshold = 0.5F;
constexpr float kMaxMotionStep = 0.1F;
// A candidate must lie further than this (in points) in the direction of the move.
constexpr float kMinMainDistance = 4.0F;
constexpr float kCrossDistanceWeight = 3.0F;

// The keys the menu interprets.
constexpr std::array<Key, 18> kMenuKeys{
    Key::ArrowUp, Key::ArrowDown, Key::ArrowLeft, Key::ArrowRight, Key::Enter, Key::Space,
    Key::Escape,  Key::Backspace, Key::W,         Key::A,          Key::S,     Key::D,
    Key::Q,       Key::E,         Key::X,         Key::F1,         Key::Tab,   Key::Home};

// Keys that a text field in edit keeps for itself.
bool left_to_text_field(Key key) {
  switch (key) {
    case Key::Backspace:
    case Key::Space:
    case Key::Home:
    case Key::W:
    case Key::A:
    case Key::S:
    case Key::D:
    case Key::Q:
    case Key::E:
    case Key::X:
    case Key::ArrowLeft:
    case Key::ArrowRight:
      return true;
    default:
      return false;
  }
}

bool is_menu_key(Key key) {
  return std::ranges::find(kMenuKeys, key) != kMenuKeys.end();
}

bool plain_or_shift(const ui::Modifiers& m) {
  return !m.alt && !m.ctrl && !m.command && !m.mac_cmd;
}

// Whether the key moves the focus rather than setting an action.
bool moves_focus(Key key, bool editing) {
  switch (key) {
    case Key::ArrowUp:
    case Key::ArrowDown:
    case Key::ArrowLeft:
    case Key::ArrowRight:
    case Key::W:
    case Key::A:
    case Key::S:
    case Key::D:
    case Key::Tab:
      return true;
    case Key::Enter:
      return editing;
    default:
      return false;
  }
}

// The action flag that the key sets, if any.
bool* action_flag(MenuActionFlags& a, Key key, bool editing) {
  switch (key) {
    case Key::Enter:
      return editing ? nullptr : &a.confirm;
    case Key::Space:
      return &a.confirm;
    case Key::Escape:
    case Key::Backspace:
      return &a.back;
    case Key::Q:
      return &a.previous_tab;
    case Key::E:
      return &a.next_tab;
    case Key::X:
      return &a.extra;
    case Key::F1:
      return &a.help;
    default:
      return nullptr;
  }
}

// Applies one interpreted key; Home sets nothing.
void apply_key(MenuFocus& focus, Key key, bool shift, bool editing) {
  MenuActionFlags& a = focus.actions;
  switch (key) {
    case Key::ArrowUp:
    case Key::W:
      focus.direction = kDirectionUp;
      break;
    case Key::ArrowDown:
    case Key::S:
      focus.direction = kDirectionDown;
      break;
    case Key::ArrowLeft:
    case Key::A:
      focus.direction = kDirectionLeft;
      break;
    case Key::ArrowRight:
    case Key::D:
      focus.direction = kDirectionRight;
      break;
    case Key::Tab:
      focus.direction = shift ? kDirectionUp : kDirectionDown;
      break;
    case Key::Enter:
      // In a text field Enter moves on to the item below.
      if (editing) {
        focus.direction = kDirectionDown;
        focus.enter_in_edit = true;
        break;
      }
      [[fallthrough]];
    default:
      if (bool* const flag = action_flag(a, key, editing)) *flag = true;
      break;
  }
}

void take_focus(MenuFocus& focus, WidgetId id) {
  if (focus.focused != id) focus.focus_changed_to = id;
  focus.focused = id;
}

Vec2 centre(const Rect& r) {
  return {(r.min.x + r.max.x) / 2.0F, (r.min.y + r.max.y) / 2.0F};
}

// The best candidate in the direction from the focused rectangle, if any qualifies.
std::optional<WidgetId> spatial_target(const std::vector<const MenuFocusEntry*>& candidates,
                                       const MenuFocusEntry& from, std::uint8_t direction) {
  const Vec2 c = centre(from.rect);
  const bool vertical = direction == kDirectionUp || direction == kDirectionDown;
  std::optional<WidgetId> best;
  float best_score = 0.0F;
  for (const MenuFocusEntry* entry : candidates) {
    if (entry->id == from.id) continue;
    const Vec2 e = centre(entry->rect);
    float main = 0.0F;
    float cross = 0.0F;
    if (vertical) {
      main = direction == kDirectionUp ? c.y - e.y : e.y - c.y;
      const bool overlap = entry->rect.max.x > from.rect.min.x && from.rect.max.x > entry->rect.min.x;
      cross = overlap ? 0.0F : std::abs(e.x - c.x);
    } else {
      main = direction == kDirectionLeft ? c.x - e.x : e.x - c.x;
      const bool overlap = entry->rect.max.y > from.rect.min.y && from.rect.max.y > entry->rect.min.y;
      cross = overlap ? 0.0F : std::abs(e.y - c.y);
    }
    if (main <= kMinMainDistance) continue;
    const float score = main + kCrossDistanceWeight * cross;
    if (!best || score < best_score) {
      best = entry->id;
      best_score = score;
    }
  }
  return best;
}

struct PumpInput {
  std::optional<Vec2> pointer;
  Vec2 delta{};
  bool any_button_pressed = false;
  bool secondary_pressed = false;
};

}  // namespace

void begin_menu_input_frame(MenuUiState& state, const ui::UiContext& context) {
  MenuFocus& focus = state.focus;
  // 1-2. The lists roll over and the floor is the previous frame's highest layer.
  focus.previous_items = std::move(focus.items);
  focus.items.clear();
  focus.previous_default_focus = std::move(focus.default_focus);
  focus.default_focus = {};
  focus.floor = 0;
  for (const MenuFocusEntry& entry : focus.previous_items) focus.floor = std::max(focus.floor, entry.layer);
  focus.layer = 0;
  focus.navigation_moved = false;
  focus.focus_changed_to.reset();
  focus.actions = {};
  focus.direction = kDirectionNone;
  focus.enter_in_edit = false;
  const std::uint64_t frame = ui::frame_number(context);
  if (frame != focus.pumped_frame && frame != focus.pumped_frame + 1) focus.pending_keys.clear();
  focus.pumped_frame = frame;

  // 3. A text field of the previous frame that holds the keyboard.
  focus.text_in_edit.reset();
  if (const std::optional<WidgetId> keyboard = ui::focused_widget(context)) {
    for (const MenuFocusEntry& entry : focus.previous_items) {
      if (entry.id == *keyboard && entry.kind == MenuItemKind::TextField) focus.text_in_edit = entry.id;
    }
  }
  const bool editing = focus.text_in_edit.has_value();

  // 4-6. The pointer and the keys, under the input lock.
  bool menu_key_used = false;
  bool other_key_pressed = false;
  ui::with_input(context, [&](ui::InputState& input) {
    PumpInput pointer{
        input.pointer,
        {},
        input.buttons_pressed != 0,
        (input.buttons_pressed & (1U << static_cast<unsigned>(ui::PointerButton::Secondary))) != 0};
    if (input.pointer && input.previous_pointer) pointer.delta = *input.pointer - *input.previous_pointer;
    pointer.delta = pointer.delta + input.motion;
    focus.pointer_moved = false;
    if (pointer.pointer) {
      if (focus.pointer_seen) {
        const Vec2 d = *pointer.pointer - focus.pointer_position;
        focus.pointer_moved = std::hypot(d.x, d.y) > kPointerMoveThreshold;
      } else {
        focus.pointer_moved = pointer.delta.x != 0.0F || pointer.delta.y != 0.0F;
      }
      focus.pointer_position = *pointer.pointer;
    }
    focus.pointer_seen = pointer.pointer.has_value();
    if (focus.pointer_moved || pointer.any_button_pressed) focus.input_mode = kInputPointer;
    if (pointer.secondary_pressed && !editing) focus.actions.back = true;

    // Every press of a menu key joins the presses that wait, in the order it was typed.
    for (const ui::InputEvent& event : input.events) {
      if (event.kind != ui::EventKind::Key || !event.pressed || !is_menu_key(event.key) ||
          !plain_or_shift(event.modifiers)) {
        continue;
      }
      if (editing && left_to_text_field(event.key)) continue;
      menu_key_used = true;
      // A held key's repeats mean "go on" only while nothing waits: stored up, they would go on
      // moving the focus after the key was let go.
      if (event.repeat && !focus.pending_keys.empty()) continue;
      if (focus.pending_keys.size() >= kMaxPendingMenuKeys) continue;
      focus.pending_keys.push_back({event.key, event.modifiers.shift});
    }
    for (const Key key : kMenuKeys) {
      if (editing && left_to_text_field(key)) continue;
      ui::Modifiers shift{};
      shift.shift = true;
      (void)ui::consume_key(input, ui::Modifiers{}, key);
      (void)ui::consume_key(input, shift, key);
    }
    if (!editing) {
      for (const ui::InputEvent& event : input.events) {
        if (event.kind == ui::EventKind::Key && event.pressed && !is_menu_key(event.key))
          other_key_pressed = true;
      }
    }
  });
  // The waiting presses this frame can answer, oldest first: one move, which has to come before any
  // action since the page answers the actions after the move, and each action once. The first press
  // that has to follow them waits, and so does every press after it.
  std::size_t taken = 0;
  bool acted = false;
  for (; taken < focus.pending_keys.size(); ++taken) {
    const MenuKeyPress press = focus.pending_keys[taken];
    // A key typed for the menu before a text field took the keyboard is not the field's text.
    if (editing && left_to_text_field(press.key)) continue;
    bool* const flag = action_flag(focus.actions, press.key, editing);
    if (moves_focus(press.key, editing) && (focus.direction != kDirectionNone || acted)) break;
    if (flag != nullptr && *flag) break;
    apply_key(focus, press.key, press.shift, editing);
    acted = acted || flag != nullptr;
    menu_key_used = true;
  }
  focus.pending_keys.erase(focus.pending_keys.begin(),
                           focus.pending_keys.begin() + static_cast<std::ptrdiff_t>(taken));
  focus.actions.keyboard_used = menu_key_used || other_key_pressed;
  if (menu_key_used) focus.input_mode = kInputKeyboard;
  if (focus.pending_input_mode != kNoPendingInputMode) focus.input_mode = focus.pending_input_mode;
  focus.pending_input_mode = kNoPendingInputMode;

  // 7. Escape ends the editing and stays on the page.
  if (focus.actions.back && editing) {
    ui::surrender_focus(context, *focus.text_in_edit);
    focus.actions.back = false;
  }

  // 8. The focus over the previous frame's candidates on the floor layer.
  std::vector<const MenuFocusEntry*> candidates;
  for (const MenuFocusEntry& entry : focus.previous_items) {
    if (entry.layer == focus.floor && entry.kind != MenuItemKind::Unlisted) candidates.push_back(&entry);
  }
  const auto candidate = [&](WidgetId id) -> const MenuFocusEntry* {
    for (const MenuFocusEntry* entry : candidates) {
      if (entry->id == id) return entry;
    }
    return nullptr;
  };
  const MenuFocusEntry* current = focus.focused ? candidate(*focus.focused) : nullptr;
  if (current != nullptr && focus.direction != kDirectionNone &&
      !(current->kind == MenuItemKind::Value &&
        (focus.direction == kDirectionLeft || focus.direction == kDirectionRight))) {
    if (const std::optional<WidgetId> target = spatial_target(candidates, *current, focus.direction)) {
      take_focus(focus, *target);
      focus.navigation_moved = true;
    }
    if (current->kind == MenuItemKind::TextField) ui::surrender_focus(context, current->id);
  } else if (current == nullptr && !candidates.empty()) {
    const auto remembered = focus.remembered.find(focus.floor);
    const auto preferred = focus.previous_default_focus.find(focus.floor);
    WidgetId seed = candidates.front()->id;
    if (remembered != focus.remembered.end() && candidate(remembered->second) != nullptr) {
      seed = remembered->second;
    } else if (preferred != focus.previous_default_focus.end() && candidate(preferred->second) != nullptr) {
      seed = preferred->second;
    }
    take_focus(focus, seed);
  }
  if (focus.focused && candidate(*focus.focused) != nullptr) focus.remembered[focus.floor] = *focus.focused;

  // 9. The action the prompt bar injected.
  if (state.injected_action != kNoMenuAction) {
    switch (static_cast<MenuAction>(state.injected_action)) {
      case MenuAction::Confirm:
        focus.actions.confirm = true;
        break;
      case MenuAction::Back:
        focus.actions.back = true;
        break;
      case MenuAction::Extra:
        focus.actions.extra = true;
        break;
      case MenuAction::Help:
        focus.actions.help = true;
        break;
      case MenuAction::PreviousTab:
        focus.actions.previous_tab = true;
        break;
      case MenuAction::NextTab:
        focus.actions.next_tab = true;
        break;
    }
    state.injected_action = kNoMenuAction;
  }
}

void update_menu_motion_clock(MenuMotion& motion, double time, float step, bool reduced_motion,
                              bool high_contrast) {
  motion.time = time;
  motion.step = std::clamp(step, 0.0F, kMaxMotionStep);
  motion.reduced_motion = reduced_motion;
  motion.high_contrast = high_contrast;
}

MenuItemResponse menu_focus_item(MenuFrame& frame, WidgetId id, const Rect& rect, MenuItemKind kind,
                                 bool enabled) {
  MenuFocus& focus = frame.focus;
  focus.items.push_back({id, rect, focus.layer, kind});
  // A text field's editor senses its own clicks and keys under the same id; the menu only watches
  // the pointer over it.
  const ui::Sense sense = kind == MenuItemKind::TextField ? ui::kSenseNone : ui::Sense{ui::Sense::kClick};
  const ui::Response interaction = ui::ui_interact(frame.ui, rect, id, sense);
  MenuItemResponse response;
  response.enabled = enabled;
  if (focus.layer < focus.floor) return response;

  response.hovered = interaction.hovered;
  if (response.hovered && focus.pointer_moved && focus.focused != id) {
    take_focus(focus, id);
    focus.navigation_moved = true;
  }
  if (interaction.clicked) {
    take_focus(focus, id);
    response.activated = enabled;
    if (focus.pointer_seen) {
      const Vec2 size{std::max(rect.width(), 1.0F), std::max(rect.height(), 1.0F)};
      response.pointer_fraction = Vec2{(focus.pointer_position.x - rect.min.x) / size.x,
                                       (focus.pointer_position.y - rect.min.y) / size.y};
    }
  }
  response.focused = focus.focused == id;
  response.focus_gained = focus.focus_changed_to == id;
  if (kind != MenuItemKind::TextField && response.focused && focus.actions.confirm)
    response.activated = enabled;
  if (enabled && kind == MenuItemKind::Value && response.focused) {
    if (focus.direction == kDirectionLeft) response.step = -1;
    if (focus.direction == kDirectionRight) response.step = 1;
  }
  if (response.focus_gained && focus.navigation_moved) frame.cues.push_back(kCueFocusMoved);
  if (!enabled && response.focused && focus.actions.confirm) frame.cues.push_back(kCueRefused);
  return response;
}

void register_focus_order(MenuFocus& focus, WidgetId id) {
  focus.default_focus.try_emplace(focus.layer, id);
}

void reset_menu_focus(MenuFocus& focus) {
  focus.focused.reset();
  focus.remembered.clear();
  focus.previous_default_focus.clear();
}

void describe_menu_widget(ui::Ui& ui, WidgetId id, const Rect& rect, std::uint8_t role,
                          std::string_view label, bool enabled) {
  ui::ControlInfo info;
  info.label = std::string(label);
  info.enabled = enabled;
  info.kind = role;
  ui::describe_widget_node(ui.context(), id, rect, std::move(info));
}

void show_menu_notice(const MenuMotion& motion, MenuNotice& notice, std::string title, std::string message) {
  notice = MenuNotice{std::move(title), std::move(message), motion.time};
}

float animate_menu_value(MenuMotion& motion, WidgetId id, float target, float speed) {
  const auto [entry, added] = motion.values.try_emplace(id, target);
  float& value = entry->second;
  if (added) return value;
  if (motion.reduced_motion) {
    value = target;
    return value;
  }
  const float reach = speed * motion.step;
  const float remaining = target - value;
  value = std::abs(remaining) <= reach ? target : value + (remaining > 0.0F ? reach : -reach);
  return value;
}

bool enter_key_pressed(const MenuFocus& focus) {
  return focus.text_in_edit.has_value() && focus.enter_in_edit;
}

void clear_menu_actions(MenuFocus& focus) {
  focus.actions = {};
  focus.direction = kDirectionNone;
}

}  // namespace zk::menu
