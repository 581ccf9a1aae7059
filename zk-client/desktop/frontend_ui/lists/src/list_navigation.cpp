// List keyboard navigation.
#include "zk/lists/list_navigation.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace zk::lists {

namespace {

// Moves the focus among the enabled entries by position and reports the index in the caller's full
// list. The shorter overload looks up the focused widget itself and forwards to the longer one,
// which consumes at most one key, then requests focus and scrolling for the target.
constexpr std::uint8_t kNavigationScrollCentre = 1;

}  // namespace

std::optional<std::size_t> list_key_navigation(ui::Ui& ui, std::span<const ui::Response> entries,
                                               bool horizontal) {
  return list_key_navigation(ui, entries, horizontal, ui::focused_widget(ui.context()));
}

std::optional<std::size_t> list_key_navigation(ui::Ui& ui, std::span<const ui::Response> entries,
                                               bool horizontal, std::optional<ui::WidgetId> focused) {
  // Holds indices into `entries`. With entry 1 of four disabled it is {0, 2, 3}: Down from entry 2
  // goes from position 1 to 2, which is entry 3.
  std::vector<std::size_t> enabled;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].interactive) enabled.push_back(i);
  if (enabled.empty()) return std::nullopt;
  if (!focused) return std::nullopt;
  const auto holder =
      std::find_if(enabled.begin(), enabled.end(), [&](std::size_t i) { return entries[i].id == *focused; });
  // Leaves before any key is consumed, so the keys stay available to other widgets.
  if (holder == enabled.end()) return std::nullopt;
  const std::size_t j = static_cast<std::size_t>(holder - enabled.begin());
  const std::size_t last = enabled.size() - 1;

  const std::optional<std::size_t> target = ui::with_input(ui.context(), [&](ui::InputState& input) {
    auto take = [&](ui::Key key) { return ui::consume_key(input, ui::Modifiers{}, key) > 0; };
    std::optional<std::size_t> position;
    if (take(ui::Key::Home)) {
      position = 0;
    } else if (take(ui::Key::End)) {
      position = last;
    } else if (horizontal) {
      if (take(ui::Key::ArrowLeft)) {
        // The test for zero keeps the unsigned subtraction from wrapping.
        position = j == 0 ? 0 : j - 1;
      } else if (take(ui::Key::ArrowRight)) {
        position = std::min(j + 1, last);
      }
    } else if (take(ui::Key::ArrowUp)) {
      position = j == 0 ? 0 : j - 1;
    } else if (take(ui::Key::ArrowDown)) {
      position = std::min(j + 1, last);
    } else if (take(ui::Key::PageUp)) {
      position = j >= kListPageStep ? j - kListPageStep : 0;
    } else if (take(ui::Key::PageDown)) {
      position = std::min(j + kListPageStep, last);
    }
    // At an end the position stays the same but is still returned, so the caller sees that entry
    // as chosen again.
    return position;
  });
  if (!target) return std::nullopt;
  const std::size_t index = enabled[*target];
  ui::request_focus_and_scroll(entries[index]);
  ui::scroll_to_response(entries[index], kNavigationScrollCentre);
  return index;
}

}  // namespace zk::lists
