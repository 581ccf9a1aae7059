// The original-style scheme editor in the root frame, over a desktop with the front end's backdrop
// imported, driven through the UI test kit: from the library's option editor the defaults open a
// document, a check box of the options page edits it, the strip's Undo and Redo step it, and Apply
// commits it and leaves; without the backdrop the shell's own scheme page stands in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_walk.h"
#include "shell_arrangement.h"
#include "zk/base/bytes.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/formats/game_config.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/scheme_editor/scheme_controls.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::ShellPage;
using ui::Role;

[[nodiscard]] shell::DataFolderDiscovery discovery_of(const std::optional<std::string>& user_folder) {
  shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
  if (user_folder) discovery.user_folder = *user_folder;
  return discovery;
}

struct OriginalSchemeRig {
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  explicit OriginalSchemeRig(bool backdrop, const std::optional<std::string>& user_folder = std::nullopt)
      : desktop(shell::DesktopState::new_desktop(std::nullopt, discovery_of(user_folder))) {
    // With a user folder the program's own result handlers take the data jobs' answers; the frame
    // below, with the backdrop imported, then stands in for the installed one.
    if (user_folder) install_frontend_root(*desktop);
    auto root = std::make_unique<OriginalRootFrame>(RootFrameParts{});
    if (backdrop) {
      root->import_frontend_bitmap(
          dialog_geometry::kBackdropBitmapId,
          ui::load_ui_texture(harness.context(), "bitmap-227",
                              ui::color_image_new({4, 4}, std::vector<ui::Color32>(16, ui::Color32::rgba(0, 0, 0, 255))),
                              ui::TextureOptions{}));
    }
    desktop->set_frontend_root(std::move(root));
    desktop->set_modern_menu(false);
    harness.set_app(desktop.get());
  }
  ~OriginalSchemeRig() { harness.set_app(nullptr); }
  [[nodiscard]] const ui::AccessNode* named(std::string_view name) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == name && node.role != Role::Label) return &node;
    return nullptr;
  }
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == text || node.value == std::string(text)) return true;
    return false;
  }
  void press(std::string_view name) {
    const ui::AccessNode* node = named(name);
    ASSERT_NE(node, nullptr) << name;
    ASSERT_TRUE(harness.act_on_node(node->role, name, ui::kActionClick)) << name;
    harness.frames(2);
  }
};

TEST(OriginalSchemeEditor, TheLibrarysOptionEditorEditsUndoesRedoesAndAppliesADefaultDocument) {
  OriginalSchemeRig rig(true);
  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomeLibrary));
  ASSERT_TRUE(rig.desktop->open_editor_page(app::EditorKind::Options));
  rig.harness.frames(3);
  ASSERT_EQ(rig.desktop->page(), ShellPage::LibraryEditor);
  ASSERT_NE(rig.named("Option editor"), nullptr) << "the original-style frame draws the page";
  EXPECT_TRUE(rig.shows("Choose a scheme below or use Default to begin."));
  // The status line: the pending status text, else the invitation.
  const std::string& status = rig.desktop->data().status_line();
  EXPECT_TRUE(rig.shows(status.empty() ? std::string("Edit the game options.") : status)) << status;

  rig.press("Default");
  ASSERT_TRUE(rig.desktop->scheme_documents().options.has_value()) << rig.desktop->data().status_line();
  EXPECT_EQ(rig.desktop->data().status_line(), "Original defaults selected. Apply to use them.");
  // A check box of the options page: word 17's.
  const std::string caption(scheme_editor::option_control_table()[17].default_caption);
  const ui::AccessNode* box = nullptr;
  for (const auto& [id, node] : rig.harness.tree().nodes)
    if (node.role == Role::CheckBox && node.label == caption) box = &node;
  ASSERT_NE(box, nullptr);
  const std::vector<std::uint8_t> original = rig.desktop->scheme_documents().options->working;
  ASSERT_TRUE(rig.harness.act_on_node(Role::CheckBox, caption, ui::kActionClick));
  rig.harness.frames(2);
  const std::vector<std::uint8_t> edited = rig.desktop->scheme_documents().options->working;
  ASSERT_NE(edited, original);
  rig.press("Undo");
  EXPECT_EQ(rig.desktop->scheme_documents().options->working, original);
  rig.press("Redo");
  EXPECT_EQ(rig.desktop->scheme_documents().options->working, edited);
  rig.press("Apply options");
  EXPECT_EQ(rig.desktop->page(), ShellPage::Library);
  ASSERT_TRUE(rig.desktop->scheme_documents().options.has_value());
  EXPECT_EQ(rig.desktop->scheme_documents().options->original, edited);
}

