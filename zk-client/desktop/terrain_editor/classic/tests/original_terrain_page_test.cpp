// The original-style terrain page: its size by tab and template, the page check, the tab row's
// clicks and keys, the commit button's label and state, the inert page under a dialog, the files
// window's dismissal, the places on Edit drawing, and the terrain operation's cancel rule.

#include "zk/terrain_frontend/original_terrain_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell_arrangement.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_frontend {
namespace {

using terrain_editor::TerrainJobKind;
using ui::Role;

// Not meant to be copied or moved: `resources` holds pointers to the string, template and bitmap
// members beside it, and the drawing, sound and thread callbacks capture `this`. `harness` stands
// last, so it is destroyed before the state that its drawing callback uses.
struct Rig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  dialog_geometry::FrontendBitmaps bitmaps;
  frontend_menu::DialogTemplates templates;
  frontend_menu::FrontendStringTables strings;
  TerrainPageResources resources{&strings, &templates, &bitmaps};
  // Worker bodies handed to `start_thread`. They are stored and not called, so an operation
  // started through the slot stays running for the rest of the test.
  std::vector<std::function<void()>> held;
  // What the latest call of `original_terrain_page` returned: whether the page was drawn in that
  // frame.
  std::optional<bool> drew;
  std::vector<std::uint8_t> cues;
  ui_testkit::UiHarness harness;

