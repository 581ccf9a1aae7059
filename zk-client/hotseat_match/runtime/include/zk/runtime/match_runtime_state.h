// The live runtime record of a running match, which every runtime implementation embeds: the engine
// and the services around it, the clock and tick credits, the presentation state, the epoch and the
// receipts, the pending and accepted commands, the held controls, the audio queues and the stop
// error. The services that later layers provide (the presentation's drawing side, the replay
// recorder, audio, the per-visit controls) are interfaces reached through MatchServices; an absent
// service does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/fixed.h"
#include "zk/base/text_error.h"
#include "zk/controls/weapon_menu.h"
#include "zk/engine/match_command.h"
#include "zk/runtime/action_window.h"
#include "zk/runtime/cue_queues.h"
#include "zk/runtime/duration.h"
#include "zk/runtime/frame_pacing.h"
#include "zk/runtime/presentation_state.h"
#include "zk/runtime/runtime_command.h"

namespace zk::engine {
struct MatchEngine;
class TickServices;
}  // namespace zk::engine

namespace zk::platform {
class MonotonicClock;
}  // namespace zk::platform

namespace zk::runtime {

using platform::MonotonicClock;
struct MatchRuntimeState;

inline constexpr std::size_t kAcceptedHistoryLimit = 262'144;

// The drawing side of the presentation that the runtime calls.
class MatchPresentation {
 public:
  MatchPresentation() = default;
  MatchPresentation(const MatchPresentation&) = delete;
  MatchPresentation& operator=(const MatchPresentation&) = delete;
  virtual ~MatchPresentation() = default;

  // Snaps the drawn presentation to its current state (a pause toggle, a draw).
  virtual void snap_to_current() = 0;
  // The team drawing update and the ninja rope drawing after each tick.
  virtual void update_team_drawing(const engine::MatchEngine& engine) = 0;
  virtual void rebuild_rope_drawing(const engine::MatchEngine& engine) = 0;
  // The time of the first input since the previous step, with the current elapsed time.
  virtual void note_first_input(Duration input, Duration now) = 0;
};

// The replay recorder of a recorded match: the accepted commands, and the projection snapshots
// taken every check interval.
class ReplayRecorder {
 public:
  ReplayRecorder() = default;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;
  virtual ~ReplayRecorder() = default;

  virtual void record_command(const AcceptedCommand& record) = 0;
  [[nodiscard]] virtual std::uint64_t check_interval() const = 0;
  [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, base::TextError> project_runtime_state(
      const MatchRuntimeState& state) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> append_snapshot(
      std::uint64_t tick, std::vector<std::uint8_t> snapshot) = 0;
  // The replay of an action clip: the recorded inputs from `from_tick` on with `snapshot` appended at
  // `tick`, assembled under the clip limits. A recorder that keeps no clips answers none.
  [[nodiscard]] virtual std::expected<std::shared_ptr<const replay::Replay>, ClipCutError> cut_action_clip(
      std::uint64_t from_tick, std::uint64_t tick, std::vector<std::uint8_t> snapshot);
  // Replaces the message that says why the recording no longer matches the match.
  virtual void note_incompatibility(std::string message);
};

// The tumbet's stored placement direction (0 to 17) that the rotation keys turn.
class StoredDirections {
 public:
  StoredDirections() = default;
  StoredDirections(const StoredDirections&) = delete;
  StoredDirections& operator=(const StoredDirections&) = delete;
  virtual ~StoredDirections() = default;

  [[nodiscard]] virtual std::uint8_t stored_direction(std::uint64_t slot) const = 0;
};

struct MatchServices {
  engine::TickServices* tick = nullptr;
  const MonotonicClock* clock = nullptr;
  MatchPresentation* presentation = nullptr;
  ReplayRecorder* recorder = nullptr;
  MatchCueAudio* audio = nullptr;
  const CueSoundRegistry* sounds = nullptr;
  VisitControls* visit_controls = nullptr;
  const StoredDirections* directions = nullptr;
};

// The music slot: tag 2 marks it empty.
inline constexpr std::uint32_t kEmptyMusicTag = 2;
struct MusicTrack {
  std::uint32_t tag = kEmptyMusicTag;
  std::uint64_t source = 0;
  std::uint64_t track = 0;
  friend bool operator==(const MusicTrack&, const MusicTrack&) = default;
};

struct MatchRuntimeState {
  std::unique_ptr<engine::MatchEngine> engine;
  MatchServices services{};
  PacingState pacing{};
  PresentationState presentation{};

