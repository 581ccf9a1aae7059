// The strike setup column over the real desktop: its imports, inspections and profile jobs run in the
// desktop's one data-job slot, its cache line reads the slot's decoded preview cache, the profile is
// written to the user's configuration folder, and what the jobs bring back reaches the setup through
// the desktop's result pump. The column's status line is the data status line, so that a refusal and
// a job's outcome are read in the same place.
//
// What lives above this library (the local match flow: the landscape, the local match settings, the
// missions entry and the start panel) is handed in by the root frame as `StrikeSetupHost`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "zk/setup_memory/setup_profile.h"
#include "zk/setup_ui/legacy_inspection.h"
#include "zk/setup_ui/team_slots.h"
#include "zk/shell/setup_rebuild.h"

namespace zk::shell {
class DesktopState;
class TeamPoolService;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::strike_setup {

struct StrikeSetupHost {
  // The missions without a team record; the refusal's sentence otherwise. The setup page's host
  // always gives it, like the landscape path and the preparation flag.
  std::function<std::optional<std::string>()> open_missions{};
  std::function<std::string()> landscape_path{};
  // The nine bytes of local match settings: the six tumbet counts, the starting team, the setting byte
  // after it and the grenade fuse.
  std::function<std::array<std::uint8_t, shell::kHotseatSetupBytes>()> hotseat_setup{};
  std::function<void(ui::Ui&)> hotseat_start_status_panel{};
  std::function<bool()> quick_start_preparing{};
  // How a restored setup chooses its pool teams.
  std::shared_ptr<const shell::TeamPoolService> teams{};
};

// What the column keeps between frames beside the desktop.
struct StrikeSetupRecords {
  bool focus_preview_button = false;
  std::string team_pool_filename{"Teams/ZKTEAM.st1"};
  std::string option_scheme_filename{};
  std::string weapon_scheme_filename{};
  setup_ui::TeamSlotEntries team_picks{};
  std::uint64_t chosen_weapon_slot = 0;
  std::string session_filename{};
  std::string result_filename{};
  std::string server_directory_filename{};
  std::optional<setup_ui::LegacyInspectionResult> legacy_result{};
  // The desktop's inspection that `legacy_result` lists; held, so that a newer one is never taken for it.
  std::shared_ptr<const void> legacy_source{};
  // The pool whose records the picks index; another pool starts from no team.
  const void* picked_pool = nullptr;
};

// One frame of the column over the desktop.
void desktop_strike_setup_page(shell::DesktopState& desktop, StrikeSetupRecords& records,
                               const StrikeSetupHost& host, ui::Ui& ui);

// The profile's file in the desktop's user folder, or the sentence saying why there is none.
[[nodiscard]] std::expected<profile_content::ProfileContentFile, std::string> desktop_profile_file(
    const shell::DesktopState& desktop);

}  // namespace zk::strike_setup
