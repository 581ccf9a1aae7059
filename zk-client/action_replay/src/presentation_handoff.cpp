// The presentation handoff's tick and its catch-up.
#include "zk/action_replay/presentation_handoff.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <utility>

#include "replay_texts.h"
#include "zk/base/crash.h"
#include "zk/runtime/match_runtime_state.h"

namespace zk::action_replay {
namespace {

// The duck pair repeats long before this many ticks (its transient and cycle are a few hundred);
// not repeating within it is a broken invariant.
constexpr std::uint64_t kDuckCycleSearchLimit = std::uint64_t{1} << 20;

[[nodiscard]] std::int32_t clamp_level(std::int32_t value) noexcept {
  return std::clamp(value, 0, kHandoffOne);
}

// The room left is tested before adding, so the sum cannot wrap: with 5 left below the maximum,
// adding 4 stops one short of it and adding 5 or more gives the maximum.
[[nodiscard]] std::uint32_t saturating_add32(std::uint32_t value, std::uint64_t by) noexcept {
  const std::uint64_t room = std::numeric_limits<std::uint32_t>::max() - value;
  return by >= room ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(value + by);
}

[[nodiscard]] bool duck_reason(const PresentationHandoff& h) noexcept {
  return h.replay_visible || h.duck_requested;
}

// The target moves first, then the level chases it. Neither move stops exactly at its goal, so the
// pair can overshoot, fall back and end in a repeating cycle instead of at rest. Without a reason
// the target drops to 0 at once and the level fades by kDuckFall a tick.
void step_duck(PresentationHandoff& h) noexcept {
  if (duck_reason(h)) {
    if (h.duck_target < kDuckTargetCeiling) {
      h.duck_target += kDuckTargetRise;
    } else if (h.duck_target > kDuckTargetCeiling) {
      h.duck_target -= kDuckFall;
    }
  } else {
    h.duck_target = 0;
  }
  h.duck_target = clamp_level(h.duck_target);
  if (h.duck_level < h.duck_target) {
    h.duck_level += kDuckLevelRise;
  } else if (h.duck_level > h.duck_target) {
    h.duck_level -= kDuckFall;
  }
  h.duck_level = clamp_level(h.duck_level);
}

[[nodiscard]] std::int32_t dim_target(const PresentationHandoff& h) noexcept {
  return h.replay_visible ? kHandoffOne : 0;
}

void step_curtain(PresentationHandoff& h) noexcept {
  // A handoff that cannot be kept lifts the curtain rather than leaving the scene covered.
  if (h.handoff_error && curtain_covering(h)) h.curtain_phase = CurtainPhase::kOpening;
  switch (h.curtain_phase) {
    case CurtainPhase::kOpen:
      h.curtain_level = std::max(0, h.curtain_level - kCurtainStep);
      h.idle_ticks = saturating_add32(h.idle_ticks, 1);
      break;
    case CurtainPhase::kClosing:
      h.curtain_level += kCurtainStep;
      if (h.curtain_level >= kHandoffOne) {
        h.curtain_level = kHandoffOne;
        // The replay is swapped in at full cover, on the very tick that reaches kHandoffOne. If it
        // is not ready by then, the curtain stays closed.
        if (h.swap_ready) {
          h.curtain_phase = CurtainPhase::kOpening;
          h.replay_visible = true;
        } else {
          h.curtain_phase = CurtainPhase::kClosed;
        }
      }
      break;
    case CurtainPhase::kClosed:
      break;
    case CurtainPhase::kOpening:
      h.curtain_level -= kCurtainStep;
      if (h.curtain_level <= 0) {
        h.curtain_level = 0;
        h.curtain_phase = CurtainPhase::kOpen;
        h.idle_ticks = saturating_add32(h.idle_ticks, 1);
      }
      break;
  }
}

// The duck pair after `ticks` more ticks, as if each were applied.
void advance_duck(PresentationHandoff& h, std::uint64_t ticks) {
  if (!duck_reason(h)) {
    h.duck_target = 0;
    // The tick count that surely reaches 0. With a level of 10 and a fall of 3 it is 4: three
    // ticks leave 1, the fourth clamps to 0. Fewer ticks cannot take more than the level, so the
    // narrowing cast below is in range.
    const std::uint64_t fall = static_cast<std::uint64_t>(h.duck_level) / kDuckFall + 1;
    h.duck_level =
        ticks >= fall ? 0 : clamp_level(h.duck_level - static_cast<std::int32_t>(ticks) * kDuckFall);
    return;
  }
  const auto key = [&h] {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(h.duck_target)) << 32) |
           static_cast<std::uint32_t>(h.duck_level);
  };
  std::unordered_map<std::uint64_t, std::uint64_t> seen;
  for (std::uint64_t done = 0; done < ticks; ++done) {
    const auto [at, fresh] = seen.emplace(key(), done);
    if (!fresh) {
      // The next pair depends only on the current one, since stepping leaves both duck reasons
      // alone, so a repeated pair proves a cycle. If the pair first seen at 40 returns at 100, the
      // cycle is 60, and of 1,010 ticks the 910 left reduce to 10 steps.
      const std::uint64_t cycle = done - at->second;
      const std::uint64_t rest = (ticks - done) % cycle;
      for (std::uint64_t i = 0; i < rest; ++i) step_duck(h);
      return;
    }
    ZK_CHECK(done < kDuckCycleSearchLimit, "the handoff's duck pair did not repeat");
    step_duck(h);
  }
}

}  // namespace

