/*
 * Tracks the one computer-team task that can be running and carries each team's turn pressure from
 * one task to the next. A negative controller byte marks a computer team. Beginning a task first
 * finishes the one still marked, then lowers the new team's stored pressure; finishing raises it
 * again up to a cap. Errors are found before anything is written, so a failed call leaves records
 * and mark as they were.
 */
#include "zk/ai/task_records.h"

#include <algorithm>
#include <cstdlib>

namespace zk::ai {
namespace {

// The controller byte of a team known to be in 1 ..= 6.
std::int8_t controller_of(const CpuControllers& controllers, std::uint8_t team) noexcept {
  // Team 0 would wrap to a huge index here, so callers test the range first.
  return controllers[static_cast<std::size_t>(team) - 1];
}

bool team_in_range(std::uint8_t team) noexcept {
  return team >= 1 && team <= kCpuTeams;
}

// Whether finishing the mark's task can succeed; nothing is changed.
std::expected<void, base::TextError> check_finish(const CpuTaskMark& mark,
                                                  const std::optional<CpuControllers>& controllers) {
  if (mark.active == 0) return {};
  if (!controllers || !team_in_range(mark.team)) return std::unexpected(base::TextError(kCpuTaskLostProfile));
  return {};
}

// Finishes the mark's task; check_finish has passed.
void finish(CpuTeamRecords& records, CpuTaskMark& mark,
            const std::optional<CpuControllers>& controllers) noexcept {
  // An inactive mark passes the check even without controllers, so this return must come before
  // they are dereferenced.
  if (mark.active == 0) return;
  mark.active = 0;
  // A team whose byte is no longer negative gains no pressure, but its task is still closed.
  if (controller_of(*controllers, mark.team) < 0) {
    CpuTeamRecord& record = records.teams[static_cast<std::size_t>(mark.team) - 1];
    if (record.active != 0)
      record.turn_pressure = std::min(record.turn_pressure + kCpuPressureGain, kCpuPressureMax);
  }
  mark.task.reset();
}

}  // namespace

std::expected<void, base::TextError> begin_cpu_team_task(CpuTeamRecords& records, CpuTaskMark& mark,
                                                         const std::optional<CpuControllers>& controllers,
                                                         std::uint8_t team, std::uint32_t random_word,
                                                         std::uint32_t live_members) {
  if (auto checked = check_finish(mark, controllers); !checked) return checked;
  // Tested before the old task is finished, so that this error changes nothing.
  if (controllers && team == 0) return std::unexpected(base::TextError(kCpuTeamIdentityZero));
  // A team number beyond the six controllers names no computer team: it plays as a human team.
  finish(records, mark, controllers);
  if (!controllers || !team_in_range(team)) return {};
  const std::int8_t controller = controller_of(*controllers, team);
  if (controller >= 0) return {};

  CpuTeamRecord& record = records.teams[static_cast<std::size_t>(team) - 1];
  // Read after finishing, so a team that follows itself sees the gain just added. The task gets
  // this value from before the relief, while the record keeps the lowered one.
  const std::int32_t pressure = record.turn_pressure;
  record.turn_pressure = std::max(pressure - kCpuPressureRelief, 0);
  record.active = 1;
  mark.active = 1;
  mark.team = team;
  records.state_word = kCpuTaskStartedState;
  records.reset_word = 0;
  records.reset_byte = 0;
  CpuTaskState task;
  task.random_word = random_word;
  // A controller of -3 asks for level 3; -128 becomes 128 as an int before the cap applies.
  task.level = static_cast<std::uint8_t>(std::min<int>(-static_cast<int>(controller), kCpuLevelMax));
  task.turn_pressure = std::clamp(pressure, 0, kCpuPressureMax);
  task.live_members = live_members;
  mark.task = task;
  return {};
}

std::expected<void, base::TextError> end_cpu_team_task(CpuTeamRecords& records, CpuTaskMark& mark,
                                                       const std::optional<CpuControllers>& controllers) {
  if (auto checked = check_finish(mark, controllers); !checked) return checked;
  finish(records, mark, controllers);
  return {};
}

std::expected<void, base::TextError> end_cpu_task_for_empty_team(
    CpuTeamRecords& records, CpuTaskMark& mark, const std::optional<CpuControllers>& controllers,
    const CpuTeamCounts& team_counts) {
  // With no active task the team number is not looked at.
  if (mark.active == 0) return {};
  // A team outside 1 ..= 6 has no count; finishing reports the lost profile.
  if (team_in_range(mark.team) && team_counts[static_cast<std::size_t>(mark.team) - 1] != 0) return {};
  return end_cpu_team_task(records, mark, controllers);
}

}  // namespace zk::ai
