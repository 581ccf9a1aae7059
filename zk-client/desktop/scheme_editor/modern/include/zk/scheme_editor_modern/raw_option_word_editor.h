// The raw option word editor: the 32 words of the option working copy, one row each by name, each
// taking any signed 32-bit number that the document's checks then accept or refuse, and two
// buttons that replace the whole working copy (the frontend defaults, or the legacy 131-byte
// profile migrated to the 135-byte one). It never writes a word itself.
#pragma once

#include <string_view>

#include "zk/scheme_editor_modern/scheme_page_desk.h"

namespace zk::ui {
class Ui;
}

namespace zk::scheme_editor_modern {

inline constexpr std::string_view kOptionWordAbsent =
    "Absent in the checked profile. Legacy word31 requires explicit migration; unknown profiles stay "
    "lossless and diagnostic.";

// Draws the editor over the option document, which must exist; draws nothing without one.
void raw_option_word_editor(SchemePageDesk& desk, ui::Ui& ui);

}  // namespace zk::scheme_editor_modern
