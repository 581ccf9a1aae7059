// The original-style terrain page reached from the classic Setup, end to end, headless through the
// UI test kit over the program's desktop with the root frame installed as the program installs it:
// from the title the user takes the classic menus, opens the local setup from Play and its
// "Terrain editor" tab; the page shows its tab row, Back, "Files and tools" and "Use landscape",
// each with its label and the help text of the front end's strings; the files window opens and
// Escape closes it; Edit drawing is chosen by the keys; the landscape code dialog closes on Escape
// and applies a typed code on Enter; Back returns to the Setup. A second
// walk draws on a prepared landscape, undoes and redoes the stroke, saves it as "Island 2" from the
// files window's named terrain list, is refused "Island-2" with its sentence, deletes "Island 2"
// after its question and uses the drawn landscape on the Setup. A third walk, on the game data's five
// starting terrains, takes the three tabs by keys, prepares a variation, fills, inverts and undoes on
// Edit drawing, updates the preview, imports "Levels/start.dat" and saves and restores the user
// terrain from the files window, uses the landscape and plays a match on it.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "classic_setup_walk.h"
#include "classic_start_library.h"
#include "desktop_walk.h"
#include "folder_panel_arrangement.h"
#include "preparation_fixture.h"
#include "shell_arrangement.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/data_source/data_source_state.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/menu/menu_root.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/terrain/terrain_files.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain_editor/terrain_choices.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/import_results.h"
#include "zk/terrain_editor_jobs/setup_adoption.h"
#include "zk/terrain_editor_library/named_library.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/terrain_frontend/named_terrain_list.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

