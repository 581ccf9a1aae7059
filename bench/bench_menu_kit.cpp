// Frames of the menu kit. A page of 500 registered items in a grid of 25 × 20 walked by spatial
// navigation (an arrow key every frame, turning every 20 frames): the UI frame pass, the menu's input
// pump, 500 registrations and the focus move. Goal: at most 0.2 ms per frame.
//
// And a screen of one paper card with 20 buttons and 10 lines of menu text. Goal: at most 0.5 ms
// per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_menu_kit {
namespace {

using namespace zk;

// Times whole UI frames by drawing the same menu again and again from state that lives outside the
// frame callback. Each callback empties the cues, begins the menu's input frame and only then
// builds the MenuFrame over that state, through which the items, panel and buttons are drawn. Both
// benchmarks run two frames before their timed loop, so the cost of the first frames stays out of
// the result.
constexpr float kUnit = 16.0F;

void BM_MenuKitNavigation(benchmark::State& state) {
  constexpr int kColumns = 25;
  constexpr int kRows = 20;
  std::vector<ui::WidgetId> ids;
  std::vector<ui::Rect> rects;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      // The row-major index gives every cell its own id: row 2, column 3 becomes 2 * 25 + 3 = 53.
      // The ids and rects are pushed together, so one index serves both.
      ids.push_back(ui::widget_id_from_key_index("bench-item", static_cast<std::uint64_t>(r * kColumns + c)));
      const float x = 10.0F + static_cast<float>(c) * 50.0F;
      const float y = 10.0F + static_cast<float>(r) * 50.0F;
      // A 44-unit cell on a 50-unit pitch leaves gaps of 6. The last cell ends at 1254 by 1004,
      // inside the 1280 by 1080 screen.
      rects.push_back(ui::Rect{{x, y}, {x + 44.0F, y + 44.0F}});
    }
  }
  menu::MenuUiState menu_state;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        menu_state.cues.clear();
        menu::begin_menu_input_frame(menu_state, ui.context());
        menu::MenuFrame frame{ui,   menu_state.focus, menu_state.motion, menu_state.cues, menu_state.notice,
                              kUnit};
        for (std::size_t i = 0; i < ids.size(); ++i)
          (void)menu::menu_focus_item(frame, ids[i], rects[i], menu::MenuItemKind::Plain, true);
      },
      {1280.0F, 1080.0F});
  harness.frames(2);
  const std::array<ui::Key, 4> keys{ui::Key::ArrowRight, ui::Key::ArrowDown, ui::Key::ArrowLeft,
                                    ui::Key::ArrowUp};
  std::size_t turn = 0;
  int moved = 0;
  for (auto _ : state) {
    // The turn comes before the key is sent, so the first direction gets 19 presses and each later
    // one 20. Right, down, left, up brings the walk back round instead of leaving it pressed
    // against one edge.
    if (++moved == 20) {
      moved = 0;
      turn = (turn + 1) % keys.size();
    }
    harness.key(keys[turn]);
    benchmark::DoNotOptimize(harness.frame());
  }
}
BENCHMARK(BM_MenuKitNavigation)->Unit(benchmark::kMicrosecond);

void BM_MenuKitCardScreen(benchmark::State& state) {
  menu::MenuUiState menu_state;
  std::vector<std::string> labels;
  for (int i = 0; i < 20; ++i) labels.push_back("Button " + std::to_string(i + 1));
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        menu_state.cues.clear();
        menu::begin_menu_input_frame(menu_state, ui.context());
        menu::MenuFrame frame{ui,   menu_state.focus, menu_state.motion, menu_state.cues, menu_state.notice,
                              kUnit};
        const ui::Rect content = menu::menu_panel(frame, ui::Rect{{40, 40}, {1240, 1040}}, "Bench card", 5);
        for (int i = 0; i < 20; ++i) {
          // Even buttons go left and odd ones right: button 7 lands in column 1, row 3, at an
          // offset of 300 by 150.
          const float x = content.min.x + static_cast<float>(i % 2) * 300.0F;
          const float y = content.min.y + static_cast<float>(i / 2) * 50.0F;
          (void)menu::menu_button(frame,
                                  ui::widget_id_from_key_index("bench-button", static_cast<std::uint64_t>(i)),
                                  ui::Rect{{x, y}, {x + 280.0F, y + 42.0F}},
                                  labels[static_cast<std::size_t>(i)], menu::MenuButtonStyle::Primary, true);
        }
        // The text starts at 640, clear of the second button column, which ends at 300 + 280 =
        // 580.
        for (int i = 0; i < 10; ++i) {
          (void)menu::paint_menu_text(
              ui.painter(), content.min.x + 640.0F, content.min.y + static_cast<float>(i) * 30.0F,
              "A line of the card's menu text", kUnit,
              menu::menu_style(ui::Color32::rgba(58, 26, 8, 255), menu::kMenuBodyStyle));
        }
      },
      {1280.0F, 1080.0F});
  harness.frames(2);
  for (auto _ : state) benchmark::DoNotOptimize(harness.frame());
}
BENCHMARK(BM_MenuKitCardScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_menu_kit
