// An original-style list of texts: one selectable row per text, the selection face, the choice by
// click or key (keyboard navigation wins over a click of the same frame), and the rows described as
// options of one list box.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace zk::frontend_controls {
struct ListRowStyle;
}
namespace zk::ui {
class Ui;
}

namespace zk::lists {

// The row look from the region's style: the classic selection colours in the normal look, the
// style's own selection fill and focus stroke in high contrast; the region's font; rows as high as
// the font's size rounded up, plus 4 points.
[[nodiscard]] frontend_controls::ListRowStyle original_list_row_style(const ui::Ui& ui);

// The index of the row chosen in this frame. `selected` rows are those whose text equals it byte
// for byte; `enabled` applies to every row.
std::optional<std::size_t> original_list_rows(ui::Ui& ui, const std::string& label,
                                              std::span<const std::string> rows,
                                              const std::optional<std::string>& selected, bool enabled);

}  // namespace zk::lists
