// The original-style local setup page in its frame as a player sees it: two teams chosen from a pool
// of four (one of them a computer team), the tumbet count and victory target, the supplied schemes,
// the team table and Start match, with a backdrop, controller icons and Start match pictures made
// here in place of the earlier game's artwork, drawn
// headless through the controls' stand-in root frame, rendered at 640 x 480 under Xvfb and read back,
// without and with a dialog 149 template. The pictures are written to the build's test-picture
// folder for a person to look at and compared with their committed pictures in pelmora/tests/data.
// After a change of the page's painting, look at the new pictures and write them as the references
// with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gl_fixture.h"
#include "page_rig.h"
#include "picture_check.h"
#include "root_frame_host.h"
#include "zk/render/renderer.h"
#include "zk/setup_page/local_setup_frame.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/texture.h"

namespace zk::pelmora_setup_page {
namespace {

namespace fc = frontend_controls;
using setup_roster::testing::PoolTeam;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

class QuietFrame final : public setup_page::SetupFrameServices {
 public:
  void open_editor_tab(std::uint8_t) override {}
  void setup_page_back() override {}
};

// A picture of `width` x `height` whose columns cycle through `colours` in bands of `band` pixels,
// with a dark one-pixel border.
ui::ColorImage banded(std::uint64_t width, std::uint64_t height, const std::vector<ui::Color32>& colours,
                      std::uint64_t band) {
  std::vector<ui::Color32> pixels(width * height);
  for (std::uint64_t y = 0; y < height; ++y)
    for (std::uint64_t x = 0; x < width; ++x) {
      const bool edge = y == 0 || y + 1 == height || x % band == 0 || x + 1 == width;
      pixels[y * width + x] =
          edge ? ui::Color32::rgba(40, 40, 40, 255) : colours[(x / band) % colours.size()];
    }
  return ui::color_image_new({width, height}, std::move(pixels));
}

class SetupPageImageTest : public render::testing::GlTest {
 protected:
  void SetUp() override {
    render::testing::GlTest::SetUp();
    if (IsSkipped()) return;
    auto renderer = render::NativeRenderer::create(false);
    ASSERT_TRUE(renderer.has_value()) << renderer.error();
    renderer_ = *std::move(renderer);
    target_ = std::make_unique<pelmora_pictures::PictureTarget>(kWidth, kHeight);
    host_ = std::make_unique<frontend_root::testing::RootFrameHost>(
        [this](ui::Ui& ui, const frontend_root::testing::PassInfo&) { draw(ui); },
        ui::Vec2{float{kWidth}, float{kHeight}});
    ui::set_text_layout(host_->context(), std::make_shared<ui::FontTextLayout>());
    const ui::UiContext& context = host_->context();
    // The backdrop and the dialog frame stand in for the earlier game's artwork, in the dialog grey.
    bitmaps_.emplace(227, ui::load_ui_texture(context, "test backdrop",
                                              banded(640, 480, {ui::Color32::rgba(128, 128, 150, 255)}, 640),
                                              ui::TextureOptions{}));
    bitmaps_.emplace(248, ui::load_ui_texture(context, "test dialog frame",
                                              banded(630, 424, {ui::Color32::rgba(212, 212, 212, 255)}, 630),
                                              ui::TextureOptions{}));
    // The controller strip: human, three difficulty bands and the new-team cell.
    bitmaps_.emplace(
        244,
        ui::load_ui_texture(context, "test controller strip",
                            banded(160, 16,
                                   {ui::Color32::rgba(60, 160, 60, 255), ui::Color32::rgba(230, 200, 40, 255),
                                    ui::Color32::rgba(230, 130, 30, 255), ui::Color32::rgba(200, 40, 40, 255),
                                    ui::Color32::rgba(120, 120, 230, 255)},
                                   32),
                            ui::TextureOptions{}));
    for (const auto& [id, colour] : {std::pair{std::uint16_t{235}, ui::Color32::rgba(30, 120, 40, 255)},
                                     std::pair{std::uint16_t{236}, ui::Color32::rgba(40, 170, 60, 255)},
                                     std::pair{std::uint16_t{237}, ui::Color32::rgba(20, 80, 30, 255)}})
      bitmaps_.emplace(id, ui::load_ui_texture(context, "test start picture", banded(70, 88, {colour}, 70),
                                               ui::TextureOptions{}));
    fields_.teams.team_slots = {0, 2, -1, -1, -1, -1};
    fields_.teams.tumbets_per_team = {4, 4, 0, 0, 0, 0};
    fields_.victory_target = 3;
    fields_.schemes.supplied.weapons = {"Weapons/Classic.wep"};
    fields_.schemes.supplied.options = {"Options/Blitz.opt"};
  }

