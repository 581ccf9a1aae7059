// The modern Results screen's desktop over the real desktop state and the local match flow.
#include "zk/menu_results_screen/results_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/app/app_state.h"
#include "zk/data_source/data_job.h"
#include "zk/hotseat/hotseat_state.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/round_end_flow.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online_screen/online_session.h"
#include "zk/menu_results/network_rounds_page.h"
#include "zk/menu_results/results_page.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/mission_progress/mission_settlement.h"
#include "zk/missions/mission_desk.h"
#include "zk/missions/mission_result.h"
#include "zk/multiplayer/lobby_setup_share.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer_between_round/series_views.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/multiplayer_tick/shared_replays.h"
#include "zk/multiplayer_tick/worker_services.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/results_views/round_supplies_view.h"
#include "zk/results_views/series_results_statistics.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/match_page_fields.h"

namespace zk::menu_results_screen {
namespace {

using menu_results::MissionResultFacts;
using menu_results::RoundOutcomeRecord;

// The report's supplies from the round series' preview: counts of 128 and more are unlimited, which
// the report writes as negative counts.
menu_results_report::SupplyPreview report_supplies(const results_views::SupplyFigures& figures) {
  menu_results_report::SupplyPreview preview{.stockpiling = figures.stockpiling,
                                             .secret_weapons = figures.secret_weapons,
                                             .crate_percent = figures.crate_chance};
  // Names and counts are copied slot by slot under the same index, so the two catalogues must have
  // equal length. A difference stops the build here instead of running past the end of an array.
  static_assert(menu_results_report::kCatalogueWeapons == results_views::kSupplySlots);
  for (std::size_t w = 0; w < menu_results_report::kCatalogueWeapons; ++w)
    preview.weapon_names[w] = std::string(results_views::supply_slot_name(w));
  const auto signed_counts = [](const results_views::SupplyCounts& counts) {
    std::array<std::int8_t, menu_results_report::kCatalogueWeapons> result{};
    // The cast keeps the bits, so 0 to 127 stay as they are and the upper half turns negative: 128
    // becomes -128 and 255 becomes -1. The report reads the sign, not the size, of such a count.
    std::ranges::transform(counts, result.begin(),
                           [](std::uint8_t c) { return static_cast<std::int8_t>(c); });
    return result;
  };
  for (const results_views::TeamSupplyPreview& team : figures.teams) {
    // The flag tells an unknown remaining supply from a known supply of zero. When it is false the
    // counts in remaining were never filled in and must not be read as figures.
    menu_results_report::SupplyTeam row{.name = team.name, .remaining_known = team.remaining.has_value()};
    if (team.remaining) row.remaining = signed_counts(*team.remaining);
    row.next_round = signed_counts(team.prepared);
    preview.teams.push_back(std::move(row));
  }
  return preview;
}

// What the Results section reads and asks of the program. The round series' statistics and the
// supply preview are the flow's services'; the online session is the multiplayer state's network
// game.
class DesktopResults final : public menu_results::ResultsDesktop {
 public:
  // The pointers are stored first because the three refreshes read through them. The refreshes
  // copy the outcome, the mission result and the rounds' facts once per lend, while the other
  // reads go to the desktop or the flow at the moment they are asked.
  void lend(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, missions::MissionDesk* desk) {
    desktop_ = &desktop;
    flow_ = &flow;
    desk_ = desk;
    refresh_outcome();
    refresh_mission();
    refresh_rounds();
  }
  // The desk is left out because it may be null for a whole session and its users check it
  // themselves. The desktop and the flow are used unchecked by nearly every other method, so this
  // has to be asked before any of them.
  [[nodiscard]] bool lent() const { return desktop_ != nullptr && flow_ != nullptr; }

