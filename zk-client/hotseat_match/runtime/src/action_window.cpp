// The action window, the replay anchor and the capture of action clips.
#include "zk/runtime/action_window.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/engine/match_engine.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/match_step.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::runtime {
namespace {

// These two constants are matched against the kind of a journal index entry in action_tick_watch.
// A use entry can only open an armed window, while a shot entry also marks completion, without
// which a settling captures no clip.
constexpr std::uint32_t kWindowUseEntry = 1060;
constexpr std::uint32_t kWindowShotEntry = 1061;
// The movement modes in which the turn's tumbet is still carried by its action: a fast fall, a flight
// after an impact, its death and its drowning.
constexpr std::array<sim::MovementMode, 5> kWindowBusyModes{
    sim::MovementMode::kFastFall, sim::MovementMode::kFlyingAfterImpact, sim::MovementMode::kDeath,
    sim::MovementMode::kDrowning, sim::MovementMode::kDrowningPose};

// The test compares b with the room left above a, so it cannot wrap itself. With a = 4294967290
// and b = 10 the room is 5, and the result is held at 4294967295 instead of wrapping to 4.
[[nodiscard]] std::uint32_t window_saturating_add(std::uint32_t a, std::uint32_t b) noexcept {
  return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max()
                                                           : a + b;
}

// Only the lowest bit of owner_present counts; the owner fields mean something to this code only
// when it is set.
[[nodiscard]] bool window_turn_owned(const sim::TurnRecord& turn) noexcept {
  return (turn.owner_present & 1u) != 0;
}

// Two turns without an owner are equal whatever their team and member fields hold, and an owned
// turn never equals an unowned one.
[[nodiscard]] bool window_same_owner(const sim::TurnRecord& a, const sim::TurnRecord& b) noexcept {
  return window_turn_owned(a) == window_turn_owned(b) &&
         (!window_turn_owned(a) || (a.owner_team == b.owner_team && a.owner_member == b.owner_member));
}

// 0 for a human's turn, 2 for a computer's, 1 without an owner.
[[nodiscard]] std::uint8_t window_action_class(const engine::MatchEngine& engine,
                                               const sim::TurnRecord& turn) noexcept {
  // The range 1 to 6 must be checked before the lookup below, which indexes teams with owner_team
  // - 1: team 3 reads teams[2], and team 0 would wrap.
  if (!window_turn_owned(turn) || turn.owner_team < 1 || turn.owner_team > 6) return 1;
  const configuration::SharedCpuSettings& cpu = engine.configuration.cpu;
  // Without computer settings every owned turn counts as a human's.
  return cpu != nullptr && cpu->teams[turn.owner_team - 1u].is_computer != 0 ? 2 : 0;
}

[[nodiscard]] bool window_owner_busy(const engine::MatchEngine& engine) noexcept {
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot || !engine.actors[*slot].occupied()) return false;
  return std::ranges::find(kWindowBusyModes, engine.actors[*slot].movement.mode) != kWindowBusyModes.end();
}

// The counters, the watched pair, start_tick, the anchor and the clip stay as they are.
// capture_action_clip relies on that, since it runs after a settling may already have closed the
// window.
void window_close(ActionWindow& window) noexcept {
  window.state = ActionWindowState::kClosed;
  window.completion = false;
  window.replay_requested = false;
}

void window_arm(ActionWindow& window, std::uint64_t tick) noexcept {
  window.state = ActionWindowState::kArmed;
  window.start_tick = tick;
  window.completion = false;
}

[[nodiscard]] bool window_contains(const std::vector<std::size_t>& list, std::size_t index) noexcept {
  return std::ranges::find(list, index) != list.end();
}

// Two of the commands depend on the tool: pointer button 1 starts an action only while the active
// tumbet is off its tool, the tool shortcut only while it is on it.
[[nodiscard]] bool window_action_start(const MatchRuntimeState& state, const RuntimeCommand& c) noexcept {
  const bool on_tool = active_tumbet_on_tool(*state.engine);
  return c.is_gameplay(GameplayKind::kStartCharge) ||
         c.is_control(ControlSubKind::kPress, kChargeControlCode) ||
         (c.is_control(ControlSubKind::kPointerButton, 1) && !on_tool) ||
         (c.is_control(ControlSubKind::kShortcutKey, kToolShortcutCode) && on_tool);
}

}  // namespace

