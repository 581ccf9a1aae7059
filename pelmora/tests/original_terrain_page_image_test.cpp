// The original-style terrain page as a player sees it, at 700 x 600 over a stand-in for bitmap 227,
// drawn with the program's sections: the Preview, Select landscape and Edit drawing tabs (the last
// with "Cancel terrain operation" while a terrain job runs), the canvas after a scripted stroke, the
// files window with the named terrain list open over the inert page, the landscape code dialog
// showing a refusal, the "Save named terrain as" dialog and the delete question. Rendered under
// Xvfb and
// read back, written to the build's test-picture folder for a person to look at and compared with
// their committed pictures in pelmora/tests/data. After a change of the page's painting, look at the
// new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/terrain_frontend/original_terrain_page.h"
#include "zk/terrain_frontend/terrain_page_sections.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_original_terrain_page_image_test {
namespace {

constexpr std::uint32_t kWidth = 700;
constexpr std::uint32_t kHeight = 600;

// A bitmap stand-in: a plain face with a darker border, so that its place and size show.
ui::TextureHandle stand_in(const ui::UiContext& context, std::uint64_t width, std::uint64_t height,
                           ui::Color32 face) {
  ui::ColorImage image;
  image.size = {width, height};
  image.source_size = {static_cast<float>(width), static_cast<float>(height)};
  image.pixels.assign(width * height, face);
  for (std::uint64_t y = 0; y < height; ++y)
    for (std::uint64_t x = 0; x < width; ++x)
      if (x < 2 || y < 2 || x + 2 >= width || y + 2 >= height)
        image.pixels[y * width + x] = ui::Color32::rgba(60, 60, 60, 255);
  return ui::load_ui_texture(context, "bitmap 227", std::move(image), {});
}

class OriginalTerrainPageImageTest : public pelmora_pictures::PictureTest {
 protected:
  OriginalTerrainPageImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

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
    harness_ = picture_harness([this](ui::Ui& ui) {
      const terrain_frontend::TerrainPageResources resources{&strings_, nullptr, &bitmaps_};
      (void)terrain_frontend::original_terrain_page(
          *desktop_, ui, resources, terrain_frontend::terrain_page_sections(*desktop_, resources));
    });
    bitmaps_.emplace(227, stand_in(harness_->context(), 640, 480, ui::Color32::rgba(40, 70, 110, 255)));
  }
  void TearDown() override {
    harness_.reset();
    pelmora_pictures::PictureTest::TearDown();
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop_); }
  // An empty drawing as the editor's terrain.
  void empty_drawing() {
    terrain_editor::TerrainChoice terrain;
    terrain.request = terrain_editor::initial_request_draft();
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
    editor().document.current = std::move(terrain);
  }

  // A landscape picture: sky above a hill line that rises and falls, land below it.
  [[nodiscard]] ui::TextureHandle landscape(std::uint64_t width, std::uint64_t height, const char* name) {
    ui::ColorImage image;
    image.size = {width, height};
    image.source_size = {static_cast<float>(width), static_cast<float>(height)};
    image.pixels.resize(width * height);
    for (std::uint64_t y = 0; y < height; ++y) {
      for (std::uint64_t x = 0; x < width; ++x) {
        const std::uint64_t phase =
            (x * 8U / width) % 2U == 0 ? x % (width / 8U + 1U) : width / 8U - x % (width / 8U + 1U);
        const bool land = y * 3U > height + phase * height / (width / 4U + 1U);
        image.pixels[y * width + x] =
            land ? ui::Color32::rgba(70, 140, 60, 255) : ui::Color32::rgba(120, 170, 220, 255);
      }
    }
    return ui::load_ui_texture(harness_->context(), name, std::move(image), {});
  }
  // The five cards of a family with thumbnails, a complete appearance and an empty drawing.
  void family_and_appearance() {
    empty_drawing();
    editor().family_load_requested = true;
    editor().named_library.load_requested = true;
    editor().named_library.loaded = true;
    editor().appearance_texture = landscape(1920, 696, "terrain-editor-appearance");
    terrain_editor::TerrainFamily family;
    for (std::size_t k = 0; k < terrain_editor::kFamilyCards; ++k) {
      family.cards[k].request = terrain_editor::initial_request_draft();
      family.cards[k].request.shape_seed = 1000 + 2 * static_cast<std::uint32_t>(k);
      family.cards[k].preference = 1;
      family.cards[k].label = std::make_shared<const std::string>("Landscape");
      family.thumbnails[k] = landscape(160, 58,
                                       k == 0   ? "family-0"
                                       : k == 1 ? "family-1"
                                       : k == 2 ? "family-2"
                                       : k == 3 ? "family-3"
                                                : "family-4");
    }
    editor().terrain_family = std::move(family);
  }

  [[nodiscard]] std::vector<std::uint8_t> picture() {
    // The first frame's output carries the new textures, and the page's first frame restores the
    // saved terrain once, which replaces the status line.
    (void)draw_output(harness_->frame());
    editor().editor_status = "Choose a landscape, preview it or edit its drawing.";
    (void)draw_output(harness_->frame());
    return draw_output(harness_->frame());
  }

  std::unique_ptr<shell::DesktopState> desktop_ =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  std::vector<std::function<void()>> held_;
  dialog_geometry::FrontendBitmaps bitmaps_;
  frontend_menu::FrontendStringTables strings_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(OriginalTerrainPageImageTest, PreviewTab) {
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_preview.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, "Use landscape"), nullptr);
}

