// The drop-downs of the original-style options page for the option words whose values have names:
// word 8 (friction) and word 19 (tumbet selection). The page reads the value and the range before
// it draws, the drop-down changes only the page's copy and its edited flag, and the page then
// applies the edit to the option scheme document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui
namespace zk::frontend_menu {
struct FrontendStringTables;
}

namespace zk::scheme_editor {

inline constexpr std::uint64_t kFrictionWord = 8;
inline constexpr std::uint64_t kTumbetSelectionWord = 19;
// The ids of the words' value controls in the options dialog template.
inline constexpr std::uint16_t kFrictionControl = 2056;
inline constexpr std::uint16_t kTumbetSelectionControl = 2070;

// The id of the options dialog's control whose text captions option word `word` (below 32): a
// switch is captioned by its own control, a slider or a drop-down by a static text beside it.
[[nodiscard]] std::uint16_t option_caption_id(std::uint64_t word);
// The caption of an option word: the front-end string of its caption id when the tables have it,
// else "Oil drums" for word 31 and the built-in label for the others.
[[nodiscard]] std::string option_caption(std::uint64_t word,
                                         const frontend_menu::FrontendStringTables& tables);

// The page's copy of one option word while its drop-down is drawn.
struct OptionWordChoice {
  std::uint64_t word = 0;
  std::int32_t value = 0;
  std::int32_t min = 0;
  std::int32_t max = 0;
  // Raised when a row changed the value; the page then applies (word, value) to the document.
  bool edited = false;
};

// The name of a value of a named option word, or nothing outside its names.
[[nodiscard]] std::optional<std::string_view> option_value_name(std::uint64_t word, std::int32_t value);
// The name, or for a value outside the option's range (a loaded file may hold one) the number
// followed by " (custom)".
[[nodiscard]] std::string option_value_text(const OptionWordChoice& choice);

// The drop-down keyed by the value control's template id, as wide as its template rectangle.
// `caption` labels the anchor's node.
ui::Response option_word_dropdown(ui::Ui& ui, std::uint16_t control_id, const ui::Rect& template_rect,
                                  std::string_view caption, OptionWordChoice& choice);

}  // namespace zk::scheme_editor
