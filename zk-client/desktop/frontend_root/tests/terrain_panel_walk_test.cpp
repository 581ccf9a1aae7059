// The terrain editor panel reached from the title, end to end, headless through the UI test kit
// over the program's desktop with the root frame installed as the program installs it, where the
// original-style terrain page does not draw (its backdrop is not imported): the user takes the
// classic menus, opens the local setup from Play and its "Terrain editor" tab, types a canonical
// code, previews its shape, generates the complete terrain, paints a stroke on the drawing and
// undoes it, and applies the terrain to the Setup, which says that its other choices were kept.
// Then, with the modern menus back, the Workshop's terrain tool paints a stroke on its live canvas
// into the same editor block.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "classic_setup_walk.h"
#include "desktop_walk.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/setup_adoption.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop/workshop_cards.h"
#include "zk/workshop_terrain_page/terrain_page.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

struct TerrainPanelWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness;
  std::optional<shell::testing::DesktopWalk> steps;

  // By default tall enough for the whole panel, so that the drawing lies inside the window.
  explicit TerrainPanelWalk(ui::Vec2 window = ui::Vec2{1280.0F, 2600.0F}) : harness(nullptr, window) {
    game.add_required_files();
    game.add_match_data(testkit::match_data_fixture());
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    install_frontend_root(*desktop);
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    until_jobs_done();
  }
  TerrainPanelWalk(const TerrainPanelWalk&) = delete;
  TerrainPanelWalk& operator=(const TerrainPanelWalk&) = delete;
  ~TerrainPanelWalk() {
    harness.set_app(nullptr);
    steps.reset();
    desktop.reset();
  }

  void until_jobs_done() { ASSERT_TRUE(steps->until_jobs_done()) << "the data job did not answer"; }
  void click(Role role, std::string_view name) {
    ASSERT_TRUE(steps->click(role, name)) << name << steps->buttons();
  }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  [[nodiscard]] const ui::AccessNode* node(Role role, std::string_view name) const {
    return harness.find_node(role, name);
  }
  void act(Role role, std::string_view name) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name << steps->buttons();
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
    steps->frames(2);
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  // Until the data operation and the editor's terrain job are over, bounded in time.
  void until_terrain_settled() {
    const auto deadline = std::chrono::steady_clock::now() + shell::testing::kJobBound;
    while (!desktop->data().slot.empty() || !editor().terrain_job.none()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << editor().editor_status;
      steps->frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    steps->frames(2);
  }

  // From the classic pages to the modern Workshop's terrain tool: out of the terrain editor and the
  // Setup to the classic Home, its Settings page's "Modern menus", then the hub's Workshop card and
  // its first tool.
  void open_workshop_terrain_tool() {
    for (int i = 0; i < 6 && desktop->page() != shell::ShellPage::Home; ++i) {
      const std::string_view leave = node(Role::Button, "Cancel terrain edits") != nullptr
                                         ? "Cancel terrain edits"
                                     : node(Role::Button, "Back") != nullptr ? "Back"
                                                                             : "Cancel";
      click(Role::Button, leave);
      until_terrain_settled();
    }
    ASSERT_EQ(desktop->page(), shell::ShellPage::Home) << steps->buttons();
    click(Role::Button, "Settings");
    ASSERT_EQ(desktop->page(), shell::ShellPage::Settings);
    click(Role::CheckBox, "Modern menus");
    ASSERT_TRUE(desktop->menu().modern);
    harness.frames(3);
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) steps->key(Key::Escape);
    ASSERT_EQ(top(), MenuScreen::Home);
    ASSERT_TRUE(steps->click(ui::widget_id_from_key_pair("menu-hub-card", "Workshop")));
    harness.frames(30);
    ASSERT_EQ(top(), MenuScreen::Workshop);
    ASSERT_TRUE(steps->click(workshop::workshop_tool_id(0)));
    ASSERT_EQ(desktop->page(), shell::ShellPage::LibraryEditor);
    ASSERT_EQ(desktop->shell().sub_page, 3);
    until_terrain_settled();
  }

  void open_terrain_panel() {
    ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*steps, *desktop));
    click(Role::Button, "Terrain editor");
    ASSERT_EQ(desktop->page(), shell::ShellPage::SetupEditor);
    ASSERT_EQ(desktop->shell().sub_page, 3);
    until_terrain_settled();
  }
};