struct TerrainPageWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  // The desktop's local match flow, as the program makes it, for the walk that starts a match.
  std::shared_ptr<hotseat::LocalMatchFlow> flow;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;

  // `frontend_import` puts the fixture front-end executable into the game folder, whose menu
  // artwork the home page imports by itself, and an option scheme file beside the weapon scheme.
  explicit TerrainPageWalk(bool match_data = false, bool starting_terrains = false,
                           bool frontend_import = false) {
    game.add_required_files();
    if (frontend_import) {
      game.add_file("frontend.exe", testkit::write_full_frontend_exe());
      game.add_file("Options/Default.opt", testkit::write_default_option_scheme());
    }
    // The match data's theme and water, which the drawn landscape is prepared with, and the sprites
    // every match scene needs, for the walk that starts a match on it.
    if (match_data) {
      testkit::MatchDataFixture data = testkit::match_data_fixture();
      data.sprites = preparation::test::preparation_data().sprites;
      data.water = preparation::test::preparation_data().water;
      data.level = preparation::test::preparation_data().level;
      game.add_match_data(data);
      // The walk with the imported artwork plays its match on the Setup's own landscape.
      if (frontend_import) game.add_file("Data/land.dat", preparation::test::preparation_data().landscape);
    }
    // The five starting terrains on their theme, the match data's own, which the Select landscape
    // tab loads.
    if (starting_terrains) {
      game.add_file("Data/Level/Gulf/Level.dir", preparation::test::preparation_data().level.build());
      game.add_file("Levels/start.dat", test::classic_start_library());
    }
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    start_desktop();
  }
  // The desktop over the game and user folders; called again, a new desktop over the same folders,
  // as a restart of the program makes it.
  void start_desktop() {
    harness.set_app(nullptr);
    steps.reset();
    if (desktop) desktop->end_match();
    desktop.reset();
    flow.reset();
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    flow = desktop_match::desktop_local_match_flow(user.root());
    RootFrameParts parts;
    parts.local_match = flow;
    install_frontend_root(*desktop, std::move(parts));
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    until_jobs_done();
  }
  TerrainPageWalk(const TerrainPageWalk&) = delete;
  TerrainPageWalk& operator=(const TerrainPageWalk&) = delete;
  ~TerrainPageWalk() {
    harness.set_app(nullptr);
    steps.reset();
    if (desktop) desktop->end_match();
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
  void act(Role role, std::string_view name, std::uint8_t action = ui::kActionClick) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name << steps->buttons();
    harness.push(ui::InputEvent::accessibility_action(*id, action));
    steps->frames(2);
  }
  void set_text(std::string_view name, std::string text) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::TextInput, name);
    ASSERT_TRUE(id.has_value()) << name;
    harness.push(ui::InputEvent::set_value_text(*id, std::move(text)));
    steps->frames(2);
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  // Frames until `done` holds, bounded in time: the walk waits for the data worker's own answers.
  template <class Done>
  void until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + shell::testing::kJobBound;
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "what the walk waits for has not come: " << editor().editor_status << " | "
          << desktop->data().status_line();
      steps->frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    steps->frames(2);
  }
  // The focused node's role and name, for a failure's message.
  [[nodiscard]] std::string focus_name() const {
    const ui::TreeUpdate& tree = harness.tree();
    for (const auto& [id, node] : tree.nodes)
      if (id == tree.focus) return std::string(ui::role_name(node.role)) + ":" + node.label.value_or("");
    return "none";
  }
  // Tab pressed until one of the page's tabs holds the focus, at most one round of its controls.
  [[nodiscard]] bool tab_to_tab_row() {
    const auto on_tab = [this] {
      const ui::TreeUpdate& tree = harness.tree();
      for (const auto& [id, node] : tree.nodes)
        if (id == tree.focus) return node.role == Role::Tab;
      return false;
    };
    for (int i = 0; i < 60 && !on_tab(); ++i) steps->key(Key::Tab);
    return on_tab();
  }

  // From the title to the classic Setup's terrain editor page; after a restart that remembered the
  // classic menus, straight from the classic title.
  void open_terrain_page() {
    if (desktop->menu().modern) {
      ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*steps, *desktop));
    } else {
      for (int i = 0; i < 4 && desktop->page() != shell::ShellPage::Home; ++i) steps->key(Key::Enter);
      click(Role::Button, "Play");
      if (desktop->page() == shell::ShellPage::Play) click(Role::Button, "Local hotseat setup");
      ASSERT_EQ(desktop->page(), shell::ShellPage::Setup) << steps->buttons();
      until_jobs_done();
    }
    // The menu artwork's backdrop, as its import installs it.
    ui::ColorImage image;
    image.size = {640, 480};
    image.source_size = {640.0F, 480.0F};
    image.pixels.assign(640U * 480U, ui::Color32::rgba(20, 40, 80, 255));
    data_source::test_support::installed_artwork(desktop->edit_data_source())
        .menu_textures.insert_or_assign(
            227, ui::load_ui_texture(harness.context(), "walk bitmap 227", std::move(image), {}));
    click(Role::Button, "Terrain editor");
    ASSERT_EQ(desktop->page(), shell::ShellPage::SetupEditor);
    ASSERT_EQ(desktop->shell().sub_page, 3);
    until_jobs_done();
    harness.frame();
  }
  // A landscape prepared from the typed code "Island" on the fixture's theme and water, through the
  // landscape code dialog.
  void prepare_island() {
    editor().request_draft.theme = "Data/Level/Fixture";
    editor().request_draft.water = "Data/Water/Blue";
    editor().code_dialog = terrain_editor::LandscapeCodeDialog{"", "", true, 2};
    harness.frames(2);
    harness.push(ui::InputEvent::text_event("Island"));
    harness.frame();
    steps->key(Key::Enter);
    until_jobs_done();
    harness.frames(2);
    ASSERT_TRUE(editor().document.current.has_value()) << editor().editor_status;
  }
  // A stroke dragged across the Edit drawing tab's canvas at the height `at` (a fraction of the
  // canvas), which must change the drawing.
  void stroke(double at) {
    act(Role::Tab, "Edit drawing");
    ASSERT_TRUE(editor().drawing_tab_chosen);
    const ui::AccessNode* canvas = node(Role::Image, terrain_frontend::kCanvasLabel);
    ASSERT_TRUE(canvas != nullptr && canvas->bounds) << steps->buttons();
    const std::array<double, 4> box = *canvas->bounds;
    const terrain::SharedBytes before = editor().document.current->drawing;
    const float y = static_cast<float>(box[1] + (box[3] - box[1]) * at);
    harness.move_to({static_cast<float>(box[0] + 20.0), y});
    harness.press();
    steps->frames(1);
    for (int step = 1; step <= 6; ++step) {
      harness.move_to({static_cast<float>(box[0] + 20.0 + 30.0 * step), y});
      steps->frames(1);
    }
    harness.release();
    steps->frames(2);
    ASSERT_NE(*editor().document.current->drawing, *before) << editor().editor_status;
  }
  // The files window's "Save named terrain" with `name` typed in the list's field, up to the save
  // dialog, whose name field then holds it.
  void open_save_dialog(const std::string& name) {
    if (!editor().files_panel_open) {
      click(Role::Button, "Terrain files and tools");
      until_jobs_done();
      harness.frames(2);
    }
    ASSERT_TRUE(editor().named_library.loaded) << editor().editor_status;
    set_text("Terrain name", name);
    act(Role::Button, terrain_frontend::kSaveNamedTerrainText);
    until_jobs_done();
    harness.frames(2);
    ASSERT_NE(node(Role::TextInput, "Terrain save name"), nullptr) << steps->buttons();
  }
  // The bytes of the user folder's named terrain library file, empty when there is none.
  [[nodiscard]] std::vector<std::uint8_t> library_file() const {
    const std::filesystem::path path = std::filesystem::path(user.root()) / terrain::kTerrainLibraryFileName;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// The page's help texts, from the front end's strings: each control's description is its string,
// and a control without one has none.
std::optional<std::string> help_of(const TerrainPageWalk& w, Role role, std::string_view name) {
  const ui::AccessNode* node = w.node(role, name);
  if (node == nullptr) return std::string("no such control");
  return node->description;
}
std::optional<std::string> help_string(std::uint16_t id) {
  return "Help " + std::to_string(id);
}

TEST(TerrainPageWalk, TheClassicSetupsTerrainEditorIsTheOriginalTerrainPage) {
  TerrainPageWalk w;
  w.open_terrain_page();
  if (::testing::Test::HasFatalFailure()) return;
  frontend_menu::OriginalStringTable strings;
  for (const std::uint16_t id : std::array<std::uint16_t, 8>{286, 352, 353, 617, 626, 627, 628, 629})
    strings[id] = *help_string(id);
  data_source::test_support::installed_artwork(w.desktop->edit_data_source()).selected_strings =
      std::move(strings);
  w.until_jobs_done();
  w.harness.frames(2);

  // The page's controls, each with its label and its help text; the tabs as one list.
  const std::array<std::pair<std::string_view, std::uint16_t>, 3> tabs = {
      {{"Select landscape", 353}, {"Preview", 286}, {"Edit drawing", 352}}};
  for (const auto& [tab, help] : tabs) {
    EXPECT_NE(w.node(Role::Tab, tab), nullptr) << tab << w.steps->buttons();
    EXPECT_EQ(help_of(w, Role::Tab, tab), help_string(help)) << tab;
  }
  EXPECT_NE(w.node(Role::ListBox, "Landscape pages"), nullptr);
  EXPECT_NE(w.node(Role::Button, "Back"), nullptr);
  EXPECT_EQ(help_of(w, Role::Button, "Back"), help_string(617)) << "Back on Preview";
  ASSERT_NE(w.node(Role::Button, "Use landscape"), nullptr) << w.steps->buttons();
  ASSERT_NE(w.node(Role::Button, "Terrain files and tools"), nullptr);
  // Without a help string a push button describes itself by its own text, and only while it is
  // disabled or hovered: "Use landscape" waits for a landscape.
  EXPECT_TRUE(w.node(Role::Button, "Use landscape")->disabled);
  EXPECT_EQ(help_of(w, Role::Button, "Use landscape"), std::optional<std::string>("Use landscape"));
  EXPECT_EQ(help_of(w, Role::Button, "Terrain files and tools"), std::nullopt);
  EXPECT_NE(w.node(Role::Tab, "Preview")->selected, std::optional<bool>(false))
      << "the page opens on Preview";

  // The files window opens over the inert page and Escape closes it without leaving the page.
  w.click(Role::Button, "Terrain files and tools");
  w.harness.frame();
  EXPECT_TRUE(w.desktop->terrain_editor().files_panel_open);
  ASSERT_NE(w.node(Role::Button, "Return to landscape"), nullptr);
  w.steps->key(Key::Escape);
  EXPECT_FALSE(w.desktop->terrain_editor().files_panel_open);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);

  // Edit drawing by the keys from the focused Preview tab.
  const std::optional<ui::WidgetId> preview = w.harness.find_node_id(Role::Tab, "Preview");
  ASSERT_TRUE(preview.has_value());
  w.harness.push(ui::InputEvent::accessibility_action(*preview, ui::kActionFocus));
  w.harness.frame();
  w.steps->key(Key::ArrowRight);
  w.harness.frame();
  EXPECT_TRUE(w.desktop->terrain_editor().drawing_tab_chosen);
  EXPECT_FALSE(w.desktop->terrain_editor().select_tab_open);
  EXPECT_EQ(help_of(w, Role::Button, "Back"), help_string(628)) << "Back on Edit drawing";

  // The landscape code dialog (the Select landscape tab's chooser opens it): Escape closes it
  // without leaving the page; a typed code is applied by Enter.
  shell::testing::arrange_terrain_editor(*w.desktop).code_dialog =
      terrain_editor::LandscapeCodeDialog{"", "", true, 2};
  w.harness.frames(2);
  ASSERT_NE(w.node(Role::TextInput, "Landscape code draft"), nullptr);
  EXPECT_TRUE(w.node(Role::Button, "Terrain files and tools")->disabled)
      << "the page is inert under the dialog";
  w.steps->key(Key::Escape);
  EXPECT_FALSE(w.desktop->terrain_editor().code_dialog.has_value());
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);
  // OK waits while a data operation runs: the walk waits for the jobs the page started to end.
  w.until_jobs_done();
  shell::testing::arrange_terrain_editor(*w.desktop).code_dialog =
      terrain_editor::LandscapeCodeDialog{"", "", true, 2};
  w.harness.frames(2);
  // The dialog's controls with their help texts; OK takes clicks now that nothing runs.
  const ui::AccessNode* ok = w.node(Role::Button, "OK");
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->disabled);
  EXPECT_EQ(help_of(w, Role::TextInput, "Landscape code draft"), help_string(629));
  EXPECT_EQ(help_of(w, Role::Button, "OK"), help_string(627));
  EXPECT_EQ(help_of(w, Role::Button, "Cancel"), help_string(628));
  w.harness.push(ui::InputEvent::text_event("Island"));
  w.harness.frame();
  w.steps->key(Key::Enter);
  EXPECT_FALSE(w.desktop->terrain_editor().code_dialog.has_value());
  EXPECT_EQ(w.desktop->terrain_editor().shape_code_text, "Island");
  w.until_jobs_done();
  w.harness.frame();

  // Select landscape's Back has no help text.
  w.act(Role::Tab, "Select landscape");
  w.until_jobs_done();
  w.harness.frames(2);
  ASSERT_TRUE(w.desktop->terrain_editor().select_tab_open);
  EXPECT_EQ(help_of(w, Role::Button, "Back"), std::nullopt) << "Back on Select landscape";

  // Back returns to the Setup.
  w.click(Role::Button, "Back");
  w.harness.frame();
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Setup);
}