TEST_F(OriginalTerrainPageImageTest, SelectLandscapeTab) {
  editor().select_tab_open = true;
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_select.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Tab, "Select landscape"), nullptr);
}

TEST_F(OriginalTerrainPageImageTest, EditDrawingTabWithARunningJob) {
  editor().drawing_tab_chosen = true;
  editor().terrain_job.kind = terrain_editor::TerrainJobKind::TerrainPreparation;
  ASSERT_TRUE(data_source::data_inspection_job_start(
                  desktop_->data_job_slot(),
                  [](const data_source::DataJobContext&) { return data_source::DataJobMessage{}; })
                  .has_value());
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_drawing.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, "Cancel terrain operation"), nullptr);
}

TEST_F(OriginalTerrainPageImageTest, FilesWindowOverTheInertPage) {
  editor().files_panel_open = true;
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_files_window.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, "Return to landscape"), nullptr);
}

TEST_F(OriginalTerrainPageImageTest, LandscapeCodeDialogWithARefusal) {
  editor().code_dialog = terrain_editor::LandscapeCodeDialog{
      "\xC3\xA9t\xC3\xA9",
      "Select Original text (Windows-1252) for supported non-ASCII characters. Previous terrain retained.",
      true, 2};
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_code_dialog.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::TextInput, "Landscape code draft"), nullptr);
}

TEST_F(OriginalTerrainPageImageTest, CanvasAfterAScriptedStroke) {
  editor().drawing_tab_chosen = true;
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
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_canvas.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Image, terrain_frontend::kCanvasLabel), nullptr);
}

TEST_F(OriginalTerrainPageImageTest, SaveNamedTerrainDialog) {
  empty_drawing();
  editor().files_panel_open = true;
  editor().named_library.load_requested = true;
  editor().named_library.loaded = true;
  editor().named_library.typed_name = "Island 2";
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_save_dialog.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::TextInput, "Terrain save name"), nullptr);
}

TEST_F(OriginalTerrainPageImageTest, DeleteQuestion) {
  empty_drawing();
  editor().files_panel_open = true;
  editor().named_library.load_requested = true;
  editor().named_library.loaded = true;
  editor().named_library.entries.push_back(terrain::LibraryEntry{"Island 2", nullptr});
  editor().named_library.selected_name = "Island 2";
  editor().named_library.pending_change = terrain_editor::LibraryDelete{"Island 2"};
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_question.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, "Yes"), nullptr);
}

// The three tabs over a family of five cards with thumbnails and a complete appearance.
TEST_F(OriginalTerrainPageImageTest, SelectLandscapeTabOverAFamily) {
  family_and_appearance();
  editor().select_tab_open = true;
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_select_family.png", kWidth, kHeight, pixels);
}

TEST_F(OriginalTerrainPageImageTest, PreviewTabWithTheLandscapeViewport) {
  family_and_appearance();
  editor().landscape_view.view_offset = {600, 200};
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_preview_viewport.png", kWidth, kHeight, pixels);
}

TEST_F(OriginalTerrainPageImageTest, EditDrawingTabOverAnAppearance) {
  family_and_appearance();
  editor().drawing_tab_chosen = true;
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("original_terrain_page_drawing_family.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_original_terrain_page_image_test
