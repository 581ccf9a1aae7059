// The drawing canvas and its brush: a click's one committed disc and the unchanged stroke, a drag
// that leaves the canvas, the canvas's size, the keyboard cursor and its steps, undo and redo by
// their keys, the disabled canvas, the stand-in labels and the mask upload on a changed revision.

#include "zk/terrain_frontend/drawing_canvas.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/data_source/data_source_state.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_family/family_file_jobs.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_frontend {
namespace {

using terrain_document::BrushPoint;
using ui::Role;

// Drives the drawing canvas through a UI harness and checks what it leaves in the editor state.
// CanvasRig owns the editor, and its harness callback draws the canvas anew from the rig's fields
// on every frame. A test therefore sets a field or queues input, runs a frame, and then reads the
// drawing, the histories, the status or the accessibility tree. In the default region one point
// covers three drawing pixels, which the pointer tests use to work out their expected pixels.
constexpr ui::Modifiers kShift{.shift = true};
// The command flag is set along with Ctrl, so the keys match a shortcut that asks for either one.
constexpr ui::Modifiers kCtrl{.ctrl = true, .command = true};
constexpr ui::Modifiers kCtrlShift{.ctrl = true, .shift = true, .command = true};

// The harness callback captures this, so a rig must stay where it was built and not be copied or
// moved. The harness is declared last so that the fields its callback reads are built before it
// and destroyed after it.
struct CanvasRig {
  terrain_editor::TerrainEditorState editor;
  ui::Rect region{{0.0F, 0.0F}, {640.0F, 300.0F}};
  bool enabled = true;
  // When empty, the harness's own texture limit stays in force.
  std::optional<float> max_texture_side;
  ui_testkit::UiHarness harness;

  CanvasRig()
      : harness([this](ui::Ui& ui) {
          // Written into the input on every frame before the canvas is drawn, so that the canvas
          // sees the limit in that same frame.
          if (max_texture_side)
            ui::with_input(ui.context(), [this](ui::InputState& input) {
              input.frame.max_texture_side = max_texture_side;
            });
          ui::UiBuilder builder;
          builder.id = ui::widget_id_from_key("canvas-region");
          builder.max_rect = region;
          builder.disabled = !enabled;
          ui::Ui child = ui::ui_new_child(ui, builder);
          draw_terrain_canvas(editor, child);
        }) {
    terrain_editor::TerrainChoice terrain;
    terrain.request = terrain_editor::initial_request_draft();
    // All bits zero means nothing is painted, so any solid pixel found later comes from the test's
    // own strokes.
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
    editor.document.current = std::move(terrain);
  }
  [[nodiscard]] bool solid(std::int32_t x, std::int32_t y) const {
    const std::vector<std::uint8_t>& drawing = *editor.document.current->drawing;
    // A row is 240 bytes for 1920 pixels, one bit a pixel, lowest bit first. Pixel (301, 151) is
    // bit 5 of byte 151 * 240 + 37 = 36277. Nothing checks the range: x must be 0 to 1919 and y 0
    // to 695.
    return ((drawing[static_cast<std::size_t>(y) * 240 + static_cast<std::size_t>(x) / 8] >> (x % 8)) & 1) !=
           0;
  }
  [[nodiscard]] std::size_t solid_count() const {
    std::size_t count = 0;
    for (std::uint8_t byte : *editor.document.current->drawing)
      count += static_cast<std::size_t>(__builtin_popcount(byte));
    return count;
  }
  const ui::AccessNode* canvas() const { return harness.find_node(Role::Image, kCanvasLabel); }
  // Queues the key and runs one frame, so its effect can be read as soon as this returns.
  void press_key(ui::Key key, ui::Modifiers modifiers = {}) {
    harness.key(key, modifiers);
    harness.frame();
  }
  void focus() {
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::Image, kCanvasLabel);
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(id.has_value());
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionFocus));
    // The first frame handles the focus request; the second draws the canvas with the focus
    // already held, before any key arrives.
    harness.frame();
    harness.frame();
  }
};

