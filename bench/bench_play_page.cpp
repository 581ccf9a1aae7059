// One frame of the modern menu's Play screen on a 1280 x 800 window (no artwork, reduced motion off):
// six teams in the battle with the team picker open over a pool of 100 teams; and one frame while
// a terrain is being prepared on the data job, which the page only shows (it never waits for the
// job). The goals are 1 ms of CPU for the picker frame and 16 ms for any frame during a preparation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_play/play_page.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace bench_play_page {
namespace {

using namespace zk;

// Both calls return an empty optional, not an empty string, so there is no message for the page to
// show.
class BenchTeamEditor final : public menu_play::PlayTeamEditorRequest {
 public:
  std::optional<std::string> open_team_editor_from_setup(std::uint8_t, std::uint64_t) override { return {}; }
  std::optional<std::string> open_setup_team_editor() override { return {}; }
};

// Answers the page's requests at once with fixed values and does no work of its own, so the timing
// covers the page and not a service behind it.
class BenchServices final : public menu_play::PlayServices {
 public:
  // For std::expected<void, ...> the empty braces mean success, so the page sees its change
  // accepted.
  std::expected<void, std::string> apply_team_slots(const menu_play::TeamSlots&) override { return {}; }
  std::expected<void, std::string> apply_option_scheme(std::vector<std::uint8_t>) override { return {}; }
  void scheme_row(menu::MenuFrame&, const ui::Rect&, std::uint8_t) override {}
  // The only theme offered is also the one BenchPages puts in the setup, so the chosen terrain is
  // found in the list. Keep the two strings equal.
  std::vector<std::string> terrain_themes() override { return {"Data/LEVEL/Forest"}; }
  std::vector<std::string> water_folders() override { return {"Data/Water/Blue"}; }
  std::expected<std::uint32_t, std::string> clock_seconds() override { return 1U; }
  // Reports success but starts no job. A preparation is seen only when a benchmark sets the
  // setup's flags itself.
  std::expected<void, std::string> submit_terrain(const play_terrain::TerrainPlan&, std::uint32_t,
                                                  std::string_view) override {
    return {};
  }
  bool open_terrain_workshop() override { return false; }
  std::expected<void, std::string> start_play_setup(const menu_play::PlaySetup&) override { return {}; }
  void leave_play_page() override {}
  void show_diorama_theme(std::string_view) override {}
  std::optional<ui::Rect> diorama_ground_strip() override { return std::nullopt; }
  void blast_diorama(ui::Vec2, float) override {}
  // A constant instead of a random number keeps the frames repeatable.
  std::uint32_t next_diorama_random() override { return 0; }
  std::string theme_display_name(std::string_view theme) override { return std::string(theme); }
  void play_menu_sound(std::uint8_t) override {}
  menu_play::PlayTeamEditorRequest& team_editor() override { return editor_; }

 private:
  BenchTeamEditor editor_;
};

// Holds the setup and page state between frames. The setup points at this object's own pool, so a
// copy would still point at the pool of the object it was copied from.
class BenchPages final : public menu::MenuScreenPages {
 public:
  BenchPages() : pool_(*formats::retain_team_pool(testkit::write_numbered_team_pool(100))) {
    setup.team_pool = &pool_;
    // The first six of the pool's 100 teams, each once, with three tumbets apiece below: 18 in
    // all.
    setup.slots = {0, 1, 2, 3, 4, 5};
    setup.tumbets = {3, 3, 3, 3, 3, 3};
    const formats::OptionScheme scheme = formats::default_option_scheme();
    // The bytes are copied into a vector of their own because the local scheme ends with this
    // constructor.
    setup.option_scheme = std::vector<std::uint8_t>(scheme.bytes().begin(), scheme.bytes().end());
    setup.terrain.theme = "Data/LEVEL/Forest";
  }
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override {
    // False tells the caller that this object did not draw the screen. Only Play is handled here.
    if (screen != menu::MenuScreen::Play) return false;
    // The context is rebuilt on each call over members that persist, which is why an overlay set
    // once in page is still there on the next frame.
    menu_play::PlayContext play{page, setup, services, state.clock, false, false};
    std::vector<menu::MenuPromptEntry> prompts;
    menu_play::menu_play_page(play, frame, content, prompts);
    // Replaces the previous frame's prompts, so the list does not grow from frame to frame.
    state.page_prompts = std::move(prompts);
    return true;
  }
  void modal(menu::MenuState&, menu::MenuFrame&, const ui::Rect&, menu::HubModal) override {}

  menu_play::PlaySetup setup;
  menu_play::PlayPageState page;
  BenchServices services;

 private:
  formats::TeamPool pool_;
};

class BenchApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    benchmark::DoNotOptimize(menu::menu_root_frame(state_, view_, root));
  }
  BenchPages pages_;
  menu::MenuState state_ = menu::new_menu_state(menu::menu_start_from("hub"));
  // The view keeps the address of pages_, so the app has to stay where it was built.
  menu::MenuDesktopView view_{.game_data_open = true,
                              .shell_at_home = false,
                              .shell_at_setup = true,
                              .pages = &pages_,
                              .player_name = "Ann",
                              .player_nation = 14};
};

void BM_PlayPickerFrame(benchmark::State& state) {
  BenchApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  (void)frames.run({});
  // Opened after one plain frame. Three more untimed frames follow, so the measurement sees a
  // picker that is already open and not the frame that opens it.
  app.pages_.page.overlay = menu_play::PlayOverlay::TeamPicker;
  for (int i = 0; i < 3; ++i) (void)frames.run({});
  frames.measure(state, {});
}
BENCHMARK(BM_PlayPickerFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayFrameWhileTerrainPrepares(benchmark::State& state) {
  BenchApp app;
  // Set before the first frame and never cleared here, so every timed frame shows a preparation in
  // progress although no job runs.
  app.pages_.setup.job_running = true;
  app.pages_.setup.job_progress = "Preparing terrain\u2026 Previous landscape retained until it is ready.";
  app.pages_.setup.terrain.preparing = true;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  for (int i = 0; i < 3; ++i) (void)frames.run({});
  frames.measure(state, {});
}
BENCHMARK(BM_PlayFrameWhileTerrainPrepares)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_play_page
