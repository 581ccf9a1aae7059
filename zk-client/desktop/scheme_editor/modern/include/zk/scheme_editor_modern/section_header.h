// The collapsible sections of the scheme pages: a header button that opens and closes its section,
// whose open state lives in the UI library's widget memory, for the modern page's preset sections
// and the original-style files page's retained fields alike.
#pragma once

#include <string_view>

#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::scheme_editor_modern {

// A section header that opens and closes its section: the open state is kept in widget memory under
// the header's id (derived from the region's id and the title) with the key "open"; a section never
// opened is closed. Returns whether the section is open in this frame.
bool section_header(ui::Ui& ui, std::string_view title, scheme_editor_storage::SchemeFocusMemory& memory);
// The id of a section's body region.
[[nodiscard]] ui::WidgetId section_body_id(const ui::Ui& ui, std::string_view title);

}  // namespace zk::scheme_editor_modern
