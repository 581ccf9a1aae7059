// Once-per-frame work and pass stamps.
#include "zk/frontend_controls/frame_bound.h"

#include "zk/ui/context.h"
#include "zk/ui/widget_memory.h"

namespace zk::frontend_controls {

namespace {

// The frame number of the last call under a key; a type of its own so that it never meets another
// value stored under the same id.
struct LastFrame {
  std::uint64_t frame = 0;
};

}  // namespace

PassStamp current_pass(const ui::UiContext& context) {
  return PassStamp{ui::frame_number(context), ui::pass_count(context)};
}

bool first_call_this_frame(const ui::UiContext& context, ui::WidgetId key) {
  const std::uint64_t frame = ui::frame_number(context);
  const ui::WidgetMemoryGuard guard(context);
  if (LastFrame* last = guard.memory().find_value<LastFrame>(key)) {
    if (last->frame == frame) return false;
    last->frame = frame;
    return true;
  }
  guard.memory().put(key, LastFrame{frame});
  return true;
}

bool note_window_presence(const ui::UiContext& context, ui::WidgetId presence) {
  const std::uint64_t frame = ui::frame_number(context);
  const ui::WidgetMemoryGuard guard(context);
  const auto shown = ui::widget_state_get_pair(guard.memory(), presence);
  const bool continues = shown && ((*shown)[0] == frame || (*shown)[0] + 1 == frame);
  const std::uint64_t first = continues ? (*shown)[1] : frame;
  ui::widget_state_put_pair(guard.memory(), presence, {frame, first});
  return first == frame;
}

}  // namespace zk::frontend_controls
