// One UI frame of the missions page with its original mission panel and the mission-number choice
// open on its 45 rows: a library of three teams, missions 1 to 20 won, mission 21 selected and a
// prepared mission summarised, without the earlier game's template or artwork, on a 1280 x 800
// window with the accessibility tree on, as the native window runs it. Goal: at most 1 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "zk/mission_original_page/mission_panel.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/missions/missions_page.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace bench_missions_page {
namespace {

using namespace zk;

class BenchApp final : public ui::DesktopApp {
 public:
  BenchApp() {
    state_.mission_progress.completed = (std::uint64_t{1} << 20) - 1;
    state_.mission_progress.generation = 20;
    state_.mission_progress.next = *mission_progress::original_mission_number(21);
    for (std::uint64_t id = 1; id <= 3; ++id) {
      team_library::LibraryTeam entry{id, {}};
      const char name[] = "Bench team";
      std::copy(std::begin(name), std::end(name) - 1, entry.record.begin() + formats::kTeamNameOffset);
      library_.current.teams.push_back(entry);
    }
    library_.current.next_team_id = 4;
    library_.saved = library_.current;
    prepared_.mission = *mission_progress::original_mission_number(21);
    prepared_.descriptor = {30, 45, 4, 0, 0, 1, 4, 4, 100, 100, 0, 0, 20, 0, 0, 1};
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    const missions::MissionsPageView view{
        .state = &state_,
        .library = &library_,
        .human_team = 1,
        .library_loaded = true,
        .job_busy = false,
        .selected = prepared_.mission,
        .prepared = &prepared_,
        .status = "Mission prepared. Start does not alter your saved ordinary setup."};
    const mission_original_page::MissionPanelView panel{.selected = prepared_.mission,
                                                        .progress = &state_.mission_progress,
                                                        .human_caption = "Bench team",
                                                        .start_enabled = true,
                                                        .prepared_here = true};
    benchmark::DoNotOptimize(missions::missions_page(root, view, [&](ui::Ui& region) {
      return mission_original_page::original_mission_panel(region, panel, {});
    }));
  }
  mission_progress::MissionState state_;
  missions::TeamLibrary library_;
  mission_setup::PreparedMissionSources prepared_;
};

void BM_MissionsPageFrame(benchmark::State& state) {
  BenchApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  // The first frame finds the mission-number drop-down, whose click action opens its list.
  const ui::FrameOutput first = frames.run();
  std::optional<ui::WidgetId> choice;
  if (first.accessibility_update) {
    for (const auto& [id, node] : first.accessibility_update->nodes) {
      if (node.role == ui::Role::ComboBox && node.value == std::optional<std::string>("Mission 21"))
        choice = id;
      if (!choice && node.role == ui::Role::ComboBox &&
          node.label == std::optional<std::string>("Mission 21"))
        choice = id;
    }
  }
  if (!choice) {
    state.SkipWithError("the mission-number choice was not found");
    return;
  }
  static_cast<void>(frames.run({ui::InputEvent::accessibility_action(*choice, ui::kActionClick)}));
  const ui::FrameOutput open = frames.run();
  std::size_t rows = 0;
  if (open.accessibility_update) {
    for (const auto& [id, node] : open.accessibility_update->nodes)
      if (node.label && node.label->starts_with("Mission ") && node.role != ui::Role::ComboBox) ++rows;
  }
  if (rows < 45) {
    state.SkipWithError("the 45 rows are not open");
    return;
  }
  frames.measure(state, {});
}
BENCHMARK(BM_MissionsPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_missions_page