TEST(DrawingCanvas, TheCanvasKeepsTheDrawingsProportionsWithinItsRegion) {
  struct Case {
    ui::Rect region;
    float width;
  };
  // The height less twice the 3-point item spacing, times 1920 / 696, the region's width and the
  // room at the layout cursor, whichever is smallest, then at most 1920.
  const Case cases[] = {
      {{{0.0F, 0.0F}, {640.0F, 300.0F}}, 640.0F},
      {{{0.0F, 0.0F}, {640.0F, 180.0F}}, 480.0F},
      {{{0.0F, 0.0F}, {3000.0F, 2000.0F}}, 1920.0F},
      {{{0.0F, 0.0F}, {640.0F, 4.0F}}, 1.0F * 1920.0F / 696.0F},
  };
  // The 180-point region leaves 174 after spacing, and 174 * 1920 / 696 = 480. At 300 points the
  // height would allow about 811, so the width of 640 decides. The 4-point region would come out
  // at -2, and its expected width shows that a height of 1 is used instead.
  for (const Case& c : cases) {
    CanvasRig rig;
    rig.region = c.region;
    rig.harness.frame();
    const ui::AccessNode* node = rig.canvas();
    ASSERT_TRUE(node != nullptr && node->bounds);
    // The bounds are ordered left, top, right, bottom.
    EXPECT_NEAR((*node->bounds)[2] - (*node->bounds)[0], c.width, 0.01) << c.region.height();
    EXPECT_NEAR((*node->bounds)[3] - (*node->bounds)[1], c.width * 696.0F / 1920.0F, 0.01)
        << c.region.height();
  }
}

TEST(DrawingCanvas, AClickStampsOneCommittedDiscAndAClickThatChangesNothingAddsNoEntry) {
  CanvasRig rig;
  rig.harness.frame();
  // 640 × 232 points over 1920 × 696 pixels: three pixels a point.
  rig.harness.click_at({100.5F, 50.5F});
  rig.harness.frame();
  // The click at (100.5, 50.5) times three is (301.5, 151.5), which falls in pixel (301, 151).
  EXPECT_TRUE(rig.solid(301, 151));
  // Pixel 309 is exactly 8 from the centre and still painted; 310 is 9 away and is not.
  EXPECT_TRUE(rig.solid(309, 151)) << "radius 8";
  EXPECT_FALSE(rig.solid(310, 151));
  EXPECT_EQ(rig.editor.document.undo_history.size(), 1U);
  // A snapshot still pending would mean that the stroke was left open after the release.
  EXPECT_FALSE(rig.editor.document.pending_snapshot.has_value());
  EXPECT_EQ(rig.editor.editor_status, kDrawingEditedText);
  EXPECT_EQ(rig.editor.drawing_cursor.x, 301U);
  EXPECT_EQ(rig.editor.drawing_cursor.y, 151U);
  EXPECT_EQ(rig.editor.request_draft.drawing_mode, 1);
  const std::size_t painted = rig.solid_count();

  // The same disc again: all its pixels are solid already, so the status tells the user and the
  // history does not grow.
  rig.harness.click_at({100.5F, 50.5F});
  rig.harness.frame();
  EXPECT_EQ(rig.editor.editor_status, kBrushUnchangedText);
  EXPECT_EQ(rig.editor.document.undo_history.size(), 1U) << "no entry for an unchanged drawing";
  EXPECT_EQ(rig.solid_count(), painted);

  // Brush mode 1 clears pixels. This does change the drawing, so it adds the second history entry.
  rig.editor.brush_mode = 1;
  rig.harness.click_at({100.5F, 50.5F});
  rig.harness.frame();
  EXPECT_FALSE(rig.solid(301, 151)) << "erased";
  EXPECT_EQ(rig.editor.document.undo_history.size(), 2U);
}

TEST(DrawingCanvas, ADragThatLeavesTheCanvasPaintsAtItsClampedEdgeAndIsOneEntry) {
  CanvasRig rig;
  rig.harness.frame();
  // The stroke starts at pixel (1800, 300). Each move gets its own frame, so the canvas sees the
  // positions one after the other.
  rig.harness.move_to({600.0F, 100.0F});
  rig.harness.press();
  rig.harness.frame();
  rig.harness.move_to({630.0F, 100.0F});
  rig.harness.frame();
  // Point 900 would be pixel 2700, far past the last column, 1919.
  rig.harness.move_to({900.0F, 100.0F});
  rig.harness.frame();
  EXPECT_TRUE(rig.editor.last_brush_point.has_value()) << "the stroke goes on";
  rig.harness.release();
  rig.harness.frame();
  EXPECT_TRUE(rig.solid(1919, 300)) << "the pointer's point clamped into the drawing";
  // The discs at 1890 and 1919 reach to 1898 and from 1911, so 1905 is covered only if the two
  // points were joined by a line.
  EXPECT_TRUE(rig.solid(1905, 300)) << "a connected line from the last point";
  EXPECT_EQ(rig.editor.document.undo_history.size(), 1U);
  // The release has to clear the last point, or the next stroke would be joined to this one.
  EXPECT_FALSE(rig.editor.last_brush_point.has_value());
  EXPECT_EQ(rig.editor.drawing_cursor.x, 1919U);
}