std::expected<std::shared_ptr<const replay::Replay>, ClipCutError> ReplayRecorder::cut_action_clip(
    std::uint64_t, std::uint64_t, std::vector<std::uint8_t>) {
  // This is a success with a null replay, not an error, so capture_action_clip goes on to store a
  // clip whose replay pointer is null.
  return std::shared_ptr<const replay::Replay>{};
}

void ReplayRecorder::note_incompatibility(std::string) {}

// The field list must match restore_presentation. A field copied here but not written back there
// would keep its later value after a restore.
PresentationSnapshot snapshot_presentation(const PresentationState& presentation) {
  PresentationSnapshot snapshot;
  snapshot.emission = presentation.emission;
  snapshot.particles = presentation.particles;
  snapshot.scene_random = presentation.scene_random;
  snapshot.camera = presentation.camera;
  snapshot.target = presentation.target;
  snapshot.smoothing = presentation.smoothing;
  snapshot.pause_dim = presentation.pause_dim;
  snapshot.configuration_dim = presentation.configuration_dim;
  snapshot.music_duck_target = presentation.music_duck_target;
  snapshot.music_fade = presentation.music_fade;
  snapshot.outer = presentation.outer;
  snapshot.camera_notice = presentation.camera_notice;
  return snapshot;
}

void restore_presentation(PresentationState& presentation, const PresentationSnapshot& snapshot) {
  presentation.emission = snapshot.emission;
  presentation.particles = snapshot.particles;
  presentation.scene_random = snapshot.scene_random;
  presentation.camera = snapshot.camera;
  presentation.target = snapshot.target;
  presentation.smoothing = snapshot.smoothing;
  presentation.pause_dim = snapshot.pause_dim;
  presentation.configuration_dim = snapshot.configuration_dim;
  presentation.music_duck_target = snapshot.music_duck_target;
  presentation.music_fade = snapshot.music_fade;
  presentation.outer = snapshot.outer;
  presentation.camera_notice = snapshot.camera_notice;
}

// The anchor's tick, epoch, next_receipt and accepted history are not written back here; a caller
// that needs them has to read them from the anchor. The engine is not touched either.
void restore_replay_anchor(MatchRuntimeState& state, const ReplayAnchor& anchor) {
  state.pending = anchor.pending;
  state.last_accepted = anchor.last_accepted;
  state.input_ordinal = anchor.input_ordinal;
  state.held = anchor.held;
  state.pointer_aim = anchor.pointer_aim;
  state.pacing.requested_pause = anchor.requested_pause;
  state.menu_pause = anchor.menu_pause;
  restore_presentation(state.presentation, anchor.presentation);
}

std::expected<std::uint64_t, base::TextError> measure_anchor_resources(const MatchRuntimeState& state) {
  // The runtime holds no buffers of the prepared resources beside the engine's terrain: the measure
  // is the terrain source and the fixed part.
  return terrain_source::measure_terrain_replay_resources(state.engine->terrain, {});
}

std::expected<std::shared_ptr<const ReplayAnchor>, base::TextError> make_replay_anchor(
    const MatchRuntimeState& state) {
  std::expected<std::uint64_t, base::TextError> measured = measure_anchor_resources(state);
  if (!measured) return std::unexpected(std::move(measured).error());
  return make_replay_anchor(state, *measured);
}

// A measure equal to the limit is still accepted; only a larger one is refused.
std::expected<std::shared_ptr<const ReplayAnchor>, base::TextError> make_replay_anchor(
    const MatchRuntimeState& state, std::uint64_t resource_bytes) {
  // The measure comes first, so that an oversized match copies nothing.
  if (resource_bytes > kAnchorResourceLimit)
    return std::unexpected(base::TextError(kAnchorResourceLimitText));
  auto anchor = std::make_shared<ReplayAnchor>();
  anchor->tick = engine_next_tick(*state.engine);
  anchor->terrain_resource_bytes = resource_bytes;
  anchor->epoch = state.epoch;
  anchor->next_receipt = state.next_receipt;
  anchor->input_ordinal = state.input_ordinal;
  anchor->pending = state.pending;
  anchor->accepted_history = state.accepted_history;
  anchor->accepted_history_len = state.accepted_history_len;
  anchor->last_accepted = state.last_accepted;
  anchor->held = state.held;
  anchor->pointer_aim = state.pointer_aim;
  anchor->requested_pause = state.pacing.requested_pause;
  anchor->menu_pause = state.menu_pause;
  anchor->presentation = snapshot_presentation(state.presentation);
  // The anchor becomes const once filled, so the window and a finished clip can share one object
  // without either changing it for the other.
  return std::shared_ptr<const ReplayAnchor>(std::move(anchor));
}

