// One UI frame of an original-style page of 200 classic controls: 80 push and toggle buttons, 80
// selectable rows and 40 named edit fields, with the template's font applied, the classic look on
// every control, the focus cue on a focused button and every control's accessibility node, run as
// the native window runs it (the frame pass with the accessibility tree on). Goal: at most 1 ms per
// frame.
//
// And the template font lookup of a page that draws every frame: `apply_template_fonts` on a region
// while the context's template font cache holds all 16 entries, for the font inserted last (the
// longest scan). Goal: at most 2 us per lookup.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

#include "frame_runner.h"

namespace bench_classic_controls {
namespace {

using namespace zk;
using namespace zk::frontend_controls;

const font_roles::FrontendFontResolver& pinned_resolver() {
  static const font_roles::FrontendFontResolver resolver = [](const ui::FrontendFontRequest&) {
    return std::expected<ui::ResolvedFrontendFont, ui::FrontendFontError>(
        ui::ResolvedFrontendFont{ui::FontId{ui::FontFamily{}, 12.0F}, "Pinned", std::nullopt, false});
  };
  return resolver;
}

frontend_menu::TemplateFont bench_font(std::uint16_t points) {
  return frontend_menu::TemplateFont{points, 400, 0, 0, "MS Sans Serif"};
}

struct BenchPage {
  std::vector<std::string> names;
  std::vector<std::string> fields;
  std::vector<bool> toggles;

  BenchPage() {
    for (int i = 0; i < 80; ++i) names.push_back("Control " + std::to_string(i));
    for (int i = 0; i < 40; ++i) fields.push_back("Field text " + std::to_string(i));
    toggles.assign(80, false);
  }

  void draw(ui::Ui& root) {
    {
      // The root frame's per-frame duty: the comfort record in the context.
      presentation::ComfortChoice comfort;
      comfort.high_contrast = 0;
      const ui::WidgetMemoryGuard guard(root.context());
      guard.memory().put(ui::widget_id_from_key(kComfortChoiceKey), comfort);
    }
    ui::UiBuilder builder;
    builder.id = ui::widget_id_from_key("bench-dialog");
    ui::Ui ui = ui::ui_new_child(root, builder);
    apply_original_visuals(ui);
    const frontend_menu::TemplateFont font = bench_font(8);
    font_roles::apply_template_fonts(ui, &font, pinned_resolver());
    for (int i = 0; i < 80; ++i) {
      const float x = 4.0F + static_cast<float>(i % 8) * 78.0F;
      const float y = 4.0F + static_cast<float>(i / 8) * 26.0F;
      const ui::Rect rect{{x, y}, {x + 74.0F, y + 22.0F}};
      if (i % 2 == 0) {
        const ui::Response r =
            original_push_button_indexed(ui, rect, "bench-button", static_cast<std::uint32_t>(i),
                                         names[static_cast<std::size_t>(i)], i % 10 != 4, false);
        benchmark::DoNotOptimize(is_activated(ui, r));
      } else {
        const ui::Response r = original_toggle_button_id(
            ui, rect, "bench-toggle", names[static_cast<std::size_t>(i)], names[static_cast<std::size_t>(i)],
            true, toggles[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(r.clicked);
      }
    }
    ui::UiBuilder list_builder;
    list_builder.max_rect = ui::Rect{{640.0F, 4.0F}, {900.0F, 800.0F}};
    ui::Ui list = ui::ui_new_child(ui, list_builder);
    for (int i = 0; i < 80; ++i) {
      (void)classic_selectable_row(list, names[static_cast<std::size_t>(i)], i == 7, i % 9 != 3);
    }
    for (int i = 0; i < 40; ++i) {
      const float x = 920.0F + static_cast<float>(i % 2) * 170.0F;
      const float y = 4.0F + static_cast<float>(i / 2) * 26.0F;
      (void)original_named_edit_field(ui, ui::Rect{{x, y}, {x + 160.0F, y + 22.0F}},
                                      "bench-field-" + std::to_string(i), "Field",
                                      fields[static_cast<std::size_t>(i)], 32, true);
    }
  }
};

class BenchApp final : public ui::DesktopApp {
 public:
  explicit BenchApp(BenchPage& page) : page_(page) {}
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override { page_.draw(root); }

 private:
  BenchPage& page_;
};

void BM_ClassicControlsPage(benchmark::State& state) {
  BenchPage page;
  BenchApp app(page);
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  // A focused button shows its cue every frame.
  frames.focus_with_tab();
  frames.measure(state, {ui::InputEvent::pointer_moved({40.0F, 40.0F})});
}
BENCHMARK(BM_ClassicControlsPage)->Unit(benchmark::kMicrosecond);

void BM_TemplateFontLookupFullCache(benchmark::State& state) {
  const ui::UiContext context;
  for (std::uint16_t points = 1; points <= 16; ++points) {
    (void)font_roles::resolve_template_font(context, bench_font(points), pinned_resolver());
  }
  const frontend_menu::TemplateFont last = bench_font(16);
  ui::Ui ui = ui::ui_new(context, ui::widget_id_from_key("bench-fonts"), ui::UiBuilder{});
  for (auto _ : state) {
    font_roles::apply_template_fonts(ui, &last, pinned_resolver());
    benchmark::DoNotOptimize(ui.style().override_font);
  }
}
BENCHMARK(BM_TemplateFontLookupFullCache)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_classic_controls
