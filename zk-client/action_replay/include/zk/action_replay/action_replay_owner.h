// The action replay owner: the MatchRuntime the desktop holds while a local hotseat or mission match
// runs. It owns the live local runtime, records it (every admitted command and a state snapshot at a
// fixed interval), keeps the latest completed action, and beside the live match holds at most one
// replay: a second runtime of the same kind, prepared on a worker and then paced in real time,
// shown in place of the live match while the live match stays frozen. Most of the 59 operations
// forward to the live runtime; some switch to the replay while one is open; seven concern the replay
// itself (advance, present a frame, the replay state, requests, save, load, cancel).
//
// Everything here runs on the UI thread; the preparation worker is reached only through its receiver.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/action_replay/frame_latency.h"
#include "zk/action_replay/presentation_handoff.h"
#include "zk/action_replay/replay_preparation.h"
#include "zk/runtime/action_window.h"
#include "zk/runtime/duration.h"
#include "zk/runtime/frame_pacing.h"
#include "zk/runtime/match_runtime.h"

namespace zk::runtime {

// What a running match reports about its action replay each frame.
struct ActionReplayStatus {
  std::string message;
  std::uint64_t progress = 0;
  std::uint64_t total = 0;
  bool can_replay_now = false;
  bool boundary_request_available = false;
  bool boundary_requested = false;
  bool replay_open = false;
  bool preparing = false;
  bool paused = false;
  bool quarter_speed = false;
  bool fast_forwarding = false;
  bool returned_to_live = false;
  friend bool operator==(const ActionReplayStatus&, const ActionReplayStatus&) = default;
};

// A request of request_action_replay: its code (ActionReplayRequestCode).
struct ActionReplayRequest {
  std::uint8_t code = 0;
};

}  // namespace zk::runtime

namespace zk::action_replay {

class ActionRecording;
class MatchScenePresenter;

using ActionReplayState = runtime::ActionReplayStatus;

enum class ActionReplayRequestCode : std::uint8_t {
  kOpenCurrentAction = 0,
  kRequestAtBoundary = 1,
  kReturnToLive = 2,
  kSetPaused = 3,
  kSetQuarterSpeed = 4,
  kRunToEnd = 5,
  kHoldFastForward = 6,
  kAcknowledgeReturn = 7,
};

[[nodiscard]] constexpr runtime::ActionReplayRequest replay_request(ActionReplayRequestCode code) noexcept {
  return runtime::ActionReplayRequest{static_cast<std::uint8_t>(code)};
}

// The snapshot interval of the live recording, in ticks.
inline constexpr std::uint64_t kDefaultSnapshotInterval = 500;
// Request 1 is open while the live tick is at most this far past the current action's first tick.
inline constexpr std::uint64_t kBoundaryRequestWindow = 1'000;
// A loaded replay whose first snapshot is not before its last plays this many ticks before it.
inline constexpr std::uint64_t kLoadedLeadTicks = 3'000;

// Replay pacing: the tick lengths, the pace credit cap and the per-frame budget.
inline constexpr runtime::Duration kReplayTick = runtime::Duration::from_millis(20);
inline constexpr runtime::Duration kQuarterSpeedTick = runtime::Duration::from_millis(80);
inline constexpr runtime::Duration kPaceCreditCap{1, 280'000'000};
inline constexpr std::uint32_t kReplayFrameTickLimit = 64;
inline constexpr runtime::Duration kReplayFrameBudget{0, 2'999'999};
inline constexpr runtime::Duration kPreparingRepaint = runtime::Duration::from_millis(16);

// The limits a saved action replay is encoded under.
inline constexpr replay::ReplayLimits kSaveLimits{536'870'912, 262'144, 4'096, 2'097'152};

// The latest completed action of the live match, taken from the action clip that the runtime's
// action window cut when the action settled: the recording up to the action's end (every command
// from the first tick, the snapshots from the last one at or before the action's start, and the
// clip's own snapshot of the end) and its first and last tick, with the clip's own replay and its
// anchor, from which a replay of the action is prepared.
struct CompletedAction {
  std::shared_ptr<const replay::Replay> replay{};
  std::shared_ptr<const std::vector<std::uint8_t>> bytes{};
  std::uint64_t first_tick = 0;
  std::uint64_t last_tick = 0;
  std::shared_ptr<const replay::Replay> clip{};
  std::shared_ptr<const runtime::ReplayAnchor> anchor{};
};

// Draws one view of a match (the match presentation's present_match_frame) and the live match's stop
// error. A later layer implements it; without one nothing is drawn.
class MatchScenePresenter {
 public:
  MatchScenePresenter() = default;
  MatchScenePresenter(const MatchScenePresenter&) = delete;
  MatchScenePresenter& operator=(const MatchScenePresenter&) = delete;
  virtual ~MatchScenePresenter() = default;

