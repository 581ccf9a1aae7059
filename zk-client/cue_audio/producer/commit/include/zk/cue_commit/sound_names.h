// The earlier game's sound names: the effect files of "Data/Wav/Effects/", the phrases of a speech
// bank, and the names that engine sound ids and environment requests resolve to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/engine/blast_sparks.h"

namespace zk::cue_commit {

inline constexpr std::size_t kEffectSoundCount = 86;
inline constexpr std::size_t kSpeechSoundCount = 56;
inline constexpr std::uint32_t kLoopSoundClass = 1;
// The effect indexes that may loop, as a bit mask over the index: 21, 29, 30, 33, 34, 45, 46, 47, 52.
inline constexpr std::uint64_t kLoopEffectMask = 0x10E00660200000;

extern const std::array<std::string_view, kEffectSoundCount> effect_wav_names;
extern const std::array<std::string_view, kSpeechSoundCount> speech_wav_names;

[[nodiscard]] constexpr std::uint32_t sound_class(std::uint32_t sound) noexcept {
  return sound >> 16;
}
[[nodiscard]] constexpr std::uint32_t sound_index(std::uint32_t sound) noexcept {
  return sound & 0xFFFF;
}
[[nodiscard]] constexpr bool loop_effect_index(std::uint32_t index) noexcept {
  return index < 64 && ((kLoopEffectMask >> index) & 1U) != 0;
}

// The name of an engine sound id: class 0 (or class 1 for a looping effect), a nonzero index within
// the table of effects or, with `speech`, of phrases.
[[nodiscard]] std::optional<std::string_view> engine_sound_name(std::uint32_t sound, bool speech) noexcept;

// The file of "Data/Wav/Effects/" that an environment request names, if every condition holds.
[[nodiscard]] std::optional<std::string_view> request_wav_name(const engine::CueRequest& request) noexcept;

}  // namespace zk::cue_commit