TEST(TerrainPanelWalk, ACanonicalCodeIsPreviewedGeneratedPaintedUndoneAndAppliedToTheSetup) {
  TerrainPanelWalk w;
  w.open_terrain_panel();
  if (::testing::Test::HasFatalFailure()) return;
  terrain_editor::TerrainEditorState& editor = w.editor();
  ASSERT_NE(w.node(Role::Label, "Browse and import"), nullptr) << w.steps->buttons();
  ASSERT_NE(w.node(Role::Button, "Apply terrain to setup"), nullptr) << w.steps->buttons();

  // The fixture's theme and water, and a canonical code typed as original text.
  editor.request_draft.theme = "Data/Level/Fixture";
  editor.request_draft.water = "Data/Water/Blue";
  terrain::TerrainRequest shape = editor.request_draft;
  shape.shape_seed = 0x2468ACE0U;
  shape.roughness_short = 40;
  shape.roughness_long = 60;
  const std::string code = terrain::format_terrain_code(shape);
  w.act(Role::ComboBox, "Decimal seed");
  w.act(Role::ListBoxOption, "Original text");
  w.harness.push(ui::InputEvent::set_value_text(ui::widget_id_from_key("terrain-shape-code"), code));
  w.steps->frames(2);
  ASSERT_EQ(editor.shape_code_text, code);

  // The shape's preview, then the complete terrain.
  w.act(Role::Button, "Preview shape");
  w.until_terrain_settled();
  EXPECT_EQ(editor.appearance_flags & 0xFFU, terrain_editor::kAppearanceShapePreview)
      << editor.editor_status << " | " << w.desktop->data().status_line() << " | "
      << editor.appearance_texture.has_value();
  w.act(Role::Button, "Generate complete terrain from code");
  w.until_terrain_settled();
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  ASSERT_NE(editor.document.current->landscape, nullptr) << editor.editor_status;
  EXPECT_EQ(editor.document.current->request.roughness_short, 40);
  EXPECT_EQ(editor.document.current->request.roughness_long, 60);
  ASSERT_NE(w.node(Role::Label, "Complete terrain ready for Setup."), nullptr) << w.steps->buttons();

  // A stroke across the drawing, then Undo.
  const ui::AccessNode* canvas = w.node(Role::Image, terrain_frontend::kCanvasLabel);
  ASSERT_TRUE(canvas != nullptr && canvas->bounds) << w.steps->buttons();
  const std::array<double, 4> box = *canvas->bounds;
  const terrain::SharedBytes before = editor.document.current->drawing;
  const float y = static_cast<float>(box[1] + (box[3] - box[1]) * 0.3);
  w.harness.move_to({static_cast<float>(box[0] + 20.0), y});
  w.harness.press();
  w.steps->frames(1);
  for (int step = 1; step <= 6; ++step) {
    w.harness.move_to({static_cast<float>(box[0] + 20.0 + 30.0 * step), y});
    w.steps->frames(1);
  }
  w.harness.release();
  w.steps->frames(2);
  ASSERT_EQ(editor.document.undo_history.size(), 1U) << editor.editor_status;
  EXPECT_NE(*editor.document.current->drawing, *before);
  EXPECT_NE(w.node(Role::Label, "Drawing changed. Update preview, Apply or Save to texture these edits."),
            nullptr);
  w.act(Role::Button, "Undo terrain change");
  EXPECT_EQ(*editor.document.current->drawing, *before) << "undone";

  // Apply: the prepared terrain becomes the Setup's and the Setup keeps its other choices.
  w.act(Role::Button, "Apply terrain to setup");
  const auto deadline = std::chrono::steady_clock::now() + shell::testing::kJobBound;
  while (!w.desktop->data().slot.empty() || !editor.terrain_job.none() ||
         w.desktop->data().user_terrain().landscape == nullptr) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << editor.editor_status << " | " << w.desktop->data().status_line();
    w.steps->frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(w.desktop->data().status_line(), terrain_editor_jobs::kTerrainAppliedText);
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, editor.document.current->landscape);

  // The Workshop's terrain tool shows the same block's terrain, and a pointer stroke on its live
  // canvas paints into that block's drawing as one more undo step.
  const terrain::SharedBytes applied = editor.document.current->drawing;
  const std::size_t undo_before = editor.document.undo_history.size();
  w.open_workshop_terrain_tool();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(&w.desktop->terrain_editor(), &editor);
  ASSERT_TRUE(editor.document.current.has_value());
  EXPECT_EQ(editor.document.current->drawing, applied) << "the panel's terrain, not another";
  // The canvas is centred between the tool's top row and its bottom row, across the page: a row
  // through that middle, from a fifth to four fifths of the width, lies on it.
  const ui::WidgetId page = ui::widget_id_from_key(workshop_terrain_page::kTerrainPageKey);
  const ui::AccessNode* load = w.harness.node(ui::widget_id_with_key(page, "load"));
  const ui::AccessNode* use = w.harness.node(ui::widget_id_with_key(page, "use"));
  ASSERT_TRUE(load != nullptr && load->bounds && use != nullptr && use->bounds) << w.steps->buttons();
  const float row = static_cast<float>(((*load->bounds)[3] + (*use->bounds)[1]) / 2.0);
  const float right = static_cast<float>((*use->bounds)[2]);
  w.harness.move_to({right * 0.2F, row});
  w.steps->frames(1);
  w.harness.press();
  w.steps->frames(1);
  for (int step = 1; step <= 6; ++step) {
    w.harness.move_to({right * (0.2F + 0.1F * static_cast<float>(step)), row});
    w.steps->frames(1);
  }
  w.harness.release();
  w.steps->frames(2);
  EXPECT_EQ(editor.document.undo_history.size(), undo_before + 1) << editor.editor_status;
  EXPECT_NE(*editor.document.current->drawing, *applied) << "the stroke is in the block's drawing";
  EXPECT_EQ(editor.document.undo_history.back().drawing, applied);
}

