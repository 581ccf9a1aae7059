// The original-style settings page as a player sees it: each of its three tabs and each of its four
// additional settings pages, drawn over stand-ins for the imported menu artwork (a backdrop, the Back
// button's two faces and no video preview) with the program's font layout at the earlier game's
// 640 x 480 under Xvfb, written to the build's test-picture folder for a person to look at and
// compared with their committed pictures in pelmora/tests/data. After a change of the page's
// painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "picture_check.h"
#include "shell_arrangement.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/settings_cd/original_settings.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_original_settings_image_test {
namespace {

using settings_cd::OriginalSettingsState;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

// The installed artwork as far as these pictures need it; nothing plays.
class PictureArtwork final : public settings_cd::OriginalSettingsServices {
 public:
  dialog_geometry::FrontendBitmaps bitmaps;
  dialog_geometry::FrontendBitmaps previews;
  frontend_menu::FrontendStringTables strings;
  [[nodiscard]] bool frontend_samples_ready(const shell::DesktopState&) const override { return true; }
  void note_audio_retry(shell::DesktopState&, ui::WidgetId) override {}
  [[nodiscard]] bool take_audio_retry_confirmation(shell::DesktopState&, const ui::UiContext&,
                                                   bool) override {
    return false;
  }
  void data_and_controls_panel(shell::DesktopState&, ui::Ui& ui) override {
    (void)ui::ui_label(ui, ui::widget_text_from_str("Game-data folder: none selected"), ui::kWrapAtWidth);
  }
  [[nodiscard]] const dialog_geometry::FrontendBitmaps& menu_bitmaps() const override { return bitmaps; }
  [[nodiscard]] const dialog_geometry::FrontendBitmaps& video_previews() const override { return previews; }
  [[nodiscard]] const frontend_menu::DialogTemplates* dialog_templates() const override { return nullptr; }
  [[nodiscard]] const frontend_menu::FrontendStringTables& string_tables() const override { return strings; }
  void request_frontend_sound(shell::DesktopState&, std::uint8_t) override {}
  [[nodiscard]] std::expected<void, std::string> play_frontend_sample(shell::DesktopState&, std::uint16_t,
                                                                      bool) override {
    return {};
  }
  void stop_frontend_samples(shell::DesktopState&) override {}
  [[nodiscard]] bool sample_playback_held(const shell::DesktopState&) const override { return false; }
  [[nodiscard]] bool sound_bank_preview_pending(const shell::DesktopState&) const override { return false; }
  [[nodiscard]] std::optional<std::string> cd_track_name(std::uint32_t track) const override {
    return "Battle music " + std::to_string(track);
  }
};

// A picture of one colour with a 6-pixel band of another around it.
[[nodiscard]] ui::ColorImage framed_image(std::size_t width, std::size_t height, ui::Color32 inside,
                                          ui::Color32 band) {
  std::vector<ui::Color32> pixels(width * height, inside);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      if (x < 6 || y < 6 || x + 6 >= width || y + 6 >= height) pixels[y * width + x] = band;
    }
  }
  return ui::color_image_new({width, height}, std::move(pixels));
}

class OriginalSettingsImageTest : public pelmora_pictures::PictureTest {
 protected:
  OriginalSettingsImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    desktop_ = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
    shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::Settings;
    harness_ = picture_harness([this](ui::Ui& root) {
      (void)settings_cd::original_settings_page(*desktop_, state_, artwork_, root);
    });
    const auto add = [&](std::uint16_t id, ui::ColorImage image) {
      artwork_.bitmaps.insert_or_assign(
          id, ui::load_ui_texture(harness_->context(), "bitmap-" + std::to_string(id), std::move(image),
                                  ui::TextureOptions{}));
    };
    add(227,
        framed_image(636, 454, ui::Color32::rgba(52, 74, 96, 255), ui::Color32::rgba(160, 128, 64, 255)));
    add(451, framed_image(80, 25, ui::Color32::rgba(200, 200, 200, 255), ui::Color32::rgba(90, 90, 90, 255)));
    add(452, framed_image(80, 25, ui::Color32::rgba(240, 220, 140, 255), ui::Color32::rgba(90, 90, 90, 255)));
    // Without a user folder no CD order was loaded; Default makes the earlier game's nine.
    desktop_->apply_cd_order_action(5);
  }

  void check(std::uint8_t page, const std::string& name) {
    state_.page_choice = page;
    // The textures of the stand-in artwork reach the renderer with the frames that register them.
    for (int i = 0; i < 2; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
    const std::vector<std::uint8_t> pixels = draw_output(harness_->frame());
    pelmora_pictures::check_picture(name, kWidth, kHeight, pixels);
  }

  OriginalSettingsState state_;
  PictureArtwork artwork_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(OriginalSettingsImageTest, TheVideoOptionsTab) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  check(settings_cd::kVideoOptionsTab, "original_settings_video.png");
}

TEST_F(OriginalSettingsImageTest, TheAudioOptionsTab) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  check(settings_cd::kAudioOptionsTab, "original_settings_audio.png");
}

TEST_F(OriginalSettingsImageTest, TheMusicOptionsTabWithTheSecondTrackUnchecked) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  shell::testing::arrange_audio_records(*desktop_).cd.order->rows[1].checked = false;
  check(settings_cd::kMusicOptionsTab, "original_settings_music.png");
}

TEST_F(OriginalSettingsImageTest, TheAudioLevelsPageWithAStagedChange) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  shell::testing::arrange_audio_records(*desktop_).preferences.staged.levels[1].volume = 40;
  shell::testing::arrange_audio_records(*desktop_).preferences.staged.levels[0].muted = 1;
  check(settings_cd::kAudioLevelsPage, "original_settings_audio_levels.png");
}

TEST_F(OriginalSettingsImageTest, TheDisplayPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  check(settings_cd::kDisplayPage, "original_settings_display.png");
}

TEST_F(OriginalSettingsImageTest, TheMusicOrderToolsPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  check(settings_cd::kMusicOrderPage, "original_settings_music_order.png");
}

TEST_F(OriginalSettingsImageTest, TheDataAndControlsPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  check(settings_cd::kDataControlsPage, "original_settings_data_controls.png");
}

}  // namespace
}  // namespace zk::pelmora_original_settings_image_test
