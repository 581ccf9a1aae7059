// The modern menu's Results section as a player sees it, drawn through the menu root with reduced
// motion over the section's desktop double (the fixture series of three rounds of Reds and Blues),
// rendered under Xvfb and read back at 1280 x 800: the round outcome with "What next?", the full
// report's Teams and Awards tabs, and a won mission's card after its progress save failed. The
// pictures are compared with their committed references in pelmora/tests/data; after a change of
// the section's painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "results_test_desktop.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/results_page.h"

namespace zk::pelmora_menu_results {
namespace {

using menu::MenuScreen;

// The Results screen over the section's double; every other screen has no page here.
class ResultsPages final : public menu::MenuScreenPages {
 public:
  ResultsPages(menu_results::ResultsDesktop& desktop, menu_results::ResultsMenuState& results)
      : desktop_(desktop), results_(results) {}
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   MenuScreen screen) override {
    if (screen != MenuScreen::Results) return false;
    menu_results::results_page(desktop_, results_, state, frame, content);
    return true;
  }
  void modal(menu::MenuState&, menu::MenuFrame&, const ui::Rect&, menu::HubModal) override {}

 private:
  menu_results::ResultsDesktop& desktop_;
  menu_results::ResultsMenuState& results_;
};

class MenuResultsImageTest : public pelmora_pictures::PictureTest {
 protected:
  MenuResultsImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  std::vector<std::uint8_t> picture() {
    menu::MenuState state = menu::new_menu_state(menu::menu_start_from("hub"));
    state.reduced_motion = true;
    const menu::MenuDesktopView view{
        .game_data_open = true,
        .shell_at_home = false,
        .pages = &pages_,
        .player_name = "Ann",
        .player_nation = 14,
        .results_to_show = menu_results::results_page_kind(desktop_).has_value()};
    auto harness = picture_harness([&](ui::Ui& ui) { (void)menu::menu_root_frame(state, view, ui); });
    for (int i = 0; i < 4; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    return draw_output(harness->frame());
  }

  static constexpr std::uint32_t kWidth = 1280;
  static constexpr std::uint32_t kHeight = 800;
  menu_results::testing::FakeResultsDesktop desktop_;
  menu_results::ResultsMenuState results_;
  ResultsPages pages_{desktop_, results_};
};

TEST_F(MenuResultsImageTest, TheRoundOutcomeWithWhatNext) {
  if (!surface_ready()) return;
  results_.seed_text = "12345";
  pelmora_pictures::check_picture("menu_results_outcome.png", kWidth, kHeight, picture());
}

TEST_F(MenuResultsImageTest, TheFullReportsTeamsAndAwardsTabs) {
  if (!surface_ready()) return;
  results_.full_report = {true, {77, 3}, 0.0};
  results_.report.tab = 0;
  pelmora_pictures::check_picture("menu_results_report_teams.png", kWidth, kHeight, picture());
  results_.report.tab = 2;
  pelmora_pictures::check_picture("menu_results_report_awards.png", kWidth, kHeight, picture());
}

TEST_F(MenuResultsImageTest, AWonMissionsCardAfterItsSaveFailed) {
  if (!surface_ready()) return;
  desktop_.mission = menu_results::MissionResultFacts{menu_results::kMissionWon,
                                                      true,
                                                      18,
                                                      17,
                                                      menu_results::ProgressSave::Failed,
                                                      true,
                                                      "The mission progress could not be written.",
                                                      false};
  pelmora_pictures::check_picture("menu_results_mission.png", kWidth, kHeight, picture());
}

}  // namespace
}  // namespace zk::pelmora_menu_results
