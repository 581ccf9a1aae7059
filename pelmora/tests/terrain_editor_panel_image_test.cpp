// The terrain editor panel as a player sees it, at 1000 x 2200, drawn with the program's sections:
// at rest over an empty drawing, busy with the progress line and its cancel while a terrain job runs,
// and after a scripted stroke with the drawing changed; and opened from the Library of the program's
// desktop with the root frame installed, where the original-style terrain page has no backdrop, at
// 1000 x 2200 and in a window of 1280 x 800 with a new drawing painted and previewed. Rendered
// under Xvfb and read back, written to the build's test-picture folder for a person to look at and compared
// with their committed pictures in pelmora/tests/data. After a change of the panel's painting, look at the
// new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_walk.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_panel/editor_panel.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_terrain_editor_panel_image_test {
namespace {

constexpr std::uint32_t kWidth = 1000;
constexpr std::uint32_t kHeight = 2200;

class TerrainEditorPanelImageTest : public pelmora_pictures::PictureTest {
 protected:
  TerrainEditorPanelImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop_).sub_page = 3;
    desktop_->data_job_slot().start_thread =
        [this](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      held_.push_back(std::move(body));
      return {};
    };
    editor().named_library.load_requested = true;
    editor().named_library.loaded = true;
    harness_ = picture_harness(
        [this](ui::Ui& ui) { terrain_editor_panel::draw_terrain_editor_panel(*desktop_, ui); });
  }
  void TearDown() override {
    harness_.reset();
    pelmora_pictures::PictureTest::TearDown();
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop_); }
  void empty_drawing() {
    terrain_editor::TerrainChoice terrain;
    terrain.request = terrain_editor::initial_request_draft();
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
    editor().document.current = std::move(terrain);
  }
  [[nodiscard]] std::vector<std::uint8_t> picture(std::string status) {
    // The first frame's output carries the new textures.
    (void)draw_output(harness_->frame());
    editor().editor_status = std::move(status);
    (void)draw_output(harness_->frame());
    return draw_output(harness_->frame());
  }

  std::unique_ptr<shell::DesktopState> desktop_ =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  std::vector<std::function<void()>> held_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(TerrainEditorPanelImageTest, AtRest) {
  empty_drawing();
  const std::vector<std::uint8_t> pixels = picture("Choose a landscape, preview it or edit its drawing.");
  pelmora_pictures::check_picture("terrain_editor_panel_rest.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, terrain_editor_panel::kApplyToSetupLabel), nullptr);
}

TEST_F(TerrainEditorPanelImageTest, BusyWithProgress) {
  empty_drawing();
  editor().terrain_job.kind = terrain_editor::TerrainJobKind::TerrainPreparation;
  ASSERT_TRUE(data_source::data_inspection_job_start(
                  desktop_->data_job_slot(),
                  [](const data_source::DataJobContext&) { return data_source::DataJobMessage{}; })
                  .has_value());
  const std::vector<std::uint8_t> pixels = picture("Preparing the terrain…");
  pelmora_pictures::check_picture("terrain_editor_panel_busy.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, terrain_editor_panel::kCancelOperationLabel), nullptr);
}

TEST_F(TerrainEditorPanelImageTest, AfterAStroke) {
  empty_drawing();
  // A hill across the drawing, a cave erased into it, the cursor left at the last point.
  editor().brush_radius = 45;
  for (int x = 0; x < 1920; x += 40)
    terrain_frontend::brush_terrain_at(editor(), {x, 560 - (x % 400) / 4},
                                       {x + 40, 560 - ((x + 40) % 400) / 4}, false);
  terrain_frontend::brush_terrain_at(editor(), {0, 650}, {1919, 650}, true);
  editor().brush_mode = 1;
  editor().brush_radius = 30;
  terrain_frontend::brush_terrain_at(editor(), {700, 600}, {1100, 620}, true);
  editor().drawing_cursor = {1100, 620};
  const std::vector<std::uint8_t> pixels = picture(editor().editor_status);
  pelmora_pictures::check_picture("terrain_editor_panel_stroke.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Label, terrain_editor_panel::kDrawingChangedText), nullptr);
  const ui::AccessNode* undo = harness_->find_node(ui::Role::Button, terrain_editor_panel::kUndoLabel);
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->disabled);
}

// The program's desktop over the fixture game folder, its Library's terrain editor opened.
class OpenedTerrainEditorPanelImageTest : public pelmora_pictures::PictureTest {
 protected:
  OpenedTerrainEditorPanelImageTest(std::uint32_t width = kWidth, std::uint32_t height = kHeight)
      : pelmora_pictures::PictureTest(width, height) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game_.add_required_files();
    if (with_match_data_) game_.add_match_data(testkit::match_data_fixture());
    desktop_ = shell::DesktopState::new_desktop(game_.root(), shell::DataFolderDiscovery::none());
    // Every job after the folder's inspection waits, so that nothing changes the picture.
    desktop_->data_job_slot().start_thread = [this](std::string_view, std::function<void()> body) {
      jobs_.push_back(std::move(body));
      return std::expected<void, std::string>{};
    };
    frontend_root::install_frontend_root(*desktop_);
    desktop_->set_modern_menu(false);
    harness_ = picture_harness(nullptr);
    harness_->set_app(desktop_.get());
    // The folder's inspection runs on its worker; its answer is taken by a frame.
    ASSERT_TRUE(shell::testing::frames_until(
        [this] { return desktop_->asset_store() != nullptr || !desktop_->data_job_running(); },
        [this] { pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame()); }))
        << desktop_->data_status();
    ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
  }
  void TearDown() override {
    if (harness_) harness_->set_app(nullptr);
    harness_.reset();
    desktop_.reset();
    pelmora_pictures::PictureTest::TearDown();
  }

  // The folder also holds the match data, whose theme and water a terrain is made with.
  bool with_match_data_ = false;
  testkit::GameFolder game_;
  std::deque<std::function<void()>> jobs_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(OpenedTerrainEditorPanelImageTest, FromTheLibrary) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  ASSERT_TRUE(desktop_->open_home_destination_page(shell::kHomeLibrary));
  ASSERT_TRUE(desktop_->open_editor_page(shell::EditorKind::Terrain).has_value());
  for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
  shell::testing::arrange_terrain_editor(*desktop_).editor_status =
      "Choose a landscape, preview it or edit its drawing.";
  pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
  const std::vector<std::uint8_t> pixels = draw_output(harness_->frame());
  pelmora_pictures::check_picture("terrain_editor_panel_opened.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, terrain_editor_panel::kKeepForLibraryLabel), nullptr);
  EXPECT_NE(harness_->find_node(ui::Role::Label, "Browse and import"), nullptr);
}

// The same desktop in a window of 1280 x 800, where the panel is taller than the window.
class SmallWindowTerrainEditorPanelImageTest : public OpenedTerrainEditorPanelImageTest {
 protected:
  SmallWindowTerrainEditorPanelImageTest() : OpenedTerrainEditorPanelImageTest(1280, 800) {
    with_match_data_ = true;
  }

  void frame() { pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame()); }
  void act(std::string_view button) {
    const std::optional<ui::WidgetId> id = harness_->find_node_id(ui::Role::Button, button);
    ASSERT_TRUE(id.has_value()) << button;
    harness_->push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
    frame();
    frame();
  }
  // The wheel over the window's middle until the node's bounds lie wholly inside the window.
  void scroll_to(ui::Role role, std::string_view name) {
    harness_->move_to({640.0F, 400.0F});
    for (int notch = 0; notch < 60; ++notch) {
      const ui::AccessNode* node = harness_->find_node(role, name);
      ASSERT_TRUE(node != nullptr && node->bounds.has_value()) << name;
      const std::array<double, 4> b = *node->bounds;
      if (b[1] >= 0.0 && b[3] <= 800.0) return;
      harness_->wheel({0.0F, b[3] > 800.0 ? -60.0F : 60.0F});
      frame();
    }
    FAIL() << name << " never came into the window";
  }
  // The held jobs run to their end, and frames take their answers.
  void run_jobs() {
    for (int i = 0; i < 8 && (!jobs_.empty() || desktop_->data_job_running()); ++i) {
      while (!jobs_.empty()) {
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
      }
      frame();
    }
    ASSERT_FALSE(desktop_->data_job_running()) << desktop_->terrain_editor().editor_status;
  }
};

