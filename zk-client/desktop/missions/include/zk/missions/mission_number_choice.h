// The mission-number choice: the drop-down "mission-number" of the 45 missions, each row marked
// completed or locked, the locked rows disabled.
#pragma once

#include "zk/mission_progress/mission_progress.h"
#include "zk/ui/choice_popup.h"

namespace zk::ui {
class Ui;
}

namespace zk::missions {

inline constexpr std::string_view kMissionNumberKey = "mission-number";

// Draws the label "Mission" and the drop-down; the anchor's `changed` is raised in the frame in
// which the user picked another available mission, which `selected` then holds.
ui::ChoicePopupResponse mission_number_choice(ui::Ui& ui, mission_progress::OriginalMissionNumber& selected,
                                              const mission_progress::MissionProgress& progress);

}  // namespace zk::missions
