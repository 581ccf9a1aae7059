// The workshop's costly frames.
//
// A canvas frame of a pointer stroke of 100 samples with brush size 50: the stroke segment of the
// frame, the search for the changed rectangle against the shown drawing and the rendering of that
// rectangle's pixels for the texture upload. Goal: at most 2 ms per frame.
//
// A frame of 38 scheme value rows (one per weapon of the weapon list) through the UI frame pass and
// the menu input pump. Goal: at most 1 ms per frame.
//
// One frame of the weapons tool's scheme card with the 38-weapon list and the first weapon's value
// rows, through the UI frame pass and the menu input pump. Goal: at most 1 ms per frame.
//
// `bank_library_file_size` of 32 MiB of banks (64 banks of 80 samples, each with its own WAV bytes).
// Goal: at most 1 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_scheme_desktop.h"
#include "zk/bank_library/bank_library.h"
#include "zk/bank_library/bank_sizes.h"
#include "zk/menu/menu_focus.h"
#include "zk/scheme_page/scheme_page.h"
#include "zk/terrain_editor_live/live_canvas.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop_controls/scheme_value_row.h"

namespace bench_workshop {
namespace {

using namespace zk;
namespace live = terrain_editor_live;

constexpr std::size_t kDrawingBytes = 167040;

void BM_WorkshopCanvasStrokeFrame(benchmark::State& state) {
  live::TerrainDocument document;
  terrain_document::SavedTerrain terrain;
  terrain.request.theme = "Data/Level/Forest";
  terrain.request.water = "Data/Water/Blue";
  terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(kDrawingBytes, 0);
  document.current = terrain;
  std::vector<std::uint8_t> look(256 * 256 * 4, 128);
  std::vector<std::uint8_t> shown(kDrawingBytes, 0);
  const ui::Rect canvas{{0, 0}, {1920, 696}};
  const std::uint16_t radius = live::live_brush_radius(50);
  live::LiveStroke stroke;
  int sample = 0;
  bool erase = false;
  for (auto _ : state) {
    const float t = static_cast<float>(sample) / 99.0F;
    live::PointerFrame input{.enabled = true,
                             .pointer = ui::Vec2{100.0F + 1700.0F * t, 200.0F + 300.0F * t},
                             .primary_held_on_canvas = true};
    benchmark::DoNotOptimize(live::live_pointer_frame(document, stroke, canvas, input, radius, erase, false));
    const std::vector<std::uint8_t>& drawing = *document.current->drawing;
    if (const auto rect = live::changed_drawing_rect(drawing, shown)) {
      benchmark::DoNotOptimize(live::compose_live_canvas_image(look, nullptr, drawing, *rect));
      shown = drawing;
    }
    if (++sample == 100) {
      sample = 0;
      erase = !erase;
      (void)live::live_pointer_frame(document, stroke, canvas, live::PointerFrame{}, radius, erase, false);
    }
  }
}
BENCHMARK(BM_WorkshopCanvasStrokeFrame)->Unit(benchmark::kMillisecond);

void BM_WorkshopSchemeRowsFrame(benchmark::State& state) {
  std::vector<workshop_controls::SchemeValueRow> rows;
  for (int i = 0; i < 38; ++i) {
    rows.push_back({workshop_controls::SchemeRowKind::Number,
                    "Weapon " + std::to_string(i + 1),
                    std::to_string(i * 10),
                    {},
                    0,
                    8000,
                    i * 10,
                    static_cast<std::uint16_t>(5061 + i)});
  }
  menu::MenuUiState menu_state;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        menu_state.cues.clear();
        menu::begin_menu_input_frame(menu_state, ui.context());
        menu::MenuFrame frame{ui,   menu_state.focus, menu_state.motion, menu_state.cues, menu_state.notice,
                              16.0F};
        float y = 10.0F;
        for (std::size_t i = 0; i < rows.size(); ++i) {
          benchmark::DoNotOptimize(
              workshop_controls::scheme_value_row(frame, ui::widget_id_from_key_index("bench-row", i),
                                                  ui::Rect{{20, y}, {900, y + 24}}, rows[i], true));
          y += 26.0F;
        }
      },
      {1280.0F, 1080.0F});
  harness.frames(2);
  for (auto _ : state) benchmark::DoNotOptimize(harness.frame());
}
BENCHMARK(BM_WorkshopSchemeRowsFrame)->Unit(benchmark::kMillisecond);

void BM_WorkshopSchemeEditorFrame(benchmark::State& state) {
  scheme_page::testing::FakeSchemeDesktop desktop;
  if (!desktop.load_original_scheme_defaults(scheme_page::SchemeKind::Weapons)) {
    state.SkipWithError("no weapon scheme");
    return;
  }
  scheme_page::SchemePageState page;
  menu::MenuUiState menu_state;
  menu_state.motion.reduced_motion = true;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        menu_state.cues.clear();
        menu::begin_menu_input_frame(menu_state, ui.context());
        menu::MenuFrame frame{ui,   menu_state.focus, menu_state.motion, menu_state.cues, menu_state.notice,
                              16.0F};
        scheme_page::workshop_scheme_frame(desktop, page, frame, ui::screen_rect(ui.context()),
                                           scheme_page::SchemeKind::Weapons);
      },
      {1280.0F, 1080.0F});
  harness.frames(2);
  for (auto _ : state) benchmark::DoNotOptimize(harness.frame());
}
BENCHMARK(BM_WorkshopSchemeEditorFrame)->Unit(benchmark::kMillisecond);

void BM_WorkshopBankLibraryFileSize(benchmark::State& state) {
  std::vector<bank_library::SoundBank> banks;
  for (std::uint64_t b = 0; b < 64; ++b) {
    bank_library::SoundBank bank;
    bank.identity = b + 1;
    bank.name = "Bank " + std::to_string(b);
    bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(5, 1);
    for (int s = 0; s < 80; ++s) {
      bank_library::BankPhrase sample{"Cue", "Cue" + std::to_string(s) + ".wav", "A phrase",
                                      bank_library::SoundKind::Speech};
      bank.sources[bank_library::phrase_sound_key(sample)] = bank_library::UserAudio{
          std::make_shared<const std::vector<std::uint8_t>>(6500, 1)};  // 64 × 80 × 6.5 kB ≈ 32 MiB
      bank.phrases.push_back(std::move(sample));
    }
    banks.push_back(std::move(bank));
  }
  for (auto _ : state) benchmark::DoNotOptimize(bank_library::bank_library_file_size(banks));
  state.counters["bytes"] = static_cast<double>(bank_library::bank_library_file_size(banks));
}
BENCHMARK(BM_WorkshopBankLibraryFileSize)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_workshop
