// The presentation handoff: the small animated state that moves the screen from the live match to an
// action replay and back (the dim of the live scene, the curtain that covers the change of scene and
// the music duck), advanced in fixed 20 ms ticks. A catch-up applies at most 88 ticks one by one and
// resolves a longer gap at the handoff's fixed point without looping over every tick.
//
// A handoff error does not freeze the curtain: once the handoff cannot be kept the curtain lifts, so
// that the owner can return to the live match with the error shown instead of leaving the screen
// covered for ever.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/runtime/duration.h"
#include "zk/runtime/frame_pacing.h"

namespace zk::runtime {
struct MatchRuntimeState;
}  // namespace zk::runtime

namespace zk::action_replay {

// 1.0 in the 16.16 levels of the handoff.
inline constexpr std::int32_t kHandoffOne = 65'536;
inline constexpr std::uint32_t kHandoffTicksPerCall = 88;
inline constexpr std::int32_t kCurtainStep = 1'966;
inline constexpr std::int32_t kDimSnapDistance = 6'553;
inline constexpr std::int32_t kDimFall = 3'276;
inline constexpr std::int32_t kDuckTargetCeiling = 29'491;
inline constexpr std::int32_t kDuckTargetRise = 1'638;
inline constexpr std::int32_t kDuckFall = 196;
inline constexpr std::int32_t kDuckLevelRise = 655;

inline constexpr std::string_view kNoRetainedHandoffText =
    "recorded playback has no retained host presentation handoff";
inline constexpr std::string_view kMissedFixedPointText =
    "the admitted replay host or envelope did not reach its proved catch-up fixed point";

enum class CurtainPhase : std::uint8_t { kOpen = 0, kClosing = 1, kClosed = 2, kOpening = 3 };

struct PresentationHandoff {
  runtime::TickAccumulator ticks{};
  std::int32_t dim_level = 0;
  bool replay_visible = false;
  std::optional<std::string_view> handoff_error{};
  std::uint64_t pending_ticks = 0;
  std::uint32_t idle_ticks = 0;
  std::int32_t curtain_level = 0;
  CurtainPhase curtain_phase = CurtainPhase::kOpen;
  bool swap_ready = false;
  std::int32_t duck_level = 0;
  std::int32_t duck_target = 0;
  bool duck_requested = false;
  bool handoff_retained = false;
  // The two values of the live presentation that travel with the handoff unchanged.
  std::int32_t carried_word = 0;
  std::uint16_t carried_half = 0;
  friend bool operator==(const PresentationHandoff&, const PresentationHandoff&) = default;
};

// One handoff tick: the dim, the duck pair and (unless the round has ended) the curtain.
void step_handoff(PresentationHandoff& handoff, bool round_end) noexcept;

// Turns the elapsed wall time into handoff ticks (at most 12 per call) and applies the pending ones:
// 88 one by one, the rest at the fixed point, or, when the fixed point is not reached, none of them
// (they stay pending and the handoff error is recorded).
void catch_up_handoff(PresentationHandoff& handoff, bool round_end, runtime::Duration elapsed);

// The replay runtime plays through the live runtime's audio output: it takes the live runtime's
// audio side and sound registry in place of its own (none when the live runtime has none), and what it
// queued for audio while it was prepared is dropped.
void hand_off_audio_output(runtime::MatchRuntimeState& replay,
                           const runtime::MatchRuntimeState& live) noexcept;

// Whether the curtain covers the scene or is still closing over it.
[[nodiscard]] constexpr bool curtain_covering(const PresentationHandoff& handoff) noexcept {
  return handoff.curtain_phase == CurtainPhase::kClosing || handoff.curtain_phase == CurtainPhase::kClosed;
}

}  // namespace zk::action_replay
