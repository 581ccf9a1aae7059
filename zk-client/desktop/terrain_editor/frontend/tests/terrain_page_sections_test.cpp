// The program's sections of the terrain page: on Preview the small appearance preview with the full
// landscape viewport below it, which pans by the keyboard, or a second preview without an
// appearance; on Edit drawing the appearance preview above the canvas.

#include "zk/terrain_frontend/terrain_page_sections.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_frontend {
namespace {

using ui::Role;

// These texts are compared for exact equality with the accessibility tree, so a change of wording
// in the program must be repeated here.
constexpr std::string_view kNoAppearance = "Load or generate a landscape to preview it.";
constexpr std::string_view kViewport = "Landscape viewport";
constexpr std::string_view kPreviousAppearance =
    "Previous landscape appearance; update preview for the edited drawing or controls";

// Makes a one-colour texture whose pixel vector holds exactly width × height entries; only its
// presence and size matter to the tests, not its picture.
[[nodiscard]] ui::TextureHandle plain_texture(const ui::UiContext& context, std::uint64_t width,
                                              std::uint64_t height, const char* name) {
  ui::ColorImage image;
  image.size = {width, height};
  image.source_size = {static_cast<float>(width), static_cast<float>(height)};
  image.pixels.assign(width * height, ui::Color32::rgba(90, 120, 60, 255));
  return ui::load_ui_texture(context, name, std::move(image), {});
}

// The order of the members matters. The sections capture the desktop and the resources by
// reference, the resources point at the three tables, and the harness callback uses them all
// through `this`. The harness therefore comes last and is destroyed first, and a rig must stay at
// the address where it was built.
struct SectionsRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  dialog_geometry::FrontendBitmaps bitmaps;
  frontend_menu::DialogTemplates templates;
  frontend_menu::FrontendStringTables strings;
  TerrainPageResources resources{&strings, &templates, &bitmaps};
  TerrainPageSections sections = terrain_page_sections(*desktop, resources);
  ui_testkit::UiHarness harness;

  SectionsRig()
      : harness([this](ui::Ui& ui) { (void)original_terrain_page(*desktop, ui, resources, sections); },
                {800.0F, 700.0F}) {
    // The bitmap is loaded in the body because the upload needs the harness's context. The
    // resources hold a pointer to the map, so a later insertion still reaches the page.
    ui::ColorImage image;
    image.size = {640, 480};
    image.source_size = {640.0F, 480.0F};
    image.pixels.assign(640U * 480U, ui::Color32::rgba(30, 60, 90, 255));
    bitmaps.insert_or_assign(227, ui::load_ui_texture(harness.context(), "bitmap 227", std::move(image), {}));
    desktop->shell().page = shell::ShellPage::SetupEditor;
    desktop->shell().sub_page = 3;
  }
  terrain_editor::TerrainEditorState& editor() { return desktop->terrain_editor(); }
  // Sets the texture directly instead of through upload_terrain_appearance. Its presence alone
  // makes the Preview section choose the viewport, and the tests expect the caption
  // kPreviousAppearance with it.
  void with_appearance() {
    editor().appearance_texture = plain_texture(harness.context(), 1920, 696, "terrain-editor-appearance");
  }
  void with_drawing() {
    terrain_editor::TerrainChoice terrain;
    terrain.request = terrain_editor::initial_request_draft();
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
    editor().document.current = terrain;
  }
  // Every node whose name (a picture's caption) or value (a label's text) is `text`.
  [[nodiscard]] std::vector<const ui::AccessNode*> nodes(std::string_view text) const {
    // The pointers lead into the harness's tree, so each test collects them again after a frame
    // that changes the page.
    std::vector<const ui::AccessNode*> found;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == text || node.value == text) found.push_back(&node);
    return found;
  }
};

// A template control's default place on a page whose origin is `origin` (the dialog origin lies
// (3, 25) further), as the tab bodies place it without templates.
[[nodiscard]] ui::Vec2 control_corner(ui::Vec2 origin, std::uint32_t control,
                                      dialog_geometry::DialogUnitsRect rect) {
  dialog_geometry::DialogGeometry geometry;
  geometry.origin = {origin.x + 3.0F, origin.y + 25.0F};
  return dialog_geometry::template_control_rect(geometry, control, rect).min;
}

// A node without bounds gives (-1, -1), which no expected corner here can equal, so the comparison
// fails instead of reading an empty optional.
[[nodiscard]] ui::Vec2 corner_of(const ui::AccessNode& node) {
  if (!node.bounds) return {-1.0F, -1.0F};
  return {static_cast<float>((*node.bounds)[0]), static_cast<float>((*node.bounds)[1])};
}

