// The preparation slot: the worker's start, the per-frame collection of its result and the
// cancellation.
#include "zk/hotseat/preparation_poll.h"

#include <algorithm>
#include <utility>

#include "zk/match_hosting/running_match.h"
#include "zk/match_replays/local_match_replays.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"
#include "zk/view_assembly/running_match.h"

namespace zk::hotseat {
namespace {

// Two absent pools are equal and an absent one differs from a present one. Present pools are
// compared byte by byte, so an edit inside a team record counts as a change.
bool same_pool(const std::optional<formats::TeamPool>& a, const std::optional<formats::TeamPool>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || std::ranges::equal(a->bytes(), b->bytes());
}

// An absent session is a value of its own here: a session that began, ended or was replaced during
// the preparation no longer equals the recorded one.
std::optional<app::SessionId> active_session(const shell::ShellState& shell) {
  const auto& session = shell.app->state().session;
  if (!session) return std::nullopt;
  return session->id;
}

// Ends the desktop's view of the preparation when it is still this record's.
void end_desktop_preparation(shell::DesktopState& desktop, const PreparationRecord& record) {
  // The cancel flag serves as the identity of a preparation. If the desktop already shows another
  // one, its flag differs and it is left alone.
  const auto& shown = desktop.match_preparation();
  if (shown && shown->cancel == record.shared.cancel) desktop.end_match_preparation();
}

// The outcome of a collected preparation: empty when the match was installed.
std::string collect(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                    PreparationRecord& record, std::optional<preparation::PreparationResult> result) {
  // Cancellation is asked first, so a match the worker finished after the user gave up is dropped.
  // The changed setup comes next, ahead of the worker's own error, which would concern a setup no
  // longer shown.
  if (record.shared.cancel->load()) return std::string(kPreparationCancelledText);
  if (!preparation_still_fits(record, desktop, hotseat)) return std::string(kSetupChangedText);
  // The result has two layers: an empty optional means the job ended without an answer, while an
  // answer may itself hold an error text.
  if (!result) return std::string(kPreparationStoppedText);
  if (!*result) return std::move(*result).error();

  auto prepared = assemble_prepared_match(std::move(**result), services);
  if (!prepared) return std::move(prepared).error();
  const std::shared_ptr<const runtime::TurnHud> snapshot = prepared->runtime->hud_snapshot();
  if (snapshot == nullptr) return std::string(kTeamCountText);
  // Compared with the teams of the shell recorded at the start, which is the one the match was
  // prepared from.
  if (auto checked = check_match_snapshot(*snapshot, record.shell.app->setup_draft().teams); !checked)
    return std::move(checked).error();
  if (record.request.kind == kFollowUpRoundWithSeed && prepared->start.seed != record.request.requested_seed)
    return std::string(kRematchSeedChangedText);
  // Stored only now that the match has passed its checks, and before the session starts, so a seed
  // that cannot be stored stops the match while the shell is still unchanged.
  if (record.plan) {
    if (auto stored = store_next_match_seed(hotseat.seed, seed_protected_folders(desktop), *record.plan);
        !stored)
      return std::move(stored).error();
  }
  const shell::ShellState before = desktop.shell();
  // The empty error only gives the variable a start value; both branches below assign it.
  std::expected<app::MatchSession, std::string> session = std::unexpected(std::string());
  if (record.request.kind == kNewMatch) {
    session = desktop.start_setup_round(prepared->start);
    if (session) start_series_credit(desktop, hotseat, services);
  } else {
    // Without an override the series receives no seed and keeps its own, as in the synchronous
    // next round.
    const std::optional<std::uint32_t> seed =
        record.request.seed_override ? std::optional<std::uint32_t>(prepared->start.seed) : std::nullopt;
    session = shell::app_result_text(desktop.continue_series_round(seed, prepared->start));
  }
  if (!session) return std::move(session).error();
  if (auto installed = install_started_match(desktop, services, *session, std::move(prepared->runtime),
                                             before, local_install_context(hotseat, record.replays));
      !installed)
    return std::move(installed).error();
  return {};
}

// The match preparation library's worker as a job of the slot. Its thread
// always sends its one result, so it never ends without one.
class WorkerJob final : public PreparationJob {
 public:
  explicit WorkerJob(preparation::MatchPreparationWorker worker) : worker_(std::move(worker)) {}
  // A job dropped before its result was read (the desktop closes) stops at the worker's next
  // cancellation point rather than finishing a match nobody will see.
  ~WorkerJob() override { worker_.request_cancel(); }
  [[nodiscard]] std::optional<preparation::PreparationResult> poll() override { return worker_.poll(); }
  [[nodiscard]] bool ended_without_result() const override { return false; }
  void request_cancel() override { worker_.request_cancel(); }
  [[nodiscard]] std::uint8_t progress_stage() const override { return worker_.progress_stage(); }

