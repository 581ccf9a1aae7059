// The modern menu's binding row: one gameplay control or classic shortcut with its four binding
// cells (keyboard, second key, mouse, controller), each showing its binding in the menu's own names,
// arming a capture when activated and clearing its binding on the menu's clear request; and the
// commit that puts the edited bindings in force. The row draws through the modern menu's frame
// services, which it knows only through `MenuFrame`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zk/controller_input/controls_page_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::controller_input {

inline constexpr std::string_view kMenuBindingKey = "menu-settings-binding";
inline constexpr std::string_view kUnboundMark = "—";
// The last-input device code of a PlayStation-family controller.
inline constexpr std::uint8_t kPlayStationDevice = 3;

// The menu cues the row queues.
inline constexpr std::uint8_t kMenuCueCleared = 5;
inline constexpr std::uint8_t kMenuCueRefused = 6;
inline constexpr std::uint8_t kMenuCueCapture = 7;

inline constexpr std::string_view kKeepKeyText =
    "Every action keeps a keyboard key. Choose another key instead.";

// A row's subject: a gameplay control (0 to 13) or a classic shortcut (0 to 25).
struct BindingTarget {
  bool shortcut = false;
  std::uint8_t index = 0;
};

// "Control(WalkLeft)", "Shortcut(Fuse1)": part of the cells' widget ids.
[[nodiscard]] std::string binding_target_text(BindingTarget target);
// The id of a row's cell for a binding kind.
[[nodiscard]] ui::WidgetId menu_binding_cell_id(BindingTarget target, BindingKind kind);

// The display names the row shows ("Down", "Esc", "Page Up", "," ...; "Left click"; "A" or "✕").
[[nodiscard]] std::string menu_key_name(std::uint8_t key);
[[nodiscard]] std::string_view menu_mouse_name(std::uint8_t button);
[[nodiscard]] std::string_view menu_controller_name(std::uint8_t button, bool playstation);

// What the menu answers for a registered item in this frame.
struct MenuItemResponse {
  bool focused = false;
  bool hovered = false;
  bool activated = false;
};

// The modern menu's frame: its unit and clock, the device of the last input, the queue of menu
// cues, and the item, animation, hint and painting services its widgets share.
class MenuFrame {
 public:
  MenuFrame() = default;
  MenuFrame(const MenuFrame&) = delete;
  MenuFrame& operator=(const MenuFrame&) = delete;
  virtual ~MenuFrame() = default;

  float unit = 16.0F;
  double time = 0.0;
  std::uint8_t last_input_device = 0;
  std::vector<std::uint8_t> cues{};

  // Registers a focusable item; a disabled item never reports activation.
  virtual MenuItemResponse focus_item(ui::WidgetId id, const ui::Rect& rect, bool enabled) = 0;
  // Gives the item the keyboard focus.
  virtual void request_focus(ui::WidgetId id) = 0;
  virtual void describe(ui::WidgetId id, const ui::Rect& rect, ui::WidgetKind kind, std::string label,
                        bool enabled) = 0;
  // The stored value moved toward `target` at `speed` per second (the target itself on first use).
  virtual float animate(ui::WidgetId id, float target, float speed) = 0;
  // Shown by the menu while the item is focused.
  virtual void set_item_hint(ui::WidgetId item, const ui::Rect& rect, std::string hint) = 0;
  // Whether a hint given for the item in this frame would be kept; the row writes none otherwise.
  [[nodiscard]] virtual bool shows_item_hint(ui::WidgetId /*item*/) const { return true; }
  // Paints the text in the rect, smaller until it fits; `align` 0 left, 0.5 centred.
  virtual void paint_fitted_text(const ui::Rect& rect, std::string_view text, float size, ui::Color32 color,
                                 float align) = 0;
  virtual void fill_rounded_rect(const ui::Rect& rect, float radius, ui::Color32 fill) = 0;
  virtual void stroke_rounded_rect(const ui::Rect& rect, float radius, float width, ui::Color32 color) = 0;
};

// The menu's state that the row shares with its settings tab: the status line, the clear request
// (the X button) and the flag that a capture was armed and the bindings are to be committed once it
// has ended.
struct MenuBindingState {
  std::string status{};
  bool clear_requested = false;
  bool capture_pending = false;
};

// Where the next row goes: its top and its horizontal span.
struct MenuCursor {
  float x = 0.0F;
  float y = 0.0F;
  float width = 0.0F;
};

// Draws one row and moves the cursor below it. `index` is the control (0 to 13) or, with
// `is_shortcut`, the classic shortcut (0 to 25); `label` is the row's caption.
void menu_binding_row(GameplayControlsPage& page, MenuBindingState& menu, MenuFrame& frame,
                      MenuCursor& cursor, bool is_shortcut, std::uint8_t index, std::string_view label);

// Applies and saves the working copy; a refusal or a failed save plays the refusal cue and shows its
// message on the menu's status line, success clears the line.
void commit_menu_controls(GameplayControlsPage& page, MenuBindingState& menu,
                          std::vector<std::uint8_t>& cues);

}  // namespace zk::controller_input
