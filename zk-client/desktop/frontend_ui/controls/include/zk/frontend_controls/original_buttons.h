// The earlier game's push and two-state buttons in the classic grey look: one button core with its
// five kinds of key, the wrappers the pages call, and the fonts they draw their captions in. A page
// takes the rectangle from `template_control_rect`, draws the button, reads its response (clicked,
// focused) and registers it as a tab stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/text.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::frontend_controls {

inline constexpr ui::Color32 kButtonFace = ui::Color32::rgba(245, 245, 245, 255);
inline constexpr std::uint8_t kToggleOff = 0;
inline constexpr std::uint8_t kToggleOn = 1;
inline constexpr std::uint8_t kNotToggle = 2;

struct ButtonOptions {
  ui::FontId font{};
  bool enabled = true;
  ui::Rect rect{};
  // One-shot: take the focus and scroll into view, centred.
  bool claim_focus = false;
  std::uint8_t toggle_state = kNotToggle;
  // The caption, also the accessible label and description.
  std::string text{};
  bool checked_face = false;
};

// "MS Sans Serif" at 8 points, upright and in italics, each resolved once per process.
[[nodiscard]] ui::FontId classic_dialog_font();
[[nodiscard]] ui::FontId classic_caption_font();
// The region's override font, else the classic dialog font.
[[nodiscard]] ui::FontId style_font(const ui::Ui& ui);

// The core under each kind of key; the button's own id is the child's id with "button".
ui::Response original_button(ui::Ui& ui, const ui::Rect& rect, std::string_view key, ButtonOptions options);
ui::Response original_button_pair(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                  std::string_view second, ButtonOptions options);
ui::Response original_button_byte(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::uint8_t number,
                                  ButtonOptions options);
ui::Response original_button_u16(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::uint16_t number,
                                 ButtonOptions options);

ui::Response original_toggle_button(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                    std::string caption, bool checked);
ui::Response original_toggle_button_id(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                       std::string_view second, std::string caption, bool enabled,
                                       bool checked);
ui::Response original_push_button(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string caption,
                                  bool enabled, bool claim_focus);
ui::Response original_push_button_id(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                     std::string_view second, std::string caption, bool enabled,
                                     bool claim_focus);
ui::Response original_push_button_indexed(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                          std::uint32_t number, std::string caption, bool enabled,
                                          bool claim_focus);
ui::Response original_plain_button(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                   std::uint16_t number, std::string caption, bool enabled);

}  // namespace zk::frontend_controls
