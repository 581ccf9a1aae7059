// Work bound to a frame. The UI library may lay one frame out in two passes, so work that must not
// run twice (stepping audio, storing the comfort record, counting a press) runs once per
// (UI context, frame number); and a record that one widget leaves for later widgets of the same
// pass (a hover text, a hint) carries the pass it was written in and counts only in that pass.
#pragma once

#include <cstdint>

#include "zk/ui/widget_id.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::frontend_controls {

// The frame and the pass: the context's count of passes, which grows with every pass of every frame.
struct PassStamp {
  std::uint64_t frame = 0;
  std::uint64_t pass = 0;
  friend bool operator==(const PassStamp&, const PassStamp&) = default;
};

[[nodiscard]] PassStamp current_pass(const ui::UiContext& context);

// True at the first call under `key` in each frame of the context, false at every later call of the
// same frame (whichever pass makes it).
[[nodiscard]] bool first_call_this_frame(const ui::UiContext& context, ui::WidgetId key);

// Records that the window whose presence is kept under `presence` is shown in this frame; true in
// the first frame of an opening (it was shown neither earlier in this frame nor in the frame before),
// when the click that opened it must not also close it.
[[nodiscard]] bool note_window_presence(const ui::UiContext& context, ui::WidgetId presence);

// A value written for later widgets of the same pass.
template <class T>
struct PassRecord {
  PassStamp stamp{};
  T value{};
  [[nodiscard]] bool current(const PassStamp& now) const { return stamp == now; }
};

}  // namespace zk::frontend_controls
