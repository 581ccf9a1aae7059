// Tick credits, the clock catch-up, credit-paid base visits and the per-frame advance.
#include "zk/runtime/frame_pacing.h"

#include <limits>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/repaint_deadline.h"

namespace zk::runtime {
namespace {

// A tick is 20 ms, so fifty make a second.
constexpr std::uint64_t kTickNanos = 20'000'000;
constexpr std::uint16_t kSceneCounterCycle = 2432;
constexpr std::uint32_t kScenePhaseBits = 0x7;
// The scene-caller word's low half: the counter's position in its cycle as a 16.16 value, less 256.
constexpr std::uint32_t kSceneCallerOffset = 16'777'216;

// The room left is computed first, so the sum cannot wrap; an increment beyond it gives the
// largest value.
[[nodiscard]] std::uint64_t saturating_increment(std::uint64_t value, std::uint64_t by) noexcept {
  const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - value;
  return by > room ? std::numeric_limits<std::uint64_t>::max() : value + by;
}

[[nodiscard]] std::uint64_t whole_nanos(Duration d) noexcept {
  // Only called on durations of at most the catch-up cap.
  return d.seconds * kNanosPerSecond + d.nanoseconds;
}

// Whether the frame that began at `began` is still young enough for another step. A clock that
// cannot be read gives no further steps.
[[nodiscard]] bool within_extra_window(const MonotonicClock& clock, const std::optional<Duration>& began) {
  const std::optional<Duration> now = clock.now();
  if (!now || !began) return false;
  // A reading before the start counts as no time spent, and it must not reach the subtraction
  // below.
  if (*now < *began) return true;
  return subtract(*now, *began) < kExtraStepWindow;
}

// Whole nanoseconds, rounded down: a refresh value of 60 gives 16,666,666.
[[nodiscard]] Duration frame_period(DisplayRefresh refresh) noexcept {
  return Duration{0, kNanosPerSecond / static_cast<std::uint32_t>(refresh)};
}

}  // namespace

// Turns time into whole ticks and carries the rest. With 15 ms pending, 30 ms more makes 45 ms:
// two ticks are returned and 5 ms stay, provided the cap is not reached.
std::uint32_t take_fixed_ticks(TickAccumulator& accumulator, Duration elapsed) noexcept {
  ZK_CHECK(elapsed.nanoseconds < kNanosPerSecond && accumulator.pending.nanoseconds < kNanosPerSecond,
           "overflow in Duration::new");
  Duration sum = saturating_add(accumulator.pending, elapsed);
  // Time beyond the cap is discarded, not carried, which bounds the ticks a single call can
  // return.
  if (sum > kTickCatchUpCap) sum = kTickCatchUpCap;
  const std::uint64_t nanos = whole_nanos(sum);
  const std::uint64_t ticks = nanos / kTickNanos;
  accumulator.pending = Duration::make(0, nanos - ticks * kTickNanos);
  return static_cast<std::uint32_t>(ticks);
}

// Under the network controller neither a pause, inactive input nor a stalled presentation holds
// the match. Otherwise any one of the three does.
bool match_runs(const PacingState& state, const PacingHost& host) {
  if (host.controller_profile() == ControllerProfile::kNetworkController) return true;
  return !state.requested_pause && state.input_active && !state.presentation_stalled;
}

// The first note stands, so later calls cannot replace it.
void note_profile(PacingState& state, const PacingHost& host) {
  if (state.profile_note) return;
  if (host.controller_profile() == ControllerProfile::kNetworkController) {
    state.profile_note = kNetworkProfileNote;
  } else if (state.recorded_playback && !host.host_presentation_handoff_retained()) {
    state.profile_note = kPlaybackProfileNote;
  }
}

bool time_alarm_passed(const PacingState& state, const PacingHost& host) {
  if (state.time_alarm == 0 || !host.match_result_open()) return false;
  // An unreadable counter never stops the match.
  const std::expected<std::uint32_t, base::TextError> counter = host.outer_presentation_counter();
  // The division drops the fraction and the comparison is strict: with an alarm of 10, a quotient
  // of 10 does not pass and 11 does.
  return counter && *counter / kOuterCounterRate > state.time_alarm;
}

BaseVisitCommand base_visit_command(const BaseVisitScene& scene) noexcept {
  if (!scene.checked_scene_callers || (scene.phase_word & kScenePhaseBits) != 0) return BaseVisitCommand{};
  const std::uint32_t counter = scene.scene_counter;
  // ((c - 1) mod 4) + 1 without going below zero: the caller number cycles 1..4, counter 1 first.
  const std::uint32_t caller = ((counter + 3) % 4) + 1;
  // Counter 300 gives 44 * 65536 = 2883584. Below 256 the subtraction wraps as unsigned 32-bit
  // arithmetic, so the result still fits the low half of the word.
  const std::uint32_t position = (counter % kSceneCounterCycle) * 65536U - kSceneCallerOffset;
  return BaseVisitCommand{1, (std::uint64_t{caller} << 32) | position};
}

// An unreadable clock starts the frame clock at zero. Credits and the pending part of a tick are
// left as they are.
void restart_frame_clock(PacingState& state, const MonotonicClock& clock) {
  state.start_instant = clock.now().value_or(Duration{});
  state.reference = Duration{};
  state.running = Duration{};
}

void advance_by_elapsed(PacingState& state, PacingHost& host, Duration elapsed) {
  if (state.stop_error) return;
  note_profile(state, host);
  // Time that runs backwards changes nothing, not even the reference.
  if (elapsed < state.reference) return;
  const Duration delta = subtract(elapsed, state.reference);
  // A gap this long is skipped whole: the reference moves on, but no credits and no running time
  // are added.
  if (delta > kLongestCountedGap) {
    state.reference = elapsed;
    return;
  }
  // A requested pause does not stop the credits, only the running time below. The credits then pay
  // for base visits while the match stands still.
  if (!state.recorded_playback && state.input_active && !state.presentation_stalled) {
    const std::uint32_t ticks = take_fixed_ticks(state.accumulator, delta);
    state.visit_credits = saturating_increment(state.visit_credits, ticks);
    state.step_credits = saturating_increment(state.step_credits, ticks);
  }
  if (match_runs(state, host)) state.running = saturating_add(state.running, delta);
  state.reference = elapsed;
  // While the match is undecided its base visits run inside the match steps or in the per-frame
  // advance; once it is decided they run here.
  if (host.match_result_open()) return;
  run_credit_visits(state, host);
}

void catch_up_clock(PacingState& state, PacingHost& host, const MonotonicClock& clock) {
  advance_by_elapsed(state, host, elapsed_since(clock, state.start_instant));
}

// The credit is deducted only after the host has admitted the visit, so a refused visit costs
// nothing. Without credit this succeeds and does nothing.
std::expected<void, base::TextError> visit_from_credit(PacingState& state, PacingHost& host) {
  if (state.step_credits == 0) return {};
  ZK_TRY(host.admit_base_visit(base_visit_command(host.base_visit_scene())));
  state.step_credits -= 1;
  return {};
}

// Makes a limited number of visits per call and leaves the remaining credits for later. A failure
// is kept as the stop error, which ends this loop and blocks later clock advances.
void run_credit_visits(PacingState& state, PacingHost& host) {
  for (std::uint32_t n = 0; n < kCatchUpVisitLimit && !state.stop_error; ++n) {
    if (time_alarm_passed(state, host) || state.step_credits == 0) return;
    if (std::expected<void, base::TextError> visited = visit_from_credit(state, host); !visited) {
      state.stop_error = std::move(visited).error().message();
      return;
    }
  }
}

// False means that the match does not step now, which is no error. With count_credit the step also
// adds one visit credit and one step credit, for a step not paid for by the clock.
std::expected<bool, base::TextError> step_match_once(PacingState& state, PacingHost& host,
                                                     bool count_credit) {
  if (state.stop_error) return std::unexpected(base::TextError(*state.stop_error));
  if (time_alarm_passed(state, host)) return false;
  if (!match_runs(state, host) || host.turn_phase() == kTurnPhaseMatchComplete) return false;
  if (count_credit) {
    state.visit_credits = saturating_increment(state.visit_credits, 1);
    state.step_credits = saturating_increment(state.step_credits, 1);
  }
  note_profile(state, host);
  ZK_TRY(host.run_match_step());
  return true;
}

void set_requested_pause(PacingState& state, PacingHost& host, const MonotonicClock& clock, bool value) {
  // The time up to now is counted under the old pause setting before it changes.
  catch_up_clock(state, host, clock);
  state.requested_pause = value;
}

// The share of the next tick already elapsed: 5 ms of 20 gives a quarter of kRawOne. The product
// is formed in 64 bits, so it does not overflow.
base::Fixed interpolation_factor(Duration running) noexcept {
  if (running >= kTickDuration) return base::kFixedOne;
  // Below 20 ms: the seconds are zero and the quotient is below 1.0.
  const std::uint64_t raw = std::uint64_t{running.nanoseconds} * base::Fixed::kRawOne / kTickNanos;
  return base::Fixed::from_raw(static_cast<std::int32_t>(raw));
}

std::uint32_t advance_frame(PacingState& state, PacingHost& host, const MonotonicClock& clock,
                            RepaintDeadline& deadline, DisplayRefresh refresh) {
  const std::optional<Duration> began = clock.now();
  catch_up_clock(state, host, clock);

  std::uint32_t steps = 0;
  // Waiting cue events hold back the match steps just as a pause does, and credits are spent on
  // base visits instead.
  if (!match_runs(state, host) || host.cue_events_waiting()) {
    run_credit_visits(state, host);
  } else {
    while (steps < kFrameStepLimit && state.running >= kTickDuration) {
      // The first step is exempt from the time window, so even a slow frame moves the match on.
      // Further steps need a readable clock.
      if (steps > 0 && !within_extra_window(clock, began)) break;
      std::expected<bool, base::TextError> stepped = step_match_once(state, host, false);
      if (!stepped) {
        // An earlier stop error is kept, as it names the first cause.
        if (!state.stop_error) state.stop_error = std::move(stepped).error().message();
        break;
      }
      if (!*stepped) break;
      // Time is taken off only after a completed step, so a refused step leaves it in place.
      state.running = subtract(state.running, kTickDuration);
      ++steps;
    }
  }
  host.set_interpolation_factor(match_runs(state, host) ? interpolation_factor(state.running)
                                                        : base::kFixedOne);

  if (!state.stop_error && host.turn_phase() != kTurnPhaseMatchComplete) {
    // With a whole tick still owed, the deadline drops to zero to ask for a repaint at once.
    // Otherwise the next one is due a display period from now.
    if (state.running >= kTickDuration) {
      deadline.lower(Duration{});
    } else {
      deadline.lower(saturating_add(clock.now().value_or(Duration{}), frame_period(refresh)));
    }
  }
  return steps;
}

}  // namespace zk::runtime