// An 800 x 700 window centres the 636 x 431 page at (82, 134), the 550-point Edit drawing at (82, 75).
constexpr ui::Vec2 kPreviewOrigin{82.0F, 134.0F};
// Both pages start at (800 - 636) / 2 = 82. Vertically, (700 - 431) / 2 = 134.5 is taken as 134,
// and (700 - 550) / 2 = 75. Another harness size in SectionsRig would move both origins.
constexpr ui::Vec2 kDrawingOrigin{82.0F, 75.0F};

TEST(TerrainPageSections, WithoutAnAppearanceThePreviewTabShowsThePromptInBothPictures) {
  SectionsRig rig;
  rig.harness.frame();
  const std::vector<const ui::AccessNode*> prompts = rig.nodes(kNoAppearance);
  ASSERT_EQ(prompts.size(), 2U);
  std::vector<ui::Vec2> corners{corner_of(*prompts[0]), corner_of(*prompts[1])};
  // The order of the tree's nodes is not relied on: sorting by height puts the small picture
  // first, as its control starts at 14 dialog units and the large one at 90.
  if (corners[1].y < corners[0].y) std::swap(corners[0], corners[1]);
  EXPECT_EQ(corners[0], control_corner(kPreviewOrigin, 1043, {213, 14, 182, 66}));
  EXPECT_EQ(corners[1], control_corner(kPreviewOrigin, 1042, {5, 90, 395, 120}));
  EXPECT_EQ(rig.harness.find_node(Role::Image, kViewport), nullptr);
}

TEST(TerrainPageSections, WithAnAppearanceThePreviewTabShowsTheViewportThatPansByTheKeys) {
  SectionsRig rig;
  rig.with_appearance();
  rig.harness.frame();
  const std::vector<const ui::AccessNode*> small = rig.nodes(kPreviousAppearance);
  // Just one caption is expected, since the viewport takes the place of the second preview.
  ASSERT_EQ(small.size(), 1U);
  EXPECT_EQ(corner_of(*small[0]), control_corner(kPreviewOrigin, 1043, {213, 14, 182, 66}));
  const ui::AccessNode* viewport = rig.harness.find_node(Role::Image, kViewport);
  ASSERT_NE(viewport, nullptr);
  EXPECT_EQ(corner_of(*viewport), control_corner(kPreviewOrigin, 1042, {5, 90, 395, 120}));
  EXPECT_TRUE(rig.nodes(kNoAppearance).empty());

  const std::optional<ui::WidgetId> id = rig.harness.find_node_id(Role::Image, kViewport);
  ASSERT_TRUE(id.has_value());
  // Focus is given in a frame of its own, before any key is sent, and without the pointer, so no
  // drag can move the offset.
  rig.harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionFocus));
  rig.harness.frame();
  rig.harness.key(ui::Key::ArrowRight);
  rig.harness.frame();
  // One arrow press moves the view 10 texture pixels from its initial (0, 0).
  EXPECT_EQ(rig.editor().landscape_view.view_offset, (terrain_editor::LandscapeViewPoint{10, 0}));
  rig.harness.key(ui::Key::End);
  rig.harness.frame();
  const terrain_editor::LandscapeViewPoint far = rig.editor().landscape_view.view_offset;
  // The furthest offset depends on the viewport's size within the 1920 × 696 texture, so the test
  // sets lower bounds rather than exact values.
  EXPECT_GT(far.x, 1000);
  EXPECT_GT(far.y, 400);
  // Leaving the tab keeps the offset for the next visit.
  rig.editor().drawing_tab_chosen = true;
  rig.harness.frame();
  rig.editor().drawing_tab_chosen = false;
  rig.harness.frame();
  // The viewport clamps the offset again on return, but the texture and the window are unchanged,
  // so the value at the far end must survive exactly.
  EXPECT_EQ(rig.editor().landscape_view.view_offset, far);
}

TEST(TerrainPageSections, EditDrawingShowsTheAppearancePreviewAboveTheCanvas) {
  SectionsRig rig;
  rig.editor().drawing_tab_chosen = true;
  rig.harness.frame();
  const std::vector<const ui::AccessNode*> prompt = rig.nodes(kNoAppearance);
  // This tab has a single appearance picture, so one prompt is expected where Preview shows two.
  ASSERT_EQ(prompt.size(), 1U);
  EXPECT_EQ(corner_of(*prompt[0]), control_corner(kDrawingOrigin, 1055, {230, 12, 160, 58}));

  rig.with_drawing();
  rig.with_appearance();
  rig.harness.frame();
  const std::vector<const ui::AccessNode*> preview = rig.nodes(kPreviousAppearance);
  ASSERT_EQ(preview.size(), 1U);
  EXPECT_EQ(corner_of(*preview[0]), control_corner(kDrawingOrigin, 1055, {230, 12, 160, 58}));
  // An appearance alone does not bring up the viewport: it belongs to the Preview section, which
  // is not drawn while the drawing tab is chosen.
  EXPECT_EQ(rig.harness.find_node(Role::Image, kViewport), nullptr);
}

}  // namespace
}  // namespace zk::terrain_frontend