// Must run after the tick: engine holds the state the tick left behind, and turn_before is the
// turn record from before it. The difference between the two shows a new turn or the end of the
// match.
ActionTickWatch action_tick_watch(const engine::MatchEngine& engine, const engine::TickOutput& output,
                                  const sim::TurnRecord& turn_before) {
  ActionTickWatch watch;
  watch.completion_entries = !output.weapon_attacks.empty();
  for (const engine::JournalIndexEntry& entry : output.index) {
    if (entry.kind == kWindowShotEntry) watch.shot_notice = true;
    if (entry.kind == kWindowUseEntry) watch.use_notice = true;
  }
  watch.owner_busy = window_owner_busy(engine);
  // The class comes from the turn before the tick, because the engine may already hold the next
  // owner, who did not perform the action being settled.
  watch.action_class = window_action_class(engine, turn_before);
  // A crater is an impact that counts nothing; a health receipt counts its damage, and a kill when
  // it leaves the tumbet without health.
  watch.impacts.reserve(output.craters.size() + output.health_receipts.size());
  for (std::size_t i = 0; i < output.craters.size(); ++i)
    watch.impacts.push_back(ActionImpact{0, false, true});
  for (const engine::JournalHealthReceipt& receipt : output.health_receipts) {
    // The health is read as signed, so zero and anything below it count as a kill, but a receipt
    // with no damage never does. The last member of the impact is false for a kill, and that is
    // what watch_action_window counts.
    const bool killed = receipt.damage != 0 && static_cast<std::int32_t>(receipt.health_after) <= 0;
    watch.impacts.push_back(ActionImpact{receipt.damage, true, !killed});
  }
  const sim::TurnRecord& turn = engine.turn;
  // The same member keeping the turn is no new turn, nor is a turn that loses its owner.
  if (window_turn_owned(turn) && !window_same_owner(turn, turn_before)) {
    watch.turn_begun = std::array<std::uint8_t, 2>{turn.owner_team, turn.owner_member};
  }
  watch.match_complete =
      turn.phase == sim::TurnPhase::MatchOver && turn_before.phase != sim::TurnPhase::MatchOver;
  // The action settles when the next turn begins or the match completes: the settling event follows
  // the tick's impacts and starts the counters afresh for the next action.
  if (watch.turn_begun || watch.match_complete) {
    // The index lies one past the last impact, so the settling sees all of them. One crater and
    // two receipts give index 3.
    const std::size_t settle = watch.impacts.size();
    watch.settling = settle;
    watch.resets.push_back(settle);
    // When a turn begins as well, the watched pair is replaced by the new owner anyway, so only a
    // match that ends without one needs the clear.
    if (watch.match_complete && !watch.turn_begun) watch.clears.push_back(settle);
  }
  return watch;
}

