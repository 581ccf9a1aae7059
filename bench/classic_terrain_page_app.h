// The original-style terrain page as a desktop app for the terrain page benchmarks: a desktop on the
// terrain editor's sub-page with its named library read, the front end's bitmap 227 as a plain
// 640 x 480 texture, and the whole page with its sections drawn every frame.
#pragma once

#include <memory>
#include <optional>

#include "shell_arrangement.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_frontend/original_terrain_page.h"
#include "zk/terrain_frontend/terrain_page_sections.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

#include "terrain_stroke.h"

namespace zk::bench_terrain {

class ClassicTerrainPageApp : public ui::DesktopApp {
 public:
  ClassicTerrainPageApp() {
    shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop_).sub_page = 3;
    editor().named_library.load_requested = true;
    editor().named_library.loaded = true;
  }
  [[nodiscard]] terrain_editor::TerrainEditorState& editor() {
    return shell::testing::arrange_terrain_editor(*desktop_);
  }
  [[nodiscard]] const terrain_editor::TerrainEditorState& editor() const {
    return desktop_->terrain_editor();
  }
  void load_backdrop(const ui::UiContext& context) {
    bitmaps_.insert_or_assign(227, plain_texture(context, 640, 480, "bitmap 227"));
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    (void)terrain_frontend::original_terrain_page(
        *desktop_, root, resources_, terrain_frontend::terrain_page_sections(*desktop_, resources_));
  }

 private:
  std::unique_ptr<shell::DesktopState> desktop_ =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  dialog_geometry::FrontendBitmaps bitmaps_;
  frontend_menu::FrontendStringTables strings_;
  terrain_frontend::TerrainPageResources resources_{&strings_, nullptr, &bitmaps_, {}};
};

}  // namespace zk::bench_terrain
