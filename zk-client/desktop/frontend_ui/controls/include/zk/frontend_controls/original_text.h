// The static texts and the single-line edit field of the earlier game's dialogs at a dialog
// rectangle: one black line from the rectangle's top-left corner (running on past a narrow
// rectangle, hovered only over it), a message text wrapped at its rectangle, a horizontally centred
// variant, and the named edit field.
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

ui::Response original_text_in_font(ui::Ui& ui, const ui::Rect& rect, const std::string& text,
                                   const ui::FontId& font);
ui::Response original_text_str_in_font(ui::Ui& ui, const ui::Rect& rect, std::string_view text,
                                       const ui::FontId& font);
// The same black text broken into lines at the rectangle's width, for a dialog's message texts.
ui::Response original_wrapped_text_in_font(ui::Ui& ui, const ui::Rect& rect, std::string_view text,
                                           const ui::FontId& font);
// These set the region's Body text style to the style font first; it stays set afterwards.
ui::Response original_text_owned(ui::Ui& ui, const ui::Rect& rect, std::string text);
ui::Response original_styled_text(ui::Ui& ui, const ui::Rect& rect, std::string text);
ui::Response original_label_str(ui::Ui& ui, const ui::Rect& rect, std::string_view text);
// Starts on a whole point: floor((left + right - width) / 2), the text no wider than the rectangle.
ui::Response original_centered_text(ui::Ui& ui, const ui::Rect& rect, std::string_view text,
                                    const ui::FontId& font);

// The classic single-line edit field over `text`, keyed by `key`, described with its accessible name
// and its text before and after this frame's edit. The response's changed flag says it was edited.
ui::Response original_named_edit_field(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                       const std::string& accessible_name, std::string& text,
                                       std::uint64_t char_limit, bool enabled);

// A black, unwrapped label with its top-left corner at the point, in the font (the region's override
// font is set for the call and restored); described while hovered.
ui::Response original_label_at(ui::Ui& ui, ui::Vec2 point, const std::string& text, const ui::FontId& font);

}  // namespace zk::frontend_controls
