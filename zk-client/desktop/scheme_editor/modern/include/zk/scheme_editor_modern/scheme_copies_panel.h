// The scheme editor page's middle block for one kind: the user-copy name, the library and
// legacy-copy buttons, the cancel button while a data job runs, and the two preset sections (saved
// user presets loaded at once as an undoable draft, supplied presets loaded by a background job).
// It keeps nothing between frames beyond the open state of its two sections in widget memory.
#pragma once

#include <string_view>

#include "zk/scheme_editor_modern/scheme_page_desk.h"
#include "zk/scheme_library/scheme_library.h"

namespace zk::ui {
class Ui;
}

namespace zk::scheme_editor_modern {

inline constexpr std::string_view kSavedUserPresets = "Saved user presets";
inline constexpr std::string_view kSuppliedSchemePresets = "Supplied scheme presets";
inline constexpr std::string_view kPresetLoaded = "Preset loaded as an undoable complete draft.";
inline constexpr std::string_view kLoadingSuppliedPreset = "Loading supplied preset…";
// The most characters of a user-copy name that the panel's field takes: more than the user-copy
// rule allows, so that a name too long is refused with the rule, never cut.
inline constexpr std::uint64_t kUserCopyNameChars = scheme_library::kSchemeNameFieldChars;

void scheme_copies_panel(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind);

}  // namespace zk::scheme_editor_modern
