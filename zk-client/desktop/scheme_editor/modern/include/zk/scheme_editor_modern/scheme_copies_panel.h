// The scheme editor page's middle block for one kind: the user-copy name, the library and
// legacy-copy buttons, the cancel button while a data job runs, and the two preset sections (saved
// user presets loaded at once as an undoable draft, supplied presets loaded by a background job).
// It keeps nothing between frames beyond the open state of its two sections in widget memory.
#pragma once

#include <string_view>

#include "zk/scheme_editor_modern/scheme_page_desk.h"

namespace zk::ui {
class Ui;
}

namespace zk::scheme_editor_modern {

inline constexpr std::string_view kSavedUserPresets = "Saved user presets";
inline constexpr std::string_view kSuppliedSchemePresets = "Supplied scheme presets";
inline constexpr std::string_view kPresetLoaded = "Preset loaded as an undoable complete draft.";
inline constexpr std::string_view kLoadingSuppliedPreset = "Loading supplied preset…";
// The most characters of a user-copy name that the panel's field takes.
inline constexpr std::uint64_t kUserCopyNameChars = 48;

void scheme_copies_panel(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind);

}  // namespace zk::scheme_editor_modern
