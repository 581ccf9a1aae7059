// The missions page: the progress count and status line, the loads and the retry of a failed save,
// the human team and difficulty track choices, the original mission panel, the preparation and the
// summary of the prepared mission with its start. The page draws from what the desktop holds and
// returns what the user asked for in this frame; the caller carries it out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "zk/mission_progress/mission_settlement.h"
#include "zk/mission_setup/mission_setup.h"
#include "zk/missions/mission_choices.h"
#include "zk/missions/mission_opening.h"

namespace zk::ui {
class Ui;
}

namespace zk::missions {

inline constexpr std::string_view kHumanTeamKey = "mission-human-team";
inline constexpr std::string_view kTrackKey = "mission-track";
inline constexpr std::string_view kNoHumanTeamText = "Choose a human team";
inline constexpr std::string_view kPreparingDataText = "Preparing mission data\u2026";
inline constexpr std::string_view kPreparingSelectedText = "Preparing the selected mission\u2026";

// What the page shows.
struct MissionsPageView {
  const mission_progress::MissionState* state = nullptr;
  const TeamLibrary* library = nullptr;
  std::optional<std::uint64_t> human_team;
  bool library_loaded = false;
  bool job_busy = false;
  OriginalMissionNumber selected;
  const mission_setup::PreparedMissionSources* prepared = nullptr;
  std::string_view status;
};

// What the original mission panel gave back in this frame.
struct MissionPanelResult {
  std::optional<OriginalMissionNumber> mission;  // another mission was chosen
  bool start = false;                            // the start control was activated
};

// What the user asked for in this frame; at most one request of the page's own controls, and the
// panel's result beside it.
struct MissionsPageAction {
  bool retry_save = false;
  bool load_profiles = false;
  std::optional<std::uint64_t> human_team;
  std::optional<DifficultyTrack> track;
  bool resume = false;
  bool prepare = false;
  bool start_prepared = false;
  MissionPanelResult panel;
};

using MissionPanel = std::function<MissionPanelResult(ui::Ui&)>;

// The name of the library's team `team_id`, or "Choose a human team".
[[nodiscard]] std::string human_team_caption(const TeamLibrary& library,
                                             std::optional<std::uint64_t> team_id);
// "Human: {} tumbets, {} health · Computer: {} tumbets, {} health · Turn: {} seconds"
[[nodiscard]] std::string prepared_summary_text(const mission_setup::DescriptorWords& descriptor);

// Draws the page for this frame; `panel` draws the original mission panel in its place.
[[nodiscard]] MissionsPageAction missions_page(ui::Ui& ui, const MissionsPageView& view,
                                               const MissionPanel& panel);

}  // namespace zk::missions
