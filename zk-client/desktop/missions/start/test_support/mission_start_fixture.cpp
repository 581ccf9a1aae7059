// The mission start's fixture desktop: mission 1 written into the preparation tests' game folder,
// the local setup opened over it, and the result handlers that route the missions' replies.
#include "mission_start_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "shell_arrangement.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/app_model.h"
#include "zk/start_library/start_library.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/mission_writer.h"
#include "zk/testkit/theme_builder.h"

namespace zk::mission_start::test {

// Tumbet names are the team name with a number from 1, so "Team 1" gives "Team 1 1", "Team 1 2"
// and so on. The control word is 0 for the human record and 1 for the mission's foes.
std::vector<std::uint8_t> team_bytes(const std::string& name, std::uint32_t control) {
  testkit::TeamRecordContent team;
  team.name = name;
  team.speech_bank = "Bank1";
  for (std::size_t m = 0; m < team.tumbets.size(); ++m) team.tumbets[m] = name + " " + std::to_string(m + 1);
  team.control_word = control;
  return testkit::write_team_record(team);
}

void add_mission(testkit::GameFolder& folder, std::uint8_t n,
                 const std::array<std::uint32_t, 16>& descriptor) {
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
  // The cast stores -5 as the unsigned word 0xFFFFFFFB.
  level.generator_words = {0x0001E240, 77, static_cast<std::uint32_t>(-5), 250, 60};
  // Has to agree with the theme folder the fixture writes, Data/Level/GULF, since the landscape is
  // built from that theme.
  level.names[3] = "Gulf";
  level.names[4] = "Blue";
  add("MISSION.LEV", testkit::write_deflated_lev(testkit::write_level_payload(level)));
}

// The handlers keep references to all five objects, so they are built after them and must not be
// used beyond their lifetime.
MissionHandlers::MissionHandlers(shell::DesktopState& desktop, hotseat::HotseatState& hotseat,
                                 hotseat::HotseatServices& services, missions::MissionDesk& desk,
                                 const shell::TeamPoolService& pools)
    : start_{desktop, hotseat, services, desk, pools} {}

// A null result is ignored and the desk stays as it was. Otherwise the cast is unchecked, so the
// message has to carry MissionProfileLoads.
void MissionHandlers::mission_progress(data_source::DataSourceState& state,
                                       data_source::MissionProgressLoaded loads) {
  if (loads.progress == nullptr) return;
  start_.desk.apply_profile_loads(
      state, *std::static_pointer_cast<const missions::MissionProfileLoads>(loads.progress));
}

void MissionHandlers::mission_progress_saved(data_source::DataSourceState& state,
                                             const data_source::MissionProgressSaved& saved) {
  if (saved.summary == nullptr) return;
  start_.desk.apply_progress_saved(
      state, *std::static_pointer_cast<const mission_progress::MissionProgress>(saved.summary));
}

// Hands the start's refusal back to the pump; `start` tells whether the match should begin at
// once.
std::optional<std::string> MissionHandlers::mission_prepared(data_source::DataSourceState& /*state*/,
                                                             data_source::MissionPrepared prepared,
                                                             bool start) {
  return apply_prepared_mission(start_, prepared, start);
}

// The order matters: theme and mission files are written before the folder is opened, the user
// folder exists before the desktop is given it, the local setup is opened before files are applied
// to it, and the handlers come last because they bind to the desktop.
MissionDesktop::MissionDesktop()
    : desk{missions::in_memory_team_library(), []() -> std::expected<missions::TeamLibrary, std::string> {
             return team_library::open_team_library_document(team_library::TeamLibrary{});
           }} {
  preparation::test::preparation_data().level.write_theme_folder(folder.folder, "Data/Level/GULF");
  add_mission(folder.folder, 1);
  folder.open();
  std::filesystem::create_directories(user_folder());
  shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
  discovery.user_folder = user_folder();
  desktop = shell::DesktopState::new_desktop(std::nullopt, discovery);
  shell::ShellState& shell = shell::testing::arrange_shell(*desktop);
  EXPECT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  EXPECT_TRUE(shell::open_local_hotseat_setup(shell));
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  EXPECT_TRUE(shell::apply_options_file_to_setup(shell, base::Bytes(options)));
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  EXPECT_TRUE(shell::apply_weapons_file_to_setup(shell, base::Bytes(weapons)));
  const std::vector<std::uint8_t> pool_bytes = hotseat::test::team_pool_bytes(3);
  auto pool = formats::retain_team_pool(base::Bytes(pool_bytes));
  EXPECT_TRUE(pool.has_value());
  // Pool teams 0 to 2 fill the first three slots and -1 stands in the rest, matching the counts
  // {3, 3, 3, 0, 0, 0} below.
  EXPECT_TRUE(shell::apply_team_pool_to_setup(shell, pools, *pool, {0, 1, 2, -1, -1, -1}));
  desktop->use_indexed_game_data(folder.store);
  hotseat.settings.landscape_path = std::string(testkit::kMatchLandscape);
  hotseat.settings.tumbet_archive_path = std::string(testkit::kMatchSpriteArchive);
  // Unlike mission 1's two against one, so a mission that overwrote the ordinary counts would
  // show.
  hotseat.settings.tumbet_counts = {3, 3, 3, 0, 0, 0};
  hotseat.seed.user_folder = user_folder();
  handlers = std::make_unique<MissionHandlers>(*desktop, hotseat, services, desk, pools);
}

std::string MissionDesktop::user_folder() const {
  return scratch.root() + "/user";
}
std::string MissionDesktop::progress_path() const {
  return user_folder() + "/missions-v1.zkprogress";
}
// The result holds references into this fixture, and the desktop pointer must be set.
MissionStart MissionDesktop::start() {
  return {*desktop, hotseat, services, desk, pools};
}

std::vector<std::uint8_t> MissionDesktop::human_record() {
  return team_bytes("Team 1", 0);
}

// Polls at most 200000 times and sleeps 200 microseconds after each poll that leaves work, some 40
// seconds of sleep or more. Running out is silent, so callers check for the state they waited for.
void MissionDesktop::settle_jobs() {
  data_source::DataSourceState& data = desktop->edit_data_source();
  for (int i = 0; i < 200000 && !data.slot.empty(); ++i) {
    // Built anew each round, since applying a result may change the page.
    const data_source::PumpFrame frame{{shell_page_number(), 0}, nullptr, std::nullopt};
    data_source::poll_data_jobs(data, frame, std::nullopt, *handlers);
    if (data.slot.empty()) return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

std::uint8_t MissionDesktop::shell_page_number() const {
  switch (desktop->page()) {
    case shell::ShellPage::Play:
      return data_source::kPagePlay;
    case shell::ShellPage::Results:
      return data_source::kPageResults;
    default:
      return 0;
  }
}

// Each step needs the one before: the slot must be empty again before a preparation is accepted,
// and the mission prepared before the start. settle_jobs reports no failure, so the desk is tested
// after each wait and the status line supplies the reason.
std::expected<void, std::string> MissionDesktop::open_prepare_and_start() {
  if (auto refused = desk.open_missions_for_team(*desktop, human_record())) return std::unexpected(*refused);
  settle_jobs();
  if (!desk.library_loaded())
    return std::unexpected("the loads were not applied: " + desktop->data().mission_status());
  if (auto refused = prepare_selected_mission(*desktop, desk)) return std::unexpected(*refused);
  settle_jobs();
  if (desk.prepared_mission() == nullptr)
    return std::unexpected("not prepared: " + desktop->data().mission_status());
  return start_prepared_mission(start());
}

}  // namespace zk::mission_start::test
