// The modern Play page as a player sees it, drawn through the menu root (reduced motion, so that
// every frame is the same) over a setup of pool teams our own writer made, rendered under Xvfb at
// 1280 x 800 and read back: the page with three teams, the team picker over it and the ready check.
// The pictures are compared with their committed references in pelmora/tests/data; after a change of
// the page's painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "play_test_pages.h"
#include "zk/menu/menu_root.h"

namespace zk::pelmora_menu_play {
namespace {

class MenuPlayImageTest : public pelmora_pictures::PictureTest {
 protected:
  MenuPlayImageTest() : pelmora_pictures::PictureTest(1280, 800) {
    pages_.setup.slots = {0, 1, 2, -1, -1, -1};
    pages_.setup.tumbets = {4, 3, 4, 0, 0, 0};
    pages_.setup.terrain.theme = "Data/LEVEL/Forest";
    pages_.setup.terrain.water = "Data/Water/Blue";
    pages_.setup.terrain.code = "123456781A2B";
    pages_.setup.terrain.kind = 0;
    pages_.setup.status_line = "Team pool imported from Teams/ZKTEAM.st1.";
  }

  // Frames of the Play screen; `act` runs on the page's state before the last frames.
  std::vector<std::uint8_t> picture(const std::function<void()>& act) {
    menu::MenuState state = menu::new_menu_state(menu::menu_start_from("hub"));
    state.reduced_motion = true;
    const menu::MenuDesktopView view{.game_data_open = true,
                                     .shell_at_home = false,
                                     .shell_at_setup = true,
                                     .pages = &pages_,
                                     .player_name = "Ann",
                                     .player_nation = 14};
    auto harness = picture_harness([&](ui::Ui& ui) { (void)menu::menu_root_frame(state, view, ui); });
    for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    if (act) {
      act();
      state.ui.focus.focused.reset();
      for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    }
    return draw_output(harness->frame());
  }

  menu_play::testing::TestPlayPages pages_{8, 2};
};

TEST_F(MenuPlayImageTest, ThePageWithThreeTeams) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("menu_play_1280.png", 1280, 800, picture(nullptr));
}

TEST_F(MenuPlayImageTest, TheTeamPickerOverThePage) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("menu_play_picker.png", 1280, 800,
                                  picture([&] { pages_.page.overlay = menu_play::PlayOverlay::TeamPicker; }));
}

TEST_F(MenuPlayImageTest, TheReadyCheckOverThePage) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("menu_play_ready.png", 1280, 800,
                                  picture([&] { pages_.page.overlay = menu_play::PlayOverlay::ReadyCheck; }));
}

// A battle with a team the series will not credit: the ready check says so under its table.
TEST_F(MenuPlayImageTest, TheReadyCheckNamesATeamTheSeriesWillNotCredit) {
  if (!surface_ready()) return;
  pages_.setup.credit_notice =
      "Team statistics: C is not a saved team of your library, so this series credits no team. Add "
      "and save it before starting to retain statistics.";
  pelmora_pictures::check_picture("menu_play_ready_credit.png", 1280, 800,
                                  picture([&] { pages_.page.overlay = menu_play::PlayOverlay::ReadyCheck; }));
}

}  // namespace
}  // namespace zk::pelmora_menu_play
