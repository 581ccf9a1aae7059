// The in-match menu's modern cards as a player sees them, drawn with reduced motion over a match
// runtime and host that answer as a running match would, rendered under Xvfb and read back: the
// main card with a series' round victories, the options card and the draw confirmation. The pictures
// are compared with their committed references in pelmora/tests/data; after a change of the cards'
// painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
//
// Test doubles declared here: `PictureRuntime` (a match runtime that allows every action) and
// `PictureHost` (the desktop as the menu sees it, with a series of three teams).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_settings_desktop.h"
#include "picture_check.h"
#include "zk/match_menu/match_menu_frame.h"
#include "zk/match_menu_modern/modern_match_cards.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/runtime/match_runtime.h"
#include "zk/ui/accessibility.h"

namespace zk::pelmora_match_menu_modern {
namespace {

using ui::Role;

class PictureRuntime final : public runtime::MatchRuntime {
 public:
  [[nodiscard]] bool sudden_death_available() const override { return true; }
  [[nodiscard]] bool draw_available() const override { return true; }
  [[nodiscard]] std::expected<void, base::TextError> set_match_menu_open(bool) override { return {}; }
};

class PictureHost final : public match_menu::MatchMenuHost {
 public:
  explicit PictureHost(match_menu::ModernMatchLook& look) : look_(look) {}
  [[nodiscard]] runtime::MatchRuntime* match_runtime() override { return &runtime_; }
  [[nodiscard]] std::optional<std::uint64_t> current_match() const override { return 7; }
  [[nodiscard]] bool on_match_page() const override { return true; }
  [[nodiscard]] bool round_over() const override { return false; }
  [[nodiscard]] std::optional<std::vector<match_menu::MenuTally>> series_tally() const override {
    return std::vector<match_menu::MenuTally>{{1, 2}, {2, 1}, {3, 0}};
  }
  void set_status_line(std::string) override {}
  void leave_current_page() override {}
  void step_music_playlist() override {}
  [[nodiscard]] match_menu::ModernMatchLook* modern_look() override { return &look_; }

 private:
  PictureRuntime runtime_;
  match_menu::ModernMatchLook& look_;
};

class MatchMenuModernImageTest : public pelmora_pictures::PictureTest {
 protected:
  MatchMenuModernImageTest() : pelmora_pictures::PictureTest(1280, 800) {
    desktop_.levels = {{{0, 80}, {0, 65}, {1, 40}}};
    desktop_.comfort_record.high_contrast = 0;
    desktop_.comfort_record.captions = 1;
  }

  // Opens the menu, clicks the buttons in turn and returns the picture of the card then shown.
  std::vector<std::uint8_t> picture(std::vector<std::string_view> clicks) {
    auto harness =
        picture_harness([&](ui::Ui& ui) { match_menu::modern_match_menu(host_, ui, teams_, false); });
    const auto frames = [&](int count) {
      for (int i = 0; i < count; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    };
    frames(1);
    harness->key(ui::Key::Escape);
    frames(3);
    for (const std::string_view label : clicks) {
      EXPECT_TRUE(harness->click_node(Role::Button, label)) << label;
      frames(3);
    }
    return draw_output(harness->frame());
  }

  menu::MenuUiState menu_;
  menu_settings::FakeSettingsDesktop desktop_;
  menu_settings_pages::SettingsFields settings_;
  match_menu_modern::ModernMatchFields fields_;
  match_menu_modern::ModernMatchCards cards_{
      menu_, desktop_, settings_, fields_, match_menu_modern::ModernMatchLookChoices{.reduced_motion = true}};
  PictureHost host_{cards_};
  // Team 3 is not listed and shows as "Team".
  std::vector<match_menu::MenuTeam> teams_{{"Red Fangs", 1}, {"Blue Moles", 2}};
};

TEST_F(MatchMenuModernImageTest, TheMainCard) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("match_menu_modern_main.png", width_, height_, picture({}));
}

TEST_F(MatchMenuModernImageTest, TheOptionsCard) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("match_menu_modern_options.png", width_, height_, picture({"Options"}));
}

TEST_F(MatchMenuModernImageTest, TheDrawConfirmation) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("match_menu_modern_draw.png", width_, height_, picture({"Draw game"}));
}

}  // namespace
}  // namespace zk::pelmora_match_menu_modern