  // `replay_view` is set when the runtime shown is the replay; the handoff gives the dim, curtain and
  // duck of the change of scene, and `latency` the spans of the runtime's latest step that the
  // presentation shows (frame_latency_text).
  [[nodiscard]] virtual std::expected<void, std::string> present_match_frame(
      ui::Ui& ui, const runtime::LocalMatchRuntime& match, const PresentationHandoff& handoff,
      bool replay_view, const FrameLatency& latency) = 0;
  virtual void show_stop_error(ui::Ui& ui, std::string_view error) = 0;
};

// The damage and kills of a completed action.
struct ActionSummary {
  std::uint32_t damage = 0;
  std::uint32_t kills = 0;
  friend bool operator==(const ActionSummary&, const ActionSummary&) = default;
};

// The status line of an opening replay: "Action replay · {damage} damage · {kills} kills · live
// match frozen" with a summary, "Action replay · live match frozen" without.
[[nodiscard]] std::string action_replay_caption(const std::optional<ActionSummary>& summary);

// The owner's record of an open action replay, from the start of its preparation until it closes.
struct ActionReplaySession {
  // The latency stamps of the replay runtime's steps, in front of its drawing side from its
  // installation on. Declared before the runtime, which refers to it, so that it goes after it.
  std::unique_ptr<LatencyStampedPresentation> replay_latency{};
  // Absent while the worker prepares; then the replay runtime that the playback steps and presents.
  std::unique_ptr<ReplayRuntime> prepared{};
  // The worker's handle, from its start until its message is taken or the session closes.
  std::optional<ReplayPreparationHandle> handle{};
  // The replay as it is played and saved, and its tick range: progress is shown as ticks past
  // `start_tick` out of `end_tick` − `start_tick`.
  PreparedReplay clip{};
  std::uint64_t start_tick = 0;
  std::uint64_t end_tick = 0;
  // Real time owed to the replay and not yet turned into replay ticks.
  runtime::Duration pace_credit{};
  // Set at open: the replay runs unseen up to its first shown tick.
  bool seeking = true;
  bool paused = false;
  bool quarter_speed = false;
  bool run_to_end = false;
  bool hold_fast_forward = false;
};

struct ActionReplayOptions {
  // The immutable initial replay preparation of the prepared match; without one, opening and loading
  // replays are refused with "This runtime has no immutable initial replay preparation.".
  std::shared_ptr<const ReplayRuntimeSource> source{};
  // Copies the live presentation's atlas cache without its texture handles, for the worker's source;
  // called on the UI thread as each preparation starts. Without it the worker carries no atlas.
  std::function<std::shared_ptr<const RetainedPresentationAtlas>()> atlas_copy{};
  // The prepared match's replay refusal, when it has one.
  std::optional<std::string> replay_refusal{};
  MatchScenePresenter* presenter = nullptr;
  std::uint64_t snapshot_interval = kDefaultSnapshotInterval;
  // Whether the selected replay rules allow replays at an action's settled boundary.
  bool boundary_replays = false;
  // The prepared match's replay rules (its action-replay thresholds and automatic replay switch),
  // which the live runtime's action window applies; `replay_rules_of` makes them from the setup.
  runtime::ReplayRules replay_rules{};
  runtime::DisplayRefresh refresh = runtime::DisplayRefresh::k60;
};

// The replay rules of a match setup: the action's damage threshold, its kill threshold and the
// automatic replay switch (which enables the rules; without it they are neither enabled nor off).
[[nodiscard]] constexpr runtime::ReplayRules replay_rules_of(std::uint16_t value_limit,
                                                             std::uint8_t count_limit,
                                                             bool automatic) noexcept {
  return runtime::ReplayRules{value_limit, count_limit, static_cast<std::uint8_t>(automatic ? 1 : 0)};
}

// Whether an action replay may start now: nothing is pending but releases, the receipts
// are not exhausted, no control is held, the pointer does not aim and no shot of the live match is
// still in flight.
[[nodiscard]] bool action_replay_available(const runtime::MatchRuntimeState& state, bool action_in_progress);

class ActionReplayOwner final : public runtime::MatchRuntime {
 public:
  // The live runtime must hold its clock; the owner installs its recording as the live recorder.
  ActionReplayOwner(std::unique_ptr<runtime::LocalMatchRuntime> live, ActionReplayOptions options);
  ~ActionReplayOwner() override;

