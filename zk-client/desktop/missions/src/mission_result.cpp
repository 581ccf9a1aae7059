// Choosing the result dialog's content from the settled outcome and the save's stage.
#include "zk/missions/mission_result.h"

#include <fmt/format.h>

namespace zk::missions {
namespace {

// Builds the result dialog from the settled mission state: which template and picture, which
// lines, and whether a retry is offered. The save's stage is worked out first, since it changes
// both the wording and the retry. An original string replaces the built-in sentence where one is
// supplied.
std::string text_or(const std::optional<std::string>& original, std::string_view fallback) {
  return original ? *original : std::string(fallback);
}

// The line that says where the save stands; a failure shows the save's own sentence.
std::string saved_line(ProgressSaveStage stage, const std::string& status, std::string_view saved) {
  switch (stage) {
    case ProgressSaveStage::Saved:
      return std::string(saved);
    case ProgressSaveStage::Saving:
      return std::string(kProgressSavingLine);
    case ProgressSaveStage::Failed:
      return status;
  }
  return std::string(saved);
}

}  // namespace

// Nothing pending reads as Saved, which also covers a run that was not won. A pending outcome with
// no save running can only be waiting for another try, hence Failed.
ProgressSaveStage progress_save_stage(const mission_progress::MissionState& state) noexcept {
  if (!state.pending_mission_outcome) return ProgressSaveStage::Saved;
  return state.save_in_flight ? ProgressSaveStage::Saving : ProgressSaveStage::Failed;
}

std::optional<MissionResultContent> mission_result_content(const mission_progress::MissionState& state,
                                                           const MissionResultStrings& strings) {
  // This optional has three states: empty means no dialog, false an ordinary result, and true the
  // result of the final mission.
  if (!state.final_mission_result) return std::nullopt;
  MissionResultContent content;
  content.title = text_or(strings.title, "Mission result");
  const ProgressSaveStage stage = progress_save_stage(state);
  const mission_progress::MissionOutcome* outcome =
      state.last_mission_outcome ? &*state.last_mission_outcome : nullptr;
  const bool won = outcome != nullptr && outcome->won() != nullptr;
  if (*state.final_mission_result) {
    content.template_number = kFinalResultTemplate;
    content.final_mission = true;
    // A missing all_missions_won counts as not all won and gives the ordinary completion picture.
    content.picture = state.all_missions_won.value_or(false) ? kAllWonPicture : kCompletedPicture;
    content.page_label = "Mission completion page";
    content.lines.push_back(
        {2136, text_or(strings.final_completed, "Final mission completed."), {7, 16, 283, 8}});
    // Claims a saved progress only at the Saved stage. The other stages append their own line, so
    // the empty text passed to saved_line is not used: a failed save reads "You have won all 45
    // missions." followed by the status sentence.
    const std::string saved =
        stage == ProgressSaveStage::Saved
            ? "You have won all 45 missions. Your progress is saved."
            : fmt::format("You have won all 45 missions. {}", saved_line(stage, state.mission_status, ""));
    content.lines.push_back({2137, saved, {6, 52, 283, 44}});
    content.ok_rect = {114, 120, 70, 14};
  } else if (won) {
    content.picture = kCompletedPicture;
    content.page_label = "Mission result page";
    content.lines.push_back({2132, text_or(strings.completed, "Mission completed."), {7, 7, 172, 8}});
    // Names the unlocked mission when the outcome carries a number, otherwise keeps the sentence
    // general.
    content.lines.push_back({2133,
                             outcome->has_next ? fmt::format("Mission {} is unlocked.", outcome->next_mission)
                                               : std::string("The next mission is unlocked."),
                             {7, 24, 172, 8}});
    content.lines.push_back(
        {2134, saved_line(stage, state.mission_status, kProgressSavedLine), {7, 40, 172, 8}});
    content.ok_rect = {106, 60, 73, 14};
  } else {
    content.picture = kNotCompletedPicture;
    content.page_label = "Mission result page";
    content.lines.push_back({2133,
                             text_or(strings.not_completed, "Mission not completed. Retry the same mission."),
                             {7, 24, 172, 8}});
    content.ok_rect = {106, 60, 73, 14};
  }
  // Offered only after a win whose save failed. An unsuccessful mission gets no retry button even
  // if an earlier win is still pending, since its dialog is not about that save.
  content.offer_retry = (won || content.final_mission) && stage == ProgressSaveStage::Failed;
  return content;
}

}  // namespace zk::missions
