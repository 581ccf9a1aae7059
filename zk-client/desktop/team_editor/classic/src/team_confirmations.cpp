// The delete and open-saved confirmations of the team library page.
#include "zk/team_frontend/team_confirmations.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "zk/data_source/data_job.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::team_frontend {
namespace {

constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);

// A classic push button in the region's flow, enabled only with `enabled`.
ui::Response window_button(ui::Ui& ui, std::string_view text, bool enabled) {
  // Combining the flag with the region's own state means a button can only be further restricted
  // here, so one in a disabled region stays disabled even when `enabled` is true. The old state
  // goes back afterwards for whatever is drawn next.
  const bool before = ui.enabled();
  ui.set_enabled(before && enabled);
  ui::ButtonParams params;
  params.text = ui::widget_text_from_str(text);
  const ui::Response response = ui::ui_button(ui, std::move(params));
  frontend_controls::paint_focus_cue(ui, response, kCueBlack, true);
  ui.set_enabled(before);
  return response;
}

// Both flags stay false while the window waits for an answer, and the caller then draws it again
// next frame.
struct Answer {
  bool confirmed = false;
  // The keeping button, Escape or a press outside the window.
  bool kept = false;
};

// One window: its text, then the confirming and the keeping button side by side; the keeping
// button takes the focus when the window opens.
Answer confirmation_window(const ui::UiContext& context, std::string_view key, const std::string& text,
                           std::string_view confirm, std::string_view keep, bool idle) {
  frontend_controls::ClassicModal modal(context,
                                        frontend_controls::ClassicModalIds(ui::widget_id_from_key(key)), {});
  ui::Ui& content = modal.content();
  frontend_controls::apply_original_visuals(content);
  (void)ui::ui_label(content, text);
  ui::UiBuilder builder;
  builder.layout = 0;
  ui::Ui buttons = ui::ui_new_child(content, builder);
  Answer answer;
  const ui::Response confirming = window_button(buttons, confirm, idle);
  const ui::Response keeping = window_button(buttons, keep, true);
  // This needs the response of the keeping button, so it comes after both buttons are drawn.
  frontend_controls::claim_dialog_focus(buttons, keeping);
  (void)ui::ui_allocate_space(content, buttons.used_rect().width(), buttons.used_rect().height());
  // The final frame rectangle is needed below to tell a press on the backdrop from one inside the
  // window.
  const ui::Rect frame = modal.finish();
  // The job state is tested again besides disabling the button, so no confirmation gets through
  // while a job occupies the slot.
  answer.confirmed = confirming.clicked && idle;
  // Read into a variable first, so the key is consumed even when the keeping button was clicked
  // and the condition below would stop early.
  const bool escape = frontend_controls::consume_escape(context);
  // The press that opened the window does not close it.
  const bool outside = modal.backdrop().clicked && !modal.first_frame();
  answer.kept = keeping.clicked || escape || (outside && modal.pointer_outside(frame));
  if (answer.confirmed || answer.kept) modal.forget_presence();
  return answer;
}

}  // namespace

void draw_team_library_confirmations(team_editor_storage::TeamPagesDesk& desk,
                                     team_editor_storage::TeamEditorState& state,
                                     const ui::UiContext& context) {
  // An occupied slot blocks only the confirming buttons; both windows can still be dismissed
  // meanwhile.
  const bool idle = desk.slot.empty();
  if (state.pending_delete) {
    // A copy, because the request is reset further down while the id is still needed for the label
    // and the deletion.
    const team_library::LibraryTeamId team = *state.pending_delete;
    const std::string label = team_library::team_choice_label(state.library_state.current.teams, team);
    const Answer answer = confirmation_window(context, kDeleteWindowKey,
                                              fmt::format("Delete {} from the working library?", label),
                                              kDeleteSelectedTeam, kKeepSelectedTeam, idle);
    if (answer.confirmed) {
      // Success drops the selection and the draft, which belonged to the deleted team. Failure
      // leaves both as they are and puts the error in the page status.
      if (auto deleted = team_library::delete_library_team(state.library_state, team); deleted) {
        state.selected_team.reset();
        state.field_draft.reset();
        state.last_computer_difficulty = team_starters::kStarterComputerDifficulty;
      } else {
        state.team_status = std::move(deleted).error();
      }
    }
    // Any answer closes the window, including a deletion that failed.
    if (answer.confirmed || answer.kept) state.pending_delete.reset();
  }
  if (state.open_saved_confirm) {
    const Answer answer = confirmation_window(context, kReloadWindowKey, std::string(kOpenSavedQuestion),
                                              kOpenSavedTeams, kKeepCurrentTeams, idle);
    if (answer.confirmed) {
      // Cleared before the load starts, so the question is not asked again next frame. A
      // confirmation implies that the slot was empty when this function began.
      state.open_saved_confirm = false;
      team_editor_storage::start_team_library_load(desk, state);
    } else if (answer.kept) {
      state.open_saved_confirm = false;
    }
  }
}

}  // namespace zk::team_frontend
