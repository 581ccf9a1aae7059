// The drop-down: a framed anchor showing the current choice with a small arrow; a click opens its
// list of rows below it (above it when the room below is short) in a modal popup layer of its own.
// The list scrolls, follows the arrow keys, Home and End, and closes on a chosen row, Escape or a
// press outside. One popup of the context is open at a time; the page supplies the rows.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"

namespace zk::ui {

struct ChoicePopup {
  // The drop-down's own key, `widget_id_from_key` of a kebab-case name.
  WidgetId id_key{};
  // What the closed drop-down shows, as a rule the label of the current choice.
  WidgetText anchor_text{};
  // The anchor's width; the style's combo box width when absent.
  std::optional<float> width{};
};

struct ChoicePopupResponse {
  // Its `changed` flag is also raised in the frame in which the open list closed.
  Response anchor{};
  bool shown = false;
};

// The anchor's id: the region's id salted with the drop-down's key, so equal keys in different
// regions stay apart.
[[nodiscard]] WidgetId choice_popup_anchor_id(const Ui& ui, WidgetId id_key);

// The call with the rows as a plain callback; `choice_popup` wraps it.
ChoicePopupResponse choice_popup_with(Ui& ui, ChoicePopup popup, void (*rows)(Ui&, void*), void* user);

// Draws the drop-down at the region's layout cursor. `rows` is called with the list's content
// region only in frames in which the list is shown; a row that is chosen writes the caller's value
// and closes the popup (the rows of popup_rows.h do both).
template <class F>
ChoicePopupResponse choice_popup(Ui& ui, ChoicePopup popup, F&& rows) {
  return choice_popup_with(
      ui, std::move(popup),
      [](Ui& list, void* user) { (*static_cast<std::remove_reference_t<F>*>(user))(list); },
      const_cast<void*>(static_cast<const void*>(&rows)));
}

}  // namespace zk::ui