// A new empty drawing gets a canvas as wide as the page; a stroke drawn on it shows on the canvas,
// and "Update terrain preview" shows the drawn landscape's appearance below it.
TEST_F(SmallWindowTerrainEditorPanelImageTest, ANewDrawingIsPaintedOnItsCanvasAndPreviewed) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  ASSERT_TRUE(desktop_->open_home_destination_page(shell::kHomeLibrary));
  ASSERT_TRUE(desktop_->open_editor_page(shell::EditorKind::Terrain).has_value());
  for (int i = 0; i < 3; ++i) frame();
  act("New empty drawing");
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*desktop_);
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  // A hill across the drawing with a cave erased into it, the cursor left at the cave's end.
  editor.brush_radius = 45;
  for (int x = 0; x < 1920; x += 40)
    terrain_frontend::brush_terrain_at(editor, {x, 560 - (x % 400) / 4}, {x + 40, 560 - ((x + 40) % 400) / 4},
                                       false);
  terrain_frontend::brush_terrain_at(editor, {0, 650}, {1919, 650}, true);
  editor.brush_mode = 1;
  editor.brush_radius = 30;
  terrain_frontend::brush_terrain_at(editor, {700, 600}, {1100, 620}, true);
  editor.drawing_cursor = {1100, 620};
  frame();
  scroll_to(ui::Role::Image, terrain_frontend::kCanvasLabel);
  frame();
  pelmora_pictures::check_picture("terrain_editor_panel_1280_canvas.png", 1280, 800,
                                  draw_output(harness_->frame()));
  const ui::AccessNode* canvas = harness_->find_node(ui::Role::Image, terrain_frontend::kCanvasLabel);
  ASSERT_TRUE(canvas != nullptr && canvas->bounds.has_value());
  EXPECT_GT((*canvas->bounds)[2] - (*canvas->bounds)[0], 1000.0);

  act("Update terrain preview");
  run_jobs();
  ASSERT_TRUE(editor.appearance_texture.has_value()) << editor.editor_status;
  scroll_to(ui::Role::Label, "Complete terrain appearance");
  // The wheel on to the page's end, where the appearance lies.
  for (int notch = 0; notch < 20; ++notch) {
    harness_->wheel({0.0F, -60.0F});
    frame();
  }
  frame();
  pelmora_pictures::check_picture("terrain_editor_panel_1280_preview.png", 1280, 800,
                                  draw_output(harness_->frame()));
}

}  // namespace
}  // namespace zk::pelmora_terrain_editor_panel_image_test