  // The report's reads.
  [[nodiscard]] const app::RoundSeries* round_series() const override {
    const std::optional<app::RoundSeries>& series = desktop_->shell().app->state().series;
    return series ? &*series : nullptr;
  }
  [[nodiscard]] const menu_results_report::SeriesStatistics& statistics() const override {
    const results_views::SeriesStatistics* statistics = flow_->services().series_statistics();
    // Services without statistics of their own get the shared series results, so the reference is
    // valid in both cases.
    return statistics != nullptr ? *statistics : results_views::series_results_statistics();
  }
  // The flow's preview in the report's form; a refused preview is not shown.
  [[nodiscard]] std::optional<menu_results_report::SupplyPreview> stockpile_supply_preview() const override {
    const results_views::SupplyPreview preview = flow_->services().stockpile_supply_preview(*desktop_);
    const auto* figures = std::get_if<results_views::SupplyFigures>(&preview);
    if (figures == nullptr) return std::nullopt;
    return report_supplies(*figures);
  }
  [[nodiscard]] bool shell_on_results() const override {
    return desktop_->page() == shell::ShellPage::Results;
  }
  [[nodiscard]] bool match_running() const override { return desktop_->match_runtime() != nullptr; }
  [[nodiscard]] bool last_action_replayable() const override {
    const std::shared_ptr<const runtime::ActionReplayStatus> state = replay_state();
    // A replay that is already open rules out starting another, so this and action_replay_playing
    // are never true for the same status. Without a match there is no status and both answer
    // false.
    return state != nullptr && state->can_replay_now && !state->replay_open;
  }
  [[nodiscard]] bool action_replay_playing() const override {
    const std::shared_ptr<const runtime::ActionReplayStatus> state = replay_state();
    return state != nullptr && state->replay_open;
  }
  void clear_action_replay_message() override { desktop_->clear_replay_panel_status(); }
  // The returned text is the reason for a refusal. An empty text means that the match took the
  // request, or that there was no match to ask, so match_running has to tell these two apart.
  [[nodiscard]] std::string request_action_replay(std::uint8_t command) override {
    runtime::MatchRuntime* match = desktop_->match_runtime();
    if (match == nullptr) return {};
    const std::expected<void, base::TextError> answered =
        match->request_action_replay(runtime::ActionReplayRequest{command}, false);
    if (!answered) return std::string(answered.error().message());
    return {};
  }
  void set_replay_status(std::string text) override { desktop_->show_replay_action_status(std::move(text)); }
  [[nodiscard]] std::string_view replay_status_text() const override {
    return desktop_->match_fields().hotseat_action_status;
  }
  void refresh_gameplay_input() override { desktop_->refresh_gameplay_input(); }
  void step_music_playlist() override { desktop_->step_music_playlist(); }
  [[nodiscard]] bool statistics_waiting() const override {
    const auto& pending = flow_->state().statistics.pending;
    // Pending statistics without any rows do not count as waiting, so the retry is not offered for
    // an empty save.
    return pending.has_value() && !pending->rows.empty();
  }
  [[nodiscard]] bool background_job_running() const override { return desktop_->data_job_running(); }
  void save_team_statistics() override {
    // A save asked for while a data job runs is dropped, not queued. The player has to ask again
    // once the job has ended.
    if (desktop_->data_job_running()) return;
    flow_->services().save_team_statistics(*desktop_, flow_->state().statistics);
  }
  [[nodiscard]] std::string_view team_statistics_notice() const override {
    return flow_->state().statistics.notice;
  }

