// Escape on the terrain editor page: one thing closed per press, topmost first, each with its focus
// request and cue; a dialog whose template offers no Cancel keeps the press; the files panel closes
// but leaves the press; other pages and a page with nothing open are left to the root.
#include "zk/terrain_editor_panel/terrain_escape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "folder_panel_arrangement.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_editor_panel {
namespace {

// The value of the Win32 style WS_VISIBLE.
constexpr std::uint32_t kStyleVisibleBit = 0x10000000;

// A template with OK and, when asked, a visible Cancel button.
frontend_menu::DialogTemplate dialog_template(bool cancel) {
  frontend_menu::DialogTemplate dialog;
  dialog.rect = {0, 0, 186, 55};
  // The ids are the Win32 ones, 1 for OK and 2 for Cancel, so without Cancel the loop stops after
  // id 1.
  for (std::uint16_t id = 1; id <= (cancel ? 2 : 1); ++id) {
    frontend_menu::DialogControl control;
    control.id = id;
    control.window_class = {
        frontend_menu::NameOrOrdinal::Kind::Ordinal, frontend_menu::kButtonClassOrdinal, {}};
    control.style = kStyleVisibleBit;
    dialog.controls.push_back(control);
  }
  return dialog;
}

// Runs the handler inside a real frame: escape() raises press and queues the key, the closure
// calls the handler, and the rig keeps its answer, the cues it played and the number of Escape
// presses left in the input.
struct EscapeRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  std::vector<std::uint8_t> cues;
  std::optional<bool> taken;
  std::size_t escapes_left = 0;
  bool press = false;
  // Declared after the members its closure uses, so they are built before it and destroyed after
  // it.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    // Only a frame begun by escape() runs the handler. The flag is lowered before the call, so
    // drawing again cannot handle the same press twice.
    if (!press) return;
    press = false;
    taken = handle_terrain_escape(*desktop, ui.context(), [this](std::uint8_t cue) { cues.push_back(cue); });
    // Counted after the handler in the same frame: 0 means it consumed the press, 1 that it left
    // it for others.
    escapes_left = ui::with_input(ui.context(), [](ui::InputState& input) {
      return static_cast<std::size_t>(
          std::count_if(input.events.begin(), input.events.end(), [](const ui::InputEvent& e) {
            return e.kind == ui::EventKind::Key && e.key == ui::Key::Escape && e.pressed;
          }));
    });
  }};

  // Starts on a page and sub-page where the handler acts; tests of other pages overwrite both.
  EscapeRig() {
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  bool escape() {
    // Clears the last answer, so a handler that did not run reads as false and not as the previous
    // result.
    taken.reset();
    press = true;
    harness.key(ui::Key::Escape);
    (void)harness.frame();
    return taken.value_or(false);
  }
};

TEST(TerrainEscape, TheCodeDialogClosesBeforeTheSaveNameDialog) {
  EscapeRig rig;
  rig.editor().code_dialog.emplace();
  // The save-name dialog counts as open while typed_name holds a value, even an empty one.
  rig.editor().named_library.typed_name = "Hills";
  EXPECT_TRUE(rig.escape());
  EXPECT_EQ(rig.escapes_left, 0U) << "the press is consumed";
  EXPECT_FALSE(rig.editor().code_dialog.has_value());
  EXPECT_TRUE(rig.editor().focus_code_button);
  EXPECT_TRUE(rig.editor().named_library.typed_name.has_value()) << "only the code dialog closed";
  EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{21});
  EXPECT_TRUE(rig.escape());
  EXPECT_FALSE(rig.editor().named_library.typed_name.has_value());
  EXPECT_TRUE(rig.editor().named_library.focus_save_control);
  // The rig never clears its cues, so the list grows by one 21 for each dialog closed.
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{21, 21}));
}

// Three things are open at once, and three presses close them in this order: the name error, the
// code dialog, the pending question.
TEST(TerrainEscape, ANameErrorAndAPendingQuestionComeFirst) {
  EscapeRig rig;
  rig.editor().named_library.name_error_shown = true;
  rig.editor().named_library.pending_change = terrain_editor::LibraryDelete{"Hills"};
  rig.editor().code_dialog.emplace();
  EXPECT_TRUE(rig.escape());
  EXPECT_FALSE(rig.editor().named_library.name_error_shown);
  EXPECT_TRUE(rig.editor().named_library.focus_name_field);
  EXPECT_TRUE(rig.editor().code_dialog.has_value());
  EXPECT_TRUE(rig.escape());  // the code dialog
  EXPECT_TRUE(rig.escape());  // the question, answered No
  // The empty alternative means that no question is pending, so the deletion was dropped.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(rig.editor().named_library.pending_change));
  EXPECT_EQ(rig.escapes_left, 0U);
}

