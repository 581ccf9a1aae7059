// The libraries the mission pages need before a mission can be chosen: the user's team library
// "teams-v1.zklib" (the human team is picked from it) and the mission progress
// "missions-v1.zkprogress". One data job reads and decodes both off the UI thread and answers with
// one message; a folder without a team library has the starter teams, one without progress the
// initial progress.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/profile_content/profile_content.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"

namespace zk::profile_loads {

// The team library file's bound (100 teams) and the progress file's.
inline constexpr std::uint64_t kTeamLibraryFileLimit = team_library::kTeamLibraryFileBytes;
inline constexpr std::uint64_t kMissionProgressFileLimit = mission_progress::kMissionProgressBytes;

// What the job answers with, boxed in a `MissionProgressLoaded` message.
struct ProfileLibraries {
  team_library::TeamLibraryDocument teams;
  mission_progress::MissionProgress progress;
};

// The library a folder without a team library file starts with, or why it could not be built.
using StarterTeams = std::function<std::expected<team_library::TeamLibraryDocument, std::string>()>;

// 1 to 45, or "Select an original mission from 1 through 45.".
[[nodiscard]] std::expected<std::uint8_t, std::string> check_mission_number(std::uint8_t number);

// The job body: the cancellation test, the team library (the starters when there is no file), the
// cancellation test, the progress (the initial progress when there is no file), the cancellation
// test; `MissionProgressLoaded` holding a `ProfileLibraries`, else `Failed` with the first sentence.
// It never writes a file.
[[nodiscard]] data_source::DataJobMessage profile_loads_worker(
    const profile_content::ProfileContentFile& team_library_file,
    const profile_content::ProfileContentFile& mission_progress_file, const StarterTeams& starters,
    const data_source::DataJobContext& context);

// The job's answer, when `message` is a profile loads answer.
[[nodiscard]] const ProfileLibraries* profile_libraries(const data_source::MissionProgressLoaded& message);

}  // namespace zk::profile_loads
