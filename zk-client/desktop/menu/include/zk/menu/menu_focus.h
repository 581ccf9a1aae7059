// The menu's own focus: one focused item at most, moved by the arrow keys (or WASD, or Tab), taken
// by a moving pointer and by a click, and activated by Enter, Space or a click. Every frame starts
// with `begin_menu_input_frame`, which turns the frame's keys and pointer into action flags and a
// focus move over the previous frame's items; each item then registers with `menu_focus_item` and
// reads its response. Items registered on a layer below the highest layer of the previous frame are
// inert, which is how an open overlay shuts off the page beneath it. The frame also carries the
// animated values, the notice and the queue of menu sound cues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
class UiContext;
enum class Key : std::uint8_t;
}  // namespace zk::ui

namespace zk::menu {

enum class MenuItemKind : std::uint8_t {
  // Confirm activates it; all four directions move focus.
  Plain = 0,
  // Confirm activates it; left and right step its value instead of moving focus.
  Value = 1,
  // Confirm does not activate it; moving focus away releases the keyboard from it.
  TextField = 2,
  // Clickable and hoverable, never reached or seeded by keyboard navigation.
  Unlisted = 255,
};

enum class MenuAction : std::uint8_t {
  Confirm = 0,
  Back = 1,
  Extra = 2,
  Help = 3,
  PreviousTab = 4,
  NextTab = 5,
};
inline constexpr std::uint8_t kNoMenuAction = 255;

// Direction codes of a frame.
inline constexpr std::uint8_t kDirectionUp = 0;
inline constexpr std::uint8_t kDirectionDown = 1;
inline constexpr std::uint8_t kDirectionLeft = 2;
inline constexpr std::uint8_t kDirectionRight = 3;
inline constexpr std::uint8_t kDirectionNone = 255;

// Input modes: 0 keyboard, 1 pointer, 2 and higher a gamepad (the value picks its glyph family).
inline constexpr std::uint8_t kInputKeyboard = 0;
inline constexpr std::uint8_t kInputPointer = 1;
inline constexpr std::uint8_t kNoPendingInputMode = 255;

// Menu sound cues.
inline constexpr std::uint8_t kCueFocusMoved = 0;
inline constexpr std::uint8_t kCueActivated = 1;
inline constexpr std::uint8_t kCueBack = 2;
inline constexpr std::uint8_t kCueRefused = 6;
inline constexpr std::uint8_t kCueModalOpened = 7;

struct MenuFocusEntry {
  ui::WidgetId id{};
  ui::Rect rect{};
  std::uint32_t layer = 0;
  MenuItemKind kind = MenuItemKind::Plain;
};

// A menu key press that the pump has taken out of the input and not yet applied.
struct MenuKeyPress {
  ui::Key key{};
  bool shift = false;
  friend bool operator==(const MenuKeyPress&, const MenuKeyPress&) = default;
};

// At most this many presses wait for later frames. A press that finds the queue full is dropped, so
// that what is applied is always the beginning of what was typed, in its order.
inline constexpr std::size_t kMaxPendingMenuKeys = 16;

struct MenuActionFlags {
  bool confirm = false;
  bool back = false;
  bool extra = false;
  bool help = false;
  bool previous_tab = false;
  bool next_tab = false;
  bool keyboard_used = false;
  friend bool operator==(const MenuActionFlags&, const MenuActionFlags&) = default;
};

struct MenuFocus {
  std::optional<ui::WidgetId> focused{};
  // Set when focus moves to a different item in this frame.
  std::optional<ui::WidgetId> focus_changed_to{};
  // The text field that holds the UI library's keyboard focus at the start of the frame.
  std::optional<ui::WidgetId> text_in_edit{};
  std::vector<MenuFocusEntry> items{};
  // Navigation works on the previous frame's items: this frame's exist only once they are drawn.
  std::vector<MenuFocusEntry> previous_items{};
  MenuActionFlags actions{};
  std::uint8_t direction = kDirectionNone;
  // The item last focused on each layer.
  std::unordered_map<std::uint32_t, ui::WidgetId> remembered{};
  std::unordered_map<std::uint32_t, ui::WidgetId> previous_default_focus{};
  // The first registration for a layer in this frame wins.
  std::unordered_map<std::uint32_t, ui::WidgetId> default_focus{};
  bool pointer_seen = false;
  ui::Vec2 pointer_position{};
  // The layer items are registered on now; 0 at the start of each frame.
  std::uint32_t layer = 0;
  // The highest layer of the previous frame's items; items below it are inert.
  std::uint32_t floor = 0;
  bool pointer_moved = false;
  // Focus was moved by a direction or by hovering this frame.
  bool navigation_moved = false;
  std::uint8_t input_mode = kInputKeyboard;
  std::uint8_t pending_input_mode = kNoPendingInputMode;
  // Enter was pressed in this frame while a text field was in edit. The pump takes the key out of
  // the input (it moves the focus down), so this is the only trace of it that pages can read.
  bool enter_in_edit = false;
  // The menu key presses that wait for a later frame, oldest first. A frame applies one focus move,
  // only before any action because the page answers the actions after the move, and each action
  // once; the presses beyond that wait here, so that keys typed quickly on a slow frame are neither
  // lost nor applied out of their order.
  std::vector<MenuKeyPress> pending_keys{};
  // The UI frame of the latest pump. Presses wait only from one frame to the next: a menu that was
  // not drawn for a while drops them rather than acting on keys meant for another screen.
  std::uint64_t pumped_frame = 0;
};

// Raises the focus layer for the items of a modal (a card, a prompt, a dialog) while it is drawn, so
// that navigation stays among them, and lowers it again when the modal's drawing ends.
class MenuFocusLayer {
 public:
  explicit MenuFocusLayer(MenuFocus& focus) : focus_(focus) { focus_.layer += 1; }
  MenuFocusLayer(const MenuFocusLayer&) = delete;
  MenuFocusLayer& operator=(const MenuFocusLayer&) = delete;
  ~MenuFocusLayer() { focus_.layer = focus_.layer > 0 ? focus_.layer - 1 : 0; }