// Here t is the tick after the one just run, which is why step 1 arms at t - 1. The steps depend
// on their order: arming precedes opening, and the settling must read the counters before the
// resets zero them. Returns true when a clip should be captured.
bool watch_action_window(ActionWindow& window, const ActionTickWatch& tick, std::uint64_t t) {
  const bool impacts = !tick.impacts.empty();
  const bool watched = window.watch[0] != 0 && window.watch[1] != 0;
  // 1. An action that began without a start command (its first impact) is armed at its tick.
  if (window.state == ActionWindowState::kClosed && watched && impacts)
    window_arm(window, t == 0 ? 0 : t - 1);
  // 2. Completion.
  if (tick.completion_entries || tick.shot_notice || impacts) window.completion = true;
  // 3. An armed window opens once something of the action happens.
  if (window.state == ActionWindowState::kArmed &&
      (tick.completion_entries || tick.shot_notice || impacts || tick.use_notice || tick.owner_busy)) {
    // A window armed in step 1 opens in the same call, since the impact that armed it also
    // satisfies this condition.
    window.state = ActionWindowState::kOpen;
    // open_tick has 32 bits, so a larger tick is clamped rather than truncated to a small, wrong
    // one.
    window.open_tick =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(t, std::numeric_limits<std::uint32_t>::max()));
  }
  // 4. An open window without a settling closes after 1001 ticks.
  if (window.state == ActionWindowState::kOpen && t >= window.open_tick &&
      t - window.open_tick >= kOpenWindowTicks) {
    // This comes before the settling, so an action that settles in the very tick its window
    // expires captures no clip.
    window.state = ActionWindowState::kClosed;
    window.completion = false;
  }
  // 5. The impacts in order, and the tick's end after them (an index equal to the impact count).
  bool capture = false;
  // At one index the order is settling, impact, resets, assignments, clears. A settling at index i
  // therefore judges only the impacts before i.
  for (std::size_t i = 0; i <= tick.impacts.size(); ++i) {
    if (tick.settling == i) {
      const bool reached =
          window.value >= window.rules.value_limit || window.count >= window.rules.count_limit;
      // A computer's action, class 2, is worth showing only on request; classes 0 and 1 need just
      // a value of at least 1.
      const bool worth = window.value >= 1 && (tick.action_class < 2 || window.replay_requested);
      // The first comparison keeps the unsigned subtraction from wrapping when start_tick lies
      // ahead of t.
      const bool recent = t >= window.start_tick && t - window.start_tick < kClipWindowTicks;
      if (window.state != ActionWindowState::kClosed && recent && window.completion) {
        // The totals are saved here because the reset at this same index is about to zero them.
        window.armed_value = window.value;
        window.armed_count = window.count;
        capture = true;
        // The capture does not depend on this flag: an action below the limits and not worth
        // showing still gets its clip, with clip_pending false.
        window.clip_pending = window.rules.enabled() && (reached || worth);
      }
      if (window.rules.disabled() || reached || worth) window_close(window);
    }
    if (i < tick.impacts.size()) {
      const ActionImpact& impact = tick.impacts[i];
      // The pair is read afresh for each impact, as an assignment or clear at an earlier index may
      // have changed it. Receipts of 30 damage survived and 50 damage fatal raise value by 80 and
      // count by 1.
      if (impact.counted && window.watch[0] != 0 && window.watch[1] != 0) {
        window.value = window_saturating_add(window.value, impact.value);
        if (!impact.second) window.count = window_saturating_add(window.count, 1);
      }
    }
    if (window_contains(tick.resets, i)) {
      window.value = 0;
      window.count = 0;
    }
    for (const WatchAssignment& assignment : tick.assignments) {
      if (assignment.index == i) window.watch = assignment.words;
    }
    if (window_contains(tick.clears, i)) window.watch = {};
  }
  // 6. A new turn watches its owner; the end of the match closes the window too.
  if (tick.turn_begun) {
    // The pair is team and member. A zero in either word means that nothing is counted and that
    // impacts cannot arm a closed window.
    window.watch = {(*tick.turn_begun)[0], (*tick.turn_begun)[1]};
    window.count = 0;
    window.state = ActionWindowState::kClosed;
  }
  if (tick.match_complete) window.state = ActionWindowState::kClosed;
  return capture;
}

