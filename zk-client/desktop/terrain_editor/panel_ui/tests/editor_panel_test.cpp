// The terrain editor panel: the buttons a missing terrain disables, the progress line with the
// cancel that only a terrain job other than a save offers, the block waiting while an operation
// runs, a cancelled job's late result, the number entries' ranges, Undo waiting for a stroke to end,
// the third primary button by the page, the terrain state lines after a stroke, the appearance
// captions and the picture's size, New empty drawing with good and bad fields, and the named
// terrains on their classic face.
#include "zk/terrain_editor_panel/editor_panel.h"
#include "folder_panel_arrangement.h"
#include "shell_arrangement.h"
#include "zk/terrain_editor_panel/generation_controls.h"
#include "zk/terrain_editor_panel/import_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_results.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/terrain_frontend/named_terrain_list.h"
#include "zk/terrain_frontend/original_terrain_page.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_editor_panel {
namespace {

using terrain_editor::TerrainJobKind;
using ui::Role;

// The panel on the terrain editor page, with the worker's threads held so that a started job keeps
// the slot busy.
struct PanelRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  // Thread bodies land here and are not run by the tests, so a started job never finishes and its
  // slot stays occupied until the rig is gone.
  std::vector<std::function<void()>> held;
  // The width of the page's region the panel is drawn into.
  float width;
  // Both this callback and the thread hook capture the rig's address, so a rig must stay where it
  // was built. The initialiser also reads width, which therefore has to be declared before the
  // harness.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  ui::UiBuilder builder;
                                  // The region begins at the cursor and is practically unlimited
                                  // in height, so width alone decides the layout. The window is 40
                                  // points wider than the region, and at least 1040: a region of
                                  // 960 gets 1040, one of 2400 gets 2440.
                                  builder.max_rect = ui::Rect{ui.cursor(), {ui.cursor().x + width, 1.0e6F}};
                                  ui::Ui page = ui::ui_new_child(ui, builder);
                                  draw_terrain_editor_panel(*desktop, page);
                                },
                                ui::Vec2{std::max(width, 1000.0F) + 40.0F, 4000.0F}};

  explicit PanelRig(shell::ShellPage page = shell::ShellPage::SetupEditor, float region_width = 1000.0F)
      : width(region_width) {
    shell::testing::arrange_shell(*desktop).page = page;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
    desktop->data_job_slot().start_thread =
        [this](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      // An empty expected means success, so the slot takes the thread as started although the body
      // is merely stored.
      return {};
    };
    // The named library's first load starts on the first idle frame; it is answered as empty.
    editor().named_library.load_requested = true;
    editor().named_library.loaded = true;
    (void)harness.frame();
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  // Writes the document directly instead of going through an editor operation, so no undo step is
  // recorded; the tests that count the history start from an empty one.
  void give_terrain() {
    terrain::SavedTerrain terrain;
    terrain.request = editor().request_draft;
    terrain.drawing =
        std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, std::uint8_t{0});
    // Sixteen bytes are enough here: the panel treats a terrain with a non-empty landscape as
    // complete, and these tests do not decode it.
    terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{1});
    editor().document.current = terrain;
    (void)harness.frame();
  }
  // Occupies the job slot with an inspection job whose body is held, then sets the terrain job's
  // kind by hand. Without a kind, the slot is busy with work that is no terrain job. The slot must
  // be free beforehand, and a failed assertion leaves this helper, not the calling test.
  void busy(std::optional<TerrainJobKind> kind) {
    ASSERT_TRUE(data_source::data_inspection_job_start(
                    desktop->data_job_slot(),
                    [](const data_source::DataJobContext&) { return data_source::DataJobMessage{}; })
                    .has_value());
    editor().terrain_job = terrain_editor::TerrainJob{};
    editor().terrain_job.kind = kind;
    (void)harness.frame();
  }
  // Keeps three answers apart: no value when the button is not drawn, false when it is drawn but
  // disabled, true when it can be used. Comparing with an optional false therefore also proves
  // that the button is there.
  [[nodiscard]] std::optional<bool> enabled(std::string_view button) const {
    const ui::AccessNode* node = harness.find_node(Role::Button, button);
    if (node == nullptr) return std::nullopt;
    return !node->disabled;
  }
  // Reads the nodes of the last drawn frame, so a change to the editor's state shows up after
  // another frame.
  [[nodiscard]] bool shows(std::string_view text) const {
    return harness.find_node(Role::Label, text) != nullptr;
  }
  // Sets the entry through the accessibility action for values, which skips keyboard editing; the
  // following frame handles the event and applies the range.
  void set_number(std::string_view label, double number) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::Slider, label);
    ASSERT_TRUE(id.has_value()) << label;
    ui::InputEvent set = ui::InputEvent::accessibility_action(*id, ui::kActionSetValue);
    set.data = ui::ActionData::Number;
    set.number = number;
    harness.push(set);
    (void)harness.frame();
  }
};