  std::optional<std::uint64_t> input_ordinal{};
  std::uint64_t epoch = 0;
  std::uint64_t next_receipt = 0;
  std::vector<AcceptedCommand> accepted_history{};
  std::uint64_t accepted_history_len = 0;
  std::optional<AcceptedCommand> last_accepted{};
  std::vector<AcceptedCommand> pending{};
  std::array<bool, kHeldControls> held{};
  std::uint8_t pointer_aim = 0;
  bool pointer_pressed = false;
  // The pause the match menu remembers while it is open (none while it is closed).
  std::optional<bool> menu_pause{};
  bool weapon_selected = false;
  controls::DirectionPromptMemory direction_prompt{};
  // The elapsed time of the first input since the previous step.
  std::optional<Duration> first_input{};

  CueQueues cues{};
  MusicTrack music{};
  bool music_restart = false;
  ActionWindow window{};
  std::optional<std::string> replay_check_failure{};
  std::uint8_t tick_carry = 0;
  std::optional<engine::TickOutput> last_tick_output{};

  MatchRuntimeState();
  MatchRuntimeState(MatchRuntimeState&&) noexcept;
  MatchRuntimeState& operator=(MatchRuntimeState&&) noexcept;
  ~MatchRuntimeState();
};

// The engine's controller profile (its `profile` word).
[[nodiscard]] ControllerProfile engine_controller_profile(const engine::MatchEngine& engine) noexcept;
// The engine's next tick.
[[nodiscard]] std::uint64_t engine_next_tick(const engine::MatchEngine& engine) noexcept;
// Whether the match result is still open.
[[nodiscard]] bool engine_result_open(const engine::MatchEngine& engine) noexcept;
[[nodiscard]] std::uint8_t engine_turn_phase(const engine::MatchEngine& engine) noexcept;

// The engine's slot rule for a (team, member) pair counted from 1: (team − 1) × 8 + (member − 1);
// nothing when either is 0 or the slot would be 48 or more.
[[nodiscard]] std::optional<std::uint64_t> slot_of_member(std::uint32_t team, std::uint32_t member) noexcept;
// The actor slot of the tumbet that holds the turn, when a turn is active.
[[nodiscard]] std::optional<std::uint64_t> active_slot(const engine::MatchEngine& engine) noexcept;
// Whether the active team (1 to 6) of an active turn is computer-controlled.
[[nodiscard]] bool computer_turn(const engine::MatchEngine& engine) noexcept;

// Pacing's view of the state: the engine, the presentation, the base-visit admission and the
// match step.
class RuntimePacingHost final : public PacingHost {
 public:
  explicit RuntimePacingHost(MatchRuntimeState& state) : state_(state) {}

  [[nodiscard]] ControllerProfile controller_profile() const override;
  [[nodiscard]] bool match_result_open() const override;
  [[nodiscard]] std::uint8_t turn_phase() const override;
  [[nodiscard]] std::expected<std::uint32_t, base::TextError> outer_presentation_counter() const override;
  [[nodiscard]] BaseVisitScene base_visit_scene() const override;
  [[nodiscard]] bool host_presentation_handoff_retained() const override;
  void set_interpolation_factor(base::Fixed factor) override;
  [[nodiscard]] bool cue_events_waiting() const override;
  [[nodiscard]] std::expected<void, base::TextError> admit_base_visit(
      const BaseVisitCommand& command) override;
  [[nodiscard]] std::expected<void, base::TextError> run_match_step() override;

 private:
  MatchRuntimeState& state_;
};

// The clock catch-up with the services' clock (no clock: no time passes).
void catch_up_state_clock(MatchRuntimeState& state);

}  // namespace zk::runtime
