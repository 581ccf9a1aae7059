// The action window of a recorded match and the action clips it cuts. From the moment a player
// action starts (a charge start) until its consequences have settled, the runtime watches the
// action; when it settles inside the bounded window, the match step cuts an action clip: the replay
// anchor taken at the action's start (a copy of the runtime and presentation state that a replay
// restores), the recorded inputs from the anchor's tick on and a state snapshot at the end. The action
// replay owner plays such clips back.
//
// The window reads each tick through ActionTickWatch, the runtime's view of the engine's tick output:
// the tick's impacts (craters and health receipts, in that order), the event at which the action
// settles (the tick in which the next turn begins or the match completes), the weapon-use notices
// and the turn's owner. Nothing here stops the match: a failure is kept as the clip error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/runtime/presentation_state.h"
#include "zk/runtime/runtime_command.h"

namespace zk::engine {
struct MatchEngine;
struct TickOutput;
}  // namespace zk::engine
namespace zk::sim {
struct TurnRecord;
}  // namespace zk::sim
namespace zk::replay {
// The replay file's value, which the recorder (a layer above the runtime) assembles.
struct Replay;
}  // namespace zk::replay

namespace zk::runtime {

struct MatchRuntimeState;
class ReplayRecorder;

inline constexpr std::string_view kAnchorResourceLimitText =
    "Action replay anchor exceeds its resource-copy limit.";
inline constexpr std::string_view kClipWindowText =
    "The completed action is outside the bounded replay window.";
inline constexpr std::string_view kClipAllocationText = "Action replay clip allocation failed.";

// The terrain replay resources an anchor copies at most (64 MiB).
inline constexpr std::uint64_t kAnchorResourceLimit = 67'108'864;
// An action is captured only when it settles less than this many ticks after its start.
inline constexpr std::uint64_t kClipWindowTicks = 3'001;
// An open window that has seen no settling for this many ticks closes.
inline constexpr std::uint64_t kOpenWindowTicks = 1'001;
// No clip is cut past this tick.
inline constexpr std::uint64_t kClipTickLimit = 1'000'000;
// The limits a clip's replay is assembled under.
inline constexpr std::uint64_t kClipTotalBytes = 536'870'912;
inline constexpr std::uint64_t kClipEntries = 262'144;
inline constexpr std::uint64_t kClipSnapshots = 4'096;
inline constexpr std::uint64_t kClipSnapshotBytes = 2'097'152;

// The selected replay rules: a clip is handed to replay preparation when the action's damage or kill
// count reaches its limit, or when it did damage and was a human's action or a replay was asked for.
struct ReplayRules {
  std::uint16_t value_limit = 0xFFFF;
  std::uint8_t count_limit = 0xFF;
  // Bit 0: automatic replays enabled; the value 2: replays disabled.
  std::uint8_t mode = 0;

