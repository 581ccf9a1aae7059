// The shared defaults of the match runtime interface and the live local runtime.
#include "zk/runtime/match_runtime.h"

#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/match_engine.h"
#include "zk/round_statistics_results/round_collectors.h"
#include "zk/runtime/classic_shortcuts.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/match_step.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"

namespace zk::runtime {
namespace {

// Codes returned by audio_pause_state. The base class answers 2, while the local runtime answers
// only 0 or 1, so a caller can tell a paused match from a runtime that has no match audio.
constexpr std::uint8_t kAudioRunning = 0;
constexpr std::uint8_t kAudioPaused = 1;
constexpr std::uint8_t kNoMatchAudio = 2;
// Codes returned by match_outcome once the result is no longer open. kUndecidedOutcome covers the
// time before that.
constexpr std::uint8_t kDecidedOutcome = 0;
constexpr std::uint8_t kThirdProfileOutcome = 2;
// The highlighted team is stored counting from zero, so 0 to 5 are valid and 6 already fails the
// check in team_highlight_level.
constexpr std::uint8_t kHighlightTeams = 6;
// Both ends are inclusive: ready_weapon_slot accepts movement modes 101, 102 and 103 and no
// others.
constexpr std::uint32_t kReadyModeFirst = 101;
constexpr std::uint32_t kReadyModeLast = 103;

// Returning the bare unexpected lets one helper serve methods with different value types, since it
// converts to any std::expected whose error is base::TextError.
[[nodiscard]] std::unexpected<base::TextError> runtime_refusal(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// The limit itself is a valid slot, so the comparison is inclusive. The weapon queries below call
// this before anything else, even where they have no data to give.
void check_weapon_slot(std::size_t slot) {
  ZK_CHECK(slot <= kWeaponSlotLimit, "weapon slot outside 0 to 48");
}

}  // namespace

// ---- Shared defaults ---------------------------------------------------------------------------

void MatchRuntime::restart_presentation_clock(PresentationClockHandle) {}
// The sink is not called at all here, so a runtime without cues needs no special handling by its
// caller.
void MatchRuntime::drain_cue_events(const CueEventSink&) {}
void MatchRuntime::drain_environment_audio(const EnvironmentAudioSink&) {}
std::uint8_t MatchRuntime::audio_pause_state() const {
  return kNoMatchAudio;
}
void MatchRuntime::set_input_active(bool) {}
void MatchRuntime::install_music_track(const MusicTrack&) {}
std::optional<MusicTimeline> MatchRuntime::music_timeline() const {
  return std::nullopt;
}
MusicTrack MatchRuntime::take_music_track() {
  return MusicTrack{};
}
bool MatchRuntime::take_music_restart() {
  return false;
}
std::optional<LocalControlView> MatchRuntime::local_control_view() const {
  return std::nullopt;
}
// The default accepts the input and drops it. Success therefore does not prove that anything was
// acted on; a runtime that cares must override this.
std::expected<void, base::TextError> MatchRuntime::submit_control_input(const ControlInput&) {
  return {};
}
void MatchRuntime::frame_hook() {}
void MatchRuntime::advance(RepaintDeadline&) {}
void MatchRuntime::draw_status_panels(ui::Ui&) {}
void MatchRuntime::paint_pointer_sprite(ui::Painter&, const PointerSpriteRequest&) {}
void MatchRuntime::present_frame(ui::Ui&) {}
void MatchRuntime::suspend_for_graphics_loss() {}
std::shared_ptr<const TurnHud> MatchRuntime::hud_snapshot() const {
  return nullptr;
}
std::shared_ptr<const WeaponIcon> MatchRuntime::weapon_icon(std::size_t) const {
  return nullptr;
}
std::shared_ptr<const WeaponIcon> MatchRuntime::weapon_icon_variant(std::size_t, bool) const {
  return nullptr;
}
void MatchRuntime::draw_palette_text(const PaletteTextRequest&) {}
std::optional<std::string> MatchRuntime::weapon_name(std::size_t) const {
  return std::nullopt;
}
std::optional<std::int32_t> MatchRuntime::weapon_ammo(std::size_t) const {
  return std::nullopt;
}
std::optional<std::int32_t> MatchRuntime::weapon_delay(std::size_t) const {
  return std::nullopt;
}
std::expected<void, base::TextError> MatchRuntime::submit_gameplay_action(const GameplayAction&) {
  return {};
}
bool MatchRuntime::local_shortcuts_enabled() const {
  return false;
}
std::expected<void, base::TextError> MatchRuntime::camera_command(std::uint8_t) {
  return {};
}
void MatchRuntime::set_view_option(std::uint8_t) {}
void MatchRuntime::set_team_highlight(bool) {}
std::uint32_t MatchRuntime::team_highlight_level() const {
  return 0;
}
void MatchRuntime::paint_team_marker(ui::Painter&, const TeamMarkerRequest&) {}
bool MatchRuntime::is_network_match() const {
  return false;
}
std::expected<void, base::TextError> MatchRuntime::send_chat(std::string_view) {
  return {};
}
std::vector<std::string> MatchRuntime::chat_history() const {
  return {};
}
std::vector<std::string> MatchRuntime::chat_machines() const {
  return {};
}
// Two layers of result: the outer success says the command did not fail, and the empty inner
// optional says there is no text to show.
std::expected<std::optional<std::string>, base::TextError> MatchRuntime::chat_command(std::uint8_t, bool) {
  return std::optional<std::string>{};
}
void MatchRuntime::queue_audio_cue(const engine::CueRequest&) {}
std::optional<std::uint64_t> MatchRuntime::world_tick() const {
  return std::nullopt;
}
void MatchRuntime::set_time_alarm(std::uint16_t) {}
bool MatchRuntime::time_alarm_reached() const {
  return false;
}
bool MatchRuntime::direction_prompt_due() const {
  return false;
}
std::shared_ptr<const RoundOutcome> MatchRuntime::winning_team() const {
  return nullptr;
}
// Every pair of arguments gets the same answer, so teams count as locally controlled unless a
// runtime overrides this.
std::uint8_t MatchRuntime::team_controller(std::uint8_t, std::uint8_t) const {
  return kLocalTeamController;
}
std::shared_ptr<const RoundReport> MatchRuntime::round_results() const {
  return nullptr;
}
std::shared_ptr<const RoundStatistics> MatchRuntime::round_statistics() const {
  return nullptr;
}
std::shared_ptr<const SurvivingHealth> MatchRuntime::surviving_health() const {
  return nullptr;
}
std::shared_ptr<const InventoryCarryover> MatchRuntime::inventory_carryover() const {
  return nullptr;
}
std::shared_ptr<const RosterHealth> MatchRuntime::roster_health() const {
  return nullptr;
}
std::uint8_t MatchRuntime::round_end_flag() const {
  return 0;
}
bool MatchRuntime::sudden_death_available() const {
  return false;
}
bool MatchRuntime::draw_available() const {
  return false;
}
std::shared_ptr<const ClassicShortcutState> MatchRuntime::classic_shortcut_state() const {
  return nullptr;
}
std::optional<std::uint8_t> MatchRuntime::ready_weapon_slot() const {
  return std::nullopt;
}
std::expected<void, base::TextError> MatchRuntime::set_match_menu_open(bool) {
  return {};
}
std::uint8_t MatchRuntime::match_outcome() const {
  return kUndecidedOutcome;
}
std::shared_ptr<const ActionReplayStatus> MatchRuntime::action_replay_state() const {
  return nullptr;
}
// Unlike the other command defaults, which succeed silently, the replay request, save and load
// refuse with a text, so the caller has something to report.
std::expected<void, base::TextError> MatchRuntime::request_action_replay(const ActionReplayRequest&, bool) {
  return runtime_refusal(kNoActionReplayText);
}
std::expected<std::vector<std::uint8_t>, base::TextError> MatchRuntime::save_action_replay() {
  return runtime_refusal(kNoReplaySavingText);
}
// The buffer is taken by value, so a caller that moves its bytes in gives them up even though the
// load is refused.
std::expected<void, base::TextError> MatchRuntime::load_action_replay(std::vector<std::uint8_t> bytes) {
  bytes.clear();
  return runtime_refusal(kNoReplayLoadingText);
}
std::shared_ptr<const ActionReplayStatus> MatchRuntime::cancel_action_replay() {
  return nullptr;
}

// ---- The local runtime -------------------------------------------------------------------------

LocalMatchRuntime::LocalMatchRuntime(MatchRuntimeState state, DisplayRefresh refresh)
    : state_(std::move(state)), refresh_(refresh) {
  // The check reads state_ and not the parameter, which has already been moved from. The engine is
  // dereferenced without further tests throughout the class, so it must be present from here on.
  // The clock and presentation services may be null and are tested where they are used.
  ZK_CHECK(state_.engine != nullptr && state_.services.tick != nullptr, "local runtime without its engine");
}

bool LocalMatchRuntime::runs() const {
  // The pacing host is built on a mutable state reference, so this const query has to cast the
  // const away. time_alarm_reached does the same.
  RuntimePacingHost host(const_cast<MatchRuntimeState&>(state_));
  return match_runs(state_.pacing, host);
}

void LocalMatchRuntime::restart_presentation_clock(PresentationClockHandle handle) {
  clock_handle_ = handle;
  // Without a clock service there is no instant to restart from, so the three pacing durations go
  // back to zero instead.
  if (state_.services.clock != nullptr) {
    restart_frame_clock(state_.pacing, *state_.services.clock);
  } else {
    state_.pacing.start_instant = Duration{};
    state_.pacing.reference = Duration{};
    state_.pacing.running = Duration{};
  }
}

void LocalMatchRuntime::drain_cue_events(const CueEventSink& sink) {
  // Each record is moved out and popped before the sink sees it. A sink that queues another cue
  // therefore cannot disturb the record in hand, and the loop delivers the new cue in the same
  // drain. Records come out in queue order.
  while (!state_.cues.cue_events.empty()) {
    CueRecord record = std::move(state_.cues.cue_events.front());
    state_.cues.cue_events.pop_front();
    sink(record);
  }
}

void LocalMatchRuntime::drain_environment_audio(const EnvironmentAudioSink& sink) {
  while (!state_.cues.environment.empty()) {
    EnvironmentAudioRecord record = std::move(state_.cues.environment.front());
    state_.cues.environment.pop_front();
    // The record is already off the queue at this point. The sink's first argument is always a
    // default-constructed value here.
    sink({}, record);
  }
}

// The order of the tests matters. A network match reports running whatever the pause flags say;
// otherwise a requested pause, inactive input or a stalled presentation each suffices for paused.
// For example, no requested pause and active input but a stalled presentation still gives 1.
// local_control_view applies the same rule, so change the two together.
std::uint8_t LocalMatchRuntime::audio_pause_state() const {
  if (engine_controller_profile(*state_.engine) == ControllerProfile::kNetworkController)
    return kAudioRunning;
  if (state_.pacing.requested_pause || !state_.pacing.input_active) return kAudioPaused;
  return state_.pacing.presentation_stalled ? kAudioPaused : kAudioRunning;
}

void LocalMatchRuntime::set_input_active(bool active) {
  // The clock catches up while input_active still holds its old value; the flag changes only
  // further down.
  catch_up_state_clock(state_);
  // Controls are released only on the change from active to inactive. A second call with false
  // admits no further release command.
  if (!active && state_.pacing.input_active) {
    // This method has no result to return, so a failed release is kept as the stop error. An error
    // already stored is left alone, which preserves the first cause.
    if (auto released = admit_command_checked(state_, RuntimeCommand::release_all(), std::nullopt);
        !released && !state_.pacing.stop_error) {
      state_.pacing.stop_error = std::move(released).error().message();
    }
  }
  state_.pacing.input_active = active;
  // The snap happens on every call, including one that leaves the flag unchanged.
  if (state_.services.presentation != nullptr) state_.services.presentation->snap_to_current();
}

void LocalMatchRuntime::install_music_track(const MusicTrack& track) {
  state_.music = track;
}

std::optional<MusicTimeline> LocalMatchRuntime::music_timeline() const {
  // Unlike the default, this always has a value: the engine's next tick paired with the current
  // fade level.
  return MusicTimeline{engine_next_tick(*state_.engine),
                       static_cast<std::uint32_t>(state_.presentation.music_fade)};
}

MusicTrack LocalMatchRuntime::take_music_track() {
  // Taking the track leaves an empty one behind, so a second take without a new install yields a
  // default MusicTrack.
  return std::exchange(state_.music, MusicTrack{});
}

bool LocalMatchRuntime::take_music_restart() {
  // Reading the flag also clears it, so one restart request is reported once.
  return std::exchange(state_.music_restart, false);
}

std::optional<LocalControlView> LocalMatchRuntime::local_control_view() const {
  std::uint8_t pause = state_.pacing.presentation_stalled ? 1 : 0;
  if (engine_controller_profile(*state_.engine) == ControllerProfile::kNetworkController) {
    // A network match overrides even a stalled presentation, which the starting value would have
    // reported as 1.
    pause = 0;
  } else if (state_.pacing.requested_pause || !state_.pacing.input_active) {
    pause = 1;
  }
  return LocalControlView{engine_next_tick(*state_.engine), state_.epoch, pause};
}

std::expected<void, base::TextError> LocalMatchRuntime::submit_control_input(const ControlInput& input) {
  return apply_classic_shortcut(state_, input);
}

void LocalMatchRuntime::advance(RepaintDeadline& frame_deadline) {
  // A clock is optional when restarting the presentation clock but required here, because frame
  // pacing reads it directly.
  ZK_CHECK(state_.services.clock != nullptr, "local runtime advanced without its clock");
  RuntimePacingHost host(state_);
  advance_frame(state_.pacing, host, *state_.services.clock, frame_deadline, refresh_);
}

void LocalMatchRuntime::present_frame(ui::Ui&) {
  catch_up_state_clock(state_);
}

void LocalMatchRuntime::suspend_for_graphics_loss() {
  // The catch-up runs before the stall is marked. From then on audio_pause_state and
  // local_control_view report paused, except in a network match.
  catch_up_state_clock(state_);
  state_.pacing.presentation_stalled = true;
}

std::shared_ptr<const TurnHud> LocalMatchRuntime::hud_snapshot() const {
  // Each call builds a fresh immutable snapshot, so a caller may hold on to one while the match
  // moves on.
  return std::make_shared<const TurnHud>(turn_hud_texts(state_));
}

std::shared_ptr<const WeaponIcon> LocalMatchRuntime::weapon_icon(std::size_t slot) const {
  // No icon is supplied, yet an out-of-range slot still fails the check instead of passing as a
  // missing icon.
  check_weapon_slot(slot);
  return nullptr;
}

std::shared_ptr<const WeaponIcon> LocalMatchRuntime::weapon_icon_variant(std::size_t slot, bool) const {
  check_weapon_slot(slot);
  return nullptr;
}

std::optional<std::string> LocalMatchRuntime::weapon_name(std::size_t slot) const {
  check_weapon_slot(slot);
  return std::nullopt;
}

// The slot is a weapon id, not a row number, so the configured list is searched for it. The
// matching row then indexes the inventory, which runs parallel to that list. With owner_team 3 and
// id 12 found in row 5, the result is ammo[5][2].
std::optional<std::int32_t> LocalMatchRuntime::weapon_ammo(std::size_t slot) const {
  check_weapon_slot(slot);
  const engine::MatchEngine& engine = *state_.engine;
  if (!active_slot(engine)) return std::nullopt;
  // owner_team counts from 1 while the inventory columns count from 0. The subtraction comes after
  // the active-slot test, so without an active slot the column is never formed.
  const std::size_t team = engine.turn.owner_team - 1u;
  const std::vector<weapons::ConfiguredWeapon>& list = engine.configuration.weapons;
  // The loop stops at the shorter of the two lists, so a weapon with no inventory row yields no
  // value. If an id appeared twice, the first row would win.
  for (std::size_t row = 0; row < list.size() && row < engine.inventory.ammo.size(); ++row) {
    if (list[row].id == slot) return engine.inventory.ammo[row][team];
  }
  return std::nullopt;
}

// The same lookup as weapon_ammo, but through the delay table. An empty result means no active
// slot or an unlisted weapon, which differs from a delay of zero.
std::optional<std::int32_t> LocalMatchRuntime::weapon_delay(std::size_t slot) const {
  check_weapon_slot(slot);
  const engine::MatchEngine& engine = *state_.engine;
  if (!active_slot(engine)) return std::nullopt;
  const std::size_t team = engine.turn.owner_team - 1u;
  const std::vector<weapons::ConfiguredWeapon>& list = engine.configuration.weapons;
  for (std::size_t row = 0; row < list.size() && row < engine.inventory.delay.size(); ++row) {
    if (list[row].id == slot) return engine.inventory.delay[row][team];
  }
  return std::nullopt;
}

std::expected<void, base::TextError> LocalMatchRuntime::submit_gameplay_action(const GameplayAction& action) {
  return route_gameplay_action(state_, action);
}

bool LocalMatchRuntime::local_shortcuts_enabled() const {
  return engine_controller_profile(*state_.engine) == ControllerProfile::kOrdinaryOffline;
}

void LocalMatchRuntime::set_team_highlight(bool on) {
  const std::optional<std::uint64_t> slot = active_slot(*state_.engine);
  if (on && slot) {
    // Slots are grouped eight to a team, so slot 19 gives team 2. Slots up to 47 keep the team
    // below the limit of six that team_highlight_level checks.
    state_.presentation.highlight_team = static_cast<std::uint8_t>(*slot / 8);
    state_.presentation.highlight_level = 65536;
  } else {
    // Switching off and switching on without an active slot both end here. Team and level are
    // cleared together, so no level outlives its team.
    state_.presentation.highlight_team.reset();
    state_.presentation.highlight_level = 0;
  }
}

std::uint32_t LocalMatchRuntime::team_highlight_level() const {
  if (!state_.presentation.highlight_team) return 0;
  ZK_CHECK(*state_.presentation.highlight_team < kHighlightTeams, "team highlight of a seventh team");
  return static_cast<std::uint32_t>(state_.presentation.highlight_level);
}

std::expected<void, base::TextError> LocalMatchRuntime::send_chat(std::string_view) {
  return runtime_refusal(kOfflineChatText);
}

void LocalMatchRuntime::queue_audio_cue(const engine::CueRequest& request) {
  // The namespace qualifier is needed: inside the class the plain name would find this member,
  // which hides the free function.
  runtime::queue_audio_cue(state_.cues, request);
}

void LocalMatchRuntime::set_time_alarm(std::uint16_t seconds) {
  state_.pacing.time_alarm = seconds;
}

bool LocalMatchRuntime::time_alarm_reached() const {
  RuntimePacingHost host(const_cast<MatchRuntimeState&>(state_));
  return time_alarm_passed(state_.pacing, host);
}

bool LocalMatchRuntime::direction_prompt_due() const {
  const engine::MatchEngine& engine = *state_.engine;
  // The rows and the pending list are kept in named locals, so they stay alive until the final
  // call has used them.
  const std::vector<controls::MenuWeaponRow> rows = controls::menu_weapon_rows(engine.configuration.weapons);
  controls::WeaponMenuSource source;
  source.turn.active = active_slot(engine).has_value();
  // The team is passed on as the engine holds it, counting from 1, without the subtraction that
  // weapon_ammo makes for its column index.
  source.turn.team = engine.turn.owner_team;
  source.turn.tumbet = engine.turn.owner_member;
  source.turn.phase = engine_turn_phase(engine);
  source.inventory = &engine.inventory;
  source.table = rows;
  controls::DirectionPromptInputs inputs;
  inputs.match_running = runs();
  inputs.weapon_selected = state_.weapon_selected;
  inputs.memory = state_.direction_prompt;
  const std::vector<controls::PendingSelectionCommand> pending = pending_selection_commands(state_);
  return controls::direction_prompt_due(source, pending, inputs);
}

std::uint8_t LocalMatchRuntime::round_end_flag() const {
  return engine_turn_phase(*state_.engine) == kTurnPhaseMatchComplete ? 1 : 0;
}

bool LocalMatchRuntime::draw_available() const {
  // A draw needs all three: no stop error, the ordinary offline profile and a result that is still
  // open.
  return !state_.pacing.stop_error &&
         engine_controller_profile(*state_.engine) == ControllerProfile::kOrdinaryOffline &&
         engine_result_open(*state_.engine);
}

bool LocalMatchRuntime::sudden_death_available() const {
  const engine::MatchEngine& engine = *state_.engine;
  // Everything that rules out a draw rules this out too. In addition, sudden death must be neither
  // pending nor already active, so it cannot be asked for twice.
  return draw_available() && engine.pending_sudden_death == 0 && engine.sudden_death.active == 0;
}

std::optional<std::uint8_t> LocalMatchRuntime::ready_weapon_slot() const {
  const engine::MatchEngine& engine = *state_.engine;
  const std::optional<std::uint64_t> slot = active_slot(engine);
  // The slot is tested before anything below dereferences it. Only a running, error-free turn of a
  // human player in phase 1 goes further.
  if (!runs() || !slot || computer_turn(engine) || state_.pacing.stop_error || engine_turn_phase(engine) != 1)
    return std::nullopt;
  // A weapon selection still waiting in the queue means the selection recorded in the engine is
  // about to be replaced, so no slot is reported until it has been handled.
  for (const AcceptedCommand& record : state_.pending) {
    if (record.command.is_gameplay(GameplayKind::kSelectWeapon)) return std::nullopt;
  }
  const engine::ActorControls& controls = engine.inventory.actor_controls[*slot];
  // selected_weapon is a row in the configured list. The bound check must come before the lookup
  // at the end, which uses that row as its index.
  if (controls.selection_present == 0 || controls.selected_weapon >= engine.configuration.weapons.size())
    return std::nullopt;
  // The mode is compared as unsigned, so a negative value would turn into a very large one and
  // fall outside the upper bound.
  const auto mode = static_cast<std::uint32_t>(engine.actors[*slot].movement.mode);
  if (!engine.actors[*slot].occupied() || mode < kReadyModeFirst || mode > kReadyModeLast)
    return std::nullopt;
  // The result is the weapon's id, not its row: a selection of row 4 whose entry has id 17 returns
  // 17. That is the same numbering weapon_ammo and weapon_delay search by.
  return engine.configuration.weapons[controls.selected_weapon].id;
}

std::expected<void, base::TextError> LocalMatchRuntime::set_match_menu_open(bool open) {
  if (open) {
    // The pause request is remembered before the menu adds its own pause. Saved any later, it
    // could hold the menu's pause instead of the player's.
    state_.menu_pause = state_.pacing.requested_pause;
    if (state_.pacing.stop_error) return {};
    // Held controls are released before the pause is admitted, and a failed release returns its
    // error without attempting the pause.
    ZK_TRY(admit_command_checked(state_, RuntimeCommand::release_all(), std::nullopt));
    if (engine_controller_profile(*state_.engine) != ControllerProfile::kNetworkController) {
      ZK_TRY(admit_command_checked(state_, RuntimeCommand::gameplay(GameplayKind::kPause, 1), std::nullopt));
    }
    return {};
  }
  // The memory is cleared even when the stop error ends the call early, so a close without a
  // matching open does nothing.
  const std::optional<bool> remembered = std::exchange(state_.menu_pause, std::nullopt);
  if (state_.pacing.stop_error || !remembered) return {};
  // Closing restores the earlier choice and does not simply resume. A match already paused when
  // the menu opened gets 1 and stays paused; one that was running gets 0.
  return admit_command_checked(state_, RuntimeCommand::gameplay(GameplayKind::kPause, *remembered ? 1 : 0),
                               std::nullopt);
}

std::uint8_t LocalMatchRuntime::match_outcome() const {
  // A stopped match counts as undecided even if the engine's result has closed, so the error test
  // takes precedence over the profile.
  if (state_.pacing.stop_error || engine_result_open(*state_.engine)) return kUndecidedOutcome;
  return engine_controller_profile(*state_.engine) == ControllerProfile::kThirdProfile ? kThirdProfileOutcome
                                                                                       : kDecidedOutcome;
}

std::shared_ptr<const ClassicShortcutState> LocalMatchRuntime::classic_shortcut_state() const {
  return std::make_shared<const ClassicShortcutState>(ClassicShortcutState{active_tumbet_ready(state_)});
}

std::shared_ptr<const RoundOutcome> LocalMatchRuntime::winning_team() const {
  // This never returns null, unlike the default and the collectors below, so a non-null pointer
  // alone does not say that a team has won.
  return std::make_shared<const RoundOutcome>(settled_outcome(state_));
}

std::shared_ptr<const RoundReport> LocalMatchRuntime::round_results() const {
  // The flag tells the collector whether the match was stopped by an error. No report becomes a
  // null pointer, the same answer the default gives.
  std::optional<app::RoundReport> report =
      round_statistics_results::collect_round_report(*state_.engine, state_.pacing.stop_error.has_value());
  if (!report) return nullptr;
  return std::make_shared<const RoundReport>(std::move(*report));
}

std::shared_ptr<const RoundStatistics> LocalMatchRuntime::round_statistics() const {
  std::optional<std::vector<app::TumbetStatisticsRow>> rows =
      round_statistics_results::collect_tumbet_statistics(*state_.engine,
                                                          state_.pacing.stop_error.has_value());
  // Null means the collector gave no statistics at all. An empty list of rows would still come
  // back as a non-null object.
  if (!rows) return nullptr;
  return std::make_shared<const RoundStatistics>(std::move(*rows));
}

std::shared_ptr<const SurvivingHealth> LocalMatchRuntime::surviving_health() const {
  // An absent collection becomes null; otherwise the entries are moved into a shared immutable
  // object that does not change with the match.
  std::optional<std::vector<HealthEntry>> entries = collect_actor_health(state_);
  if (!entries) return nullptr;
  return std::make_shared<const SurvivingHealth>(SurvivingHealth{std::move(*entries)});
}

std::shared_ptr<const InventoryCarryover> LocalMatchRuntime::inventory_carryover() const {
  // This follows the pattern of surviving_health, with the entries taken from the carryover
  // collector, and null again stands for nothing collected.
  std::optional<std::vector<CarryoverEntry>> entries = collect_carryover_inventory(state_);
  if (!entries) return nullptr;
  return std::make_shared<const InventoryCarryover>(InventoryCarryover{std::move(*entries)});
}

}  // namespace zk::runtime
