// The scheme editor page reached from the Setup page, end to end, headless through the UI test kit
// over the program's desktop with the root frame installed as the program installs it, on a game
// folder with a supplied option scheme and a user folder of the test's own: from the title the user
// takes the classic menus, opens the local setup from Play, opens the option editor from the
// setup's tabs, loads "options/a.opt", types a new round time and applies it; the Setup page comes
// back with the edited bytes in its draft.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classic_setup_walk.h"
#include "desktop_walk.h"
#include "zk/base/bytes.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/scheme_editor/scheme_controls.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_library/scheme_library.h"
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
    start_desktop();
  }
  // A new desktop over the same folders, as a restart of the program makes it.
  void start_desktop() {
    harness.set_app(nullptr);
    steps.reset();
    desktop.reset();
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
  void click(Role role, std::string_view name) {
    ASSERT_TRUE(steps->click(role, name)) << name << steps->buttons();
  }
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
  // From wherever the walk stands (the title and the modern hub take the classic menus first) to
  // the Library's section `section`, its library read.
  void to_library_section(std::string_view section) {
    if (desktop->menu().modern) {
      ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*steps, *desktop));
      click(Role::Button, "Back");
      if (desktop->page() != shell::ShellPage::Home) click(Role::Button, "Back");
    }
    ASSERT_EQ(desktop->page(), shell::ShellPage::Home) << steps->buttons();
    click(Role::Button, "Library");
    click(Role::Button, section);
    ASSERT_EQ(desktop->page(), shell::ShellPage::LibraryEditor);
    until_jobs_done();
  }
  // The user-copy name field set to `text`.
  void name_as(std::string text) {
    const std::optional<ui::WidgetId> field = field_captioned("Scheme user-copy name");
    ASSERT_TRUE(field) << steps->buttons();
    type_into(*field, std::move(text));
  }
  // "Save user scheme copy" by a reader's click (it may lie below the window's view), its job done.
  void save_copy() {
    ASSERT_TRUE(harness.act_on_node(Role::Button, "Save user scheme copy", ui::kActionClick));
    harness.frames(2);
    until_jobs_done();
    harness.frames(2);
  }
  // Whether a node of the last frame is named `text` or holds it as its value.
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == text || node.value == std::string(text)) return true;
    return false;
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
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value()) << w.desktop->data().status_line();
  ASSERT_EQ(w.desktop->scheme_documents().options->working, testkit::write_default_option_scheme());

  // Round time (word 0) typed by keys.
  const std::optional<ui::WidgetId> round_time = w.node_starting("OPT word 0 ");
  ASSERT_TRUE(round_time) << w.steps->buttons();
  w.type_into(*round_time, "12");
  const std::vector<std::uint8_t> edited = w.desktop->scheme_documents().options->working;
  ASSERT_EQ(base::read_i32_le(edited, 7), 12) << w.desktop->data().status_line();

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

