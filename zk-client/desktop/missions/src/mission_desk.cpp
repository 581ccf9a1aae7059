// The desk's operations: opening, loads, settlement and save, each leaving the desktop as it was
// on a refusal and putting its sentence on the missions' status line.
#include "zk/missions/mission_desk.h"

#include <algorithm>
#include <array>
#include <utility>

#include "zk/app/app_state.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"
#include "zk/mission_progress/progress_save.h"
#include "zk/profile_content/profile_content.h"
#include "zk/shell/app_model.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/starter_teams.h"
#include "zk/team_library/team_library_document.h"

namespace zk::missions {
namespace {

namespace mp = mission_progress;

// Keeps the team library, the mission progress and the current run in step with the desktop.
// Opening the missions leaves the Setup page and starts a job that reads teams and progress, and
// apply_profile_loads installs what it brings back. A run set by begin_mission_run is polled
// against the latest round; a win that needs saving goes out as another job, and
// apply_progress_saved settles it. Loads and save share the desktop's one data job slot, and the
// mission job marker noted beside it tells which of them is running.
class InMemoryTeamLibrary final : public TeamLibraryService {
 public:
  std::expected<std::vector<std::uint64_t>, std::string> add_teams_to_library(TeamLibrary& library,
                                                                              base::Bytes records) override {
    // The adopted teams join the working library under fresh ids, as any imported team does.
    return team_library::append_team_records(library.current, records);
  }
};

constexpr std::array<std::uint8_t, 8> kTeamLibraryMagic = {'Z', 'K', 'T', 'E', 'A', 'M', 'S', 0};

// The job slot as the save asks for it: the save runs as the one data job.
class DataJobSaveSlot final : public mp::MissionSaveSlot {
 public:
  explicit DataJobSaveSlot(shell::DesktopState& desktop) : desktop_(desktop) {}
  std::expected<void, std::string> start_progress_save(mp::MissionProgressSaveInput input) override {
    // Read before the input is moved into the job below. An outcome that is not a win has no next
    // record and is marked with 0.
    const std::uint64_t identity = input.outcome.won() != nullptr ? input.outcome.won()->next.generation : 0;
    // The job owns its input and captures neither this slot object nor the desktop, so it can
    // outlive the call that started it.
    auto started = data_source::data_inspection_job_start(
        desktop_.data_job_slot(),
        [input =
             std::move(input)](const data_source::DataJobContext& context) -> data_source::DataJobMessage {
          auto saved =
              mp::save_mission_progress_job(input, *context.cancel, mp::user_folder_progress_store());
          if (!saved) return data_source::Failed{std::move(saved).error()};
          const std::uint64_t generation = saved->generation;
          return data_source::MissionProgressSaved{std::make_shared<const mp::MissionProgress>(*saved),
                                                   generation};
        });
    if (!started) return started;
    // Noted only after a successful start. follow_job_markers derives save_in_flight from this
    // marker, so noting it for a refused job would show a save that is not running.
    desktop_.note_mission_job(data_source::MissionJob{data_source::MissionJob::Kind::ProgressSave, 0, 0, identity});
    return {};
  }

