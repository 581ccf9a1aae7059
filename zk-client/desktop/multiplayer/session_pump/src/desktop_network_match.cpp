// The network game's match on the desktop: its start once the session's match is prepared, the end
// reason it shares fed into the tick, its shared replay kept, and its end with the game.
#include "zk/multiplayer_tick/desktop_network_match.h"
#include "zk/multiplayer_tick/shared_replays.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zk/cue_audio/match_cue_audio.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/match_hosting/running_match.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer_between_round/series_views.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/multiplayer_tick/worker_services.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/room_round.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_lobby/network_series.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_start/network_match_start.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/view_assembly/running_match.h"

namespace zk::multiplayer_tick {
namespace {

[[nodiscard]] const platform::MonotonicClock& steady_clock() {
  static const platform::SteadyMonotonicClock clock;
  return clock;
}

[[nodiscard]] network_start::NetworkMatchStart* started_match(network_session::NetworkSession& session) {
  network_session::LockstepCore* core = network_session::session_core(session);
  if (core == nullptr || core->match == nullptr) return nullptr;
  network_start::NetworkMatchStart* start = core->match->network_start();
  return start != nullptr && start->runtime != nullptr ? start : nullptr;
}

// The round on the results as the series counts it, read while the desktop still holds the
// match's own shell: its local setup is the one the round was played from.
[[nodiscard]] std::optional<multiplayer_between_round::RoundOutcome> finished_round(
    const shell::DesktopState& desktop, const network_host::NetworkGame& game) {
  if (!game.match_setup) return std::nullopt;
  const shell::ShellState& shell = desktop.shell();
  multiplayer_between_round::RoundOutcomeSource source{
      .results_shown = shell.page == shell::ShellPage::Results,
      .round_series = shell.app->state().series ? &*shell.app->state().series : nullptr,
      .team_pool = shell.team_pool ? &*shell.team_pool : nullptr,
      .room_series = &game.series};
  std::ranges::copy(shell.pool_slots, source.team_slots.begin());
  return multiplayer_between_round::network_round_outcome(source, *game.match_setup);
}

}  // namespace

DesktopNetworkMatch::DesktopNetworkMatch(const platform::MonotonicClock* clock)
    : clock_(clock != nullptr ? clock : &steady_clock()) {}

DesktopNetworkMatch::~DesktopNetworkMatch() = default;

bool DesktopNetworkMatch::running(shell::DesktopState& desktop) const {
  return installed_ != nullptr && cells_ != nullptr && desktop.match_runtime() == installed_;
}

TickOutcome DesktopNetworkMatch::frame(shell::DesktopState& desktop) {
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  // A shared replay's proof, started from the Options tab, answers whatever the game does.
  poll_shared_replay(desktop);
  // A match the desktop no longer runs (the player quit it, another match replaced it) shares
  // nothing any more.
  if (cells_ != nullptr && !running(desktop)) {
    keep_shared_replay(desktop);
    cells_.reset();
    installed_ = nullptr;
    std::unique_ptr<shell::ShellState> before = std::move(before_);
    // The match was given up while the game still played it: that is leaving the game. The
    // runtime took its leave of the session when it was dropped; the lobby says goodbye too, so
    // that no peer waits for this machine, and the player is back where the match started from.
    if (state.game.online == network_host::OnlineState::MatchRunning) {
      multiplayer::leave_network_session(state);
      state.status_text = std::string(network_host::kLeftGameText);
      if (before != nullptr && desktop.match_runtime() == nullptr)
        desktop.return_to_shell(std::move(*before));
      return TickOutcome::Ended;
    }
  }
  // Without a starting session or a running match nobody awaits a catch-up any more.
  if (!state.game.session && !running(desktop)) admitted_while_starting_.clear();
  // The host's trial of its members' teams runs on its worker over shares of the game data and the
  // rebuild; a member offers the records of the player's own team pool (the one before the
  // match's, while a match runs).
  const HostDryRunService dry_run = host_dry_run_service(desktop);
  const formats::TeamPool* pool =
      own_team_pool(state, before_ ? before_->team_pool : desktop.shell().team_pool);
  TickInput input{.clock = clock_,
                  .team_pool = pool,
                  .host_dry_run = dry_run ? &dry_run : nullptr,
                  .running_cells = running(desktop) ? cells_.get() : nullptr,
                  .admitted_while_starting = &admitted_while_starting_};
  if (cells_ != nullptr) input.running_end_reason = network_match::end_reason(*cells_);
  TickOutcome outcome = tick_network_game(state, desktop.multiplayer_desktop(), input);
  keep_shared_replay(desktop);
  if (outcome == TickOutcome::Ended) {
    end_match(desktop);
    return outcome;
  }
  if (outcome != TickOutcome::MatchPrepared) return outcome;

  if (std::optional<std::string> failed = start_match(desktop)) {
    // The start took its leave of the peers through the session it was given: a member's host goes
    // on without it, and a host's members are told it left instead of waiting for its match. The
    // game is over here too.
    multiplayer::leave_network_session(state);
    state.status_text = std::move(*failed);
    return TickOutcome::Ended;
  }
  return outcome;
}

std::optional<std::string> DesktopNetworkMatch::start_match(shell::DesktopState& desktop) {
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  // The session is the runtime's from here on; whatever fails below drops it with what was built.
  network_session::NetworkSession session = std::move(*state.game.session);
  state.game.session.reset();
  // Until the runtime is installed a failure leaves the session (later the runtime's) first, so
  // that no peer waits for this machine's match; the runtime outlives the guard.
  std::unique_ptr<network_match::NetworkMatchRuntime> runtime;
  struct LeaveOnFailure {
    network_session::NetworkSession* session;
    ~LeaveOnFailure() {
      if (session != nullptr) network_session::leave_session(*session);
    }
  } leave{&session};
  if (!state.game.match_setup) return std::string(kNoMatchSetupText);
  const network_lobby::NetworkSetup setup = *state.game.match_setup;
  network_start::NetworkMatchStart* start = started_match(session);
  if (start == nullptr) return std::string(network_match::kStartedSessionText);

  std::expected<shell::ShellState, std::string> rebuilt = hotseat::network_match_shell(setup);
  if (!rebuilt) return std::move(rebuilt).error();
  const std::shared_ptr<const assets::AssetStore> store = desktop.asset_store();
  if (store == nullptr) return std::string(kChooseOriginalGameDataText);
  if (auto projected =
          network_start::network_cue_projection(*start, store, cue_audio::OriginalCueProjectionBuilder{});
      !projected)
    return std::move(projected).error();
  const app::MatchStartRequest request = hotseat::match_start_record(start->runtime->prepared());

  // The players by their lobby names, as the lobby holds them at the start.
  std::vector<std::pair<net::PeerId, std::string>> player_names;
  const auto name_players = [&](const std::vector<net::LobbyMember>& members) {
    for (const net::LobbyMember& member : members) player_names.emplace_back(member.id, member.name);
  };
  if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) name_players(host->members);
  if (const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby); member && member->view)
    name_players(member->view->members);
  runtime = std::make_unique<network_match::NetworkMatchRuntime>(
      std::move(session),
      network_match::NetworkMatchRuntimeServices{.clock = clock_,
                                                 .asset_store = store,
                                                 .match_setup = setup,
                                                 .record_shared_replay = true,
                                                 .player_names = std::move(player_names)});
  leave.session = &runtime->session();
  // The runtime's match checked as a local setup: two to six teams and an active tumbet.
  const std::shared_ptr<const runtime::TurnHud> snapshot = runtime->hud_snapshot();
  if (snapshot == nullptr) return std::string(hotseat::kTeamCountText);
  if (auto checked = hotseat::check_match_snapshot(*snapshot, rebuilt->app->setup_draft().teams); !checked)
    return std::move(checked).error();

  auto match_session = shell::start_setup_match(*rebuilt, request);
  if (!match_session) return std::move(match_session).error();
  before_ = std::make_unique<shell::ShellState>(desktop.shell());
  desktop.install_prepared_shell(std::move(*rebuilt));
  cells_ = runtime->cells();
  installed_ = runtime.get();
  // Whoever the host admitted while the match started and is still in the lobby is caught up by
  // the running match, as one admitted now would be.
  if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby))
    for (const net::PeerId id : admitted_while_starting_)
      if (std::any_of(host->members.begin(), host->members.end(),
                      [id](const net::LobbyMember& member) { return member.id == id; }))
        network_match::request_catch_up(*cells_, id);
  admitted_while_starting_.clear();
  member_start_.reset();
  if (const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby))
    member_start_ = member->started;
  leave.session = nullptr;
  match_hosting::install_match_runtime(desktop, *match_session, std::move(runtime));
  state.game.online = network_host::OnlineState::MatchRunning;
  state.status_text.clear();
  return std::nullopt;
}