  void draw(ui::Ui& ui) {
    std::uint8_t modal = 0, from_tab = 0, focus_controls = 0, focus_more = 0;
    const std::string data_status;
    setup_page::SetupFrameDesktop desktop{.page = fields_.desktop(),
                                          .frontend_modal_open = modal,
                                          .more_options_from_tab = from_tab,
                                          .focus_controls_tab_request = focus_controls,
                                          .focus_more_options_request = focus_more,
                                          .data_status = data_status,
                                          .dialog_templates = with_template_ ? &templates_ : nullptr};
    setup_page::SetupPageServices services{team_services_, cues_, terrain_, match_};
    setup_page::SetupFrameLook look;
    look.page.bitmaps = &bitmaps_;
    ui::ScrollArea scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = true;
    (void)setup_page::local_setup_frame(scroll, ui, {float{kWidth}, float{kHeight}}, desktop, services,
                                        frame_, look, true);
  }

  [[nodiscard]] std::vector<std::uint8_t> picture(bool with_template) {
    with_template_ = with_template;
    if (with_template) {
      frontend_menu::DialogTemplate dialog;
      dialog.rect = {0, 0, 419, 199};
      templates_.insert_or_assign(149, dialog);
    }
    // The frames before the picture hand their textures on, as the program's earlier frames do.
    for (int i = 0; i < 2; ++i) pelmora_pictures::apply_frame_textures(*renderer_, host_->frame());
    return pelmora_pictures::draw_frame_output(*renderer_, *target_, host_->frame(), kWidth, kHeight);
  }

  std::unique_ptr<render::NativeRenderer> renderer_;
  std::unique_ptr<pelmora_pictures::PictureTarget> target_;
  std::unique_ptr<frontend_root::testing::RootFrameHost> host_;
  setup_page::testing::PageFields fields_{std::vector<PoolTeam>{{"Red Rockets", 0, {3, 2, 1, 9, 4, 5, 21}},
                                                                {"Blue Moons", 0, {}},
                                                                {"Iron Minds", 70, {5, 4, 1, 12, 3, 9, 40}},
                                                                {"Odd Ones", -1, {}}}};
  setup_roster::testing::RecordingTeamServices team_services_;
  setup_page::testing::RecordingCues cues_;
  setup_page::testing::StillTerrain terrain_;
  setup_page::testing::RecordingMatchStart match_;
  QuietFrame frame_;
  dialog_geometry::FrontendBitmaps bitmaps_;
  std::map<std::uint16_t, frontend_menu::DialogTemplate> templates_;
  bool with_template_ = false;
};

TEST_F(SetupPageImageTest, ThePageWithoutTheTemplate) {
  const std::vector<std::uint8_t> pixels = picture(false);
  pelmora_pictures::check_picture("setup_page_built_in.png", kWidth, kHeight, pixels);
}

TEST_F(SetupPageImageTest, ThePageWithTheTemplate) {
  const std::vector<std::uint8_t> pixels = picture(true);
  pelmora_pictures::check_picture("setup_page_template.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_setup_page
