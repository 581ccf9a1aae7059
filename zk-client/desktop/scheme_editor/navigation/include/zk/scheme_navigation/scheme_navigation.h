// The three small services of the scheme pages. Escape first closes the innermost open scheme
// dialog (a notice, a confirmation, the save-as dialog, the tools page) and only then may leave the
// page; the game data's supplied option and weapon files are listed once per folder for every
// picker; and the keyboard focus on the scheme controls is remembered, handed back on request and
// kept inside the visible part of the control's scroll areas.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zk/scheme_editor_storage/scheme_editor_state.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::scheme_editor_storage {
struct SchemeStorageDesk;
}
namespace zk::ui {
struct Response;
}

namespace zk::scheme_navigation {

// Closes the innermost scheme dialog that Escape closes, when the shell shows a scheme editor page
// (page 10 or 11, sub-page 1 or 2): true when the press was taken (also while the reserved-name
// notice shows, which Escape never closes), false when the caller may go on and leave the page.
// Closing the save-as dialog withdraws a parked save request; when that request was waiting for a
// library load, the load is cancelled as well, since nothing is left to use its result.
[[nodiscard]] bool close_scheme_modal_on_escape(scheme_editor_storage::SchemeStorageDesk& desk);

// The supplied scheme files of the open game data, as their relative paths in the index's spelling.
// `listed` stays set until the lists are emptied for another folder.
struct SchemeFileLists {
  std::vector<std::string> options{};
  std::vector<std::string> weapons{};
  bool listed = false;
};

// Fills both lists once: every file whose lower-cased path starts with "options/" and ends with
// ".opt", or starts with "weapons/" and ends with ".wep" (deeper folders included), sorted by the
// lower-cased path byte by byte. Nothing happens without a store or when the lists are listed.
void list_scheme_files(SchemeFileLists& lists, const assets::AssetStore* store);

// The lists as a page reaches them: its owner's `list_scheme_files` over the lists it keeps, with the
// store the page names, and the lists as they then are.
using SchemeFileListing = std::function<const SchemeFileLists&(const assets::AssetStore*)>;

// Called right after each focusable scheme control is drawn: remembers the control as focused when
// it holds the keyboard focus, carries out a focus request waiting for exactly this control (when it
// is enabled and the focus is not moving already in this frame) and, unless the pointer works the
// control, centres a focused control that lies partly outside its clip rectangle. True when a
// waiting request was carried out for the control in this call.
bool track_control_focus(const ui::Response& response, scheme_editor_storage::SchemeFocusMemory& memory);

}  // namespace zk::scheme_navigation