// A decimal shape code typed into the panel is generated through its own kind's start: the terrain
// carries the decimal code, its lowest bit the open or cavern type (a cavern with its roof as the
// top border); a code that is not a number is refused with the decimal code's sentence and nothing
// starts.
TEST(TerrainPanelWalk, ADecimalShapeCodeIsGeneratedAsADecimalCodeAndOneThatIsNoNumberIsRefused) {
  TerrainPanelWalk w;
  w.open_terrain_panel();
  if (::testing::Test::HasFatalFailure()) return;
  terrain_editor::TerrainEditorState& editor = w.editor();
  editor.request_draft.theme = "Data/Level/Fixture";
  editor.request_draft.water = "Data/Water/Blue";
  ASSERT_EQ(editor.shape_code_kind, terrain::TerrainCodeKind::ShapeCode);
  const ui::WidgetId field = ui::widget_id_from_key("terrain-shape-code");

  w.harness.push(ui::InputEvent::set_value_text(field, "12AB"));
  w.steps->frames(2);
  w.act(Role::Button, "Generate complete terrain from code");
  w.steps->frames(1);
  EXPECT_EQ(editor.editor_status,
            "Enter a decimal shape code (signed 32-bit or 0\u20134294967295). Other code formats are "
            "unsupported.");
  EXPECT_TRUE(editor.terrain_job.none());
  EXPECT_TRUE(w.desktop->data().slot.empty());
  EXPECT_FALSE(editor.document.outstanding_request.has_value());

  w.harness.push(ui::InputEvent::set_value_text(field, "24680"));
  w.steps->frames(2);
  ASSERT_EQ(editor.shape_code_text, "24680");
  w.act(Role::Button, "Generate complete terrain from code");
  w.until_terrain_settled();
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  ASSERT_NE(editor.document.current->landscape, nullptr) << editor.editor_status;
  ASSERT_TRUE(editor.document.current->source_code.has_value());
  EXPECT_EQ(editor.document.current->source_code->kind, terrain::TerrainCodeKind::ShapeCode);
  EXPECT_EQ(editor.document.current->source_code->provenance, "24680");
  EXPECT_EQ(editor.document.current->request.cavern, 0U);
  EXPECT_EQ(editor.document.current->request.shape_seed, 24680U);
  EXPECT_EQ(editor.document.current->request.top_border, 0U);
  EXPECT_EQ(editor.shape_code_text, "24680");

  // An odd code is a cavern: the generated landscape has a roof, and the terrain's border says so.
  const terrain::SharedBytes open_landscape = editor.document.current->landscape;
  w.harness.push(ui::InputEvent::set_value_text(field, "24681"));
  w.steps->frames(2);
  ASSERT_EQ(editor.shape_code_text, "24681");
  w.act(Role::Button, "Generate complete terrain from code");
  w.until_terrain_settled();
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  ASSERT_NE(editor.document.current->landscape, open_landscape) << editor.editor_status;
  ASSERT_TRUE(editor.document.current->source_code.has_value());
  EXPECT_EQ(editor.document.current->source_code->kind, terrain::TerrainCodeKind::ShapeCode);
  EXPECT_EQ(editor.document.current->source_code->provenance, "24681");
  EXPECT_EQ(editor.document.current->request.cavern, 1U);
  EXPECT_EQ(editor.document.current->request.top_border, 1U);
  EXPECT_EQ(editor.document.current->request.shape_seed, 24681U);
  EXPECT_EQ(editor.shape_code_text, "24681");
}

