// One full UI frame of a page of 200 labels and buttons in nested regions (ten panels of two columns,
// each column ten widgets): the frame pass with input, layout, interaction, the paint list and the
// accessibility tree. Goal: at most 0.5 ms per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_ui_frame {
namespace {

using namespace zk::ui;

constexpr int kPanels = 10;
constexpr int kPerColumn = 10;

void draw_page(Ui& root, const std::vector<std::string>& names) {
  UiBuilder flow;
  flow.layout = 0;
  flow.wrap = true;
  Ui grid = ui_new_child(root, flow);
  std::size_t n = 0;
  for (int p = 0; p < kPanels; ++p) {
    UiBuilder panel_builder;
    panel_builder.max_rect = Rect::from_min_size(grid.cursor(), {120, 460});
    panel_builder.layout = 0;
    Ui panel = ui_new_child(grid, panel_builder);
    (void)ui_allocate_space(grid, 120, 460);
    for (int column = 0; column < 2; ++column) {
      Ui col = ui_new_child(panel);
      for (int i = 0; i < kPerColumn; ++i) {
        if (column == 0) {
          (void)ui_label(col, names[n++]);
        } else {
          (void)zk::ui_testkit::test_button(col, names[n++]);
        }
      }
      (void)ui_allocate_space(panel, 56, 0);
    }
  }
}

void BM_UiFrame200Widgets(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < kPanels * 2 * kPerColumn; ++i) names.push_back("Item " + std::to_string(i));
  zk::ui_testkit::UiHarness harness([&](Ui& ui) { draw_page(ui, names); });
  harness.frames(2);
  float x = 0.0F;
  std::size_t shapes = 0;
  std::size_t nodes = 0;
  for (auto _ : state) {
    x = x >= 630.0F ? 0.0F : x + 7.0F;
    harness.move_to({x, 200.0F});
    const FrameOutput& output = harness.frame();
    shapes = output.shapes.size();
    nodes = output.accessibility_update->nodes.size();
    benchmark::DoNotOptimize(shapes);
    harness.adapter().updates.clear();
  }
  state.counters["shapes"] = static_cast<double>(shapes);
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_UiFrame200Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_ui_frame
