// The frame pass as the native window runs it, for the benchmarks of one page: one context with the
// accessibility tree on and frames a sixtieth of a second apart over a screen of a fixed size. The
// benchmarks link the libraries their own .cpp includes, so one that includes this header also
// includes "zk/ui/context.h".
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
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

  // The first frame, then Tab pressed and released, so that the measured frames draw the focused
  // control's cue.
  void focus_with_tab() {
    (void)run({});
    (void)run(
        {ui::InputEvent::key_event(ui::Key::Tab, true), ui::InputEvent::key_event(ui::Key::Tab, false)});
  }

  // Times one frame with the given input events per iteration, and reports the last frame's
  // accessibility nodes and shapes.
  void measure(benchmark::State& state, const std::vector<ui::InputEvent>& events) {
    std::size_t nodes = 0;
    std::size_t shapes = 0;
    for (auto _ : state) {
      const ui::FrameOutput output = run(events);
      nodes = output.accessibility_update ? output.accessibility_update->nodes.size() : 0;
      shapes = output.shapes.size();
      benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["shapes"] = static_cast<double>(shapes);
  }

  // The context, for the textures a page draws.
  [[nodiscard]] const ui::UiContext& context() const { return context_; }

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