TEST(TerrainEditorPanel, WithoutATerrainOnlyTheTerrainFreeActionsWork) {
  PanelRig rig;
  // These six need a terrain, or a history that does not exist yet; they must be drawn and
  // disabled, not left out.
  for (std::string_view label :
       {kInvertLabel, kUseBrushLabel, kUpdatePreviewLabel, kApplyToSetupLabel, kUndoLabel, kRedoLabel})
    EXPECT_EQ(rig.enabled(label), std::optional<bool>(false)) << label;
  for (std::string_view label :
       {kNewDrawingLabel, kSaveTerrainLabel, kRestoreTerrainLabel, kCancelEditsLabel})
    EXPECT_EQ(rig.enabled(label), std::optional<bool>(true)) << label;
  EXPECT_FALSE(rig.shows(kCompleteReadyText));
  EXPECT_FALSE(rig.shows(kNotSavedText));
  EXPECT_FALSE(rig.shows(kProgressText));
  // The status is compared with the editor's own text, so the test does not depend on its wording.
  EXPECT_TRUE(rig.shows(rig.editor().editor_status));
}

TEST(TerrainEditorPanel, TheThirdPrimaryButtonFollowsThePage) {
  PanelRig setup(shell::ShellPage::SetupEditor);
  // Presence is what counts here: the rig has no terrain, so Apply is drawn but disabled.
  EXPECT_TRUE(setup.enabled(kApplyToSetupLabel).has_value());
  EXPECT_FALSE(setup.enabled(kKeepForLibraryLabel).has_value());
  PanelRig library(shell::ShellPage::LibraryEditor);
  EXPECT_TRUE(library.enabled(kKeepForLibraryLabel).has_value());
  EXPECT_FALSE(library.enabled(kApplyToSetupLabel).has_value());
}

TEST(TerrainEditorPanel, ARunningOperationShowsProgressAndOffersCancelOnlyForAnUnsavedJob) {
  struct Case {
    std::optional<TerrainJobKind> kind;
    bool cancel;
  };
  // The first case is a busy slot without a terrain job: progress shows, but there is nothing to
  // cancel. The two saving kinds also show progress and withhold the cancel.
  const std::vector<Case> cases = {{std::nullopt, false},
                                   {TerrainJobKind::TerrainPreparation, true},
                                   {TerrainJobKind::TerrainImport, true},
                                   {TerrainJobKind::UserTerrainSave, false},
                                   {TerrainJobKind::NamedLibrary, false}};
  for (const Case& c : cases) {
    // A new rig per case, because the held job of the previous one would still fill its slot.
    PanelRig rig;
    rig.give_terrain();
    rig.busy(c.kind);
    EXPECT_TRUE(rig.shows(kProgressText));
    // The cancel button is left out when it does not apply, so its presence is compared, not its
    // enabled state.
    EXPECT_EQ(rig.enabled(kCancelOperationLabel).has_value(), c.cancel);
    for (std::string_view label :
         {kSaveTerrainLabel, kNewDrawingLabel, kCancelEditsLabel, kLoadSelectedLabel})
      EXPECT_EQ(rig.enabled(label), std::optional<bool>(false)) << label << " waits for the operation";
  }
}

