// The network match runtime's operations: the gated input operations, the chat, the queries that
// answer only on this machine's turn, and everything else as the local runtime answers it on the
// running match of the session's core.
#include "zk/network_match/network_match_runtime.h"

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_start/network_match_start.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"
#include "zk/ui/ui.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_match {
namespace {

using network_session::Concluded;
using network_session::Running;
using network_session::Starting;

// The camera commands a match answers: fitting the camera to the match image, and doing nothing.
constexpr std::uint8_t kFitCameraCommand = 22;

// Starting and Running own a core by their type, while Concluded may have kept one or not. The
// constructor refuses a session in any other stage, since core() and everything built on it would
// have nothing to reach.
bool holds_core(const network_session::NetworkSession& session) {
  if (std::holds_alternative<Running>(session.stage) || std::holds_alternative<Starting>(session.stage))
    return true;
  const auto* concluded = std::get_if<Concluded>(&session.stage);
  return concluded != nullptr && concluded->core.has_value();
}

}  // namespace

// The reason is copied out under the cell's own mutex, so a reader never meets a half-made
// keep_end_reason.
std::uint8_t end_reason(const NetworkMatchCells& cells) {
  const std::lock_guard lock(cells.end_reason.mutex);
  return cells.end_reason.reason;
}

// The first reason wins: the test and the write share one lock, so of two racing callers exactly
// one gets true. With reason 1 kept, a later call with 4 answers false and 1 stays.
bool keep_end_reason(NetworkMatchCells& cells, std::uint8_t reason) {
  const std::lock_guard lock(cells.end_reason.mutex);
  if (cells.end_reason.reason != network_session::kNoEndReason) return false;
  cells.end_reason.reason = reason;
  return true;
}

// This only queues the peer; advance takes the queue at the start of a frame and does the sending,
// so the caller never touches the session. A peer queued twice is kept twice.
void request_catch_up(NetworkMatchCells& cells, net::PeerId peer) {
  const std::lock_guard lock(cells.catch_up.mutex);
  cells.catch_up.peers.push_back(peer);
}

// Reading and emptying happen under one lock, so a request is handed out once, and one that
// arrives later waits for the next call. The caller then works through the list without holding
// the mutex.
std::vector<net::PeerId> take_catch_up_requests(NetworkMatchCells& cells) {
  const std::lock_guard lock(cells.catch_up.mutex);
  return std::exchange(cells.catch_up.peers, {});
}

// The cell holds one replay: a second store before take_shared_replay drops the first.
void store_shared_replay(NetworkMatchCells& cells, network_replay::KeptSharedReplay replay) {
  const std::lock_guard lock(cells.shared_replay.mutex);
  cells.shared_replay.replay = std::move(replay);
}

// The replay is moved out and the cell left empty, so a second call answers none until another one
// is stored.
std::optional<network_replay::KeptSharedReplay> take_shared_replay(NetworkMatchCells& cells) {
  const std::lock_guard lock(cells.shared_replay.mutex);
  return std::exchange(cells.shared_replay.replay, std::nullopt);
}

NetworkMatchRuntime::NetworkMatchRuntime(network_session::NetworkSession session,
                                         NetworkMatchRuntimeServices services)
    : session_(std::move(session)), services_(std::move(services)) {
  // Both checks come before anything else uses the match: running() and attach_recording() below
  // go through the same core and would stop there instead.
  ZK_CHECK(holds_core(session_), kStartedSessionText);
  ZK_CHECK(started().runtime != nullptr, kStartedSessionText);
  // A network match shows the normal frame: targets are chosen in the view.
  running().present_frames_as(view_assembly::MatchFrameKind::kNormal);
  // A recording without the Setup could never be shared, because keep_shared_replay needs the
  // Setup to build the file; so both are asked for here.
  if (services_.record_shared_replay && services_.match_setup) attach_recording();
  // This is the zero of the tick schedule: advance compares next_tick_at_ with the time passed
  // since this moment.
  match_start_ = clock_now();
  last_present_ = match_start_;
}

// Only a running session is left here; one that is starting or concluded is destroyed without the
// call.
NetworkMatchRuntime::~NetworkMatchRuntime() {
  if (std::holds_alternative<Running>(session_.stage)) network_session::leave_session(session_);
}