 private:
  shell::DesktopState& desktop_;
};

}  // namespace

TeamLibraryService& in_memory_team_library() {
  // One instance for the whole program, built on the first call, so the returned reference stays
  // valid for a desk that holds on to it.
  static InMemoryTeamLibrary service;
  return service;
}

// Hands back a recipe, not a library: the teams are built when the load worker calls it, each time
// from a newly opened empty document, and a build error goes to that caller.
profile_loads::StarterTeams shell_starter_teams() {
  return []() -> std::expected<TeamLibrary, std::string> {
    TeamLibrary library = team_library::open_team_library_document(team_library::TeamLibrary{});
    auto built = shell::build_starter_teams(library);
    if (!built) return std::unexpected(std::move(built).error());
    return library;
  };
}

// Reduces a retained round to the facts the mission rules ask for. The team ids go into the
// caller's vector, which must stay alive as long as the returned round is used, as it does in
// poll_mission_result.
mp::MissionRound mission_round_of(const app::RetainedRound& round, std::uint64_t human_team_id,
                                  std::uint64_t result_id, std::vector<std::uint64_t>& team_ids) {
  team_ids.clear();
  for (const app::SetupTeamEntry& team : round.setup.teams) team_ids.push_back(team.team_id.value);
  mp::MissionRound view;
  view.session_id = round.session_id.value;
  view.team_ids = team_ids;
  view.health_observed = round.health.has_value();
  // Without health readings both flags are false. With readings, the second is true only if one of
  // them belongs to the human team, so "nothing observed" and "observed, but not this team" stay
  // distinct.
  view.selected_team_observed = round.health && std::any_of(round.health->begin(), round.health->end(),
                                                            [&](const app::HealthObservation& h) {
                                                              return h.team_id.value == human_team_id;
                                                            });
  if (round.outcome == app::kOutcomeWinner) {
    view.outcome = mp::MissionRound::Outcome::Winner;
    view.winner_team_id = round.winner.value;
  } else if (round.outcome == app::kOutcomeDraw) {
    view.outcome = mp::MissionRound::Outcome::NoWinner;
  } else {
    // Any outcome other than a winner or a draw ends here, and no winner id is set for it.
    view.outcome = mp::MissionRound::Outcome::ReportOnly;
  }
  view.result_id = result_id;
  return view;
}

MissionDesk::MissionDesk(TeamLibraryService& teams, profile_loads::StarterTeams starters)
    : teams_(teams), starters_(std::move(starters)) {}

// The raw bytes are checked before the desktop is touched. As in open_missions, an empty result
// means success and a text is the reason for refusing.
std::optional<std::string> MissionDesk::open_missions_for_team(shell::DesktopState& desktop,
                                                               base::Bytes record) {
  auto checked = check_mission_team_record(record);
  if (!checked) return std::move(checked).error();
  return open_missions(desktop, *checked);
}

// Everything that can refuse comes first, and the desk's own fields change only after the page has
// gone back. Once they have changed, a load that fails to start is reported on the status line and
// no longer counts as a refusal to open.
std::optional<std::string> MissionDesk::open_missions(shell::DesktopState& desktop,
                                                      const std::optional<TeamRecord>& record) {
  if (desktop.page() != shell::ShellPage::Setup || !desktop.data().slot.empty() ||
      desktop.match_runtime() != nullptr) {
    return std::string(kOpenFromIdleSetupText);
  }
  std::optional<TeamLibrary> adopted_library;
  std::optional<std::uint64_t> adopted_id;
  if (record && library_loaded_) {
    // The team is adopted into a copy, so that a later refusal by back_one_page leaves library_
    // without a team the player never got to use.
    adopted_library = library_;
    auto adopted = adopt_mission_team(*adopted_library, *record, teams_);
    if (!adopted) return std::move(adopted).error();
    adopted_id = *adopted;
  }
  std::optional<shell::ShellState> snapshot;
  // Taken before back_one_page, while the shell still shows the setup that is to be kept.
  if (record) snapshot = desktop.shell();
  if (auto back = desktop.back_one_page(); !back) return shell::app_error_text(back.error());
  desktop.keep_setup_for_missions(std::move(snapshot));
  if (!library_loaded_) {
    // With no library to adopt into yet, the record waits here until apply_profile_loads has one.
    // Opening without a record clears a team left waiting by an earlier opening.
    pending_team_ = record;
  } else {
    pending_team_.reset();
  }
  // An adopted team becomes the human team. A record still waiting for the library clears the
  // choice, and opening without a record keeps the earlier one.
  if (adopted_library) {
    library_ = std::move(*adopted_library);
    human_team_ = adopted_id;
  } else if (record) {
    human_team_.reset();
  }
  start_profile_loads(desktop);
  return std::nullopt;
}

// Opens the mission pages and, if still needed, starts the job that reads both files. Failures
// from here on go to the status line and leave the pages open without a library, so the load can
// be asked for again.
void MissionDesk::start_profile_loads(shell::DesktopState& desktop) {
  const data_source::DataSourceState& data = desktop.data();
  // The reset applies to a fresh visit only. With a job in the slot or the missions already open,
  // the selection and the prepared mission survive a repeated call.
  if (data.slot.empty() && !desktop.mission_return().missions_open) {
    selected_mission_ = 1;
    prepared_.reset();
    state_.mission_streak = 0;
    state_.final_mission_result.reset();
    desktop.start_mission_when_prepared(false);
  }
  // The shell's pages and its leave read the page fields' flag, which the leave copies over the
  // return state's.
  desktop.note_missions_open();
  desktop.open_mission_menu();
  desktop.open_missions_session();
  // A second job is not started over a running one, and teams already in memory are not read
  // again, which would discard those adopted since.
  if (!data.slot.empty() || library_loaded_) return;
  // The user's folder outside the game data, and in it the team library (within 100 teams, never
  // replacing a newer version's file) and the progress.
  std::vector<std::string> roots;
  if (data.data_folder()) roots.push_back(*data.data_folder());
  auto storage =
      profile_content::resolve_user_storage(desktop.user_folder(), roots, kUserStorageUnavailableText);
  if (!storage) {
    desktop.show_mission_status(std::move(storage).error());
    return;
  }
  auto teams_file = profile_content::profile_content_file(storage->directory, storage->game_data_roots,
                                                          team_library::kTeamLibraryFileName,
                                                          profile_loads::kTeamLibraryFileLimit);
  if (!teams_file) {
    desktop.show_mission_status(std::move(teams_file).error());
    return;
  }
  teams_file->newer_version_guard =
      profile_content::NewerVersionGuard{kTeamLibraryMagic, team_library::kTeamLibraryVersion};
  auto progress_file = profile_content::profile_content_file(
      storage->directory, roots, mp::kMissionProgressFileName, profile_loads::kMissionProgressFileLimit);
  if (!progress_file) {
    desktop.show_mission_status(std::move(progress_file).error());
    return;
  }
  const mp::MissionProgressFile file{storage->directory, mp::kMissionProgressBytes};
  // The worker gets its own copies of the file descriptions and the starter recipe, so it does not
  // reach back into the desk while the desk goes on changing.
  auto started = data_source::data_inspection_job_start(
      desktop.data_job_slot(), [teams = *std::move(teams_file), progress = *std::move(progress_file),
                  starters = starters_](const data_source::DataJobContext& context) {
        return profile_loads::profile_loads_worker(teams, progress, starters, context);
      });
  if (!started) {
    desktop.show_mission_status(std::move(started).error());
    return;
  }
  // The job belongs to the setup it started under: a setup changed while it runs cancels it.
  data_source::attach_setup_fingerprint(desktop.data_job_slot(), desktop.setup_fingerprint());
  // Set once the job is really running; an earlier return leaves the previous file description in
  // place.
  state_.mission_progress_file = file;
  desktop.note_mission_job(data_source::MissionJob{data_source::MissionJob::Kind::ProgressLoad, 0, 0, 0});
}

// Installs a finished load. The library and progress are taken over even when the waiting team is
// refused, so such a refusal costs the player the team choice and not the saved data.
void MissionDesk::apply_profile_loads(data_source::DataSourceState& data, const MissionProfileLoads& loads) {
  library_ = loads.teams;
  state_.mission_progress = loads.progress;
  selected_mission_ = 1;
  std::string refusal;
  if (pending_team_) {
    auto adopted = adopt_mission_team(library_, *pending_team_, teams_);
    if (adopted) {
      pending_team_.reset();
      human_team_ = *adopted;
    } else {
      // The waiting record is kept after a refusal, but no other team is chosen in its place, so
      // the player has to pick one.
      human_team_.reset();
      refusal = std::move(adopted).error();
    }
  } else {
    human_team_ = first_human_team(library_);
  }
  library_loaded_ = true;
  if (state_.pending_mission_outcome) {
    const mp::MissionWon* won = state_.pending_mission_outcome->won();
    // If the loaded progress equals the record the win was to write, that save has already reached
    // the file and nothing is left to retry. Any difference keeps the outcome pending.
    if (won != nullptr && won->next == loads.progress) state_.pending_mission_outcome.reset();
  }
  // Copied here before the next line moves the text away.
  state_.mission_status = refusal;
  data_source::show_data_status(data, data_source::DataStatusLine::Mission, std::move(refusal));
}

// Clears what the previous run left behind, so that its outcome or result dialog cannot be taken
// for the new run's.
void MissionDesk::begin_mission_run(mp::MissionRun run) {
  state_.mission_run = std::move(run);
  state_.last_mission_outcome.reset();
  state_.all_missions_won.reset();
  state_.final_mission_result.reset();
}

// Without a run there is nothing to settle. Otherwise the last round of the series is offered to
// the mission rules, and their answer says whether a win now has to be saved.
void MissionDesk::poll_mission_result(shell::DesktopState& desktop) {
  if (!state_.mission_run) return;
  const std::optional<app::RoundSeries>& series = desktop.shell().app->state().series;
  std::vector<std::uint64_t> team_ids;
  std::optional<mp::MissionRound> round;
  if (series && !series->rounds.empty()) {
    // The number of rounds so far serves as the result id: the third round gets 3, so a new round
    // has a different id from the one before it.
    round = mission_round_of(series->rounds.back(), state_.mission_run->human_team_id, series->rounds.size(),
                             team_ids);
  }
  // Brings the save flag and status text up to date first, because the poll works on state_ and
  // its status text is then shown on the desktop.
  follow_job_markers(desktop.data());
  // A null round tells the rules that no round has been retained yet.
  const bool save = mp::poll_mission_result(state_, round ? &*round : nullptr);
  desktop.show_mission_status(state_.mission_status);
  if (save) save_won_mission_progress(desktop);
}

// The slot object is needed only while the save is being started. The status is shown again
// afterwards because a refused start may have changed it.
void MissionDesk::save_won_mission_progress(shell::DesktopState& desktop) {
  DataJobSaveSlot slot(desktop);
  mp::save_won_mission_progress(state_, slot);
  desktop.show_mission_status(state_.mission_status);
}

void MissionDesk::apply_progress_saved(data_source::DataSourceState& data, const mp::MissionProgress& saved) {
  // The pump has already ended the job; the desk still counts it as running until here.
  state_.save_in_flight = true;
  mp::apply_mission_progress_saved(state_, saved);
  if (state_.pending_mission_outcome) return;  // a reply for another record leaves the pump's text
  data_source::show_data_status(data, data_source::DataStatusLine::Mission, state_.mission_status);
}

void MissionDesk::follow_job_markers(const data_source::DataSourceState& data) {
  // A progress load also occupies the job slot, so the kind is compared; a running load does not
  // count as a save.
  state_.save_in_flight = data.mission_job().has_value() &&
                          data.mission_job()->kind == data_source::MissionJob::Kind::ProgressSave;
  state_.mission_status = data.mission_status();
}

// Ends the run once the desktop no longer has an active mission. The prepared-start request is
// withdrawn too, so that it cannot launch a mission after the player has left.
void MissionDesk::follow_mission_return(shell::DesktopState& desktop) {
  if (!state_.mission_run || desktop.mission_return().active_mission) return;
  state_.mission_run.reset();
  state_.final_mission_result.reset();
  desktop.start_mission_when_prepared(false);
}

// Closes the dialog only. A pending outcome stays in the state, so an unsaved win can still be
// retried from the missions page.
void MissionDesk::dismiss_result() {
  state_.final_mission_result.reset();
  state_.mission_result_fresh = false;
}

}  // namespace zk::missions
