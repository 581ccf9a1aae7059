// A prepared mission started as a local match of two teams: the mission job's result kept as the
// mission's sources, the preparation of the selected mission on the data job, the checks of the
// start in their order, the match prepared for exactly the mission setup with its fixed seed, the
// ordinary setup kept for the way back, and the run that the settlement follows. Every refusal is
// one sentence and leaves the desktop, the prepared mission and the ordinary setup as they were.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/mission_original_page/mission_result_dialog.h"
#include "zk/mission_setup/mission_setup.h"
#include "zk/missions/missions_page.h"

namespace zk::ui {
class Ui;
}
namespace zk::shell {
class DesktopState;
class TeamPoolService;
}  // namespace zk::shell
namespace zk::hotseat {
struct HotseatState;
class HotseatServices;
}  // namespace zk::hotseat
namespace zk::missions {
class MissionDesk;
}
namespace zk::start_library {
struct PreparedMission;
}
namespace zk::start_order {
struct MissionRecord;
}
namespace zk::data_source {
struct MissionPrepared;
}

namespace zk::mission_start {

inline constexpr std::string_view kBusyText =
    "Finish the current operation before preparing another mission.";
inline constexpr std::string_view kNoGameDataText = "Choose your game-data folder in Settings first.";
inline constexpr std::string_view kMissionRangeText = "Select an original mission from 1 through 45.";
inline constexpr std::string_view kRequestsExhaustedText = "Mission request identity is exhausted.";
inline constexpr std::string_view kPreparedText =
    "Mission prepared. Start does not alter your saved ordinary setup.";

// What the start works on: the desktop with its local match flow and the missions' desk.
struct MissionStart {
  shell::DesktopState& desktop;
  hotseat::HotseatState& hotseat;
  hotseat::HotseatServices& services;
  missions::MissionDesk& desk;
  const shell::TeamPoolService& pools;
};

// The mission job's prepared mission as the start reads it: its option file, team pool,
// descriptor words, weapon scheme, the digest of its files as its identity, and its landscape.
[[nodiscard]] mission_setup::PreparedMissionSources mission_sources(
    const start_library::PreparedMission& prepared);

// What the initial world takes of the mission: its number, the two teams' sizes and health, whether
// the human team starts, and the mine and trap byte of its world objects.
[[nodiscard]] start_order::MissionRecord mission_record(const mission_setup::MissionSetup& setup);

// Starts the preparation of the desk's selected mission on the data job, from Play or Results.
[[nodiscard]] std::optional<std::string> prepare_selected_mission(shell::DesktopState& desktop,
                                                                  missions::MissionDesk& desk);

// The preparation job's answer for the pending request (the pump has matched it): it becomes the
// prepared mission, and the mission starts at once when the user asked for that; the start's
// refusal, if any.
[[nodiscard]] std::optional<std::string> apply_prepared_mission(const MissionStart& start,
                                                                const data_source::MissionPrepared& prepared,
                                                                bool start_now);

// Starts the prepared mission; on success a mission match is running and the mission's status line
// is empty.
[[nodiscard]] std::expected<void, std::string> start_prepared_mission(const MissionStart& start);

// Carries out what the user asked for on the missions page: the retry of the save, the loads, the
// human team, a track change, the panel's mission and start control, "Resume saved mission",
// "Prepare selected mission" and "Start prepared mission", each refusal on the status line.
void apply_missions_page_action(const MissionStart& start, const missions::MissionsPageAction& action);

// The missions page with its original mission panel for this frame, over the desk, and what the
// user asked for carried out.
void draw_missions_page(const MissionStart& start, ui::Ui& ui,
                        const mission_original_page::MissionDialogResources& resources);

}  // namespace zk::mission_start