void step_handoff(PresentationHandoff& h, bool round_end) noexcept {
  const std::int32_t target = dim_target(h);
  // Dimming jumps to its target at once. Brightening goes by kDimFall and lands exactly when
  // close, which the equality test in catch_up_handoff relies on.
  if (target > h.dim_level || std::abs(target - h.dim_level) <= kDimSnapDistance) {
    h.dim_level = target;
  } else if (target < h.dim_level) {
    h.dim_level -= kDimFall;
  }
  step_duck(h);
  // The curtain goes last, so a swap made here reaches the dim and the duck on the next tick. At
  // round end it is frozen while those two go on.
  if (!round_end) step_curtain(h);
}

void catch_up_handoff(PresentationHandoff& h, bool round_end, runtime::Duration elapsed) {
  if (!h.handoff_retained && !h.handoff_error) h.handoff_error = kNoRetainedHandoffText;
  const std::uint32_t earned = runtime::take_fixed_ticks(h.ticks, elapsed);
  const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - h.pending_ticks;
  h.pending_ticks = earned > room ? std::numeric_limits<std::uint64_t>::max() : h.pending_ticks + earned;

  for (std::uint32_t n = 0; n < kHandoffTicksPerCall && h.pending_ticks > 0; ++n) {
    step_handoff(h, round_end);
    h.pending_ticks -= 1;
  }
  if (h.pending_ticks == 0) return;

  // The rest is resolved at the fixed point, which the handoff must have reached: the dim at its
  // target and the curtain at rest (open, or closed and waiting for a replay that is not ready).
  const bool open_at_rest = h.curtain_phase == CurtainPhase::kOpen && h.curtain_level == 0;
  // With an error set, the next step would open a closed curtain, so that state does not count as
  // rest.
  const bool closed_waiting = !h.handoff_error && h.curtain_phase == CurtainPhase::kClosed &&
                              h.curtain_level == kHandoffOne && !h.swap_ready;
  const bool at_rest = round_end || open_at_rest || closed_waiting;
  if (h.dim_level != dim_target(h) || !at_rest) {
    if (!h.handoff_error) h.handoff_error = kMissedFixedPointText;
    // The unspent ticks stay pending, so the next call goes on stepping from here.
    return;
  }
  const std::uint64_t remaining = std::exchange(h.pending_ticks, 0);
  // Matches step_curtain, which counts each tick of an open curtain as idle.
  if (!round_end && open_at_rest) h.idle_ticks = saturating_add32(h.idle_ticks, remaining);
  advance_duck(h, remaining);
}

void hand_off_audio_output(runtime::MatchRuntimeState& replay,
                           const runtime::MatchRuntimeState& live) noexcept {
  replay.services.audio = live.services.audio;
  replay.services.sounds = live.services.sounds;
  drop_replay_pending_events(replay);
}

}  // namespace zk::action_replay
