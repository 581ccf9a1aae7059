/*
 * Starts and ends the turn task of a computer team and checks the two records it changes: the
 * per-team CpuTeamRecords, indexed by team number minus one, and the CpuTaskMark that holds the
 * one active task. A start first finishes whatever task is active, so an error in ending blocks
 * the start as well. Ending needs the controller settings again, and on failure the mark stays as
 * it was.
 */
#include "zk/ai/task_records.h"

#include <gtest/gtest.h>

namespace zk::ai {
namespace {

// Team 1 is human, team 2 a computer team of level 5, team 3 one of the lowest byte.
constexpr CpuControllers kControllers{0, -5, -128, 0, -100, 3};

// Starting takes 15 off the pressure, not below 0, and ending adds 40, not above 100. From 90 the
// start gives 75, and 75 + 40 = 115 is held at 100. From 10 the start gives 0 and the end 40.
TEST(CpuTeamTask, PressureFallsAtTheStartAndRisesAtTheEnd) {
  struct Case {
    std::int32_t before;
    std::int32_t started;
    std::int32_t ended;
  };
  for (const Case c : {Case{10, 0, 40}, Case{90, 75, 100}, Case{0, 0, 40}, Case{100, 85, 100}}) {
    CpuTeamRecords records;
    records.teams[1].turn_pressure = c.before;
    CpuTaskMark mark;
    ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, 2, 0x1234, 3));
    EXPECT_EQ(records.teams[1].turn_pressure, c.started) << c.before;
    ASSERT_TRUE(mark.task.has_value());
    // The task keeps the pressure from before the reduction, so the value must be copied before
    // the team record is lowered.
    EXPECT_EQ(mark.task->turn_pressure, c.before);
    ASSERT_TRUE(end_cpu_team_task(records, mark, kControllers));
    EXPECT_EQ(records.teams[1].turn_pressure, c.ended) << c.before;
    EXPECT_EQ(mark.active, 0);
    EXPECT_FALSE(mark.task.has_value());
  }
}

TEST(CpuTeamTask, ANewTaskCarriesTheTurnsSettings) {
  CpuTeamRecords records;
  // Nonzero values are put in first so that the clearing by the start can be seen below.
  records.reset_word = 9;
  records.reset_byte = 4;
  CpuTaskMark mark;
  ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, 2, 0xCAFE, 4));
  EXPECT_EQ(mark.active, 1);
  EXPECT_EQ(mark.team, 2);
  EXPECT_EQ(records.teams[1].active, 1);
  EXPECT_EQ(records.state_word, kCpuTaskStartedState);
  EXPECT_EQ(records.reset_word, 0u);
  EXPECT_EQ(records.reset_byte, 0);
  const CpuTaskState expected{0xCAFE, 5, 0, 4, {10, 100, 100}};
  EXPECT_EQ(mark.task, expected);
}

// Controllers -5, -128 and -100 give levels 5, 100 and 100. The magnitude 128 does not fit a
// signed byte, so it has to be taken in a wider type before the cap.
TEST(CpuTeamTask, LevelIsTheControllersMagnitudeCappedAt100) {
  for (const auto& [team, level] : {std::pair<std::uint8_t, std::uint8_t>{2, 5}, {3, 100}, {5, 100}}) {
    CpuTeamRecords records;
    CpuTaskMark mark;
    ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, team, 0, 1));
    ASSERT_TRUE(mark.task.has_value());
    EXPECT_EQ(mark.task->level, level) << int{team};
  }
}

// Only a negative controller makes a computer team: team 1 has 0 and team 6 has 3, and neither
// gets a task. The records are compared as a whole at the end, so a start that yields no task may
// not leave a trace in them, such as a new state word.
TEST(CpuTeamTask, HumanTeamsAndMatchesWithoutComputerSettingsGetNoTask) {
  CpuTeamRecords records;
  CpuTaskMark mark;
  ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, 1, 0, 4));
  ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, 6, 0, 4));
  EXPECT_EQ(mark, CpuTaskMark{});
  // With every team human, nothing happens and nothing fails, not even for team 0.
  for (const std::uint8_t team : std::initializer_list<std::uint8_t>{0, 1, 2, 7}) {
    ASSERT_TRUE(begin_cpu_team_task(records, mark, std::nullopt, team, 0, 4));
    ASSERT_TRUE(end_cpu_team_task(records, mark, std::nullopt));
  }
  EXPECT_EQ(records, CpuTeamRecords{});
  EXPECT_EQ(mark, CpuTaskMark{});
}

