// The appearance preview: the fit with equal black bands, every caption, the switch to the edited
// drawing and back, the display that cannot hold the drawing, two previews in one frame and the
// prompt without an appearance.

#include "zk/terrain_frontend_viewport/terrain_appearance_preview.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_frontend_viewport {
namespace {

using terrain_editor::appearance_flags;
using ui::Role;

// Fills width times height pixels so that the data matches the stated size. The preview reads that
// size back from the texture to fit the picture, so the dimensions matter and the colour does not.
ui::TextureHandle plain_texture(const ui::UiContext& context, std::uint64_t width, std::uint64_t height) {
  ui::ColorImage image;
  image.size = {width, height};
  image.source_size = {static_cast<float>(width), static_cast<float>(height)};
  image.pixels.assign(width * height, ui::Color32::rgba(90, 120, 60, 255));
  return ui::load_ui_texture(context, "terrain-editor-appearance", std::move(image), {});
}

// Draws one preview for each rectangle on every harness frame. It starts without an appearance,
// and tests add one when they need it. The harness comes last because its callback captures this
// and reads the members before it.
struct PreviewRig {
  terrain_editor::TerrainEditorState editor;
  std::vector<ui::Rect> rects{ui::Rect{{10.0F, 10.0F}, {202.0F, 80.0F}}};
  // Left empty, the harness's own limit applies; a value stands for a display with that largest
  // texture side.
  std::optional<float> max_texture_side;
  ui_testkit::UiHarness harness;

  PreviewRig()
      : harness([this](ui::Ui& ui) {
          // Written into the input before the previews run, because they check in the same frame
          // whether the display can hold the drawing.
          if (max_texture_side)
            ui::with_input(ui.context(), [this](ui::InputState& input) {
              input.frame.max_texture_side = max_texture_side;
            });
          for (const ui::Rect& rect : rects) terrain_appearance_preview(editor, ui, rect);
        }) {}

  void with_appearance() { editor.appearance_texture = plain_texture(harness.context(), 1920, 696); }
  // Sets up what edited_drawing_newer asks for: drawing mode 1, a stale entry and revision 7
  // against an appearance of revision 6. The drawing has kDrawingBytes bytes so that there is a
  // full picture to upload.
  void with_edited_drawing() {
    terrain_editor::TerrainChoice terrain;
    terrain.request = terrain_editor::initial_request_draft();
    terrain.request.drawing_mode = 1;
    terrain.stale = 1;
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
    editor.document.current = terrain;
    editor.document.revision = 7;
    editor.appearance_revision = 6;
  }
  // A label's text is its value; a picture's caption its name.
  [[nodiscard]] std::vector<ui::WidgetId> nodes(Role role, std::string_view label) const {
    std::vector<ui::WidgetId> ids;
    // Collects every match instead of stopping at the first, so tests can tell one preview from
    // two.
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == role && (role == Role::Label ? node.value : node.label) == std::string(label))
        ids.push_back(id);
    return ids;
  }
};

TEST(TerrainAppearancePreview, AWideLandscapeInATallRectangleLeavesEqualBandsAboveAndBelow) {
  struct Case {
    ui::Rect rect;
    float width;
    float height;
    ui::Rect fitted;
  };
  // First row: the smaller scale is 100 / 1920, which makes the picture 36.25 high, and (400 -
  // 36.25) / 2 = 181.875 is the band above. Second row: the height decides with scale 1, so the
  // bands lie left and right, 400 wide each.
  const Case cases[] = {
      {{{0.0F, 0.0F}, {100.0F, 400.0F}}, 1920.0F, 696.0F, {{0.0F, 181.875F}, {100.0F, 218.125F}}},
      {{{0.0F, 0.0F}, {1000.0F, 100.0F}}, 200.0F, 100.0F, {{400.0F, 0.0F}, {600.0F, 100.0F}}},
      {{{10.0F, 10.0F}, {202.0F, 80.0F}}, 1920.0F, 696.0F, {{10.0F, 10.199997F}, {202.0F, 79.800003F}}},
  };
  for (const Case& c : cases) {
    const ui::Rect fitted = fitted_picture_rect(c.rect, c.width, c.height);
    EXPECT_NEAR(fitted.min.x, c.fitted.min.x, 1e-3);
    EXPECT_NEAR(fitted.min.y, c.fitted.min.y, 1e-3);
    EXPECT_NEAR(fitted.max.x, c.fitted.max.x, 1e-3);
    EXPECT_NEAR(fitted.max.y, c.fitted.max.y, 1e-3);
    EXPECT_NEAR(fitted.min.y - c.rect.min.y, c.rect.max.y - fitted.max.y, 1e-3) << "equal bands";
  }
}