// The family's centre card follows the drawing when a stroke ends, not while it goes on: a drag
// leaves the family unmarked (no family save is due, so none takes the data slot mid-stroke) and the
// centre card as it was; the release brings the card to the stroke's drawing and marks the family.
TEST(DrawingCanvas, TheFamilysCentreCardFollowsAStrokeWhenItEndsAndNoSaveStartsBefore) {
  CanvasRig rig;
  data_source::DataSourceState data;
  data_source::test_support::open_folder_fields(data).data_folder = "/games/pelmora-data";
  std::uint32_t random = 1;
  terrain_editor_jobs::TerrainDesktop desktop{rig.editor,
                                              data,
                                              random,
                                              terrain_editor_jobs::kSetupEditorPage,
                                              terrain_editor_jobs::kTerrainSubPage,
                                              false,
                                              "data/land.dat",
                                              {}};
  const terrain_editor_family::FamilyStorage storage{std::string("/users/pelmora")};
  terrain_editor::TerrainFamily family;
  // The family is stamped with the folder that is open in the data state, so the two belong
  // together.
  family.folder_stamp = data.data_folder();
  for (terrain_editor::TerrainFamilyCard& card : family.cards)
    card.request = rig.editor.document.current->request;
  rig.editor.terrain_family = std::move(family);
  // Checked before the stroke, so that the save found due at the end can only come from the
  // stroke.
  ASSERT_FALSE(terrain_editor_family::terrain_family_save_due(desktop, storage));
  // Kept to compare with during the drag, when the card must still hold this same picture.
  const terrain_editor::SharedFamilyPicture centre_before = rig.editor.terrain_family->cards[0].drawing;

  rig.harness.frame();
  rig.harness.move_to({100.0F, 100.0F});
  rig.harness.press();
  rig.harness.frame();
  // Ten moves, from 130 to 400 points in steps of 30, with the checks repeated after each one, so
  // an update partway through the stroke is caught too.
  for (float x = 130.0F; x <= 400.0F; x += 30.0F) {
    rig.harness.move_to({x, 100.0F});
    rig.harness.frame();
    ASSERT_TRUE(rig.editor.last_brush_point.has_value()) << "the stroke goes on";
    EXPECT_FALSE(rig.editor.family_dirty) << x;
    EXPECT_FALSE(terrain_editor_family::terrain_family_save_due(desktop, storage)) << x;
    EXPECT_EQ(rig.editor.terrain_family->cards[0].drawing, centre_before) << x;
  }
  // Shows that the stroke did paint; otherwise an unchanged card would prove nothing.
  ASSERT_GT(rig.solid_count(), 0U);
  rig.harness.release();
  rig.harness.frame();
  EXPECT_EQ(rig.editor.document.undo_history.size(), 1U);
  const terrain_editor::TerrainFamily& after = *rig.editor.terrain_family;
  ASSERT_NE(after.cards[0].drawing, nullptr);
  // The card's bytes are compared with the finished drawing, so a picture taken before the last
  // move would fail.
  EXPECT_EQ(after.cards[0].drawing->bytes, *rig.editor.document.current->drawing);
  // The family's picture list must show the same picture as the centre card, not an older one.
  EXPECT_EQ(after.pictures[0], after.cards[0].drawing);
  EXPECT_EQ(after.cards[0].request.drawing_mode, 1U);
  EXPECT_TRUE(rig.editor.family_dirty);
  EXPECT_TRUE(terrain_editor_family::terrain_family_save_due(desktop, storage)) << "due once it ended";
}

