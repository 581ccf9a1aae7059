// The mission pages' libraries read and decoded on the data worker.
#include "zk/profile_loads/profile_loads.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zk/team_library/team_library.h"

namespace zk::profile_loads {
namespace {

data_source::DataJobMessage cancelled() {
  return data_source::Failed{std::string(data_source::kLoadingCancelled)};
}

}  // namespace

// The range check itself is done by `original_mission_number`; this only unwraps its result, so 45
// comes back as 45, while 0 or 46 comes back as the error sentence.
std::expected<std::uint8_t, std::string> check_mission_number(std::uint8_t number) {
  auto checked = mission_progress::original_mission_number(number);
  if (!checked) return std::unexpected(std::move(checked).error());
  return checked->value();
}

data_source::DataJobMessage profile_loads_worker(
    const profile_content::ProfileContentFile& team_library_file,
    const profile_content::ProfileContentFile& mission_progress_file, const StarterTeams& starters,
    const data_source::DataJobContext& context) {
  if (context.cancelled()) return cancelled();
  // The read has three outcomes: an error, a value without bytes (no file) and a value with bytes.
  // The test below asks whether bytes are present, not how many, so present but empty bytes go to
  // the decoder and don't bring in the starters.
  auto library_bytes = profile_content::read_profile_content(team_library_file);
  if (!library_bytes) return data_source::Failed{std::move(library_bytes).error()};
  std::optional<team_library::TeamLibraryDocument> teams;
  if (*library_bytes) {
    auto decoded = team_library::decode_team_library(base::Bytes(**library_bytes));
    if (!decoded) return data_source::Failed{std::move(decoded).error()};
    teams = team_library::open_team_library_document(*std::move(decoded));
  } else {
    auto built = starters();
    if (!built) return data_source::Failed{std::move(built).error()};
    teams = *std::move(built);
  }
  if (context.cancelled()) return cancelled();

  auto progress_bytes = profile_content::read_profile_content(mission_progress_file);
  if (!progress_bytes) return data_source::Failed{std::move(progress_bytes).error()};
  // Default construction is the initial progress, and it stays as it is when there is no file.
  mission_progress::MissionProgress progress;
  if (*progress_bytes) {
    auto decoded = mission_progress::decode_mission_progress(base::Bytes(**progress_bytes));
    if (!decoded) return data_source::Failed{std::string(decoded.error().message())};
    progress = *decoded;
  }
  // A flag raised during the second read or decode still discards both results here.
  if (context.cancelled()) return cancelled();
  // `teams` is set on every path that gets here, since both branches above either fill it or
  // return.
  return data_source::MissionProgressLoaded{
      std::make_shared<const ProfileLibraries>(ProfileLibraries{*std::move(teams), progress})};
}

const ProfileLibraries* profile_libraries(const data_source::MissionProgressLoaded& message) {
  // The cast checks nothing: the message must hold the box made by `profile_loads_worker`. The
  // pointer doesn't own the libraries, so some holder of the box must outlive its use.
  return static_cast<const ProfileLibraries*>(message.progress.get());
}

}  // namespace zk::profile_loads
