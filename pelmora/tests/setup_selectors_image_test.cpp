// The setup page's selectors, section frames and terrain box as a player sees them: the two
// captioned frames, the weapon scheme selector showing its chosen file, the option scheme selector
// without a scheme, and the terrain box without a preview, drawn headless through the classic
// controls' stand-in root frame on the classic face, without and with the setup dialog's template,
// rendered at 640 x 480 under Xvfb and read back. The pictures are written to the build's
// test-picture folder for a person to look at and compared with their committed pictures in
// pelmora/tests/data. After a change of the blocks' painting, look at the new pictures and write
// them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "root_frame_host.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/render/renderer.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/setup_selectors/terrain_box.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"

namespace zk::pelmora_setup_selectors_image_test {
namespace {

namespace fc = frontend_controls;
namespace sel = setup_selectors;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
using Rgb = std::array<std::uint8_t, 3>;

// The terrain box's services as a test double: the selected landscape cannot be regenerated and
// nothing is ever asked of them in these pictures.
class StillTerrain final : public sel::TerrainBoxServices {
 public:
  bool can_regenerate_selected_landscape() override { return false; }
  std::expected<std::uint32_t, std::string> frontend_clock_seconds() override { return 0U; }
  std::optional<std::string> regenerate_selected_landscape(std::uint32_t) override { return std::nullopt; }
  bool open_terrain_editor() override { return false; }
  void request_frontend_sound(std::uint8_t) override {}
};

struct SelectorsPage {
  app::SetupDraft draft{};
  sel::SetupSchemeFields schemes{};
  data_source::DataSourceState data{};
  std::string terrain_status{};
  std::uint8_t focus_terrain = 0;
  bool regeneration_started = false;
  StillTerrain terrain;
  setup_control_rects::SetupPageLayout layout{};

  SelectorsPage() {
    draft.weapons = 7;
    schemes.weapon_record = {"Weapons/Classic.wep", 7};
    schemes.supplied.weapons = {"Weapons/Classic.wep", "Weapons/Blitz.wep"};
    layout.origin = {2.0F, 20.0F};
    layout.geometry.origin = layout.origin;
  }

  void draw(ui::Ui& ui) {
    (void)ui::painter_rect_filled(ui.painter(), ui.max_rect(), fc::kFace);
    fc::apply_original_visuals(ui);
    layout.geometry.tab_stops.clear();
    sel::SchemeSelectorDesktop desktop;
    desktop.draft = &draft;
    desktop.schemes = &schemes;
    desktop.data = &data;
    desktop.terrain_status = &terrain_status;
    desktop.setup_fingerprint = [] { return std::array<std::uint8_t, 32>{}; };
    sel::setup_section_frames(desktop, ui, layout);
    sel::setup_scheme_selector(desktop, ui, layout, sel::SchemeKind::Weapons, nullptr);
    sel::setup_scheme_selector(desktop, ui, layout, sel::SchemeKind::Options, nullptr);
    sel::TerrainBoxFields fields;
    fields.focus_terrain_request = &focus_terrain;
    fields.terrain_status = &terrain_status;
    fields.regeneration_started = &regeneration_started;
    (void)sel::setup_terrain_box(ui, layout, fields, terrain);
  }
};

class SetupSelectorsImageTest : public render::testing::GlTest {
 protected:
  void SetUp() override {
    render::testing::GlTest::SetUp();
    if (IsSkipped()) return;
    auto renderer = render::NativeRenderer::create(false);
    ASSERT_TRUE(renderer.has_value()) << renderer.error();
    renderer_ = *std::move(renderer);
    target_ = std::make_unique<pelmora_pictures::PictureTarget>(kWidth, kHeight);
    host_ = std::make_unique<frontend_root::testing::RootFrameHost>(
        [this](ui::Ui& ui, const frontend_root::testing::PassInfo&) { page_.draw(ui); },
        ui::Vec2{float{kWidth}, float{kHeight}});
    // The program's font layout, as the window draws.
    ui::set_text_layout(host_->context(), std::make_shared<ui::FontTextLayout>());
  }

  [[nodiscard]] std::vector<std::uint8_t> picture() {
    host_->frame();
    return pelmora_pictures::draw_frame_output(*renderer_, *target_, host_->frame(), kWidth, kHeight);
  }

  [[nodiscard]] static std::optional<Rgb> at(const std::vector<std::uint8_t>& pixels, float x, float y) {
    return pelmora_pictures::colour_at(pixels, kWidth, kHeight, static_cast<std::int32_t>(x),
                                       static_cast<std::int32_t>(y));
  }

  std::unique_ptr<render::NativeRenderer> renderer_;
  std::unique_ptr<pelmora_pictures::PictureTarget> target_;
  SelectorsPage page_;
  std::unique_ptr<frontend_root::testing::RootFrameHost> host_;
};

TEST_F(SetupSelectorsImageTest, WithoutTheTemplate) {
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("setup_selectors_without_template.png", kWidth, kHeight, pixels);
  // The terrain box's bevel lies 2 points outside its rectangle (page origin + (324, 46)) and is
  // filled in the box's blue.
  EXPECT_EQ(at(pixels, 2.0F + 324.0F + 100.0F, 20.0F + 46.0F + 60.0F), (Rgb{0, 160, 240}));
}

TEST_F(SetupSelectorsImageTest, WithTheTemplate) {
  frontend_menu::DialogTemplate dialog;
  dialog.rect = {0, 0, 424, 265};
  page_.layout.geometry.dialog_template = dialog;
  page_.layout.template_present = true;
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("setup_selectors_with_template.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_setup_selectors_image_test