  // The Results section's reads.
  [[nodiscard]] std::uint8_t shell_page() const override {
    return static_cast<std::uint8_t>(desktop_->page());
  }
  [[nodiscard]] bool results_blocked() const override { return desktop_->match_fields().round_record_failed; }
  // A network series stands between its rounds while the multiplayer state keeps its page.
  [[nodiscard]] bool between_rounds_lobby() const override {
    return desktop_->multiplayer_state().between_round_page.has_value();
  }
  // The network game of the multiplayer state: its lobby (between rounds too), the next round being
  // started, or its running match.
  [[nodiscard]] menu_results::OnlineSessionState online_session() const override {
    switch (multiplayer::network_game_state(desktop_->multiplayer_state())) {
      case multiplayer::NetworkGameState::Idle:
        break;
      case multiplayer::NetworkGameState::Lobby:
        // The lock is read from the facts of the last lend, which exist on the Multiplayer page
        // between two rounds. A lobby anywhere else has no such facts and is reported as a plain
        // lobby.
        return rounds_ && rounds_->lobby.locked ? menu_results::OnlineSessionState::Starting
                                                : menu_results::OnlineSessionState::Lobby;
      case multiplayer::NetworkGameState::Running:
        return menu_results::OnlineSessionState::Match;
    }
    return menu_results::OnlineSessionState::None;
  }
  [[nodiscard]] std::optional<menu_results::RoundKey> round_references() const override {
    return hotseat::finished_round_owner(*desktop_);
  }
  // Like mission_result and network_rounds, this hands out a pointer into a member that the next
  // lend resets and fills again. Callers may use it during the frame but must not keep it.
  [[nodiscard]] const RoundOutcomeRecord* round_outcome() const override {
    return outcome_ ? &*outcome_ : nullptr;
  }
  [[nodiscard]] std::uint64_t finished_round_identity() const override {
    const auto& running = desktop_->match_fields().running_match;
    // Zero stands for no running match, so a caller must not take it for the identity of a round.
    return running ? running->match_session_id : 0;
  }
  [[nodiscard]] bool take_new_results() override { return desktop_->take_new_results(); }
  [[nodiscard]] bool local_engine_available() const override {
    return !flow_->services().network_session_active(*desktop_);
  }
  [[nodiscard]] bool save_or_resource_job_running() const override {
    // Either one is enough: a data job in progress, or a match preparation the flow still holds.
    return desktop_->data_job_running() || flow_->state().preparation.has_value();
  }
  [[nodiscard]] std::uint32_t battle_seed() const override {
    const std::optional<app::MatchSession>& session = desktop_->shell().app->state().session;
    // Zero is returned without a session, so the value alone does not prove that a match was set
    // up.
    return session ? session->resolved_seed : 0;
  }
  [[nodiscard]] std::string_view results_status_text() const override {
    return desktop_->page_fields().status_line;
  }
  void continue_network_series(const ui::UiContext& context,
                               const results_controls::ContinuationRequest& request) override {
    hotseat::continue_network_series(*desktop_, flow_->state(), flow_->services(), context, request);
  }
  [[nodiscard]] const menu_results::NetworkRoundsFacts* network_rounds() const override {
    return rounds_ ? &*rounds_ : nullptr;
  }
  // The reference is writable on purpose: text typed into the chat field goes straight into the
  // multiplayer state's draft and is still there when the page is drawn again.
  [[nodiscard]] std::string& network_chat_text() override {
    return desktop_->own_multiplayer_state().drafts.chat_draft;
  }
  // The lobby's own operations carry the command out; a failure's sentence goes to the status line.
  void send_lobby_command(const menu_results::RoundsLobbyCommand& command) override {
    multiplayer::run_lobby_actions(
        desktop_->own_multiplayer_state(), desktop_->multiplayer_desktop(),
        network_host::LobbyActions{
            .send_chat = command.send_chat, .go = command.start, .ready = command.ready},
        multiplayer::LobbyPageUse{.between_rounds_page = true});
  }
  [[nodiscard]] std::optional<std::string> apply_room_host_actions() override {
    multiplayer::HostedSetupDesktop* hosted = desktop_->hosted_setup();
    // Without a hosted setup there is nothing to apply, and the player gets a fixed sentence in
    // place of the operation's own answer.
    if (hosted == nullptr) return std::string(menu_online_screen::kNoLocalSetupText);
    return multiplayer_tick::apply_room_settings(desktop_->own_multiplayer_state(),
                                                 desktop_->multiplayer_desktop(), *hosted);
  }
  void set_network_status(std::string text) override {
    multiplayer::show_status_line(desktop_->own_multiplayer_state(), std::move(text));
  }
  void save_shared_replay() override { multiplayer_tick::save_network_replay(*desktop_); }
  void cancel_online_attempt() override { menu_online_screen::cancel_online_attempt(*desktop_); }
  [[nodiscard]] const MissionResultFacts* mission_result() const override {
    return mission_ ? &*mission_ : nullptr;
  }
  // The save starts again; the next frame's lend reads where it stands.
  void retry_mission_progress_save() override {
    // The check uses the facts of the last lend. A retry goes through when the save of a won
    // mission failed and no save is running, so a lost mission or a save under way is left alone.
    if (mission_ && mission_->retryable_failure && !mission_->save_job_running)
      flow_->services().retry_mission_progress_save(*desktop_);
  }
  // The result is dismissed and the shell leaves the results for the missions page the mission was
  // started from. The facts of this frame stay as they were until the next frame's lend.
  void leave_mission_results() override {
    if (desk_ != nullptr) desk_->dismiss_result();
    desktop_->leave_current_page();
  }
  [[nodiscard]] std::int32_t selected_mission() const override {
    return desk_ != nullptr ? desk_->selected_mission() : 0;
  }
  void select_mission(std::int32_t mission) override {
    // Negative numbers are turned away before the cast, since -1 would become a huge unsigned
    // number. The range check that follows then deals with what is too large.
    if (desk_ == nullptr || mission < 0) return;
    const auto checked = mission_progress::original_mission_number(static_cast<std::uint64_t>(mission));
    if (!checked) return;
    desk_->select_mission(*checked);
    // What was prepared belongs to the earlier choice, so it is dropped after the new mission is
    // selected. The request to start as soon as preparation ends is switched off too, so that
    // choosing a mission does not by itself start one.
    desk_->drop_prepared_mission();
    desktop_->start_mission_when_prepared(false);
  }