// The drawn landscape's whole road on the classic page: a landscape prepared from a typed code, a
// stroke painted, undone and redone on the canvas, the drawing saved as "Island 2" from the named
// terrain list, "Island-2" refused with its sentence, "Island 2" deleted after Yes, and the drawing
// used as the Setup's terrain.
TEST(TerrainPageWalk, ADrawnLandscapeIsSavedUnderANameDeletedAndUsedOnTheSetup) {
  TerrainPageWalk w(true);
  w.open_terrain_page();
  if (::testing::Test::HasFatalFailure()) return;
  terrain_editor::TerrainEditorState& editor = w.editor();

  // A landscape: the Preview tab, still to come, chooses the theme and water; the code dialog
  // prepares the typed code with them.
  editor.request_draft.theme = "Data/Level/Fixture";
  editor.request_draft.water = "Data/Water/Blue";
  editor.code_dialog = terrain_editor::LandscapeCodeDialog{"", "", true, 2};
  w.harness.frames(2);
  w.harness.push(ui::InputEvent::text_event("Island"));
  w.harness.frame();
  w.steps->key(Key::Enter);
  w.until_jobs_done();
  w.harness.frames(2);
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;

  // Edit drawing, and a stroke across the canvas.
  w.act(Role::Tab, "Edit drawing");
  ASSERT_TRUE(editor.drawing_tab_chosen);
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
  EXPECT_EQ(editor.editor_status, terrain_frontend::kDrawingEditedText);
  const terrain::SharedBytes painted = editor.document.current->drawing;
  ASSERT_NE(painted, before);
  // Undo and redo by their keys on the focused canvas.
  w.steps->key(Key::Z, ui::Modifiers{.ctrl = true, .command = true});
  EXPECT_EQ(*editor.document.current->drawing, *before) << "undone";
  w.steps->key(Key::Y, ui::Modifiers{.ctrl = true, .command = true});
  EXPECT_EQ(*editor.document.current->drawing, *painted) << "redone";

  // The files window's named terrain list: the library loads once, then the drawing is saved as
  // "Island 2" after its preparation.
  w.click(Role::Button, "Terrain files and tools");
  w.until_jobs_done();
  w.harness.frames(2);
  for (const std::string_view button :
       {terrain_frontend::kRefreshLibraryText, terrain_frontend::kSaveNamedTerrainText,
        terrain_frontend::kLoadNamedTerrainText, terrain_frontend::kDeleteNamedTerrainText})
    EXPECT_NE(w.node(Role::Button, button), nullptr) << button << w.steps->buttons();
  ASSERT_TRUE(editor.named_library.loaded) << editor.editor_status;
  w.set_text("Terrain name", "Island 2");
  w.act(Role::Button, terrain_frontend::kSaveNamedTerrainText);
  w.until_jobs_done();
  w.harness.frames(2);
  ASSERT_EQ(editor.named_library.typed_name, std::optional<std::string>("Island 2")) << editor.editor_status;
  ASSERT_NE(w.node(Role::TextInput, "Terrain save name"), nullptr);
  w.act(Role::Button, "OK");
  w.until_jobs_done();
  w.harness.frames(2);
  EXPECT_EQ(editor.editor_status, terrain_editor_library::kLibrarySavedText);
  ASSERT_EQ(editor.named_library.entries.size(), 1U);
  EXPECT_EQ(editor.named_library.entries[0].name, "Island 2");
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(w.user.root()) / terrain::kTerrainLibraryFileName));
  ASSERT_NE(w.node(Role::ListBoxOption, "Island 2"), nullptr);

  // "Island-2" is refused with its sentence; Escape closes the notice, then the dialog.
  w.act(Role::Button, terrain_frontend::kSaveNamedTerrainText);
  w.until_jobs_done();
  w.harness.frames(2);
  ASSERT_TRUE(editor.named_library.typed_name.has_value()) << editor.editor_status;
  w.set_text("Terrain save name", "Island-2");
  w.act(Role::Button, "OK");
  EXPECT_TRUE(editor.named_library.name_error_shown);
  EXPECT_NE(w.node(Role::Label, terrain_editor_library::kNameRuleText), nullptr);
  w.steps->key(Key::Escape);
  EXPECT_FALSE(editor.named_library.name_error_shown);
  ASSERT_TRUE(editor.named_library.typed_name.has_value());
  w.steps->key(Key::Escape);
  EXPECT_FALSE(editor.named_library.typed_name.has_value());
  EXPECT_TRUE(editor.files_panel_open) << "the files window stays";
  ASSERT_EQ(editor.named_library.entries.size(), 1U);

  // "Island 2" is deleted after Yes.
  w.act(Role::ListBoxOption, "Island 2");
  w.act(Role::Button, terrain_frontend::kDeleteNamedTerrainText);
  ASSERT_NE(w.node(Role::Label, "Delete saved terrain"), nullptr) << w.steps->buttons();
  w.act(Role::Button, "Yes");
  w.until_jobs_done();
  w.harness.frames(2);
  EXPECT_TRUE(editor.named_library.entries.empty()) << editor.editor_status;
  EXPECT_EQ(w.node(Role::ListBoxOption, "Island 2"), nullptr);

  // Back to the landscape, and "Use landscape": once its preparation and the adoption have run, the
  // Setup's terrain is the drawn one.
  w.act(Role::Button, "Return to landscape");
  ASSERT_FALSE(editor.files_panel_open);
  w.act(Role::Button, "Use landscape");
  const auto deadline = std::chrono::steady_clock::now() + shell::testing::kJobBound;
  while (!w.desktop->data().slot.empty() || !editor.terrain_job.none() ||
         w.desktop->data().user_terrain().landscape == nullptr) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << editor.editor_status << " | slot empty " << w.desktop->data().slot.empty() << " | job "
        << (editor.terrain_job.kind ? static_cast<int>(*editor.terrain_job.kind) : -1) << " | page "
        << static_cast<int>(w.desktop->page()) << " | " << w.desktop->data().status_line();
    w.steps->frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(editor.document.current.has_value());
  EXPECT_EQ(*editor.document.current->drawing, *painted);
  EXPECT_NE(w.desktop->data().user_terrain().landscape, nullptr) << editor.editor_status;
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, editor.document.current->landscape);
  // The page's status says what the adoption said, not that the preparation still runs.
  EXPECT_EQ(w.desktop->data().status_line(), "Terrain applied. Other setup choices retained.");
  EXPECT_EQ(editor.editor_status, "Terrain applied. Other setup choices retained.");
}