  void restart_presentation_clock(runtime::PresentationClockHandle handle) override;
  void drain_cue_events(const runtime::CueEventSink& sink) override;
  void drain_environment_audio(const runtime::EnvironmentAudioSink& sink) override;
  [[nodiscard]] std::uint8_t audio_pause_state() const override;
  void set_input_active(bool active) override;
  void install_music_track(const runtime::MusicTrack& track) override;
  [[nodiscard]] std::optional<runtime::MusicTimeline> music_timeline() const override;
  [[nodiscard]] runtime::MusicTrack take_music_track() override;
  [[nodiscard]] bool take_music_restart() override;
  [[nodiscard]] std::optional<runtime::LocalControlView> local_control_view() const override;
  [[nodiscard]] std::expected<void, base::TextError> submit_control_input(
      const runtime::ControlInput& input) override;
  void frame_hook() override;
  void advance(runtime::RepaintDeadline& frame_deadline) override;
  void draw_status_panels(ui::Ui& ui) override;
  void paint_pointer_sprite(ui::Painter& painter, const runtime::PointerSpriteRequest& request) override;
  void present_frame(ui::Ui& ui) override;
  void suspend_for_graphics_loss() override;
  [[nodiscard]] std::shared_ptr<const runtime::TurnHud> hud_snapshot() const override;
  [[nodiscard]] std::shared_ptr<const runtime::WeaponIcon> weapon_icon(std::size_t slot) const override;
  [[nodiscard]] std::shared_ptr<const runtime::WeaponIcon> weapon_icon_variant(std::size_t slot,
                                                                               bool primary) const override;
  void draw_palette_text(const runtime::PaletteTextRequest& request) override;
  [[nodiscard]] std::optional<std::string> weapon_name(std::size_t slot) const override;
  [[nodiscard]] std::optional<std::int32_t> weapon_ammo(std::size_t slot) const override;
  [[nodiscard]] std::optional<std::int32_t> weapon_delay(std::size_t slot) const override;
  [[nodiscard]] std::expected<void, base::TextError> submit_gameplay_action(
      const runtime::GameplayAction& action) override;
  [[nodiscard]] bool local_shortcuts_enabled() const override;
  [[nodiscard]] std::expected<void, base::TextError> camera_command(std::uint8_t code) override;
  void set_view_option(std::uint8_t option) override;
  void set_team_highlight(bool on) override;
  [[nodiscard]] std::uint32_t team_highlight_level() const override;
  void paint_team_marker(ui::Painter& painter, const runtime::TeamMarkerRequest& request) override;
  [[nodiscard]] bool is_network_match() const override;
  [[nodiscard]] std::expected<void, base::TextError> send_chat(std::string_view text) override;
  [[nodiscard]] std::vector<std::string> chat_history() const override;
  [[nodiscard]] std::vector<std::string> chat_machines() const override;
  [[nodiscard]] std::expected<std::optional<std::string>, base::TextError> chat_command(std::uint8_t machine,
                                                                                        bool toggle) override;
  void queue_audio_cue(const engine::CueRequest& request) override;
  [[nodiscard]] std::optional<std::uint64_t> world_tick() const override;
  void set_time_alarm(std::uint16_t seconds) override;
  [[nodiscard]] bool time_alarm_reached() const override;
  [[nodiscard]] bool direction_prompt_due() const override;
  [[nodiscard]] std::shared_ptr<const runtime::RoundOutcome> winning_team() const override;
  [[nodiscard]] std::uint8_t team_controller(std::uint8_t kind, std::uint8_t team) const override;
  [[nodiscard]] std::shared_ptr<const runtime::RoundReport> round_results() const override;
  [[nodiscard]] std::shared_ptr<const runtime::RoundStatistics> round_statistics() const override;
  [[nodiscard]] std::shared_ptr<const runtime::SurvivingHealth> surviving_health() const override;
  [[nodiscard]] std::shared_ptr<const runtime::InventoryCarryover> inventory_carryover() const override;
  [[nodiscard]] std::shared_ptr<const runtime::RosterHealth> roster_health() const override;
  [[nodiscard]] std::uint8_t round_end_flag() const override;
  [[nodiscard]] bool sudden_death_available() const override;
  [[nodiscard]] bool draw_available() const override;
  [[nodiscard]] std::shared_ptr<const runtime::ClassicShortcutState> classic_shortcut_state() const override;
  [[nodiscard]] std::optional<std::uint8_t> ready_weapon_slot() const override;
  [[nodiscard]] std::expected<void, base::TextError> set_match_menu_open(bool open) override;
  [[nodiscard]] std::uint8_t match_outcome() const override;
  [[nodiscard]] std::shared_ptr<const runtime::ActionReplayStatus> action_replay_state() const override;
  [[nodiscard]] std::expected<void, base::TextError> request_action_replay(
      const runtime::ActionReplayRequest& request, bool flag) override;
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> save_action_replay() override;
  [[nodiscard]] std::expected<void, base::TextError> load_action_replay(
      std::vector<std::uint8_t> bytes) override;
  std::shared_ptr<const runtime::ActionReplayStatus> cancel_action_replay() override;