// The core is looked up anew on each call and never cached, so after a rejoin the callers reach
// the rebuilt match with no pointer to refresh. For the same reason a returned reference should
// not be held across session events.
network_session::LockstepCore& NetworkMatchRuntime::core() {
  network_session::LockstepCore* found = network_session::session_core(session_);
  ZK_CHECK(found != nullptr, kStartedSessionText);
  return *found;
}

const network_session::LockstepCore& NetworkMatchRuntime::core() const {
  const network_session::LockstepCore* found = network_session::session_core(session_);
  ZK_CHECK(found != nullptr, kStartedSessionText);
  return *found;
}

// The path is session, core, match, start record; each link that can be null is checked, so a
// caller gets a reference it can use at once.
network_start::NetworkMatchStart& NetworkMatchRuntime::started() {
  network_session::LockstepCore& held = core();
  ZK_CHECK(held.match != nullptr, kStartedSessionText);
  network_start::NetworkMatchStart* start = held.match->network_start();
  ZK_CHECK(start != nullptr, kStartedSessionText);
  return *start;
}

view_assembly::RunningLocalMatch& NetworkMatchRuntime::running() {
  view_assembly::RunningLocalMatch* match = started().runtime.get();
  ZK_CHECK(match != nullptr, kStartedSessionText);
  return *match;
}

const view_assembly::RunningLocalMatch& NetworkMatchRuntime::running() const {
  // The runtime owns the session and its match; a query only needs to find the running match.
  return const_cast<NetworkMatchRuntime&>(*this).running();
}

// These are the terms all the turn rules read: the controller of team n stands at index n - 1 of
// its list.
const net::SessionConfig& NetworkMatchRuntime::configuration() const {
  return core().records.state.configuration;
}

// Starting and Concluded may hold a core too, so a query can still answer there while inputs and
// ticks, which ask this first, do nothing.
bool NetworkMatchRuntime::session_running() const noexcept {
  return std::holds_alternative<Running>(session_.stage);
}

// The stage is tested before core() is called, because core() stops the program when the session
// holds none.
bool NetworkMatchRuntime::local_turn() const {
  if (!session_running()) return false;
  const network_session::LockstepCore& held = core();
  // The stage is already known to be Running here, hence the literal true.
  return network_match::local_turn(held.records.state.configuration, held.records.state.own, true,
                                   held.match->current_actor());
}

// A machine that takes part hears its own teams and the computer's; one that does not hears all of
// them. With controllers player 1, player 2 and computer, peer 2 gets false, true, true.
std::vector<bool> NetworkMatchRuntime::team_mask() const {
  return network_match::team_mask(configuration(), core().records.state.own);
}

std::expected<void, base::TextError> NetworkMatchRuntime::gate_network_action(
    const replay::RecordedInput& input) {
  // An accepted input only joins pending_; it reaches the network when make_entries packs it into
  // an entry on a later tick. A refused one leaves pending_ as it was, and the refusal's text goes
  // back to the caller.
  return gate_input(pending_, local_turn(), input);
}

void NetworkMatchRuntime::restart_presentation_clock(runtime::PresentationClockHandle handle) {
  // The handle is kept as well as passed on, because a rejoin brings a new running match that must
  // be given the same clock.
  presentation_clock_ = handle;
  running().restart_presentation_clock(handle);
}

void NetworkMatchRuntime::drain_cue_events(const runtime::CueEventSink& sink) {
  running().drain_cue_events(sink);
}

void NetworkMatchRuntime::drain_environment_audio(const runtime::EnvironmentAudioSink& sink) {
  // The sink hears each record with the team mask: a team-private sound plays only for a true flag.
  const std::vector<bool> mask = team_mask();
  // A vector of bool packs its flags into bits and cannot be viewed as a span of bool, so they are
  // copied into a plain array. The array dies with this call: a sink must not keep the span.
  const std::unique_ptr<bool[]> flags = std::make_unique<bool[]>(mask.size());
  std::ranges::copy(mask, flags.get());
  const std::span<const bool> view(flags.get(), mask.size());
  // The mask the running match passes is ignored and the network mask put in its place, since only
  // the session knows which teams this machine plays.
  running().drain_environment_audio(
      [&](std::span<const bool>, const runtime::EnvironmentAudioRecord& record) { sink(view, record); });
}

std::uint8_t NetworkMatchRuntime::audio_pause_state() const {
  return running().audio_pause_state();
}

void NetworkMatchRuntime::set_input_active(bool active) {
  // Input leaving the match releases every held control, as an input of this machine's turn.
  if (active || !local_turn()) return;
  replay::RecordedInput release;
  release.kind = kReleaseAllKind;
  (void)gate_network_action(release);
}

