// The match runtime interface: the 59 operations through which the desktop drives a running match,
// in their fixed order, with the shared defaults that an implementation without anything of its own
// keeps (false, none, an empty list, success, nothing, and four refusal texts). The local runtime
// and the network runtime embed a MatchRuntimeState and forward most operations to the shared
// routines over it.
//
// LocalMatchRuntime is the live local (hotseat and mission) runtime over its MatchRuntimeState;
// the action replay owner builds its recording and playback on it. Records that belong to the HUD,
// the results and the action replays cross the interface as shared, read-only values; the local
// runtime answers the turn HUD (turn_hud.h) and the round's records it can build, and the defaults
// for the rest.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/runtime/cue_queues.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/runtime_command.h"

namespace zk::ui {
class Ui;
struct Painter;
}  // namespace zk::ui

namespace zk::app {
struct RoundReport;
struct TumbetStatisticsRow;
}  // namespace zk::app

namespace zk::runtime {

class RepaintDeadline;

// Records of the layers above the runtime (the HUD, the results, the action replays).
struct TurnHud;
struct WeaponIcon;
struct RoundOutcome;
// The round's report and its tumbet statistics rows, as the round series keeps them.
using RoundReport = app::RoundReport;
using RoundStatistics = std::vector<app::TumbetStatisticsRow>;
struct SurvivingHealth;
struct InventoryCarryover;
struct RosterHealth;
struct ClassicShortcutState;
struct ActionReplayStatus;
struct ActionReplayRequest;
struct PaletteTextRequest;
struct TeamMarkerRequest;

inline constexpr std::string_view kReplayInputSuppressed =
    "Gameplay input is suppressed during action replay.";
inline constexpr std::string_view kReplayActionsSuppressed =
    "Gameplay actions are suppressed during action replay.";
inline constexpr std::string_view kReplayMenuSuppressed =
    "Match menu actions are suppressed during action replay.";
inline constexpr std::string_view kReplaySceneNotReady = "The replay scene is still being prepared.";
inline constexpr std::string_view kOfflineChatText = "Chat sending is unavailable in this offline match.";
inline constexpr std::string_view kNoActionReplayText = "This runtime does not provide action replay.";
inline constexpr std::string_view kNoReplaySavingText =
    "This runtime does not support saving action replays.";
inline constexpr std::string_view kNoReplayLoadingText =
    "This runtime does not support loading action replays.";
inline constexpr std::string_view kStaleInputText = "Match input has a stale tick, owner or order.";

// The camera command that does nothing in every state.
inline constexpr std::uint8_t kInertCameraCommand = 25;
inline constexpr std::size_t kWeaponSlotLimit = 48;
inline constexpr std::uint8_t kLocalTeamController = 11;
inline constexpr std::uint8_t kUndecidedOutcome = 255;

// The handle restart_presentation_clock receives (kept by the network runtime).
struct PresentationClockHandle {
  std::uint64_t value = 0;
};

// The control input of submit_control_input: the tick and epoch read from local_control_view, the
// input ordinal, a kind byte and a code byte.
struct ControlInput {
  std::uint64_t tick = 0;
  std::uint64_t epoch = 0;
  std::uint64_t ordinal = 0;
  std::uint8_t kind = 0;
  std::uint8_t code = 0;
};

// A gameplay action: its kind (0 to 16), a one-byte and a signed 32-bit argument, and the target
// choice of kind 1.
struct GameplayAction {
  GameplayKind kind = GameplayKind::kSelectWeapon;
  std::uint8_t byte = 0;
  std::int32_t value = 0;
  TargetChoice target{};
};

struct LocalControlView {
  std::uint64_t tick = 0;
  std::uint64_t epoch = 0;
  std::uint8_t pause = 0;
  friend bool operator==(const LocalControlView&, const LocalControlView&) = default;
};

struct MusicTimeline {
  std::uint64_t tick = 0;
  std::uint32_t fade = 0;  // 16.16
  friend bool operator==(const MusicTimeline&, const MusicTimeline&) = default;
};

struct PointerSpriteRequest {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t scale = 65536;
  std::uint32_t flags = 0;
};

using CueEventSink = std::function<void(const CueRecord&)>;
// The environment audio sink receives one flag per roster entry (none in a local match).
using EnvironmentAudioSink = std::function<void(std::span<const bool>, const EnvironmentAudioRecord&)>;

class MatchRuntime {
 public:
  MatchRuntime() = default;
  MatchRuntime(const MatchRuntime&) = delete;
  MatchRuntime& operator=(const MatchRuntime&) = delete;
  virtual ~MatchRuntime() = default;

