// Leaving a page: the one protocol behind every Back, Cancel and Escape, the editors' return buttons
// and the discard choices of their dialogs. `request_leave_page` asks before unsaved scheme edits are
// dropped; `leave_current_page` lets a requested save or a running match preparation finish or
// cancel, discards the draft of the editor being left, resets the page's per-visit state, steps the
// shell back and says where the keyboard focus returns.
//
// The protocol works on the parts of the desktop that it names: the fields below, which the desktop
// hands over by reference for one call, and the services of the editors, the data jobs and the
// match preparation, which the desktop implements.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/shell/setup_rebuild.h"
#include "zk/shell/shell_state.h"
#include "zk/team_library/team_library.h"
#include "zk/ui/widget_id.h"

namespace zk::scheme_editor {
struct SchemeEditorDocuments;
}
namespace zk::team_editor_storage {
struct TeamEditorState;
}

namespace zk::shell {

inline constexpr std::string_view kPreparationCancelled =
    "Match preparation cancelled. Previous selections are retained.";
inline constexpr std::string_view kSchemeRequestDropped = " Previous complete draft and selection retained.";
inline constexpr std::string_view kFinishingSchemeSave = "Finishing the requested atomic scheme save…";
inline constexpr std::string_view kFinishingBankSave = "Finishing the requested atomic bank save…";
inline constexpr std::string_view kFinishingTeamSave = "Finishing the requested team save…";
inline constexpr std::string_view kFinishingTerrainSave = "Finishing the requested atomic terrain save…";
inline constexpr std::string_view kTeamRequestDropped = team_library::kExistingTeamsRetained;
inline constexpr std::string_view kTeamEditsDiscarded =
    "Unsaved team edits discarded. Saved library retained.";
inline constexpr std::string_view kBankNameEncoding = "Speech bank names use Windows-1252: ";
inline constexpr std::string_view kUnsafeBankName =
    "Choose an available speech bank with a safe name of 1–32 Windows-1252 bytes.";
inline constexpr std::string_view kNoTeamForBank = "Choose a team before assigning a speech bank.";
inline constexpr std::string_view kTeamEditorClosed = "The team editor is no longer open.";
inline constexpr std::string_view kBankAssigned =
    "Speech bank assigned. Save the team library to keep this assignment.";
inline constexpr std::uint8_t kComputerSkillAfterLeave = 50;

// The focus requests a leave leaves for the page it arrives at. Only the present fields are set; the
// desktop copies them into its page focus requests.
struct FocusReturn {
  std::optional<bool> play_setup;
  std::optional<bool> resource_viewer;
  std::optional<bool> scene_preview;
  std::optional<std::uint8_t> top_destination;
  std::optional<std::uint8_t> editor_section;
  friend bool operator==(const FocusReturn&, const FocusReturn&) = default;
};

// The scheme editor's leave fields; its documents are the scheme editor's own.
struct SchemeLeaveFields {
  // The scheme-library request, kinds 0 to 4; kinds 1, 2 and 4 are atomic saves.
  std::optional<std::uint8_t> pending_request;
  bool leave_after_save = false;
  // The "option-back-choice" dialog.
  bool option_choice_open = false;
  bool option_choice_first_frame = false;
  // The "weapon-back-choice" dialog with the control that gets the focus back when it closes.
  bool weapon_choice_open = false;
  std::optional<ui::WidgetId> weapon_choice_return_focus;
  bool weapon_choice_first_frame = false;
  // The control the page frame recorded for the weapon page's back control, and its companion flag.
  std::optional<ui::WidgetId> weapon_return_focus;
  bool weapon_return_focus_recorded = false;
};

// The sound bank editor's pending request.
enum class BankRequest : std::uint8_t { None, Queued, KindZero, RunningSave };

struct BankLeaveFields {
  bool replace_confirmation_open = false;
  bool focus_return = false;
  BankRequest pending_request = BankRequest::None;
  bool leave_after_save = false;
  bool kind_zero = false;
  // The "bank-unsaved-return" dialog.
  bool unsaved_choice_open = false;
  bool unsaved_choice_first_frame = false;
  bool dirty = false;
  // A bank name chosen for the edited team, applied when the editor is left.
  std::optional<std::string> pending_choice;
  std::string last_assigned_bank;
  std::string status;
  // The whole shell state taken when the editor was opened from the team editor's bank assignment.
  std::optional<ShellState> saved_shell;
  bool shell_restored = false;
};

// What only the leave keeps of the team editor. The pending library job, the leave after its save,
// the remembered computer skill and the status line are the team pages' record's own fields
// (`pending_storage`, `save_follow_up`, `last_computer_difficulty`, `team_status`), which the leave
// works on directly.
struct TeamLeaveFields {
  bool editor_open = false;
};

struct TerrainLeaveFields {
  bool leave_after_save = false;
  std::string status;
};

// Every plain field the protocol reads or writes.
struct LeavePageFields {
  // The setup start status line and the desktop's status line.
  std::string setup_start_status;
  std::string status_line;
  bool terrain_regeneration_pending = false;
  std::uint8_t quick_setup_preset = 255;
  SchemeLeaveFields scheme;
  BankLeaveFields bank;
  TeamLeaveFields team;
  TerrainLeaveFields terrain;
  // Set by every leave that arrived at a page.
  std::optional<FocusReturn> focus_return;
};

// The operations of the data jobs, the match preparation and the editors that the protocol calls.
class LeavePageServices : public MatchPreparationControl {
 public:
  // The data-job slot: whether it is idle, and asking a running job to stop (both of its flags).
  [[nodiscard]] virtual bool data_job_idle() const = 0;
  virtual void request_data_job_cancel() = 0;
  // Whether the running preparation's cancellation flag is already set.
  [[nodiscard]] virtual bool preparation_cancel_requested() const = 0;