void NetworkMatchRuntime::install_music_track(const runtime::MusicTrack& track) {
  running().install_music_track(track);
}

runtime::MusicTrack NetworkMatchRuntime::take_music_track() {
  return running().take_music_track();
}

bool NetworkMatchRuntime::take_music_restart() {
  return running().take_music_restart();
}

// Off this machine's turn the answer is none, which also makes present_frame refuse a target
// picked in the view.
std::optional<runtime::LocalControlView> NetworkMatchRuntime::local_control_view() const {
  if (!local_turn()) return std::nullopt;
  return running().local_control_view();
}

std::expected<void, base::TextError> NetworkMatchRuntime::submit_control_input(
    const runtime::ControlInput& input) {
  // Two shortcut codes may belong to the camera alone. They are tried there first, so a handled
  // one never becomes a recorded input and needs no turn.
  if (input.kind == kControlShortcutKey &&
      (input.code == runtime::kInertCameraCommand || input.code == kFitCameraCommand)) {
    // A camera command acts here alone; one the camera refuses goes on as a shortcut.
    if (running().camera_command(input.code)) return {};
  }
  // The conversion runs before the gate, so a kind or code that has no record is refused whoever's
  // turn it is, and pending_ never sees it.
  std::expected<replay::RecordedInput, base::TextError> recorded =
      control_input_record(input.kind, input.code);
  if (!recorded) return std::unexpected(std::move(recorded).error());
  return gate_network_action(*recorded);
}

void NetworkMatchRuntime::draw_status_panels(ui::Ui& ui) {
  running().draw_status_panels(ui);
  if (!status_line_.empty()) (void)ui::ui_label(ui, status_line_);
  if (!frame_failure_.empty()) (void)ui::ui_label(ui, frame_failure_);
  // The status panels are drawn before the match view in the frame: its notices' box leaves the
  // status line to them.
  panels_showed_status_ = true;
  // The flag set above silences only the match's own sentences; the waiting notices appear here
  // and in the view's box as well.
  for (std::string& notice : waiting_notices()) (void)ui::ui_label(ui, std::move(notice));
}

void NetworkMatchRuntime::paint_pointer_sprite(ui::Painter& painter,
                                               const runtime::PointerSpriteRequest& request) {
  running().paint_pointer_sprite(painter, request);
}

void NetworkMatchRuntime::suspend_for_graphics_loss() {
  // The running match's clock is credited with the stall; there is no replay to stop. The match
  // never holds for this machine's drawing: the lockstep ticks it, and whether an input the
  // lockstep applies is admitted must be the same on every machine, so the local match is not
  // marked stalled (a stalled local match refuses every player command as paused).
  runtime::catch_up_state_clock(running().state());
}

std::shared_ptr<const runtime::TurnHud> NetworkMatchRuntime::hud_snapshot() const {
  std::shared_ptr<const runtime::TurnHud> shown = running().hud_snapshot();
  if (shown == nullptr || !shown->turn_holder) return shown;
  // Every machine plays the same match, but only one plays the turn: the record tells this machine
  // whether it is the one, and names the member whose team holds the turn.
  auto marked = std::make_shared<runtime::TurnHud>(*shown);
  // The snapshot is shared and const, so the two fields are changed on the copy made above; other
  // holders of the snapshot keep seeing it unmarked.
  runtime::HudTurnHolder& holder = *marked->turn_holder;
  holder.local = local_turn();
  // There is no player when nobody is in turn or when the computer holds the team; the record then
  // carries none, not a made-up number.
  const std::optional<net::PeerId> player = turn_player(configuration(), core().match->current_actor());
  holder.player = player ? std::optional<std::uint32_t>(player->value) : std::nullopt;
  return marked;
}

std::shared_ptr<const runtime::WeaponIcon> NetworkMatchRuntime::weapon_icon(std::size_t slot) const {
  return running().weapon_icon(slot);
}

std::shared_ptr<const runtime::WeaponIcon> NetworkMatchRuntime::weapon_icon_variant(std::size_t slot,
                                                                                    bool primary) const {
  return running().weapon_icon_variant(slot, primary);
}

void NetworkMatchRuntime::draw_palette_text(const runtime::PaletteTextRequest& request) {
  running().draw_palette_text(request);
}

std::optional<std::string> NetworkMatchRuntime::weapon_name(std::size_t slot) const {
  return running().weapon_name(slot);
}

