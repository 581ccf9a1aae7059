// One UI frame of the shared original-style controls: a page with the hint footer, a 100-row list
// driven by the keyboard (ArrowDown or ArrowUp every frame, each row giving its help to the footer)
// and an open menu drop-down of 128 entries. The frame runs the frame pass with input, layout,
// interaction, the paint list and the accessibility tree. Goal: at most 1 ms per frame.
//
// And the folder searches over a 16,384-entry index (the standard store's bound): every water
// folder, and every folder holding "Level.dir", each search to its end. Goal: at most 2 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/folder_search.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/hints/hint_footer.h"
#include "zk/lists/list_navigation.h"
#include "zk/lists/menu_dropdown.h"
#include "zk/menu/menu_focus.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace bench_original_controls {
namespace {

using namespace zk;

void BM_OriginalControlsFrame(benchmark::State& state) {
  std::vector<std::string> rows;
  for (int i = 0; i < 100; ++i) rows.push_back("Row " + std::to_string(i));
  std::vector<lists::MenuDropdownItem> entries;
  for (int i = 0; i < 128; ++i) entries.push_back({"Entry " + std::to_string(i), i % 7 != 3, i == 64});
  menu::MenuUiState menu_state;
  lists::MenuScrollRecord scroll;
  std::vector<ui::Response> responses;
  const ui::WidgetId parent = ui::widget_id_from_key("bench-drop-down");
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        menu::begin_menu_input_frame(menu_state, ui.context());
        (void)hints::hint_footer(ui, ui::Rect{{0, 1040}, {600, 1070}}, "original-bench-help", "Bench page",
                                 ui::FontId{});
        responses.clear();
        for (const std::string& row : rows) {
          responses.push_back(ui_testkit::test_button(ui, row));
          hints::context_help(ui, responses.back(), row);
        }
        (void)lists::list_key_navigation(ui, responses, false);
        menu::MenuFrame frame{ui,   menu_state.focus, menu_state.motion, menu_state.cues, menu_state.notice,
                              16.0F};
        (void)lists::menu_dropdown_list(frame, parent, ui::Rect{{700, 20}, {1000, 52}}, entries, scroll, "");
      },
      {1280.0F, 1080.0F});
  (void)harness.frame();
  ui::request_focus(harness.context(), responses[0].id);
  (void)harness.frame();
  int step = 0;
  for (auto _ : state) {
    harness.key(step++ % 198 < 99 ? ui::Key::ArrowDown : ui::Key::ArrowUp);
    const ui::FrameOutput& output = harness.frame();
    benchmark::DoNotOptimize(output.shapes.size());
    harness.adapter().updates.clear();
  }
  state.counters["passes"] =
      static_cast<double>(harness.draw_calls()) / static_cast<double>(state.iterations() + 2);
}
BENCHMARK(BM_OriginalControlsFrame)->Unit(benchmark::kMicrosecond);

// 16,384 entries: 2,048 folders and seven files in each, one in eight holding a water.dir and one in
// four a level.dir.
assets::AssetStore bench_store() {
  assets::AssetStore store;
  for (int folder = 0; folder < 2048; ++folder) {
    char base[32];
    std::snprintf(base, sizeof base, "Data/F%04d", folder);
    auto add = [&](const std::string& path, bool directory) {
      assets::AssetIndexEntry entry;
      entry.path = path;
      entry.stamp.directory = directory;
      store.index.emplace(assets::asset_key_lower_case(path), std::move(entry));
    };
    add(base, true);
    for (int file = 0; file < 6; ++file)
      add(std::string(base) + "/file" + std::to_string(file) + ".img", false);
    if (folder % 8 == 0) {
      add(std::string(base) + "/Water.DIR", false);
    } else if (folder % 4 == 0) {
      add(std::string(base) + "/Level.dir", false);
    } else {
      add(std::string(base) + "/notes.txt", false);
    }
  }
  return store;
}

// The index is built once, before any benchmark runs, as a folder's index is built in one pass when
// it loads: built after other benchmarks have freed their memory, its nodes would lie scattered and
// the searches would measure the allocator's history instead of the walk.
const assets::AssetStore& shared_store() {
  static const assets::AssetStore store = bench_store();
  return store;
}
[[maybe_unused]] const assets::AssetStore& kStoreBuiltAtStart = shared_store();

void BM_WaterFolderSearch(benchmark::State& state) {
  const assets::AssetStore& store = shared_store();
  std::size_t found = 0;
  for (auto _ : state) {
    // An unbounded pass visits the whole index, the worst case of a search.
    assets::AssetFolderIteration iteration = assets::water_folder_iteration(store, 1U << 20);
    found = 0;
    while (assets::next_water_folder(iteration)) ++found;
    benchmark::DoNotOptimize(found);
  }
  state.counters["entries"] = static_cast<double>(store.index.size());
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_WaterFolderSearch)->Unit(benchmark::kMicrosecond);

void BM_FolderWithFileSearch(benchmark::State& state) {
  const assets::AssetStore& store = shared_store();
  std::size_t found = 0;
  for (auto _ : state) {
    auto iteration = assets::folder_with_file_iteration(store, "Level.dir", 1U << 20);
    if (!iteration) {
      state.SkipWithError("the name was refused");
      return;
    }
    found = 0;
    while (assets::next_folder_with_file(*iteration)) ++found;
    benchmark::DoNotOptimize(found);
  }
  state.counters["entries"] = static_cast<double>(store.index.size());
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FolderWithFileSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_original_controls
