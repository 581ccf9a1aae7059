// The sound numbers that the simulation and the engine raise through actor requests (voices of
// request kind 9, effect sounds of kind 12) and cues. They index the match's audio cue table; the
// simulation only chooses them, so each number is named after the moment that raises it.
#pragma once

#include <array>
#include <cstdint>

namespace zk::sim {

// Getting up after a hard landing draws one of six voices, 11 to 16.
inline constexpr std::uint32_t kVoiceGetUpFirst = 11;
inline constexpr std::uint32_t kVoiceGetUpCount = 6;
// The sound of a voiced get-up, raised once part-way through its animation.
inline constexpr std::uint32_t kSoundGetUpLanded = 22;

// A flying tumbet that strikes something fast draws one of six voices, 35 to 40.
inline constexpr std::uint32_t kVoiceImpactFirst = 35;
inline constexpr std::uint32_t kVoiceImpactCount = 6;

// The fixed effect sounds of the two slot sound requests that name no sound of their own.
inline constexpr std::uint32_t kSoundSlotEffect = 36;
inline constexpr std::uint32_t kSoundSlotEffectAlternate = 54;

// The late-fuse warning cue chooses its voice by the warning's selector.
inline constexpr std::array<std::uint32_t, 3> kLateFuseWarningSounds{46, 48, 53};

// A tumbet that bumps into a ceiling, or is knocked over by a blast, draws one of three voices,
// 38 to 40.
inline constexpr std::uint32_t kVoiceBumpFirst = 38;
inline constexpr std::uint32_t kVoiceBumpCount = 3;

// The voices of a jump's take-off: forward, vertical and backflip.
inline constexpr std::uint32_t kVoiceJumpForward = 25;
inline constexpr std::uint32_t kVoiceJumpVertical = 26;
inline constexpr std::uint32_t kVoiceBackflip = 31;

// The water sounds of request kind 11: a body entering or leaving the water, and one skimming on it.
inline constexpr std::uint32_t kSoundSplash = 25;
inline constexpr std::uint32_t kSoundSkim = 26;

}  // namespace zk::sim
