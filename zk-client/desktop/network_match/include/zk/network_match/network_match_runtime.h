// The network match runtime: a match played over a started network session, behind the same runtime
// interface as a local match. The desktop drives it as it drives a local match; the differences are
// that local input never reaches the match directly (it waits, through the action gate, for this
// machine's next entry, which every machine applies at the tick the host orders), that input is
// taken only on this machine's own turns, that there are no action replays, and that the runtime
// owns the network side: the status line, the chat, the session's events and the shared replay.
//
// Everything else answers as the local runtime does during a live match, on the running match that
// the session's lockstep core plays.
//
// The runtime belongs to the main thread. Three small records are shared with the multiplayer tick,
// each behind its own lock: the session's first end reason, the peers the tick wants caught up, and
// the shared replay built when the match is over.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/network_lobby/network_setup.h"
#include "zk/network_match/network_input.h"
#include "zk/network_replay/shared_replay_desktop.h"
#include "zk/network_session/network_session.h"
#include "zk/runtime/frame_pacing.h"
#include "zk/runtime/match_runtime.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::network_start {
struct NetworkMatchStart;
}
namespace zk::view_assembly {
class RunningLocalMatch;
}

namespace zk::network_match {

inline constexpr std::string_view kStartedSessionText = "constructed with a started session";
// The chat's confirmation of a local command answers a toggled exclusion too.
inline constexpr std::string_view kChatToggledText = net::kChatOkLine;
// The answers of `team_controller` for kind 1.
inline constexpr std::uint8_t kTeamControllerKind = 1;
inline constexpr std::uint8_t kOwnTeamController = 13;
inline constexpr std::uint8_t kOtherTeamController = 12;
inline constexpr std::uint8_t kMatchOverReason = 3;

// The schedule of the step: one tick every 20 ms, at most 12 in a frame, and a backlog beyond 240 ms
// after them dropped.
inline constexpr platform::Duration kTickPeriod = platform::Duration::from_millis(20);
inline constexpr std::size_t kMaxTicksPerFrame = 12;
inline constexpr platform::Duration kMaxBacklog = platform::Duration::from_millis(240);
// The host tells an awaited member to hurry with the largest Pacing byte.
inline constexpr std::uint8_t kHurryPacingByte = 255;
// The surrender input the host plays for a removed member on its turns.
inline constexpr std::uint8_t kSurrenderKind = 15;

inline constexpr std::string_view kCommandNotAcceptedText = "Command not accepted: {}";
inline constexpr std::string_view kPeerLostText =
    "Player {} lost their connection; the match waits for them.";
inline constexpr std::string_view kPeerDivergedText =
    "Player {}'s game diverged at tick {}; the match waits while it is rebuilt.";
inline constexpr std::string_view kRebuildStartedText = "Rebuilding the match from the host's history…";
inline constexpr std::string_view kPeerRejoinedText = "Player {} rejoined the match.";
inline constexpr std::string_view kOwnRejoinText = "Your game rejoined the match.";
inline constexpr std::string_view kPeerRemovedText =
    "Player {} left the match; their teams surrender on their turns.";
inline constexpr std::string_view kJoinRefusedText = "The host refused this connection: {}.";
inline constexpr std::string_view kHostLostText = "The connection to the host was lost.";
inline constexpr std::string_view kDisagreedText =
    "The game stopped because the players' games no longer agreed.";
inline constexpr std::string_view kSessionLimitText = "The game stopped because it reached a session limit.";
inline constexpr std::string_view kReconnectTimeText =
    "A player could not reconnect in time, so the host ended the game.";
inline constexpr std::string_view kHostLeftText = "The host left the game.";
// The host's notice for a member whose connection dropped, while the match waits for it: the
// player's name, the names of the teams it plays, and the minutes and seconds left before the
// match goes on without it.
inline constexpr std::string_view kWaitingForPlayerText =
    "Waiting for {} [{}]: the match goes on without them in {}:{:02}.";
// The accessibility keys of the notices' boxes over the match: the match's own sentences where no
// status panel shows them, and under them the waiting notices.
inline constexpr std::string_view kMatchStatusKey = "network-match-status";
inline constexpr std::string_view kWaitingNoticeKey = "network-match-waiting";
inline constexpr std::string_view kReplayKeptFailedText = "The shared replay could not be kept: {}";
inline constexpr std::string_view kRecordingDisabledText = "Replay recording is disabled.";
// A shared replay is assembled under the ceilings every replay keeps (512 MiB, 262,144 commands,
// 4,096 snapshots of at most 2 MiB).
inline constexpr replay::ReplayLimits kSharedReplayLimits = replay::kReplayCeilings;

// The status text of a session event; none leaves the status line as it is. `own` is this machine.
[[nodiscard]] std::optional<std::string> session_event_text(const network_session::SessionEvent& event,
                                                            net::PeerId own);
// The waiting notice for one lost member: its player name, the names of its teams, and the time
// left, shown in whole seconds rounded up.
[[nodiscard]] std::string waiting_notice_text(std::string_view player, const std::vector<std::string>& teams,
                                              platform::Duration left);
// The shared replay's file name: the session identity as 32 lower-case hexadecimal digits.
[[nodiscard]] std::string shared_replay_name(const net::SessionRef& session);

// This machine's entry for the apply tick carrying the inputs (at most 8, each checked as every peer
// will decode it), with the actor in turn when it carries any.
[[nodiscard]] std::expected<net::Entry, network_session::LockstepError> make_local_entry(
    const network_session::LockstepCore& core, std::uint64_t apply_tick,
    const std::vector<replay::RecordedInput>& inputs);
// The host's entry for a participant it plays for: a surrender on that participant's own turn,
// nothing otherwise.
[[nodiscard]] std::expected<net::Entry, network_session::LockstepError> make_host_driven_entry(
    const network_session::LockstepCore& core, net::PeerId participant);
// The shared replay of a finished match: the Setup, the recording of the running match assembled
// under the shared limits, and the digest of its state at its last tick; or the failure's text.
[[nodiscard]] std::expected<replay::SharedReplay, std::string> build_shared_replay(
    const network_lobby::NetworkSetup& setup, const view_assembly::RunningLocalMatch& match);

// The session's first end reason (255 while it runs).
struct EndReasonCell {
  mutable std::mutex mutex;
  std::uint8_t reason = network_session::kNoEndReason;
};
// The peers the multiplayer tick wants caught up; the step empties it.
struct CatchUpRequests {
  mutable std::mutex mutex;
  std::vector<net::PeerId> peers;
};
// The shared replay of the finished match, named by the session; the multiplayer tick saves it.
struct SharedReplaySlot {
  mutable std::mutex mutex;
  std::optional<network_replay::KeptSharedReplay> replay;
};
struct NetworkMatchCells {
  EndReasonCell end_reason;
  CatchUpRequests catch_up;
  SharedReplaySlot shared_replay;
};

// The end reason the cell holds.
[[nodiscard]] std::uint8_t end_reason(const NetworkMatchCells& cells);
// Keeps `reason` unless an earlier one is kept; whether it was kept.
bool keep_end_reason(NetworkMatchCells& cells, std::uint8_t reason);
void request_catch_up(NetworkMatchCells& cells, net::PeerId peer);
// The requests so far, oldest first, leaving none.
[[nodiscard]] std::vector<net::PeerId> take_catch_up_requests(NetworkMatchCells& cells);
// Replaces any replay kept before.
void store_shared_replay(NetworkMatchCells& cells, network_replay::KeptSharedReplay replay);
[[nodiscard]] std::optional<network_replay::KeptSharedReplay> take_shared_replay(NetworkMatchCells& cells);

// What the multiplayer tick gives the runtime besides the session.
struct NetworkMatchRuntimeServices {
  // The match's clock: the origin of the tick schedule.
  const platform::MonotonicClock* clock = nullptr;
  // The desktop's game-data store, for the cue audio of a match rebuilt when this machine rejoins.
  std::shared_ptr<const assets::AssetStore> asset_store;
  // The Setup the match was started from, for the shared replay.
  std::optional<network_lobby::NetworkSetup> match_setup;
  // The display's refresh rate: frames are asked for at least this often (and every 20 ms).
  runtime::DisplayRefresh refresh = runtime::DisplayRefresh::k60;
  // The runtime records the match it plays for the shared replay (with the Setup above), unless
  // whoever prepared the match attached a recording already.
  bool record_shared_replay = false;
  // The lobby names of the players, by peer, as they stood when the match started: the host names
  // a player it waits for by them.
  std::vector<std::pair<net::PeerId, std::string>> player_names;
};

class NetworkMatchRuntime final : public runtime::MatchRuntime {
 public:
  // The session must hold its lockstep core (starting, running, or concluded with the core kept)
  // playing a started network match; anything else is a broken invariant.
  NetworkMatchRuntime(network_session::NetworkSession session, NetworkMatchRuntimeServices services);
  // Leaves the game first while the match runs.
  ~NetworkMatchRuntime() override;

