// The terrain editor page's Escape, innermost first.
#include "zk/terrain_editor_panel/terrain_escape.h"

#include "zk/data_source/data_source_state.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_library/named_library.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::terrain_editor_panel {

namespace {

[[nodiscard]] bool on_terrain_editor_page(const shell::DesktopState& desktop) {
  const shell::ShellState& shell = desktop.shell();
  // Both pages can show the terrain editor, so the page and the sub-page must match together.
  return (shell.page == shell::ShellPage::SetupEditor || shell.page == shell::ShellPage::LibraryEditor) &&
         shell.sub_page == terrain_editor_jobs::kTerrainSubPage;
}

// A dialog keeps the press when the earlier game's template of it is loaded and offers no Cancel.
[[nodiscard]] bool template_refuses_escape(const shell::DesktopState& desktop, std::uint16_t id) {
  const std::optional<frontend_menu::DialogTemplates>& templates = desktop.data().artwork().dialog_templates;
  // Without loaded templates, or with this one absent from them, nothing refuses and Escape closes
  // the dialog.
  if (!templates) return false;
  const auto found = templates->find(id);
  return found != templates->end() && !dialog_geometry::has_cancel_button(found->second);
}

void consume_escape(const ui::UiContext& context) {
  ui::with_input(context, [](ui::InputState& input) {
    static_cast<void>(ui::consume_key(input, ui::Modifiers{}, ui::Key::Escape));
  });
}

// The callback may be empty, in which case the dialog closes silently.
void cue(const std::function<void(std::uint8_t)>& frontend_sound) {
  if (frontend_sound) frontend_sound(kDialogClosedCue);
}

}  // namespace

bool handle_terrain_escape(shell::DesktopState& desktop, const ui::UiContext& context,
                           const std::function<void(std::uint8_t)>& frontend_sound) {
  if (!on_terrain_editor_page(desktop)) return false;
  bool handled = true;
  desktop.edit_terrain_editor([&](terrain_editor::TerrainEditorState& editor) {
    terrain_editor::NamedTerrainLibrary& library = editor.named_library;
    // The branches run from the innermost layer outwards and one press takes just one of them:
    // with a name error over a typed name, the first press hides the error and the second reaches
    // the name dialog.
    if (library.name_error_shown) {
      library.name_error_shown = false;
      library.focus_name_field = true;
    } else if (editor.code_dialog) {
      // A refusing dialog stays open without a cue, yet the press is still consumed below and
      // reported as handled, so it cannot reach a layer underneath.
      if (!template_refuses_escape(desktop, kCodeDialogTemplate)) {
        editor.code_dialog.reset();
        editor.focus_code_button = true;
        cue(frontend_sound);
      }
    } else if (!std::holds_alternative<std::monostate>(library.pending_change)) {
      terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
      // Escape answers the pending change with false, the declining answer, instead of clearing
      // the field here.
      terrain_editor_library::confirm_named_library_change(view, desktop.user_folder(), false);
    } else if (library.typed_name) {
      if (!template_refuses_escape(desktop, kSaveNameTemplate)) {
        library.typed_name.reset();
        library.focus_save_control = true;
        cue(frontend_sound);
      }
    } else if (editor.files_panel_open) {
      // The panel closes, but the press stays for whatever else the page does with it.
      editor.files_panel_open = false;
      editor.focus_files_button = true;
      editor.saved_focus.reset();
      // Leaving the lambda here skips consume_escape while handled stays true.
      return;
    } else {
      // Nothing was open, so the key stays in the input and the caller learns that it was not
      // used.
      handled = false;
      return;
    }
    // Reached by the four dialog branches, including a dialog that refused to close.
    consume_escape(context);
  });
  return handled;
}

}  // namespace zk::terrain_editor_panel