// The team number is checked before the active task is finished. In the other order this call
// would add 40 to team 2's pressure and clear the mark before failing.
TEST(CpuTeamTask, TeamZeroIsRefusedWithoutTouchingTheActiveTask) {
  CpuTeamRecords records;
  CpuTaskMark mark;
  ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, 2, 0, 4));
  const CpuTeamRecords records_before = records;
  const CpuTaskMark mark_before = mark;
  const auto begun = begin_cpu_team_task(records, mark, kControllers, 0, 0, 4);
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error().message(), kCpuTeamIdentityZero);
  EXPECT_EQ(records, records_before);
  EXPECT_EQ(mark, mark_before);
}

// Team 2's task is ended by the start for team 3, which brings its pressure from 0 to 40. The
// start for human team 1 ends team 3's task in the same way but puts nothing in its place.
TEST(CpuTeamTask, StartingATurnFinishesTheActiveTaskFirst) {
  CpuTeamRecords records;
  CpuTaskMark mark;
  ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, 2, 1, 4));
  ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, 3, 2, 2));
  EXPECT_EQ(records.teams[1].turn_pressure, 40);
  EXPECT_EQ(mark.team, 3);
  ASSERT_TRUE(mark.task.has_value());
  EXPECT_EQ(mark.task->random_word, 2u);
  ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, 1, 3, 2));
  EXPECT_EQ(records.teams[2].turn_pressure, 40);
  EXPECT_EQ(mark.active, 0);
  EXPECT_FALSE(mark.task.has_value());
}

// Without controllers an active task cannot be ended, so the start for team 3 fails with the same
// text: it has to end team 2's task first.
TEST(CpuTeamTask, ATaskWhoseProfileIsLostFailsAndStays) {
  CpuTeamRecords records;
  CpuTaskMark mark;
  ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, 2, 1, 4));
  const CpuTaskMark before = mark;
  const auto ended = end_cpu_team_task(records, mark, std::nullopt);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().message(), kCpuTaskLostProfile);
  EXPECT_EQ(mark, before);
  const auto begun = begin_cpu_team_task(records, mark, std::nullopt, 3, 1, 4);
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error().message(), kCpuTaskLostProfile);

  // A mark set by hand to team 7 lies outside the six controllers and is answered with the same
  // error instead of an index past the end.
  CpuTaskMark outside;
  outside.active = 1;
  outside.team = 7;
  const auto bad_team = end_cpu_team_task(records, outside, kControllers);
  ASSERT_FALSE(bad_team);
  EXPECT_EQ(bad_team.error().message(), kCpuTaskLostProfile);
}

// The count read is that of the marked team, entry 1 for team 2. A count of 1 keeps the task
// although the other five are 0, and a count of 0 ends it although the others are 3. The ending is
// the ordinary one, with its 40 points of pressure.
TEST(CpuTeamTask, TheSettlementEndsOnlyATaskWhoseTeamIsEmpty) {
  CpuTeamRecords records;
  CpuTaskMark mark;
  ASSERT_TRUE(begin_cpu_team_task(records, mark, kControllers, 2, 1, 4));
  ASSERT_TRUE(end_cpu_task_for_empty_team(records, mark, kControllers, CpuTeamCounts{0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(mark.active, 1);
  ASSERT_TRUE(end_cpu_task_for_empty_team(records, mark, kControllers, CpuTeamCounts{3, 0, 3, 3, 3, 3}));
  EXPECT_EQ(mark.active, 0);
  EXPECT_FALSE(mark.task.has_value());
  EXPECT_EQ(records.teams[1].turn_pressure, 40);
  // Without an active task there is nothing to end.
  ASSERT_TRUE(end_cpu_task_for_empty_team(records, mark, std::nullopt, CpuTeamCounts{}));
}

}  // namespace
}  // namespace zk::ai
