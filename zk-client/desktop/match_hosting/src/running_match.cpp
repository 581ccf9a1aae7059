// The running match's installation, its per-frame drive with the end of the match, and its teardown.
#include "zk/match_hosting/running_match.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/data_source/data_source_state.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/runtime/round_outcome.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"

namespace zk::match_hosting {
namespace {

// The root viewport of the window.
constexpr std::uint64_t kRootViewport = 0;

struct SeriesFlags {
  bool counts = false;
  std::uint8_t target = shell::kDefaultWinsTarget;
};

SeriesFlags series_flags(const shell::DesktopState& desktop, const runtime::MatchRuntime& runtime,
                         const MatchInstallContext& context) {
  if (context.mission) return {false, shell::kMissionWinsTarget};
  if (runtime.is_network_match() || context.demonstration) return {false, shell::kDefaultWinsTarget};
  const std::optional<app::RoundSeries>& series = desktop.shell().app->state().series;
  if (series && series->rule == app::SeriesRule::FirstToTwo) return {true, shell::kDefaultWinsTarget};
  if (series && series->rule == app::SeriesRule::FirstToTarget) return {true, series->target};
  return {true, context.victories_required};
}

// The gameplay input is taken again when the window cannot be trusted to report it this frame: no
// usable report of its root viewport, minimized or not focused, or after a device reset.
bool input_needs_refresh(const ui::UiContext& context, bool device_reset) {
  const bool unusable = ui::with_input(context, [](const ui::InputState& input) {
    const auto it = input.viewports.find(kRootViewport);
    return it == input.viewports.end() || it->second.minimized || !it->second.focused;
  });
  return unusable || device_reset;
}

// The match holds its next tick while committed cues wait to be taken. The music step takes them for
// the audio output; whatever it left (every cue while the desktop has no audio output) is let go
// here, so that a match never waits on a sound that nobody plays.
void let_unheard_cues_go(runtime::MatchRuntime& runtime) {
  runtime.drain_cue_events([](const runtime::CueRecord&) {});
  runtime.drain_environment_audio([](std::span<const bool>, const runtime::EnvironmentAudioRecord&) {});
}

bool replay_playing(const runtime::MatchRuntime& runtime) {
  const std::shared_ptr<const runtime::ActionReplayStatus> state = runtime.action_replay_state();
  return state != nullptr && state->replay_open;
}

// Each team's surviving health in the session's team order; none when the runtime has not settled it.
std::optional<std::vector<app::HealthObservation>> health_observations(
    const app::MatchSession& session, const runtime::SurvivingHealth* health) {
  if (health == nullptr) return std::nullopt;
  std::vector<app::HealthObservation> out;
  out.reserve(session.setup.teams.size());
  for (const app::SetupTeamEntry& team : session.setup.teams) {
    std::int32_t sum = 0;
    for (const runtime::HealthEntry& entry : health->entries) {
      if (entry.team == team.team_id.value && entry.health > 0) sum += entry.health;
    }
    out.push_back(app::HealthObservation{team.team_id, sum});
  }
  return out;
}

// Each team's weapons carried into the next round, in the runtime's order.
std::vector<app::InventoryEntry> inventory_entries(const runtime::InventoryCarryover& carryover) {
  std::vector<app::InventoryEntry> out;
  out.reserve(carryover.entries.size());
  for (const runtime::CarryoverEntry& entry : carryover.entries) {
    app::InventoryEntry row{.team_id = app::TeamId{entry.team}, .stock = {}};
    static_assert(app::kInventorySlots == runtime::kCarryoverCodes);
    row.stock = entry.weapons;
    out.push_back(row);
  }
  return out;
}

// Which team the round credits, as the engine settled it: the winner with its health, every other
// team 0. A team that surrendered keeps its tumbets' health, and a declared draw ends with tumbets
// standing; the series judges a counted round on this list rather than on the health left.
std::vector<app::EligibilityEntry> round_eligibility(std::span<const app::HealthObservation> health,
                                                     std::uint64_t kind,
                                                     std::optional<std::uint64_t> winner) {
  std::vector<app::EligibilityEntry> out;
  out.reserve(health.size());
  for (const app::HealthObservation& team : health) {
    const bool credited = kind == app::kOutcomeWinner && winner && team.team_id.value == *winner;
    out.push_back(app::EligibilityEntry{team.team_id, credited ? team.health : 0});
  }
  return out;
}

}  // namespace

SeriesClaim series_claim(std::uint8_t match_outcome, bool series_counts, std::uint8_t wins_target) {
  // The runtime's outcome is the first byte of the pair; a local runtime brings no second byte.
  std::uint8_t mode = match_outcome;
  std::uint8_t target = 0;
  if (series_counts && mode == 0) {
    mode = wins_target != shell::kDefaultWinsTarget ? 1 : 0;
    target = wins_target;
  } else if (!series_counts) {
    // A mission, a demonstration or a network round does not count towards a local series.
    return {};
  }
  switch (mode) {
    case 0:
      return {app::SeriesRule::FirstToTwo, target};
    case 1:
      return {app::SeriesRule::FirstToTarget, target};
    case 2:
      return {app::SeriesRule::OneWin, target};
    default:
      return {};
  }
}

namespace {

void stop_drive(shell::DesktopState& desktop, std::string sentence) {
  desktop.stop_match_drive();
  desktop.show_status_line(std::move(sentence));
}

// The end of the match: the round is recorded through the application's finish-match transition
// and the shell moves to Results; a refusal stops the drive with its sentence.
void record_round(shell::DesktopState& desktop, runtime::MatchRuntime& runtime,
                  const runtime::TurnHud& snapshot, const runtime::RoundOutcome& outcome,
                  MatchEndServices& services, bool mission) {
  const shell::RunningMatchRecord& record = *desktop.match_fields().running_match;
  if (outcome.winning_team && std::ranges::find(snapshot.team_rows, *outcome.winning_team,
                                                &runtime::HudTeamRow::team) == snapshot.team_rows.end()) {
    stop_drive(desktop, std::string(kResultOutsideTeams));
    return;
  }
  const std::optional<app::MatchSession>& session = desktop.shell().app->state().session;
  const std::shared_ptr<const runtime::SurvivingHealth> health = runtime.surviving_health();
  std::optional<std::vector<app::HealthObservation>> observed;
  if (session) observed = health_observations(*session, health.get());
  const std::uint64_t kind =
      outcome.kind == runtime::OutcomeKind::kDraw ? app::kOutcomeDraw : app::kOutcomeWinner;
  const std::shared_ptr<const runtime::InventoryCarryover> carryover = runtime.inventory_carryover();
  // The round's report rows and tumbet statistics as the match's statistics collected them; none
  // when the match kept none, and then the round is retained without them.
  const std::shared_ptr<const runtime::RoundReport> report = runtime.round_results();
  const std::shared_ptr<const runtime::RoundStatistics> statistics = runtime.round_statistics();
  std::vector<app::InventoryEntry> inventory;
  std::vector<app::EligibilityEntry> eligibility;
  std::optional<app::RoundObservations> observations;
  if (observed) {
    observations.emplace();
    observations->health = *observed;
    if (statistics != nullptr)
      observations->statistics = std::span<const app::TumbetStatisticsRow>(*statistics);
    if (carryover != nullptr) {
      inventory = inventory_entries(*carryover);
      observations->inventory = inventory;
    }
    const SeriesClaim claim =
        series_claim(runtime.match_outcome(), record.series_counts, record.series_wins_target);
    observations->rule = claim.rule;
    observations->target = claim.target;
    if (claim.rule != app::SeriesRule::NotSettled) {
      eligibility = round_eligibility(*observed, kind, outcome.winning_team);
      observations->eligibility = eligibility;
    }
  }
  // The round is recorded and the shell moves to Results in one transition. The drive stops because
  // the page is no longer Match; the match is not marked finished, so that its replays can still be
  // opened and played back over the results.
  const std::expected<void, app::AppError> finished = desktop.finish_round(
      app::SessionId{record.match_session_id}, outcome.next_tick, kind,
      app::TeamId{outcome.winning_team.value_or(0)}, observations,
      report != nullptr && observations ? std::optional<app::RoundReport>(*report) : std::nullopt);
  if (!finished) {
    desktop.refuse_round_record();
    stop_drive(desktop, shell::app_error_text(finished.error()));
    return;
  }
  desktop.record_round_outcome(outcome);
  if (mission) {
    desktop.request_end_music(services.settle_mission_result(desktop));
    return;
  }
  services.record_team_statistics(desktop, health.get());
  const std::optional<app::RoundSeries>& series = desktop.shell().app->state().series;
  const EndMusic music =
      services.end_of_match_music(runtime, series ? app::series_winner(*series) : std::nullopt);
  desktop.request_end_music(shell::EndMusicRequest{record.match_session_id, music.track, music.play});
}

}  // namespace

bool data_job_is_save(const data_source::DataSourceState& data) {
  return !data.slot.empty() && data.mission_job() &&
         data.mission_job()->kind == data_source::MissionJob::Kind::ProgressSave;
}

void install_match_runtime(shell::DesktopState& desktop, const app::MatchSession& session,
                           std::unique_ptr<runtime::MatchRuntime> runtime,
                           const MatchInstallContext& context) {
  // Without a runtime there is nothing to install, and the running match stays as it is.
  if (runtime == nullptr) return;
  cancel_running_match(desktop);
  // A save finishes and its result is applied; a load or an inspection waits for a page the match
  // has replaced, so it is cancelled.
  if (desktop.data_job_running() && !data_job_is_save(desktop.data())) desktop.cancel_data_job();
  desktop.drop_speech_preview_request();

  desktop.prepare_match_pages(std::to_string(session.resolved_seed));
  desktop.clear_status_line();

  if (context.demonstration) runtime->set_time_alarm(kDemonstrationAlarmSeconds);
  runtime->restart_presentation_clock(runtime::PresentationClockHandle{session.id.value});

  const SeriesFlags flags = series_flags(desktop, *runtime, context);
  shell::RunningMatchRecord record;
  record.series_counts = flags.counts;
  record.series_wins_target = flags.target;
  record.last_hud_snapshot = runtime->hud_snapshot();
  record.match_session_id = session.id.value;
  record.caption_log.session_id = session.id.value;
  desktop.open_running_match(std::move(record));
  desktop.begin_match(std::move(runtime), session.id.value);
}

void install_local_match(shell::DesktopState& desktop, const app::MatchSession& session,
                         std::unique_ptr<runtime::LocalMatchRuntime> live, LocalMatchReplays replays,
                         const MatchInstallContext& context) {
  action_replay::ActionReplayOptions options;
  options.source = std::move(replays.source);
  options.atlas_copy = std::move(replays.atlas_copy);
  options.replay_refusal = std::move(replays.replay_refusal);
  options.presenter = &desktop_scene_presenter();
  options.boundary_replays = replays.boundary_replays;
  options.replay_rules = replays.replay_rules;
  auto owner = std::make_unique<action_replay::ActionReplayOwner>(std::move(live), std::move(options));
  install_match_runtime(desktop, session, std::move(owner), context);
}

void drive_running_match(shell::DesktopState& desktop, const ui::UiContext& context,
                         MatchEndServices& services) {
  const shell::MatchPageFields& fields = desktop.match_fields();
  if (input_needs_refresh(context, desktop.device_reset_pending())) desktop.refresh_gameplay_input();
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  if (runtime == nullptr || !fields.running_match) return;
  const shell::RunningMatchRecord& record = *fields.running_match;

  const bool on_match_page = desktop.page() == shell::ShellPage::Match;
  const bool playing = replay_playing(*runtime);
  if ((on_match_page || playing) && !record.match_finished) {
    // The graphics device was lost or recreated since the last advance: the runtime credits its
    // clock and holds the match before it advances again.
    if (desktop.take_device_reset()) runtime->suspend_for_graphics_loss();
    runtime::RepaintDeadline deadline;
    runtime->advance(deadline);
    if (deadline.peek()) ui::request_repaint(context);
    desktop.step_music_playlist();
    let_unheard_cues_go(*runtime);
    if (playing) return;
  }
  // A recorded round is recorded once, whichever page shows its match afterwards.
  if (!on_match_page || record.match_finished || record.round_outcome || replay_playing(*runtime)) return;

  const std::shared_ptr<const runtime::TurnHud> snapshot = runtime->hud_snapshot();
  if (snapshot == nullptr) return;
  if (const std::optional<app::MatchSession>& session = desktop.shell().app->state().session) {
    const std::expected<void, std::string> fits = services.check_match_snapshot(*session, *snapshot);
    if (!fits) {
      stop_drive(desktop, fits.error());
      return;
    }
  }
  desktop.accept_hud_snapshot(snapshot);

  const std::shared_ptr<const runtime::RoundOutcome> outcome = runtime->winning_team();
  if (outcome == nullptr || outcome->kind == runtime::OutcomeKind::kNotSettled) return;
  record_round(desktop, *runtime, *snapshot, *outcome, services, services.mission_running(desktop));
}

void cancel_running_match(shell::DesktopState& desktop) {
  const bool running = desktop.match_fields().running_match.has_value() || desktop.match_runtime() != nullptr;
  if (running) desktop.note_preparation_cancelled();
  desktop.refresh_gameplay_input();
  if (runtime::MatchRuntime* runtime = desktop.match_runtime())
    static_cast<void>(runtime->cancel_action_replay());
  desktop.end_match();
  desktop.drop_running_match();
  if (running) desktop.clear_status_line();
  desktop.forget_turn_and_replay_notices();
}

}  // namespace zk::match_hosting