// The option editor with the classic menus: a changed value, then Cancel (Back) asks; "Continue
// editing" keeps the page and the edit, Cancel asks again, "Discard and return" leaves for the
// Library with the edit dropped; Escape after a new edit asks the same, and "Apply and return"
// leaves too.
TEST(SchemeEditorSetupWalk, BackFromAChangedOptionSchemeAsksAndEachAnswerLeavesOrStays) {
  SchemeEditorWalk w;
  ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*w.steps, *w.desktop));
  w.click(Role::Button, "Option editor");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);
  w.until_jobs_done();
  w.click(Role::Button, "New frontend default options");
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value()) << w.desktop->data().status_line();
  const std::optional<ui::WidgetId> round_time = w.node_starting("OPT word 0 ");
  ASSERT_TRUE(round_time) << w.steps->buttons();
  w.type_into(*round_time, "12");
  ASSERT_NE(w.desktop->scheme_documents().options->working, w.desktop->scheme_documents().options->original);

  w.click(Role::Button, "Cancel");
  ASSERT_NE(w.harness.find_node(Role::Label, "Unapplied option changes"), nullptr) << w.steps->buttons();
  ASSERT_NE(w.harness.find_node(Role::Button, "Continue editing"), nullptr) << w.steps->buttons();
  w.click(Role::Button, "Continue editing");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);
  EXPECT_EQ(w.harness.find_node(Role::Label, "Unapplied option changes"), nullptr);
  EXPECT_EQ(base::read_i32_le(w.desktop->scheme_documents().options->working, 7), 12);

  w.click(Role::Button, "Cancel");
  ASSERT_NE(w.harness.find_node(Role::Button, "Discard and return"), nullptr) << w.steps->buttons();
  w.click(Role::Button, "Discard and return");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  EXPECT_FALSE(w.desktop->leave_fields().scheme.option_choice_open);

  // Again, by Escape, and applied this time.
  w.click(Role::Button, "Option editor");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);
  if (!w.desktop->scheme_documents().options) w.click(Role::Button, "New frontend default options");
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value());
  EXPECT_NE(base::read_i32_le(w.desktop->scheme_documents().options->working, 7), 12);
  const std::optional<ui::WidgetId> again = w.node_starting("OPT word 0 ");
  ASSERT_TRUE(again) << w.steps->buttons();
  w.type_into(*again, "13");
  const std::vector<std::uint8_t> edited = w.desktop->scheme_documents().options->working;
  w.steps->key(Key::Escape);
  ASSERT_NE(w.harness.find_node(Role::Button, "Apply and return"), nullptr) << w.steps->buttons();
  w.click(Role::Button, "Apply and return");
  w.harness.frames(2);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  ASSERT_TRUE(w.desktop->shell().options_file.has_value());
  EXPECT_EQ(*w.desktop->shell().options_file, edited);
  EXPECT_TRUE(w.steps->jobs_idle_within());
}

