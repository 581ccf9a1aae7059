// The steps that end-to-end walks over the program's desktop share, headless through the UI test
// kit: frames run through a walk's own frame step (a walk with a fake clock moves it on there), keys
// and pointer clicks as a person gives them, nodes found by role, name or name prefix, and the waits
// for background work, which wait for the workers' own end (bounded) instead of a number of frames
// or a time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"

namespace zk::ui_testkit {
class UiHarness;
}  // namespace zk::ui_testkit

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::shell::testing {

// How long a walk waits for the data job of one of its steps.
inline constexpr std::chrono::seconds kJobBound{30};
// How long after the walk every background job must have ended.
inline constexpr std::chrono::seconds kIdleAfterWalk{10};

class DesktopWalk {
 public:
  // `frame` runs one frame; empty, the harness's own frame.
  DesktopWalk(ui_testkit::UiHarness& harness, const DesktopState& desktop, std::function<void()> frame = {});

  void frames(int count);
  // A press and release of the key in one frame, then two frames for what it opens.
  void key(ui::Key key, ui::Modifiers modifiers = {});
  // The pointer moves to the node's centre, presses and releases in frames of their own, as a
  // person's click comes, then two frames run. False without the node or its bounds.
  bool click(const ui::AccessNode* node);
  bool click(ui::WidgetId id);
  bool click(ui::Role role, std::string_view name);
  // The wheel over `at` by `delta` points, one frame.
  void wheel_at(ui::Vec2 at, float delta);

  [[nodiscard]] const ui::AccessNode* node(ui::Role role, std::string_view name) const;
  // The button whose accessible name begins with `prefix` (cards name themselves with their text).
  [[nodiscard]] const ui::AccessNode* button_starting(std::string_view prefix) const;
  // The accessible name of the widget holding the keyboard focus (the modern menu's focus while it
  // shows), empty without one.
  [[nodiscard]] std::string focused() const;
  // Every button of the last frame with its state, for a failure's message.
  [[nodiscard]] std::string buttons() const;

  // Frames until the desktop's data job slot is empty, waiting between them for the running
  // workers to end; false when `bound` passed first.
  [[nodiscard]] bool until_jobs_done(std::chrono::milliseconds bound = kJobBound);
  // Frames until `done` holds, waiting between them for the running workers to end; false when
  // `bound` passed first.
  [[nodiscard]] bool until(const std::function<bool()>& done, std::chrono::milliseconds bound = kJobBound);
  // Frames until the widget shows and takes clicks, then clicks it: a button that waits for its
  // page's own job (a listing, a search) stays disabled until that job has ended, and a click before
  // then does nothing. False when it was not enabled within `bound`, or could not be clicked.
  [[nodiscard]] bool click_once_enabled(ui::WidgetId id, std::chrono::milliseconds bound = kJobBound);
  // After a walk: waits up to `bound` for every worker to end, then polls what they answered; true
  // when no worker runs and the data job slot is empty.
  [[nodiscard]] bool jobs_idle_within(std::chrono::milliseconds bound = kIdleAfterWalk);

  [[nodiscard]] ui_testkit::UiHarness& harness() { return harness_; }
  [[nodiscard]] const ui_testkit::UiHarness& harness() const { return harness_; }

 private:
  ui_testkit::UiHarness& harness_;
  const DesktopState& desktop_;
  std::function<void()> frame_;
};

// Runs `frame` (when given) until `done` holds, waiting before each run for the running workers to
// end, since what they answer is what `done` reads or the next frame polls; false when `bound`
// passed first. For work outside a desktop's data job slot: a loader, a page's own job.
[[nodiscard]] bool frames_until(const std::function<bool()>& done, const std::function<void()>& frame,
                                std::chrono::milliseconds bound = kJobBound);

// The centre of a node's bounds, when it has bounds.
[[nodiscard]] std::optional<ui::Vec2> node_centre(const ui::AccessNode& node);

}  // namespace zk::shell::testing