// On a window of 1280 x 800 the panel is taller than the window and the drawing sits below its fold:
// "New empty drawing" still gives a canvas as wide as the page, scrolled to, a stroke drawn on it
// changes the drawing and its picture, and "Update terrain preview" shows the drawn landscape.
TEST(TerrainPanelWalk, OnAWindowOf1280By800TheDrawingHasACanvasThatTakesAStrokeAndPreviewsIt) {
  TerrainPanelWalk w(ui::Vec2{1280.0F, 800.0F});
  w.open_terrain_panel();
  if (::testing::Test::HasFatalFailure()) return;
  terrain_editor::TerrainEditorState& editor = w.editor();
  w.act(Role::Button, "New empty drawing");
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;

  // The canvas: as wide as most of the window and of the drawing's proportions, wherever the
  // layout put it; the wheel brings it wholly into the window.
  const auto canvas_box = [&w]() -> std::optional<std::array<double, 4>> {
    const ui::AccessNode* canvas = w.node(Role::Image, terrain_frontend::kCanvasLabel);
    if (canvas == nullptr || !canvas->bounds) return std::nullopt;
    return *canvas->bounds;
  };
  std::optional<std::array<double, 4>> box = canvas_box();
  ASSERT_TRUE(box.has_value()) << w.steps->buttons();
  EXPECT_GT((*box)[2] - (*box)[0], 900.0) << "the canvas is given the page's width";
  EXPECT_NEAR(((*box)[3] - (*box)[1]) * 1920.0 / 696.0, (*box)[2] - (*box)[0], 2.0);
  for (int i = 0; i < 40 && box && ((*box)[3] > 800.0 || (*box)[1] < 0.0); ++i) {
    w.steps->wheel_at({640.0F, 400.0F}, (*box)[3] > 800.0 ? -120.0F : 120.0F);
    w.steps->frames(1);
    box = canvas_box();
  }
  ASSERT_TRUE(box && (*box)[1] >= 0.0 && (*box)[3] <= 800.0) << "the canvas fits the window";

  // A stroke across the canvas's middle: one undo step, the picture follows the drawing.
  const terrain::SharedBytes before = editor.document.current->drawing;
  const std::size_t undo_before = editor.document.undo_history.size();
  const float y = static_cast<float>(((*box)[1] + (*box)[3]) / 2.0);
  const float left = static_cast<float>((*box)[0]);
  const float width = static_cast<float>((*box)[2] - (*box)[0]);
  w.harness.move_to({left + width * 0.1F, y});
  w.harness.press();
  w.steps->frames(1);
  for (int step = 1; step <= 8; ++step) {
    w.harness.move_to({left + width * (0.1F + 0.1F * static_cast<float>(step)), y});
    w.steps->frames(1);
  }
  w.harness.release();
  w.steps->frames(2);
  ASSERT_EQ(editor.document.undo_history.size(), undo_before + 1) << editor.editor_status;
  EXPECT_NE(*editor.document.current->drawing, *before);
  EXPECT_EQ(editor.editor_status, terrain_frontend::kDrawingEditedText);
  EXPECT_EQ(editor.mask_texture_revision, editor.document.revision) << "the canvas shows the stroke";

  // The preview of the drawn landscape.
  w.act(Role::Button, "Update terrain preview");
  w.until_terrain_settled();
  ASSERT_TRUE(editor.appearance_texture.has_value()) << editor.editor_status;
  EXPECT_EQ(editor.appearance_flags & 0xFFU, terrain_editor::kAppearanceComplete) << editor.editor_status;
  ASSERT_NE(editor.document.current->landscape, nullptr) << editor.editor_status;
  EXPECT_EQ(editor.appearance_terrain, editor.document.current->landscape);
  EXPECT_NE(w.node(Role::Label, "Complete terrain appearance"), nullptr) << w.steps->buttons();
}

}  // namespace
}  // namespace zk::frontend_root