TEST(TerrainEditorPanel, CancelDropsTheJobAndSaysSoInTheSameFrame) {
  PanelRig rig;
  rig.give_terrain();
  // Set by hand so that the check below can see the cancel clear it.
  rig.editor().family_load_in_progress = true;
  rig.busy(TerrainJobKind::TerrainPreparation);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kCancelOperationLabel));
  // No further frame is drawn between the click and these checks, so the cancel itself must have
  // changed the state.
  EXPECT_EQ(rig.editor().editor_status, terrain_frontend::kTerrainOperationCancelledText);
  EXPECT_TRUE(rig.editor().terrain_job.none());
  EXPECT_FALSE(rig.editor().document.outstanding_request.has_value());
  EXPECT_FALSE(rig.editor().family_load_in_progress);
  // Cancelling drops the request and the job but not the terrain that was there before.
  EXPECT_TRUE(rig.editor().document.current.has_value()) << "the previous terrain stays";
}

// A cancelled preparation's worker still answers; its result finds no job and changes nothing.
TEST(TerrainEditorPanel, AResultDeliveredAfterTheCancelChangesNothing) {
  PanelRig rig;
  auto store = std::make_shared<assets::AssetStore>();
  // The index gets two entries with nothing but their paths. That lets the preparation start; its
  // worker is held, so no file is read.
  for (const std::string path : {"Data/LEVEL/CHEESE/Level.dir", "Data/Water/Purple/Water.dir"}) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    // The key is the lower-case form of the path, while the entry keeps the path as written.
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).asset_store = store;
  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).data_folder =
      "/games/pelmora-data";
  rig.give_terrain();
  // The copy shares the landscape buffer with the document, which makes the pointer comparison
  // further down possible.
  const std::optional<terrain::SavedTerrain> before = rig.editor().document.current;
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kGenerateCompleteLabel));
  // Guards the next line, which reads the request's id; if nothing started, the editor's status
  // gives the reason.
  ASSERT_TRUE(rig.editor().terrain_job.preparation.has_value()) << rig.editor().editor_status;
  // The id has to be read before the cancel, which removes the job that holds it.
  const std::uint64_t tag = rig.editor().terrain_job.preparation->request_id;
  (void)rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kCancelOperationLabel));
  EXPECT_EQ(rig.editor().editor_status, terrain_frontend::kTerrainOperationCancelledText);

  terrain::TerrainBuildResult late;
  // The tag is that of the cancelled request, so the result is not turned away for a wrong number
  // but because no job is waiting for it.
  late.request_tag = tag;
  // Sixty-four bytes of 7 differ from the rig's sixteen bytes of 1, so a result that was accepted
  // would be noticed.
  late.encoded = std::make_shared<const std::vector<std::uint8_t>>(64, std::uint8_t{7});
  terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(*rig.desktop);
  terrain_editor_jobs::apply_terrain_preparation_result(view, &rig.harness.context(), late);
  (void)rig.harness.frame();
  EXPECT_EQ(rig.editor().editor_status, terrain_frontend::kTerrainOperationCancelledText);
  ASSERT_TRUE(rig.editor().document.current.has_value());
  // Comparing shared pointers asks for the very same buffer, not for equal bytes.
  EXPECT_EQ(rig.editor().document.current->landscape, before->landscape) << "the previous terrain stays";
  // A result that was applied and then replaced would still leave a trace in the history or the
  // appearance texture.
  EXPECT_TRUE(rig.editor().document.undo_history.empty());
  EXPECT_TRUE(rig.editor().terrain_job.none());
  EXPECT_FALSE(rig.editor().appearance_texture.has_value());
}