// The whole classic road on the five starting terrains: the three tabs by keys alone; Select
// landscape loads the family and a variation is prepared; "Terrain code..." opens the code dialog;
// Preview shows the landscape in the viewport; Edit drawing fills, inverts and undoes; Update preview
// prepares the drawing; the files window imports the game data's "Levels/start.dat" from its list,
// saves the terrain to the user terrain file and restores it; "Use landscape" makes it the Setup's
// terrain, and a match started from the Setup runs on it.
TEST(TerrainPageWalk, TheThreeTabsChooseDrawImportAndPreviewALandscapeOnWhichAMatchRuns) {
  TerrainPageWalk w(true, true);
  w.open_terrain_page();
  if (::testing::Test::HasFatalFailure()) return;
  terrain_editor::TerrainEditorState& editor = w.editor();

  // The tabs by keys: Tab reaches the tab row, End and the arrows move along it.
  ASSERT_TRUE(w.tab_to_tab_row()) << w.focus_name();
  EXPECT_FALSE(editor.select_tab_open);
  EXPECT_FALSE(editor.drawing_tab_chosen);
  w.steps->key(Key::End);
  EXPECT_TRUE(editor.drawing_tab_chosen) << w.focus_name();
  EXPECT_FALSE(editor.select_tab_open);
  w.steps->key(Key::ArrowLeft);
  EXPECT_FALSE(editor.drawing_tab_chosen) << "Preview";
  EXPECT_FALSE(editor.select_tab_open);
  w.steps->key(Key::ArrowLeft);
  ASSERT_TRUE(editor.select_tab_open) << w.focus_name();

  // Select landscape asks for the family: the user folder holds none, so the starting terrains, and
  // their centre is prepared.
  w.until([&] { return editor.terrain_family.has_value() && editor.terrain_job.none(); });
  ASSERT_TRUE(editor.terrain_family.has_value()) << editor.editor_status << w.steps->buttons();
  for (int k = 1; k <= 5; ++k)
    ASSERT_NE(w.node(Role::Button, "Choose original terrain " + std::to_string(k)), nullptr) << k;
  // A variation: the fourth card, whose preparation the walk waits for.
  const terrain::SharedBytes centre = editor.document.current ? editor.document.current->landscape : nullptr;
  w.act(Role::Button, "Choose original terrain 4");
  w.until([&] {
    return editor.terrain_job.none() && editor.document.current.has_value() &&
           editor.document.current->landscape != nullptr && editor.document.current->landscape != centre;
  });
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  ASSERT_NE(editor.document.current->landscape, nullptr) << editor.editor_status;

  // "Terrain code..." opens the code dialog with the current code; Escape closes it.
  w.act(Role::Button, "Enter landscape code");
  ASSERT_TRUE(editor.code_dialog.has_value()) << w.steps->buttons();
  w.steps->key(Key::Escape);
  EXPECT_FALSE(editor.code_dialog.has_value());

  // Preview shows the prepared landscape in the full viewport.
  w.act(Role::Tab, "Preview");
  EXPECT_FALSE(editor.select_tab_open);
  ASSERT_TRUE(editor.appearance_texture.has_value()) << editor.editor_status;
  EXPECT_NE(w.node(Role::Image, "Landscape viewport"), nullptr) << w.steps->buttons();

  // Edit drawing: fill, invert and undo the inversion; each change of the centre card saves the
  // family in the background, which the walk lets end before the next press.
  w.act(Role::Tab, "Edit drawing");
  ASSERT_TRUE(editor.drawing_tab_chosen);
  w.act(Role::Button, "Fill drawing");
  ASSERT_TRUE(editor.document.current.has_value());
  EXPECT_EQ((*editor.document.current->drawing)[100], 255) << editor.editor_status;
  w.until_jobs_done();
  w.act(Role::Button, "Invert terrain");
  EXPECT_EQ((*editor.document.current->drawing)[100], 0) << editor.editor_status;
  w.until_jobs_done();
  w.act(Role::Button, "Undo");
  EXPECT_EQ((*editor.document.current->drawing)[100], 255);
  const terrain::SharedBytes drawn = editor.document.current->drawing;
  w.until_jobs_done();

  // Update preview prepares the filled drawing.
  w.act(Role::Button, "Update preview");
  w.until([&] { return editor.terrain_job.none() && editor.document.current->stale == 0; });
  EXPECT_EQ(editor.document.current->stale, 0) << editor.editor_status;
  EXPECT_EQ(*editor.document.current->drawing, *drawn);

  // The files window: the game data's starting terrains imported from its list, which sets their
  // format; the current terrain stays.
  w.click(Role::Button, "Terrain files and tools");
  w.until_jobs_done();
  w.act(Role::ListBoxOption, "Levels/start.dat");
  EXPECT_EQ(editor.import_file, "Levels/start.dat");
  EXPECT_EQ(editor.import_kind, terrain_editor::TerrainImportKind::StartingTerrainLibrary);
  w.act(Role::Button, "Load selected terrain or drawing");
  w.until([&] { return editor.terrain_job.none() && w.desktop->data().slot.empty(); });
  EXPECT_EQ(editor.editor_status, terrain_editor_jobs::kStartingChoicesLoadedText);
  ASSERT_TRUE(editor.terrain_family.has_value());
  EXPECT_EQ(*editor.document.current->drawing, *drawn);

  // The terrain saved to the user terrain file, then restored from it.
  w.act(Role::Button, "Save terrain");
  w.until_jobs_done();
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(w.user.root()) / "terrain-v1.zkterrain"))
      << editor.editor_status;
  w.act(Role::Button, "Restore saved terrain");
  w.until_jobs_done();
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  EXPECT_EQ(*editor.document.current->drawing, *drawn);
  w.act(Role::Button, "Return to landscape");
  ASSERT_FALSE(editor.files_panel_open);

  // "Use landscape" makes it the Setup's terrain.
  w.act(Role::Button, "Use landscape");
  w.until([&] {
    return w.desktop->data().slot.empty() && editor.terrain_job.none() &&
           w.desktop->data().user_terrain().landscape != nullptr;
  });
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, editor.document.current->landscape);
  EXPECT_EQ(editor.editor_status, "Terrain applied. Other setup choices retained.");
  EXPECT_EQ(w.flow->state().settings.landscape_path, terrain::kSelectedUserTerrain);

  // Back on the Setup with the user's two starter teams, a match starts on that landscape and runs.
  if (w.desktop->page() != shell::ShellPage::Setup) w.click(Role::Button, "Back");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  w.until([&] { return w.desktop->data().slot.empty() && w.node(Role::Button, "Start match") != nullptr; });
  // The game data holds no scheme files: the Setup takes the default options and the playable
  // weapons, as loaded files would give them.
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  ASSERT_TRUE(w.desktop->choose_setup_options(base::Bytes(options)));
  const std::vector<std::uint8_t> weapons = testkit::write_weapon_scheme(testkit::playable_weapon_rows());
  ASSERT_TRUE(w.desktop->choose_setup_weapons(base::Bytes(weapons)));
  w.click(Role::Button, "Start match");
  w.until([&] { return w.desktop->match_runtime() != nullptr; });
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Match) << w.desktop->page_fields().status_line;
  EXPECT_EQ(w.flow->state().settings.landscape_path, terrain::kSelectedUserTerrain);
  auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(w.desktop->match_runtime());
  ASSERT_NE(owner, nullptr);
  runtime::LocalMatchRuntime& match = owner->live();
  const auto tick = [&] { return runtime::engine_next_tick(*match.state().engine); };
  const std::uint64_t started = tick();
  w.until([&] { return tick() > started + 10; });
  EXPECT_GT(tick(), started + 10);
}

