// The raw weapon word editor: a row selector over the 38 weapon rows with the row's weapon name,
// then the 35 words of the selected row: the 32 slider words as signed decimal numbers that the
// sliders' ranges check, and the two checkbox words and the unclassified word 4 as raw 32-bit
// values in hexadecimal, written without a range. It never writes the image itself.
#pragma once

#include <string_view>

#include "zk/scheme_editor_modern/scheme_page_desk.h"

namespace zk::ui {
class Ui;
}

namespace zk::scheme_editor_modern {

inline constexpr std::string_view kUnclassifiedWord4 = "Unclassified raw word4";

// Draws the editor over the weapon document, which must exist; draws nothing without one.
void raw_weapon_word_editor(SchemePageDesk& desk, ui::Ui& ui);

}  // namespace zk::scheme_editor_modern