 private:
  // The shared pointer keeps the status alive while the caller reads its fields, and it is null
  // when no match runs.
  [[nodiscard]] std::shared_ptr<const runtime::ActionReplayStatus> replay_state() const {
    runtime::MatchRuntime* match = desktop_->match_runtime();
    return match != nullptr ? match->action_replay_state() : nullptr;
  }

  // The finished round as the desktop stored it: the running match's recorded outcome, with the
  // teams' names and remaining health from the match's last report of its teams.
  void refresh_outcome() {
    // The old record goes first, so that the early return below leaves no outcome rather than the
    // one of an earlier round.
    outcome_.reset();
    const shell::MatchPageFields& fields = desktop_->match_fields();
    const runtime::RoundOutcome* outcome = shell::round_outcome(fields);
    if (outcome == nullptr) return;
    RoundOutcomeRecord record;
    switch (outcome->kind) {
      case runtime::OutcomeKind::kWin:
        record.kind = menu_results::kOutcomeWinner;
        break;
      case runtime::OutcomeKind::kDraw:
        record.kind = menu_results::kOutcomeDraw;
        break;
      // An unsettled round still gets a record, of kind none. That differs from having no record
      // at all, which means that the match has no outcome stored.
      case runtime::OutcomeKind::kNotSettled:
        record.kind = menu_results::kOutcomeNone;
        break;
    }
    // A draw or an unsettled round may have no winning team, and the 0 written then is a mere
    // filler. Read the kind before using the winner.
    record.winner = outcome->winning_team.value_or(0);
    record.text = outcome->sentence;
    // The names and health come from the last snapshot the match gave. Without one the record is
    // still stored, with its kind and text but no rows.
    if (fields.running_match && fields.running_match->last_hud_snapshot) {
      for (const runtime::HudTeamRow& row : fields.running_match->last_hud_snapshot->team_rows) {
        record.rows.push_back({row.name, row.team,
                               static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                   row.health, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()))});
      }
    }
    outcome_ = std::move(record);
  }