// The classic terrain page's whole life in one walk, from the title: a drawn landscape's bad names
// are refused with the name rule's sentence beside the save dialog's field, kept whole, and nothing
// is written; it is saved as "Island 2"; a second stroke's save cancelled by Escape, and its replace
// question answered No by Escape, leave the saved terrain as it was; Yes replaces it; an unsaved
// stroke left by Escape writes nothing; after a restart the Select landscape tab's saved terrain
// drop-down offers it by name, loads its drawing and the Setup uses it. Each dialog, window and page
// is left by Escape or Back.
TEST(TerrainPageWalk, TheClassicTerrainPagesWholeLifeFromTheTitleToTheSetupAfterARestart) {
  TerrainPageWalk w(true);
  ASSERT_NO_FATAL_FAILURE(w.open_terrain_page());
  ASSERT_NO_FATAL_FAILURE(w.prepare_island());
  ASSERT_NO_FATAL_FAILURE(w.stroke(0.3));
  const auto named = [&w] { return w.editor().named_library.entries; };

  // The bad names, each refused beside the field with the one sentence; Escape closes the notice.
  ASSERT_NO_FATAL_FAILURE(w.open_save_dialog("Island 2"));
  for (const std::string& bad :
       {std::string(33, 'L'), std::string("Island-2"), std::string(" Island"), std::string("CON?")}) {
    SCOPED_TRACE(bad);
    w.set_text("Terrain save name", bad);
    const ui::AccessNode* field = w.node(Role::TextInput, "Terrain save name");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->value, std::optional<std::string>(bad)) << "the name is not cut";
    w.act(Role::Button, "OK");
    EXPECT_TRUE(w.editor().named_library.name_error_shown);
    EXPECT_NE(w.node(Role::Label, terrain_editor_library::kNameRuleText), nullptr) << w.steps->buttons();
    w.steps->key(Key::Escape);
    EXPECT_FALSE(w.editor().named_library.name_error_shown);
    ASSERT_NE(w.node(Role::TextInput, "Terrain save name"), nullptr) << "the save dialog stays";
    EXPECT_TRUE(w.library_file().empty());
  }
  // Saved as "Island 2".
  w.set_text("Terrain save name", "Island 2");
  w.act(Role::Button, "OK");
  w.until_jobs_done();
  w.harness.frames(2);
  ASSERT_EQ(w.editor().editor_status, terrain_editor_library::kLibrarySavedText);
  ASSERT_EQ(named().size(), 1U);
  const std::vector<std::uint8_t> first_file = w.library_file();
  ASSERT_FALSE(first_file.empty());
  const terrain::SharedBytes first = w.editor().document.current->drawing;

  // A second stroke; its save cancelled by Escape, then answered No: nothing is written.
  w.act(Role::Button, "Return to landscape");
  ASSERT_FALSE(w.editor().files_panel_open);
  ASSERT_NO_FATAL_FAILURE(w.stroke(0.6));
  const terrain::SharedBytes second = w.editor().document.current->drawing;
  ASSERT_NO_FATAL_FAILURE(w.open_save_dialog("island 2"));
  w.steps->key(Key::Escape);
  EXPECT_EQ(w.node(Role::TextInput, "Terrain save name"), nullptr) << "Escape closed the save dialog";
  EXPECT_TRUE(w.editor().files_panel_open) << "and only that";
  EXPECT_EQ(w.library_file(), first_file);
  ASSERT_NO_FATAL_FAILURE(w.open_save_dialog("island 2"));
  w.act(Role::Button, "OK");
  w.harness.frames(2);
  ASSERT_NE(w.node(Role::Label, "Replace saved terrain"), nullptr) << w.steps->buttons();
  w.steps->key(Key::Escape);
  w.until_jobs_done();
  EXPECT_EQ(w.node(Role::Label, "Replace saved terrain"), nullptr) << "Escape answered No";
  EXPECT_EQ(w.library_file(), first_file);
  // Asked again and answered Yes: replaced, one entry.
  ASSERT_NO_FATAL_FAILURE(w.open_save_dialog("island 2"));
  w.act(Role::Button, "OK");
  w.harness.frames(2);
  ASSERT_NE(w.node(Role::Label, "Replace saved terrain"), nullptr) << w.steps->buttons();
  w.act(Role::Button, "Yes");
  w.until_jobs_done();
  w.harness.frames(2);
  ASSERT_EQ(named().size(), 1U) << w.editor().editor_status;
  EXPECT_TRUE(terrain::library_has_name(named()[0].name, "Island 2"));
  const std::vector<std::uint8_t> replaced_file = w.library_file();
  EXPECT_NE(replaced_file, first_file) << w.editor().editor_status;

  // An unsaved third stroke: Escape closes the files window, then leaves the page; nothing written.
  w.steps->key(Key::Escape);
  ASSERT_FALSE(w.editor().files_panel_open);
  ASSERT_NO_FATAL_FAILURE(w.stroke(0.8));
  w.steps->key(Key::Escape);
  w.until_jobs_done();
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  EXPECT_EQ(w.library_file(), replaced_file);
  w.click(Role::Button, "Back");
  if (w.desktop->page() == shell::ShellPage::Play) w.click(Role::Button, "Back");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();

  // A restart over the same user folder: Select landscape's saved terrain drop-down offers the
  // terrain by name and loads the replaced drawing.
  w.start_desktop();
  ASSERT_NO_FATAL_FAILURE(w.open_terrain_page());
  terrain_editor::TerrainEditorState& editor = w.editor();
  w.act(Role::Tab, "Select landscape");
  w.until([&] {
    return editor.named_library.loaded && editor.terrain_job.none() && w.desktop->data().slot.empty();
  });
  ASSERT_EQ(editor.named_library.entries.size(), 1U) << editor.editor_status;
  const std::string saved_name = editor.named_library.entries[0].name;
  w.act(Role::ComboBox, "Current saved terrain");
  ASSERT_NE(w.node(Role::ListBoxOption, saved_name), nullptr) << w.steps->buttons();
  w.act(Role::ListBoxOption, saved_name);
  w.until([&] {
    return editor.terrain_job.none() && w.desktop->data().slot.empty() &&
           editor.document.current.has_value() && editor.document.current->drawing != nullptr &&
           *editor.document.current->drawing == *second;
  });
  EXPECT_NE(*editor.document.current->drawing, *first);
  const ui::AccessNode* chooser = w.node(Role::ComboBox, "Current saved terrain");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->value, std::optional<std::string>(saved_name));

  // "Use landscape" makes it the Setup's terrain; Back returns to the Setup, and Back there home.
  w.act(Role::Button, "Use landscape");
  w.until([&] {
    return w.desktop->data().slot.empty() && editor.terrain_job.none() &&
           w.desktop->data().user_terrain().landscape != nullptr;
  });
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, editor.document.current->landscape);
  EXPECT_EQ(w.flow->state().settings.landscape_path, terrain::kSelectedUserTerrain);
  if (w.desktop->page() != shell::ShellPage::Setup) w.click(Role::Button, "Back");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  w.until_jobs_done();
  w.click(Role::Button, "Back");
  if (w.desktop->page() == shell::ShellPage::Play) w.click(Role::Button, "Back");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();
}

}  // namespace
}  // namespace zk::frontend_root