std::optional<std::int32_t> NetworkMatchRuntime::weapon_ammo(std::size_t slot) const {
  return running().weapon_ammo(slot);
}

std::optional<std::int32_t> NetworkMatchRuntime::weapon_delay(std::size_t slot) const {
  return running().weapon_delay(slot);
}

// Actions chosen in the view come through here too: present_frame hands its targets, directions
// and variants to this method, so they meet the same gate as those from the interface.
std::expected<void, base::TextError> NetworkMatchRuntime::submit_gameplay_action(
    const runtime::GameplayAction& action) {
  std::expected<replay::RecordedInput, base::TextError> recorded = gameplay_action_record(action);
  if (!recorded) return std::unexpected(std::move(recorded).error());
  return gate_network_action(*recorded);
}

std::expected<void, base::TextError> NetworkMatchRuntime::camera_command(std::uint8_t code) {
  // Nothing of the camera goes to the network.
  if (code != runtime::kInertCameraCommand && code != kFitCameraCommand)
    return std::unexpected(base::TextError(kNotCameraCommandText));
  // Unlike submit_control_input, this has no second way: a command the camera refuses comes back
  // as an error and is not tried as a shortcut.
  return running().camera_command(code);
}

void NetworkMatchRuntime::set_view_option(std::uint8_t option) {
  running().set_view_option(option);
}

void NetworkMatchRuntime::set_team_highlight(bool on) {
  running().set_team_highlight(on);
}

std::uint32_t NetworkMatchRuntime::team_highlight_level() const {
  return running().team_highlight_level();
}

void NetworkMatchRuntime::paint_team_marker(ui::Painter& painter, const runtime::TeamMarkerRequest& request) {
  running().paint_team_marker(painter, request);
}

bool NetworkMatchRuntime::is_network_match() const {
  return true;
}

std::expected<void, base::TextError> NetworkMatchRuntime::send_chat(std::string_view text) {
  // The typed line has three outcomes: an error to show, a command to send on, or neither, in
  // which case there is nothing left to do here.
  net::TypedChatOutcome outcome = net::submit_typed_chat(session_.chat, text);
  if (const auto* refused = std::get_if<net::ChatCommandError>(&outcome))
    return std::unexpected(base::TextError(refused->message()));
  const auto* command = std::get_if<net::ChatCommand>(&outcome);
  if (command == nullptr) return {};
  // The host hands out chat itself and needs no message to itself; a member sends the command to
  // the host only and leaves the routing to it.
  if (session_.local_peer == net::kHostPeer) {
    network_session::host_route_chat(session_, session_.local_peer, *command);
    return {};
  }
  // A line that does not reach the host is not reported: chat is best effort.
  (void)network_session::send_session_message(session_.endpoint, net::kHostPeer,
                                              net::SessionMessage{*command});
  return {};
}

std::vector<std::string> NetworkMatchRuntime::chat_history() const {
  std::vector<std::string> lines;
  lines.reserve(session_.chat.history.size());
  for (const net::ChatLine& line : session_.chat.history) lines.push_back(line.text);
  return lines;
}

// The numbers count from 1 in the order of other_machines, and chat_command takes the same
// numbers. Both build the list afresh, so a number holds only while that list stays the same.
std::vector<std::string> NetworkMatchRuntime::chat_machines() const {
  std::vector<std::string> lines;
  const std::vector<net::ChatMachine> others = net::other_machines(session_.chat);
  for (std::size_t i = 0; i < others.size(); ++i)
    lines.push_back(fmt::format("F{}: {}", i + 1, others[i].name));
  return lines;
}

std::expected<std::optional<std::string>, base::TextError> NetworkMatchRuntime::chat_command(
    std::uint8_t machine, bool toggle) {
  const std::vector<net::ChatMachine> others = net::other_machines(session_.chat);
  // Zero or a number past the list is no error but an empty answer. With two other machines, 1 and
  // 2 name one, while 0 and 3 give nothing.
  if (machine < 1 || machine > others.size()) return std::optional<std::string>{};
  const net::ChatMachine& named = others[machine - 1u];
  // Without the toggle the answer is the start of a private message; the space at its end lets the
  // typed text follow directly.
  if (!toggle) return std::optional<std::string>{fmt::format("/msg {} ", named.name)};
  std::vector<net::PeerId>& excluded = session_.chat.excluded;
  if (const auto found = std::ranges::find(excluded, named.id); found != excluded.end()) {
    excluded.erase(found);
  } else {
    excluded.push_back(named.id);
    // Sorting keeps the excluded peers in ascending order whatever order they were toggled in:
    // adding 3 to 2, 5 gives 2, 3, 5.
    std::ranges::sort(excluded, {}, [](net::PeerId peer) { return peer.value; });
  }
  return std::optional<std::string>{std::string(kChatToggledText)};
}