// The data status line that a terrain job wrote while the library page was shown stays that page's:
// the option editor opened afterwards shows its own invitation, then its own sentences.
TEST(OriginalSchemeEditor, TheOptionEditorShowsOnlyItsOwnStatusNotAnotherPagesMessage) {
  OriginalSchemeRig rig(true);
  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomeLibrary));
  rig.harness.frames(2);
  ASSERT_EQ(rig.desktop->page(), ShellPage::Library);
  const std::string terrain = "Terrain applied to the match setup.";
  rig.desktop->show_data_status(terrain);
  rig.harness.frames(2);
  ASSERT_TRUE(rig.desktop->open_editor_page(app::EditorKind::Options));
  rig.harness.frames(3);
  ASSERT_EQ(rig.desktop->page(), ShellPage::LibraryEditor);
  EXPECT_FALSE(rig.shows(terrain)) << "another page's message";
  EXPECT_TRUE(rig.shows("Edit the game options."));
  rig.press("Default");
  EXPECT_TRUE(rig.shows("Original defaults selected. Apply to use them."));
  EXPECT_FALSE(rig.shows(terrain));
}

TEST(OriginalSchemeEditor, FromTheSetupPageAWeaponEditLeftByEscapeIsAppliedThroughTheQuestion) {
  OriginalSchemeRig rig(true);
  shell::ShellState& shell = shell::testing::arrange_shell(*rig.desktop);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
  ASSERT_TRUE(shell::open_resource_editor(shell, app::EditorKind::Weapons));
  ASSERT_TRUE(scheme_editor::load_weapon_scheme_into_editor(
      shell::testing::arrange_scheme_documents(*rig.desktop), scheme_library::SchemeKind::Weapons,
      testkit::write_playable_weapon_scheme()));
  rig.harness.frames(3);
  ASSERT_EQ(rig.desktop->page(), ShellPage::SetupEditor);
  ASSERT_NE(rig.named("Weapon editor"), nullptr);

  // Row 8 from the list, then two of its sliders moved by keys.
  const std::string row8(formats::game_weapon_name_for_frontend_slot(8));
  ASSERT_TRUE(rig.harness.act_on_node(Role::ListBoxOption, row8, ui::kActionClick));
  rig.harness.frames(2);
  ASSERT_EQ(rig.desktop->scheme_documents().selected_row, 8U);
  std::vector<ui::WidgetId> sliders;
  for (const auto& [id, node] : rig.harness.tree().nodes)
    if (node.role == Role::Slider && !node.disabled) sliders.push_back(id);
  ASSERT_GE(sliders.size(), 2U);
  const formats::WeaponImage before = rig.desktop->scheme_documents().weapons->working;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t steps = rig.desktop->scheme_documents().weapons->undo.size();
    rig.harness.push(ui::InputEvent::accessibility_action(sliders[i], ui::kActionFocus));
    rig.harness.frame();
    // To the end of its range, or to the start when it is there already.
    rig.harness.key(ui::Key::End);
    rig.harness.frames(2);
    if (rig.desktop->scheme_documents().weapons->undo.size() == steps) {
      rig.harness.key(ui::Key::Home);
      rig.harness.frames(2);
    }
  }
  const formats::WeaponImage edited = rig.desktop->scheme_documents().weapons->working;
  ASSERT_NE(edited, before);
  EXPECT_EQ(rig.desktop->scheme_documents().weapons->undo.size(), 2U);

  // Escape asks first; Escape again changes nothing; Apply and return puts the bytes into the setup.
  rig.harness.key(ui::Key::Escape);
  rig.harness.frames(2);
  ASSERT_NE(rig.named("Apply and return"), nullptr) << "the unapplied-changes question";
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), rig.harness.find_node_id(Role::Button, "Continue editing"));
  rig.harness.key(ui::Key::Escape);
  rig.harness.frames(2);
  EXPECT_EQ(rig.desktop->page(), ShellPage::SetupEditor);
  ASSERT_TRUE(rig.harness.act_on_node(Role::Button, "Apply and return", ui::kActionClick));
  rig.harness.frames(2);
  EXPECT_EQ(rig.desktop->page(), ShellPage::Setup) << rig.desktop->data().status_line();
  EXPECT_TRUE(std::ranges::equal(rig.desktop->shell().weapons_file, edited));
}

