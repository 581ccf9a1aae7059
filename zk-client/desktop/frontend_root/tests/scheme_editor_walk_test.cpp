// The scheme editor page reached from the Setup page, end to end, headless through the UI test kit
// over the program's desktop with the root frame installed as the program installs it, on a game
// folder with a supplied option scheme and a user folder of the test's own: from the title the user
// takes the classic menus, opens the local setup from Play, opens the option editor from the
// setup's tabs, loads "options/a.opt", types a new round time and applies it; the Setup page comes
// back with the edited bytes in its draft.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classic_setup_walk.h"
#include "desktop_walk.h"
#include "zk/base/bytes.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

struct SchemeEditorWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;

  SchemeEditorWalk() {
    game.add_required_files();
    game.add_file("options/a.opt", testkit::write_default_option_scheme());
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    install_frontend_root(*desktop);
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    until_jobs_done();
  }
  SchemeEditorWalk(const SchemeEditorWalk&) = delete;
  SchemeEditorWalk& operator=(const SchemeEditorWalk&) = delete;
  ~SchemeEditorWalk() {
    harness.set_app(nullptr);
    steps.reset();
    desktop.reset();
  }

  void until_jobs_done() { ASSERT_TRUE(steps->until_jobs_done()) << "the data job did not answer"; }
  void click(Role role, std::string_view name) { ASSERT_TRUE(steps->click(role, name)) << name << steps->buttons(); }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  // The last frame's node whose label starts with `prefix`.
  [[nodiscard]] std::optional<ui::WidgetId> node_starting(std::string_view prefix) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label && node.label->starts_with(prefix)) return id;
    return std::nullopt;
  }
  // The text field captioned by the label.
  [[nodiscard]] std::optional<ui::WidgetId> field_captioned(std::string_view caption) const {
    const auto label = harness.find_node_id(Role::Label, caption);
    if (!label) return std::nullopt;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == Role::TextInput && !node.labelled_by.empty() && node.labelled_by.front() == *label)
        return id;
    return std::nullopt;
  }
  // Focus by a click, everything selected and deleted, the text typed and Enter.
  void type_into(ui::WidgetId field, std::string text) {
    ASSERT_TRUE(steps->click(field));
    steps->key(Key::A, ui::Modifiers{.ctrl = true});
    steps->key(Key::Backspace);
    harness.push(ui::InputEvent::text_event(std::move(text)));
    harness.frame();
    steps->key(Key::Enter);
  }
};

TEST(SchemeEditorSetupWalk, FromTheTitleTheOptionEditorOfTheSetupPutsTheEditedBytesIntoTheDraft) {
  SchemeEditorWalk w;
  // From the title to the original-style local Setup, and its option editor tab.
  ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*w.steps, *w.desktop));
  w.click(Role::Button, "Option editor");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);
  ASSERT_EQ(w.desktop->shell().sub_page, static_cast<std::uint8_t>(app::EditorKind::Options));
  w.until_jobs_done();

  // The supplied scheme by its file name.
  const std::optional<ui::WidgetId> name_field = w.field_captioned("Option scheme filename");
  ASSERT_TRUE(name_field) << w.steps->buttons();
  w.type_into(*name_field, "options/a.opt");
  ASSERT_EQ(w.desktop->scheme_editor().option_file_name, "options/a.opt");
  w.click(Role::Button, "Load option scheme");
  w.until_jobs_done();
  w.harness.frame();
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value()) << w.desktop->data().status_line;
  ASSERT_EQ(w.desktop->scheme_documents().options->working, testkit::write_default_option_scheme());

  // Round time (word 0) typed by keys.
  const std::optional<ui::WidgetId> round_time = w.node_starting("OPT word 0 ");
  ASSERT_TRUE(round_time) << w.steps->buttons();
  w.type_into(*round_time, "12");
  const std::vector<std::uint8_t> edited = w.desktop->scheme_documents().options->working;
  ASSERT_EQ(base::read_i32_le(edited, 7), 12) << w.desktop->data().status_line;

  // Apply is below the raw words, out of the window's view: a reader's click reaches it.
  ASSERT_TRUE(w.harness.act_on_node(Role::Button, "Apply option changes", ui::kActionClick));
  w.harness.frames(2);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Setup);
  ASSERT_TRUE(w.desktop->shell().options_file.has_value());
  EXPECT_EQ(*w.desktop->shell().options_file, edited);
  // The document was committed with the bytes the draft took.
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value());
  EXPECT_EQ(w.desktop->scheme_documents().options->original, edited);
  EXPECT_TRUE(w.steps->jobs_idle_within());
}

}  // namespace
}  // namespace zk::frontend_root
