// The frame pass as the native window runs it, for the benchmarks of one page: one context with the
// accessibility tree on and frames a sixtieth of a second apart over a screen of a fixed size. The
// benchmarks link the libraries their own .cpp includes, so one that includes this header also
// includes "zk/ui/context.h".
#pragma once

#include <utility>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::bench_frames {

class FrameRunner {
 public:
  FrameRunner(ui::DesktopApp& app, ui::Vec2 screen) : app_(app), screen_(screen) {
    ui::set_accessibility_active(context_);
  }

  // One frame with the given input events.
  ui::FrameOutput run(std::vector<ui::InputEvent> events = {}) {
    ui::FrameInput input;
    input.events = std::move(events);
    input.screen_rect = ui::Rect{{0.0F, 0.0F}, screen_};
    time_ += 1.0 / 60.0;
    input.time = time_;
    bool first_pass = true;
    return ui::run_ui_frame(context_, std::move(input), ui::AppBundle{first_pass, app_, environment_});
  }

 private:
  ui::DesktopApp& app_;
  ui::Vec2 screen_;
  const ui::UiContext context_;
  const ui::FrameEnvironment environment_{};
  double time_ = 0.0;
};

}  // namespace zk::bench_frames
