// The classic controls besides the push buttons and static texts: the selectable row of a list,
// the picture button drawn from the earlier game's own button bitmaps, a labelled single-line text
// field, a plain text button, and the activation rule of the original-style pages (a pointer acts
// when its button goes down over a control, the keyboard when it clicks the focused control).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/ui/geometry.h"
#include "zk/ui/text.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::frontend_controls {

inline constexpr float kClassicRowHeight = 13.0F;
inline constexpr float kRowTextIndent = 2.0F;
inline constexpr ui::Color32 kDisabledRowText = ui::Color32::rgba(166, 166, 166, 255);
inline constexpr std::string_view kImageButtonKey = "original-image-button";

// The look of one selectable row.
struct ListRowStyle {
  ui::FontId font{};
  // Its colour is the text colour of a selected row.
  ui::Stroke selected_stroke{};
  ui::Color32 selected_fill{};
  float row_height = kClassicRowHeight;
};

// The row style in the classic selection colours, normal or in high contrast, 13 points high.
[[nodiscard]] ListRowStyle classic_row_style(const ui::Ui& ui);

ui::Response selectable_row(ui::Ui& ui, const std::string& text, bool selected, bool enabled,
                            const ListRowStyle& style);
ui::Response classic_selectable_row(ui::Ui& ui, const std::string& text, bool selected, bool enabled);

// Three bitmap ids in one word: normal in bits 0-15, highlighted in 16-31, disabled in 32-47.
[[nodiscard]] constexpr std::uint64_t image_button_bitmaps(std::uint16_t normal, std::uint16_t highlighted,
                                                           std::uint16_t disabled) {
  return std::uint64_t{normal} | std::uint64_t{highlighted} << 16 | std::uint64_t{disabled} << 32;
}

// The picture button; the text names it (part of its id) and is its accessible name. It does not
// act by itself: the page asks `is_activated`.
ui::Response original_image_button(ui::Ui& ui, const dialog_geometry::FrontendBitmaps& bitmaps,
                                   const ui::Rect& control_rect, const ui::Rect& image_rect,
                                   std::uint64_t bitmap_ids, const std::string& text, bool enabled,
                                   bool focus_request);

// The bitmap an image button shows for a press state.
[[nodiscard]] std::uint16_t image_button_bitmap(std::uint64_t bitmap_ids, std::uint32_t press_state);

// A label, then a framed single-line editor of `text` with a character limit.
ui::Response original_edit_field(ui::Ui& ui, const std::string& label, std::string_view key,
                                 std::string& text, std::uint64_t char_limit, float width, bool enabled);

ui::Response classic_text_button(ui::Ui& ui, const std::string& text, bool enabled);

[[nodiscard]] bool is_activated(const ui::Ui& ui, const ui::Response& response);

}  // namespace zk::frontend_controls
