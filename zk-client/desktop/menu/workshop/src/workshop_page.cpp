/*
 * Shows the tool cards and opens the editor behind an activated one, with the shell's current page
 * deciding which of the two is on screen. While a tool is open on a matching editor sub page, the
 * cards become an inert backdrop and the tool is drawn over them. Otherwise an activation on the
 * home page moves the shell through the library to the editor, and the page is read back to learn
 * whether that worked.
 */
#include "zk/workshop/workshop_page.h"

#include "zk/menu/menu_focus.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::workshop {

namespace {

constexpr std::uint8_t kCueOpened = 7;

bool tool_sub_page(std::uint8_t sub_page) {
  return sub_page == 1 || sub_page == 2 || sub_page == 4;
}

void open_tool(WorkshopShell& shell, WorkshopPageState& state, menu::MenuFrame& frame, EditorKind kind,
               const WorkshopCardsClock& clock) {
  shell.enter_library_from_workshop();
  state.tool_open = true;
  shell.open_editor_page(kind);
  const std::uint8_t page = shell.shell_page();
  // Still being on the library page means the editor did not open, so the library is left again.
  // The flag is dropped only if that really led home.
  if (page == kLibraryPage) {
    shell.leave_current_page();
    if (shell.shell_page() == kHomePage) state.tool_open = false;
    frame.cues.push_back(menu::kCueRefused);
    return;
  }
  if (page != kLibraryEditorPage || shell.shell_sub_page() != static_cast<std::uint8_t>(kind)) {
    if (page == kHomePage) state.tool_open = false;
    frame.cues.push_back(menu::kCueRefused);
    return;
  }
  frame.cues.push_back(kCueOpened);
  // Stored before the switch because the terrain page is opened with this same time.
  state.opened_at = clock.now;
  switch (kind) {
    case EditorKind::Terrain:
      shell.open_terrain_page(state.opened_at);
      break;
    case EditorKind::SoundBanks:
      shell.reset_bank_page();
      break;
    case EditorKind::Options:
    case EditorKind::Weapons: {
      shell.clear_status_line();
      // Defaults are preselected only for a first opening with nothing running; a failure to load
      // them only means that nothing is preselected.
      bool preselect = !shell.scheme_document_exists(kind) && shell.data_job_idle();
      if (preselect) preselect = shell.load_original_scheme_defaults(kind).has_value();
      shell.reset_scheme_page(kind, preselect);
      break;
    }
    case EditorKind::None:
      break;
  }
}

}  // namespace

void workshop_page(WorkshopShell& shell, WorkshopPageState& state, menu::MenuFrame& frame,
                   const ui::Rect& area, const WorkshopCardsClock& clock) {
  if (shell.shell_page() == kLibraryEditorPage && state.tool_open && tool_sub_page(shell.shell_sub_page())) {
    (void)workshop_tool_cards(frame, area, clock, true);
    const ui::Rect window = ui::screen_rect(frame.ui.context());
    if (shell.shell_sub_page() == 4) {
      shell.draw_banks_page(frame, window);
    } else {
      // Only 1 and 2 can get here: the outer test admits 1, 2 and 4, and 4 was handled above.
      shell.draw_scheme_frame(frame, window,
                              shell.shell_sub_page() == 1 ? EditorKind::Options : EditorKind::Weapons);
    }
    return;
  }
  const std::optional<std::size_t> activated = workshop_tool_cards(frame, area, clock);
  if (!activated) return;
  // The cards also show on other pages, where an activation gets only the refusal cue and changes
  // no page.
  if (shell.shell_page() != kHomePage) {
    frame.cues.push_back(menu::kCueRefused);
    return;
  }
  open_tool(shell, state, frame, kWorkshopTools[*activated].kind, clock);
}

}  // namespace zk::workshop