// A pointer stroke that has not ended yet is no undo step: Undo waits for the release.
TEST(TerrainEditorPanel, UndoWaitsForAStrokeToEnd) {
  PanelRig rig;
  rig.give_terrain();
  const ui::AccessNode* canvas = rig.harness.find_node(Role::Image, terrain_frontend::kCanvasLabel);
  ASSERT_NE(canvas, nullptr);
  ASSERT_TRUE(canvas->bounds.has_value());
  // The bounds are left, top, right and bottom. They are copied here, before the frames that
  // follow.
  const std::array<double, 4> b = *canvas->bounds;
  // The stroke starts 40 points right of and 30 below the canvas corner, and moves 60 to the right
  // while pressed.
  const ui::Vec2 start{static_cast<float>(b[0] + 40.0), static_cast<float>(b[1] + 30.0)};
  rig.harness.move_to(start);
  rig.harness.press();
  (void)rig.harness.frame();
  rig.harness.move_to({start.x + 60.0F, start.y});
  (void)rig.harness.frame();
  (void)rig.harness.frame();
  // A last brush point exists while the stroke is under way; without this check, a press that
  // missed the canvas would also leave Undo disabled.
  ASSERT_TRUE(rig.editor().last_brush_point.has_value()) << "the stroke goes on";
  EXPECT_EQ(rig.enabled(kUndoLabel), std::optional<bool>(false));
  EXPECT_EQ(rig.enabled(kRedoLabel), std::optional<bool>(false));
  rig.harness.release();
  (void)rig.harness.frame();
  (void)rig.harness.frame();
  // Press, movement and release together make one undo step, not one per frame or point.
  EXPECT_EQ(rig.editor().document.undo_history.size(), 1U);
  EXPECT_EQ(rig.enabled(kUndoLabel), std::optional<bool>(true));
}

// The appearance keeps the landscape's proportions: its full size on a wide page, half of it on a
// page 960 points wide.
TEST(TerrainEditorPanel, TheAppearanceFitsThePagesWidth) {
  struct Case {
    float page_width;
    double width;
    double height;
  };
  // At 2400 points the picture is not enlarged beyond 1920 x 696; at 960 the scale is 960 / 1920 =
  // 0.5, so the height becomes 696 x 0.5 = 348.
  for (const Case c : {Case{2400.0F, 1920.0, 696.0}, Case{960.0F, 960.0, 348.0}}) {
    PanelRig rig(shell::ShellPage::SetupEditor, c.page_width);
    rig.give_terrain();
    ui::ColorImage image;
    image.size = {1920, 696};
    image.source_size = {1920.0F, 696.0F};
    image.pixels.assign(std::size_t{1920} * 696, ui::Color32::rgba(90, 120, 60, 255));
    rig.editor().appearance_texture =
        ui::load_ui_texture(rig.harness.context(), "terrain-editor-appearance", std::move(image), {});
    rig.editor().appearance_flags = terrain_editor::kAppearanceComplete;
    // The appearance must share the current terrain's landscape buffer, otherwise the caption
    // would call it a previous one.
    rig.editor().appearance_terrain = rig.editor().document.current->landscape;
    (void)rig.harness.frame();
    EXPECT_TRUE(rig.shows("Complete terrain appearance"));
    const ui::AccessNode* shown = rig.harness.find_node(Role::Image, "Image");
    ASSERT_NE(shown, nullptr) << c.page_width;
    ASSERT_TRUE(shown->bounds.has_value());
    const std::array<double, 4> b = *shown->bounds;
    // Right minus left and bottom minus top, so the position on the page does not matter.
    EXPECT_NEAR(b[2] - b[0], c.width, 0.01) << c.page_width;
    EXPECT_NEAR(b[3] - b[1], c.height, 0.01) << c.page_width;
  }
}