 private:
  MenuFocus& focus_;
};

struct MenuItemResponse {
  // Only on the frame the item is clicked: the pointer relative to the item, 0..1 on each axis.
  std::optional<ui::Vec2> pointer_fraction{};
  std::int32_t step = 0;
  bool focused = false;
  bool hovered = false;
  bool activated = false;
  bool focus_gained = false;
  bool enabled = false;
};

struct MenuNotice {
  std::string title{};
  std::string message{};
  double shown_at = 0.0;
};

struct MenuMotion {
  std::unordered_map<ui::WidgetId, float> values{};
  double time = 0.0;
  // Seconds since the previous frame, 0 to 0.1.
  float step = 0.0F;
  bool reduced_motion = false;
  bool high_contrast = false;
};

// The menu's input and focus state for the whole run.
struct MenuUiState {
  MenuFocus focus{};
  std::vector<std::uint8_t> cues{};
  MenuNotice notice{};
  MenuMotion motion{};
  // The action that the prompt bar injects into the next frame; kNoMenuAction for none.
  std::uint8_t injected_action = kNoMenuAction;
};

struct MenuArtTexture;
// The menu artwork by name, in byte-wise name order.
using MenuArtTextures = std::map<std::string, MenuArtTexture, std::less<>>;

// What every page and widget of one frame draws with.
struct MenuFrame {
  MenuFrame(ui::Ui& ui_, MenuFocus& focus_, MenuMotion& motion_, std::vector<std::uint8_t>& cues_,
            MenuNotice& notice_, float unit_ = 16.0F, const MenuArtTextures* art_ = nullptr)
      : ui(ui_), focus(focus_), motion(motion_), cues(cues_), notice(notice_), unit(unit_), art(art_) {}

  ui::Ui& ui;
  MenuFocus& focus;
  MenuMotion& motion;
  std::vector<std::uint8_t>& cues;
  MenuNotice& notice;
  // The layout unit in points.
  float unit = 16.0F;
  // The menu artwork that pages paint from by name; none paints no artwork.
  const MenuArtTextures* art = nullptr;
};

// The start of a frame, before any item registers: rolls the item lists, reads the pointer and the
// menu keys (removing those it interprets from the frame's input, and keeping those that must wait
// for a later frame in `MenuFocus::pending_keys`) and moves or seeds the focus.
void begin_menu_input_frame(MenuUiState& state, const ui::UiContext& context);

// The motion clock: the UI library's time, its frame step clamped to 0..0.1 s and the preferences.
void update_menu_motion_clock(MenuMotion& motion, double time, float step, bool reduced_motion,
                              bool high_contrast);

[[nodiscard]] MenuItemResponse menu_focus_item(MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect,
                                               MenuItemKind kind, bool enabled);

// Makes the id the current layer's default focus unless the layer already has one this frame.
void register_focus_order(MenuFocus& focus, ui::WidgetId id);

// Clears the focus and the memories of focus, so that the next screen is seeded afresh.
void reset_menu_focus(MenuFocus& focus);

// Hover-only sensing over the rectangle and an accessibility node of the UI library's widget kind.
void describe_menu_widget(ui::Ui& ui, ui::WidgetId id, const ui::Rect& rect, std::uint8_t role,
                          std::string_view label, bool enabled);

void show_menu_notice(const MenuMotion& motion, MenuNotice& notice, std::string title, std::string message);

// The animated value of the id moved toward the target by speed × the frame step; a new value starts
// at its target, and under reduced motion it jumps there.
float animate_menu_value(MenuMotion& motion, ui::WidgetId id, float target, float speed);

// Whether Enter was pressed in this frame while a text field held the keyboard; false while no
// field is in edit, since Enter is then the confirm key.
[[nodiscard]] bool enter_key_pressed(const MenuFocus& focus);

// Clears the seven action flags and the direction, when a page has used them.
void clear_menu_actions(MenuFocus& focus);

}  // namespace zk::menu
