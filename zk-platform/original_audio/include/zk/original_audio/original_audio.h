// The earlier game's own small mixer, reproduced over the voice list: eight voice slots with
// priorities, sounds addressed by a sample number, a pitch that multiplies the recorded rate, a 16.16
// volume turned into a gain index, and up to 32 presentation handles through which a sound is later
// made louder or quieter or released. The two ambient layers (the nuke and the crowd) are pairs of
// looping sounds started through presentation handles whose level follows the match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"

namespace zk::original_audio {

using audio::AudioHost;
using audio_store::AudioChannel;
using audio_store::AudioError;
using audio_store::AudioSource;

inline constexpr std::size_t kOriginalSlotCount = 8;
inline constexpr std::size_t kPresentationHandleCount = 32;
inline constexpr std::uint32_t kLoopBit = 0x10000;
inline constexpr std::uint32_t kAbsoluteVolumeBit = 0x20000;
inline constexpr std::uint32_t kSampleMask = 0xFFFF;
inline constexpr std::int32_t kUnitVolume = 0x10000;  // 16.16 full volume
inline constexpr std::int32_t kUnitPitch = 0x10000;   // 16.16 recorded rate
inline constexpr std::int32_t kMasterGain = 0x10000;  // 16.16
inline constexpr std::uint16_t kFirstSample = 1;
inline constexpr std::uint16_t kLastSample = 499;
inline constexpr std::uint32_t kFullGainIndex = 64;
inline constexpr std::int32_t kMinFrequency = 100;
inline constexpr std::int32_t kMaxFrequency = 192'000;
inline constexpr std::uint64_t kMaxOriginalSourceBytes = 16'777'216;

struct HandleEntry {
  std::uint32_t bound = 0;
  std::uint64_t slot = 0;
};

struct OriginalSlot {
  std::int32_t priority = -1;  // the request's group; -1 while free
  std::uint32_t request_flags = 0;
  std::int32_t volume = 0;
  std::int32_t frequency = 0;  // Hz; 0 plays at the recorded rate
  std::uint8_t bound = 0;
  std::uint8_t handle_entry = 0;
  std::uint8_t in_use = 0;
};

struct OriginalAudioModel {
  std::array<HandleEntry, kPresentationHandleCount> handles{};
  std::array<std::uint8_t, kPresentationHandleCount> allocated{};
  std::array<OriginalSlot, kOriginalSlotCount> slots{};
  std::array<std::uint8_t, kPresentationHandleCount> free_handles{};
  std::uint64_t free_count = 0;
  std::int32_t master_gain = kMasterGain;
};

struct OriginalAudioRequest {
  std::uint32_t sound = 0;  // sample number, loop bit, absolute-volume bit
  std::int32_t group = 0;   // also the priority when every slot is busy
  std::int32_t pitch = kUnitPitch;
  std::int32_t volume = kUnitVolume;
  std::uint32_t reserved = 0;
};

struct OriginalSource {
  AudioSource source;
  std::uint16_t sample = 0;
  AudioChannel channel = AudioChannel::Music;  // Music means none
};

enum class OriginalRequestError : std::uint8_t {
  Closed,
  InvalidId,
  MissingSource,
  FrequencyDivisionByZero,
  FrequencyDivisionOverflow,
};

struct OriginalAudioError {
  enum class Kind : std::uint8_t {
    Audio,
    UnsupportedRequest,
    UnsupportedGainIndex,
    SampleMismatch,
    WrongChannel,
    AllVoicesHigherPriority,
    HandlesExhausted,
    HandleNotAllocated,
  };
  Kind kind = Kind::Audio;
  AudioError audio = AudioError::OutputUnavailable;
  OriginalRequestError request = OriginalRequestError::Closed;
  std::uint32_t value = 0;  // the request error's number, the gain index or the handle

