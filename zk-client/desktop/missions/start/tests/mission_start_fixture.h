// Shared by the mission start's tests: a desktop with a user folder on the local setup over the
// preparation tests' fixture game folder, which also holds mission 1 (our writers for its
// descriptor, schemes, computer team and LEV) and the theme its landscape is built from; the
// missions' desk over the in-memory team library; and the result handlers the desktop's root gives
// the pump, routed to the desk and the mission start.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hotseat_fixture.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/result_pump.h"
#include "zk/mission_start/mission_start.h"
#include "zk/missions/mission_desk.h"
#include "zk/shell/app_model.h"
#include "zk/shell/desktop_state.h"
#include "zk/start_library/start_library.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/mission_writer.h"
#include "zk/testkit/theme_builder.h"

namespace zk::mission_start::test {

// Mission 1's descriptor: a 30-minute round with 15-second turns, two human tumbets of 200 health
// against one computer tumbet of 1, the human side first.
inline constexpr std::array<std::uint32_t, 16> kMissionOneDescriptor = {30,  15, 0, 0, 0, 1, 2, 1,
                                                                        200, 1,  0, 0, 0, 0, 0, 0};

inline std::vector<std::uint8_t> team_bytes(const std::string& name, std::uint32_t control) {
  testkit::TeamRecordContent team;
  team.name = name;
  team.speech_bank = "Bank1";
  for (std::size_t m = 0; m < team.tumbets.size(); ++m) team.tumbets[m] = name + " " + std::to_string(m + 1);
  team.control_word = control;
  return testkit::write_team_record(team);
}

// Mission `n`'s five files in the folder.
inline void add_mission(testkit::GameFolder& folder, std::uint8_t n,
                        const std::array<std::uint32_t, 16>& descriptor = kMissionOneDescriptor) {
  const auto add = [&](std::string_view name, const std::vector<std::uint8_t>& bytes) {
    folder.add_file(start_library::mission_member_path(n, name), bytes);
  };
  const std::string text = testkit::mission_descriptor_text(descriptor);
  add("MISSION.DAT", std::vector<std::uint8_t>(text.begin(), text.end()));
  add("MISSION.OPT", testkit::write_default_option_scheme());
  add("MISSION.WEP", testkit::write_playable_weapon_scheme());
  add("MISSION.ST1", team_bytes("Mission Foes", 1));
  testkit::LevelPayloadSpec level;
  level.modes = {0, 1};
  level.generator_words = {0x0001E240, 77, static_cast<std::uint32_t>(-5), 250, 60};
  level.names[3] = "Gulf";
  level.names[4] = "Blue";
  add("MISSION.LEV", testkit::write_deflated_lev(testkit::write_level_payload(level)));
}

// The desktop's result handlers as the root gives them: the missions' replies go to the desk.
class MissionHandlers final : public data_source::ResultHandlers {
 public:
  MissionHandlers(shell::DesktopState& desktop, hotseat::HotseatState& hotseat,
                  hotseat::HotseatServices& services, missions::MissionDesk& desk,
                  const shell::TeamPoolService& pools)
      : start_{desktop, hotseat, services, desk, pools} {}
  void mission_progress(data_source::DataSourceState& state,
                        data_source::MissionProgressLoaded loads) override {
    if (loads.progress == nullptr) return;
    start_.desk.apply_profile_loads(
        state, *std::static_pointer_cast<const missions::MissionProfileLoads>(loads.progress));
  }
  void mission_progress_saved(data_source::DataSourceState& state,
                              const data_source::MissionProgressSaved& saved) override {
    if (saved.summary == nullptr) return;
    start_.desk.apply_progress_saved(
        state, *std::static_pointer_cast<const mission_progress::MissionProgress>(saved.summary));
  }
  std::optional<std::string> mission_prepared(data_source::DataSourceState& /*state*/,
                                              data_source::MissionPrepared prepared, bool start) override {
    return apply_prepared_mission(start_, prepared, start);
  }
  MissionStart start_;
};

struct MissionDesktop {
  preparation::test::PreparationFolder folder;
  testkit::GameFolder scratch;
  std::unique_ptr<shell::DesktopState> desktop;
  hotseat::HotseatState hotseat;
  hotseat::test::RecordingServices services;
  hotseat::test::CountingTeamPool pools;
  missions::MissionDesk desk{missions::in_memory_team_library(),
                             []() -> std::expected<missions::TeamLibrary, std::string> {
                               return team_library::open_team_library_document(team_library::TeamLibrary{});
                             }};
  std::unique_ptr<MissionHandlers> handlers;

