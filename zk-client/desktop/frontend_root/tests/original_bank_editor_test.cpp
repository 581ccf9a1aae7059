// The original-style bank editor through the root frame, with the menu backdrop imported: the
// library's sound bank page is the bank editor window with the tool's built-in layout, its bank
// library button opens the bank files window, and Escape closes that window, one dialog per press,
// before a further press leaves the page.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::ShellPage;
using ui::Role;

struct OriginalBankRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1024.0F, 768.0F}};

  OriginalBankRig() {
    auto root = std::make_unique<OriginalRootFrame>(RootFrameParts{});
    root->import_frontend_bitmap(
        dialog_geometry::kBackdropBitmapId,
        ui::load_ui_texture(harness.context(), "bitmap-227",
                            ui::color_image_new({4, 4}, std::vector<ui::Color32>(16, ui::Color32::rgba(0, 0, 0, 255))),
                            ui::TextureOptions{}));
    desktop->set_frontend_root(std::move(root));
    desktop->set_modern_menu(false);
    harness.set_app(desktop.get());
  }
  ~OriginalBankRig() { harness.set_app(nullptr); }
  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(Role::Button, name);
  }
};

TEST(OriginalBankEditor, TheLibrarysSoundBankPageIsTheBankEditorWindowAndEscapeClosesOneDialogAtATime) {
  OriginalBankRig rig;
  ASSERT_TRUE(shell::open_home_destination(rig.desktop->shell(), shell::kHomeLibrary));
  ASSERT_TRUE(shell::open_resource_editor(rig.desktop->shell(), app::EditorKind::SoundBanks));
  rig.harness.frames(3);
  ASSERT_EQ(rig.desktop->page(), ShellPage::LibraryEditor);
  EXPECT_NE(rig.harness.find_node(Role::Label, "Sound banks"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::Label, "Sound Configuration"), nullptr) << "the built-in layout";
  for (const char* name : {"Play", "Stop", "Set\u2026", "Restore", "Delete\u2026"}) {
    const ui::AccessNode* node = rig.button(name);
    ASSERT_NE(node, nullptr) << name;
    EXPECT_TRUE(node->disabled) << name << " without a user bank";
  }
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Bank library, metadata and sound files"));
  rig.harness.frames(2);
  ASSERT_NE(rig.button("Return to Sound Configuration"), nullptr);
  rig.harness.key(ui::Key::Escape);
  rig.harness.frames(2);
  EXPECT_EQ(rig.button("Return to Sound Configuration"), nullptr) << "Escape closed the bank files window";
  EXPECT_EQ(rig.desktop->page(), ShellPage::LibraryEditor) << "and only that";
  rig.harness.key(ui::Key::Escape);
  rig.harness.frames(3);
  EXPECT_NE(rig.desktop->page(), ShellPage::LibraryEditor) << "with no dialog open Escape leaves the page";
}

}  // namespace
}  // namespace zk::frontend_root
