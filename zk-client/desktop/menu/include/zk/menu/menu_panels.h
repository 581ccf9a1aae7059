// The dense panels of the lobby and of the pages between the rounds of a series: a titled section
// box, a read-only label/value row, a chat log that keeps its newest line at the bottom and a small
// framed nation flag, with the height of a wrapped body text for sizing message boxes. None of them
// registers a focusable item; pages put buttons and text fields beside them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
}

namespace zk::menu {

struct MenuFrame;

// One line of a chat history; the kind (0 to 4) picks the text colour, any other kind paints as 0.
struct ChatEntry {
  std::string text{};
  std::uint8_t kind = 0;
};

[[nodiscard]] ui::Color32 chat_entry_colour(std::uint8_t kind);

// Paints the box and its title; returns the content rectangle below the title.
ui::Rect paint_lobby_section(ui::Ui& ui, float u, const ui::Rect& rect, std::string_view title);

// The label on the left in the body face, the value on the right shrunk to fit what the label
// leaves (never less than 2 u).
void paint_label_value_row(ui::Ui& ui, float u, const ui::Rect& rect, std::string_view label,
                           std::string_view value);

// The newest entry (the last) at the bottom, older ones above it, clipped to the box; only the
// entries that show are laid out, plus at most one partly hidden. Without entries the empty text
// stands centred in the box.
void paint_menu_chat_log(ui::Ui& ui, float u, const ui::Rect& rect, std::span<const ChatEntry> entries,
                         std::string_view empty_text);

// The built-in vector flag of nations 1 to 49 in a dark frame one point larger; other nations
// paint nothing, not even the frame.
void paint_nation_flag(MenuFrame& frame, const ui::Rect& rect, std::uint8_t nation);

// The height of the text wrapped in the body face; 0 for an empty text, laying nothing out.
[[nodiscard]] float measure_body_text_height(std::string_view text, float size, float wrap_width);

}  // namespace zk::menu
