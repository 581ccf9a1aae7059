// The leave protocol. Each step either stops the leave, keeping the page, or goes on to the next;
// the common tail steps the shell back and leaves the focus request for the page arrived at.
#include "zk/shell/leave_page.h"

#include "zk/bank_library/bank_names.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/team_editor_storage/team_editor_state.h"

namespace zk::shell {
namespace {

// Takes the shell off its current page, or holds it there while a save runs or a question is open.
// request_leave_page asks about changed schemes first; leave_current_page then deals with a
// running preparation, a finished mission and pending terrain, and runs the leave function for the
// editor on show. Only a Continue reaches common_tail, where the shell steps back. A Stop usually
// leaves its reason in the fields, as a status, an open question or a leave_after_save flag, and
// the leave must be called again to go further.
enum class Step : std::uint8_t { Continue, Stop };

// The sub page is read as an editor kind only on the two editor pages, so the same number on
// another page does not match.
bool on_editor(const ShellState& shell, EditorKind kind) {
  return (shell.page == ShellPage::SetupEditor || shell.page == ShellPage::LibraryEditor) &&
         shell.sub_page == static_cast<std::uint8_t>(kind);
}

// The kinds of scheme request that hold the leave until they finish; a request of another kind is
// given up.
bool atomic_scheme_save(std::uint8_t kind) {
  return kind == 1 || kind == 2 || kind == 4;
}

Step leave_scheme_editor(LeavePageDesktop& d) {
  SchemeLeaveFields& scheme = d.fields.scheme;
  if (scheme.pending_request && d.services.data_job_idle()) {
    // The request never started: dropping it loses nothing.
    scheme.pending_request.reset();
    scheme.leave_after_save = false;
    // Appended, so that what the line already says stays in front.
    d.fields.status_line += kSchemeRequestDropped;
  }
  // Still set only if the data job is busy, since the idle case was cleared above.
  if (scheme.pending_request) {
    if (atomic_scheme_save(*scheme.pending_request)) {
      scheme.leave_after_save = true;
      d.fields.status_line = std::string(kFinishingSchemeSave);
      return Step::Stop;
    }
  }
  // A running request of another kind loses its marker here, and common_tail then asks its job to
  // stop.
  scheme.pending_request.reset();
  if (d.schemes.options) {
    // The edits are dropped without a question here; request_leave_page has to ask beforehand. The
    // undo and redo steps go too, as they belong to the dropped edits.
    d.schemes.options->working = d.schemes.options->original;
    d.schemes.options->undo.clear();
    d.schemes.options->redo.clear();
  }
  scheme.option_choice_open = false;
  return Step::Continue;
}

// The pending bank choice: every check of the name runs before the choice is applied, so that a name
// such as ".." never reaches the edited team.
Step apply_pending_bank_choice(LeavePageDesktop& d) {
  BankLeaveFields& bank = d.fields.bank;
  if (!bank.pending_choice) return Step::Continue;
  // The choice is taken out before the checks, so a refused name is used up: with ".." pending,
  // this leave stops with a status, and the next finds no choice and passes this step.
  const std::string name = std::move(*bank.pending_choice);
  bank.pending_choice.reset();
  auto refuse = [&](std::string sentence) {
    bank.status = std::move(sentence);
    return Step::Stop;
  };
  if (auto refused = check_bank_name(name)) return refuse(std::move(*refused));
  if (!d.fields.team.editor_open) return refuse(std::string(kNoTeamForBank));
  if (!d.services.team_draft_present()) return refuse(std::string(kTeamEditorClosed));
  if (auto valid = d.services.validate_team_bank(name); !valid) return refuse(valid.error());
  if (auto applied = d.services.apply_bank_choice(name); !applied) return refuse(applied.error());
  // Reached only once the name was both validated and applied, so the status and
  // last_assigned_bank never report a bank that was refused.
  d.services.assign_team_bank(name);
  d.team.team_status = std::string(kBankAssigned);
  bank.last_assigned_bank = name;
  return Step::Continue;
}

Step leave_bank_editor(LeavePageDesktop& d) {
  BankLeaveFields& bank = d.fields.bank;
  // With the replace question open, a leave only closes the question; leaving the page takes
  // another call.
  if (bank.replace_confirmation_open) {
    bank.replace_confirmation_open = false;
    bank.focus_return = true;
    return Step::Stop;
  }
  d.services.finish_bank_editing(d.fields);
  // Tested before the cancel below, so that a running save is waited for and not cancelled.
  if (bank.pending_request == BankRequest::RunningSave) {
    bank.leave_after_save = true;
    bank.status = std::string(kFinishingBankSave);
    return Step::Stop;
  }
  // An open question holds the page until its flag is cleared, as discard_bank_changes_and_leave
  // does.
  if (bank.unsaved_choice_open) return Step::Stop;
  if (bank.pending_request == BankRequest::KindZero) bank.kind_zero = true;
  if (!d.services.data_job_idle()) d.services.request_data_job_cancel();
  bank.pending_request = BankRequest::None;
  d.services.stop_bank_preview();
  d.services.stop_speech_previews();
  // Asked before the pending name is applied, so the edited team stays untouched while the
  // question is open.
  if (d.services.bank_library_changed() || bank.dirty) {
    bank.unsaved_choice_open = true;
    bank.unsaved_choice_first_frame = true;
    return Step::Stop;
  }
  if (apply_pending_bank_choice(d) == Step::Stop) return Step::Stop;
  d.services.reset_bank_workspace();
  if (bank.saved_shell) {
    // Opened from the team editor's bank assignment: back to where the copy was taken.
    d.shell = std::move(*bank.saved_shell);
    bank.saved_shell.reset();
    bank.shell_restored = true;
    // Stops although the editor has been left: the whole shell was replaced, and common_tail would
    // step back once more from the restored page. take_return_from_banks reads shell_restored once
    // and clears it.
    return Step::Stop;
  }
  return Step::Continue;
}

Step leave_team_editor(LeavePageDesktop& d) {
  team_editor_storage::TeamEditorState& team = d.team;
  if (team_editor_storage::storage_pending(team) && d.services.data_job_idle()) {
    team.pending_storage = team_editor_storage::NoStorage{};
    team.save_follow_up = false;
    team.team_status = d.fields.status_line + std::string(kTeamRequestDropped);
  }
  // Only a save holds the leave; with a load pending it goes on.
  if (std::holds_alternative<team_editor_storage::SavePending>(team.pending_storage)) {
    team.save_follow_up = true;
    team.team_status = std::string(kFinishingTeamSave);
    return Step::Stop;
  }
  // A load is no longer waited for by the leave; while its job still runs its marker stays, so that
  // its answer still fills the library (the job is asked to stop below).
  d.services.reset_team_workspace();
  d.fields.team.editor_open = false;
  d.services.close_team_editor();
  team.last_computer_difficulty = kComputerSkillAfterLeave;
  team.team_status = std::string(kTeamEditsDiscarded);
  return Step::Continue;
}

Step leave_terrain_editor(LeavePageDesktop& d) {
  d.services.drop_idle_terrain_request(d.fields);
  if (d.services.terrain_save_in_progress()) {
    d.fields.terrain.leave_after_save = true;
    d.fields.terrain.status = std::string(kFinishingTerrainSave);
    return Step::Stop;
  }
  d.services.drop_terrain_request();
  d.services.reset_terrain_editor();
  // A due family save is started only after the editor's reset. If it is then in progress, the
  // leave waits for it as it does for an earlier save.
  if (d.services.data_job_idle() && d.services.terrain_family_save_due()) {
    d.services.save_terrain_family();
    if (d.services.terrain_save_in_progress()) {
      d.fields.terrain.leave_after_save = true;
      return Step::Stop;
    }
  }
  return Step::Continue;
}

// The switch is on the page arrived at, while the other two arguments describe the page left.
// Going from SetupEditor with sub page 3 back to Setup gives editor_section 3; from SetupPreview
// it sets scene_preview instead.
FocusReturn focus_on_arrival(ShellPage from, std::uint8_t kind_left, const ShellState& shell) {
  FocusReturn focus;
  switch (shell.page) {
    case ShellPage::Home:
      focus.top_destination = shell.last_home_destination;
      break;
    case ShellPage::Play:
      focus.play_setup = true;
      break;
    case ShellPage::Setup:
      focus.scene_preview = from == ShellPage::SetupPreview;
      if (from == ShellPage::SetupEditor) focus.editor_section = kind_left;
      break;
    case ShellPage::Library:
      focus.resource_viewer = from == ShellPage::LibraryViewer;
      if (from == ShellPage::LibraryEditor) focus.editor_section = kind_left;
      break;
    default:
      break;
  }
  return focus;
}

void common_tail(LeavePageDesktop& d) {
  SchemeLeaveFields& scheme = d.fields.scheme;
  scheme.weapon_choice_open = false;
  scheme.weapon_choice_return_focus.reset();
  scheme.weapon_choice_first_frame = false;
  scheme.weapon_return_focus_recorded = false;
  // A job still running here is one that no leave step chose to wait for.
  if (!d.services.data_job_idle()) d.services.request_data_job_cancel();

  // Both values are read before shell_back changes the shell, because focus_on_arrival needs the
  // page that was left. The tests below depend on the old page too and must also stay ahead of it.
  const ShellPage from = d.shell.page;
  const std::uint8_t kind_left = d.shell.sub_page;
  if (from == ShellPage::Setup) {
    d.fields.quick_setup_preset = 255;
  } else if (from == ShellPage::Match || from == ShellPage::Results) {
    d.services.cancel_match_preparation();
  } else if (from == ShellPage::Settings) {
    d.services.reset_settings_drafts();
  } else if (on_editor(d.shell, EditorKind::SoundBanks)) {
    d.services.stop_speech_previews();
  } else if (on_editor(d.shell, EditorKind::Weapons) && d.schemes.weapons) {
    // Weapon edits are dropped here, since leave_scheme_editor puts back only the options.
    d.schemes.weapons->working = d.schemes.weapons->original;
    d.schemes.weapons->undo.clear();
    d.schemes.weapons->redo.clear();
    scheme.weapon_return_focus.reset();
  }
  // Back on Home refuses, silently: the page stays and nothing else happens.
  if (!shell_back(d.shell)) return;
  d.fields.focus_return = focus_on_arrival(from, kind_left, d.shell);
}

}  // namespace

// Gives the sentence to show for a refused name, or nullopt for an accepted one. Encoding faults
// get a prefix before the library's message, the length and folder faults share one fixed
// sentence, and a path fault shows the message unchanged.
std::optional<std::string> check_bank_name(std::string_view name) {
  std::optional<bank_library::BankNameRefusal> refused = bank_library::bank_name_refusal(name);
  if (!refused) return std::nullopt;
  switch (refused->fault) {
    case bank_library::BankNameFault::Encoding:
      return std::string(kBankNameEncoding) + refused->message;
    case bank_library::BankNameFault::Length:
    case bank_library::BankNameFault::NotOneFolder:
      return std::string(kUnsafeBankName);
    case bank_library::BankNameFault::Path:
      break;
  }
  return std::move(refused->message);
}

void request_leave_page(LeavePageDesktop d) {
  SchemeLeaveFields& scheme = d.fields.scheme;
  // While the question is open, further requests do nothing, so a repeated back cannot skip it.
  if (scheme.option_choice_open) return;
  if (on_editor(d.shell, EditorKind::Options)) {
    // Compares values, not history: an option changed and then changed back raises no question.
    if (d.schemes.options && d.schemes.options->working != d.schemes.options->original) {
      scheme.option_choice_open = true;
      scheme.option_choice_first_frame = true;
      return;
    }
    leave_current_page(d);
    return;
  }
  if (scheme.weapon_choice_open) return;
  if (on_editor(d.shell, EditorKind::Weapons)) {
    if (d.schemes.weapons && d.schemes.weapons->working != d.schemes.weapons->original) {
      scheme.weapon_choice_open = true;
      scheme.weapon_choice_return_focus = scheme.weapon_return_focus;
      scheme.weapon_choice_first_frame = true;
      return;
    }
  }
  leave_current_page(d);
}

void leave_current_page(LeavePageDesktop d) {
  // The first leave during a preparation only asks it to cancel. Once that has been asked, the
  // next leave passes this test even if the worker is still running.
  if (d.services.preparation_running() && !d.services.preparation_cancel_requested()) {
    d.services.request_preparation_cancel();
    d.fields.setup_start_status = std::string(kPreparationCancelled);
    return;
  }
  if (restore_selections_after_mission(d.shell, d.missions, d.services)) return;
  // Pending terrain edits use up one leave: they are discarded and the page stays.
  if (d.shell.page == ShellPage::Setup && d.fields.terrain_regeneration_pending) {
    d.services.discard_terrain_edits(d.fields);
    return;
  }
  if (on_editor(d.shell, EditorKind::Options) || on_editor(d.shell, EditorKind::Weapons)) {
    if (leave_scheme_editor(d) == Step::Stop) return;
  } else if (on_editor(d.shell, EditorKind::SoundBanks)) {
    if (leave_bank_editor(d) == Step::Stop) return;
  } else if (on_editor(d.shell, EditorKind::Teams)) {
    if (leave_team_editor(d) == Step::Stop) return;
  } else if (on_editor(d.shell, EditorKind::Terrain)) {
    if (leave_terrain_editor(d) == Step::Stop) return;
  }
  common_tail(d);
}

void discard_bank_changes_and_leave(LeavePageDesktop d) {
  // The flag, the workspace and dirty are all reset before leaving, because leave_bank_editor
  // would otherwise stop at the question again. A pending bank choice is not dropped and is still
  // applied on the way out.
  d.fields.bank.unsaved_choice_open = false;
  d.fields.bank.unsaved_choice_first_frame = false;
  d.services.reset_bank_workspace();
  d.fields.bank.dirty = false;
  leave_current_page(d);
}

}  // namespace zk::shell
