// Whole UI frames of the widget containers: an open drop-down whose list holds 1,000 rows (and 250
// and 4,000, to show that the cost per row stays flat), and a scroll area of 1,000 rows scrolled by
// the wheel. Each frame runs the frame pass with input, layout, interaction, the paint list and the
// accessibility tree. Goal: at most 1 ms per frame for each 1,000-row case.
//
// And one UI frame of a focused 12-row multi-line text edit holding 64 KiB of text in 1,000 lines: the
// layout of its text, its painting and its accessibility node with 1,000 text-run nodes and their
// bounds, while the cursor moves one row per frame. The frame runs as the native window runs it
// (the frame pass with the accessibility tree on); a second case adds the test harness, which also
// keeps a copy of every tree update. Goal: at most 1 ms per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_widgets {
namespace {

using namespace zk::ui;

std::vector<std::string> bench_row_names(std::size_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) names.push_back("Choice " + std::to_string(i));
  return names;
}

void BM_OpenPopupRows(benchmark::State& state) {
  const std::vector<std::string> names = bench_row_names(static_cast<std::size_t>(state.range(0)));
  std::string current = names[names.size() / 2];
  ChoicePopupResponse last;
  zk::ui_testkit::UiHarness harness([&](Ui& ui) {
    ChoicePopup popup;
    popup.id_key = widget_id_from_key("bench-choice");
    popup.anchor_text = widget_text_from_string(current);
    last = choice_popup(ui, std::move(popup), [&](Ui& list) {
      for (const std::string& name : names)
        (void)popup_choice_row(list, current, name, std::string_view(name));
    });
  });
  (void)harness.frame();
  harness.click_at(last.anchor.rect.center());
  (void)harness.frame();
  if (!last.shown) state.SkipWithError("the popup did not open");
  float y = 0.0F;
  std::size_t shapes = 0;
  std::size_t nodes = 0;
  for (auto _ : state) {
    // The pointer sweeps over the list, hovering a different row each frame.
    y = y >= 280.0F ? 0.0F : y + 7.0F;
    harness.move_to({50.0F, last.anchor.rect.max.y + y});
    const FrameOutput& output = harness.frame();
    shapes = output.shapes.size();
    nodes = output.accessibility_update ? output.accessibility_update->nodes.size() : 0;
    benchmark::DoNotOptimize(shapes);
    harness.adapter().updates.clear();
  }
  if (!last.shown) state.SkipWithError("the popup closed");
  state.counters["shapes"] = static_cast<double>(shapes);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["passes"] =
      static_cast<double>(harness.draw_calls()) / static_cast<double>(state.iterations() + 2);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenPopupRows)->Arg(250)->Arg(1'000)->Arg(4'000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_ScrollArea1000Rows(benchmark::State& state) {
  const std::vector<std::string> names = bench_row_names(1'000);
  ScrollAreaOutput<std::monostate> last{};
  zk::ui_testkit::UiHarness harness([&](Ui& ui) {
    ScrollArea area;
    area.id_salt = widget_id_from_key("bench-scroll").value;
    area.max_height = 400.0F;
    last = scroll_area_show(ui, area, [&](Ui& content) {
      for (const std::string& name : names) (void)ui_label(content, name);
    });
  });
  (void)harness.frame();
  harness.move_to({20.0F, 200.0F});
  int direction = -1;
  std::size_t shapes = 0;
  for (auto _ : state) {
    // Three wheel lines a frame, back and forth over the whole content.
    if (last.state.offset.y <= 0.0F) direction = -1;
    if (last.state.offset.y >= last.state.content_size.y - 400.0F) direction = 1;
    harness.wheel({0.0F, 3.0F * static_cast<float>(direction)}, WheelUnit::Line);
    const FrameOutput& output = harness.frame();
    shapes = output.shapes.size();
    benchmark::DoNotOptimize(shapes);
    harness.adapter().updates.clear();
  }
  state.counters["shapes"] = static_cast<double>(shapes);
  state.counters["content_height"] = static_cast<double>(last.state.content_size.y);
}
BENCHMARK(BM_ScrollArea1000Rows)->Unit(benchmark::kMicrosecond);

constexpr int kBenchLines = 1'000;
constexpr std::size_t kBenchBytes = 65'536;

std::string bench_text() {
  // 1,000 lines of 65 or 66 bytes (line feed included) make exactly 64 KiB.
  std::string text;
  text.reserve(kBenchBytes);
  for (int i = 0; i < kBenchLines; ++i) {
    std::string line = "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog";
    const std::size_t wanted = (kBenchBytes - text.size()) / static_cast<std::size_t>(kBenchLines - i);
    line.resize(wanted - 1, '.');
    text += line;
    text += '\n';
  }
  text.pop_back();
  text += '.';
  return text;
}

const WidgetId kBenchEdit = widget_id_from_key("bench-text-edit");

void bench_draw(Ui& ui, std::string& text) {
  StringTextBuffer buffer(text);
  TextEditOptions options{.text = &buffer, .id = kBenchEdit, .desired_width = 600.0F};
  options.multiline = true;
  options.desired_rows = 12;
  (void)text_edit_show(ui, std::move(options));
}

class BenchApp final : public DesktopApp {
 public:
  explicit BenchApp(std::string& text) : text_(text) {}
  void handle_input(const UiContext& /*context*/, FrameInput& /*input*/) override {}
  void update(const UiContext& /*context*/, const FrameEnvironment& /*environment*/) override {}
  void draw(Ui& root, const FrameEnvironment& /*environment*/) override { bench_draw(root, text_); }

 private:
  std::string& text_;
};

// The key presses of frame `step`: down for a hundred frames, then up for a hundred.
std::vector<InputEvent> bench_keys(int step) {
  const Key key = step % 200 < 100 ? Key::ArrowDown : Key::ArrowUp;
  return {InputEvent::key_event(key, true), InputEvent::key_event(key, false)};
}

void BM_TextEdit64KiB(benchmark::State& state) {
  std::string text = bench_text();
  BenchApp app(text);
  const UiContext context;
  set_accessibility_active(context);
  const FrameEnvironment environment{};
  double time = 0.0;
  const auto run = [&](std::vector<InputEvent> events) {
    FrameInput input;
    input.events = std::move(events);
    input.screen_rect = Rect{{0.0F, 0.0F}, {640.0F, 480.0F}};
    time += 1.0 / 60.0;
    input.time = time;
    bool first_pass = true;
    return run_ui_frame(context, std::move(input), AppBundle{first_pass, app, environment});
  };
  (void)run({InputEvent::accessibility_action(kBenchEdit, kActionFocus)});
  (void)run({});
  std::size_t nodes = 0;
  int step = 0;
  for (auto _ : state) {
    const FrameOutput output = run(bench_keys(++step));
    nodes = output.accessibility_update ? output.accessibility_update->nodes.size() : 0;
    benchmark::DoNotOptimize(nodes);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_TextEdit64KiB)->Unit(benchmark::kMicrosecond);

void BM_TextEdit64KiBInHarness(benchmark::State& state) {
  std::string text = bench_text();
  zk::ui_testkit::UiHarness harness([&](Ui& ui) { bench_draw(ui, text); });
  harness.push(InputEvent::accessibility_action(kBenchEdit, kActionFocus));
  harness.frames(2);
  int step = 0;
  for (auto _ : state) {
    for (InputEvent& event : bench_keys(++step)) harness.push(std::move(event));
    benchmark::DoNotOptimize(harness.frame().shapes.size());
    harness.adapter().updates.clear();
  }
}
BENCHMARK(BM_TextEdit64KiBInHarness)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_widgets
