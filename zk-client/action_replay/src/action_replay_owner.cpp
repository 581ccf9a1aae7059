// The action replay owner: the forwarded operations, the recording of the live match's actions, the
// replay requests, saving and loading, and the change between the live match and a replay. The
// per-frame pacing and presentation are in replay_pacing.cpp.
#include "zk/action_replay/action_replay_owner.h"

#include <fmt/core.h>
#include <algorithm>
#include <limits>
#include <utility>

#include "action_recording.h"
#include "replay_texts.h"
#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/replay/replay_verification.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/classic_shortcuts.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"

namespace zk::action_replay {
namespace {

[[nodiscard]] std::unexpected<base::TextError> refuse(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// Whether every command waiting for the next step only releases the held controls.
[[nodiscard]] bool owner_only_releases_pending(const runtime::MatchRuntimeState& state) {
  return std::all_of(state.pending.begin(), state.pending.end(), [](const runtime::AcceptedCommand& record) {
    return runtime::is_release_all(record.command);
  });
}

}  // namespace

std::string action_replay_caption(const std::optional<ActionSummary>& summary) {
  if (!summary) return std::string(kOpenedMessage);
  return fmt::format("Action replay \xC2\xB7 {} damage \xC2\xB7 {} kills \xC2\xB7 live match frozen",
                     summary->damage, summary->kills);
}

bool action_replay_available(const runtime::MatchRuntimeState& state, bool action_in_progress) {
  if (!owner_only_releases_pending(state)) return false;
  if (state.next_receipt == std::numeric_limits<std::uint64_t>::max()) return false;
  for (bool held : state.held) {
    if (held) return false;
  }
  // The engine keeps no per-member state table; the live shot counts as settled once the action it
  // belongs to has completed.
  return state.pointer_aim == 0 && !action_in_progress;
}

ActionReplayOwner::ActionReplayOwner(std::unique_ptr<runtime::LocalMatchRuntime> live,
                                     ActionReplayOptions options)
    : live_(std::move(live)), options_(std::move(options)) {
  ZK_CHECK(live_ != nullptr && live_state().services.clock != nullptr,
           "action replay owner without its live runtime and clock");
  live_latency_ = std::make_unique<LatencyStampedPresentation>(live_state().services.presentation);
  live_state().services.presentation = live_latency_.get();
  replay_refusal_ = options_.replay_refusal;
  if (!replay_refusal_ && options_.source == nullptr)
    replay_refusal_ = std::string(kNoInitialPreparationText);
  std::expected<replay::ReplayHeader, std::string> header =
      replay::project_configuration_fields(*live_state().engine);
  if (!header) {
    recording_failure_ = std::move(header).error();
  } else if (std::expected<std::unique_ptr<ActionRecording>, std::string> recording =
                 ActionRecording::create(*header, options_.snapshot_interval);
             !recording) {
    recording_failure_ = std::move(recording).error();
  } else {
    recording_ = std::move(*recording);
    live_state().services.recorder = recording_.get();
  }
  live_state().window.rules = options_.replay_rules;
  replay_clock_ = now();
}

ActionReplayOwner::~ActionReplayOwner() {
  // The replay goes before the live runtime; its worker, if any, is told to stop.
  session_.reset();
  if (live_ && live_state().services.recorder == recording_.get()) live_state().services.recorder = nullptr;
  if (live_ && live_state().services.presentation == live_latency_.get())
    live_state().services.presentation = live_latency_->drawing();
}

std::optional<std::string> ActionReplayOwner::recording_refusal() const {
  if (recording_failure_) return recording_failure_;
  if (recording_ && recording_->refusal()) return recording_->refusal();
  if (live_state().replay_check_failure) return live_state().replay_check_failure;
  // The window could not cut the last action into a clip.
  return live_state().window.clip_error;
}

bool ActionReplayOwner::live_round_end() const {
  return live_->round_end_flag() != 0;
}

runtime::Duration ActionReplayOwner::now() const {
  return live_state().services.clock->now().value_or(runtime::Duration{});
}

runtime::Duration ActionReplayOwner::take_replay_frame_time() {
  const runtime::Duration at = now();
  const runtime::Duration elapsed =
      at >= replay_clock_ ? runtime::subtract(at, replay_clock_) : runtime::Duration{};
  replay_clock_ = at;
  return elapsed;
}

bool ActionReplayOwner::retired_preparation_busy() const noexcept {
  return cancelled_handle_ && !cancelled_handle_->finished();
}

void ActionReplayOwner::drop_finished_retired() {
  if (cancelled_handle_ && cancelled_handle_->finished()) cancelled_handle_.reset();
}

void ActionReplayOwner::retire(std::optional<ReplayPreparationHandle> handle) {
  if (!handle) return;
  handle->cancel();
  // A handle already in the slot is dropped, which sets its cancel flag too.
  cancelled_handle_ = std::move(handle);
}

void ActionReplayOwner::credit_handoff(std::uint64_t ticks) noexcept {
  const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - handoff_.pending_ticks;
  handoff_.pending_ticks =
      ticks > room ? std::numeric_limits<std::uint64_t>::max() : handoff_.pending_ticks + ticks;
}

// ---- Recording ---------------------------------------------------------------------------------

bool ActionReplayOwner::action_in_progress() const {
  return live_state().window.state != runtime::ActionWindowState::kClosed;
}

void ActionReplayOwner::adopt_action_clip() {
  // A stopped recording misses the inputs after its refusal: no later action can be replayed from it.
  if (!recording_ || recording_->refusal()) return;
  runtime::ActionWindow& window = live_state().window;
  if (!window.clip) {
    // The window dropped its clip (the last action fell outside the bounded replay window): there is
    // no completed action to replay until the next one settles.
    if (adopted_clip_ != nullptr) {
      adopted_clip_.reset();
      completed_.reset();
      summary_.reset();
    }
  } else if (const runtime::ActionClip& clip = *window.clip;
             clip.replay != nullptr && clip.replay != adopted_clip_ && !clip.replay->snapshots.empty()) {
    adopted_clip_ = clip.replay;
    // The recording gives the inputs from the first tick and the snapshots on the way; the clip gives
    // the action's bounds and its end snapshot, taken when the action settled. Inputs admitted at the
    // end tick came after that snapshot and stay out.
    replay::Replay action = recording_->action_replay(clip.start_tick, clip.end_tick - 1);
    action.snapshots.push_back(clip.replay->snapshots.back());
    completed_ = CompletedAction{std::make_shared<const replay::Replay>(std::move(action)),
                                 nullptr,
                                 clip.start_tick,
                                 clip.end_tick,
                                 clip.replay,
                                 clip.anchor};
    recording_->prune_before(clip.start_tick);
    if (boundary_requested_ && clip.start_tick == boundary_request_start_) {
      // The requested action is due at its boundary, named by the damage and kills the window
      // counted when it settled. The request is served: it must not mark the next action as asked
      // for (a window that closed at the turn change keeps the flag otherwise).
      summary_ = ActionSummary{window.armed_value, window.armed_count};
      boundary_requested_ = false;
      window.replay_requested = false;
      boundary_deferred_ = true;
      boundary_action_ = completed_;
    } else {
      // A summary belongs to the action it was counted for, never to a later one.
      summary_.reset();
    }
  }
  if (boundary_requested_ &&
      (window.state == runtime::ActionWindowState::kClosed || window.start_tick != boundary_request_start_)) {
    // The requested action ended without a clip of its own (it outlasted the window, fell outside the
    // bounded replay window or settled before its effects began): the request goes with it rather
    // than waiting to open a later action in its place.
    boundary_requested_ = false;
    window.replay_requested = false;
  }
}

bool ActionReplayOwner::boundary_available() const {
  if (replay_refusal_ || !options_.boundary_replays || !action_in_progress()) return false;
  return runtime::engine_next_tick(*live_state().engine) <=
         live_state().window.start_tick + kBoundaryRequestWindow;
}

// ---- Opening, preparing and returning ------------------------------------------------------------

void ActionReplayOwner::snap_live_presentation() {
  runtime::MatchRuntimeState& live = live_state();
  live.presentation.interpolation = kHandoffOne;
  if (live.services.presentation != nullptr) live.services.presentation->snap_to_current();
}

void ActionReplayOwner::copy_handoff() {
  if (session_->prepared) session_->prepared->handoff = handoff_;
}

void ActionReplayOwner::catch_up_and_copy_handoff() {
  const runtime::Duration elapsed = take_replay_frame_time();
  if (!window_active_) return;
  catch_up_handoff(handoff_, live_round_end(), elapsed);
  if (!preparing_session()) copy_handoff();
}

std::expected<void, std::string> ActionReplayOwner::open_action_replay(bool from_boundary) {
  if (session_.has_value()) return std::unexpected(std::string(kAlreadyOpenText));
  if (live_state().pacing.stop_error)
    return std::unexpected(stopped_match_text(*live_state().pacing.stop_error));
  // At the boundary the live match must still stand where the action settled: nothing pending but
  // releases, and its last tick the one in which the next turn began.
  if (from_boundary && (!boundary_action_ || !owner_only_releases_pending(live_state()) ||
                        !live_state().window.last_turn_begun))
    return std::unexpected(std::string(kBoundaryGoneText));
  if (!action_replay_available(live_state(), action_in_progress()))
    return std::unexpected(std::string(kNotReplayableText));
  if (retired_preparation_busy()) return std::unexpected(std::string(kRetiredPreparationText));
  if (replay_refusal_) return std::unexpected(*replay_refusal_);
  const std::optional<CompletedAction>& action = from_boundary ? boundary_action_ : completed_;
  if (!action) return std::unexpected(std::string(kNoCompletedActionText));
  // The clone shares the recorded replay, its bytes, the clip and its anchor; only the two ticks are
  // copied.
  PreparedReplay prepared{action->replay,    action->bytes, action->first_tick,
                          action->last_tick, action->clip,  action->anchor};
  return start_replay_preparation(std::move(prepared), action_replay_caption(summary_));
}

std::expected<void, std::string> ActionReplayOwner::start_replay_preparation(PreparedReplay prepared,
                                                                             std::string_view message) {
  drop_finished_retired();
  if (replay_refusal_) return std::unexpected(*replay_refusal_);
  const std::uint64_t start = prepared.start_tick;
  const std::uint64_t end = prepared.end_tick;
  // The worker keeps its own copy of the live atlas, which the live presentation may change meanwhile.
  std::shared_ptr<const RetainedPresentationAtlas> atlas =
      options_.atlas_copy ? options_.atlas_copy() : nullptr;
  std::expected<ReplayPreparationHandle, std::string> handle =
      start_preparation_worker(options_.source, prepared, std::move(atlas));
  if (!handle) return std::unexpected(std::move(handle).error());
  // The session opens seeking its first shown tick, with every other playback flag clear.
  ActionReplaySession& session = session_.emplace();
  session.handle = std::move(*handle);
  session.clip = std::move(prepared);
  session.start_tick = start;
  session.end_tick = end;
  // The live curtain starts closing. A new replay starts from a handoff without an error, so that an
  // earlier failure cannot keep every later curtain from moving.
  handoff_.curtain_phase = CurtainPhase::kClosing;
  handoff_.swap_ready = false;
  handoff_.replay_visible = false;
  handoff_.handoff_retained = true;
  handoff_.handoff_error.reset();
  // A boundary replay still due is answered by this one.
  boundary_deferred_ = false;
  // The frozen live match shows where it stands: its step records are dropped, its clock owes it
  // nothing and its presentation is snapped.
  runtime::MatchRuntimeState& live = live_state();
  snap_live_presentation();
  live.cues.cue_events.clear();
  live.pacing.running = runtime::Duration{};
  snap_live_presentation();
  status_message_ = std::string(message);
  replay_clock_ = now();
  return {};
}

void ActionReplayOwner::open_due_boundary_replay() {
  if (session_.has_value() || !boundary_deferred_) return;
  boundary_deferred_ = false;
  if (std::expected<void, std::string> opened = open_action_replay(true); !opened) {
    status_message_ = fmt::format("Action replay could not start: {}", opened.error());
  }
}

std::expected<void, std::string> ActionReplayOwner::close_action_replay(std::string message) {
  if (!session_) {
    status_message_ = std::move(message);
    return {};
  }
  catch_up_and_copy_handoff();
  runtime::MatchRuntimeState& live = live_state();
  std::expected<void, base::TextError> released =
      runtime::admit_command_checked(live, runtime::RuntimeCommand::release_all(), std::nullopt);
  if (!released && !live.pacing.stop_error) {
    session_->seeking = false;
    session_->paused = true;
    status_message_ = fmt::format("Replay is stopped safely: {}", released.error().message());
    return std::unexpected(released.error().message());
  }
  live_->restart_presentation_clock(runtime::PresentationClockHandle{});
  snap_live_presentation();
  if (released) {
    live.pacing.input_active = window_active_;
    catch_up_handoff(handoff_, live_round_end(), runtime::Duration{});
  } else {
    // A stopped live match takes no input and its curtain is not caught up: it only shows its error.
    message = fmt::format("{} {}", message, stopped_match_text(*live.pacing.stop_error));
  }
  if (handoff_.curtain_phase != CurtainPhase::kOpening) handoff_.curtain_phase = CurtainPhase::kOpen;
  handoff_.swap_ready = false;
  handoff_.replay_visible = false;
  retire(std::exchange(session_->handle, std::nullopt));
  // The prepared replay runtime goes with the session.
  session_.reset();
  returned_to_live_ = true;
  status_message_ = std::move(message);
  return {};
}

// ---- The replay operations -----------------------------------------------------------------------

ActionReplayState ActionReplayOwner::replay_state() const {
  ActionReplayState state;
  const std::optional<std::string> recording = recording_refusal();
  if (replay_refusal_) {
    state.message = *replay_refusal_;
  } else if (recording) {
    state.message = *recording;
  } else {
    state.message = status_message_;
  }
  if (!retired_preparation_busy() && !replay_refusal_ && completed_) {
    state.can_replay_now = action_replay_available(live_state(), action_in_progress());
  }
  state.boundary_requested = boundary_requested_;
  if (!session_) {
    state.boundary_request_available = boundary_available();
  } else {
    state.replay_open = true;
    state.preparing = session_->seeking;
    state.paused = session_->paused;
    state.quarter_speed = session_->quarter_speed;
    state.fast_forwarding = session_->run_to_end || session_->hold_fast_forward;
    std::uint64_t current = 0;
    if (preparing_session()) {
      current = session_->handle ? session_->handle->progress() : 0;
    } else if (session_->prepared) {
      current = session_->prepared->tick();
    }
    state.progress = current > session_->start_tick ? current - session_->start_tick : 0;
    state.total = session_->end_tick > session_->start_tick ? session_->end_tick - session_->start_tick : 0;
  }
  state.returned_to_live = returned_to_live_;
  return state;
}

std::shared_ptr<const runtime::ActionReplayStatus> ActionReplayOwner::action_replay_state() const {
  return std::make_shared<const runtime::ActionReplayStatus>(replay_state());
}

std::expected<void, base::TextError> ActionReplayOwner::request_action_replay(
    const runtime::ActionReplayRequest& request, bool flag) {
  const auto as_text = [](std::expected<void, std::string> result) -> std::expected<void, base::TextError> {
    if (!result) return std::unexpected(base::TextError(std::move(result).error()));
    return {};
  };
  const auto code = static_cast<ActionReplayRequestCode>(request.code);
  switch (code) {
    case ActionReplayRequestCode::kOpenCurrentAction:
      return as_text(open_action_replay(false));
    case ActionReplayRequestCode::kRequestAtBoundary:
      if (session_.has_value()) return refuse(kAlreadyOpenText);
      if (!boundary_available()) return refuse(kNoEligibleActionText);
      boundary_requested_ = true;
      boundary_request_start_ = live_state().window.start_tick;
      // The window hands the requested action's clip on even when the rules alone would not.
      live_state().window.replay_requested = true;
      status_message_ = std::string(kBoundaryRequestedText);
      return {};
    case ActionReplayRequestCode::kReturnToLive:
      return as_text(close_action_replay(std::string(kReturnedText)));
    case ActionReplayRequestCode::kAcknowledgeReturn:
      returned_to_live_ = false;
      return {};
    case ActionReplayRequestCode::kSetPaused:
    case ActionReplayRequestCode::kSetQuarterSpeed:
    case ActionReplayRequestCode::kRunToEnd:
    case ActionReplayRequestCode::kHoldFastForward:
      break;
    default:
      return refuse(fmt::format("Action replay request {} is unknown.", request.code));
  }
  if (!session_) return refuse(kNotOpenText);
  switch (code) {
    case ActionReplayRequestCode::kSetPaused:
      catch_up_and_copy_handoff();
      session_->paused = flag;
      session_->pace_credit = runtime::Duration{};
      break;
    case ActionReplayRequestCode::kSetQuarterSpeed:
      catch_up_and_copy_handoff();
      session_->quarter_speed = flag;
      session_->pace_credit = runtime::Duration{};
      break;
    case ActionReplayRequestCode::kRunToEnd:
      session_->run_to_end = true;
      break;
    default:
      session_->hold_fast_forward = flag && window_active_;
      break;
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, base::TextError> ActionReplayOwner::save_action_replay() {
  const replay::Replay* chosen = nullptr;
  if (session_.has_value()) {
    chosen = session_->clip.replay.get();
  } else if (completed_) {
    chosen = completed_->replay.get();
  }
  if (chosen == nullptr) return refuse(kNothingToSaveText);
  std::expected<std::vector<std::uint8_t>, replay::ReplayError> written =
      replay::write_replay(*chosen, kSaveLimits);
  if (!written) return refuse(fmt::format("Could not encode action replay: {}", written.error().text()));
  return std::move(*written);
}

std::expected<void, base::TextError> ActionReplayOwner::load_action_replay(std::vector<std::uint8_t> bytes) {
  // The caller's bytes are always released; the replay keeps a shared copy of its file.
  const auto file = std::make_shared<const std::vector<std::uint8_t>>(std::exchange(bytes, {}));
  if (session_.has_value()) return refuse(kCloseFirstText);
  if (live_state().pacing.stop_error) return refuse(stopped_match_text(*live_state().pacing.stop_error));
  if (!action_replay_available(live_state(), action_in_progress())) return refuse(kNotLoadableText);
  if (retired_preparation_busy()) return refuse(kRetiredPreparationText);
  if (replay_refusal_) return refuse(*replay_refusal_);
  std::expected<replay::ReplayHeader, std::string> live_header =
      replay::project_configuration_fields(*live_state().engine);
  if (!live_header) return refuse(live_header.error());
  std::expected<replay::Replay, std::string> loaded = replay::load_replay_checked(*file, *live_header);
  if (!loaded) {
    // A replay of another match says which match it needs, since that is set up on the pages.
    if (const std::optional<std::string> needed =
            replay::replay_setup_needed(*file, *live_state().engine, *live_header))
      return refuse(fmt::format("{} {}", loaded.error(), *needed));
    return refuse(loaded.error());
  }
  // Everything below is checked before anything is built from the file.
  if (loaded->snapshots.empty()) return refuse(kNoFinalSnapshotText);
  const std::uint64_t end = loaded->snapshots.back().tick;
  if (end == 0) return refuse(kNoRecordedTicksText);
  // The range that verified playback accepts, refused here before a worker is started for it.
  if (end > replay::kReplayTickRange || (!loaded->commands.empty() && loaded->commands.back().tick > end))
    return refuse(replay::kReplayRangeMessage);
  const std::uint64_t first = loaded->snapshots.front().tick;
  const std::uint64_t start = first < end ? first : (end > kLoadedLeadTicks ? end - kLoadedLeadTicks : 0);
  PreparedReplay prepared{std::make_shared<const replay::Replay>(std::move(*loaded)), file, start, end};
  std::expected<void, std::string> started = start_replay_preparation(std::move(prepared), kLoadedMessage);
  if (!started) return refuse(started.error());
  return {};
}

std::shared_ptr<const runtime::ActionReplayStatus> ActionReplayOwner::cancel_action_replay() {
  session_.reset();
  return action_replay_state();
}

// ---- Forwarded and replay-aware operations --------------------------------------------------------

void ActionReplayOwner::restart_presentation_clock(runtime::PresentationClockHandle handle) {
  live_->restart_presentation_clock(handle);
}

void ActionReplayOwner::drain_cue_events(const runtime::CueEventSink& sink) {
  if (!session_) {
    live_->drain_cue_events(sink);
  } else if (ready_session() && session_->prepared) {
    session_->prepared->runtime().drain_cue_events(sink);
  }
}

void ActionReplayOwner::drain_environment_audio(const runtime::EnvironmentAudioSink& sink) {
  live_->drain_environment_audio(sink);
}

std::uint8_t ActionReplayOwner::audio_pause_state() const {
  if (!session_) return live_->audio_pause_state();
  if (session_->paused) return 1;
  return window_active_ ? 0 : 1;
}

void ActionReplayOwner::set_input_active(bool active) {
  if (!session_) {
    window_active_ = active;
    live_->set_input_active(active);
    return;
  }
  if (active == window_active_) return;
  if (window_active_) catch_up_and_copy_handoff();
  replay_clock_ = now();
  window_active_ = active;
  session_->pace_credit = runtime::Duration{};
  if (!active) session_->hold_fast_forward = false;
}

void ActionReplayOwner::install_music_track(const runtime::MusicTrack& track) {
  live_->install_music_track(track);
}

std::optional<runtime::MusicTimeline> ActionReplayOwner::music_timeline() const {
  std::optional<runtime::MusicTimeline> timeline = live_->music_timeline();
  // While the handoff ducks the music, its duck level is the level the music follows.
  if (timeline && (session_.has_value() || handoff_.duck_level != 0)) {
    timeline->fade = static_cast<std::uint32_t>(handoff_.duck_level);
  }
  return timeline;
}

runtime::MusicTrack ActionReplayOwner::take_music_track() {
  return live_->take_music_track();
}

bool ActionReplayOwner::take_music_restart() {
  return live_->take_music_restart();
}

std::optional<runtime::LocalControlView> ActionReplayOwner::local_control_view() const {
  if (session_.has_value() || boundary_deferred_) return std::nullopt;
  return live_->local_control_view();
}

std::expected<void, base::TextError> ActionReplayOwner::submit_control_input(
    const runtime::ControlInput& input) {
  if (session_.has_value()) return refuse(runtime::kReplayInputSuppressed);
  return live_->submit_control_input(input);
}

void ActionReplayOwner::frame_hook() {}

void ActionReplayOwner::draw_status_panels(ui::Ui& ui) {
  if (!session_) live_->draw_status_panels(ui);
}

void ActionReplayOwner::paint_pointer_sprite(ui::Painter& painter,
                                             const runtime::PointerSpriteRequest& request) {
  live_->paint_pointer_sprite(painter, request);
}

void ActionReplayOwner::suspend_for_graphics_loss() {
  if (session_.has_value()) static_cast<void>(close_action_replay(std::string(kGraphicsLostText)));
  live_->suspend_for_graphics_loss();
}

std::shared_ptr<const runtime::TurnHud> ActionReplayOwner::hud_snapshot() const {
  std::shared_ptr<const runtime::TurnHud> live = live_->hud_snapshot();
  if (!session_.has_value() || live == nullptr) return live;
  // The HUD keeps showing the live match under the replay, marked so that it can tell.
  auto marked = std::make_shared<runtime::TurnHud>(*live);
  marked->replay_view = true;
  return marked;
}

std::shared_ptr<const runtime::WeaponIcon> ActionReplayOwner::weapon_icon(std::size_t slot) const {
  return live_->weapon_icon(slot);
}

std::shared_ptr<const runtime::WeaponIcon> ActionReplayOwner::weapon_icon_variant(std::size_t slot,
                                                                                  bool primary) const {
  return live_->weapon_icon_variant(slot, primary);
}

void ActionReplayOwner::draw_palette_text(const runtime::PaletteTextRequest& request) {
  live_->draw_palette_text(request);
}

std::optional<std::string> ActionReplayOwner::weapon_name(std::size_t slot) const {
  return live_->weapon_name(slot);
}

std::optional<std::int32_t> ActionReplayOwner::weapon_ammo(std::size_t slot) const {
  return live_->weapon_ammo(slot);
}

std::optional<std::int32_t> ActionReplayOwner::weapon_delay(std::size_t slot) const {
  return live_->weapon_delay(slot);
}

std::expected<void, base::TextError> ActionReplayOwner::submit_gameplay_action(
    const runtime::GameplayAction& action) {
  if (session_.has_value()) return refuse(runtime::kReplayActionsSuppressed);
  return live_->submit_gameplay_action(action);
}

bool ActionReplayOwner::local_shortcuts_enabled() const {
  return !session_ && live_->local_shortcuts_enabled();
}

std::expected<void, base::TextError> ActionReplayOwner::camera_command(std::uint8_t code) {
  if (code == runtime::kInertCameraCommand) return {};
  if (!session_) return live_->camera_command(code);
  if (session_->seeking || !handoff_.replay_visible || !session_->prepared)
    return refuse(runtime::kReplaySceneNotReady);
  return session_->prepared->runtime().camera_command(code);
}

void ActionReplayOwner::set_view_option(std::uint8_t option) {
  view_option_ = option;
  live_->set_view_option(option);
}

void ActionReplayOwner::set_team_highlight(bool on) {
  live_->set_team_highlight(on);
}

std::uint32_t ActionReplayOwner::team_highlight_level() const {
  return live_->team_highlight_level();
}

void ActionReplayOwner::paint_team_marker(ui::Painter& painter, const runtime::TeamMarkerRequest& request) {
  live_->paint_team_marker(painter, request);
}

bool ActionReplayOwner::is_network_match() const {
  return false;
}

std::expected<void, base::TextError> ActionReplayOwner::send_chat(std::string_view) {
  return refuse(runtime::kOfflineChatText);
}

std::vector<std::string> ActionReplayOwner::chat_history() const {
  return {};
}

std::vector<std::string> ActionReplayOwner::chat_machines() const {
  return {};
}

std::expected<std::optional<std::string>, base::TextError> ActionReplayOwner::chat_command(std::uint8_t,
                                                                                           bool) {
  return std::optional<std::string>{};
}

void ActionReplayOwner::queue_audio_cue(const engine::CueRequest& request) {
  // A replay's scene owns the speakers; cues of the frozen live match are dropped.
  if (!session_) live_->queue_audio_cue(request);
}

std::optional<std::uint64_t> ActionReplayOwner::world_tick() const {
  return std::uint64_t{0};
}

void ActionReplayOwner::set_time_alarm(std::uint16_t seconds) {
  live_->set_time_alarm(seconds);
}

bool ActionReplayOwner::time_alarm_reached() const {
  return live_->time_alarm_reached();
}

bool ActionReplayOwner::direction_prompt_due() const {
  return !session_ && live_->direction_prompt_due();
}

std::shared_ptr<const runtime::RoundOutcome> ActionReplayOwner::winning_team() const {
  return live_->winning_team();
}

std::uint8_t ActionReplayOwner::team_controller(std::uint8_t kind, std::uint8_t team) const {
  return live_->team_controller(kind, team);
}

std::shared_ptr<const runtime::RoundReport> ActionReplayOwner::round_results() const {
  return live_->round_results();
}

std::shared_ptr<const runtime::RoundStatistics> ActionReplayOwner::round_statistics() const {
  return live_->round_statistics();
}

std::shared_ptr<const runtime::SurvivingHealth> ActionReplayOwner::surviving_health() const {
  return live_->surviving_health();
}

std::shared_ptr<const runtime::InventoryCarryover> ActionReplayOwner::inventory_carryover() const {
  return live_->inventory_carryover();
}

std::shared_ptr<const runtime::RosterHealth> ActionReplayOwner::roster_health() const {
  return live_->roster_health();
}

std::uint8_t ActionReplayOwner::round_end_flag() const {
  return live_->round_end_flag();
}

bool ActionReplayOwner::sudden_death_available() const {
  return !session_ && !live_state().pacing.stop_error && live_->sudden_death_available();
}

bool ActionReplayOwner::draw_available() const {
  return !session_ && !live_state().pacing.stop_error && live_->draw_available();
}

std::shared_ptr<const runtime::ClassicShortcutState> ActionReplayOwner::classic_shortcut_state() const {
  if (!session_) return live_->classic_shortcut_state();
  return std::make_shared<const runtime::ClassicShortcutState>(runtime::ClassicShortcutState{false});
}

std::optional<std::uint8_t> ActionReplayOwner::ready_weapon_slot() const {
  if (session_.has_value()) return std::nullopt;
  return live_->ready_weapon_slot();
}

std::expected<void, base::TextError> ActionReplayOwner::set_match_menu_open(bool open) {
  if (session_.has_value()) return refuse(runtime::kReplayMenuSuppressed);
  return live_->set_match_menu_open(open);
}

std::uint8_t ActionReplayOwner::match_outcome() const {
  if (live_state().pacing.stop_error) return runtime::kUndecidedOutcome;
  return live_->match_outcome();
}

}  // namespace zk::action_replay
