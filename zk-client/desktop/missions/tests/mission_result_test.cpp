// The result dialog's content: lost, won with the next mission, the final mission with and without
// an in-order run, the earlier game's strings over the built-in texts, and the save's stage on the
// won line instead of a saved claim before the save has answered.
#include "zk/missions/mission_result.h"

#include <gtest/gtest.h>

#include "missions_test_support.h"

namespace zk::missions {
namespace {

using mission_progress::MissionOutcome;
using mission_progress::MissionState;

// Builds the state after a win whose save has answered. For 7 the next mission is 8; for 45 there
// is none, so `has_next` is false and the number falls back to 1. `all_missions_won` is left as
// the state starts it.
MissionState settled_win(std::uint64_t n, bool final_mission) {
  MissionState state;
  MissionOutcome outcome;
  outcome.result = mission_progress::MissionWon{};
  outcome.has_next = n < 45;
  outcome.next_mission = static_cast<std::uint8_t>(n < 45 ? n + 1 : 1);
  outcome.played_mission = static_cast<std::uint8_t>(n);
  state.last_mission_outcome = outcome;
  state.final_mission_result = final_mission;
  return state;  // saved: no pending outcome
}

// Reduces the lines to their wording, so that a test can compare texts without repeating
// rectangles and template numbers.
std::vector<std::string> texts(const MissionResultContent& content) {
  std::vector<std::string> out;
  for (const MissionResultLine& line : content.lines) out.push_back(line.text);
  return out;
}

TEST(MissionResultContent, NothingWithoutAResult) {
  EXPECT_FALSE(mission_result_content(MissionState{}, {}).has_value());
}

TEST(MissionResultContent, ALostMissionAsksForARetry) {
  MissionState state;
  state.last_mission_outcome =
      MissionOutcome{mission_progress::MissionNotCompleted{number(3), 9}, false, 0, 3};
  state.final_mission_result = false;
  // Empty strings select the built-in texts.
  const auto content = mission_result_content(state, {});
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->template_number, 2144);
  EXPECT_EQ(content->picture, 290);
  EXPECT_EQ(content->title, "Mission result");
  EXPECT_EQ(content->page_label, "Mission result page");
  ASSERT_EQ(content->lines.size(), 1u);
  EXPECT_EQ(content->lines[0],
            (MissionResultLine{2133, "Mission not completed. Retry the same mission.", {7, 24, 172, 8}}));
  EXPECT_EQ(content->ok_rect, (DialogUnitsRect{106, 60, 73, 14}));
  // The retry offered by the dialog repeats a failed save, not the mission. A loss leaves nothing
  // pending to save, so it is not offered.
  EXPECT_FALSE(content->offer_retry);
}

TEST(MissionResultContent, WinningMissionSevenUnlocksEight) {
  const auto content = mission_result_content(settled_win(7, false), {});
  EXPECT_EQ(content->picture, 248);
  // Nothing is pending in this state, which is what lets the third line say that the progress is
  // saved.
  EXPECT_EQ(texts(*content), (std::vector<std::string>{"Mission completed.", "Mission 8 is unlocked.",
                                                       "Your progress is saved."}));
  EXPECT_EQ(content->lines[2].rect, (DialogUnitsRect{7, 40, 172, 8}));
}

TEST(MissionResultContent, TheFinalMissionShowsItsOwnTemplate) {
  MissionState in_order = settled_win(45, true);
  in_order.all_missions_won = true;
  const auto content = mission_result_content(in_order, {});
  EXPECT_EQ(content->template_number, 2145);
  EXPECT_EQ(content->picture, 250);
  EXPECT_EQ(content->page_label, "Mission completion page");
  // The final dialog has two lines where an ordinary win has three, so the save's stage shares a
  // line with the sentence about all missions.
  EXPECT_EQ(texts(*content),
            (std::vector<std::string>{"Final mission completed.",
                                      "You have won all 45 missions. Your progress is saved."}));
  EXPECT_EQ(content->ok_rect, (DialogUnitsRect{114, 120, 70, 14}));
  MissionState gap = settled_win(45, true);
  // Mission 45 was won while earlier ones are still open. The picture is then 248, the same as for
  // an ordinary win, and not 250.
  gap.all_missions_won = false;
  EXPECT_EQ(mission_result_content(gap, {})->picture, 248);
}

TEST(MissionResultContent, TheEarlierGamesStringsReplaceTheBuiltInTexts) {
  // In order these are the title and the texts for a won, a lost and a final mission; the checks
  // below pick each one out.
  const MissionResultStrings strings{"Result", "Done!", "Again?", "All done!"};
  EXPECT_EQ(mission_result_content(settled_win(7, false), strings)->lines[0].text, "Done!");
  EXPECT_EQ(mission_result_content(settled_win(7, false), strings)->title, "Result");
  EXPECT_EQ(mission_result_content(settled_win(45, true), strings)->lines[0].text, "All done!");
  // No outcome is set here. A value in `final_mission_result` is enough for the dialog to have
  // content, and without a win it takes the text for a lost mission.
  MissionState lost;
  lost.final_mission_result = false;
  EXPECT_EQ(mission_result_content(lost, strings)->lines[0].text, "Again?");
}

TEST(MissionResultContent, SaysSavedOnlyOnceTheSaveAnswered) {
  MissionState state = settled_win(7, false);
  // A pending outcome means that the save has not succeeded yet. The flag then decides the stage:
  // in flight is Saving, otherwise, with an error in the status, Failed.
  state.pending_mission_outcome = state.last_mission_outcome;
  state.save_in_flight = true;
  EXPECT_EQ(progress_save_stage(state), ProgressSaveStage::Saving);
  EXPECT_EQ(mission_result_content(state, {})->lines[2].text, "Saving your progress\u2026");
  EXPECT_FALSE(mission_result_content(state, {})->offer_retry);

  state.save_in_flight = false;
  // The status sentence itself becomes the third line, so the player reads the actual reason, and
  // only this stage offers the retry.
  state.mission_status = "Could not save mission progress record: Read-only file system";
  EXPECT_EQ(progress_save_stage(state), ProgressSaveStage::Failed);
  const auto failed = mission_result_content(state, {});
  EXPECT_EQ(failed->lines[2].text, "Could not save mission progress record: Read-only file system");
  EXPECT_TRUE(failed->offer_retry);

  // The same stage on the final dialog, where it follows the sentence about all 45 missions on the
  // second line.
  MissionState final_saving = settled_win(45, true);
  final_saving.pending_mission_outcome = final_saving.last_mission_outcome;
  final_saving.save_in_flight = true;
  EXPECT_EQ(mission_result_content(final_saving, {})->lines[1].text,
            "You have won all 45 missions. Saving your progress\u2026");
}

}  // namespace
}  // namespace zk::missions
