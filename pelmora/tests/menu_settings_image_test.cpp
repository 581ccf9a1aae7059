// The modern Settings page as a player sees it, drawn through the menu root with reduced motion
// over an in-memory desktop, rendered under Xvfb and read back: each of the six tabs, and the
// reset confirmation over the Game data tab, the Music tab while a preview plays, and the Controls tab
// with the Classic preset in force. The pictures are
// compared with their committed references in pelmora/tests/data; after a change of the page's painting, look
// at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_settings_desktop.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_settings/settings_page.h"

namespace zk::pelmora_menu_settings {
namespace {

using menu::MenuScreen;
using menu_settings_pages::SettingsTab;

class SettingsPages final : public menu::MenuScreenPages {
 public:
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   MenuScreen screen) override {
    if (screen != MenuScreen::Settings) return false;
    menu_settings::menu_settings_frame(desktop, desktop, fields, state, frame, content);
    return true;
  }
  void modal(menu::MenuState&, menu::MenuFrame&, const ui::Rect&, menu::HubModal) override {}

  menu_settings::FakeSettingsDesktop desktop;
  menu_settings_pages::SettingsFields fields;
};

class MenuSettingsImageTest : public pelmora_pictures::PictureTest {
 protected:
  MenuSettingsImageTest() : pelmora_pictures::PictureTest(1280, 800) {
    auto& d = pages_.desktop;
    d.levels = {{{0, 80}, {0, 65}, {1, 40}}};
    d.tracks = {"Battle of the Bog", "Sheep Stampede", "Girder Waltz", "Last Tumbet Standing"};
    d.order = std::vector<menu_settings_pages::MusicOrderEntry>{{1, true}, {0, true}, {3, false}, {2, true}};
    d.controls.working = controller_input::modern_preset();
    d.controls.applied = d.controls.working;
    d.folder = std::string("/games/tumbets2");
    d.files = 1342;
    d.problems = std::vector<menu_settings_pages::DataProblem>{{"Data/land.dat", 2}};
    d.comfort_record.high_contrast = 0;
    d.comfort_record.captions = 1;
    d.comfort_record.follow_action = 1;
  }

  std::vector<std::uint8_t> picture(SettingsTab tab, int frames) {
    pages_.fields.tab = tab;
    menu::MenuState state = menu::new_menu_state(menu::menu_start_from("settings"));
    state.reduced_motion = true;
    menu::MenuDesktopView view{
        .game_data_open = true, .pages = &pages_, .player_name = "Ann", .player_nation = 14};
    auto harness = picture_harness([&](ui::Ui& ui) { (void)menu::menu_root_frame(state, view, ui); });
    for (int i = 0; i < frames; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    if (open_confirmation_) {
      pages_.fields.pending_confirmation = 2;
      for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    }
    return draw_output(harness->frame());
  }

  SettingsPages pages_;
  bool open_confirmation_ = false;
};

TEST_F(MenuSettingsImageTest, EachTab) {
  if (!surface_ready()) return;
  const std::array<std::pair<SettingsTab, std::string_view>, 6> tabs{{
      {SettingsTab::Audio, "menu_settings_audio.png"},
      {SettingsTab::Display, "menu_settings_display.png"},
      {SettingsTab::Music, "menu_settings_music.png"},
      {SettingsTab::Controls, "menu_settings_controls.png"},
      {SettingsTab::Accessibility, "menu_settings_accessibility.png"},
      {SettingsTab::GameData, "menu_settings_game_data.png"},
  }};
  for (const auto& [tab, name] : tabs) {
    pages_.fields = {};
    pelmora_pictures::check_picture(std::string(name), width_, height_, picture(tab, 4));
  }
}

// A preview playing: its row's button is the stop button.
TEST_F(MenuSettingsImageTest, TheMusicTabWithAPreviewPlaying) {
  if (!surface_ready()) return;
  pages_.fields = {};
  pages_.fields.preview_playing = true;
  pages_.fields.previewed_track = menu_settings_pages::music_track_number(0);
  pelmora_pictures::check_picture("menu_settings_music_preview.png", width_, height_,
                                  picture(SettingsTab::Music, 4));
}

// The Classic preset in force: its button is filled and holds the focus, the Modern one is outlined.
TEST_F(MenuSettingsImageTest, TheControlsTabWithTheClassicPresetInForce) {
  if (!surface_ready()) return;
  pages_.fields = {};
  pages_.desktop.controls.working = controller_input::classic_preset();
  pages_.desktop.controls.applied = pages_.desktop.controls.working;
  pelmora_pictures::check_picture("menu_settings_controls_classic.png", width_, height_,
                                  picture(SettingsTab::Controls, 4));
}

TEST_F(MenuSettingsImageTest, TheEraseConfirmation) {
  if (!surface_ready()) return;
  open_confirmation_ = true;
  pelmora_pictures::check_picture("menu_settings_erase.png", width_, height_,
                                  picture(SettingsTab::GameData, 4));
}

}  // namespace
}  // namespace zk::pelmora_menu_settings
