// The mission's start over the local match flow: the job's result, the checks, the prepared match
// and the run.
#include "zk/mission_start/mission_start.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/hotseat/hotseat_state.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/setup_services.h"
#include "zk/missions/mission_desk.h"
#include "zk/preparation/match_preparation.h"
#include "zk/shell/desktop_state.h"
#include "zk/start_library/mission_job.h"
#include "zk/start_order/initial_world.h"
#include "zk/terrain_jobs/chooser_jobs.h"

namespace zk::mission_start {
namespace {

namespace mp = mission_progress;
namespace ms = mission_setup;

// Every world-object byte of a match holds option word 26 (booby traps) times 20; a mission gives
// its own descriptor's.
constexpr std::uint8_t kTrapByteFactor = 20;

ms::DescriptorWords descriptor_words(const formats::MissionDescriptor& descriptor) {
  ms::DescriptorWords words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int32_t>(descriptor.values[i]);
  return words;
}

bool on_mission_menu(const shell::DesktopState& desktop) {
  return desktop.page() == shell::ShellPage::Play || desktop.page() == shell::ShellPage::Results;
}

}  // namespace

ms::PreparedMissionSources mission_sources(const start_library::PreparedMission& prepared) {
  ms::PreparedMissionSources sources;
  const base::Bytes options = prepared.options.bytes();
  sources.option_file.assign(options.begin(), options.end());
  const base::Bytes teams = prepared.teams.bytes();
  sources.team_pool.assign(teams.begin(), teams.end());
  sources.descriptor = descriptor_words(prepared.descriptor);
  const formats::WeaponImage& weapons = prepared.weapons.image();
  sources.weapon_scheme.assign(weapons.begin(), weapons.end());
  sources.identity = prepared.bundle_digest;
  // The job prepares only missions 1 to 45; another number stays unselectable and is refused at the
  // start as a changed choice.
  if (auto number = mp::original_mission_number(prepared.mission)) sources.mission = *number;
  sources.terrain = prepared.terrain.encoded;
  sources.game_data = prepared.store;
  return sources;
}

start_order::MissionRecord mission_record(const ms::MissionSetup& setup) {
  using W = ms::MissionDescriptor;
  const ms::MissionDescriptor& d = setup.descriptor;
  start_order::MissionRecord record;
  record.number = setup.mission.value();
  record.team_sizes = {static_cast<std::uint8_t>(d[W::HumanTumbets]), static_cast<std::uint8_t>(d[W::CpuTumbets])};
  record.start_flag = d[W::ForcePlayerFirst] != 0;
  record.health = {static_cast<std::uint16_t>(d[W::HumanEnergy]), static_cast<std::uint16_t>(d[W::CpuEnergy])};
  record.world_object_byte = static_cast<std::uint8_t>(d[W::Boobytraps] * kTrapByteFactor);
  return record;
}

std::optional<std::string> prepare_selected_mission(shell::DesktopState& desktop, missions::MissionDesk& desk) {
  data_source::DataSourceState& data = desktop.data();
  if (!data.slot.empty() || !on_mission_menu(desktop)) return std::string(kBusyText);
  std::shared_ptr<const assets::AssetStore> store = desktop.asset_store();
  if (store == nullptr) return std::string(kNoGameDataText);
  const auto mission = mp::original_mission_number(desk.selected_mission());
  if (!mission) return std::string(kMissionRangeText);
  if (desk.preparation_request() == std::numeric_limits<std::uint64_t>::max())
    return std::string(kRequestsExhaustedText);
  const std::uint64_t request = desk.preparation_request() + 1;
  auto started = terrain_jobs::start_mission_preparation(
      data.slot, std::move(store), request, mission->value(),
      [](const formats::MissionDescriptor& descriptor) -> std::expected<void, std::string> {
        auto checked = ms::check_mission_descriptor(descriptor_words(descriptor));
        if (!checked) return std::unexpected(std::move(checked).error());
        return {};
      });
  if (!started) return std::move(started).error();
  desk.note_preparation_request(request);
  data.mission_job =
      data_source::MissionJob{data_source::MissionJob::Kind::Preparation, mission->value(), request, 0};
  return std::nullopt;
}

std::optional<std::string> apply_prepared_mission(const MissionStart& start,
                                                  const data_source::MissionPrepared& prepared, bool start_now) {
  const auto mission = std::static_pointer_cast<const start_library::PreparedMission>(prepared.resources);
  if (mission == nullptr) return std::nullopt;
  start.desk.adopt_prepared_mission(mission_sources(*mission));
  start.desk.state().mission_status = std::string(kPreparedText);
  if (!start_now) return std::nullopt;
  if (auto started = start_prepared_mission(start); !started) {
    start.desk.state().mission_status = started.error();
    return std::move(started).error();
  }
  return std::nullopt;
}

std::expected<void, std::string> start_prepared_mission(const MissionStart& start) {
  shell::DesktopState& desktop = start.desktop;
  missions::MissionDesk& desk = start.desk;
  const auto selected = mp::original_mission_number(desk.selected_mission());
  const ms::MissionStartFacts facts{
      .job_running = !desktop.data().slot.empty() || desk.state().save_in_flight,
      .outcome_pending = desk.state().pending_mission_outcome.has_value(),
      .prepared = desk.prepared_mission(),
      .selected = selected ? *selected : mp::OriginalMissionNumber{},
      .game_data = desktop.asset_store(),
      .human_team = desk.human_team(),
  };
  if (auto checked = ms::check_mission_start(facts); !checked) return checked;
  const ms::PreparedMissionSources& prepared = *desk.prepared_mission();
  auto human = missions::find_team_by_id(desk.team_library(), *desk.human_team());
  if (!human) return std::unexpected(std::move(human).error());
  auto setup = ms::build_mission_setup(prepared, desktop.shell(), *human, start.pools);
  if (!setup) return std::unexpected(std::move(setup).error());
  if (prepared.terrain == nullptr) return std::unexpected(std::string(ms::kNoLandscapeText));

  // The match is prepared for exactly the mission setup: its two teams with the mission's counts,
  // its landscape under the mission's label and its fixed seed. The user's own counts stay as they
  // are in the local match settings.
  const std::uint32_t seed = ms::mission_seed(setup->mission);
  hotseat::LocalMatchSettings settings = start.hotseat.settings;
  settings.landscape_path = ms::mission_terrain_label(setup->mission);
  std::copy_n(setup->tumbet_counts.begin(), settings.tumbet_counts.size(), settings.tumbet_counts.begin());
  // The count byte after the six team slots is the mission's player-first flag, which names the
  // starting team.
  settings.starting_team = setup->tumbet_counts[settings.tumbet_counts.size()];
  preparation::MatchPreparationInputs inputs = hotseat::preparation_inputs(
      desktop, start.hotseat, start.services, setup->shell, std::nullopt, std::nullopt, seed);
  inputs.archives.landscape = settings.landscape_path;
  inputs.setup = hotseat::configuration_setup(setup->shell, settings);
  inputs.match_seed = seed;
  inputs.preloaded_landscape.reset();
  const preparation::PreparedMission mission{
      .record = mission_record(*setup), .setup = inputs.setup, .fixed_seed = seed, .landscape = prepared.terrain};
  auto match = preparation::prepare_mission_match(inputs, mission);
  if (!match) return std::unexpected(std::move(match).error());

  // The ordinary setup from before the first of a chain of missions is the one kept.
  shell::MissionReturnState& kept = desktop.mission_return();
  std::optional<shell::ShellState> snapshot;
  const std::array<std::uint8_t, shell::kHotseatSetupBytes> counts_before = kept.hotseat_setup;
  if (!kept.saved_at_mission_start) snapshot = desktop.shell();

  const std::uint64_t human_team_id = setup->human_team_id;
  const mp::OriginalMissionNumber number = setup->mission;
  const std::array<std::uint8_t, shell::kHotseatSetupBytes> mission_counts = setup->tumbet_counts;
  auto session = hotseat::start_mission_runtime(desktop, start.hotseat, start.services, std::move(setup->shell),
                                                std::move(*match));
  if (!session) return std::unexpected(std::move(session).error());

  if (snapshot) {
    kept.saved_at_mission_start = std::move(snapshot);
    kept.saved_hotseat_setup = counts_before;
    kept.hotseat_setup_saved = true;
  }
  kept.hotseat_setup = mission_counts;
  kept.active_mission = true;
  desk.begin_mission_run(mp::MissionRun{.result_retained = false,
                                        .retained_result_id = 0,
                                        .mission_identity = prepared.identity,
                                        .human_team_id = human_team_id,
                                        .session_id = session->value,
                                        .mission = number});
  desk.state().mission_status.clear();
  desktop.data().mission_status.clear();
  return {};
}

}  // namespace zk::mission_start