bool DesktopNetworkMatch::continue_after_round(shell::DesktopState& desktop) {
  if (!running(desktop)) return false;
  auto* runtime = dynamic_cast<network_match::NetworkMatchRuntime*>(desktop.match_runtime());
  if (runtime == nullptr) return false;
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  network_host::NetworkGame& game = state.game;

  // The round is counted with the target it was played for; without an outcome it still counts
  // as played, and the series' victories are no longer reliable here.
  if (const std::optional<multiplayer_between_round::RoundOutcome> outcome = finished_round(desktop, game))
    (void)network_series::record_series_round(game.series, outcome->first_to, outcome->target,
                                              outcome->winner);
  else
    network_series::record_uncounted_round(game.series);
  keep_shared_replay(desktop);
  end_match(desktop);
  if (game.online == network_host::OnlineState::Idle) return true;

  // The series is between rounds: its page is made after the first round, with the chat draft
  // empty, and keeps its choices after the later ones.
  if (!state.between_round_page) {
    state.between_round_page.emplace();
    state.drafts.chat_draft.clear();
  }
  game.online = network_host::OnlineState::LobbyOpen;
  state.waiting_for_members.reset();
  state.waiting_for_names.clear();
  if (std::holds_alternative<network_host::HostLobby>(game.lobby)) {
    state.status_text = prepare_room_setup(state, desktop.hosted_setup()).value_or("");
  } else if (auto* member = std::get_if<network_host::MemberLobby>(&game.lobby)) {
    // The announcement of the round just played is spent; a newer one the host already sent stays.
    if (member->started == member_start_) member->started.reset();
    state.status_text.clear();
  }
  member_start_.reset();
  if (state.status_text.empty())
    state.status_text = network_series::series_status_sentence(
        game.series, std::holds_alternative<network_host::HostLobby>(game.lobby));
  // This machine's own teams go into the next round: the host's Setup takes its members' offers
  // again (tried on the worker), a member offers its own teams again.
  const HostDryRunService dry_run = host_dry_run_service(desktop);
  const formats::TeamPool* pool = own_team_pool(state, desktop.shell().team_pool);
  if (auto refused = enter_own_teams(state, desktop.multiplayer_desktop(), pool,
                                     dry_run ? &dry_run : nullptr))
    state.status_text = std::move(*refused);
  keep_between_round_page(state);
  return true;
}

void DesktopNetworkMatch::keep_shared_replay(shell::DesktopState& desktop) {
  if (cells_ == nullptr) return;
  if (std::optional<network_replay::KeptSharedReplay> kept = network_match::take_shared_replay(*cells_))
    desktop.own_multiplayer_state().shared_replay.kept = std::move(*kept);
}

void DesktopNetworkMatch::end_match(shell::DesktopState& desktop) {
  if (cells_ == nullptr) return;
  if (running(desktop)) {
    match_hosting::cancel_running_match(desktop);
    // Back where the player was before the match.
    if (before_ != nullptr) desktop.return_to_shell(std::move(*before_));
  }
  cells_.reset();
  installed_ = nullptr;
  before_.reset();
}

}  // namespace zk::multiplayer_tick
