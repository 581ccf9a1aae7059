// The controls that every part of the modern scheme editor page draws the same way: buttons and
// captioned text fields that report their focus to the scheme editor's focus memory, and the
// collapsible sections of the copies panel.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/scheme_editor_modern/section_header.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/ui/status_line.h"
#include "zk/ui/ui.h"

namespace zk::scheme_editor_modern {

// A refused document edit puts its sentence on the status line; an accepted one writes nothing.
void report_refusal(const ui::StatusLine& status, const std::expected<void, base::TextError>& outcome);

// Moves the parent's layout past a child region once the child has been drawn.
void close_child(ui::Ui& parent, const ui::Ui& child);

// A button whose response goes to the focus memory right after it is drawn.
ui::Response tracked_button(ui::Ui& ui, std::string_view text, bool enabled,
                            scheme_editor_storage::SchemeFocusMemory& memory);

// A caption label and a single-line field editing `text` (at most `char_limit` characters) that the
// caption labels. When the field gains the keyboard focus, or a waiting focus request is carried
// out for it, the caption and the field are scrolled into view together, centred.
ui::Response captioned_text_field(ui::Ui& ui, std::string_view caption, std::string& text,
                                  std::uint64_t char_limit, bool enabled,
                                  scheme_editor_storage::SchemeFocusMemory& memory);

// Scrolls the span of `first` and `last` into view, centred, when `focused_now` says the control
// just took the focus.
void centre_span_when_focused(const ui::Ui& ui, const ui::Rect& first, const ui::Rect& last,
                              bool focused_now);


}  // namespace zk::scheme_editor_modern