// The Weapon editor tab of the option editor opened from the Setup page: without edits the page is
// left at once and the weapon editor opens in the same frame; with an edit the request waits for the
// unapplied-changes question, and its answer opens the weapon editor with the dialog state of the
// last visit forgotten.
TEST(OriginalSchemeEditor, TheWeaponEditorTabOpensTheWeaponEditorOnceTheOptionEditorIsLeft) {
  for (const bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "with an edit" : "without edits");
    OriginalSchemeRig rig(true);
    shell::ShellState& shell = shell::testing::arrange_shell(*rig.desktop);
    ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
    ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
    ASSERT_TRUE(shell::apply_options_file_to_setup(shell, base::Bytes(testkit::write_default_option_scheme())));
    ASSERT_TRUE(shell::open_resource_editor(shell, app::EditorKind::Options));
    auto opened = scheme_editor::open_option_scheme_document(base::Bytes(testkit::write_default_option_scheme()));
    ASSERT_TRUE(opened);
    shell::testing::arrange_scheme_documents(*rig.desktop).options = *std::move(opened);
    rig.harness.frames(3);
    ASSERT_EQ(rig.desktop->page(), ShellPage::SetupEditor);
    if (edited) {
      const std::string caption(scheme_editor::option_control_table()[17].default_caption);
      ASSERT_TRUE(rig.harness.act_on_node(Role::CheckBox, caption, ui::kActionClick));
      rig.harness.frames(2);
    }
    // A saved scheme chosen on this visit, which the next editor forgets.
    shell::testing::arrange_scheme_editor(*rig.desktop).user_scheme_selection =
        scheme_library::SchemeRecord{};
    shell::testing::arrange_scheme_editor(*rig.desktop).reserved_name_notice = 0;
    rig.press("Weapon editor");
    if (edited) {
      ASSERT_NE(rig.named("Apply and return"), nullptr) << "the unapplied-changes question";
      EXPECT_EQ(shell.sub_page, 1) << "the request waits for the answer";
      ASSERT_TRUE(rig.harness.act_on_node(Role::Button, "Apply and return", ui::kActionClick));
      rig.harness.frames(2);
    }
    EXPECT_EQ(rig.desktop->page(), ShellPage::SetupEditor) << rig.desktop->data().status_line();
    EXPECT_EQ(shell.sub_page, 2) << "the weapon editor";
    EXPECT_FALSE(rig.desktop->scheme_editor().user_scheme_selection.has_value());
    EXPECT_EQ(rig.desktop->scheme_editor().reserved_name_notice, scheme_editor_storage::kReservedNoticeHidden);
    rig.harness.frames(2);
    EXPECT_NE(rig.named("Weapon editor"), nullptr);
    // The continuation was used up: leaving the weapon editor stays on the Setup page.
    rig.press("Game controls");
    EXPECT_EQ(rig.desktop->page(), ShellPage::Setup);
    rig.harness.frames(2);
    EXPECT_EQ(rig.desktop->page(), ShellPage::Setup);
  }
}

// Bad names typed into the save-as window: each keeps the window open with its one sentence under
// the field (the same sentences the modern editor gives), the typed name whole, the confirm button
// disabled and no library written.
TEST(OriginalSchemeEditor, TheSaveAsWindowRefusesBadNamesUnderTheFieldAndCutsNothing) {
  testkit::GameFolder user;
  OriginalSchemeRig rig(true, user.root());
  shell::testing::DesktopWalk steps(rig.harness, *rig.desktop);
  shell::ShellState& shell = shell::testing::arrange_shell(*rig.desktop);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
  ASSERT_TRUE(shell::open_resource_editor(shell, app::EditorKind::Weapons));
  ASSERT_TRUE(scheme_editor::load_weapon_scheme_into_editor(
      shell::testing::arrange_scheme_documents(*rig.desktop), scheme_library::SchemeKind::Weapons,
      testkit::write_playable_weapon_scheme()));
  rig.harness.frames(2);
  ASSERT_TRUE(steps.until_jobs_done()) << "the start-up jobs";
  rig.press("Save as\u2026");
  const auto field = rig.harness.find_node_id(Role::TextInput, "Scheme user-copy name");
  ASSERT_TRUE(field) << "the save-as window's name field";
  struct BadName {
    std::string typed;
    std::string sentence;
  };
  const std::string rule(scheme_library::kSchemeNameRule);
  const std::vector<BadName> bad_names{
      {"", rule},
      {std::string(21, 'L'), rule},
      {"two words", rule},
      {"CON", "CON is a name Windows keeps for a device. Choose another name."},
      {"Default", std::string(scheme_library::kBuiltInSchemeNameRefusal)},
  };
  for (const BadName& bad : bad_names) {
    ASSERT_TRUE(steps.click(*field));
    steps.key(ui::Key::A, ui::Modifiers{.ctrl = true});
    steps.key(ui::Key::Backspace);
    if (!bad.typed.empty()) rig.harness.push(ui::InputEvent::text_event(bad.typed));
    rig.harness.frames(2);
    EXPECT_EQ(rig.desktop->scheme_editor().user_copy_name, bad.typed) << "the name is not cut";
    EXPECT_TRUE(rig.shows(bad.sentence)) << bad.typed;
    const ui::AccessNode* confirm = rig.named("Save user scheme");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->disabled) << bad.typed;
    rig.harness.key(ui::Key::Enter);
    rig.harness.frames(2);
    ASSERT_TRUE(steps.until_jobs_done());
    EXPECT_TRUE(rig.desktop->scheme_editor().save_as_open) << bad.typed;
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(user.root()) /
                                       std::string(scheme_library::kSchemeLibraryFileName)));
  // A good name takes the sentence away and can be confirmed.
  ASSERT_TRUE(steps.click(*field));
  steps.key(ui::Key::A, ui::Modifiers{.ctrl = true});
  steps.key(ui::Key::Backspace);
  rig.harness.push(ui::InputEvent::text_event("Fast_2"));
  rig.harness.frames(2);
  EXPECT_FALSE(rig.shows(rule));
  EXPECT_FALSE(rig.named("Save user scheme")->disabled);
}

