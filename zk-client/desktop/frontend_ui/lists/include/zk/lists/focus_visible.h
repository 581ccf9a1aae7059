// Small text controls of the editor panels that keep themselves in view: a control that gains the
// keyboard focus, or holds it while partly clipped, is scrolled into view, centred, so that moving
// the focus through a long scrolled panel never leaves it hidden.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::lists {

// Scrolls the enclosing scroll areas so that the control is centred when it gained the focus in
// this frame, or holds it while its rectangle is not wholly visible.
void keep_focused_in_view(const ui::Response& response);

// A label and a single-line editor of `text` (at most `char_limit` characters) keyed by `key` under
// the region's id. `changed` is raised when the editor changed the text and never cleared here.
void labelled_text_field(ui::Ui& ui, std::string_view label, std::string_view key, std::string& text,
                         std::uint64_t char_limit, bool& changed);

ui::Response focus_visible_button(ui::Ui& ui, std::string_view text);
// The button is drawn with the region's enabled flag and `enabled` both required; the region's flag
// is as before afterwards.
ui::Response focus_visible_button_enabled(ui::Ui& ui, bool enabled, std::string_view text);

}  // namespace zk::lists