TEST(DrawingCanvas, TheArrowKeysMoveTheCursorAndStopAtTheEdges) {
  struct Case {
    std::uint32_t x;
    std::uint32_t y;
    ui::Key key;
    ui::Modifiers modifiers;
    std::uint32_t moved_x;
    std::uint32_t moved_y;
  };
  // An arrow moves the cursor one pixel, and eight with Shift. Steps past an edge stop there: 1915
  // + 8 ends at 1919, 690 + 8 at 695. The coordinates are unsigned, so 3 - 8 and 0 - 1 must end at
  // 0 and not wrap to a huge value.
  const Case cases[] = {
      {1915, 10, ui::Key::ArrowRight, kShift, 1919, 10},
      {10, 10, ui::Key::ArrowRight, {}, 11, 10},
      {0, 10, ui::Key::ArrowLeft, {}, 0, 10},
      {20, 10, ui::Key::ArrowLeft, kShift, 12, 10},
      {20, 690, ui::Key::ArrowDown, kShift, 20, 695},
      {20, 3, ui::Key::ArrowUp, kShift, 20, 0},
  };
  for (const Case& c : cases) {
    CanvasRig rig;
    rig.harness.frame();
    rig.focus();
    // Set after the focus frames, so that only the one key press lies between this position and
    // the check.
    rig.editor.drawing_cursor = {c.x, c.y};
    rig.press_key(c.key, c.modifiers);
    EXPECT_EQ(rig.editor.drawing_cursor.x, c.moved_x) << c.x;
    EXPECT_EQ(rig.editor.drawing_cursor.y, c.moved_y) << c.y;
    // Arrow keys can also move the focus between widgets, so the canvas has to keep them for its
    // cursor.
    EXPECT_EQ(ui::focused_widget(rig.harness.context()), rig.harness.find_node_id(Role::Image, kCanvasLabel))
        << "the arrows stay with the canvas";
  }
}

TEST(DrawingCanvas, EnterStampsAtTheCursorAndTheUndoAndRedoKeysWalkTheHistory) {
  CanvasRig rig;
  rig.harness.frame();
  rig.focus();
  rig.editor.drawing_cursor = {40, 40};
  rig.press_key(ui::Key::Enter);
  EXPECT_TRUE(rig.solid(40, 40));
  ASSERT_EQ(rig.editor.document.undo_history.size(), 1U);
  // The undone step moves to the redo history, which the next key press takes it from.
  rig.press_key(ui::Key::Z, kCtrl);
  EXPECT_FALSE(rig.solid(40, 40)) << "Ctrl+Z undoes";
  EXPECT_EQ(rig.editor.document.redo_history.size(), 1U);
  rig.press_key(ui::Key::Z, kCtrlShift);
  EXPECT_TRUE(rig.solid(40, 40)) << "Ctrl+Shift+Z redoes, and does not undo";
  // Undone once more, so that Ctrl+Y has a step to redo.
  rig.press_key(ui::Key::Z, kCtrl);
  rig.press_key(ui::Key::Y, kCtrl);
  EXPECT_TRUE(rig.solid(40, 40)) << "Ctrl+Y redoes";
  // Forty pixels from the first stamp, so the two discs of radius 8 do not touch and the pixel is
  // solid only if Space painted it.
  rig.editor.drawing_cursor = {80, 40};
  rig.press_key(ui::Key::Space);
  EXPECT_TRUE(rig.solid(80, 40));
  EXPECT_EQ(rig.editor.document.undo_history.size(), 2U);
}

TEST(DrawingCanvas, ADisabledCanvasIsDrawnButTakesNoInput) {
  CanvasRig rig;
  rig.enabled = false;
  rig.harness.frame();
  ASSERT_NE(rig.canvas(), nullptr);
  EXPECT_TRUE(rig.canvas()->disabled);
  EXPECT_TRUE(rig.editor.document.mask_texture.has_value()) << "the picture is still shown";
  // The same click that paints in the enabled canvas, so the empty drawing below is due to the
  // disabled state.
  rig.harness.click_at({100.5F, 50.5F});
  rig.harness.frame();
  EXPECT_EQ(rig.solid_count(), 0U);
  EXPECT_TRUE(rig.editor.document.undo_history.empty());
}

TEST(DrawingCanvas, WithoutATerrainOrOnASmallDisplayALabelStandsInItsPlace) {
  {
    CanvasRig rig;
    // The callback goes on drawing without a terrain; the canvas must put up its label and not
    // read the missing drawing.
    rig.editor.document.current.reset();
    rig.harness.frame();
    EXPECT_EQ(rig.canvas(), nullptr);
    EXPECT_NE(rig.harness.find_node(Role::Label, kCanvasNoTerrainText), nullptr);
  }
  {
    CanvasRig rig;
    // One less than the drawing's width of 1920 pixels, so the mask cannot go up as one texture.
    rig.max_texture_side = 1919.0F;
    rig.harness.frame();
    EXPECT_EQ(rig.canvas(), nullptr);
    EXPECT_NE(rig.harness.find_node(Role::Label, kCanvasDisplayLimitText), nullptr);
    EXPECT_TRUE(rig.editor.document.current.has_value()) << "the terrain is retained";
    // Exactly the drawing's width is enough, and the canvas comes back in the same rig because the
    // terrain was kept.
    rig.max_texture_side = 1920.0F;
    rig.harness.frame();
    EXPECT_NE(rig.canvas(), nullptr);
  }
}