// Needs no frame: the caption follows from the editor state alone. The steps build on each other,
// so their order matters.
TEST(TerrainAppearancePreview, TheCaptionSaysWhichPictureItIsAndWhetherItIsCurrent) {
  terrain_editor::TerrainEditorState editor;
  terrain_editor::TerrainChoice terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(8, std::uint8_t{1});
  editor.document.current = terrain;
  editor.document.revision = 3;
  editor.appearance_revision = 3;

  editor.appearance_flags = appearance_flags(terrain_editor::kAppearanceComplete, 0, 0, 0);
  editor.appearance_terrain = terrain.landscape;
  EXPECT_EQ(appearance_caption(editor), kCurrentAppearanceCaption);
  // The caption compares the shared pointers and not the bytes, so an equal copy does not count as
  // the current landscape.
  editor.appearance_terrain = std::make_shared<const std::vector<std::uint8_t>>(*terrain.landscape);
  EXPECT_EQ(appearance_caption(editor), kPreviousAppearanceCaption) << "equal bytes, another source";
  editor.appearance_terrain = terrain.landscape;
  // The document holds its own copy of the entry, so the flag has to be set there; changing the
  // local terrain would have no effect.
  editor.document.current->stale = 1;
  EXPECT_EQ(appearance_caption(editor), kPreviousAppearanceCaption) << "a stale preview";
  editor.document.current.reset();
  EXPECT_EQ(appearance_caption(editor), kPreviousAppearanceCaption);

  // For an imported drawing only the revisions count, so the caption is current although the
  // document now has no current entry.
  editor.appearance_flags = appearance_flags(terrain_editor::kAppearanceImportedDrawing, 0, 0, 0);
  EXPECT_EQ(appearance_caption(editor), kImportedDrawingCaption);
  editor.document.revision = 4;
  EXPECT_EQ(appearance_caption(editor), kPreviousImportedDrawingCaption);

  editor.appearance_flags = appearance_flags(terrain_editor::kAppearanceShapePreview, 30, 45, 1001);
  EXPECT_EQ(appearance_caption(editor),
            "Shape preview from code 1001, roughness 30/45; complete landscape remains unchanged");
  // 255 and 4294967295 fill their 8 and 32 bits completely, which shows that neighbouring fields
  // of the packed flags do not spill into each other.
  editor.appearance_flags =
      appearance_flags(terrain_editor::kAppearanceThumbnailPreview, 0, 255, 4294967295U);
  EXPECT_EQ(appearance_caption(editor),
            "Thumbnail preview from code 4294967295, roughness 0/255; complete landscape remains unchanged");
}

TEST(TerrainAppearancePreview, TheEditedDrawingReplacesAnOlderAppearanceUntilTheAppearanceIsRebuilt) {
  PreviewRig rig;
  rig.with_appearance();
  rig.editor.appearance_flags = appearance_flags(terrain_editor::kAppearanceComplete, 0, 0, 0);
  rig.with_edited_drawing();
  rig.harness.frame();
  EXPECT_EQ(rig.nodes(Role::Image, kEditedDrawingCaption).size(), 1U);
  // The test uploads nothing itself: drawing the preview brought the mask texture up to date.
  ASSERT_TRUE(rig.editor.document.mask_texture.has_value()) << "the drawing was uploaded";
  EXPECT_EQ(rig.editor.document.mask_texture->revision, 7U);
  EXPECT_EQ(rig.editor.mask_texture_revision, std::optional<std::uint64_t>{7});

  // Now equal to the document's revision, as after a rebuild, so the appearance returns. Its
  // caption is still the previous one, because the entry remains stale.
  rig.editor.appearance_revision = 7;
  rig.harness.frame();
  EXPECT_TRUE(rig.nodes(Role::Image, kEditedDrawingCaption).empty());
  EXPECT_EQ(rig.nodes(Role::Image, kPreviousAppearanceCaption).size(), 1U);
}

TEST(TerrainAppearancePreview, ADisplayBelowTheDrawingsWidthKeepsShowingTheAppearance) {
  PreviewRig rig;
  // One below 1920 is enough to refuse the drawing, and the preview falls back to the older
  // appearance instead of showing nothing.
  rig.max_texture_side = 1919.0F;
  rig.with_appearance();
  rig.editor.appearance_flags = appearance_flags(terrain_editor::kAppearanceComplete, 0, 0, 0);
  rig.with_edited_drawing();
  rig.harness.frame();
  EXPECT_EQ(rig.nodes(Role::Image, kPreviousAppearanceCaption).size(), 1U);
  // The drawing is turned down before any upload, so no texture is left behind.
  EXPECT_FALSE(rig.editor.document.mask_texture.has_value());
}

TEST(TerrainAppearancePreview, TwoPreviewsInOneFrameKeepApartAndWithoutAppearanceThePromptShows) {
  PreviewRig rig;
  // The two rectangles share their left edge and differ in the top one, so the ids differ only
  // through the y part of the corner.
  rig.rects.push_back(ui::Rect{{10.0F, 100.0F}, {410.0F, 300.0F}});
  rig.harness.frame();
  const std::vector<ui::WidgetId> prompts = rig.nodes(Role::Label, kNoAppearanceText);
  EXPECT_EQ(prompts.size(), 2U);
  rig.with_appearance();
  rig.harness.frame();
  // The document has no current entry here, so the appearance cannot be captioned as current.
  const std::vector<ui::WidgetId> pictures = rig.nodes(Role::Image, kPreviousAppearanceCaption);
  ASSERT_EQ(pictures.size(), 2U);
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_TRUE(rig.nodes(Role::Label, kNoAppearanceText).empty());
}

}  // namespace
}  // namespace zk::terrain_frontend_viewport
