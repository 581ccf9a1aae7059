// A first-to-two series of the human "Blue Moons" against the Hard computer team "Gold Stars" as a
// player sees it, drawn through the program's desktop with the root frame installed as the program
// installs it, on a game folder of the fixture's match data and a user folder with the two teams'
// saved library, against a fake 60 Hz clock: in each round the human's first turn is played with
// the keys (the rope, then the Pneumatic Drill on the ground) and the computer ends the human's only
// tumbet with a shot. Rendered under Xvfb and read back at 1280 x 800: the round outcome between
// the two rounds, the full report's Teams, Tumbets (each of its column groups), Awards and Rounds
// tabs over the whole game once the series is decided, and after a restart the modern Teams page's
// Statistics with both teams credited. The pictures are compared with their committed references in
// pelmora/tests/data; after a change of a page's look, look at the new pictures and write them as
// the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='ComputerSeriesPictures.*'
// Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "gl_fixture.h"
#include "hotseat_fixture.h"
#include "picture_check.h"
#include "rope_and_drill_turn.h"
#include "running_match_fixture.h"
#include "zk/app/app_state.h"
#include "zk/base/bytes.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/menu_results_report/results_report.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"

namespace zk::pelmora_computer_series {
namespace {

using menu::MenuScreen;
using shell::ShellPage;
using ui::Key;
using ui::Role;

class ComputerSeriesPictures : public pelmora_pictures::PictureTest {
 protected:
  ComputerSeriesPictures() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    const testkit::MatchDataFixture& data = view_assembly::test::shown_theme_data();
    game_.add_match_data(data);
    game_.add_file("Data/land.dat", data.landscape);
    game_.add_file("Weapons/Tumbets.wep", frontend_root::testing::every_weapon_stocked());
    game_.add_file("Options/Tumbets.opt",
                   testkit::write_quick_ending_option_scheme(frontend_root::testing::kWalkStartingHealth));
    user_.add_file(team_library::kTeamLibraryFileName, frontend_root::testing::human_and_computer_library());
    start();
  }
  void TearDown() override {
    if (harness_) harness_->set_app(nullptr);
    pelmora_pictures::PictureTest::TearDown();
  }