TEST(DrawingCanvas, TheMaskIsUploadedOnlyWhenTheRevisionChanged) {
  CanvasRig rig;
  rig.harness.frame();
  ASSERT_TRUE(rig.editor.document.mask_texture.has_value());
  const std::uint64_t revision = rig.editor.document.revision;
  EXPECT_EQ(rig.editor.mask_texture_revision, revision);
  // Remembered so that the test can show later that the mask was refreshed and not replaced by a
  // new texture.
  const ui::TextureId texture = rig.editor.document.mask_texture->handle.id();
  // Two frames without input must not move the texture's revision.
  rig.harness.frames(2);
  EXPECT_EQ(rig.editor.document.mask_texture->revision, revision);
  // The changes the next two frames hand the renderer for the mask.
  const auto two_frames = [&rig, texture] {
    // Changes are gathered over two frames, so it does not matter in which of them the upload
    // appears.
    std::vector<ui::TextureChange> changes;
    for (int i = 0; i < 2; ++i) {
      const ui::FrameOutput& output = rig.harness.frame();
      if (const auto found = output.texture_changes.changes.find(texture);
          found != output.texture_changes.changes.end())
        changes.insert(changes.end(), found->second.begin(), found->second.end());
    }
    return changes;
  };
  rig.harness.click_at({10.5F, 10.5F});
  std::vector<ui::TextureChange> changes = two_frames();
  EXPECT_NE(rig.editor.document.revision, revision);
  EXPECT_EQ(rig.editor.mask_texture_revision, rig.editor.document.revision);
  EXPECT_EQ(rig.editor.document.mask_texture->revision, rig.editor.document.revision);
  EXPECT_EQ(rig.editor.document.mask_texture->handle.id(), texture)
      << "the one texture is refreshed in place";
  // The stroke's disc goes up as its rectangle only.
  ASSERT_EQ(changes.size(), 1U);
  // A position marks an update of part of the texture; an upload of the whole image has none.
  ASSERT_TRUE(changes[0].position.has_value());
  const std::array<std::uint64_t, 2> size = ui::image_source_size(changes[0].image);
  // A disc of radius r spans at most 2r + 1 pixels, which is 17 for radius 8. The click's centre
  // is pixel (31, 31), so no edge cuts the disc.
  EXPECT_LE(size[0], 2U * rig.editor.brush_radius + 1U);
  EXPECT_LE(size[1], 2U * rig.editor.brush_radius + 1U);

  // Once the editor forgets what the texture shows, the next change uploads the whole mask.
  terrain_editor::refresh_terrain_fields(rig.editor);
  // Far from the first click, at pixel (601, 301), so the drawing does change and a new upload is
  // needed.
  rig.harness.click_at({200.5F, 100.5F});
  changes = two_frames();
  ASSERT_FALSE(changes.empty());
  EXPECT_FALSE(changes[0].position.has_value());
  EXPECT_EQ(ui::image_source_size(changes[0].image), (std::array<std::uint64_t, 2>{1920, 696}));
  EXPECT_EQ(rig.editor.document.mask_texture->revision, rig.editor.document.revision);
}

TEST(DrawingCanvas, TheBrushReportsItsRefusalAndStillCommitsWhenAsked) {
  // No rig here: the brush is called directly on an editor that has no terrain yet.
  terrain_editor::TerrainEditorState editor;
  brush_terrain_at(editor, {0, 0}, {0, 0}, true);
  EXPECT_EQ(editor.editor_status, "Choose terrain before painting.");
  terrain_editor::TerrainChoice terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
  editor.document.current = std::move(terrain);
  // The last argument is false, so the stroke stays open and the drawing from before it is held as
  // the pending snapshot.
  brush_terrain_at(editor, {10, 10}, {20, 10}, false);
  ASSERT_TRUE(editor.document.pending_snapshot.has_value());
  // A radius of 0 makes the next call refuse to paint. As that call also asks for the commit, the
  // segment already painted must still become one history entry, or the open stroke would run into
  // the next one.
  editor.brush_radius = 0;
  brush_terrain_at(editor, {30, 10}, {30, 10}, true);
  EXPECT_EQ(editor.editor_status, "Brush radius must be 1–80 terrain pixels.");
  EXPECT_FALSE(editor.document.pending_snapshot.has_value()) << "the stroke was committed";
  EXPECT_EQ(editor.document.undo_history.size(), 1U);
}

}  // namespace
}  // namespace zk::terrain_frontend