  // The action gate: the single way local input enters the match.
  [[nodiscard]] std::expected<void, base::TextError> gate_network_action(const replay::RecordedInput& input);
  // Whether the turn in progress is this machine's.
  [[nodiscard]] bool local_turn() const;
  // One flag per configured team: whose team-private sounds this machine hears.
  [[nodiscard]] std::vector<bool> team_mask() const;

  [[nodiscard]] const std::vector<replay::RecordedInput>& pending_actions() const noexcept {
    return pending_;
  }
  // The match's own sentence: the last session event, refused command or kept replay's failure.
  [[nodiscard]] const std::string& status_line() const noexcept { return status_line_; }
  // The sentence of the last frame of the match view that could not be drawn, empty once one is; a
  // frame's failure is kept apart so that it never hides the session's news.
  [[nodiscard]] const std::string& frame_failure() const noexcept { return frame_failure_; }
  // The lines of the first notices' box over the match: the status line and the frame's failure,
  // none when the status panels drew them since the last frame of the view.
  [[nodiscard]] std::vector<std::string> match_notices() const;
  // On the host, one notice per member whose connection dropped and whom the match still waits
  // for, in the order they dropped; none on a member.
  [[nodiscard]] std::vector<std::string> waiting_notices() const;
  [[nodiscard]] const std::shared_ptr<NetworkMatchCells>& cells() const noexcept { return cells_; }
  [[nodiscard]] network_session::NetworkSession& session() noexcept { return session_; }
  [[nodiscard]] const network_session::NetworkSession& session() const noexcept { return session_; }
  // The scheduled time of the last tick taken, since the runtime was built.
  [[nodiscard]] platform::Duration next_tick_at() const noexcept { return next_tick_at_; }
  [[nodiscard]] std::optional<runtime::PresentationClockHandle> presentation_clock() const noexcept {
    return presentation_clock_;
  }