// The walk on to the end with a user folder of the test's own and the real data job: row 8's two
// sliders moved by keys, the draft saved as "Fast" through the save-as window, Escape answered with
// Apply and return, the Setup page's weapon scheme the saved bytes; the editor opened again names
// the working copy "Fast", and deleting it through its question leaves the library file without it.
TEST(OriginalSchemeEditor, AWeaponEditSavedAsFastIsAppliedToTheSetupAndDeletedAgain) {
  testkit::GameFolder user;
  OriginalSchemeRig rig(true, user.root());
  shell::testing::DesktopWalk steps(rig.harness, *rig.desktop);
  shell::ShellState& shell = shell::testing::arrange_shell(*rig.desktop);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
  ASSERT_TRUE(shell::open_resource_editor(shell, app::EditorKind::Weapons));
  ASSERT_TRUE(scheme_editor::load_weapon_scheme_into_editor(
      shell::testing::arrange_scheme_documents(*rig.desktop), scheme_library::SchemeKind::Weapons,
      testkit::write_playable_weapon_scheme()));
  // The desktop's own start-up jobs go first; the library's first load starts once the slot is free,
  // however many jobs run before it.
  const auto load_deadline = std::chrono::steady_clock::now() + shell::testing::kJobBound;
  while (!rig.desktop->scheme_editor().scheme_library_loaded && std::chrono::steady_clock::now() < load_deadline) {
    rig.harness.frames(2);
    ASSERT_TRUE(steps.until_jobs_done()) << "the library's first load";
  }
  ASSERT_TRUE(rig.desktop->scheme_editor().scheme_library_loaded) << rig.desktop->data().status_line();

  const std::string row8(formats::game_weapon_name_for_frontend_slot(8));
  ASSERT_TRUE(rig.harness.act_on_node(Role::ListBoxOption, row8, ui::kActionClick));
  rig.harness.frames(2);
  std::vector<ui::WidgetId> sliders;
  for (const auto& [id, node] : rig.harness.tree().nodes)
    if (node.role == Role::Slider && !node.disabled) sliders.push_back(id);
  ASSERT_GE(sliders.size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t before = rig.desktop->scheme_documents().weapons->undo.size();
    rig.harness.push(ui::InputEvent::accessibility_action(sliders[i], ui::kActionFocus));
    rig.harness.frame();
    rig.harness.key(ui::Key::End);
    rig.harness.frames(2);
    if (rig.desktop->scheme_documents().weapons->undo.size() == before) {
      rig.harness.key(ui::Key::Home);
      rig.harness.frames(2);
    }
  }
  const formats::WeaponImage edited = rig.desktop->scheme_documents().weapons->working;

  // Save as "Fast": the name typed into the window's field, then its confirm button.
  rig.press("Save as\u2026");
  const auto field = rig.harness.find_node_id(Role::TextInput, "Scheme user-copy name");
  ASSERT_TRUE(field) << "the save-as window's name field";
  ASSERT_TRUE(steps.click(*field));
  steps.key(ui::Key::A, ui::Modifiers{.ctrl = true});
  steps.key(ui::Key::Backspace);
  rig.harness.push(ui::InputEvent::text_event("Fast"));
  rig.harness.frame();
  ASSERT_EQ(rig.desktop->scheme_editor().user_copy_name, "Fast");
  // The save is refused while any job holds the data slot: the button is pressed once it is free.
  ASSERT_TRUE(steps.until_jobs_done()) << "the jobs before the save";
  rig.press("Save user scheme");
  ASSERT_TRUE(steps.until_jobs_done()) << "the library's save";
  rig.harness.frames(2);
  const std::filesystem::path library_file = std::filesystem::path(user.root()) / std::string(scheme_library::kSchemeLibraryFileName);
  auto read_library = [&]() -> scheme_library::SchemeLibrary {
    std::ifstream in(library_file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = scheme_library::decode_scheme_library(base::Bytes(bytes));
    EXPECT_TRUE(decoded) << (decoded ? std::string() : decoded.error());
    return decoded ? *std::move(decoded) : scheme_library::SchemeLibrary{};
  };
  auto fast_in = [](const scheme_library::SchemeLibrary& library) {
    return std::ranges::find_if(library, [](const scheme_library::SchemeRecord& r) {
             return r.name == "Fast" && r.is_weapons;
           }) != library.end();
  };
  ASSERT_TRUE(std::filesystem::exists(library_file)) << rig.desktop->data().status_line();
  const scheme_library::SchemeLibrary saved = read_library();
  ASSERT_TRUE(fast_in(saved)) << rig.desktop->data().status_line();
  EXPECT_TRUE(std::ranges::equal(std::ranges::find_if(saved, [](const auto& r) { return r.name == "Fast"; })->payload, edited));
  EXPECT_FALSE(rig.desktop->scheme_editor().save_as_open);

  // Escape asks about the unapplied changes; Apply and return puts the saved bytes into the setup.
  rig.harness.key(ui::Key::Escape);
  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.act_on_node(Role::Button, "Apply and return", ui::kActionClick));
  rig.harness.frames(2);
  ASSERT_EQ(rig.desktop->page(), ShellPage::Setup) << rig.desktop->data().status_line();
  EXPECT_TRUE(std::ranges::equal(rig.desktop->shell().weapons_file, edited));

  // Opened again, the editor's preset row names the working copy "Fast"; Delete… asks, and the
  // answer leaves the library file without the record.
  ASSERT_TRUE(shell::open_resource_editor(shell, app::EditorKind::Weapons));
  ASSERT_TRUE(scheme_editor::load_weapon_scheme_into_editor(
      shell::testing::arrange_scheme_documents(*rig.desktop), scheme_library::SchemeKind::Weapons,
      std::vector<std::uint8_t>(rig.desktop->shell().weapons_file.begin(),
                                rig.desktop->shell().weapons_file.end())));
  rig.harness.frames(3);
  // The reopened editor may read its library again before the row can name the saved scheme.
  ASSERT_TRUE(steps.until_jobs_done()) << "the reopened editor's jobs";
  ASSERT_TRUE(rig.shows("Fast")) << "the preset row names the saved scheme";
  rig.press("Delete\u2026");
  ASSERT_NE(rig.named("Delete saved scheme"), nullptr) << "the delete question";
  EXPECT_TRUE(fast_in(read_library())) << "nothing is deleted before the answer";
  ASSERT_TRUE(steps.until_jobs_done()) << "the jobs before the delete";
  ASSERT_NE(rig.named("Delete saved scheme"), nullptr) << "the delete question stays while the jobs end";
  rig.press("Delete saved scheme");
  ASSERT_TRUE(steps.until_jobs_done()) << "the library's save";
  rig.harness.frames(2);
  EXPECT_FALSE(fast_in(read_library())) << rig.desktop->data().status_line();
  EXPECT_FALSE(rig.desktop->scheme_editor().delete_choice.has_value());
  ASSERT_TRUE(steps.jobs_idle_within());
}

TEST(OriginalSchemeEditor, WithoutTheBackdropTheShellsSchemePageStandsIn) {
  OriginalSchemeRig rig(false);
  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomeLibrary));
  ASSERT_TRUE(rig.desktop->open_editor_page(app::EditorKind::Options));
  rig.harness.frames(3);
  EXPECT_EQ(rig.named("Option editor"), nullptr);
  EXPECT_NE(rig.named("Load option scheme"), nullptr);
}

}  // namespace
}  // namespace zk::frontend_root