// The panel as the page frame shows it: in a scroll area as high as a window of 1280 x 800, where
// the drawing lies below the fold. The canvas still takes the page's width in the drawing's
// proportions, at most as high as the window shows.
TEST(TerrainEditorPanel, BelowTheWindowsFoldTheCanvasKeepsThePagesWidth) {
  // Built without PanelRig, whose callback draws into a region of nearly unlimited height; here
  // the scroll area's height is what matters. The harness callback refers to these locals, so they
  // are declared before it.
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
  shell::testing::arrange_shell(*desktop).sub_page = 3;
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*desktop);
  editor.named_library.load_requested = true;
  editor.named_library.loaded = true;
  terrain::SavedTerrain terrain;
  terrain.request = editor.request_draft;
  terrain.drawing =
      std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, std::uint8_t{0});
  editor.document.current = terrain;
  constexpr float kWindowHeight = 800.0F;
  ui_testkit::UiHarness harness{[&](ui::Ui& ui) {
                                  ui::ScrollArea area;
                                  area.max_height = kWindowHeight;
                                  // Without shrinking, the area keeps the window's full size
                                  // instead of fitting itself to its content.
                                  area.auto_shrink_x = false;
                                  area.auto_shrink_y = false;
                                  (void)ui::scroll_area_show(ui, area, [&](ui::Ui& inner) {
                                    draw_terrain_editor_panel(*desktop, inner);
                                  });
                                },
                                ui::Vec2{1280.0F, kWindowHeight}};
  (void)harness.frame();
  (void)harness.frame();
  const ui::AccessNode* canvas = harness.find_node(Role::Image, terrain_frontend::kCanvasLabel);
  ASSERT_TRUE(canvas != nullptr && canvas->bounds.has_value());
  const std::array<double, 4> b = *canvas->bounds;
  // The top edge lies beyond 800, so the canvas is laid out while wholly out of sight, which is
  // the situation under test.
  EXPECT_GT(b[1], kWindowHeight) << "the drawing lies below the fold";
  EXPECT_GT(b[2] - b[0], 1000.0) << "the canvas takes the page's width";
  EXPECT_LE(b[3] - b[1], kWindowHeight);
  // Turns the height back into the width it should belong to: a canvas 435 high gives 435 x 1920 /
  // 696 = 1200. Half a point is allowed for rounding.
  EXPECT_NEAR((b[3] - b[1]) * 1920.0 / 696.0, b[2] - b[0], 0.5);
}

TEST(TerrainEditorPanel, TheNumberEntriesKeepTheirRanges) {
  struct Case {
    std::string_view label;
    double typed;
    std::uint32_t kept;
  };
  // Values outside the range are pulled to its nearest end, not rejected. A radius runs from 1 to
  // 80; the cursor ends one short of the 1920 x 696 drawing, so 2000 becomes 1919 and 700 becomes
  // 695.
  const std::vector<Case> cases = {{kBrushRadiusLabel, 0, 1},
                                   {kBrushRadiusLabel, 200, 80},
                                   {kCursorXLabel, 2000, 1919},
                                   {kCursorYLabel, 700, 695}};
  for (const Case& c : cases) {
    PanelRig rig;
    rig.set_number(c.label, c.typed);
    const terrain_editor::TerrainEditorState& e = rig.editor();
    // Picks the field that belongs to the label; anything that is neither the radius nor X is read
    // as Y.
    const std::uint32_t value = c.label == kBrushRadiusLabel ? e.brush_radius
                                : c.label == kCursorXLabel   ? e.drawing_cursor.x
                                                             : e.drawing_cursor.y;
    EXPECT_EQ(value, c.kept) << c.label << " " << c.typed;
  }
}

TEST(TerrainEditorPanel, ABrushAtTheCursorChangesTheStateLinesAndCanBeUndone) {
  PanelRig rig;
  rig.give_terrain();
  EXPECT_TRUE(rig.shows(kCompleteReadyText));
  EXPECT_TRUE(rig.shows(kNotSavedText));
  // This button paints at the stored drawing cursor, so no pointer stroke is needed.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kUseBrushLabel));
  (void)rig.harness.frame();
  EXPECT_TRUE(rig.shows(kDrawingChangedText));
  EXPECT_EQ(rig.enabled(kUndoLabel), std::optional<bool>(true));
  EXPECT_EQ(rig.enabled(kRedoLabel), std::optional<bool>(false));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kUndoLabel));
  (void)rig.harness.frame();
  // Undo brings back the complete terrain, not just the drawing, so the ready line returns and the
  // step moves over to Redo.
  EXPECT_TRUE(rig.shows(kCompleteReadyText));
  EXPECT_EQ(rig.enabled(kRedoLabel), std::optional<bool>(true));
  // With a stored request equal to the current terrain's, the panel has no unsaved difference to
  // report.
  rig.editor().stored_terrain = terrain::copy_terrain_request(*rig.editor().document.current);
  (void)rig.harness.frame();
  EXPECT_TRUE(rig.shows(kSavedUnchangedText));
}