  // The owner's own view, for the desktop and the tests.
  [[nodiscard]] ActionReplayState replay_state() const;
  [[nodiscard]] runtime::LocalMatchRuntime& live() noexcept { return *live_; }
  [[nodiscard]] const runtime::LocalMatchRuntime& live() const noexcept { return *live_; }
  [[nodiscard]] const PresentationHandoff& live_handoff() const noexcept { return handoff_; }
  // The latency spans of the live match's latest presented frame.
  [[nodiscard]] const FrameLatency& live_frame_latency() const noexcept { return live_latency_->latency; }
  [[nodiscard]] const std::optional<CompletedAction>& latest_completed_action() const noexcept {
    return completed_;
  }
  // The recording's refusal: why the live match is not (or no longer) recorded.
  [[nodiscard]] std::optional<std::string> recording_refusal() const;
  // The live runtime's clock credits the handoff with the ticks it ran; they are applied
  // by the next catch-up.
  void credit_handoff(std::uint64_t ticks) noexcept;
  // The live presentation cannot keep the handoff (`error` is a constant text): at the next frame
  // the curtain lifts and an open replay returns to the live match with the error shown.
  void report_handoff_error(std::string_view error) noexcept {
    if (!handoff_.handoff_error) handoff_.handoff_error = error;
  }
  [[nodiscard]] bool replay_open() const noexcept { return session_.has_value(); }
  // Whether the open replay is still seeking its first shown tick.
  [[nodiscard]] bool preparing() const noexcept { return session_ && session_->seeking; }
  [[nodiscard]] const std::optional<ActionReplaySession>& session() const noexcept { return session_; }
  // The replay runtime once the worker has delivered it.
  [[nodiscard]] const ReplayRuntime* replay_runtime() const noexcept {
    return session_ ? session_->prepared.get() : nullptr;
  }
  [[nodiscard]] const std::string& status_message() const noexcept { return status_message_; }
  [[nodiscard]] runtime::Duration pace_credit() const noexcept {
    return session_ ? session_->pace_credit : runtime::Duration{};
  }
  // Whether a cancelled preparation's worker is still finishing.
  [[nodiscard]] bool retired_preparation_busy() const noexcept;
  // The damage and kills of the latest completed action, when they are known; the opening caption
  // names them.
  void set_completed_action_summary(std::optional<ActionSummary> summary) noexcept { summary_ = summary; }

