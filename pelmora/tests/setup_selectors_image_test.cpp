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
#include "root_frame_picture.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/render/renderer.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/setup_selectors/terrain_box.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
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
  // The user's saved schemes, which the drop-downs list after the supplied files.
  scheme_library::SchemeLibrary saved{};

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
    desktop.await_scheme_file = [this](sel::SchemeKind kind, std::string path) {
      sel::await_scheme_file(schemes, kind, std::move(path));
    };
    desktop.data = &data;
    desktop.slot = &data.slot;
    desktop.await_scheme_load = [this](data_source::PageRef owner) {
      data_source::await_scheme_load(data, owner);
    };
    desktop.terrain_status = &terrain_status;
    desktop.setup_fingerprint = [] { return std::array<std::uint8_t, 32>{}; };
    desktop.saved = &saved;
    desktop.select_saved = [](sel::SchemeKind, const scheme_library::SchemeRecord&) {
      return std::optional<std::string>();
    };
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

class SetupSelectorsImageTest : public pelmora_pictures::PictureTest {
 protected:
  SetupSelectorsImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    host_ = pelmora_pictures::root_frame_picture_host(
        [this](ui::Ui& ui, const frontend_root::testing::PassInfo&) { page_.draw(ui); }, kWidth, kHeight);
  }

  [[nodiscard]] std::vector<std::uint8_t> picture() {
    host_->frame();
    return draw_output(host_->frame());
  }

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

// The weapon drop-down open: the supplied files, then the saved weapon schemes by name; the option
// selector reads the saved option scheme the setup holds.
TEST_F(SetupSelectorsImageTest, TheDropDownListsTheSavedSchemesAfterTheSuppliedFiles) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  const std::vector<std::uint8_t> weapons(5344, 0);
  page_.saved = {{"Fast", weapons, true}, {"My_rules", {}, false}, {"Sudden_death", weapons, true}};
  page_.draft.options = 3;
  page_.schemes.option_record = {"My_rules", 3};
  (void)picture();
  std::optional<ui::WidgetId> anchor;
  for (const auto& [id, node] : host_->harness().tree().nodes)
    if (node.role == ui::Role::ComboBox && node.label == std::optional<std::string>("Weapon scheme"))
      anchor = id;
  ASSERT_TRUE(anchor) << "the weapon scheme drop-down";
  host_->harness().push(ui::InputEvent::accessibility_action(*anchor, ui::kActionClick));
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("setup_selectors_saved_schemes.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_setup_selectors_image_test