TEST(TerrainEditorPanel, TheAppearanceCaptionTellsWhatThePreviewShows) {
  PanelRig rig;
  rig.give_terrain();
  terrain_editor::TerrainEditorState& e = rig.editor();
  // The kind, both roughness values and the code are packed into one value, and the caption has to
  // unpack the same 40, 60 and 1234567. It is computed from the state directly, so no frame is
  // needed between the changes.
  e.appearance_flags =
      terrain_editor::appearance_flags(terrain_editor::kAppearanceShapePreview, 40, 60, 1234567);
  EXPECT_EQ(appearance_caption(*rig.desktop),
            "Shape preview from code 1234567, roughness 40/60 (this preview does not select a complete "
            "landscape)");
  // The numbers stay the same, so the first word is the only part of the caption that may change.
  e.appearance_flags =
      terrain_editor::appearance_flags(terrain_editor::kAppearanceThumbnailPreview, 40, 60, 1234567);
  EXPECT_EQ(appearance_caption(*rig.desktop),
            "Thumbnail preview from code 1234567, roughness 40/60 (this preview does not select a complete "
            "landscape)");
  // Complete is not enough for the plain caption: the appearance must also point to the landscape
  // of the current terrain.
  e.appearance_flags = terrain_editor::kAppearanceComplete;
  e.appearance_terrain = e.document.current->landscape;
  EXPECT_EQ(appearance_caption(*rig.desktop), "Complete terrain appearance");
  // Equal bytes in another buffer are another terrain.
  e.appearance_terrain = std::make_shared<const std::vector<std::uint8_t>>(*e.document.current->landscape);
  EXPECT_EQ(appearance_caption(*rig.desktop), "Previous complete appearance (the current terrain differs)");
  e.appearance_terrain = e.document.current->landscape;
  // Even with the same buffer, a stale terrain counts as different from what the picture shows.
  e.document.current->stale = 1;
  EXPECT_EQ(appearance_caption(*rig.desktop), "Previous complete appearance (the current terrain differs)");
  e.appearance_flags = terrain_editor::kAppearanceImportedDrawing;
  // An imported drawing is matched by the document's revision instead of by a landscape buffer.
  e.appearance_revision = e.document.revision;
  EXPECT_EQ(appearance_caption(*rig.desktop),
            "Imported drawing preview (prepare complete terrain before Apply)");
  // A revision that differs by one already makes the picture a previous one.
  e.appearance_revision = e.document.revision + 1;
  EXPECT_EQ(appearance_caption(*rig.desktop),
            "Previous imported drawing preview (the drawing or controls changed)");
}

TEST(TerrainEditorPanel, NewEmptyDrawingReplacesTheTerrainOrReportsTheFields) {
  PanelRig rig;
  rig.give_terrain();
  // A type set before the click, to show that the new drawing takes it over.
  rig.editor().document.current->landscape_type = 2;
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kNewDrawingLabel));
  // A reference into the editor, so the lines below read the document as the click left it.
  const std::optional<terrain::SavedTerrain>& current = rig.editor().document.current;
  ASSERT_TRUE(current.has_value());
  // A null pointer and an empty buffer both mean that no complete terrain exists.
  EXPECT_TRUE(current->landscape == nullptr || current->landscape->empty())
      << "a drawing without a complete terrain yet";
  ASSERT_NE(current->drawing, nullptr);
  EXPECT_EQ(*current->drawing, std::vector<std::uint8_t>(terrain::kDrawingBytes, 0));
  EXPECT_EQ(current->landscape_type, std::optional<std::uint8_t>(2));
  // The replacement is a single step, so one Undo is enough to return to the earlier terrain.
  EXPECT_EQ(rig.editor().document.undo_history.size(), 1U);

  PanelRig refused;
  refused.give_terrain();
  refused.editor().shape_code_kind = terrain::TerrainCodeKind::ShapeCode;
  // Text that is no number makes the request unreadable, so the button must report it and leave
  // the document alone.
  refused.editor().shape_code_text = "not a number";
  const std::uint64_t revision = refused.editor().document.revision;
  ASSERT_TRUE(refused.harness.click_node(Role::Button, kNewDrawingLabel));
  // Checks that some message replaced the initial status, without fixing its wording.
  EXPECT_NE(refused.editor().editor_status, std::string(terrain_editor::kInitialEditorStatus));
  // An unchanged revision, an empty history and the landscape still in place show together that
  // nothing was replaced halfway.
  EXPECT_EQ(refused.editor().document.revision, revision);
  EXPECT_TRUE(refused.editor().document.undo_history.empty());
  EXPECT_NE(refused.editor().document.current->landscape, nullptr);
}