// The saved library's option (or weapon) record of that name, read from the user folder's file.
std::optional<std::vector<std::uint8_t>> saved_scheme(const testkit::GameFolder& user, std::string_view name,
                                                      bool weapons) {
  std::ifstream file(user.path(std::string(scheme_library::kSchemeLibraryFileName)), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  const auto library = scheme_library::decode_scheme_library(bytes);
  if (!library) return std::nullopt;
  for (const scheme_library::SchemeRecord& record : *library)
    if (record.is_weapons == weapons && record.name == name) return record.payload;
  return std::nullopt;
}
std::optional<std::vector<std::uint8_t>> saved_options(const testkit::GameFolder& user,
                                                       std::string_view name) {
  return saved_scheme(user, name, false);
}

// Library › Options schemes with the classic menus: a scheme saved as "Mine", then saved again with
// another round time under the same name. The second save asks before it replaces; "Keep it" leaves
// the file as it was, "Replace" writes the new bytes, and after a restart the saved "Mine" loads
// with them.
TEST(SchemeEditorLibraryWalk, SavingUnderATakenNameAsksAndOnlyReplaceOverwritesTheSavedScheme) {
  SchemeEditorWalk w;
  const auto to_options_schemes = [&w] {
    if (w.desktop->menu().modern) {
      ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*w.steps, *w.desktop));
      w.click(Role::Button, "Back");
      if (w.desktop->page() != shell::ShellPage::Home) w.click(Role::Button, "Back");
    }
    ASSERT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();
    w.click(Role::Button, "Library");
    w.click(Role::Button, "Options schemes");
    ASSERT_EQ(w.desktop->page(), shell::ShellPage::LibraryEditor);
    w.until_jobs_done();
  };
  const auto round_time = [&w](std::string text) {
    const std::optional<ui::WidgetId> field = w.node_starting("OPT word 0 ");
    ASSERT_TRUE(field) << w.steps->buttons();
    w.type_into(*field, std::move(text));
  };
  const auto save = [&w] {
    ASSERT_TRUE(w.harness.act_on_node(Role::Button, "Save user scheme copy", ui::kActionClick));
    w.harness.frames(2);
    w.until_jobs_done();
    w.harness.frames(2);
  };
  ASSERT_NO_FATAL_FAILURE(to_options_schemes());
  w.click(Role::Button, "New frontend default options");
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value()) << w.desktop->data().status_line();
  ASSERT_NO_FATAL_FAILURE(round_time("12"));
  const std::optional<ui::WidgetId> name = w.field_captioned("Scheme user-copy name");
  ASSERT_TRUE(name) << w.steps->buttons();
  w.type_into(*name, "Mine");
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(w.desktop->data().status_line(), scheme_editor_storage::kSchemesSaved);
  const std::vector<std::uint8_t> first = w.desktop->scheme_documents().options->working;
  ASSERT_EQ(saved_options(w.user, "Mine"), first);
  EXPECT_EQ(w.harness.find_node(Role::Label, "Replace scheme?"), nullptr);

  // The same name again, with another round time: asked, and kept.
  ASSERT_NO_FATAL_FAILURE(round_time("20"));
  const std::vector<std::uint8_t> second = w.desktop->scheme_documents().options->working;
  ASSERT_NE(second, first);
  ASSERT_NO_FATAL_FAILURE(save());
  ASSERT_NE(w.harness.find_node(Role::Label, "Replace scheme?"), nullptr) << w.steps->buttons();
  EXPECT_NE(w.harness.find_node(Role::Label, "A saved scheme is already called Mine."), nullptr);
  EXPECT_EQ(w.steps->focused(), "Keep it");
  EXPECT_TRUE(w.steps->node(Role::Button, "Save user scheme copy")->disabled);
  w.click(Role::Button, "Keep it");
  w.until_jobs_done();
  EXPECT_EQ(w.harness.find_node(Role::Label, "Replace scheme?"), nullptr);
  EXPECT_EQ(saved_options(w.user, "Mine"), first) << w.desktop->data().status_line();

  // Asked again, and replaced.
  ASSERT_NO_FATAL_FAILURE(save());
  ASSERT_NE(w.harness.find_node(Role::Button, "Replace"), nullptr) << w.steps->buttons();
  w.click(Role::Button, "Replace");
  w.until_jobs_done();
  w.harness.frames(2);
  EXPECT_EQ(w.desktop->data().status_line(), scheme_editor_storage::kSchemesSaved);
  EXPECT_EQ(saved_options(w.user, "Mine"), second);

  // A restart over the same user folder finds the replaced scheme; the classic menus were kept.
  w.start_desktop();
  w.harness.frames(2);
  ASSERT_NO_FATAL_FAILURE(to_options_schemes());
  w.click(Role::Button, "Reload saved scheme library");
  w.until_jobs_done();
  w.click(Role::Button, "Saved user presets");
  w.click(Role::Button, "Use preset Mine");
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value()) << w.desktop->data().status_line();
  EXPECT_EQ(w.desktop->scheme_documents().options->working, second);
  EXPECT_TRUE(w.steps->jobs_idle_within());
}

}  // namespace
}  // namespace zk::frontend_root
namespace zk::frontend_root {
namespace {

// The classic option scheme editor's whole life in one walk, from the title: Library › Options
// schemes refuses the bad names with their sentences and writes nothing; an edit is saved as
// "Mine"; a second edit cancelled leaves the saved scheme as it was; after a restart the saved
// "Mine" loads with its bytes, is changed and saved again under its name, which asks before
// replacing; the setup's drop-down chooses it by name; the setup's own Option editor tab is left by
// Escape, the Library by Escape and by Back and the Setup by Back, each to the page it came from.
TEST(SchemeEditorLibraryWalk, TheClassicOptionEditorFromOpenToReplaceCancelAndBackInOneWalk) {
  SchemeEditorWalk w;
  const auto to_options_schemes = [&w] {
    if (w.desktop->menu().modern) {
      ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*w.steps, *w.desktop));
      w.click(Role::Button, "Back");
      if (w.desktop->page() != shell::ShellPage::Home) w.click(Role::Button, "Back");
    }
    ASSERT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();
    w.click(Role::Button, "Library");
    w.click(Role::Button, "Options schemes");
    ASSERT_EQ(w.desktop->page(), shell::ShellPage::LibraryEditor);
    w.until_jobs_done();
  };
  const auto round_time = [&w](std::string text) {
    const std::optional<ui::WidgetId> field = w.node_starting("OPT word 0 ");
    ASSERT_TRUE(field) << w.steps->buttons();
    w.type_into(*field, std::move(text));
  };
  const auto name_as = [&w](std::string text) {
    const std::optional<ui::WidgetId> field = w.field_captioned("Scheme user-copy name");
    ASSERT_TRUE(field) << w.steps->buttons();
    w.type_into(*field, std::move(text));
  };
  const auto save = [&w] {
    ASSERT_TRUE(w.harness.act_on_node(Role::Button, "Save user scheme copy", ui::kActionClick));
    w.harness.frames(2);
    w.until_jobs_done();
    w.harness.frames(2);
  };
  const auto shows = [&w](std::string_view text) {
    for (const auto& [id, node] : w.harness.tree().nodes)
      if (ui_testkit::node_name(node) == text || node.value == std::string(text)) return true;
    return false;
  };
  const std::filesystem::path library_file =
      std::filesystem::path(w.user.root()) / std::string(scheme_library::kSchemeLibraryFileName);