namespace zk::frontend_root {
namespace {

using test::loading_texts;

// The classic road with the imported menu artwork of the fixture front-end executable: an option
// scheme picked on the Setup loads and its status ends with the load; a match is played and quit
// by the original in-match window; the Setup's terrain editor starts on the folder's own theme,
// generates a landscape and uses it on the Setup; Back and Escape on the Setup both return to the
// main menu, and no line still says something is loading once the loads have ended.
TEST(TerrainPageWalk, WithTheImportedArtworkAMatchIsQuitAGeneratedLandscapeIsUsedAndSetupReturnsHome) {
  TerrainPageWalk w(true, false, true);
  // The classic menus, whose home page imports the artwork by itself; then Play opens the Setup.
  ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*w.steps, *w.desktop));
  while (w.desktop->page() != shell::ShellPage::Home) w.desktop->leave_current_page();
  const data_source::InstalledArtwork& artwork = w.desktop->data().artwork();
  w.until([&] {
    return artwork.menu_textures.contains(dialog_geometry::kLocalSetupBitmapId) && !artwork.upload;
  });
  ASSERT_TRUE(artwork.menu_textures.contains(dialog_geometry::kLocalSetupBitmapId))
      << w.desktop->data().menu_art_status();
  w.click(Role::Button, "Play");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  w.until_jobs_done();

