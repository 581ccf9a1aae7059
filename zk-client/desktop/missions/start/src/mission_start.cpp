// The mission's start over the local match flow: the job's result, the checks, the prepared match
// and the run.
#include "zk/mission_start/mission_start.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "zk/base/crash.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/hotseat/hotseat_state.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/setup_services.h"
#include "zk/mission_original_page/mission_panel.h"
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

// Copies as many values as the word array holds, so the file's descriptor must offer at least that
// many. The job's check and the desk's sources both use this conversion and so see the same words.
ms::DescriptorWords descriptor_words(const formats::MissionDescriptor& descriptor) {
  ms::DescriptorWords words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int32_t>(descriptor.values[i]);
  return words;
}

bool on_mission_menu(const shell::DesktopState& desktop) {
  return desktop.page() == shell::ShellPage::Play || desktop.page() == shell::ShellPage::Results;
}

}  // namespace

// Copies the option file, team pool and weapon scheme into buffers of the result's own; the
// landscape, which may be null, and the asset store are taken over as the job left them.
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
  // Kept so that the panel can tell a preparation made with the desktop's current store from one
  // made with another.
  sources.game_data = prepared.store;
  return sources;
}

// Narrows the descriptor words to the record's field widths, the human side first in each pair.
// The test fixture's mission 1 gives sizes {2, 1}, health {200, 1} and a set start flag.
start_order::MissionRecord mission_record(const ms::MissionSetup& setup) {
  using W = ms::MissionDescriptor;
  const ms::MissionDescriptor& d = setup.descriptor;
  start_order::MissionRecord record;
  record.number = setup.mission.value();
  record.team_sizes = {static_cast<std::uint8_t>(d[W::HumanTumbets]),
                       static_cast<std::uint8_t>(d[W::CpuTumbets])};
  record.start_flag = d[W::ForcePlayerFirst] != 0;
  record.health = {static_cast<std::uint16_t>(d[W::HumanEnergy]),
                   static_cast<std::uint16_t>(d[W::CpuEnergy])};
  // The cast keeps the low eight bits of the product, so the byte is exact up to a word of 12 (12
  // * 20 = 240).
  record.world_object_byte = static_cast<std::uint8_t>(d[W::Boobytraps] * kTrapByteFactor);
  return record;
}

// Returns as soon as the job is launched: nullopt means launched, not prepared, and the result
// arrives later through apply_prepared_mission. Refusals come before the request counter and job
// marker are written, and an earlier prepared mission stays on the desk.
std::optional<std::string> prepare_selected_mission(shell::DesktopState& desktop,
                                                    missions::MissionDesk& desk) {
  if (desktop.data_job_running() || !on_mission_menu(desktop)) return std::string(kBusyText);
  std::shared_ptr<const assets::AssetStore> store = desktop.asset_store();
  if (store == nullptr) return std::string(kNoGameDataText);
  const auto mission = mp::original_mission_number(desk.selected_mission());
  if (!mission) return std::string(kMissionRangeText);
  // The next request is the counter plus one; at the maximum that would wrap to 0 and could repeat
  // a number already used.
  if (desk.preparation_request() == std::numeric_limits<std::uint64_t>::max())
    return std::string(kRequestsExhaustedText);
  const std::uint64_t request = desk.preparation_request() + 1;
  // The check captures nothing, so it depends on the descriptor alone and not on desktop or desk
  // state. Its checked value is dropped and just the error passes on.
  auto started = terrain_jobs::start_mission_preparation(
      desktop.data_job_slot(), std::move(store), request, mission->value(),
      [](const formats::MissionDescriptor& descriptor) -> std::expected<void, std::string> {
        auto checked = ms::check_mission_descriptor(descriptor_words(descriptor));
        if (!checked) return std::unexpected(std::move(checked).error());
        return {};
      });
  if (!started) return std::move(started).error();
  // Recorded only once the job has started, so a failed launch uses up no number. The desk and the
  // job marker must carry the same one, since the answer is matched against it.
  desk.note_preparation_request(request);
  desktop.note_mission_job(
      data_source::MissionJob{data_source::MissionJob::Kind::Preparation, mission->value(), request, 0});
  return std::nullopt;
}

// An answer without resources changes nothing and reports nothing. A refused immediate start still
// leaves the mission prepared on the desk, so it can be started again without a new job.
std::optional<std::string> apply_prepared_mission(const MissionStart& start,
                                                  const data_source::MissionPrepared& prepared,
                                                  bool start_now) {
  // The message carries the resources without their type, so this cast is unchecked and the sender
  // has to have stored a PreparedMission.
  const auto mission = std::static_pointer_cast<const start_library::PreparedMission>(prepared.resources);
  if (mission == nullptr) return std::nullopt;
  start.desk.adopt_prepared_mission(mission_sources(*mission));
  // Provisional when starting at once: success clears this line and a refusal replaces it.
  start.desk.state().mission_status = std::string(kPreparedText);
  if (!start_now) return std::nullopt;
  if (auto started = start_prepared_mission(start); !started) {
    start.desk.state().mission_status = started.error();
    return std::move(started).error();
  }
  return std::nullopt;
}

