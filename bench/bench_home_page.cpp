// One UI frame of the original-style home page with nothing changing: the home branch over the
// page's record (focus request taken, the page area painted, the page in its scroll area with its
// ten entries, caption, heading and hint line, every entry's accessibility node), without the
// earlier game's artwork, on a 1280 x 800 window with the keyboard focus on an entry, run as the
// native window runs it (the frame pass with the accessibility tree on). It is the home page's
// share of the root frame's budget of 1 ms per frame.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "zk/frontend_ui/home_changes.h"
#include "zk/frontend_ui/home_page.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace bench_home_page {
namespace {

using namespace zk;

class BenchApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    frontend_ui::HomeRequest request = frontend_ui::home_page_frame(state_, {}, facts_, root);
    frontend_ui::apply_home_changes(state_, request.changes);
    benchmark::DoNotOptimize(request);
  }
  frontend_ui::HomePageState state_;
  frontend_ui::HomeFrameFacts facts_{.game_data_open = true};
};

void BM_HomePageFrame(benchmark::State& state) {
  BenchApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  // A focused entry shows its ring and its hint every frame.
  frames.focus_with_tab();
  frames.measure(state, {});
}
BENCHMARK(BM_HomePageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_home_page