  // Opened from the title; the bad names are refused, each with its sentence, and nothing is saved.
  ASSERT_NO_FATAL_FAILURE(to_options_schemes());
  w.click(Role::Button, "New frontend default options");
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value()) << w.desktop->data().status_line();
  const std::string rule(scheme_library::kSchemeNameRule);
  const std::vector<std::pair<std::string, std::string>> bad_names{
      {std::string(21, 'L'), rule},
      {"two words", rule},
      {"CON", "CON is a name Windows keeps for a device. Choose another name."},
      {"Default", std::string(scheme_library::kBuiltInSchemeNameRefusal)},
  };
  for (const auto& [typed, sentence] : bad_names) {
    SCOPED_TRACE(typed);
    ASSERT_NO_FATAL_FAILURE(name_as(typed));
    EXPECT_EQ(w.desktop->scheme_editor().user_copy_name, typed) << "the name is not cut";
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_TRUE(shows(sentence)) << w.desktop->data().status_line() << w.steps->buttons();
    EXPECT_FALSE(std::filesystem::exists(library_file));
  }

  // A changed round time saved under a new name.
  ASSERT_NO_FATAL_FAILURE(round_time("12"));
  ASSERT_NO_FATAL_FAILURE(name_as("Mine"));
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(w.desktop->data().status_line(), scheme_editor_storage::kSchemesSaved);
  const std::vector<std::uint8_t> first = w.desktop->scheme_documents().options->working;
  ASSERT_EQ(saved_options(w.user, "Mine"), first);
  // Applied, so that the next edit is the only unapplied change.
  ASSERT_TRUE(w.harness.act_on_node(Role::Button, "Apply option changes", ui::kActionClick));
  w.harness.frames(2);
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Library) << w.steps->buttons();

  // An edit cancelled: the question, "Discard and return", and neither the saved scheme nor the
  // editor's applied bytes took it.
  w.click(Role::Button, "Options schemes");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::LibraryEditor);
  w.until_jobs_done();
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value());
  ASSERT_NO_FATAL_FAILURE(round_time("30"));
  ASSERT_NE(w.desktop->scheme_documents().options->working, first);
  w.click(Role::Button, "Back");
  ASSERT_NE(w.harness.find_node(Role::Button, "Discard and return"), nullptr) << w.steps->buttons();
  w.click(Role::Button, "Discard and return");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Library) << w.steps->buttons();
  EXPECT_EQ(saved_options(w.user, "Mine"), first);
  if (w.desktop->scheme_documents().options)
    EXPECT_EQ(w.desktop->scheme_documents().options->original, first);
  // The Library is left by Escape.
  w.steps->key(Key::Escape);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();

  // A restart over the same user folder: the saved "Mine" loads with its bytes.
  w.start_desktop();
  w.harness.frames(2);
  for (int i = 0; i < 4 && w.desktop->page() != shell::ShellPage::Home; ++i) w.steps->key(Key::Enter);
  ASSERT_NO_FATAL_FAILURE(to_options_schemes());
  w.click(Role::Button, "Reload saved scheme library");
  w.until_jobs_done();
  w.click(Role::Button, "Saved user presets");
  w.click(Role::Button, "Use preset Mine");
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value()) << w.desktop->data().status_line();
  EXPECT_EQ(w.desktop->scheme_documents().options->working, first);

  // Changed and saved again under its name: asked first, then replaced.
  ASSERT_NO_FATAL_FAILURE(round_time("20"));
  const std::vector<std::uint8_t> second = w.desktop->scheme_documents().options->working;
  ASSERT_NE(second, first);
  ASSERT_NO_FATAL_FAILURE(name_as("Mine"));
  ASSERT_NO_FATAL_FAILURE(save());
  ASSERT_NE(w.harness.find_node(Role::Label, "Replace scheme?"), nullptr) << w.steps->buttons();
  EXPECT_EQ(saved_options(w.user, "Mine"), first) << "nothing is replaced before the answer";
  w.click(Role::Button, "Replace");
  w.until_jobs_done();
  w.harness.frames(2);
  EXPECT_EQ(saved_options(w.user, "Mine"), second) << w.desktop->data().status_line();

  // Left by Back, applying what is still unapplied when asked; then the Library by Back.
  w.click(Role::Button, "Back");
  if (w.harness.find_node(Role::Button, "Apply and return") != nullptr)
    w.click(Role::Button, "Apply and return");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Library) << w.steps->buttons();
  w.click(Role::Button, "Back");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();

  // The setup's drop-down offers "Mine" by name and takes its bytes.
  w.click(Role::Button, "Play");
  if (w.desktop->page() == shell::ShellPage::Play) w.click(Role::Button, "Local hotseat setup");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup);
  // The setup reads the saved library for its drop-downs.
  ASSERT_TRUE(w.steps->until(
      [&] { return w.desktop->scheme_editor().scheme_library_loaded && w.desktop->data().slot.empty(); }));
  w.harness.frames(2);
  w.click(Role::ComboBox, "Option scheme");
  const ui::AccessNode* offered = w.harness.find_node(Role::ListBoxOption, "Mine");
  ASSERT_NE(offered, nullptr) << w.steps->buttons();
  ASSERT_TRUE(w.steps->click(offered));
  w.harness.frames(2);
  ASSERT_TRUE(w.desktop->shell().options_file.has_value());
  EXPECT_EQ(*w.desktop->shell().options_file, second);
  const ui::AccessNode* chooser = w.harness.find_node(Role::ComboBox, "Option scheme");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->value, std::optional<std::string>("Mine"));

  // The setup's Option editor tab, unchanged, is left by Escape without a question, and the Setup
  // by Back.
  w.click(Role::Button, "Option editor");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);
  w.until_jobs_done();
  w.steps->key(Key::Escape);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  EXPECT_EQ(*w.desktop->shell().options_file, second);
  // Back from the Setup returns to the page that opened it (Play, when it was shown), and Back there
  // to Home.
  w.click(Role::Button, "Back");
  if (w.desktop->page() == shell::ShellPage::Play) w.click(Role::Button, "Back");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();
  EXPECT_TRUE(w.steps->jobs_idle_within());
}