// Passes through stages that can each refuse: facts, human team, setup, landscape, match and
// runtime. The mission is recorded on desktop and desk only after the runtime has started, so a
// new step that can fail belongs before those records.
std::expected<void, std::string> start_prepared_mission(const MissionStart& start) {
  shell::DesktopState& desktop = start.desktop;
  missions::MissionDesk& desk = start.desk;
  const auto selected = mp::original_mission_number(desk.selected_mission());
  // A save in flight counts as a running job even when the job slot is empty.
  const ms::MissionStartFacts facts{
      .job_running = !desktop.data().slot.empty() || desk.state().save_in_flight,
      .outcome_pending = desk.state().pending_mission_outcome.has_value(),
      .prepared = desk.prepared_mission(),
      .selected = selected ? *selected : mp::OriginalMissionNumber{},
      .game_data = desktop.asset_store(),
      .human_team = desk.human_team(),
  };
  // The dereferences of the prepared mission and the human team id below depend on this check
  // refusing when either is absent.
  if (auto checked = ms::check_mission_start(facts); !checked) return checked;
  // A reference into the desk, read until the run is begun, so nothing in between may drop or
  // replace the prepared mission.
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
  // Filled from the user's own local match state first, so the landscape path, setup and seed are
  // then overwritten with the mission's.
  preparation::MatchPreparationInputs inputs = hotseat::preparation_inputs(
      desktop, start.hotseat, start.services, setup->shell, std::nullopt, std::nullopt, seed);
  inputs.archives.landscape = settings.landscape_path;
  inputs.setup = hotseat::configuration_setup(setup->shell, settings);
  inputs.match_seed = seed;
  // Clears a landscape carried over from the ordinary flow; the mission's terrain travels in
  // PreparedMission instead.
  inputs.preloaded_landscape.reset();
  const preparation::PreparedMission mission{.record = mission_record(*setup),
                                             .setup = inputs.setup,
                                             .fixed_seed = seed,
                                             .landscape = prepared.terrain};
  auto match = preparation::prepare_mission_match(inputs, mission);
  if (!match) return std::unexpected(std::move(match).error());

  // The ordinary setup from before the first of a chain of missions is the one kept.
  const shell::MissionReturnState& kept = desktop.mission_return();
  // Stays empty when a setup is already saved: starting mission 1 hands over the ordinary shell,
  // and going on from it to mission 2 hands over nothing, so a mission's shell does not replace
  // it.
  std::optional<shell::ShellState> snapshot;
  // A copy, because `kept` refers into the desktop, which the start and its notes go on to change.
  const std::array<std::uint8_t, shell::kHotseatSetupBytes> counts_before = kept.hotseat_setup;
  if (!kept.saved_at_mission_start) snapshot = desktop.shell();

  const std::uint64_t human_team_id = setup->human_team_id;
  const mp::OriginalMissionNumber number = setup->mission;
  const std::array<std::uint8_t, shell::kHotseatSetupBytes> mission_counts = setup->tumbet_counts;
  auto session = hotseat::start_mission_runtime(desktop, start.hotseat, start.services,
                                                std::move(setup->shell), std::move(*match));
  if (!session) return std::unexpected(std::move(session).error());

  desktop.note_mission_started(std::move(snapshot), counts_before, mission_counts);
  desk.begin_mission_run(mp::MissionRun{.result_retained = false,
                                        .retained_result_id = 0,
                                        .mission_identity = prepared.identity,
                                        .human_team_id = human_team_id,
                                        .session_id = session->value,
                                        .mission = number});
  desk.state().mission_status.clear();
  desktop.show_mission_status(std::string());
  return {};
}

namespace {

// Writes the desk's and the desktop's status together; the copy has to come first because the
// second call takes the string by move.
void set_status(const MissionStart& start, std::string text) {
  start.desk.state().mission_status = text;
  start.desktop.show_mission_status(std::move(text));
}

// The start flag is raised only after the job was accepted, so a refused preparation leaves no new
// start waiting.
void prepare_for_page(const MissionStart& start, bool start_when_prepared) {
  if (auto refused = prepare_selected_mission(start.desktop, start.desk)) {
    set_status(start, std::move(*refused));
    return;
  }
  if (start_when_prepared) {
    start.desktop.start_mission_when_prepared(true);
  } else {
    set_status(start, std::string(missions::kPreparingSelectedText));
  }
}

void start_for_page(const MissionStart& start) {
  if (auto started = start_prepared_mission(start); !started) set_status(start, std::move(started).error());
}

}  // namespace