  void restart_presentation_clock(runtime::PresentationClockHandle handle) override;
  void drain_cue_events(const runtime::CueEventSink& sink) override;
  void drain_environment_audio(const runtime::EnvironmentAudioSink& sink) override;
  [[nodiscard]] std::uint8_t audio_pause_state() const override;
  void set_input_active(bool active) override;
  void install_music_track(const runtime::MusicTrack& track) override;
  [[nodiscard]] runtime::MusicTrack take_music_track() override;
  [[nodiscard]] bool take_music_restart() override;
  [[nodiscard]] std::optional<runtime::LocalControlView> local_control_view() const override;
  [[nodiscard]] std::expected<void, base::TextError> submit_control_input(
      const runtime::ControlInput& input) override;
  // The step: catch-ups, the session's messages, the ticks the clock says are due with this
  // machine's entries (and on the host the ordering of ticks), then the session's events.
  void advance(runtime::RepaintDeadline& frame_deadline) override;
  void draw_status_panels(ui::Ui& ui) override;
  // The match view's frame; what the player chose in it goes through the gate, and the end of the
  // match fades the frame out.
  void present_frame(ui::Ui& ui) override;
  void paint_pointer_sprite(ui::Painter& painter, const runtime::PointerSpriteRequest& request) override;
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
  [[nodiscard]] bool direction_prompt_due() const override;
  [[nodiscard]] std::shared_ptr<const runtime::RoundOutcome> winning_team() const override;
  [[nodiscard]] std::uint8_t team_controller(std::uint8_t kind, std::uint8_t team) const override;
  [[nodiscard]] std::shared_ptr<const runtime::RoundReport> round_results() const override;
  [[nodiscard]] std::shared_ptr<const runtime::RoundStatistics> round_statistics() const override;
  [[nodiscard]] std::shared_ptr<const runtime::SurvivingHealth> surviving_health() const override;
  [[nodiscard]] std::shared_ptr<const runtime::InventoryCarryover> inventory_carryover() const override;
  [[nodiscard]] std::shared_ptr<const runtime::RosterHealth> roster_health() const override;
  [[nodiscard]] std::uint8_t round_end_flag() const override;
  [[nodiscard]] std::shared_ptr<const runtime::ClassicShortcutState> classic_shortcut_state() const override;
  [[nodiscard]] std::optional<std::uint8_t> ready_weapon_slot() const override;
  [[nodiscard]] std::expected<void, base::TextError> set_match_menu_open(bool open) override;
  [[nodiscard]] std::uint8_t match_outcome() const override;