  virtual void restart_presentation_clock(PresentationClockHandle handle);
  virtual void drain_cue_events(const CueEventSink& sink);
  virtual void drain_environment_audio(const EnvironmentAudioSink& sink);
  [[nodiscard]] virtual std::uint8_t audio_pause_state() const;
  virtual void set_input_active(bool active);
  virtual void install_music_track(const MusicTrack& track);
  [[nodiscard]] virtual std::optional<MusicTimeline> music_timeline() const;
  [[nodiscard]] virtual MusicTrack take_music_track();
  [[nodiscard]] virtual bool take_music_restart();
  [[nodiscard]] virtual std::optional<LocalControlView> local_control_view() const;
  [[nodiscard]] virtual std::expected<void, base::TextError> submit_control_input(const ControlInput& input);
  virtual void frame_hook();
  virtual void advance(RepaintDeadline& frame_deadline);
  virtual void draw_status_panels(ui::Ui& ui);
  virtual void paint_pointer_sprite(ui::Painter& painter, const PointerSpriteRequest& request);
  virtual void present_frame(ui::Ui& ui);
  // Graphics became unavailable (the device was lost or recreated, or presenting a frame failed): the
  // clock is credited with the time since the last frame and the match holds.
  virtual void suspend_for_graphics_loss();
  [[nodiscard]] virtual std::shared_ptr<const TurnHud> hud_snapshot() const;
  [[nodiscard]] virtual std::shared_ptr<const WeaponIcon> weapon_icon(std::size_t slot) const;
  [[nodiscard]] virtual std::shared_ptr<const WeaponIcon> weapon_icon_variant(std::size_t slot,
                                                                              bool primary) const;
  virtual void draw_palette_text(const PaletteTextRequest& request);
  [[nodiscard]] virtual std::optional<std::string> weapon_name(std::size_t slot) const;
  [[nodiscard]] virtual std::optional<std::int32_t> weapon_ammo(std::size_t slot) const;
  // The turns of delay left before the team in turn may use the weapon of `slot` (0 to 48); none
  // outside a turn. The weapon panel shows it beside the ammunition.
  [[nodiscard]] virtual std::optional<std::int32_t> weapon_delay(std::size_t slot) const;
  [[nodiscard]] virtual std::expected<void, base::TextError> submit_gameplay_action(
      const GameplayAction& action);
  [[nodiscard]] virtual bool local_shortcuts_enabled() const;
  [[nodiscard]] virtual std::expected<void, base::TextError> camera_command(std::uint8_t code);
  virtual void set_view_option(std::uint8_t option);
  virtual void set_team_highlight(bool on);
  [[nodiscard]] virtual std::uint32_t team_highlight_level() const;
  virtual void paint_team_marker(ui::Painter& painter, const TeamMarkerRequest& request);
  [[nodiscard]] virtual bool is_network_match() const;
  [[nodiscard]] virtual std::expected<void, base::TextError> send_chat(std::string_view text);
  [[nodiscard]] virtual std::vector<std::string> chat_history() const;
  [[nodiscard]] virtual std::vector<std::string> chat_machines() const;
  // Function key `machine` (1 to 12) of the chat names the other machine of that number: without
  // `toggle` the answer is a line for the chat draft, with it (Ctrl held) the machine's place in the
  // chat's exclusion set is flipped. The local runtime answers nothing.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, base::TextError> chat_command(
      std::uint8_t machine, bool toggle);
  virtual void queue_audio_cue(const engine::CueRequest& request);
  [[nodiscard]] virtual std::optional<std::uint64_t> world_tick() const;
  virtual void set_time_alarm(std::uint16_t seconds);
  [[nodiscard]] virtual bool time_alarm_reached() const;
  [[nodiscard]] virtual bool direction_prompt_due() const;
  [[nodiscard]] virtual std::shared_ptr<const RoundOutcome> winning_team() const;
  [[nodiscard]] virtual std::uint8_t team_controller(std::uint8_t kind, std::uint8_t team) const;
  [[nodiscard]] virtual std::shared_ptr<const RoundReport> round_results() const;
  [[nodiscard]] virtual std::shared_ptr<const RoundStatistics> round_statistics() const;
  [[nodiscard]] virtual std::shared_ptr<const SurvivingHealth> surviving_health() const;
  [[nodiscard]] virtual std::shared_ptr<const InventoryCarryover> inventory_carryover() const;
  [[nodiscard]] virtual std::shared_ptr<const RosterHealth> roster_health() const;
  [[nodiscard]] virtual std::uint8_t round_end_flag() const;
  [[nodiscard]] virtual bool sudden_death_available() const;
  [[nodiscard]] virtual bool draw_available() const;
  [[nodiscard]] virtual std::shared_ptr<const ClassicShortcutState> classic_shortcut_state() const;
  [[nodiscard]] virtual std::optional<std::uint8_t> ready_weapon_slot() const;
  [[nodiscard]] virtual std::expected<void, base::TextError> set_match_menu_open(bool open);
  [[nodiscard]] virtual std::uint8_t match_outcome() const;
  [[nodiscard]] virtual std::shared_ptr<const ActionReplayStatus> action_replay_state() const;
  [[nodiscard]] virtual std::expected<void, base::TextError> request_action_replay(
      const ActionReplayRequest& request, bool flag);
  [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, base::TextError> save_action_replay();
  [[nodiscard]] virtual std::expected<void, base::TextError> load_action_replay(
      std::vector<std::uint8_t> bytes);
  virtual std::shared_ptr<const ActionReplayStatus> cancel_action_replay();
};

// The live local runtime over its MatchRuntimeState.
class LocalMatchRuntime : public MatchRuntime {
 public:
  // The state must hold its engine and its tick services.
  explicit LocalMatchRuntime(MatchRuntimeState state, DisplayRefresh refresh = DisplayRefresh::k60);