  // The option scheme picked from its drop-down loads; once the load has ended the footer says
  // what it ended with, not that it is still loading.
  const std::optional<ui::WidgetId> options = w.harness.find_node_id(Role::ComboBox, "Option scheme");
  ASSERT_TRUE(options.has_value()) << w.steps->buttons();
  w.harness.push(ui::InputEvent::accessibility_action(*options, ui::kActionClick));
  w.steps->frames(2);
  w.act(Role::ListBoxOption, "Default");
  w.until_jobs_done();
  w.steps->frames(2);
  EXPECT_TRUE(loading_texts(w.harness).empty()) << loading_texts(w.harness).front();
  const std::vector<std::uint8_t> weapons = testkit::write_weapon_scheme(testkit::playable_weapon_rows());
  ASSERT_TRUE(w.desktop->choose_setup_weapons(base::Bytes(weapons)));

  // A match on the Setup, quit by the original in-match window.
  w.until([&] { return w.desktop->data().slot.empty() && w.node(Role::Button, "Start match") != nullptr; });
  w.click(Role::Button, "Start match");
  w.until([&] { return w.desktop->match_runtime() != nullptr; });
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Match) << w.desktop->page_fields().status_line;
  w.steps->key(Key::Escape);
  ASSERT_TRUE(w.desktop->match_menu_open());
  w.act(Role::Button, match_menu::kQuitGameText);
  ASSERT_NE(w.node(Role::Button, match_menu::kYesText), nullptr) << w.steps->buttons();
  w.act(Role::Button, match_menu::kYesText);
  w.until([&] { return w.desktop->page() == shell::ShellPage::Setup; });
  ASSERT_EQ(w.desktop->match_runtime(), nullptr);
  w.until_jobs_done();
  w.steps->frames(2);
  EXPECT_TRUE(loading_texts(w.harness).empty()) << loading_texts(w.harness).front();

  // The terrain editor starts on the folder's only theme and generates a landscape with it.
  w.click(Role::Button, "Terrain editor");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);
  w.until_jobs_done();
  terrain_editor::TerrainEditorState& editor = w.editor();
  EXPECT_EQ(editor.request_draft.theme, "Data/Level/Fixture");
  w.act(Role::Tab, "Preview");
  w.act(Role::Button, "Generate landscape");
  w.until([&] { return editor.terrain_job.none() && w.desktop->data().slot.empty(); });
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  ASSERT_NE(editor.document.current->landscape, nullptr) << editor.editor_status;
  const ui::AccessNode* use = w.node(Role::Button, "Use landscape");
  ASSERT_NE(use, nullptr);
  EXPECT_FALSE(use->disabled);

  // "Use landscape" makes it the Setup's terrain.
  w.act(Role::Button, "Use landscape");
  w.until([&] {
    return w.desktop->data().slot.empty() && editor.terrain_job.none() &&
           (w.desktop->data().user_terrain().landscape != nullptr ||
            editor.editor_status == terrain_editor_jobs::kAdoptionPageText);
  });
  EXPECT_EQ(editor.editor_status, terrain_editor_jobs::kTerrainAppliedText);
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, editor.document.current->landscape);
  EXPECT_EQ(w.flow->state().settings.landscape_path, terrain::kSelectedUserTerrain);

  // Back on the Setup; its Back returns to the main menu in one press.
  if (w.desktop->page() != shell::ShellPage::Setup) w.click(Role::Button, "Back");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  w.until_jobs_done();
  w.click(Role::Button, "Back");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home) << "Back on the Setup";
  EXPECT_TRUE(loading_texts(w.harness).empty()) << loading_texts(w.harness).front();

  // And Escape does the same.
  w.click(Role::Button, "Play");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  w.until_jobs_done();
  w.steps->key(Key::Escape);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home) << "Escape on the Setup";
  w.steps->frames(2);
  EXPECT_TRUE(loading_texts(w.harness).empty()) << loading_texts(w.harness).front();
}

}  // namespace
}  // namespace zk::frontend_root
