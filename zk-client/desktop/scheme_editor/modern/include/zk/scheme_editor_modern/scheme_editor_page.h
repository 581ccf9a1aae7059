// The modern front end's scheme editor page for one kind, drawn by the shell on the editor pages
// (10 from the Setup page, 11 from the library) with sub-page 1 for option schemes and 2 for weapon
// schemes: a supplied scheme loaded by its game-data path, the copies and presets panel, the status
// line, and once a document is open its undo and redo, its raw word editor, the projection check
// and Apply. File work only starts jobs; their results reach the documents in a later frame.
#pragma once

#include <string_view>

#include "zk/scheme_editor_modern/scheme_page_desk.h"

namespace zk::ui {
class Ui;
}

namespace zk::scheme_editor_modern {

inline constexpr std::string_view kLoadingLegacyScheme = "Loading complete legacy scheme…";
inline constexpr std::string_view kStaleOperationDropped = "Previous complete draft and selection retained.";
inline constexpr std::string_view kChooseSchemeHint =
    "Choose a checked supplied scheme or a saved user copy.";
// The most characters of a game-data path typed into the page's file name field.
inline constexpr std::uint64_t kSchemeFileNameChars = 4'096;

void scheme_editor_page(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind);

}  // namespace zk::scheme_editor_modern
