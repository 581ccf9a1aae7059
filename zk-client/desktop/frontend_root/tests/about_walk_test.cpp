// The way to the supplied notes, headless: the desktop over a game folder with the fixture About
// document, the root frame installed as the program installs it, from the home page to Help, on to
// the credits page with the document laid out, back to Help and home, and Credits from the home
// page; each step read back through the accessibility tree (labels, enabled state, focus).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_walk.h"
#include "zk/about_document/about_document.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_ui/client_help.h"
#include "zk/frontend_ui/credits_page.h"
#include "zk/menu/menu_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/about_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::DesktopState;
using shell::ShellPage;
using ui::Role;

struct AboutWalkRig {
  testkit::GameFolder game;
  std::unique_ptr<DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  // The folder is complete before the desktop starts reading it.
  explicit AboutWalkRig(bool with_about_document = true) {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game.add_required_files();
    if (with_about_document) game.add_file(about_document::kAboutDocumentPath, testkit::fixture_about_rtf());
    desktop = DesktopState::new_desktop(game.root(), shell::DataFolderDiscovery::none());
    install_frontend_root(*desktop);
    harness.set_app(desktop.get());
  }

  void until_idle() {
    static_cast<void>(shell::testing::frames_until([this] { return !desktop->data_job_running(); },
                                                   [this] { static_cast<void>(harness.frame()); }));
    ASSERT_FALSE(desktop->data_job_running()) << "the data job did not finish";
    harness.frames(2);
  }
  void key(ui::Key key, int frames = 3) {
    harness.key(key);
    harness.frames(frames);
  }
  [[nodiscard]] const ui::AccessNode* node(Role role, std::string_view name) const {
    return harness.find_node(role, name);
  }
  [[nodiscard]] bool focused(Role role, std::string_view name) const {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    return id && ui::focused_widget(harness.context()) == id;
  }
  [[nodiscard]] std::optional<std::string> label_starting(std::string_view prefix) const {
    for (const auto& [id, shown] : harness.tree().nodes) {
      if (shown.label && shown.label->starts_with(prefix)) return *shown.label;
    }
    return std::nullopt;
  }

  void walk_to_home() {
    harness.frame();
    until_idle();
    ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
    for (int i = 0; i < 200 && node(Role::Button, "Press any button") == nullptr; ++i) harness.frame();
    ASSERT_NE(node(Role::Button, "Press any button"), nullptr) << "the Title";
    key(ui::Key::Enter);
    ASSERT_EQ(menu::menu_top(desktop->menu()), menu::MenuScreen::ControlsChoice);
    key(ui::Key::Enter);
    ASSERT_EQ(menu::menu_top(desktop->menu()), menu::MenuScreen::Home);
    ASSERT_EQ(desktop->page(), ShellPage::Home);
    // The modern menu's hub is Home; Help and Credits are the original-style home page's, which
    // shows with the classic choice.
    desktop->set_modern_menu(false);
    harness.frames(2);
    ASSERT_NE(node(Role::Button, "Help"), nullptr);
    // Nothing else occupies the data slot when the walk goes on.
    until_idle();
  }
};