  // The program (re)started over the same folders; the menu stands still.
  void start() {
    if (harness_) harness_->set_app(nullptr);
    desktop_.reset();
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_.root();
    desktop_ = shell::DesktopState::new_desktop(game_.root(), discovery);
    desktop_->edit_menu_preferences().live = false;
    desktop_->comfort_display().comfort.reduced_motion = 1;
    flow_ = frontend_root::desktop_local_match_flow(user_.root(), &clock_);
    flow_->state().seed.clock = [] { return frontend_root::testing::kWalkSeedClock; };
    flow_->state().settings.victories_required = 2;
    flow_->state().settings.tumbet_counts = {1, 1, 0, 0, 0, 0};
    frontend_root::install_frontend_root(
        *desktop_, frontend_root::RootFrameParts{
                       .match_host = frontend_root::hosted_match(user_.root(), flow_), .local_match = flow_});
    harness_ = picture_harness(nullptr);
    harness_->set_app(desktop_.get());
    until_jobs_done();
  }
  const ui::FrameOutput& frame() {
    clock_.advance_frame();
    const ui::FrameOutput& output = harness_->frame();
    pelmora_pictures::apply_frame_textures(*renderer_, output);
    return output;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) (void)frame();
  }
  void until_jobs_done() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto busy = [this] {
      return !desktop_->data().slot.empty() || team_editor_storage::storage_pending(desktop_->team_editor());
    };
    frames(2);
    for (;;) {
      while (busy() && std::chrono::steady_clock::now() < deadline) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      frames(3);
      if (!busy() || std::chrono::steady_clock::now() >= deadline) return;
    }
  }
  void key(Key k) {
    harness_->key(k);
    frames(2);
  }
  void click(const ui::AccessNode* target, std::string_view what) {
    ASSERT_TRUE(target != nullptr && target->bounds.has_value()) << what;
    const auto& b = *target->bounds;
    harness_->click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    frames(3);
  }
  void click_key(std::string_view key) { click(harness_->node(ui::widget_id_from_key(key)), key); }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop_->menu()); }
  void open_card(std::string_view card, MenuScreen screen) {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
    click(harness_->node(ui::widget_id_from_key_pair("menu-hub-card", card)), card);
    until_jobs_done();
    ASSERT_EQ(top(), screen);
  }
  void add(std::string_view name) {
    ASSERT_TRUE(harness_->click_node(Role::Button, "Add team"));
    frames(2);
    const auto focused_label = [this]() -> std::string {
      const std::optional<ui::WidgetId> focus = desktop_->menu().ui.focus.focused;
      const ui::AccessNode* found = focus ? harness_->node(*focus) : nullptr;
      return found != nullptr && found->label ? *found->label : std::string();
    };
    for (int i = 0; i < 12 && !focused_label().starts_with(name); ++i) key(Key::ArrowDown);
    ASSERT_TRUE(focused_label().starts_with(name)) << focused_label();
    key(Key::Enter);
    until_jobs_done();
  }
  void use_schemes() {
    const std::vector<std::uint8_t> options =
        testkit::write_quick_ending_option_scheme(frontend_root::testing::kWalkStartingHealth);
    ASSERT_TRUE(shell::apply_options_file_to_setup(desktop_->shell(), base::Bytes(options)));
    const std::vector<std::uint8_t> weapons = frontend_root::testing::every_weapon_stocked();
    ASSERT_TRUE(shell::apply_weapons_file_to_setup(desktop_->shell(), base::Bytes(weapons)));
  }
  void until_match() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (desktop_->page() != ShellPage::Match && flow_->state().preparation.has_value() &&
           std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    frames(2);
    ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
  }
  void play_round() {
    turn_.restart();
    for (int i = 0; i < 30'000 && desktop_->page() == ShellPage::Match; ++i) {
      turn_.before_frame(*desktop_, *harness_);
      (void)frame();
    }
    ASSERT_EQ(desktop_->page(), ShellPage::Results) << desktop_->page_fields().status_line;
    ASSERT_TRUE(turn_.done()) << ::testing::PrintToString(turn_.trace());
    frames(20);
  }
  void check(std::string_view name) {
    frames(10);
    pelmora_pictures::check_picture(std::string(name), kWidth, kHeight, draw_output(frame()));
  }

  static constexpr std::uint32_t kWidth = 1280;
  static constexpr std::uint32_t kHeight = 800;
  testkit::GameFolder game_;
  testkit::GameFolder user_;
  hotseat::test::FakeClock clock_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  frontend_root::testing::RopeAndDrillTurn turn_;
};

TEST_F(ComputerSeriesPictures, TheBetweenRoundsPageTheFullReportAndTheTeamStatistics) {
  if (!surface_ready()) return;
  open_card("Play", MenuScreen::Play);
  if (HasFatalFailure()) return;
  add("Blue Moons");
  add("Gold Stars");
  if (HasFatalFailure()) return;
  use_schemes();
  if (HasFatalFailure()) return;
  key(Key::F1);
  key(Key::Enter);
  until_match();
  if (HasFatalFailure()) return;
  play_round();
  if (HasFatalFailure()) return;
  check("computer_series_between_rounds.png");
  click_key(menu_results::kNextKey);
  until_match();
  if (HasFatalFailure()) return;
  play_round();
  if (HasFatalFailure()) return;
  const auto& series = desktop_->shell().app->state().series;
  ASSERT_TRUE(series && app::series_outcome(*series).decided);

  click_key(menu_results::kReportKey);
  click(harness_->node(
            ui::widget_id_with_index(ui::widget_id_from_key(menu_results_report::kReportScopeKey), 1)),
        "Whole game");
  check("computer_series_report_teams.png");
  ASSERT_TRUE(harness_->click_node(Role::RadioButton, "Tumbets"));
  for (int group = 0; group < 4; ++group) {
    check(fmt::format("computer_series_report_tumbets_{}.png", group));
    click_key(menu_results_report::kReportColumnsKey);
  }
  for (const auto& [tab, name] : {std::pair{"Awards", "computer_series_report_awards.png"},
                                  std::pair{"Rounds", "computer_series_report_rounds.png"}}) {
    ASSERT_TRUE(harness_->click_node(Role::RadioButton, tab)) << tab;
    check(name);
  }

  start();
  open_card("Teams", MenuScreen::Teams);
  if (HasFatalFailure()) return;
  click_key(menu_teams::kTeamsStatsKey);
  ASSERT_NE(harness_->node(ui::widget_id_from_key_index(menu_teams::kTeamsStatRowKey, 2)), nullptr);
  check("computer_series_team_statistics.png");
}

}  // namespace
}  // namespace zk::pelmora_computer_series
