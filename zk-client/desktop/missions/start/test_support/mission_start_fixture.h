// Shared by the mission start's tests: a desktop with a user folder on the local setup over the
// preparation tests' fixture game folder, which also holds mission 1 (our writers for its
// descriptor, schemes, computer team and LEV) and the theme its landscape is built from; the
// missions' desk over the in-memory team library; and the result handlers the desktop's root gives
// the pump, routed to the desk and the mission start.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hotseat_fixture.h"
#include "zk/data_source/result_pump.h"
#include "zk/mission_start/mission_start.h"
#include "zk/missions/mission_desk.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"

namespace zk::mission_start::test {

// Mission 1's descriptor: a 30-minute round with 15-second turns, two human tumbets of 200 health
// against one computer tumbet of 1, the human side first.
inline constexpr std::array<std::uint32_t, 16> kMissionOneDescriptor = {30,  15, 0, 0, 0, 1, 2, 1,
                                                                        200, 1,  0, 0, 0, 0, 0, 0};

[[nodiscard]] std::vector<std::uint8_t> team_bytes(const std::string& name, std::uint32_t control);

// Mission `n`'s five files in the folder.
void add_mission(testkit::GameFolder& folder, std::uint8_t n,
                 const std::array<std::uint32_t, 16>& descriptor = kMissionOneDescriptor);

// The desktop's result handlers as the root gives them: the missions' replies go to the desk.
class MissionHandlers final : public data_source::ResultHandlers {
 public:
  MissionHandlers(shell::DesktopState& desktop, hotseat::HotseatState& hotseat,
                  hotseat::HotseatServices& services, missions::MissionDesk& desk,
                  const shell::TeamPoolService& pools);
  void mission_progress(data_source::DataSourceState& state,
                        data_source::MissionProgressLoaded loads) override;
  void mission_progress_saved(data_source::DataSourceState& state,
                              const data_source::MissionProgressSaved& saved) override;
  std::optional<std::string> mission_prepared(data_source::DataSourceState& state,
                                              data_source::MissionPrepared prepared, bool start) override;
  MissionStart start_;
};

struct MissionDesktop {
  preparation::test::PreparationFolder folder;
  testkit::GameFolder scratch;
  std::unique_ptr<shell::DesktopState> desktop;
  hotseat::HotseatState hotseat;
  hotseat::test::RecordingServices services;
  hotseat::test::CountingTeamPool pools;
  missions::MissionDesk desk;
  std::unique_ptr<MissionHandlers> handlers;

  MissionDesktop();

  [[nodiscard]] std::string user_folder() const;
  [[nodiscard]] std::string progress_path() const;
  [[nodiscard]] MissionStart start();

  // The human team the missions are opened with: the setup's "Team 1".
  [[nodiscard]] static std::vector<std::uint8_t> human_record();

  // Runs the data job's frames (the pump with the desktop's page) until the slot is empty.
  void settle_jobs();
  [[nodiscard]] std::uint8_t shell_page_number() const;

  // Opens the missions with the human team, loads the progress, prepares mission 1 and starts it.
  [[nodiscard]] std::expected<void, std::string> open_prepare_and_start();
};

}  // namespace zk::mission_start::test
