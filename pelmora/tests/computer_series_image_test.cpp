// A first-to-two series of the human "Blue Moons" against the Hard computer team "Gold Stars" as a
// player sees it, drawn through the program's desktop with the root frame installed as the program
// installs it, on a game folder of the fixture's match data and a user folder with the two teams'
// saved library, against a fake 60 Hz clock: in each round the human's first turn is played with
// the keys (the rope, then the Pneumatic Drill on the ground) and the computer ends the human's only
// tumbet with a shot. Rendered under Xvfb and read back at 1280 x 800: the round outcome between
// the two rounds and, with the menus switched to the original-style pages for the same round, the
// between-rounds page and its full report (the Teams table of the round and, each of its column
// pages, of the series so far, the Tumbets table and the Round details); the full report's Teams,
// Tumbets (each of its column groups), Awards and Rounds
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

#include <memory>
#include <string>
#include <string_view>

#include "computer_series_desktop.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/app/app_state.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/menu_results_report/results_report.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_computer_series {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

class ComputerSeriesPictures : public pelmora_pictures::PictureTest {
 protected:
  ComputerSeriesPictures() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    series_ = std::make_unique<frontend_root::testing::ComputerSeriesDesktop>(
        frontend_root::testing::ComputerSeriesDesktop::Options{
            .make_harness = [this] { return picture_harness(nullptr); },
            .after_frame =
                [this](const ui::FrameOutput& output) {
                  pelmora_pictures::apply_frame_textures(*renderer_, output);
                },
            .still_menu = true});
  }
  void TearDown() override {
    series_.reset();
    pelmora_pictures::PictureTest::TearDown();
  }

  [[nodiscard]] ui_testkit::UiHarness& harness() { return series_->harness(); }
  void check(std::string_view name) {
    series_->frames(10);
    pelmora_pictures::check_picture(std::string(name), kWidth, kHeight, draw_output(series_->frame()));
  }
  // The finished round's results as the original-style pages show them, the menus switched there
  // for the pictures and back.
  void check_classic(std::string_view name) {
    series_->desktop().set_modern_menu(false);
    check(name);
  }
  void press(Role role, std::string_view name) { series_->click(harness().find_node(role, name), name); }
  // The classic report in its compact layout, its scroll area wheeled up to the view's table.
  void check_report(std::string_view name) {
    harness().move_to({640.0F, 320.0F});
    harness().wheel({0.0F, 1000.0F});
    series_->frames(2);
    check(name);
  }
  // The classic report's view strip, wider than the report, moved sideways by the wheel over it.
  void wheel_strip(float by) {
    const ui::AccessNode* report = harness().find_node(Role::Button, "Report");
    ASSERT_TRUE(report != nullptr && report->bounds.has_value());
    const auto& b = *report->bounds;
    harness().move_to({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    harness().wheel({by, 0.0F});
    series_->frames(2);
  }

  static constexpr std::uint32_t kWidth = 1280;
  static constexpr std::uint32_t kHeight = 800;
  std::unique_ptr<frontend_root::testing::ComputerSeriesDesktop> series_;
};

TEST_F(ComputerSeriesPictures, TheBetweenRoundsPageTheFullReportAndTheTeamStatistics) {
  if (!surface_ready()) return;
  series_->open_card("Play", MenuScreen::Play);
  if (HasFatalFailure()) return;
  series_->add_modern("Blue Moons");
  series_->add_modern("Gold Stars");
  if (HasFatalFailure()) return;
  series_->use_schemes();
  if (HasFatalFailure()) return;
  series_->key(Key::F1);
  series_->key(Key::Enter);
  series_->until_match();
  if (HasFatalFailure()) return;
  series_->play_round();
  if (HasFatalFailure()) return;
  series_->frames(17);
  check("computer_series_between_rounds.png");
  // The same round between the rounds in the original-style pages: the between-rounds page, and
  // the full report's Teams table of the round and of the series so far, and its Round details.
  check_classic("computer_series_classic_between_rounds.png");
  press(Role::Button, "Statistics and rematch options");
  press(Role::Button, "Teams");
  check_report("computer_series_classic_report_teams.png");
  wheel_strip(-1000.0F);
  press(Role::Button, "Series");
  for (std::size_t page = 0; page < 4; ++page) {
    check_report(fmt::format("computer_series_classic_report_series_{}.png", page));
    press(Role::Button, "Columns");
  }
  press(Role::Button, "Series");
  wheel_strip(1000.0F);
  press(Role::Button, "Tumbets");
  check_report("computer_series_classic_report_tumbets.png");
  press(Role::Button, "Round details");
  check_report("computer_series_classic_round_details.png");
  press(Role::Button, "Return to report");
  press(Role::Button, "Between-round roster");
  series_->desktop().set_modern_menu(true);
  series_->frames(3);
  series_->click_key(menu_results::kNextKey);
  series_->until_match();
  if (HasFatalFailure()) return;
  series_->play_round();
  if (HasFatalFailure()) return;
  series_->frames(17);
  const app::RoundSeries* series = series_->series();
  ASSERT_TRUE(series != nullptr && app::series_outcome(*series).decided);

  series_->click_key(menu_results::kReportKey);
  series_->click(harness().node(ui::widget_id_with_index(
                     ui::widget_id_from_key(menu_results_report::kReportScopeKey), 1)),
                 "Whole game");
  check("computer_series_report_teams.png");
  ASSERT_TRUE(harness().click_node(Role::RadioButton, "Tumbets"));
  for (int group = 0; group < 4; ++group) {
    check(fmt::format("computer_series_report_tumbets_{}.png", group));
    series_->click_key(menu_results_report::kReportColumnsKey);
  }
  for (const auto& [tab, name] : {std::pair{"Awards", "computer_series_report_awards.png"},
                                  std::pair{"Rounds", "computer_series_report_rounds.png"}}) {
    ASSERT_TRUE(harness().click_node(Role::RadioButton, tab)) << tab;
    check(name);
  }

  series_->start();
  series_->open_card("Teams", MenuScreen::Teams);
  if (HasFatalFailure()) return;
  series_->click_key(menu_teams::kTeamsStatsKey);
  ASSERT_NE(harness().node(ui::widget_id_from_key_index(menu_teams::kTeamsStatRowKey, 2)), nullptr);
  check("computer_series_team_statistics.png");
}

}  // namespace
}  // namespace zk::pelmora_computer_series