// A weapon document's bytes as the library stores them.
template <class Image>
std::vector<std::uint8_t> bytes_of(const Image& image) {
  return {image.begin(), image.end()};
}

// The first slider word of weapon row 0 that the page shows, as its numeric entry's label begins.
std::string first_weapon_word_prefix(scheme_editor::WeaponField& chosen) {
  for (const std::uint8_t word : scheme_editor::weapon_editor_word_order()) {
    const std::optional<scheme_editor::WeaponField> field = scheme_editor::weapon_field(word);
    if (!field || !field->slider || field->maximum <= field->minimum) continue;
    chosen = *field;
    return "WEP word" + std::to_string(word) + " input" + std::to_string(field->input) + ";";
  }
  return {};
}

// The classic weapon scheme editor's whole life in one walk, from the title: Library › Weapon
// schemes loads the supplied file, refuses the bad names with their sentences and writes nothing;
// an edit is saved as "Mine"; a second edit cancelled leaves the saved scheme and the applied bytes
// as they were; after a restart the saved "Mine" loads with its bytes, is changed and saved again
// under its name, which asks before replacing ("Keep it" keeps the file, "Replace" writes); the
// setup's drop-down chooses it by name; the setup's own Weapon editor tab is left by Escape, the
// Library by Escape and by Back and the Setup by Back, each to the page it came from.
TEST(SchemeEditorLibraryWalk, TheClassicWeaponEditorFromOpenToReplaceCancelAndBackInOneWalk) {
  SchemeEditorWalk w;
  scheme_editor::WeaponField field;
  const std::string word_prefix = first_weapon_word_prefix(field);
  ASSERT_FALSE(word_prefix.empty());
  // A value of the field other than the one the working bytes hold.
  const auto set_word = [&](std::vector<std::uint8_t>& edited) {
    ASSERT_NE(w.desktop->scheme_documents().weapons, nullptr);
    const std::int32_t now =
        formats::weapon_word(w.desktop->scheme_documents().weapons->working, 0, field.word);
    const std::int32_t next = now == field.minimum ? field.minimum + 1 : field.minimum;
    const std::optional<ui::WidgetId> entry = w.node_starting(word_prefix);
    ASSERT_TRUE(entry) << word_prefix << w.steps->buttons();
    w.type_into(*entry, std::to_string(next));
    edited = bytes_of(w.desktop->scheme_documents().weapons->working);
    ASSERT_EQ(formats::weapon_word(edited, 0, field.word), next) << w.desktop->data().status_line();
  };
  const std::filesystem::path library_file =
      std::filesystem::path(w.user.root()) / std::string(scheme_library::kSchemeLibraryFileName);

  // Opened from the title, the supplied scheme loaded by its file name.
  ASSERT_NO_FATAL_FAILURE(w.to_library_section("Weapon schemes"));
  const std::optional<ui::WidgetId> file_field = w.field_captioned("Weapon scheme filename");
  ASSERT_TRUE(file_field) << w.steps->buttons();
  w.type_into(*file_field, "Weapons/Tumbets.wep");
  w.click(Role::Button, "Load weapon scheme");
  w.until_jobs_done();
  w.harness.frames(2);
  ASSERT_NE(w.desktop->scheme_documents().weapons, nullptr) << w.desktop->data().status_line();
  const std::vector<std::uint8_t> supplied = testkit::write_playable_weapon_scheme();
  ASSERT_EQ(bytes_of(w.desktop->scheme_documents().weapons->working), supplied);

  // The bad names are refused, each with its sentence, and nothing is saved.
  const std::string rule(scheme_library::kSchemeNameRule);
  const std::vector<std::pair<std::string, std::string>> bad_names{
      {std::string(21, 'W'), rule},
      {"two words", rule},
      {"CON", "CON is a name Windows keeps for a device. Choose another name."},
      {"Default", std::string(scheme_library::kBuiltInSchemeNameRefusal)},
  };
  for (const auto& [typed, sentence] : bad_names) {
    SCOPED_TRACE(typed);
    ASSERT_NO_FATAL_FAILURE(w.name_as(typed));
    EXPECT_EQ(w.desktop->scheme_editor().user_copy_name, typed) << "the name is not cut";
    ASSERT_NO_FATAL_FAILURE(w.save_copy());
    EXPECT_TRUE(w.shows(sentence)) << w.desktop->data().status_line() << w.steps->buttons();
    EXPECT_FALSE(std::filesystem::exists(library_file));
  }

  // A changed word saved under a new name, then applied.
  std::vector<std::uint8_t> first;
  ASSERT_NO_FATAL_FAILURE(set_word(first));
  ASSERT_NE(first, supplied);
  ASSERT_NO_FATAL_FAILURE(w.name_as("Mine"));
  ASSERT_NO_FATAL_FAILURE(w.save_copy());
  EXPECT_EQ(w.desktop->data().status_line(), scheme_editor_storage::kSchemesSaved);
  ASSERT_EQ(saved_scheme(w.user, "Mine", true), first);
  EXPECT_FALSE(saved_scheme(w.user, "Mine", false).has_value()) << "saved as a weapon scheme only";
  ASSERT_TRUE(w.harness.act_on_node(Role::Button, "Apply weapon changes", ui::kActionClick));
  w.harness.frames(2);
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Library) << w.steps->buttons();

  // An edit cancelled: Back asks, "Discard and return" leaves, and neither the saved scheme nor the
  // editor's applied bytes took it.
  w.click(Role::Button, "Weapon schemes");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::LibraryEditor);
  w.until_jobs_done();
  ASSERT_NE(w.desktop->scheme_documents().weapons, nullptr);
  std::vector<std::uint8_t> cancelled;
  ASSERT_NO_FATAL_FAILURE(set_word(cancelled));
  ASSERT_NE(cancelled, first);
  w.click(Role::Button, "Back");
  ASSERT_NE(w.harness.find_node(Role::Button, "Discard and return"), nullptr) << w.steps->buttons();
  w.click(Role::Button, "Discard and return");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Library) << w.steps->buttons();
  EXPECT_EQ(saved_scheme(w.user, "Mine", true), first);
  if (w.desktop->scheme_documents().weapons)
    EXPECT_EQ(bytes_of(w.desktop->scheme_documents().weapons->original), first);
  w.steps->key(Key::Escape);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();

  // A restart over the same user folder: the saved "Mine" loads with its bytes.
  w.start_desktop();
  w.harness.frames(2);
  for (int i = 0; i < 4 && w.desktop->page() != shell::ShellPage::Home; ++i) w.steps->key(Key::Enter);
  ASSERT_NO_FATAL_FAILURE(w.to_library_section("Weapon schemes"));
  w.click(Role::Button, "Reload saved scheme library");
  w.until_jobs_done();
  w.click(Role::Button, "Saved user presets");
  w.click(Role::Button, "Use preset Mine");
  ASSERT_NE(w.desktop->scheme_documents().weapons, nullptr) << w.desktop->data().status_line();
  EXPECT_EQ(bytes_of(w.desktop->scheme_documents().weapons->working), first);

  // Changed and saved again under its name: asked, kept by "Keep it", asked again and replaced.
  std::vector<std::uint8_t> second;
  ASSERT_NO_FATAL_FAILURE(set_word(second));
  ASSERT_NE(second, first);
  ASSERT_NO_FATAL_FAILURE(w.name_as("Mine"));
  ASSERT_NO_FATAL_FAILURE(w.save_copy());
  ASSERT_NE(w.harness.find_node(Role::Label, "Replace scheme?"), nullptr) << w.steps->buttons();
  EXPECT_NE(w.harness.find_node(Role::Label, "A saved scheme is already called Mine."), nullptr);
  w.click(Role::Button, "Keep it");
  w.until_jobs_done();
  EXPECT_EQ(w.harness.find_node(Role::Label, "Replace scheme?"), nullptr);
  EXPECT_EQ(saved_scheme(w.user, "Mine", true), first) << "nothing is replaced before the answer";
  ASSERT_NO_FATAL_FAILURE(w.save_copy());
  ASSERT_NE(w.harness.find_node(Role::Button, "Replace"), nullptr) << w.steps->buttons();
  w.click(Role::Button, "Replace");
  w.until_jobs_done();
  w.harness.frames(2);
  EXPECT_EQ(saved_scheme(w.user, "Mine", true), second) << w.desktop->data().status_line();

  // Left by Back, applying what is still unapplied when asked; then the Library by Back.
  w.click(Role::Button, "Back");
  if (w.harness.find_node(Role::Button, "Apply and return") != nullptr)
    w.click(Role::Button, "Apply and return");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Library) << w.steps->buttons();
  w.click(Role::Button, "Back");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();

  // The setup's drop-down offers "Mine" by name and takes its bytes.
  w.click(Role::Button, "Play");
  if (w.desktop->page() == shell::ShellPage::Play) w.click(Role::Button, "Local hotseat setup");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup);
  ASSERT_TRUE(w.steps->until(
      [&] { return w.desktop->scheme_editor().scheme_library_loaded && w.desktop->data().slot.empty(); }));
  w.harness.frames(2);
  w.click(Role::ComboBox, "Weapon scheme");
  const ui::AccessNode* offered = w.harness.find_node(Role::ListBoxOption, "Mine");
  ASSERT_NE(offered, nullptr) << w.steps->buttons();
  ASSERT_TRUE(w.steps->click(offered));
  w.harness.frames(2);
  EXPECT_EQ(w.desktop->shell().weapons_file, second);
  const ui::AccessNode* chooser = w.harness.find_node(Role::ComboBox, "Weapon scheme");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->value, std::optional<std::string>("Mine"));

  // The setup's Weapon editor tab, unchanged, is left by Escape without a question, and the Setup
  // by Back.
  w.click(Role::Button, "Weapon editor");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor);
  ASSERT_EQ(w.desktop->shell().sub_page, static_cast<std::uint8_t>(app::EditorKind::Weapons));
  w.until_jobs_done();
  w.steps->key(Key::Escape);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  EXPECT_EQ(w.desktop->shell().weapons_file, second);
  w.click(Role::Button, "Back");
  if (w.desktop->page() == shell::ShellPage::Play) w.click(Role::Button, "Back");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();
  EXPECT_TRUE(w.steps->jobs_idle_within());
}

}  // namespace
}  // namespace zk::frontend_root