  // The mission result while one is to be shown: the settled result of the mission that ended, with
  // where the save of a win stands. A save counts as done only once it has answered.
  void refresh_mission() {
    mission_.reset();
    // Each early return leaves the mission result empty, which the section sees as a null pointer
    // and takes to mean that there is no mission to report.
    if (desk_ == nullptr) return;
    mission_progress::MissionState* state = flow_->services().mission_result_state(*desktop_);
    if (state == nullptr) return;
    MissionResultFacts facts;
    if (!state->final_mission_result) {
      // A mission's round that ended without a settled result is still the mission's: the card
      // waits for it rather than offering the rounds of an ordinary series.
      if (flow_->services().mission_running(*desktop_)) mission_ = facts;
      return;
    }
    // The outcome can be missing although a final result is there. The mission then counts as
    // lost, and its number and the next mission keep their defaults.
    const mission_progress::MissionOutcome* outcome =
        state->last_mission_outcome ? &*state->last_mission_outcome : nullptr;
    const bool won = outcome != nullptr && outcome->won() != nullptr;
    facts.state = won ? menu_results::kMissionWon : menu_results::kMissionLost;
    if (outcome != nullptr) {
      // A next mission is offered after a win and not after a loss, whatever the outcome says. The
      // unlocked number below is copied in both cases, so has_next must be checked before it is
      // used.
      facts.has_next = won && outcome->has_next;
      facts.unlocked_mission = outcome->next_mission;
      facts.mission_number = outcome->played_mission;
    }
    const auto& job = desktop_->data().mission_job();
    // Either sign is enough: the state's own flag, or a mission job whose kind is the progress
    // save. Mission jobs of another kind do not count as a save.
    facts.save_job_running =
        state->save_in_flight || (job && job->kind == data_source::MissionJob::Kind::ProgressSave);
    switch (missions::progress_save_stage(*state)) {
      case missions::ProgressSaveStage::Saved:
        facts.save = menu_results::ProgressSave::Saved;
        break;
      case missions::ProgressSaveStage::Saving:
        facts.save = menu_results::ProgressSave::Saving;
        break;
      case missions::ProgressSaveStage::Failed:
        facts.save = menu_results::ProgressSave::Failed;
        // A retry makes sense for a win alone, since a lost mission has no progress to write. The
        // message is filled in for this stage and stays empty in the other two.
        facts.retryable_failure = won;
        facts.save_message = state->mission_status;
        break;
    }
    mission_ = std::move(facts);
  }

