// The desktop's named transitions of the leave protocol's record: the scheme editor's discard
// questions taking the focus, the sound bank editor opened over the team editor and its return, and
// the missions page's kept setup and open state around a mission match.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_record.h"
#include "zk/shell/shell_state.h"

namespace zk::shell {

void DesktopState::note_option_back_choice_focused() {
  leave_.fields.scheme.option_choice_first_frame = false;
}

void DesktopState::note_weapon_back_choice_focused() {
  leave_.fields.scheme.weapon_choice_first_frame = false;
}

void DesktopState::note_banks_opened_from_team_editor(ShellState team_editor_shell) {
  BankLeaveFields& bank = leave_.fields.bank;
  bank.saved_shell = std::move(team_editor_shell);
  bank.shell_restored = false;
  bank.unsaved_choice_open = false;
  bank.pending_choice.reset();
  leave_.fields.team.editor_open = true;
}

bool DesktopState::take_return_from_banks() {
  return std::exchange(leave_.fields.bank.shell_restored, false);
}

void DesktopState::keep_setup_for_missions(std::optional<ShellState> setup) {
  leave_.missions.saved_at_missions_open = std::move(setup);
}

void DesktopState::note_missions_open() {
  leave_.missions.missions_open = true;
}

void DesktopState::note_mission_started(std::optional<ShellState> setup_before,
                                        const std::array<std::uint8_t, kHotseatSetupBytes>& counts_before,
                                        const std::array<std::uint8_t, kHotseatSetupBytes>& mission_counts) {
  MissionReturnState& kept = leave_.missions;
  if (setup_before) {
    kept.saved_at_mission_start = std::move(setup_before);
    kept.saved_hotseat_setup = counts_before;
    kept.hotseat_setup_saved = true;
  }
  kept.hotseat_setup = mission_counts;
  kept.active_mission = true;
}

}  // namespace zk::shell