  [[nodiscard]] bool enabled() const noexcept { return (mode & 1u) != 0 && mode != kDisabledMode; }
  [[nodiscard]] bool disabled() const noexcept { return mode == kDisabledMode; }
  static constexpr std::uint8_t kDisabledMode = 2;
  friend bool operator==(const ReplayRules&, const ReplayRules&) = default;
};

// The presentation fields a replay restores: the emission and its particles, the scene counter, the
// camera, the fades and the camera notice.
struct PresentationSnapshot {
  EmissionRecord emission{};
  std::vector<EnvironmentParticle> particles{};
  std::uint32_t scene_random = 0;
  CameraRecord camera{};
  CameraTarget target{};
  CameraTarget smoothing{};
  std::int32_t pause_dim = 0;
  std::int32_t configuration_dim = 0;
  std::int32_t music_duck_target = 0;
  std::int32_t music_fade = 0;
  OuterFade outer{};
  std::optional<std::string_view> camera_notice{};
  friend bool operator==(const PresentationSnapshot&, const PresentationSnapshot&) = default;
};

[[nodiscard]] PresentationSnapshot snapshot_presentation(const PresentationState& presentation);
// Puts the snapshot's fields back into the presentation (the particle list whole).
void restore_presentation(PresentationState& presentation, const PresentationSnapshot& snapshot);

// A copy of the runtime state at an action's start: what a replay of the action restores besides
// the engine, which it re-simulates from the match's initial state. The accepted history holds every
// command admitted up to the anchor (up to its retention limit; the action's start command, admitted
// at the anchor's tick, is its last), so that a replay can play the entries before the anchor's tick
// and the clip's own inputs from there.
struct ReplayAnchor {
  std::uint64_t tick = 0;
  // The byte size of the terrain replay resources, measured before anything is copied.
  std::uint64_t terrain_resource_bytes = 0;
  std::uint64_t epoch = 0;
  std::uint64_t next_receipt = 0;
  std::optional<std::uint64_t> input_ordinal{};
  std::vector<AcceptedCommand> pending{};
  std::vector<AcceptedCommand> accepted_history{};
  std::uint64_t accepted_history_len = 0;
  std::optional<AcceptedCommand> last_accepted{};
  std::array<bool, kHeldControls> held{};
  std::uint8_t pointer_aim = 0;
  bool requested_pause = false;
  std::optional<bool> menu_pause{};
  PresentationSnapshot presentation{};
};

// Takes the anchor's copy of the runtime into a replay runtime that stands at the anchor's tick, with
// the commands admitted up to the anchor played again: the pending commands, the last accepted record,
// the input ordinal, the held controls and pointer aim, the requested and the remembered menu pause,
// and the presentation snapshot. The engine, the epoch, the receipts and the accepted history are the
// replay's own.
void restore_replay_anchor(MatchRuntimeState& state, const ReplayAnchor& anchor);

// The terrain replay resources of the state's match: its terrain source with the fixed resource part.
[[nodiscard]] std::expected<std::uint64_t, base::TextError> measure_anchor_resources(
    const MatchRuntimeState& state);
// The anchor of the state at its engine's next tick; "Action replay anchor exceeds its resource-copy
// limit." when the resources measure more than 64 MiB, or the measurement's own failure.
[[nodiscard]] std::expected<std::shared_ptr<const ReplayAnchor>, base::TextError> make_replay_anchor(
    const MatchRuntimeState& state);
// The same with the resources already measured at `resource_bytes`.
[[nodiscard]] std::expected<std::shared_ptr<const ReplayAnchor>, base::TextError> make_replay_anchor(
    const MatchRuntimeState& state, std::uint64_t resource_bytes);

// A completed action: its replay (the recorded inputs from the anchor's tick on, or from the first
// tick without an anchor, with the snapshot of the action's end), its first and last tick and the
// anchor it was cut from. Copying a clip only adds references.
struct ActionClip {
  std::shared_ptr<const replay::Replay> replay{};
  std::uint64_t start_tick = 0;
  std::uint64_t end_tick = 0;
  std::shared_ptr<const ReplayAnchor> anchor{};
};

// Why a recorder could not cut a clip: the copy of its inputs failed, or the assembly refused
// (`text` is the refusal's own text).
struct ClipCutError {
  enum class Kind : std::uint8_t { kAllocation, kAssembly };
  Kind kind = Kind::kAssembly;
  std::string text{};
};

enum class ActionWindowState : std::uint8_t { kArmed = 0, kOpen = 1, kClosed = 2 };

struct ActionWindow {
  ActionWindowState state = ActionWindowState::kClosed;
  std::uint32_t open_tick = 0;
  std::uint64_t start_tick = 0;
  // The action's effects have begun.
  bool completion = false;
  // A replay of the current action was asked for (request_action_replay).
  bool replay_requested = false;
  // The clip is to be handed to replay preparation.
  bool clip_pending = false;
  // The turn owner the counters count for (team and member; zero when unset).
  std::array<std::uint32_t, 2> watch{};
  // The action's damage (value) and kills (count), and their copy at the last settling.
  std::uint32_t value = 0;
  std::uint32_t count = 0;
  std::uint32_t armed_value = 0;
  std::uint32_t armed_count = 0;
  ReplayRules rules{};
  // The last tick's turn outcome was of kind 1 (the next turn began): the runtime stands at the
  // settled boundary of the action before it.
  bool last_turn_begun = false;
  std::shared_ptr<const ReplayAnchor> anchor{};
  std::optional<ActionClip> clip{};
  std::optional<std::string> clip_error{};
};

// One impact of a tick: its value (damage), whether it counts and, when its second flag is clear,
// that it also counts one (a kill).
struct ActionImpact {
  std::uint32_t value = 0;
  bool counted = false;
  bool second = true;
  friend bool operator==(const ActionImpact&, const ActionImpact&) = default;
};

struct WatchAssignment {
  std::size_t index = 0;
  std::array<std::uint32_t, 2> words{};
  friend bool operator==(const WatchAssignment&, const WatchAssignment&) = default;
};

// The tick output as the window reads it. Indices name entries of `impacts`; the index equal to the
// impact count names the tick's end, after its last impact.
struct ActionTickWatch {
  std::vector<ActionImpact> impacts{};
  std::optional<std::size_t> settling{};
  std::vector<std::size_t> resets{};
  std::vector<WatchAssignment> assignments{};
  std::vector<std::size_t> clears{};
  // Weapon uses were recorded (the attack list).
  bool completion_entries = false;
  bool shot_notice = false;  // index entry 1061
  bool use_notice = false;   // index entry 1060
  bool owner_busy = false;
  // 0 a human's action, 1 no turn owner, 2 a computer's action.
  std::uint8_t action_class = 1;
  // A turn outcome of kind 1 (the next turn began) with its owner's team and member.
  std::optional<std::array<std::uint8_t, 2>> turn_begun{};
  bool match_complete = false;
};

// The watch of one tick: `turn_before` is the turn record before the tick ran.
[[nodiscard]] ActionTickWatch action_tick_watch(const engine::MatchEngine& engine,
                                                const engine::TickOutput& output,
                                                const sim::TurnRecord& turn_before);

// The window's rules after one tick whose engine's next tick is `t`; answers whether a capture is
// requested.
[[nodiscard]] bool watch_action_window(ActionWindow& window, const ActionTickWatch& tick, std::uint64_t t);

// Cuts the clip of the action that settled at `t` (a recorder must be attached); keeps the clip or
// the clip error.
void capture_action_clip(MatchRuntimeState& state, std::uint64_t t);

// The match step's window work after a tick: the watch, then the capture when one is requested.
void step_action_window(MatchRuntimeState& state, const engine::TickOutput& output,
                        const sim::TurnRecord& turn_before);

// Admission's window rules for a recorded command (release every held control, an action start and
// the anchor).
void note_action_admission(MatchRuntimeState& state, const AcceptedCommand& record);

// Records an admitted command while a recorder is attached and no replay-check failure is stored.
void record_command(MatchRuntimeState& state, const AcceptedCommand& record);

// Replaces the recorder's incompatibility message with "invalid or incompatible Ostrel replay: " and
// the refusal's text; without a recorder or a refusal nothing changes.
void note_replay_incompatibility(ReplayRecorder* recorder, const std::optional<base::TextError>& refusal);

}  // namespace zk::runtime
