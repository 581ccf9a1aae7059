// The missions on the desktop: opening them from the idle setup with a human team, the loads of the
// team library and the progress, the settlement of a finished mission match and the save of its
// progress on the background job slot, with the replies applied on the UI thread. The desk owns
// the mission fields; the shell's mission return state keeps the setup to restore.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/mission_progress/mission_settlement.h"
#include "zk/mission_setup/mission_setup.h"
#include "zk/missions/mission_opening.h"
#include "zk/profile_loads/profile_loads.h"

namespace zk::shell {
class DesktopState;
}
namespace zk::data_source {
struct DataSourceState;
}
namespace zk::app {
struct RetainedRound;
}

namespace zk::missions {

inline constexpr std::string_view kUserStorageUnavailableText =
    "User storage is unavailable. Teams can be used for this run.";

// What the profile loads job answers with: the team library and the progress.
using MissionProfileLoads = profile_loads::ProfileLibraries;

// The adoption of a mission team into the loaded library: the missions work on their own copy of
// the user's library, which they never write (the team pages save it), so a new team joins that copy
// under the ids after the largest one held.
[[nodiscard]] TeamLibraryService& in_memory_team_library();
// The library of a user folder without a team library file: the starter teams "Player 1" and
// "Player 2".
[[nodiscard]] profile_loads::StarterTeams shell_starter_teams();

// What the settlement reads of a retained round: the human team's presence and health, the winner.
[[nodiscard]] mission_progress::MissionRound mission_round_of(const app::RetainedRound& round,
                                                              std::uint64_t human_team_id,
                                                              std::uint64_t result_id,
                                                              std::vector<std::uint64_t>& team_ids);

class MissionDesk {
 public:
  MissionDesk(TeamLibraryService& teams, profile_loads::StarterTeams starters);
  MissionDesk(const MissionDesk&) = delete;
  MissionDesk& operator=(const MissionDesk&) = delete;

  [[nodiscard]] mission_progress::MissionState& state() { return state_; }
  [[nodiscard]] const mission_progress::MissionState& state() const { return state_; }
  [[nodiscard]] const TeamLibrary& team_library() const { return library_; }
  [[nodiscard]] std::optional<std::uint64_t> human_team() const { return human_team_; }
  [[nodiscard]] bool library_loaded() const { return library_loaded_; }
  [[nodiscard]] std::uint8_t selected_mission() const { return selected_mission_; }
  // The mission the user picked (1 to 45); the prepared mission stays until another is applied.
  void select_mission(mission_progress::OriginalMissionNumber mission) {
    selected_mission_ = mission.value();
  }
  // The mission the preparation job answered with, which the start builds its match from.
  [[nodiscard]] const mission_setup::PreparedMissionSources* prepared_mission() const {
    return prepared_ ? &*prepared_ : nullptr;
  }
  void adopt_prepared_mission(mission_setup::PreparedMissionSources prepared) {
    prepared_ = std::move(prepared);
  }
  void drop_prepared_mission() { prepared_.reset(); }
  // The human team chosen on the missions page.
  void choose_human_team(std::uint64_t team_id) { human_team_ = team_id; }
  // The request number of the latest mission preparation, which a started one raises.
  [[nodiscard]] std::uint64_t preparation_request() const { return preparation_requests_; }
  void note_preparation_request(std::uint64_t request) { preparation_requests_ = request; }

  // The setup's single human team opens the missions; the refusal's sentence otherwise.
  [[nodiscard]] std::optional<std::string> open_missions_for_team(shell::DesktopState& desktop,
                                                                  base::Bytes record);
  [[nodiscard]] std::optional<std::string> open_missions(shell::DesktopState& desktop,
                                                         const std::optional<TeamRecord>& record);
  void start_profile_loads(shell::DesktopState& desktop);
  // The loads job's reply, while the desk waits for it.
  void apply_profile_loads(data_source::DataSourceState& data, const MissionProfileLoads& loads);

  // A mission match is running, whose rounds are the mission's to settle.
  [[nodiscard]] bool mission_running() const { return state_.mission_run.has_value(); }
  // Starts the run of a mission match (the mission start calls it with the new session).
  void begin_mission_run(mission_progress::MissionRun run);
  // After the finished round has been recorded: its settlement, and the save of a win.
  void poll_mission_result(shell::DesktopState& desktop);
  // Starts (or retries) the save of the pending won outcome.
  void save_won_mission_progress(shell::DesktopState& desktop);
  // The save job's saved record; the pump has checked that the save was the running job.
  void apply_progress_saved(data_source::DataSourceState& data,
                            const mission_progress::MissionProgress& saved);
  // Brings the save's stage and the status line over from the job slot's markers, which the pump
  // clears when a job fails or ends without a reply.
  void follow_job_markers(const data_source::DataSourceState& data);
  // The result dialog was dismissed.
  void dismiss_result();
  // Once the shell has left the mission match (its return state no longer holds an active
  // mission), the run is over: it is dropped with the final result and the start-when-prepared
  // request.
  void follow_mission_return(shell::DesktopState& desktop);

 private:
  TeamLibraryService& teams_;
  profile_loads::StarterTeams starters_;
  mission_progress::MissionState state_;
  TeamLibrary library_;
  std::optional<std::uint64_t> human_team_;
  bool library_loaded_ = false;
  std::optional<TeamRecord> pending_team_;
  std::uint8_t selected_mission_ = 1;
  std::optional<mission_setup::PreparedMissionSources> prepared_;
  std::uint64_t preparation_requests_ = 0;
};

}  // namespace zk::missions