  MissionDesktop() {
    preparation::test::preparation_data().level.write_theme_folder(folder.folder, "Data/Level/GULF");
    add_mission(folder.folder, 1);
    folder.open();
    std::filesystem::create_directories(user_folder());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_folder();
    desktop = shell::DesktopState::new_desktop(std::nullopt, discovery);
    shell::ShellState& shell = desktop->shell();
    EXPECT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
    EXPECT_TRUE(shell::open_local_hotseat_setup(shell));
    const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
    EXPECT_TRUE(shell::apply_options_file_to_setup(shell, base::Bytes(options)));
    const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
    EXPECT_TRUE(shell::apply_weapons_file_to_setup(shell, base::Bytes(weapons)));
    const std::vector<std::uint8_t> pool_bytes = hotseat::test::team_pool_bytes(3);
    auto pool = formats::retain_team_pool(base::Bytes(pool_bytes));
    EXPECT_TRUE(pool.has_value());
    EXPECT_TRUE(shell::apply_team_pool_to_setup(shell, pools, *pool, {0, 1, 2, -1, -1, -1}));
    desktop->edit_data_source().asset_store = folder.store;
    hotseat.settings.landscape_path = std::string(testkit::kMatchLandscape);
    hotseat.settings.tumbet_archive_path = std::string(testkit::kMatchSpriteArchive);
    hotseat.settings.tumbet_counts = {3, 3, 3, 0, 0, 0};
    hotseat.seed.user_folder = user_folder();
    handlers = std::make_unique<MissionHandlers>(*desktop, hotseat, services, desk, pools);
  }

  [[nodiscard]] std::string user_folder() const { return scratch.root() + "/user"; }
  [[nodiscard]] std::string progress_path() const { return user_folder() + "/missions-v1.zkprogress"; }
  [[nodiscard]] MissionStart start() { return {*desktop, hotseat, services, desk, pools}; }

  // The human team the missions are opened with: the setup's "Team 1".
  [[nodiscard]] static std::vector<std::uint8_t> human_record() { return team_bytes("Team 1", 0); }

  // Runs the data job's frames (the pump with the desktop's page) until the slot is empty.
  void settle_jobs() {
    data_source::DataSourceState& data = desktop->edit_data_source();
    for (int i = 0; i < 200000 && !data.slot.empty(); ++i) {
      const data_source::PumpFrame frame{{shell_page_number(), 0}, nullptr, std::nullopt};
      data_source::poll_data_jobs(data, frame, std::nullopt, *handlers);
      if (data.slot.empty()) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  [[nodiscard]] std::uint8_t shell_page_number() const {
    switch (desktop->page()) {
      case shell::ShellPage::Play:
        return data_source::kPagePlay;
      case shell::ShellPage::Results:
        return data_source::kPageResults;
      default:
        return 0;
    }
  }

  // Opens the missions with the human team, loads the progress, prepares mission 1 and starts it.
  [[nodiscard]] std::expected<void, std::string> open_prepare_and_start() {
    if (auto refused = desk.open_missions_for_team(*desktop, human_record()))
      return std::unexpected(*refused);
    settle_jobs();
    if (!desk.library_loaded())
      return std::unexpected("the loads were not applied: " + desktop->data().mission_status);
    if (auto refused = prepare_selected_mission(*desktop, desk)) return std::unexpected(*refused);
    settle_jobs();
    if (desk.prepared_mission() == nullptr)
      return std::unexpected("not prepared: " + desktop->data().mission_status);
    return start_prepared_mission(start());
  }
};

}  // namespace zk::mission_start::test