void capture_action_clip(MatchRuntimeState& state, std::uint64_t t) {
  ActionWindow& window = state.window;
  if (state.services.recorder == nullptr) return;
  // The comparison with start_tick comes before the subtraction so that it cannot wrap. This
  // refusal also drops the previous clip, whereas the later failures keep it and at most set
  // clip_error.
  if (t > kClipTickLimit || t <= window.start_tick || t - window.start_tick >= kClipWindowTicks) {
    window.clip_error = std::string(kClipWindowText);
    window.clip.reset();
    return;
  }
  if (state.replay_check_failure) return;
  std::expected<std::vector<std::uint8_t>, base::TextError> snapshot =
      state.services.recorder->project_runtime_state(state);
  if (!snapshot) {
    window.clip_error = std::string(snapshot.error().message());
    return;
  }
  // Without an anchor the clip holds every recorded input, so that a replay can run it from the
  // match's first tick.
  const std::shared_ptr<const ReplayAnchor> anchor = window.anchor;
  const std::uint64_t from = anchor != nullptr ? anchor->tick : 0;
  std::expected<std::shared_ptr<const replay::Replay>, ClipCutError> cut =
      state.services.recorder->cut_action_clip(from, t, std::move(*snapshot));
  if (!cut) {
    // An allocation failure gets its own fixed text; other failures carry the recorder's text
    // behind the incompatibility prefix.
    window.clip_error = cut.error().kind == ClipCutError::Kind::kAllocation
                            ? std::string(kClipAllocationText)
                            : std::string(kReplayIncompatiblePrefix) + cut.error().text;
    return;
  }
  ActionClip clip;
  clip.replay = std::move(*cut);
  clip.start_tick = window.start_tick;
  clip.end_tick = t;
  if (anchor != nullptr && anchor->tick <= window.start_tick) clip.anchor = anchor;
  // The old clip is replaced only once the new one is complete, and the error of an earlier
  // attempt is cleared with it.
  window.clip = std::move(clip);
  window.clip_error.reset();
}

// Call once the engine has run the tick, with the turn record copied beforehand. The window is
// updated first, because the capture reads the start_tick that this update may just have set.
void step_action_window(MatchRuntimeState& state, const engine::TickOutput& output,
                        const sim::TurnRecord& turn_before) {
  const engine::MatchEngine& engine = *state.engine;
  const std::uint64_t t = engine_next_tick(engine);
  const ActionTickWatch tick = action_tick_watch(engine, output, turn_before);
  state.window.last_turn_begun = tick.turn_begun.has_value();
  if (watch_action_window(state.window, tick, t)) capture_action_clip(state, t);
}

void note_action_admission(MatchRuntimeState& state, const AcceptedCommand& record) {
  ActionWindow& window = state.window;
  const RuntimeCommand& c = record.command;
  // State and start tick are remembered so that the end of the function can tell a newly armed
  // window from one that was already running, whose anchor must survive further commands.
  const bool closed_before = window.state == ActionWindowState::kClosed;
  const std::uint64_t start_before = window.start_tick;
  bool closed_now = false;
  // Releasing everything cancels an action that has not yet produced a shot, attack or impact.
  // Once completion is set, the window stays until it settles or expires.
  if (is_release_all(c) && !window.completion) {
    closed_now = window.state != ActionWindowState::kClosed;
    window.state = ActionWindowState::kClosed;
    window.replay_requested = false;
  }
  // A start command during an armed or open window changes nothing, so start_tick stays at the
  // first one.
  if (window.state == ActionWindowState::kClosed && window_action_start(state, c))
    window_arm(window, record.tick);
  if (closed_now) {
    window.anchor.reset();
  } else if (closed_before || window.start_tick != start_before) {
    // The old anchor goes first, so a failed attempt below cannot leave one from an earlier
    // action. This is also where the anchor of a settled action is dropped: closing leaves it in
    // place, and the next command admitted while the window is closed clears it.
    window.anchor.reset();
    // A closed window keeps no anchor; a failed anchor leaves none.
    if (state.services.recorder != nullptr && window.state != ActionWindowState::kClosed &&
        record.tick == window.start_tick) {
      if (std::expected<std::shared_ptr<const ReplayAnchor>, base::TextError> anchor =
              make_replay_anchor(state))
        window.anchor = std::move(*anchor);
    }
  }
}

void record_command(MatchRuntimeState& state, const AcceptedCommand& record) {
  // After a failed replay check no more commands are recorded, and capture_action_clip likewise
  // stops cutting clips.
  if (state.services.recorder == nullptr || state.replay_check_failure) return;
  state.services.recorder->record_command(record);
}

void note_replay_incompatibility(ReplayRecorder* recorder, const std::optional<base::TextError>& refusal) {
  // Without a refusal there is nothing to report, so callers can pass the optional on unchecked.
  if (recorder == nullptr || !refusal) return;
  recorder->note_incompatibility(std::string(kReplayIncompatiblePrefix) + std::string(refusal->message()));
}

}  // namespace zk::runtime