 private:
  [[nodiscard]] bool preparing_session() const noexcept { return session_ && session_->prepared == nullptr; }
  [[nodiscard]] bool ready_session() const noexcept { return session_ && session_->prepared != nullptr; }
  [[nodiscard]] runtime::MatchRuntimeState& live_state() noexcept { return live_->state(); }
  [[nodiscard]] const runtime::MatchRuntimeState& live_state() const noexcept { return live_->state(); }
  [[nodiscard]] bool live_round_end() const;
  [[nodiscard]] runtime::Duration now() const;
  [[nodiscard]] runtime::Duration take_replay_frame_time();
  [[nodiscard]] bool boundary_available() const;

  // Recording: the live runtime's action window tracks the current action; the owner takes each
  // clip it cuts as the latest completed action.
  // Whether the live window watches an action that has not settled yet.
  [[nodiscard]] bool action_in_progress() const;
  void adopt_action_clip();

  // Opening, preparing and returning to the live match.
  // Animated values of the live presentation take their current values, at a rate factor of 1.0.
  void snap_live_presentation();
  void catch_up_and_copy_handoff();
  void copy_handoff();
  [[nodiscard]] std::expected<void, std::string> open_action_replay(bool from_boundary);
  [[nodiscard]] std::expected<void, std::string> start_replay_preparation(PreparedReplay prepared,
                                                                          std::string_view message);
  void open_due_boundary_replay();
  std::expected<void, std::string> close_action_replay(std::string message);
  void retire(std::optional<ReplayPreparationHandle> handle);
  void drop_finished_retired();

  // The per-frame pacing and presentation.
  void live_frame_advance(runtime::RepaintDeadline& deadline);
  void receive_preparation();
  void install_replay(std::unique_ptr<ReplayRuntime> prepared);
  void pace_ready_replay(runtime::Duration frame_time);
  void request_replay_repaint(runtime::RepaintDeadline& deadline) const;
  void present_live(ui::Ui& ui, bool frozen);

  std::unique_ptr<runtime::LocalMatchRuntime> live_;
  // In front of the live runtime's drawing side: the stamps its steps note for the latency spans.
  std::unique_ptr<LatencyStampedPresentation> live_latency_;
  ActionReplayOptions options_;
  std::unique_ptr<ActionRecording> recording_;
  std::optional<std::string> recording_failure_{};
  PresentationHandoff handoff_{};

  // The open replay; absent while the live match is shown.
  std::optional<ActionReplaySession> session_{};
  // The instant of the owner's last frame: the live handoff and an open replay take their elapsed
  // time from it.
  runtime::Duration replay_clock_{};
  // A preparation whose worker was told to cancel and may still run; no new one starts before it
  // has finished.
  std::optional<ReplayPreparationHandle> cancelled_handle_{};
  std::optional<ActionSummary> summary_{};
  std::string status_message_;
  std::optional<std::string> replay_refusal_{};
  bool window_active_ = true;
  bool returned_to_live_ = false;

  // The window's clip that the latest completed action was made from, the action itself and the
  // boundary request.
  std::shared_ptr<const replay::Replay> adopted_clip_{};
  std::optional<CompletedAction> completed_{};
  std::optional<CompletedAction> boundary_action_{};
  bool boundary_requested_ = false;
  // The window's start tick of the action the boundary request was made for.
  std::uint64_t boundary_request_start_ = 0;
  bool boundary_deferred_ = false;
  std::uint8_t view_option_ = 0;
};

}  // namespace zk::action_replay