  [[nodiscard]] static OriginalAudioError of_audio(AudioError error) noexcept {
    return {Kind::Audio, error, {}, 0};
  }
  [[nodiscard]] static OriginalAudioError of(Kind kind, std::uint32_t value = 0) noexcept {
    return {kind, {}, {}, value};
  }
  // The display text of the error.
  [[nodiscard]] std::string message() const;
  friend bool operator==(const OriginalAudioError&, const OriginalAudioError&) = default;
};

[[nodiscard]] OriginalAudioModel new_original_audio_model() noexcept;

// The gain index of a start: the clamped volume at three quarters, with the master gain unless the
// sound word asks for an absolute volume, in steps of 1,024.
[[nodiscard]] std::uint32_t start_gain_index(std::int32_t volume, std::uint32_t sound,
                                             std::int32_t master_gain) noexcept;
// The gain index of a later volume change: no clamping and no three-quarter factor.
[[nodiscard]] std::int64_t change_gain_index(std::int32_t volume, std::uint32_t request_flags,
                                             std::int32_t master_gain) noexcept;
// The amplitude of a gain index (0 to 64): 0 at index 0, else ten to the attenuation over 2,000.
[[nodiscard]] std::expected<float, OriginalAudioError> gain_amplitude(std::int64_t index);

// The slot a request of `group` takes: the first free one, else the lowest priority (the highest
// number among equals) unless the group is lower than that priority.
[[nodiscard]] std::expected<std::size_t, OriginalAudioError> choose_original_slot(
    const OriginalAudioModel& model, std::int32_t group) noexcept;

[[nodiscard]] std::expected<std::size_t, OriginalAudioError> start_original_request(
    OriginalAudioModel& model, AudioHost& host, const OriginalAudioRequest& request, OriginalSource source,
    bool keep);
[[nodiscard]] std::expected<std::uint32_t, OriginalAudioError> start_with_presentation_handle(
    OriginalAudioModel& model, AudioHost& host, const OriginalAudioRequest& request, OriginalSource source);
[[nodiscard]] std::expected<void, OriginalAudioError> set_presentation_volume(OriginalAudioModel& model,
                                                                              AudioHost& host,
                                                                              std::uint32_t handle,
                                                                              std::int32_t volume);
[[nodiscard]] std::expected<void, OriginalAudioError> release_presentation_handle(OriginalAudioModel& model,
                                                                                  AudioHost& host,
                                                                                  std::uint32_t handle);
[[nodiscard]] std::expected<std::size_t, OriginalAudioError> check_presentation_handle(
    const OriginalAudioModel& model, std::uint32_t handle) noexcept;
void reconcile_original_slots(OriginalAudioModel& model, AudioHost& host);

// Whether the voice of a bound handle is still in the voice list with sound queued.
[[nodiscard]] bool presentation_handle_playing(const OriginalAudioModel& model, const AudioHost& host,
                                               std::uint32_t handle) noexcept;

// Stops and removes every voice of an original slot.
void stop_original_slot(AudioHost& host, std::size_t slot);

inline constexpr std::size_t kAmbientItemCount = 4;
inline constexpr std::int32_t kNukeGroup = 10;
inline constexpr std::int32_t kCrowdGroup = 9;
inline constexpr std::array<std::uint32_t, kAmbientItemCount> kAmbientSounds = {0x10003, 0x10004, 0x10001,
                                                                                0x10002};
inline constexpr std::array<std::size_t, 2> kNukeItems = {0, 1};
inline constexpr std::array<std::size_t, 2> kCrowdItems = {2, 3};

struct AmbientItem {
  std::uint32_t active = 0;
  std::uint32_t handle = 0;
  friend bool operator==(const AmbientItem&, const AmbientItem&) = default;
};
using AmbientItems = std::array<AmbientItem, kAmbientItemCount>;

// One result of a layer change: the handle of a started sound, or a failure's text.
using AmbientOutcome = std::expected<std::uint32_t, std::string>;
// The cue presentation's environment path: starts a request with a presentation handle.
using AmbientStarter = std::function<AmbientOutcome(const OriginalAudioRequest&)>;

struct AmbientContext {
  OriginalAudioModel& model;
  AmbientItems& items;
  AudioHost& host;
  std::vector<AmbientOutcome>& outcomes;
  AmbientStarter start;
};

// Follows a layer's level: a new level changes an active item's volume or starts an inactive one;
// level 0 releases an active item.
void set_ambient_layer(AmbientContext& context, std::array<std::size_t, 2> items, std::int32_t group,
                       std::int32_t level);

}  // namespace zk::original_audio