void NetworkMatchRuntime::queue_audio_cue(const engine::CueRequest& request) {
  running().queue_audio_cue(request);
}

std::optional<std::uint64_t> NetworkMatchRuntime::world_tick() const {
  return core().match->engine_tick();
}

bool NetworkMatchRuntime::direction_prompt_due() const {
  return local_turn() && running().direction_prompt_due();
}

std::shared_ptr<const runtime::RoundOutcome> NetworkMatchRuntime::winning_team() const {
  // The result counts once every machine saw the end of the match.
  const auto* concluded = std::get_if<Concluded>(&session_.stage);
  // All four must hold: the session concluded, it kept its core, it ended because the match was
  // over, and the end wait is done. Until then null is returned, even if the local match already
  // knows a winner.
  if (concluded == nullptr || !concluded->core || concluded->end_reason != kMatchOverReason ||
      session_.end_wait.stage != network_session::EndOfMatchWait::Stage::Done) {
    return nullptr;
  }
  return running().winning_team();
}

std::uint8_t NetworkMatchRuntime::team_controller(std::uint8_t kind, std::uint8_t team) const {
  if (kind != kTeamControllerKind) return runtime::kLocalTeamController;
  const std::vector<configuration::ConfigTeam>& teams = running().state().engine->configuration.teams;
  // A raw team number is not a position. The team's place in the configuration is also its index
  // among the controllers, so the two lists must keep the same order: with raw teams 3, 1, asking
  // for 1 reads controller 1, the second.
  const auto found = std::ranges::find(teams, team, &configuration::ConfigTeam::raw_team);
  if (found == teams.end()) return kOtherTeamController;
  const auto index = static_cast<std::size_t>(found - teams.begin());
  const std::vector<net::TeamController>& controllers = configuration().controllers;
  // A place without a controller and a team the computer plays both count as another's, so only a
  // player team can be reported as this machine's own.
  if (index >= controllers.size() || controllers[index].kind != net::TeamController::Kind::Player)
    return kOtherTeamController;
  return controllers[index].player == core().records.state.own ? kOwnTeamController : kOtherTeamController;
}

// This and the answers about statistics, health and inventory below come straight from the running
// match, without the end wait that winning_team insists on.
std::shared_ptr<const runtime::RoundReport> NetworkMatchRuntime::round_results() const {
  return running().round_results();
}

std::shared_ptr<const runtime::RoundStatistics> NetworkMatchRuntime::round_statistics() const {
  return running().round_statistics();
}

std::shared_ptr<const runtime::SurvivingHealth> NetworkMatchRuntime::surviving_health() const {
  return running().surviving_health();
}

std::shared_ptr<const runtime::InventoryCarryover> NetworkMatchRuntime::inventory_carryover() const {
  return running().inventory_carryover();
}

std::shared_ptr<const runtime::RosterHealth> NetworkMatchRuntime::roster_health() const {
  return running().roster_health();
}

std::uint8_t NetworkMatchRuntime::round_end_flag() const {
  return running().round_end_flag();
}

std::shared_ptr<const runtime::ClassicShortcutState> NetworkMatchRuntime::classic_shortcut_state() const {
  if (!local_turn()) return nullptr;
  return running().classic_shortcut_state();
}

// The turn is asked first, so a weapon made ready by another machine's player is not reported as
// this machine's.
std::optional<std::uint8_t> NetworkMatchRuntime::ready_weapon_slot() const {
  if (!local_turn()) return std::nullopt;
  return running().ready_weapon_slot();
}

std::expected<void, base::TextError> NetworkMatchRuntime::set_match_menu_open(bool open) {
  // Opening the menu on this machine's turn releases every held control; the menu itself opens
  // whatever the gate says.
  if (open && local_turn()) {
    replay::RecordedInput release;
    release.kind = kReleaseAllKind;
    (void)gate_network_action(release);
  }
  return {};
}

std::uint8_t NetworkMatchRuntime::match_outcome() const {
  return running().match_outcome();
}

}  // namespace zk::network_match
