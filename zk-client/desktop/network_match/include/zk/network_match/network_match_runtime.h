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
#include <vector>

#include "zk/network_lobby/network_setup.h"
#include "zk/network_match/network_input.h"
#include "zk/network_replay/shared_replay_desktop.h"
#include "zk/network_session/network_session.h"
#include "zk/runtime/match_runtime.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::view_assembly {
class RunningLocalMatch;
}

namespace zk::network_match {

inline constexpr std::string_view kStartedSessionText = "constructed with a started session";
inline constexpr std::string_view kChatToggledText = "*** OK ***";
// The answers of `team_controller` for kind 1.
inline constexpr std::uint8_t kTeamControllerKind = 1;
inline constexpr std::uint8_t kOwnTeamController = 13;
inline constexpr std::uint8_t kOtherTeamController = 12;
inline constexpr std::uint8_t kMatchOverReason = 3;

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

// Reaches the running match that a lockstep core plays (its core holds it behind the lockstep
// interface alone); none when the core's match is not a started network match.
using RunningMatchOf = std::function<view_assembly::RunningLocalMatch*(network_session::LockstepMatch&)>;

// What the multiplayer tick gives the runtime besides the session.
struct NetworkMatchRuntimeServices {
  RunningMatchOf running_match_of;
  // The match's clock: the origin of the tick schedule.
  const platform::MonotonicClock* clock = nullptr;
  // The desktop's game-data store, for the cue audio of a rebuilt match.
  std::shared_ptr<const assets::AssetStore> asset_store;
  // The Setup the match was started from, for the shared replay.
  std::optional<network_lobby::NetworkSetup> match_setup;
};

class NetworkMatchRuntime final : public runtime::MatchRuntime {
 public:
  // The session must hold its lockstep core (starting, running, or concluded with the core kept);
  // anything else is a broken invariant.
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
  [[nodiscard]] const std::string& status_line() const noexcept { return status_line_; }
  [[nodiscard]] const std::shared_ptr<NetworkMatchCells>& cells() const noexcept { return cells_; }
  [[nodiscard]] network_session::NetworkSession& session() noexcept { return session_; }
  [[nodiscard]] const network_session::NetworkSession& session() const noexcept { return session_; }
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
  void draw_status_panels(ui::Ui& ui) override;
  void paint_pointer_sprite(ui::Painter& painter, const runtime::PointerSpriteRequest& request) override;
  void resume_after_stall() override;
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
  [[nodiscard]] const net::SessionConfig& configuration() const;
  [[nodiscard]] bool session_running() const noexcept;

  network_session::NetworkSession session_;
  NetworkMatchRuntimeServices services_;
  std::optional<runtime::PresentationClockHandle> presentation_clock_;
  std::vector<replay::RecordedInput> pending_;  // at most 8
  std::string status_line_;
  std::shared_ptr<NetworkMatchCells> cells_ = std::make_shared<NetworkMatchCells>();
};

}  // namespace zk::network_match
