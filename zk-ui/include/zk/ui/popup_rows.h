// The selectable rows of drop-down lists and other choice lists: a framed button highlighted while
// it is the current choice. Inside the list of an open choice popup a row also enrols its id for the
// list's keyboard navigation, presents itself as a list box option, takes the focus when the list
// opens on it, and closes the popup when it is chosen. The value rows bind a row to a caller's text
// or byte and write it when the row is chosen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"

namespace zk::ui {

// The key of the list of row ids that the rows of a popup enrol under, below the popup's anchor id.
[[nodiscard]] WidgetId popup_rows_key(WidgetId popup);

// The row itself. `clicked` on the result tells that it was chosen in this frame.
Response popup_row(Ui& ui, bool selected, WidgetText label);
Response popup_row(Ui& ui, bool selected, std::string_view label);

// Selected while `current` equals `value` byte for byte; choosing it makes `value` the current text
// and raises `changed` when that changed anything.
Response popup_choice_row(Ui& ui, std::string& current, std::string value, WidgetText label);
Response popup_choice_row(Ui& ui, std::string& current, std::string value, std::string_view label);

// Selected while `current` equals `value`; choosing it writes `value` and raises `changed` when that
// changed anything. A focused row keeps itself visible in its scroll areas.
Response popup_value_row(Ui& ui, std::uint8_t& current, std::uint8_t value, std::string_view label);

// The same for a one-byte enumeration.
template <class E>
requires(std::is_enum_v<E> && sizeof(E) == 1) Response
    popup_value_row(Ui& ui, E& current, E value, std::string_view label) {
  auto byte = static_cast<std::uint8_t>(current);
  Response response = popup_value_row(ui, byte, static_cast<std::uint8_t>(value), label);
  current = static_cast<E>(byte);
  return response;
}

}  // namespace zk::ui