  [[nodiscard]] MatchRuntimeState& state() noexcept { return state_; }
  [[nodiscard]] const MatchRuntimeState& state() const noexcept { return state_; }

  void restart_presentation_clock(PresentationClockHandle handle) override;
  void drain_cue_events(const CueEventSink& sink) override;
  void drain_environment_audio(const EnvironmentAudioSink& sink) override;
  [[nodiscard]] std::uint8_t audio_pause_state() const override;
  void set_input_active(bool active) override;
  void install_music_track(const MusicTrack& track) override;
  [[nodiscard]] std::optional<MusicTimeline> music_timeline() const override;
  [[nodiscard]] MusicTrack take_music_track() override;
  [[nodiscard]] bool take_music_restart() override;
  [[nodiscard]] std::optional<LocalControlView> local_control_view() const override;
  [[nodiscard]] std::expected<void, base::TextError> submit_control_input(const ControlInput& input) override;
  void advance(RepaintDeadline& frame_deadline) override;
  void present_frame(ui::Ui& ui) override;
  void suspend_for_graphics_loss() override;
  [[nodiscard]] std::shared_ptr<const TurnHud> hud_snapshot() const override;
  [[nodiscard]] std::shared_ptr<const WeaponIcon> weapon_icon(std::size_t slot) const override;
  [[nodiscard]] std::shared_ptr<const WeaponIcon> weapon_icon_variant(std::size_t slot,
                                                                      bool primary) const override;
  [[nodiscard]] std::optional<std::string> weapon_name(std::size_t slot) const override;
  [[nodiscard]] std::optional<std::int32_t> weapon_ammo(std::size_t slot) const override;
  [[nodiscard]] std::optional<std::int32_t> weapon_delay(std::size_t slot) const override;
  [[nodiscard]] std::expected<void, base::TextError> submit_gameplay_action(
      const GameplayAction& action) override;
  [[nodiscard]] bool local_shortcuts_enabled() const override;
  void set_team_highlight(bool on) override;
  [[nodiscard]] std::uint32_t team_highlight_level() const override;
  [[nodiscard]] std::expected<void, base::TextError> send_chat(std::string_view text) override;
  void queue_audio_cue(const engine::CueRequest& request) override;
  void set_time_alarm(std::uint16_t seconds) override;
  [[nodiscard]] bool time_alarm_reached() const override;
  [[nodiscard]] bool direction_prompt_due() const override;
  [[nodiscard]] std::uint8_t round_end_flag() const override;
  [[nodiscard]] bool sudden_death_available() const override;
  [[nodiscard]] bool draw_available() const override;
  [[nodiscard]] std::optional<std::uint8_t> ready_weapon_slot() const override;
  [[nodiscard]] std::expected<void, base::TextError> set_match_menu_open(bool open) override;
  [[nodiscard]] std::uint8_t match_outcome() const override;
  [[nodiscard]] std::shared_ptr<const RoundOutcome> winning_team() const override;
  [[nodiscard]] std::shared_ptr<const RoundReport> round_results() const override;
  [[nodiscard]] std::shared_ptr<const RoundStatistics> round_statistics() const override;
  [[nodiscard]] std::shared_ptr<const SurvivingHealth> surviving_health() const override;
  [[nodiscard]] std::shared_ptr<const InventoryCarryover> inventory_carryover() const override;
  [[nodiscard]] std::shared_ptr<const ClassicShortcutState> classic_shortcut_state() const override;

 private:
  [[nodiscard]] bool runs() const;
  MatchRuntimeState state_;
  DisplayRefresh refresh_;
  PresentationClockHandle clock_handle_{};
};

}  // namespace zk::runtime
