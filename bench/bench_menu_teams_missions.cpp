// One UI frame of the modern Teams page with 200 library teams (the roster clipped to its column,
// the form of the selected team) and one frame of the Missions page with its 45 missions' facts
// read once, a tier of 15 nodes and a prepared preview registered once, each on a 1280 x 800
// window as the native window runs it (the frame pass with the accessibility tree on). The goal
// is at most 1 ms per frame for each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu_missions/missions_page.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace bench_menu_teams_missions {
namespace {

using namespace zk;

class TeamsDesktop final : public menu_teams::TeamsPageDesktop {
 public:
  bool data_job_idle() const override { return true; }
  std::string status_line() const override { return {}; }
  void start_library_load(menu_teams::TeamsEditorState&, team_editor_storage::TeamEditorState&) override {}
  std::expected<void, std::string> start_library_save(const team_library::TeamLibraryDocument&) override {
    return {};
  }
  // The span looks into the member vector, so it holds only while this desktop lives and the list
  // is unchanged.
  std::span<const std::string> voice_choices() const override { return voices_; }
  void preview_team_voice(std::string_view, std::string_view) override {}
  std::expected<void, std::string> random_names(team_library::TeamFields&, bool, std::size_t) override {
    // Reports failure with an empty message, unlike the save above, which reports success without
    // storing anything.
    return std::unexpected(std::string());
  }
  void sync_play_teams() override {}
  void visit_started(menu_teams::TeamsEditorState&, team_editor_storage::TeamEditorState&) override {}
  void play_cached_sound(std::uint8_t) override {}

 private:
  std::vector<std::string> voices_{"Default"};
};

class MissionsDesktop final : public menu_missions::MissionsPageDesktop {
 public:
  MissionsDesktop() {
    preview_.width = 1920;
    preview_.height = 696;
    // Four values for each pixel, 1920 * 696 * 4 = 5,345,280 in all. Starting from size_t keeps
    // the whole product in that type.
    preview_.rgba.assign(std::size_t{1920} * 696 * 4, 120);
  }
  bool data_job_busy() const override { return false; }
  bool mission_job_running() const override { return false; }
  std::optional<std::uint8_t> preparing_mission() const override { return std::nullopt; }
  bool teams_and_progress_loaded() const override { return true; }
  bool shell_on_play() const override { return true; }
  // Mission 1 is also the selected, current and previewed mission. These answers have to change
  // together, or the page would be shown a selection without its preparation or picture.
  bool prepared_for(std::uint8_t m) const override { return m == 1; }
  bool progress_save_pending() const override { return false; }
  bool mission_team_set() const override { return true; }
  std::uint8_t selected_mission() const override { return 1; }
  void change_selected_mission(std::uint8_t) override {}
  void set_start_when_prepared(bool) override {}
  std::expected<void, std::string> continue_mission_flow() override { return {}; }
  std::expected<void, std::string> start_prepared_mission() override { return {}; }
  std::uint64_t completed_missions() const override { return 0; }
  std::uint8_t current_mission() const override { return 1; }
  std::vector<menu_missions::MissionTeamChoice> human_teams() const override { return {{1, "Ants"}}; }
  // Must be an id that human_teams lists, here 1.
  std::optional<std::uint64_t> mission_team() const override { return 1; }
  void set_mission_team(std::uint64_t) override {}
  std::shared_ptr<const assets::AssetStore> asset_store() const override { return nullptr; }
  // Lends a pointer to the member image, which stays at the same address for the desktop's whole
  // life; other missions get null.
  const menu_missions::PreviewImage* prepared_preview(std::uint8_t m) const override {
    return m == 1 ? &preview_ : nullptr;
  }
  std::string take_status_message() override { return {}; }
  bool mission_flow_active() const override { return true; }
  bool shell_at_home() const override { return false; }
  void open_play_from_home() override {}
  void start_profile_loads() override {}
  void leave_mission_flow() override {}
  void play_cached_sound(std::uint8_t) override {}

 private:
  menu_missions::PreviewImage preview_;
};

// The menu frame around a page, as the root runs it.
template <typename Draw>
class PageApp final : public ui::DesktopApp {
 public:
  explicit PageApp(Draw draw) : draw_(std::move(draw)) {}
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    menu_.cues.clear();
    // Time and step are both zero in each frame, so the motion clock is given the same moment
    // throughout.
    menu::update_menu_motion_clock(menu_.motion, 0.0, 0.0F, true, false);
    menu::begin_menu_input_frame(menu_, root.context());
    menu::MenuFrame frame{root, menu_.focus, menu_.motion, menu_.cues, menu_.notice, 16.0F};
    const ui::Rect screen = ui::screen_rect(root.context());
    // On the 1280 x 800 window this gives a page from (32, 80) to (1248, 752), which is 1216 by
    // 672.
    draw_(frame, ui::Rect{{screen.min.x + 32.0F, screen.min.y + 80.0F},
                          {screen.max.x - 32.0F, screen.max.y - 48.0F}});
    // The focus state outlives the frame, so the layer is put back to 0 for the next one, whatever
    // the page left in it.
    menu_.focus.layer = 0;
  }

 private:
  Draw draw_;
  menu::MenuUiState menu_;
};

void BM_TeamsFrame200Teams(benchmark::State& state) {
  TeamsDesktop desktop;
  menu_teams::TeamsEditorState teams;
  team_editor_storage::TeamEditorState pages;
  menu_teams::TeamsPageState page;
  team_library::TeamLibrary library;
  for (std::uint64_t id = 1; id <= 200; ++id) {
    team_library::TeamRecord record = team_library::new_team_record();
    const std::string name = "Team " + std::to_string(id);
    // The name starts at byte 2 of the record and the zero after it ends it: "Team 200" fills
    // bytes 2 to 9, with the zero at byte 10.
    std::copy(name.begin(), name.end(), record.begin() + 2);
    record[2 + name.size()] = 0;
    library.teams.push_back({id, record});
  }
  // One above the highest id in use. It has to be set before the library is moved into the
  // document on the next line.
  library.next_team_id = 201;
  pages.library_state = team_library::open_team_library_document(std::move(library));
  // The desktop's start_library_load does nothing, so the state that a finished load would leave
  // is set by hand.
  teams.ready = true;
  teams.load_requested = true;
  // Comes after the document is in place, since the selection works on the pages that hold it.
  menu_teams::select_team_for_editing(pages, true, 1);
  PageApp app([&](menu::MenuFrame& frame, const ui::Rect& rect) {
    benchmark::DoNotOptimize(menu_teams::menu_teams_page(desktop, teams, pages, page, frame, rect, 1.0));
  });
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  frames.measure(state, {});
}
BENCHMARK(BM_TeamsFrame200Teams)->Unit(benchmark::kMicrosecond);

void BM_MissionsFrame45Missions(benchmark::State& state) {
  MissionsDesktop desktop;
  menu_missions::MissionsPageView view;
  PageApp app([&](menu::MenuFrame& frame, const ui::Rect& rect) {
    benchmark::DoNotOptimize(menu_missions::menu_missions_frame(desktop, view, frame, rect));
  });
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  frames.measure(state, {});
  // Read after the last frame: the view lives through the whole run, so a preview added again in
  // each frame would show as a growing count.
  state.counters["previews"] = static_cast<double>(view.previews.size());
}
BENCHMARK(BM_MissionsFrame45Missions)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_menu_teams_missions