 private:
  preparation::MatchPreparationWorker worker_;
};

}  // namespace

// Wraps the worker as a PreparationJob, so the poll needs only that interface, and dropping the
// job asks the worker to stop through its destructor.
std::expected<std::unique_ptr<PreparationJob>, std::string> HotseatServices::start_preparation_worker(
    preparation::MatchPreparationInputs inputs, std::shared_ptr<preparation::PreparationCache> cache) {
  auto worker = preparation::MatchPreparationWorker::start(std::move(inputs), std::move(cache));
  if (!worker) return std::unexpected(std::move(worker).error());
  return std::make_unique<WorkerJob>(std::move(*worker));
}

// Compares the shell, session, settings and store recorded at the start with those of now. A
// difference in one of them means the match was prepared for a setup the user no longer has. A new
// input to the preparation that the user can change needs a comparison here too.
bool preparation_still_fits(const PreparationRecord& record, const shell::DesktopState& desktop,
                            const HotseatState& hotseat) {
  const shell::ShellState& then = record.shell;
  const shell::ShellState& now = desktop.shell();
  if (then.page != now.page) return false;
  // The sub-page counts only on the two editor pages; elsewhere a different sub-page does not
  // discard the match.
  if ((now.page == shell::ShellPage::SetupEditor || now.page == shell::ShellPage::LibraryEditor) &&
      then.sub_page != now.sub_page)
    return false;
  if (record.session != active_session(now)) return false;
  const app::SetupDraft& a = then.app->setup_draft();
  const app::SetupDraft& b = now.app->setup_draft();
  if (a.teams != b.teams || a.options != b.options || a.weapons != b.weapons || a.terrain != b.terrain ||
      a.seed != b.seed)
    return false;
  if (then.seed_text != now.seed_text || then.options_file != now.options_file) return false;
  if (then.weapons_file_present != now.weapons_file_present || then.weapons_file != now.weapons_file)
    return false;
  if (!same_pool(then.team_pool, now.team_pool) || then.pool_slots != now.pool_slots) return false;
  if (then.game_configuration_applied != now.game_configuration_applied ||
      then.team_inventories != now.team_inventories)
    return false;
  if (record.settings != hotseat.settings) return false;
  // The store is compared by identity, not by content, so game data that was opened again does not
  // fit. A record without a store does not fit either.
  return record.store != nullptr && record.store == desktop.asset_store();
}

// Three answers are possible: an error, Started, or NotStarted, which tells the caller to prepare
// on its own thread.
std::expected<PreparationStart, std::string> start_match_preparation(
    shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services, shell::ShellState shell,
    const std::optional<FollowUpMarker>& follow_up, const RoundRequest& request,
    std::optional<std::uint32_t> fixed_seed) {
  // Asked before the background switch, so a synchronous start is refused as well while the slot
  // is taken.
  if (hotseat.preparation) return std::unexpected(std::string(kPreparationBusyText));
  if (!hotseat.background_preparation) return PreparationStart::NotStarted;
  auto plan = load_match_seed(hotseat.seed, seed_protected_folders(desktop), fixed_seed.has_value(),
                              follow_up.has_value());
  if (!plan) return std::unexpected(std::move(plan).error());
  if (desktop.asset_store() == nullptr) return std::unexpected(std::string(kChooseGameDataText));

  // The record gets a copy of the shell because the original is moved into the inputs below. The
  // copy is what preparation_still_fits later compares with the desktop.
  PreparationRecord record{.shell = shell,
                           .session = active_session(desktop.shell()),
                           .settings = hotseat.settings,
                           .plan = *plan,
                           .store = desktop.asset_store(),
                           .request = request,
                           .shared = {},
                           .job = nullptr};
  preparation::MatchPreparationInputs inputs =
      preparation_inputs(desktop, hotseat, services, std::move(shell), *plan, follow_up, fixed_seed);
  // Has to be built before the inputs are moved into the worker.
  record.replays = match_replays::prepared_match_replay_source(inputs);
  auto job = services.start_preparation_worker(std::move(inputs), hotseat.cache);
  if (!job) return std::unexpected(std::move(job).error());
  record.job = std::move(*job);
  // The desktop and the slot change only after the worker has started, so a failed start leaves no
  // modal and no busy slot behind.
  desktop.begin_match_preparation(record.shared);
  hotseat.preparation = std::move(record);
  desktop.show_status_line(std::string(kPreparingText));
  return PreparationStart::Started;
}

void poll_match_preparation(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                            const ui::UiContext* context) {
  if (!hotseat.preparation) return;
  PreparationRecord& running = *hotseat.preparation;
  // The desktop's modal and the leave protocol cancel through the shared flag; the worker has a
  // flag of its own, which follows it here, and the modal shows the worker's stage.
  if (running.shared.cancel->load()) {
    // Asking the worker to stop does not free the slot. The polls go on until the job has answered
    // or ended, and collect then reports the cancellation.
    running.job->request_cancel();
    // The results that asked for this round get their controls back now rather than when the
    // worker reaches its next stage: the round is given up whatever the worker still answers.
    if (running.results_request && context != nullptr) {
      results_controls::settle_results_control(*context, *running.results_request, kPreparationCancelledText);
      // Cleared so that the same request is not settled a second time when the worker's answer is
      // collected.
      running.results_request.reset();
    }
  }
  running.shared.stage->store(running.job->progress_stage());
  std::optional<preparation::PreparationResult> result = running.job->poll();
  if (!result && !running.job->ended_without_result()) return;

  // The record leaves the slot before it is collected, so the slot is free again whichever way
  // collect returns. The reference named running must not be used after the reset.
  PreparationRecord record = std::move(*hotseat.preparation);
  hotseat.preparation.reset();
  end_desktop_preparation(desktop, record);
  std::string outcome = collect(desktop, hotseat, services, record, std::move(result));
  if (record.results_request && context != nullptr) {
    results_controls::settle_results_control(
        *context, *record.results_request,
        outcome.empty() ? std::nullopt : std::optional<std::string_view>(outcome));
  }
  // An installed match has an empty outcome, which takes the preparing sentence off the status
  // line; a failure shows its own text there.
  desktop.show_status_line(std::move(outcome));
  if (context != nullptr) ui::request_repaint(*context);
}

void cancel_match_preparation(shell::DesktopState& desktop, HotseatState& hotseat) {
  // The exchange returns the earlier value, so only the first cancellation reaches the worker and
  // the status line. The slot itself is emptied by a later poll.
  if (!hotseat.preparation || hotseat.preparation->shared.cancel->exchange(true)) return;
  hotseat.preparation->job->request_cancel();
  desktop.show_status_line(std::string(kPreparationCancelledText));
}

}  // namespace zk::hotseat