TEST(TerrainEscape, ATemplateWithoutCancelKeepsTheDialogOpen) {
  // Each dialog gets a fresh rig and a template under its own id, so one dialog's template cannot
  // affect the other.
  for (const std::uint16_t id : {kCodeDialogTemplate, kSaveNameTemplate}) {
    EscapeRig rig;
    frontend_menu::DialogTemplates templates;
    templates.emplace(id, dialog_template(false));
    data_source::test_support::installed_artwork(rig.desktop->edit_data_source()).dialog_templates =
        std::move(templates);
    if (id == kCodeDialogTemplate)
      rig.editor().code_dialog.emplace();
    else
      rig.editor().named_library.typed_name = "Hills";
    // The press is taken and consumed although nothing closes, so it does not go on to the page
    // behind the dialog. No cue is played.
    EXPECT_TRUE(rig.escape());
    EXPECT_EQ(rig.escapes_left, 0U);
    EXPECT_TRUE(rig.cues.empty());
    // Only the dialog opened for this id is expected to be open; the other was never opened.
    EXPECT_EQ(rig.editor().code_dialog.has_value(), id == kCodeDialogTemplate);
    EXPECT_EQ(rig.editor().named_library.typed_name.has_value(), id == kSaveNameTemplate);
    // With Cancel the same press closes it.
    data_source::test_support::installed_artwork(rig.desktop->edit_data_source())
        .dialog_templates->insert_or_assign(id, dialog_template(true));
    // The dialog was not reopened after its template was replaced, so the template is looked up at
    // the press and not when the dialog opens.
    EXPECT_TRUE(rig.escape());
    EXPECT_FALSE(rig.editor().code_dialog.has_value());
    EXPECT_FALSE(rig.editor().named_library.typed_name.has_value());
  }
}

TEST(TerrainEscape, TheFilesPanelClosesAndLeavesThePress) {
  EscapeRig rig;
  rig.editor().files_panel_open = true;
  rig.editor().saved_focus = ui::WidgetId{42};
  EXPECT_TRUE(rig.escape());
  // The answer and the consumption are separate: the handler reports that it acted, yet the event
  // remains for later handlers.
  EXPECT_EQ(rig.escapes_left, 1U) << "the press stays in the input";
  EXPECT_FALSE(rig.editor().files_panel_open);
  EXPECT_TRUE(rig.editor().focus_files_button);
  // The focus saved for the panel is dropped on closing, as the files button is to take the focus
  // instead.
  EXPECT_FALSE(rig.editor().saved_focus.has_value());
  EXPECT_TRUE(rig.cues.empty());
  // With nothing open the root handles the press.
  EXPECT_FALSE(rig.escape());
  EXPECT_EQ(rig.escapes_left, 1U);
}

TEST(TerrainEscape, OtherPagesAreLeftAlone) {
  struct Case {
    shell::ShellPage page;
    std::uint8_t sub_page;
  };
  // The first case has the right sub-page on another page, the other two an editor page with
  // another sub-page, so both values must match.
  for (const Case& c : std::vector<Case>{{shell::ShellPage::Setup, 3},
                                         {shell::ShellPage::SetupEditor, 1},
                                         {shell::ShellPage::LibraryEditor, 2}}) {
    EscapeRig rig;
    shell::testing::arrange_shell(*rig.desktop).page = c.page;
    shell::testing::arrange_shell(*rig.desktop).sub_page = c.sub_page;
    // A dialog and the panel are both open, so a false answer comes from the page and not from
    // having nothing to close.
    rig.editor().code_dialog.emplace();
    rig.editor().files_panel_open = true;
    EXPECT_FALSE(rig.escape());
    EXPECT_TRUE(rig.editor().code_dialog.has_value());
    EXPECT_TRUE(rig.editor().files_panel_open);
  }
  // The sub-page is still 3 from the constructor: the library editor is handled there, unlike its
  // sub-page 2 above.
  EscapeRig library;
  shell::testing::arrange_shell(*library.desktop).page = shell::ShellPage::LibraryEditor;
  library.editor().code_dialog.emplace();
  EXPECT_TRUE(library.escape());
  EXPECT_FALSE(library.editor().code_dialog.has_value());
}

}  // namespace
}  // namespace zk::terrain_editor_panel