 private:
  [[nodiscard]] network_session::LockstepCore& core();
  [[nodiscard]] const network_session::LockstepCore& core() const;
  [[nodiscard]] view_assembly::RunningLocalMatch& running();
  [[nodiscard]] const view_assembly::RunningLocalMatch& running() const;
  [[nodiscard]] network_start::NetworkMatchStart& started();
  // A rebuilt core plays a fresh match: its cue audio, its frame kind and its presentation clock are
  // set up again as for the first one.
  void bind_rebuilt_match();
  [[nodiscard]] const net::SessionConfig& configuration() const;
  [[nodiscard]] bool session_running() const noexcept;
  [[nodiscard]] platform::Duration clock_now() const;
  void run_tick();
  // The entries of one tick: `inputs_usable` when the pending inputs may go into them.
  [[nodiscard]] std::expected<void, network_session::LockstepError> make_entries(
      bool inputs_usable, std::optional<std::uint64_t> round_trip_millis);
  void take_events();
  void keep_shared_replay();
  void attach_recording();
  void paint_end_fade(ui::Ui& ui) const;
  void paint_match_notices(ui::Ui& ui);

  // The recording of the match, declared before the session so that it outlives the match that
  // records into it.
  std::unique_ptr<runtime::ReplayRecorder> recording_;
  network_session::NetworkSession session_;
  NetworkMatchRuntimeServices services_;
  std::optional<runtime::PresentationClockHandle> presentation_clock_;
  std::vector<replay::RecordedInput> pending_;  // at most 8
  std::string status_line_;
  std::string frame_failure_;
  // Set when the status panels drew the status line, cleared by the next frame of the match view:
  // the full-window match has no panels, and its notices' box shows the status line instead.
  bool panels_showed_status_ = false;
  platform::Duration match_start_{};
  platform::Duration next_tick_at_{};  // since `match_start_`
  platform::Duration last_present_{};
  std::shared_ptr<NetworkMatchCells> cells_ = std::make_shared<NetworkMatchCells>();
};

}  // namespace zk::network_match