  // The callback reads the state afresh at every drawing, so a test changes the desktop or the
  // resources between frames and sees the effect in the next one. The default 800 x 700 screen is
  // the one the placement test's page origins are worked out for.
  explicit Rig(ui::Vec2 screen = {800.0F, 700.0F})
      : harness([this](ui::Ui& ui) { drew = original_terrain_page(*desktop, ui, resources); }, screen) {
    ui::ColorImage image;
    image.size = {640, 480};
    image.source_size = {640.0F, 480.0F};
    image.pixels.assign(640U * 480U, ui::Color32::rgba(30, 60, 90, 255));
    resources.frontend_sound = [this](std::uint8_t cue) { cues.push_back(cue); };
    // The page's backdrop; without this entry the page is not drawn. The upload needs the
    // harness's UI context, so it happens in the constructor body and not in a member initialiser.
    bitmaps.insert_or_assign(227, ui::load_ui_texture(harness.context(), "bitmap 227", std::move(image), {}));
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
    // Reports a successful start but only keeps the body. The slot therefore counts as busy
    // without a real thread, and the tests that need a running operation don't depend on timing.
    desktop->data_job_slot().start_thread =
        [this](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  // A data operation that runs until the test ends.
  void start_data_operation() {
    // The job's function would return an empty message at once, but its body ends up in `held`, so
    // no result arrives and the slot stays occupied.
    ASSERT_TRUE(data_source::data_inspection_job_start(
                    desktop->data_job_slot(),
                    [](const data_source::DataJobContext&) { return data_source::DataJobMessage{}; })
                    .has_value());
  }
  const ui::AccessNode* node(Role role, std::string_view name) const { return harness.find_node(role, name); }
  // Finds the widget in the tree of the last frame, so a frame must have drawn it first. The
  // action is handled in the one frame run here; something that it opens may need a further frame
  // to appear. A failed ASSERT leaves only this helper, and the test itself goes on.
  void act(Role role, std::string_view name, std::uint8_t action = ui::kActionClick) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name;
    harness.push(ui::InputEvent::accessibility_action(*id, action));
    harness.frame();
  }
  // The node's top-left corner relative to the page origin.
  ui::Vec2 place(Role role, std::string_view name, ui::Vec2 origin) const {
    const ui::AccessNode* found = node(role, name);
    EXPECT_NE(found, nullptr) << name;
    // (-1, -1) matches none of the expected places, so a node without bounds makes the caller's
    // comparison fail instead of dereferencing an empty optional.
    if (found == nullptr || !found->bounds) return {-1.0F, -1.0F};
    return {static_cast<float>((*found->bounds)[0]) - origin.x,
            static_cast<float>((*found->bounds)[1]) - origin.y};
  }
};

// The size is in dialog units, which the page converts to points: 4 units across are 6 points and
// 8 units down are 13.
frontend_menu::DialogTemplate sized_template(std::uint16_t cx, std::uint16_t cy) {
  frontend_menu::DialogTemplate dialog;
  dialog.rect = {0, 0, cx, cy};
  return dialog;
}

// A template can enlarge the page but not shrink it below the tab's own size: 300 x 100 units
// still gives 636 x 431. The base differs by tab: 423 units would widen Preview, which grows from
// 405, but leaves Select landscape at 636.
TEST(OriginalTerrainPage, ThePageSizeFollowsTheTabAndGrowsWithALargerTemplateOnly) {
  struct Case {
    TerrainPageTab tab;
    std::optional<frontend_menu::DialogTemplate> dialog;
    ui::Vec2 size;
  };
  const Case cases[] = {
      {TerrainPageTab::Preview, std::nullopt, {636.0F, 431.0F}},
      {TerrainPageTab::SelectLandscape, std::nullopt, {636.0F, 431.0F}},
      {TerrainPageTab::EditDrawing, std::nullopt, {636.0F, 550.0F}},
      // 20 units wider is 30 points, 16 units higher 26 points.
      {TerrainPageTab::Preview, sized_template(425, 231), {666.0F, 457.0F}},
      {TerrainPageTab::Preview, sized_template(300, 100), {636.0F, 431.0F}},
      {TerrainPageTab::EditDrawing, sized_template(405, 245), {636.0F, 563.0F}},
      {TerrainPageTab::SelectLandscape, sized_template(423, 202), {636.0F, 431.0F}},
  };
  for (const Case& c : cases) {
    // A null template stands for a tab whose dialog is not among the resources; the page then has
    // its built-in size.
    const ui::Vec2 size = terrain_page_size(c.tab, c.dialog ? &*c.dialog : nullptr);
    EXPECT_FLOAT_EQ(size.x, c.size.x) << static_cast<int>(c.tab);
    EXPECT_FLOAT_EQ(size.y, c.size.y) << static_cast<int>(c.tab);
  }
}

TEST(OriginalTerrainPage, ThePageIsDrawnOnlyOnTheTerrainSubPageWithItsBackdrop) {
  Rig rig;
  rig.harness.frame();
  EXPECT_EQ(rig.drew, true);
  EXPECT_NE(rig.node(Role::Button, "Terrain files and tools"), nullptr);
  shell::testing::arrange_shell(*rig.desktop).sub_page = 1;
  rig.harness.frame();
  EXPECT_EQ(rig.drew, false);
  EXPECT_EQ(rig.node(Role::Button, "Terrain files and tools"), nullptr);
  // Back on the sub-page that draws, so that the cleared bitmaps are the only reason left for the
  // page not to appear.
  shell::testing::arrange_shell(*rig.desktop).sub_page = 3;
  rig.bitmaps.clear();
  rig.harness.frame();
  EXPECT_EQ(rig.drew, false);
}

// The row runs Select landscape, Preview, Edit drawing. The first two cases press an arrow
// outwards at either end and must stay where they are instead of wrapping round; Home and End jump
// from the middle to the ends.
TEST(OriginalTerrainPage, TheTabRowFollowsClicksAndTheKeysWithoutPassingTheEnds) {
  struct Case {
    std::string_view focused;
    ui::Key key;
    TerrainPageTab before;
    TerrainPageTab after;
  };
  const Case cases[] = {
      {"Select landscape", ui::Key::ArrowLeft, TerrainPageTab::SelectLandscape,
       TerrainPageTab::SelectLandscape},
      {"Edit drawing", ui::Key::ArrowRight, TerrainPageTab::EditDrawing, TerrainPageTab::EditDrawing},
      {"Preview", ui::Key::Home, TerrainPageTab::Preview, TerrainPageTab::SelectLandscape},
      {"Preview", ui::Key::End, TerrainPageTab::Preview, TerrainPageTab::EditDrawing},
      {"Preview", ui::Key::ArrowRight, TerrainPageTab::Preview, TerrainPageTab::EditDrawing},
      {"Edit drawing", ui::Key::ArrowLeft, TerrainPageTab::EditDrawing, TerrainPageTab::Preview},
  };
  for (const Case& c : cases) {
    Rig rig;
    // The selected tab is held in two flags and not in one value: `select_tab_open` for Select
    // landscape, `drawing_tab_chosen` for Edit drawing, and neither for Preview.
    rig.editor().select_tab_open = c.before == TerrainPageTab::SelectLandscape;
    rig.editor().drawing_tab_chosen = c.before == TerrainPageTab::EditDrawing;
    rig.harness.frame();
    // Focus alone must not choose a tab, which the assertion below checks. It is needed because
    // the row's keys go to the focused tab.
    rig.act(Role::Tab, c.focused, ui::kActionFocus);
    ASSERT_EQ(selected_terrain_tab(*rig.desktop), c.before) << c.focused;
    rig.harness.key(c.key);
    rig.harness.frame();
    EXPECT_EQ(selected_terrain_tab(*rig.desktop), c.after) << c.focused << " " << static_cast<int>(c.key);
  }
}

// Select landscape lies over the other two tabs: opening it leaves `drawing_tab_chosen` as it was,
// so both flags can be true at once, and `select_tab_open` then decides. Choosing Preview clears
// both.
TEST(OriginalTerrainPage, SelectLandscapeKeepsTheDrawingChoiceAndAClickAsksForTheFamilyAgain) {
  Rig rig;
  rig.editor().drawing_tab_chosen = true;
  rig.harness.frame();
  rig.act(Role::Tab, "Select landscape");
  EXPECT_TRUE(rig.editor().select_tab_open);
  EXPECT_TRUE(rig.editor().drawing_tab_chosen) << "Back and Files keep the labels of the tab left";
  // Set by hand as if the family had already been asked for. The click on the tab that is already
  // selected must clear it, so that the request can be made again.
  rig.editor().family_load_requested = true;
  rig.act(Role::Tab, "Select landscape");
  EXPECT_FALSE(rig.editor().family_load_requested) << "a click on the selected tab asks again";
  rig.act(Role::Tab, "Preview");
  EXPECT_FALSE(rig.editor().select_tab_open);
  EXPECT_FALSE(rig.editor().drawing_tab_chosen);
}

// The button needs both a current terrain and a free data job slot. The case runs through three
// states in order: no terrain, a terrain with an idle worker, and the same terrain with a running
// operation.
TEST(OriginalTerrainPage, TheCommitButtonNamesItsPageAndWaitsForATerrainAndAnIdleWorker) {
  struct Case {
    shell::ShellPage page;
    std::string_view label;
  };
  for (const Case& c : {Case{shell::ShellPage::SetupEditor, "Use landscape"},
                        Case{shell::ShellPage::LibraryEditor, "Keep landscape"}}) {
    Rig rig;
    shell::testing::arrange_shell(*rig.desktop).page = c.page;
    rig.harness.frame();
    const ui::AccessNode* commit = rig.node(Role::Button, c.label);
    ASSERT_NE(commit, nullptr) << c.label;
    EXPECT_TRUE(commit->disabled) << "no current terrain yet";
    terrain::SavedTerrain terrain;
    terrain.request = terrain_editor::initial_request_draft();
    // Eight bytes are enough here: the button becomes enabled for a current terrain with such a
    // landscape, whatever the size of a real one.
    terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(8, std::uint8_t{1});
    rig.editor().document.current = terrain;
    rig.harness.frame();
    // Looked up again after the frame, because `commit` points into the tree of an earlier frame.
    EXPECT_FALSE(rig.node(Role::Button, c.label)->disabled) << c.label;
    rig.start_data_operation();
    rig.harness.frame();
    EXPECT_TRUE(rig.node(Role::Button, c.label)->disabled) << "a data operation runs";
  }
}

TEST(OriginalTerrainPage, WithTheCodeDialogOpenThePageIsDrawnButInert) {
  Rig rig;
  rig.editor().code_dialog = terrain_editor::LandscapeCodeDialog{};
  rig.harness.frame();
  ASSERT_NE(rig.node(Role::Button, "Terrain files and tools"), nullptr);
  EXPECT_TRUE(rig.node(Role::Button, "Terrain files and tools")->disabled);
  // The inert page still publishes its tabs, so the action can be sent to one. What is checked is
  // that it has no effect, not that the tab is gone.
  rig.act(Role::Tab, "Edit drawing");
  EXPECT_FALSE(rig.editor().drawing_tab_chosen);
  EXPECT_NE(rig.node(Role::Button, "OK"), nullptr) << "the code dialog is drawn over the page";
}

TEST(OriginalTerrainPage, TheFilesWindowOpensAndEscapeClosesItGivingTheFocusBack) {
  Rig rig;
  rig.harness.frame();
  rig.act(Role::Button, "Terrain files and tools");
  EXPECT_TRUE(rig.editor().files_panel_open);
  // The click only sets the flag during its own frame. This further frame draws the window and
  // makes the page under it inert.
  rig.harness.frame();
  ASSERT_NE(rig.node(Role::Button, "Return to landscape"), nullptr);
  EXPECT_TRUE(rig.node(Role::Button, "Terrain files and tools")->disabled)
      << "the page is inert under the window";
  rig.harness.key(ui::Key::Escape);
  rig.harness.frame();
  EXPECT_FALSE(rig.editor().files_panel_open);
  // Closing the window leaves a request to focus the button, because the page was inert while the
  // window was open. A following frame carries it out and clears it, so that the focus isn't
  // pulled back again later.
  EXPECT_TRUE(rig.editor().focus_files_button);
  rig.harness.frames(2);
  EXPECT_FALSE(rig.editor().focus_files_button) << "a one-shot";
  EXPECT_EQ(rig.harness.find_node_id(Role::Button, "Terrain files and tools"), rig.harness.tree().focus);
}

// Escape's order over these dialogs is the terrain editor panel's (its own tests).
TEST(OriginalTerrainPage, TheNamedDialogsMakeThePageInert) {
  Rig rig;
  frontend_menu::DialogTemplate no_cancel;
  no_cancel.rect = {0, 0, 186, 55};
  rig.templates.insert_or_assign(139, no_cancel);
  // A typed name that is present, even before anything is confirmed, is what keeps the naming
  // dialog open. Drawing it must neither drop the name nor play a cue.
  rig.editor().named_library.typed_name = "Island 2";
  rig.harness.frame();
  EXPECT_TRUE(rig.node(Role::Button, "Terrain files and tools")->disabled);
  EXPECT_TRUE(rig.editor().named_library.typed_name.has_value());
  EXPECT_TRUE(rig.cues.empty());
}

TEST(OriginalTerrainPage, EditDrawingMovesTheCancelButtonAndTheStatusLineDown) {
  struct Case {
    bool drawing;
    ui::Vec2 origin;
    float cancel_y;
    float status_y;
  };
  // An 800 x 700 window centres the page: (800 - 636) / 2 and (700 - 431) / 2 or (700 - 550) / 2.
  for (const Case& c :
       {Case{false, {82.0F, 134.0F}, 366.0F, 389.0F}, Case{true, {82.0F, 75.0F}, 410.0F, 513.0F}}) {
    Rig rig;
    rig.editor().drawing_tab_chosen = c.drawing;
    // The cancel button needs a terrain job kind as well as a running data operation; either one
    // alone does not bring it up.
    rig.editor().terrain_job.kind = TerrainJobKind::TerrainPreparation;
    rig.start_data_operation();
    rig.harness.frame();
    rig.editor().editor_status = "Preparing terrain.";
    rig.harness.frame();
    const ui::Vec2 cancel = rig.place(Role::Button, "Cancel terrain operation", c.origin);
    EXPECT_FLOAT_EQ(cancel.x, 15.0F);
    EXPECT_FLOAT_EQ(cancel.y, c.cancel_y) << c.drawing;
    const ui::Vec2 files = rig.place(Role::Button, "Terrain files and tools", c.origin);
    if (c.drawing) {
      // Template 145's default place of control 1058 (86, 71) in units, from the dialog origin (3, 25).
      EXPECT_FLOAT_EQ(files.x, 3.0F + 129.0F);
      EXPECT_FLOAT_EQ(files.y, 25.0F + 115.0F);
    } else {
      EXPECT_FLOAT_EQ(files.x, 372.0F);
      EXPECT_FLOAT_EQ(files.y, 5.0F);
    }
    const ui::AccessNode* status = nullptr;
    // The status text may be published as a node's label or as its value, so both are compared.
    for (const auto& [id, entry] : rig.harness.tree().nodes) {
      if (entry.label == "Preparing terrain." || entry.value == "Preparing terrain.") status = &entry;
    }
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(status->bounds.has_value());
    // Only a range is required, as the text may sit anywhere within its line: on Preview its top
    // must lie from 389 up to, but not including, 422 points below the page's top.
    EXPECT_GE(static_cast<float>((*status->bounds)[1]) - c.origin.y, c.status_y) << c.drawing;
    EXPECT_LT(static_cast<float>((*status->bounds)[1]) - c.origin.y, c.status_y + 33.0F) << c.drawing;
  }
}

// An operation can be cancelled when the slot is running, a terrain job is set and that job
// doesn't write. A job kind left over with no running operation doesn't count, and neither does a
// running operation that belongs to no terrain job.
TEST(OriginalTerrainPage, OnlyAJobThatIsNotASaveCanBeCancelled) {
  struct Case {
    std::optional<TerrainJobKind> kind;
    // For the family file and the named library: the job writes rather than reads.
    bool family_save;
    bool running;
    bool cancellable;
  };
  const Case cases[] = {
      {TerrainJobKind::TerrainPreparation, false, true, true},
      {TerrainJobKind::VariationSelection, false, true, true},
      {TerrainJobKind::UserTerrainLoad, false, true, true},
      {TerrainJobKind::TerrainImport, false, true, true},
      {TerrainJobKind::UserTerrainSave, false, true, false},
      {TerrainJobKind::NamedLibrary, true, true, false},
      {TerrainJobKind::NamedLibrary, false, true, true},
      {TerrainJobKind::FamilyFile, true, true, false},
      {TerrainJobKind::FamilyFile, false, true, true},
      {TerrainJobKind::TerrainPreparation, false, false, false},
      {std::nullopt, false, true, false},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.editor().terrain_job.kind = c.kind;
    // These two kinds both read and write, so the kind alone can't decide; the direction is taken
    // from the job's own record, which has to be filled in to match.
    if (c.kind == TerrainJobKind::FamilyFile)
      rig.editor().terrain_job.family_file = terrain_editor::FamilyFileJob{c.family_save, {}, {}};
    if (c.kind == TerrainJobKind::NamedLibrary)
      rig.editor().terrain_job.named_library = terrain_editor::NamedLibraryJob{.save = c.family_save};
    if (c.running) rig.start_data_operation();
    // No frame is drawn here: the rule is read straight from the state.
    EXPECT_EQ(terrain_operation_cancellable(*rig.desktop), c.cancellable)
        << (c.kind ? static_cast<int>(*c.kind) : 255) << " save " << c.family_save << " running "
        << c.running;
  }
}

// Cancelling takes effect at once in the editor's state and doesn't wait for the worker, whose
// body is never run here. The preparation's bookkeeping goes, while the user's terrain, undo
// history and typed code stay.
TEST(OriginalTerrainPage, CancellingDropsTheJobAndTheWaitingRequestButKeepsTheTerrain) {
  Rig rig;
  terrain_editor::TerrainEditorState& editor = rig.editor();
  terrain::SavedTerrain terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.request.shape_seed = 77;
  editor.document.current = terrain;
  editor.document.undo_history.push_back(terrain);
  // The waiting request and the code kept for it carry the same ticket, 4 and 2. Both have to go,
  // or a code would remain for a request that no longer exists.
  editor.document.outstanding_request = terrain_document::TerrainRequestTicket{4, 2};
  editor.document.code_for_request = terrain_document::RequestCode{{4, 2}, {}};
  editor.family_load_in_progress = true;
  editor.terrain_job.kind = TerrainJobKind::TerrainPreparation;
  editor.shape_code_text = "123";
  rig.start_data_operation();
  rig.harness.frame();
  rig.act(Role::Button, "Cancel terrain operation");
  // The slot is only asked to stop; the checks that follow show the editor already free of the
  // job.
  EXPECT_TRUE(rig.desktop->data().slot.cancel_requested);
  EXPECT_TRUE(editor.terrain_job.none());
  EXPECT_FALSE(editor.document.outstanding_request.has_value());
  EXPECT_FALSE(editor.document.code_for_request.has_value());
  EXPECT_FALSE(editor.family_load_in_progress);
  EXPECT_EQ(editor.editor_status, kTerrainOperationCancelledText);
  ASSERT_TRUE(editor.document.current.has_value());
  // The seed 77 marks the terrain, so this shows that it is the same one and not a fresh draft.
  EXPECT_EQ(editor.document.current->request.shape_seed, 77U);
  EXPECT_EQ(editor.document.undo_history.size(), 1U);
  EXPECT_EQ(editor.shape_code_text, "123");
}

}  // namespace
}  // namespace zk::terrain_frontend
