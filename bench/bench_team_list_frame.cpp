// One UI frame of the original-style team library page's list and files view with a full library
// of 100 teams: the rankings section open (every team ranked and its eight cells drawn), the
// statistics page of the selected team over its artwork, the team rows, and the game-data index of
// 16,384 entries walked for its ".st1" files, run as the native window runs it (the frame pass with
// the accessibility tree on). Goal: at most 1 ms per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_frontend_files/team_list.h"
#include "zk/team_frontend_files/team_statistics.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

#include "frame_runner.h"

namespace bench_team_list_frame {
namespace {

using namespace zk;

constexpr std::size_t kIndexEntries = 16384;

struct BenchPage {
  data_source::DataJobSlot slot;
  team_editor_storage::TeamPagesDesk pages{slot,
                                           std::nullopt,
                                           {},
                                           team_editor_storage::kSetupEditorPage,
                                           team_editor_storage::kTeamsSubPage,
                                           std::nullopt,
                                           {},
                                           {}};
  team_editor_storage::TeamEditorState state;
  std::string legacy_file{team_frontend_files::kDefaultLegacyTeamFile};
  std::string desktop_status;
  std::optional<team_frontend_files::TeamPageRef> origin;
  std::optional<std::array<std::uint8_t, 32>> fingerprint;
  assets::AssetStore store;
  dialog_geometry::FrontendBitmaps bitmaps;
  team_frontend_files::TeamListDesk desk{pages,  state,       legacy_file, &store, desktop_status,
                                         origin, fingerprint, {},          {}};
  // The rankings section's open flag, once the first frame has shown its heading.
  std::optional<ui::WidgetId> rankings_open;

  BenchPage() {
    team_library::TeamLibrary library;
    (void)team_library::append_team_records(library, testkit::write_numbered_team_pool(100));
    state.library_state = team_library::open_team_library_document(std::move(library));
    team_editor_storage::select_team_for_editing(state, state.library_state.current.teams[40].id);
    for (std::size_t i = 0; i < kIndexEntries; ++i) {
      char name[40];
      std::snprintf(name, sizeof name, i % 512 == 3 ? "Data/F%05zu.ST1" : "Data/F%05zu.bin", i);
      assets::AssetIndexEntry entry;
      entry.path = name;
      store.index.emplace(assets::asset_key_lower_case(entry.path), entry);
    }
    desk.resources.bitmaps = &bitmaps;
  }

  void draw(ui::Ui& root) {
    if (bitmaps.empty()) {
      ui::ColorImage image;
      image.size = {16, 16};
      image.source_size = {16.0F, 16.0F};
      image.pixels.assign(256U, ui::Color32::rgba(120, 120, 120, 255));
      bitmaps.emplace(team_frontend_files::kStatisticsArtworkBitmap,
                      ui::load_ui_texture(root.context(), "statistics-art", std::move(image), {}));
    }
    if (rankings_open) {
      const ui::WidgetMemoryGuard guard(root.context());
      guard.memory().put<bool>(*rankings_open, true);
    }
    team_frontend_files::team_list_and_files(desk, root);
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

void BM_TeamListFrame(benchmark::State& state) {
  BenchPage page;
  BenchApp app(page);
  bench_frames::FrameRunner frames(app, {1280.0F, 2400.0F});
  const ui::FrameOutput first = frames.run();
  if (first.accessibility_update) {
    for (const auto& [id, node] : first.accessibility_update->nodes)
      if (node.label == std::optional<std::string>("Team rankings"))
        page.rankings_open = ui::widget_id_with_key(id, "open");
  }
  if (!page.rankings_open) {
    state.SkipWithError("the rankings heading was not drawn");
    return;
  }
  (void)frames.run();
  frames.measure(state, {ui::InputEvent::pointer_moved({40.0F, 40.0F})});
}
BENCHMARK(BM_TeamListFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_team_list_frame
