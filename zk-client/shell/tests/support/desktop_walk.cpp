// The shared walk steps over a desktop and the test kit's harness.
#include "desktop_walk.h"

#include "worker_wait.h"

#include <utility>

#include "zk/menu/menu_root.h"
#include "zk/platform/thread.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell::testing {

// Drives a desktop by feeding input to the harness and running frames through frames(), which
// takes the caller's frame step when there is one and the harness's own otherwise. The click
// overloads end in the one that takes a node. The waits alternate frames with waits for the worker
// threads to end, because a worker's answer reaches the desktop when a later frame polls it. The
// harness and the desktop are held by reference, so both must outlive the walk.
DesktopWalk::DesktopWalk(ui_testkit::UiHarness& harness, const DesktopState& desktop,
                         std::function<void()> frame)
    : harness_(harness), desktop_(desktop), frame_(std::move(frame)) {}

void DesktopWalk::frames(int count) {
  for (int i = 0; i < count; ++i) {
    if (frame_) {
      frame_();
    } else {
      static_cast<void>(harness_.frame());
    }
  }
}

void DesktopWalk::key(ui::Key key, ui::Modifiers modifiers) {
  harness_.key(key, modifiers);
  frames(2);
}

std::optional<ui::Vec2> node_centre(const ui::AccessNode& node) {
  if (!node.bounds) return std::nullopt;
  const auto& b = *node.bounds;
  // The middle of each axis: bounds of 10, 20, 30, 60 give the point (20, 40).
  return ui::Vec2{static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)};
}

bool DesktopWalk::click(const ui::AccessNode* node) {
  if (node == nullptr) return false;
  // The node is read here, before the first frame, and not again: the frames below may rebuild the
  // tree it belongs to.
  const std::optional<ui::Vec2> centre = node_centre(*node);
  if (!centre) return false;
  harness_.move_to(*centre);
  frames(1);
  harness_.press();
  frames(1);
  harness_.release();
  frames(2);
  return true;
}

bool DesktopWalk::click(ui::WidgetId id) {
  return click(harness_.node(id));
}

bool DesktopWalk::click(ui::Role role, std::string_view name) {
  return click(harness_.find_node(role, name));
}

void DesktopWalk::wheel_at(ui::Vec2 at, float delta) {
  harness_.move_to(at);
  harness_.wheel({0.0F, delta});
  frames(1);
}

const ui::AccessNode* DesktopWalk::node(ui::Role role, std::string_view name) const {
  return harness_.find_node(role, name);
}

const ui::AccessNode* DesktopWalk::button_starting(std::string_view prefix) const {
  for (const auto& [id, shown] : harness_.tree().nodes) {
    // The first match in the tree's own order wins, and an empty prefix matches the first button.
    // The pointer leads into the harness's tree, so look the button up again after running frames.
    if (shown.role == ui::Role::Button && ui_testkit::node_name(shown).starts_with(prefix)) return &shown;
  }
  return nullptr;
}

std::string DesktopWalk::focused() const {
  // The modern menu keeps its own focus; elsewhere the context's focus is the one.
  std::optional<ui::WidgetId> id = desktop_.menu().ui.focus.focused;
  // A menu focus without a node in the current tree does not count, so an id left over from a menu
  // that no longer shows gives way to the context's focus.
  if (!id || harness_.node(*id) == nullptr) id = ui::focused_widget(harness_.context());
  const ui::AccessNode* shown = id ? harness_.node(*id) : nullptr;
  return shown != nullptr ? ui_testkit::node_name(*shown) : std::string();
}

std::string DesktopWalk::buttons() const {
  std::string out;
  for (const auto& [id, shown] : harness_.tree().nodes) {
    if (shown.role == ui::Role::Button)
      out += "[" + ui_testkit::node_name(shown) + (shown.disabled ? " (disabled)" : "") + "] ";
  }
  return out;
}

bool DesktopWalk::until_jobs_done(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // One frame runs before the slot is first looked at, so that a step whose job starts in the next
  // frame is not taken for finished.
  frames(1);
  while (desktop_.data_job_running()) {
    const auto now = std::chrono::steady_clock::now();
    // Each wait gets just the time that is left: with a bound of 30 s and 12 s gone, at most 18 s.
    // The wait's result is ignored because the loop asks the slot itself.
    if (now >= deadline) return false;
    // The worker's end is what the slot waits for; the next frame polls its answer.
    static_cast<void>(platform::wait_until_no_detached_thread_runs(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
    frames(1);
  }
  frames(2);
  return true;
}

bool DesktopWalk::until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  return frames_until(done, [this] { frames(1); }, bound);
}

bool DesktopWalk::click_once_enabled(ui::WidgetId id, std::chrono::milliseconds bound) {
  const auto enabled = [&] {
    const ui::AccessNode* shown = harness_.node(id);
    return shown != nullptr && !shown->disabled;
  };
  // A widget that is already enabled is clicked without a frame before it. Every look goes by id,
  // since a node pointer may not survive a frame.
  return (enabled() || until(enabled, bound)) && click(id);
}

bool frames_until(const std::function<bool()>& done, const std::function<void()>& frame,
                  std::chrono::milliseconds bound) {
  // The walk's workers are the desktop's own jobs: each wait lasts until they end.
  return static_cast<bool>(platform::testing::run_until(done, frame, "the walk's condition", bound, bound));
}

bool DesktopWalk::jobs_idle_within(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    // Past the deadline the wait is zero and not negative, so even a bound of zero still gets one
    // poll and one verdict.
    const auto left = now < deadline ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)
                                     : std::chrono::milliseconds{0};
    const bool ended = platform::wait_until_no_detached_thread_runs(left);
    // The answers of the ended workers are polled; a poll may start the next job of a chain.
    frames(1);
    // The slot and the thread count are read after the frame, because that frame may have started
    // a follow-up job after the wait had already reported the end.
    if (ended && !desktop_.data_job_running() && platform::running_detached_threads() == 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

}  // namespace zk::shell::testing
