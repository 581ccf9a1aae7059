// The original-style terrain page reached from the classic Setup, end to end, headless through the
// UI test kit over the program's desktop with the root frame installed as the program installs it:
// from the title the user takes the classic menus, opens the local setup from Play and its
// "Terrain editor" tab; the page shows its tab row, Back, "Files and tools" and "Use landscape";
// the files window opens and Escape closes it; Edit drawing is chosen by the keys; the landscape
// code dialog closes on Escape and applies a typed code on Enter; Back returns to the Setup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_walk.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/testkit/game_folder.h"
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
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;

  TerrainPageWalk() {
    game.add_required_files();
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    install_frontend_root(*desktop);
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    until_jobs_done();
  }
  TerrainPageWalk(const TerrainPageWalk&) = delete;
  TerrainPageWalk& operator=(const TerrainPageWalk&) = delete;
  ~TerrainPageWalk() {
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
};

TEST(TerrainPageWalk, TheClassicSetupsTerrainEditorIsTheOriginalTerrainPage) {
  TerrainPageWalk w;
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  for (int i = 0; i < 4 && w.top() != MenuScreen::Home; ++i) w.steps->key(Key::Enter);
  ASSERT_EQ(w.top(), MenuScreen::Home);
  ASSERT_TRUE(w.steps->click(ui::widget_id_from_key_pair("menu-hub-card", "Settings")));
  w.harness.frames(30);
  ASSERT_EQ(w.top(), MenuScreen::Settings);
  w.steps->key(Key::E);
  w.click(Role::CheckBox, "Classic menus");
  ASSERT_FALSE(w.desktop->menu().modern);

  // Play, the local setup and its terrain editor tab.
  w.click(Role::Button, "Play");
  if (w.desktop->page() == shell::ShellPage::Play) w.click(Role::Button, "Local hotseat setup");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup);
  w.until_jobs_done();
  // The menu artwork's backdrop, as its import installs it.
  ui::ColorImage image;
  image.size = {640, 480};
  image.source_size = {640.0F, 480.0F};
  image.pixels.assign(640U * 480U, ui::Color32::rgba(20, 40, 80, 255));
  w.desktop->data().artwork.menu_textures.insert_or_assign(
      227, ui::load_ui_texture(w.harness.context(), "walk bitmap 227", std::move(image), {}));
  w.click(Role::Button, "Terrain editor");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);
  ASSERT_EQ(w.desktop->shell().sub_page, 3);
  w.until_jobs_done();

  w.harness.frame();

  // The page's controls, each with its label; the tabs as one list.
  for (const std::string_view tab : {"Select landscape", "Preview", "Edit drawing"})
    EXPECT_NE(w.node(Role::Tab, tab), nullptr) << tab << w.steps->buttons();
  EXPECT_NE(w.node(Role::ListBox, "Landscape pages"), nullptr);
  EXPECT_NE(w.node(Role::Button, "Back"), nullptr);
  ASSERT_NE(w.node(Role::Button, "Use landscape"), nullptr) << w.steps->buttons();
  ASSERT_NE(w.node(Role::Button, "Terrain files and tools"), nullptr);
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

  // The landscape code dialog (the Select landscape tab's chooser opens it): Escape closes it
  // without leaving the page; a typed code is applied by Enter.
  w.desktop->terrain_editor().code_dialog = terrain_editor::LandscapeCodeDialog{"", "", true, 2};
  w.harness.frames(2);
  ASSERT_NE(w.node(Role::TextInput, "Landscape code draft"), nullptr);
  EXPECT_TRUE(w.node(Role::Button, "Terrain files and tools")->disabled)
      << "the page is inert under the dialog";
  w.steps->key(Key::Escape);
  EXPECT_FALSE(w.desktop->terrain_editor().code_dialog.has_value());
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);
  w.desktop->terrain_editor().code_dialog = terrain_editor::LandscapeCodeDialog{"", "", true, 2};
  w.harness.frames(2);
  w.harness.push(ui::InputEvent::text_event("Island"));
  w.harness.frame();
  w.steps->key(Key::Enter);
  EXPECT_FALSE(w.desktop->terrain_editor().code_dialog.has_value());
  EXPECT_EQ(w.desktop->terrain_editor().shape_code_text, "Island");
  w.until_jobs_done();
  w.harness.frame();

  // Back returns to the Setup.
  w.click(Role::Button, "Back");
  w.harness.frame();
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Setup);
}

}  // namespace
}  // namespace zk::frontend_root