TEST(AboutWalk, FromHomeThroughHelpToTheCreditsPageAndBack) {
  AboutWalkRig rig;
  rig.walk_to_home();

  // Help replaces the home page; Back from Help holds the focus.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Help"));
  rig.harness.frames(3);
  EXPECT_EQ(rig.node(Role::Button, "Play"), nullptr) << "the home page is not drawn under Help";
  EXPECT_NE(rig.node(Role::Label, frontend_ui::kHelpHeading), nullptr);
  EXPECT_NE(rig.node(Role::MultilineTextInput, frontend_ui::kClientGuideName), nullptr);
  EXPECT_NE(rig.node(Role::Label, frontend_ui::kContextHelpNotice), nullptr);
  EXPECT_NE(rig.node(Role::Label, frontend_ui::kManualAbsent), nullptr);
  EXPECT_EQ(rig.node(Role::Label, frontend_ui::kAboutAbsent), nullptr) << "the About document is present";
  const ui::AccessNode* notes = rig.node(Role::Button, frontend_ui::kReadSuppliedNotes);
  ASSERT_NE(notes, nullptr);
  EXPECT_FALSE(notes->disabled);
  EXPECT_TRUE(rig.focused(Role::Button, frontend_ui::kBackFromHelp));

  // Escape closes Help and the home page focuses its Help entry.
  rig.key(ui::Key::Escape);
  EXPECT_EQ(rig.node(Role::Label, frontend_ui::kHelpHeading), nullptr);
  EXPECT_TRUE(rig.focused(Role::Button, "Help"));

  // Help again, then the supplied notes: the credits page loads and lays out the document.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Help"));
  rig.harness.frames(3);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, frontend_ui::kReadSuppliedNotes));
  rig.harness.frame();
  rig.until_idle();
  EXPECT_NE(rig.node(Role::GenericContainer, frontend_ui::kCreditsBuiltInName), nullptr) << "the page's name";
  EXPECT_NE(rig.node(Role::MultilineTextInput, frontend_ui::kAboutTextName), nullptr);
  EXPECT_EQ(rig.node(Role::Label, frontend_ui::kAboutPlaceholder), nullptr);
  EXPECT_NE(rig.node(Role::Button, frontend_ui::kReloadAbout), nullptr);
  EXPECT_EQ(rig.node(Role::Button, frontend_ui::kCancelLoading), nullptr);
  EXPECT_TRUE(rig.focused(Role::Button, frontend_ui::kBackToHelp));
  const std::optional<std::string> status = rig.label_starting(frontend_ui::kAboutLoaded);
  ASSERT_TRUE(status.has_value()) << "the status line";
  EXPECT_TRUE(status->starts_with("Supplied About document loaded. Credits artwork is missing")) << *status;

  // Back to Help returns to the help dialog with the supplied notes focused.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, frontend_ui::kBackToHelp));
  rig.harness.frames(3);
  EXPECT_NE(rig.node(Role::Label, frontend_ui::kHelpHeading), nullptr);
  EXPECT_TRUE(rig.focused(Role::Button, frontend_ui::kReadSuppliedNotes));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, frontend_ui::kBackFromHelp));
  rig.harness.frames(3);
  EXPECT_TRUE(rig.focused(Role::Button, "Help"));

  // Credits from the home page: the accepted document is shown at once, Back leads to the main menu.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Credits"));
  rig.harness.frames(3);
  EXPECT_FALSE(rig.desktop->data_job_running()) << "an accepted document is not loaded again";
  EXPECT_NE(rig.node(Role::MultilineTextInput, frontend_ui::kAboutTextName), nullptr);
  EXPECT_TRUE(rig.focused(Role::Button, frontend_ui::kBackToMainMenu));
  rig.key(ui::Key::Escape);
  EXPECT_EQ(rig.node(Role::MultilineTextInput, frontend_ui::kAboutTextName), nullptr);
  EXPECT_TRUE(rig.focused(Role::Button, "Credits"));
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);
}

TEST(AboutWalk, AMissingDocumentLeavesThePageWhole) {
  AboutWalkRig rig(false);
  rig.walk_to_home();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Credits"));
  rig.harness.frame();
  rig.until_idle();
  EXPECT_NE(rig.node(Role::Label, frontend_ui::kAboutPlaceholder), nullptr);
  const ui::AccessNode* reload = rig.node(Role::Button, frontend_ui::kReloadAbout);
  ASSERT_NE(reload, nullptr) << "a failed load offers Reload again, not Cancel loading";
  EXPECT_FALSE(reload->disabled);
  EXPECT_TRUE(rig.label_starting("About document could not be loaded: ").has_value());
  ASSERT_TRUE(rig.harness.click_node(Role::Button, frontend_ui::kBackToMainMenu));
  rig.harness.frames(2);
  EXPECT_TRUE(rig.focused(Role::Button, "Credits"));
}

}  // namespace
}  // namespace zk::frontend_root