TEST(TerrainEditorPanel, AClickThatStartsAnOperationKeepsTheFocus) {
  PanelRig rig;
  // The import needs a folder and a file name to start; the file need not exist, because the
  // worker's body is held.
  rig.editor().import_root = "/home/user/terrains";
  rig.editor().import_file = "hill.lnd";
  // Tab gives a control the focus, so that there is one to remember.
  rig.harness.key(ui::Key::Tab);
  (void)rig.harness.frame();
  const std::optional<ui::WidgetId> before = rig.editor().saved_focus;
  // Save can be clicked without a terrain but starts nothing, so the remembered focus must not
  // move.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kSaveTerrainLabel));
  EXPECT_EQ(rig.editor().saved_focus, before) << "a click that starts nothing leaves it";
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kLoadSelectedLabel));
  // A filled slot proves that the import started, which is the condition for remembering the
  // focus.
  ASSERT_FALSE(rig.desktop->data().slot.empty()) << rig.editor().editor_status;
  EXPECT_EQ(rig.editor().saved_focus, ui::focused_widget(rig.harness.context()));
  EXPECT_TRUE(rig.editor().saved_focus.has_value());
}

// Flattens nested lists depth first, a list before its members, which keeps the order of the
// shapes. The pointers lead into the caller's shapes, so those must outlive the result.
void collect_shapes(const ui::Shape& shape, std::vector<const ui::Shape*>& out) {
  out.push_back(&shape);
  if (const auto* list = std::get_if<ui::ListShape>(&shape.value))
    for (const ui::Shape& inner : list->shapes) collect_shapes(inner, out);
}

// The section's black text would not read on the shell's dark page: it lies on the classic face,
// which holds the heading, the reload row, the name field and the three buttons.
TEST(TerrainEditorPanel, TheNamedTerrainsLieOnTheClassicFace) {
  PanelRig rig;
  // The shapes gathered below point into this output, so no other frame is drawn until the checks
  // are done.
  const ui::FrameOutput& output = rig.harness.frame();
  std::vector<const ui::Shape*> shapes;
  for (const ui::ClippedShape& clipped : output.shapes) collect_shapes(clipped.shape, shapes);
  // The loop does not stop at a match, so the last rectangle filled with the face colour is kept.
  const ui::RectShape* face = nullptr;
  for (const ui::Shape* shape : shapes)
    if (const auto* rect = std::get_if<ui::RectShape>(&shape->value);
        rect && rect->fill == frontend_controls::kFace)
      face = rect;
  ASSERT_NE(face, nullptr);
  for (std::string_view text :
       {terrain_frontend::kNamedLibraryHeading, terrain_frontend::kRefreshLibraryText,
        std::string_view("Save named terrain"), std::string_view("Delete named terrain")}) {
    const ui::TextShape* painted = nullptr;
    for (const ui::Shape* shape : shapes)
      if (const auto* t = std::get_if<ui::TextShape>(&shape->value); t && t->galley->job->text == text)
        painted = t;
    ASSERT_NE(painted, nullptr) << text;
    // The galley's rectangle is relative to the text's position, so the position is added before
    // comparing with the face. Two opposite corners inside a rectangle put the whole text inside
    // it.
    const ui::Rect& laid = painted->galley->rect;
    const ui::Vec2 top_left{painted->pos.x + laid.min.x, painted->pos.y + laid.min.y};
    const ui::Vec2 bottom_right{painted->pos.x + laid.max.x, painted->pos.y + laid.max.y};
    EXPECT_TRUE(face->rect.contains(top_left) && face->rect.contains(bottom_right)) << text;
    // Dark text on the light face.
    const ui::Color32 colour =
        painted->override_color.value_or(painted->galley->job->sections.front().format.color);
    // The three channels must add up to less than 384, an average below middle grey: black gives
    // 0, white 765. An override colour takes precedence over the colour of the text's first
    // section.
    EXPECT_LT(static_cast<int>(colour.r()) + colour.g() + colour.b(), 3 * 128) << text;
  }
}

}  // namespace
}  // namespace zk::terrain_editor_panel
