// One binding row of the modern menu's controls table and the commit of its edits.
#include "zk/controller_input/menu_binding_row.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/controller_input/controls_store.h"
#include "zk/controller_input/game_controls_page.h"
#include "zk/ui/input.h"

namespace zk::controller_input {
namespace {

// Indexed by the gameplay control's index, 0 for WalkLeft to 13 for HighBounce, so the order must
// follow that numbering. binding_target_text puts these names into the text that
// menu_binding_cell_id hashes, so a changed spelling changes the widget ids of that control's
// cells.
constexpr std::array<std::string_view, kGameplayControls> kMbrControlVariants = {
    "WalkLeft",   "WalkRight", "Jump", "Backflip", "AimUp", "AimDown",   "PreviousWeapon",
    "NextWeapon", "Fuse",      "Fire", "Skip",     "Pause", "LowBounce", "HighBounce"};
// Names for the shortcuts from index 17 on: binding_target_text subtracts 17, so 17 gives
// CycleTumbet and 25 gives CycleDetail. A shortcut numbered past 25 needs its own entry here.
constexpr std::array<std::string_view, 9> kMbrLateShortcutVariants = {
    "CycleTumbet",  "AttachedWeapon", "PlacementLeft", "PlacementRight", "WeaponMenu",
    "CenterTumbet", "CycleNames",     "Chat",          "CycleDetail"};

// The position in this array is the numeric value of the BindingKind, because menu_binding_row
// casts the column number straight to the kind. Reordering the titles alone would put them over
// the wrong bindings.
constexpr std::array<std::string_view, 4> kMbrColumns = {"Keyboard", "Second key", "Mouse", "Controller"};
// Shown in place of the binding while the cell waits for input, with the same column order as
// kMbrColumns.
constexpr std::array<std::string_view, 4> kMbrCaptureTexts = {"Press a key…", "Press a key…",
                                                              "Click a button…", "Press a button…"};

// Indexed by the stored mouse code, so code 3 reads "Mouse 4" and code 4 reads "Mouse 5".
constexpr std::array<std::string_view, kMouseButtons> kMbrMouseNames = {"Left click", "Right click",
                                                                        "Middle click", "Mouse 4", "Mouse 5"};
// Indexed by the stored controller code; code 7 is "X" here and "□" in kMbrPlayStationNames, so
// both tables must keep the same order.
constexpr std::array<std::string_view, kControllerButtons> kMbrPadNames = {
    "D-pad down", "D-pad up", "A",  "B",  "D-pad left", "D-pad right", "Y",
    "X",          "LB",       "RB", "LT", "RT",         "Menu",        "View"};
constexpr std::array<std::string_view, kControllerButtons> kMbrPlayStationNames = {
    "D-pad down", "D-pad up", "✕",  "○",  "D-pad left", "D-pad right", "△",
    "□",          "L1",       "R1", "L2", "R2",         "Options",     "Share"};

// Geometry in menu units.
constexpr float kMbrRowHeight = 2.3F;
// Added to the row height when the cursor moves on, which makes each row 2.3 + 0.32 = 2.62 units
// tall.
constexpr float kMbrRowGap = 0.32F;
constexpr float kMbrCaptionGap = 0.6F;
// Four cells and the three gaps between them take 4 * 7.4 + 3 * 0.5 = 31.1 units at the right of
// the row; the caption gets what remains.
constexpr float kMbrCellWidth = 7.4F;
constexpr float kMbrCellHeight = 2.0F;
// Centers the cell in its row: 0.15 above, 2.0 of cell and 0.15 below add up to the row height of
// 2.3.
constexpr float kMbrCellTop = 0.15F;
constexpr float kMbrCellGap = 0.5F;
constexpr float kMbrTextSize = 0.9F;
constexpr float kMbrCornerRadius = 0.5F;

constexpr float kMbrFocusSpeed = 3.5714285F;
// The cell reaches 1.04 times its size when the ease is 1, and about 1.043 at the peak of the
// overshoot.
constexpr float kMbrFocusGrowth = 0.04F;
// Passed to the stroke without the unit factor, unlike the corner radius, so the outline does not
// thicken with the menu.
constexpr float kMbrOutlineWidth = 2.0F;
// 40 percent of 255; fades the unbound mark against real bindings.
constexpr std::uint8_t kMbrUnboundAlpha = 102;

constexpr ui::Color32 kMbrInk = ui::Color32::rgba(58, 26, 8, 255);
constexpr ui::Color32 kMbrOutline = ui::Color32::rgba(208, 33, 60, 255);

// Rounds first and clamps before the cast, since a bare cast to eight bits would wrap 256 to 0.
[[nodiscard]] std::uint8_t mbr_channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The cell's fill: a slow pulse while it captures, else a glow that grows with the focus.
[[nodiscard]] ui::Color32 mbr_fill(bool capturing, double time, float eased) {
  if (capturing) {
    // The sine is mapped to 0..1 and halved, so p runs from 0 to 0.5 and the color swings between
    // (255, 207, 63) and (251, 219, 112).
    const double p = std::clamp(0.5 * (0.5 * std::sin(5.0 * time) + 0.5), 0.0, 1.0);
    return ui::Color32::rgba(mbr_channel(255.0 - 8.0 * p), mbr_channel(207.0 + 24.0 * p),
                             mbr_channel(63.0 + 98.0 * p), 255);
  }
  // The clamp matters because a focused ease rises above 1. At 0 the fill is the ink color with
  // alpha 20, at 1 it is white with alpha 150.
  const double w = std::clamp(static_cast<double>(eased), 0.0, 1.0);
  return ui::Color32::rgba(mbr_channel(58.0 + 197.0 * w), mbr_channel(26.0 + 229.0 * w),
                           mbr_channel(8.0 + 247.0 * w), mbr_channel(20.0 + 130.0 * w));
}

// A focused cell overshoots a little as it grows; an unfocused one settles without overshoot.
[[nodiscard]] float mbr_ease(float value, bool focused) {
  const float v = std::clamp(value, 0.0F, 1.0F);
  // Runs from -1 at the start to 0 at the end, so both curves below begin at about 0 and end at 1.
  const float d = v - 1.0F;
  // At a value of 0.6 the focused curve gives 1 - 0.162 + 0.245 = 1.083, its peak, before it falls
  // back to 1. The unfocused curve at 0.5 gives 1 - 0.0625 = 0.9375.
  return focused ? 1.0F + 2.5314221F * d * d * d + 1.531422F * d * d : 1.0F - d * d * d * d;
}

[[nodiscard]] ui::Rect mbr_scaled(const ui::Rect& rect, float factor) {
  const ui::Vec2 c = rect.center();
  const float hw = rect.width() * 0.5F * factor;
  const float hh = rect.height() * 0.5F * factor;
  return {{c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}};
}

// The index alone does not tell a gameplay control from a shortcut with the same number, so the
// caller must pass the capture slot of the row's own table.
[[nodiscard]] bool mbr_capturing(const std::optional<ControlCapture>& capture, std::uint8_t index,
                                 BindingKind kind) {
  return capture && capture->index == index && capture->kind == kind;
}

// The binding text of a cell, none when unbound.
[[nodiscard]] std::optional<std::string> mbr_binding(const GameplayControls& w, BindingTarget target,
                                                     BindingKind kind, bool playstation) {
  const std::uint8_t i = target.index;
  // The three helpers test for kNoInput before they look up a name, because the name functions
  // check that the code is in range.
  const auto key = [](std::uint8_t code) -> std::optional<std::string> {
    if (code == kNoInput) return std::nullopt;
    return menu_key_name(code);
  };
  const auto mouse = [](std::uint8_t code) -> std::optional<std::string> {
    if (code == kNoInput) return std::nullopt;
    return std::string(menu_mouse_name(code));
  };
  const auto pad = [playstation](std::uint8_t code) -> std::optional<std::string> {
    if (code == kNoInput) return std::nullopt;
    return std::string(menu_controller_name(code, playstation));
  };
  // Controls and shortcuts both count from 0 in separate arrays, so the target's flag has to pick
  // the set before the index is used.
  if (target.shortcut) {
    switch (kind) {
      case BindingKind::Key:
        return key(w.shortcut_key[i]);
      case BindingKind::AltKey:
        return std::nullopt;
      case BindingKind::Mouse:
        return mouse(w.shortcut_mouse[i]);
      case BindingKind::Pad:
        return pad(w.shortcut_pad[i]);
    }
    return std::nullopt;
  }
  switch (kind) {
    case BindingKind::Key:
      return key(w.key[i]);
    case BindingKind::AltKey:
      return key(w.second_key[i]);
    case BindingKind::Mouse:
      return mouse(w.mouse[i]);
    case BindingKind::Pad:
      // The button byte can outlive its binding, so the flag decides whether the remembered button
      // is shown.
      return w.pad_bound[i] == 1 ? pad(w.pad[i]) : std::nullopt;
  }
  return std::nullopt;
}

// Clears the focused cell's binding on the menu's clear request. A gameplay control keeps its
// primary key, so that clear is refused and nothing is committed.
void mbr_clear(GameplayControlsPage& page, MenuBindingState& menu, MenuFrame& frame, BindingTarget target,
               BindingKind kind) {
  GameplayControls& w = page.working;
  const std::uint8_t i = target.index;
  // Returns before the working copy is touched, so the refusal leaves the key in place and only
  // adds a cue and a status text.
  if (!target.shortcut && kind == BindingKind::Key) {
    frame.cues.push_back(kMenuCueRefused);
    menu.status = std::string(kKeepKeyText);
    return;
  }
  if (target.shortcut) {
    if (kind == BindingKind::Key) w.shortcut_key[i] = kNoInput;
    if (kind == BindingKind::Mouse) w.shortcut_mouse[i] = kNoInput;
    if (kind == BindingKind::Pad) w.shortcut_pad[i] = kNoInput;
  } else {
    if (kind == BindingKind::AltKey) w.second_key[i] = kNoInput;
    if (kind == BindingKind::Mouse) w.mouse[i] = kNoInput;
    // The button byte stays remembered; a later capture puts it back in use.
    if (kind == BindingKind::Pad) w.pad_bound[i] = 0;
  }
  // Pushed before the commit, which may add a refusal cue of its own behind it.
  frame.cues.push_back(kMenuCueCleared);
  commit_menu_controls(page, menu, frame.cues);
}

// The id of a row's cell, hashed once for every control and shortcut: every row is drawn on every
// frame the table shows, four cells each.
[[nodiscard]] ui::WidgetId mbr_cell_id(BindingTarget target, BindingKind kind) {
  using RowIds = std::array<ui::WidgetId, kMbrColumns.size()>;
  // Built on the first call and kept for the program's life. Gameplay controls fill the first rows
  // and shortcut 0 follows at row kGameplayControls, the same offset the lookup below adds.
  static const std::array<RowIds, kGameplayControls + kClassicShortcuts> kIds = [] {
    std::array<RowIds, kGameplayControls + kClassicShortcuts> ids{};
    for (std::size_t row = 0; row < ids.size(); ++row) {
      const bool shortcut = row >= kGameplayControls;
      const auto index = static_cast<std::uint8_t>(shortcut ? row - kGameplayControls : row);
      for (std::size_t column = 0; column < kMbrColumns.size(); ++column)
        ids[row][column] =
            menu_binding_cell_id(BindingTarget{shortcut, index}, static_cast<BindingKind>(column));
    }
    return ids;
  }();
  const std::size_t row = target.shortcut ? kGameplayControls + target.index : target.index;
  const auto column = static_cast<std::size_t>(kind);
  // Guards the table against a target or kind outside it. Such a call takes the uncached path,
  // where binding_target_text checks the index.
  if ((target.shortcut ? target.index >= kClassicShortcuts : target.index >= kGameplayControls) ||
      column >= kMbrColumns.size())
    return menu_binding_cell_id(target, kind);
  return kIds[row][column];
}

}  // namespace

// Builds a distinct text for each target, which keeps the hashed cell ids of controls and
// shortcuts apart. Shortcuts fall into three ranges: 0 to 4 are Fuse1 to Fuse5, 5 to 16 are
// Category1 to Category12, and the rest are named by kMbrLateShortcutVariants.
std::string binding_target_text(BindingTarget target) {
  if (!target.shortcut) {
    ZK_CHECK(target.index < kGameplayControls, "gameplay control index out of range");
    return fmt::format("Control({})", kMbrControlVariants[target.index]);
  }
  ZK_CHECK(target.index < kClassicShortcuts, "classic shortcut index out of range");
  if (target.index <= 4) return fmt::format("Shortcut(Fuse{})", target.index + 1);
  if (target.index <= 16) return fmt::format("Shortcut(Category{})", target.index - 4);
  return fmt::format("Shortcut({})", kMbrLateShortcutVariants[target.index - 17]);
}

// The target's text separates the rows and the kind byte separates the four cells of one row.
// mbr_cell_id caches these results, so both paths give the same id.
ui::WidgetId menu_binding_cell_id(BindingTarget target, BindingKind kind) {
  ui::IdHasher hasher;
  hasher.key(kMenuBindingKey).key(binding_target_text(target)).u8(static_cast<std::uint8_t>(kind));
  return hasher.finish();
}

// Overrides the names that should read as a short word or as the printed character, and leaves the
// other keys to ui::key_name.
std::string menu_key_name(std::uint8_t key) {
  using ui::Key;
  switch (static_cast<Key>(key)) {
    case Key::ArrowDown:
      return "Down";
    case Key::ArrowLeft:
      return "Left";
    case Key::ArrowRight:
      return "Right";
    case Key::ArrowUp:
      return "Up";
    case Key::Escape:
      return "Esc";
    case Key::Backspace:
      return "Backspace";
    case Key::PageUp:
      return "Page Up";
    case Key::PageDown:
      return "Page Down";
    case Key::Comma:
      return ",";
    case Key::Backslash:
      return "\\";
    case Key::Slash:
      return "/";
    case Key::OpenBracket:
      return "[";
    case Key::CloseBracket:
      return "]";
    case Key::Backtick:
      return "`";
    case Key::Minus:
      return "-";
    case Key::Period:
      return ".";
    case Key::Plus:
      return "+";
    case Key::Equals:
      return "=";
    case Key::Semicolon:
      return ";";
    case Key::Quote:
      return "'";
    default:
      break;
  }
  // Checked only after the switch, since the listed keys need no lookup; a code such as 255
  // matches no case and must be stopped before key_name.
  ZK_CHECK(key < ui::kKeyCount, "key code out of range");
  return std::string(ui::key_name(static_cast<Key>(key)));
}

// The view points at a string literal, so it stays valid for callers that keep it.
std::string_view menu_mouse_name(std::uint8_t button) {
  ZK_CHECK(button < kMouseButtons, "mouse button out of range");
  return kMbrMouseNames[button];
}

std::string_view menu_controller_name(std::uint8_t button, bool playstation) {
  ZK_CHECK(button < kControllerButtons, "controller button out of range");
  return playstation ? kMbrPlayStationNames[button] : kMbrPadNames[button];
}

// Draws the caption and four cells, and handles the edits made on them. An activated cell only
// arms a capture in the page; the input itself is taken later by the capture step. A clear request
// is carried out and committed at once. The cursor moves down one row at the end, so rows stack in
// call order.
void menu_binding_row(GameplayControlsPage& page, MenuBindingState& menu, MenuFrame& frame,
                      MenuCursor& cursor, bool is_shortcut, std::uint8_t index, std::string_view label) {
  const BindingTarget target{is_shortcut, index};
  const float u = frame.unit;
  const float top = cursor.y;
  const float right = cursor.x + cursor.width;
  const float cells_left = right - 4.0F * kMbrCellWidth * u - 3.0F * kMbrCellGap * u;

  const ui::Rect caption{{cursor.x, top}, {cells_left - kMbrCaptionGap * u, top + kMbrRowHeight * u}};
  frame.paint_fitted_text(caption, label, kMbrTextSize * u, kMbrInk, 0.0F);

  // Picks the slot of this row's own table, so that control 3 does not light up while shortcut 3
  // is captured.
  const std::optional<ControlCapture>& own_capture =
      is_shortcut ? page.shortcut_capture : page.control_capture;
  // Read once before the loop: a capture armed by one cell does not change how the rest of this
  // row is drawn until the next frame.
  const bool any_capture = page.control_capture.has_value() || page.shortcut_capture.has_value();
  const bool playstation = frame.last_input_device == kPlayStationDevice;

  for (std::uint8_t column = 0; column < kMbrColumns.size(); ++column) {
    const auto kind = static_cast<BindingKind>(column);
    const ui::WidgetId id = mbr_cell_id(target, kind);
    const float left = cells_left + static_cast<float>(column) * (kMbrCellWidth + kMbrCellGap) * u;
    const ui::Rect rect{{left, top + kMbrCellTop * u},
                        {left + kMbrCellWidth * u, top + (kMbrCellTop + kMbrCellHeight) * u}};

    const bool capturing = mbr_capturing(own_capture, index, kind);
    const bool second_key_of_shortcut = is_shortcut && kind == BindingKind::AltKey;
    // While a capture waits, only its own cell stays enabled, so the focus can remain where the
    // capture expects it. A shortcut has no second key, so that cell is disabled in every state.
    const bool enabled = (!any_capture || capturing) && !second_key_of_shortcut;
    const MenuItemResponse response = frame.focus_item(id, rect, enabled);

    const std::optional<std::string> binding = mbr_binding(page.working, target, kind, playstation);
    const std::string binding_text = binding.value_or(std::string(kUnboundMark));
    // The description names the stored binding even during a capture, for example "Jump, Mouse:
    // Right click", while the painted text switches to the prompt.
    frame.describe(id, rect, ui::kKindButton,
                   fmt::format("{}, {}: {}", label, kMbrColumns[column], binding_text), enabled);
    const std::string_view shown = capturing ? kMbrCaptureTexts[column] : std::string_view(binding_text);

    // The child id gives every cell its own animation value, apart from the id used for focus.
    const float value =
        frame.animate(ui::widget_id_with_key(id, "focus"), response.focused ? 1.0F : 0.0F, kMbrFocusSpeed);
    const float eased = mbr_ease(value, response.focused);
    // Only the painted shape grows; focus handling and the description keep the unscaled rect.
    const ui::Rect cell = mbr_scaled(rect, 1.0F + kMbrFocusGrowth * eased);
    frame.fill_rounded_rect(cell, kMbrCornerRadius * u, mbr_fill(capturing, frame.time, eased));
    if (response.focused || capturing)
      frame.stroke_rounded_rect(cell, kMbrCornerRadius * u, kMbrOutlineWidth, kMbrOutline);
    ui::Color32 ink = kMbrInk;
    if (!capturing && !binding) ink = ui::Color32::rgba(ink.r(), ink.g(), ink.b(), kMbrUnboundAlpha);
    frame.paint_fitted_text(cell, shown, kMbrTextSize * u, ink, 0.5F);

    // The capturing cell is still enabled, so without this test activating it again would arm a
    // second capture over the first.
    if (!any_capture) {
      if (response.activated && enabled) {
        // The capture is canceled when the focus is on another widget than the one it stores, so
        // the activated cell must hold the focus.
        frame.request_focus(id);
        if (is_shortcut) {
          // At most one of the two slots may be armed, so the other one is emptied first.
          page.control_capture.reset();
          page.shortcut_capture = ControlCapture{kind, index, id};
        } else {
          page.shortcut_capture.reset();
          page.control_capture = ControlCapture{kind, index, id};
        }
        page.status.clear();
        menu.capture_pending = true;
        menu.status.clear();
        frame.cues.push_back(kMenuCueCapture);
      } else if (response.focused && menu.clear_requested) {
        // Consumed by the focused cell, so the request is not carried out again for a later cell
        // or frame.
        menu.clear_requested = false;
        mbr_clear(page, menu, frame, target, kind);
      }
    }

    if (frame.shows_item_hint(id)) {
      std::string hint;
      if (capturing) {
        hint = kind == BindingKind::Pad ? "Press one controller button. Select cancels."
                                        : "Press one input. Escape cancels.";
      } else {
        hint = fmt::format("Select to rebind {}. X clears it.", label);
      }
      frame.set_item_hint(id, rect, std::move(hint));
    }
  }
  // The next row starts 2.62 units lower.
  cursor.y += (kMbrRowHeight + kMbrRowGap) * u;
}

// Applies the working copy through apply_gameplay_controls. On failure the error text becomes the
// menu's status and a refusal cue is added; on success an older message is cleared, so a stale
// refusal does not stay on screen.
void commit_menu_controls(GameplayControlsPage& page, MenuBindingState& menu,
                          std::vector<std::uint8_t>& cues) {
  const std::expected<void, base::TextError> outcome = apply_gameplay_controls(page);
  if (!outcome) {
    cues.push_back(kMenuCueRefused);
    menu.status = outcome.error().message();
    return;
  }
  menu.status.clear();
}

}  // namespace zk::controller_input
