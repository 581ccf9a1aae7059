// The setup page's layered Escape.
#include "zk/setup_modern/setup_escape.h"

namespace zk::setup_modern {

bool setup_page_escape(const SetupEscapeDesktop& desktop) {
  SetupEscapeFields& fields = *desktop.fields;
  fields.fresh_landscape_requested = false;
  const bool on_setup = desktop.shell->page == shell::ShellPage::Setup;
  if (on_setup && desktop.unsaved_terrain_edits) {
    if (desktop.discard_terrain_edits) desktop.discard_terrain_edits();
    return true;
  }
  if (!on_setup || !desktop.original_setup_page) return false;
  if (fields.more_options_open) {
    fields.more_options_open = false;
    const bool second = fields.more_options_opener == kOpenedBySecondControl;
    fields.opener_focus_requests = {!second, second};
    return true;
  }
  fields.notice_from_status = {false, false};
  fields.pending_team_request = false;
  desktop.leave_current_page();
  // Escape on the setup page returns past the play page it was reached through.
  if (desktop.shell->page == shell::ShellPage::Play) desktop.leave_current_page();
  return true;
}

}  // namespace zk::setup_modern
