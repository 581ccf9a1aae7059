// The workshop terrain page's text fields ("Terrain name", "Landscape code"): the menu's light text
// field while the page takes input, and in a frame where it does not (a list, a prompt or the chooser
// covers the page, or the canvas paints by keyboard) the same box painted with its text, so that the
// row keeps its shape.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
struct MenuFrame;
}

namespace zk::terrain_editor_live {

// At most this many characters are typed into a field.
inline constexpr std::uint64_t kLiveTextFieldChars = 32;

// Editable: the menu text field on `rect` under `id`, showing `placeholder` while `text` is empty,
// which it edits in place. Read-only: painted only, with no interaction and no accessibility node;
// the text, or the placeholder while it is empty, in the field's text colour.
// `limit` is the most characters the field takes.
void live_text_field(menu::MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect, std::string& text,
                     std::string_view placeholder, bool editable, std::uint64_t limit = kLiveTextFieldChars);

}  // namespace zk::terrain_editor_live