// One frame may carry several requests, and they run in this order. A mission picked and started
// on the panel in the same frame is prepared first, as picking it drops the old preparation.
void apply_missions_page_action(const MissionStart& start, const missions::MissionsPageAction& action) {
  shell::DesktopState& desktop = start.desktop;
  missions::MissionDesk& desk = start.desk;
  if (action.retry_save) desk.save_won_mission_progress(desktop);
  if (action.load_profiles) desk.start_profile_loads(desktop);
  if (action.human_team) desk.choose_human_team(*action.human_team);
  if (action.track) {
    const data_source::DataSourceState& data = desktop.data();
    const missions::TrackChange facts{
        .missions_open = desktop.page_fields().missions_open,
        .library_loaded = desk.library_loaded(),
        .job_idle = data.slot.empty(),
        .no_mission_job = !data.mission_job().has_value(),
        .outcome_pending = desk.state().pending_mission_outcome.has_value(),
        .on_play_or_results = on_mission_menu(desktop),
    };
    auto selected = mp::original_mission_number(desk.selected_mission());
    std::uint64_t counter = desk.preparation_request();
    std::string status = desk.state().mission_status;
    if (selected) {
      // Works on local copies of the selection, request counter and status. An error shows its
      // text, false changes nothing, and true writes all three back and drops the preparation,
      // which belonged to the former selection.
      auto changed = missions::choose_difficulty_track(*action.track, facts, *selected, counter, status);
      if (!changed) {
        set_status(start, std::move(changed).error());
      } else if (*changed) {
        desk.select_mission(*selected);
        desk.note_preparation_request(counter);
        desk.drop_prepared_mission();
        set_status(start, std::move(status));
      }
    }
  }
  if (action.panel.mission) {
    desk.select_mission(*action.panel.mission);
    desk.drop_prepared_mission();
    // Withdraws a pending automatic start, so that a job still running for the former mission does
    // not start a match when it answers.
    desktop.start_mission_when_prepared(false);
  }
  if (action.panel.start) {
    const ms::PreparedMissionSources* prepared = desk.prepared_mission();
    // With mission 3 prepared and 4 selected, 4 is prepared first and started when its job
    // answers.
    if (prepared != nullptr && prepared->mission.value() == desk.selected_mission()) {
      start_for_page(start);
    } else {
      prepare_for_page(start, true);
    }
  }
  // Only moves the selection to the next mission of the progress; preparing it is a separate
  // request.
  if (action.resume) {
    desk.select_mission(desk.state().mission_progress.next);
    desk.drop_prepared_mission();
  }
  if (action.prepare) prepare_for_page(start, false);
  if (action.start_prepared) start_for_page(start);
}

// Each frame goes through job markers, views, drawing and then actions. The views hold pointers
// into the desk, so actions that may drop the prepared mission wait until the page has been drawn.
void draw_missions_page(const MissionStart& start, ui::Ui& ui,
                        const mission_original_page::MissionDialogResources& resources) {
  shell::DesktopState& desktop = start.desktop;
  missions::MissionDesk& desk = start.desk;
  desk.follow_job_markers(desktop.data());
  const auto selected = mp::original_mission_number(desk.selected_mission());
  // Every writer keeps the selection within 1 to 45.
  ZK_CHECK(selected.has_value(), "the selected mission is an original mission");
  const ms::PreparedMissionSources* prepared = desk.prepared_mission();
  const missions::MissionsPageView view{
      .state = &desk.state(),
      .library = &desk.team_library(),
      .human_team = desk.human_team(),
      .library_loaded = desk.library_loaded(),
      .job_busy = !desktop.data().slot.empty(),
      .selected = *selected,
      .prepared = prepared,
      .status = desktop.data().mission_status(),
  };
  // `prepared_here` needs the same mission number and the very same asset store; after a switch to
  // another store the panel treats the mission as not prepared.
  const mission_original_page::MissionPanelView panel_view{
      .selected = *selected,
      .progress = &desk.state().mission_progress,
      .human_caption = missions::human_team_caption(desk.team_library(), desk.human_team()),
      .start_enabled = !desk.state().pending_mission_outcome && desk.human_team().has_value(),
      .prepared_here = prepared != nullptr && prepared->mission == *selected &&
                       desktop.asset_store() != nullptr && prepared->game_data == desktop.asset_store(),
  };
  const missions::MissionsPageAction action = missions::missions_page(ui, view, [&](ui::Ui& region) {
    return mission_original_page::original_mission_panel(region, panel_view, resources);
  });
  apply_missions_page_action(start, action);
}

}  // namespace zk::mission_start
