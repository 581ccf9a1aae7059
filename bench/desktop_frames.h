// What the benchmarks of the whole desktop share: a harness that runs the desktop's frames as the
// window does. The benchmarks link the libraries their own .cpp includes, so one that includes this
// header also includes the zk headers below.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bench_desktop {

// The desktop's frames in a 1280 x 800 window with the window's font layout.
class DesktopFrames {
 public:
  explicit DesktopFrames(shell::DesktopState& desktop) : desktop_(desktop) {
    ui::set_text_layout(harness.context(), std::make_shared<ui::FontTextLayout>());
    harness.set_app(&desktop);
    harness.set_environment(
        ui::FrameEnvironment{.geometry = ui::WindowGeometry{.width = 1280, .height = 800}});
  }

  // Frames the desktop until its folder has been read (for five seconds at the most), then five
  // frames more; false when the folder did not open.
  [[nodiscard]] bool open_folder() {
    for (int i = 0; i < 1000 && desktop_.data_job_running(); ++i) {
      harness.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (desktop_.asset_store() == nullptr) return false;
    harness.frames(5);
    return true;
  }

  // Times one frame per iteration, and reports the last frame's shapes.
  void measure(benchmark::State& state) {
    std::size_t shapes = 0;
    for (auto _ : state) {
      shapes = harness.frame().shapes.size();
      benchmark::DoNotOptimize(shapes);
    }
    state.counters["shapes"] = static_cast<double>(shapes);
  }

  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

 private:
  shell::DesktopState& desktop_;
};

}  // namespace zk::bench_desktop
