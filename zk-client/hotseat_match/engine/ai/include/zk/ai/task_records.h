// The computer team's task for the turn in progress and the turn pressure each team keeps between
// turns. The turn start begins a task when a computer-controlled team's turn begins; the turn end,
// or the settlement once the team has no members left, ends it. A team's turn pressure falls by 15
// when its computer turn starts and rises by 40 when it ends, always within 0 ..= 100; the option
// acceptance of the planner reads it.
//
// Every operation checks before it changes anything: a failure leaves the records and the mark as
// they were.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::ai {

inline constexpr std::size_t kCpuTeams = 6;
inline constexpr std::int32_t kCpuPressureMax = 100;
inline constexpr std::int32_t kCpuPressureRelief = 15;  // taken off when a computer turn starts
inline constexpr std::int32_t kCpuPressureGain = 40;    // added when it ends
inline constexpr std::uint8_t kCpuLevelMax = 100;
// The value the computer records' state word takes when a task is created.
inline constexpr std::uint32_t kCpuTaskStartedState = 2;

inline constexpr std::string_view kCpuTaskLostProfile = "The CPU task lost its checked team profile.";
inline constexpr std::string_view kCpuTeamIdentityZero = "CPU team identity is zero.";

// The six raw difficulty bytes of the match's computer settings, one per team (team t at t - 1): a
// negative byte marks a computer team whose level is its magnitude, capped at 100. Absent when
// every team is human.
using CpuControllers = std::array<std::int8_t, kCpuTeams>;

// The three setting bytes every new task starts with.
inline constexpr std::array<std::uint8_t, 3> kCpuTaskSettingBytes{10, 100, 100};

// The task of the computer team whose turn is in progress. The plan under construction belongs to
// the evaluation and is kept beside it there.
struct CpuTaskState {
  std::uint32_t random_word = 0;   // seeded from the engine's random state
  std::uint8_t level = 1;          // 1 ..= 100
  std::int32_t turn_pressure = 0;  // 0 ..= 100, as it was when the turn started
  std::uint32_t live_members = 0;
  std::array<std::uint8_t, 3> settings = kCpuTaskSettingBytes;
  friend bool operator==(const CpuTaskState&, const CpuTaskState&) = default;
};

struct CpuTeamRecord {
  std::int32_t turn_pressure = 0;  // 0 ..= 100, kept across turns
  std::uint8_t active = 0;
  friend bool operator==(const CpuTeamRecord&, const CpuTeamRecord&) = default;
};

// The per-team records and the words a new task resets for their readers elsewhere.
struct CpuTeamRecords {
  std::array<CpuTeamRecord, kCpuTeams> teams{};
  std::uint32_t state_word = 0;  // kCpuTaskStartedState once a task has been created
  std::uint32_t reset_word = 0;
  std::uint8_t reset_byte = 0;
  friend bool operator==(const CpuTeamRecords&, const CpuTeamRecords&) = default;
};

// Which team's task is active, and the task itself while it lives.
struct CpuTaskMark {
  std::uint8_t active = 0;
  std::uint8_t team = 0;  // 1 ..= 6
  std::optional<CpuTaskState> task{};
  friend bool operator==(const CpuTaskMark&, const CpuTaskMark&) = default;
};

// The remaining members of each team (team t at t - 1), as the engine's settlement counts them.
using CpuTeamCounts = std::array<std::uint32_t, kCpuTeams>;

// Called when a team's turn starts, with the engine's random state and the team's live members. An
// active task is finished first; a computer team then gets a new task, a human team none.
[[nodiscard]] std::expected<void, base::TextError> begin_cpu_team_task(
    CpuTeamRecords& records, CpuTaskMark& mark, const std::optional<CpuControllers>& controllers,
    std::uint8_t team, std::uint32_t random_word, std::uint32_t live_members);

// Called when the turn ends: finishes the active task, if any.
[[nodiscard]] std::expected<void, base::TextError> end_cpu_team_task(
    CpuTeamRecords& records, CpuTaskMark& mark, const std::optional<CpuControllers>& controllers);

// Called during the settlement: finishes the active task when its team has no members left.
[[nodiscard]] std::expected<void, base::TextError> end_cpu_task_for_empty_team(
    CpuTeamRecords& records, CpuTaskMark& mark, const std::optional<CpuControllers>& controllers,
    const CpuTeamCounts& team_counts);

}  // namespace zk::ai