  // The setup's terrain regeneration: cancels it and restores the previous landscape.
  virtual void discard_terrain_edits(LeavePageFields& fields) = 0;

  // The sound bank editor.
  virtual void finish_bank_editing(LeavePageFields& fields) = 0;
  virtual void stop_bank_preview() = 0;
  virtual void stop_speech_previews() = 0;
  [[nodiscard]] virtual bool bank_library_changed() const = 0;
  [[nodiscard]] virtual std::expected<void, std::string> apply_bank_choice(std::string_view name) = 0;
  // The edited bank library becomes a copy of the saved one with empty histories, and the current
  // bank and sample are selected again.
  virtual void reset_bank_workspace() = 0;

  // The team editor: a copy of the team draft with its speech bank set to `name` checked by the team
  // field rules, and the same copy installed as the draft.
  [[nodiscard]] virtual bool team_draft_present() const = 0;
  [[nodiscard]] virtual std::expected<void, std::string> validate_team_bank(std::string_view name) const = 0;
  virtual void assign_team_bank(std::string_view name) = 0;
  virtual void reset_team_workspace() = 0;
  // Clears the editor's selection fields and drops the team draft.
  virtual void close_team_editor() = 0;

  // The terrain editor.
  virtual void drop_idle_terrain_request(LeavePageFields& fields) = 0;
  [[nodiscard]] virtual bool terrain_save_in_progress() const = 0;
  virtual void drop_terrain_request() = 0;
  // Clears the request and the editor's per-visit flags, resets the working terrain and restores the
  // opening snapshot (or refreshes the fields from the current terrain).
  virtual void reset_terrain_editor() = 0;
  // Whether a changed terrain of an open family should be saved as it is left, and saving it.
  [[nodiscard]] virtual bool terrain_family_save_due() const = 0;
  virtual void save_terrain_family() = 0;

  // The settings page: the drafts become the applied values and the key capture stops.
  virtual void reset_settings_drafts() = 0;
};

// What one leave works on; the desktop builds it for the call.
struct LeavePageDesktop {
  ShellState& shell;
  LeavePageFields& fields;
  MissionReturnState& missions;
  scheme_editor::SchemeEditorDocuments& schemes;
  LeavePageServices& services;
  team_editor_storage::TeamEditorState& team;
};

// The guarded leave: opens the option or weapon discard choice when the scheme has unapplied edits.
void request_leave_page(LeavePageDesktop desktop);

// The leave itself; what happened shows in the page, the status lines and the flags.
void leave_current_page(LeavePageDesktop desktop);

// The "Discard and return" choice of "bank-unsaved-return": the bank workspace is reset first, so
// that the leave finds nothing unsaved and goes on instead of asking again.
void discard_bank_changes_and_leave(LeavePageDesktop desktop);

// The first sentence that refuses `name` as a speech bank name, or nothing.
[[nodiscard]] std::optional<std::string> check_bank_name(std::string_view name);

}  // namespace zk::shell