  // The rounds panel's facts while the shell stands on the Multiplayer page between the rounds of a
  // network series: the lobby's view (a joiner may get ready once its check of the host's Setup has
  // passed; the check's status is its hint), the series' teams and its summary.
  void refresh_rounds() {
    rounds_.reset();
    multiplayer::MultiplayerState& state = desktop_->own_multiplayer_state();
    // Both conditions are needed: the page data can outlast a move to another page, and the
    // Multiplayer page is also shown when no series stands between rounds. If either fails, the
    // facts stay empty.
    if (desktop_->page() != shell::ShellPage::Multiplayer || !state.between_round_page) return;
    menu_online::LobbyViewInputs inputs;
    // The host is told whether its setup changed since it was shared out. A joiner is told instead
    // how the check of that setup stands.
    if (std::holds_alternative<network_host::HostLobby>(state.game.lobby)) {
      inputs.setup_changed = desktop_->multiplayer_desktop().room_setup_changed();
    } else {
      const multiplayer_tick::SetupCheckService service = multiplayer_tick::setup_check_service(*desktop_);
      // An empty service is passed on as a null pointer, so the status function can tell that no
      // check can be run.
      inputs.member_status = multiplayer_tick::setup_check_status(state, service ? &service : nullptr);
      // This has to be set before the spectator hint is filled in below. In the other order a mere
      // hint would count as a check still pending and would keep the joiner from getting ready.
      inputs.setup_check_pending = inputs.member_status.has_value();
      if (!inputs.member_status) inputs.member_status = multiplayer_tick::spectator_hint(state);
    }
    multiplayer::keep_lobby_setup_share(state);
    std::optional<menu_online::LobbyPageView> lobby =
        menu_online::build_lobby_page_view(state, std::move(inputs));
    // No view means no facts at all, so the section never sees a roster without its lobby.
    if (!lobby) return;
    menu_results::NetworkRoundsFacts facts;
    facts.roster = state.between_round_page->rows;
    // Names come from other players' machines, so they pass through the text cleaning before they
    // are shown. The champion's name and the status text below get the same treatment.
    for (multiplayer::RosterRow& row : facts.roster) row.name = menu_online::clean_peer_text(row.name);
    // The setup is read out of the lobby view here, so this must stay above the line that moves
    // the view into the facts.
    const multiplayer_between_round::SeriesChampionView champion =
        multiplayer_between_round::network_series_champion(state.game.series, lobby->setup.get());
    // A series without a target has no summary, and the panel is left without the wins needed and
    // the rounds played.
    if (champion.has_target) {
      facts.series = menu_results_report::SeriesSummary{
          .winner = champion.champion_name
                        ? std::optional<std::string>(menu_online::clean_peer_text(*champion.champion_name))
                        : std::nullopt,
          .missed_rounds = champion.victories_unavailable,
          .wins_needed = std::max<std::uint32_t>(champion.target, 1),
          .rounds_played = champion.rounds};
    }
    facts.lobby = std::move(*lobby);
    // The status line may be a whole sentence, so it gets four times the byte limit of a single
    // view text.
    facts.status_message =
        menu_online::clean_peer_text(state.status_text, 4 * menu_online::kMaxViewTextBytes);
    // The facts are stored last, once complete, so an early return above cannot leave a
    // half-filled panel behind.
    rounds_ = std::move(facts);
  }

  // These three are borrowed, not owned, and are null until the first lend. The desk may stay null
  // after it.
  shell::DesktopState* desktop_ = nullptr;
  hotseat::LocalMatchFlow* flow_ = nullptr;
  missions::MissionDesk* desk_ = nullptr;
  // Copies made by the last lend. An empty one means that there is nothing of its kind to show in
  // this frame.
  std::optional<RoundOutcomeRecord> outcome_;
  std::optional<MissionResultFacts> mission_;
  std::optional<menu_results::NetworkRoundsFacts> rounds_;
};

}  // namespace

// Keeps the section's menu state beside the desktop it reads. Both live as long as the screen, so
// what the player has chosen in the section lasts from one frame to the next, while lend renews
// the desktop's facts.
struct ResultsScreen::Fields {
  DesktopResults desktop;
  menu_results::ResultsMenuState results;
};

ResultsScreen::ResultsScreen() : fields_(std::make_unique<Fields>()) {}
// Defined here because destroying the unique pointer needs the complete Fields, which the header
// merely declares.
ResultsScreen::~ResultsScreen() = default;

void ResultsScreen::lend(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, missions::MissionDesk* desk) {
  fields_->desktop.lend(desktop, flow, desk);
}

bool ResultsScreen::result_to_show() const {
  // The order matters: the page kind is worked out by reading through the lent pointers, so it
  // must not be asked before a lend.
  return fields_->desktop.lent() && menu_results::results_page_kind(fields_->desktop).has_value();
}

bool ResultsScreen::screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                                menu::MenuScreen screen) {
  // False tells the caller that nothing was drawn, either because another screen is meant or
  // because no desktop has been lent yet. After this check the section may read the desktop
  // freely.
  if (screen != menu::MenuScreen::Results || !fields_->desktop.lent()) return false;
  menu_results::results_page(fields_->desktop, fields_->results, state, frame, content);
  return true;
}

}  // namespace zk::menu_results_screen
