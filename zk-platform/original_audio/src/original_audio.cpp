// The original audio model: slot choice, gains, presentation handles and the ambient layers.
#include "zk/original_audio/original_audio.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "zk/audio/voices.h"
#include "zk/base/try.h"

namespace zk::original_audio {

namespace {

using audio::AudioOutputState;

// A unit volume of 65,536 divided by this step gives 64, the highest index that `gain_amplitude`
// accepts.
constexpr std::int64_t kGainStep = 1024;
constexpr std::int64_t kSilentAttenuation = -9999;

[[nodiscard]] std::string_view request_error_name(OriginalRequestError error) noexcept {
  switch (error) {
    case OriginalRequestError::Closed:
      return "Closed";
    case OriginalRequestError::InvalidId:
      return "InvalidId";
    case OriginalRequestError::MissingSource:
      return "MissingSource";
    case OriginalRequestError::FrequencyDivisionByZero:
      return "FrequencyDivisionByZero";
    case OriginalRequestError::FrequencyDivisionOverflow:
      return "FrequencyDivisionOverflow";
  }
  return "Closed";
}

// A suspended output counts as usable, so sounds can still be started and given slots while it is
// suspended.
[[nodiscard]] bool output_usable(const AudioHost& host) noexcept {
  return host.output_state() == AudioOutputState::Ready || host.output_state() == AudioOutputState::Suspended;
}

// Clears only the model's side: the host's voice must already be gone or be stopped by the caller.
// A bound handle loses its link to the slot but stays allocated, so its number isn't handed out
// again before its owner releases it. The link has to be cut here, or that handle would later act
// on whichever sound takes the slot next.
void free_slot(OriginalAudioModel& model, std::size_t slot) noexcept {
  OriginalSlot& s = model.slots[slot];
  if (s.bound != 0) model.handles[s.handle_entry].bound = 0;
  s.priority = -1;
  s.volume = 0;
  s.frequency = 0;
  s.bound = 0;
  s.in_use = 0;
}

// Gives null when no voice carries the slot number, so the caller must test the result.
[[nodiscard]] audio::AudioVoice* slot_voice(AudioHost& host, std::size_t slot) noexcept {
  for (audio::AudioVoice& voice : host.voices()) {
    if (voice.original_slot == slot) return &voice;
  }
  return nullptr;
}

}  // namespace

std::string OriginalAudioError::message() const {
  switch (kind) {
    case Kind::Audio:
      return std::string(audio_store::message(audio));
    case Kind::UnsupportedRequest:
      if (request == OriginalRequestError::InvalidId || request == OriginalRequestError::MissingSource) {
        return fmt::format("Unsupported original audio request: {}({})", request_error_name(request), value);
      }
      return fmt::format("Unsupported original audio request: {}", request_error_name(request));
    case Kind::UnsupportedGainIndex:
      return fmt::format("Unsupported original gain index: {}", value);
    case Kind::SampleMismatch:
      return "Audio sample does not match its registered source.";
    case Kind::WrongChannel:
      return "Original cues require Effects or Speech.";
    case Kind::AllVoicesHigherPriority:
      return "All original voices have higher priority.";
    case Kind::HandlesExhausted:
      return "All original presentation handles are retained.";
    case Kind::HandleNotAllocated:
      return fmt::format("Presentation handle {} is not allocated.", value);
  }
  return {};
}

// The free handles form a stack filled with 0 to 31 and popped from the top, so the first entry
// handed out is 31, which callers see as handle 32.
OriginalAudioModel new_original_audio_model() noexcept {
  OriginalAudioModel model;
  for (std::size_t i = 0; i < kPresentationHandleCount; ++i)
    model.free_handles[i] = static_cast<std::uint8_t>(i);
  model.free_count = kPresentationHandleCount;
  return model;
}

// The volume is clamped, cut to three quarters and then scaled by the master gain unless the sound
// carries the absolute bit. Unit volume gives 65,536 * 3 / 4 = 49,152 and index 48; with the
// master gain at half it becomes 24,576 and index 24. The 64-bit arithmetic keeps the products
// from overflowing, and a negative result ends as index 0.
std::uint32_t start_gain_index(std::int32_t volume, std::uint32_t sound, std::int32_t master_gain) noexcept {
  std::int64_t v = std::clamp<std::int64_t>(volume, 0, kUnitVolume);
  v = v * 3 / 4;
  if ((sound & kAbsoluteVolumeBit) == 0) v = v * master_gain / kUnitVolume;
  return static_cast<std::uint32_t>(std::max<std::int64_t>(v, 0) / kGainStep);
}

// Unlike a start, a change neither clamps nor takes three quarters, so unit volume gives index 64
// here and 48 there. Out-of-range volumes pass through for `gain_amplitude` to refuse: 66,560 /
// 1,024 is 65. Division truncates toward zero, so at unit master gain -5 still gives index 0.
std::int64_t change_gain_index(std::int32_t volume, std::uint32_t request_flags,
                               std::int32_t master_gain) noexcept {
  std::int64_t v = volume;
  if ((request_flags & kAbsoluteVolumeBit) == 0) v = v * master_gain / kUnitVolume;
  return v / kGainStep;
}

std::expected<float, OriginalAudioError> gain_amplitude(std::int64_t index) {
  if (index < 0 || index > static_cast<std::int64_t>(kFullGainIndex)) {
    return std::unexpected(OriginalAudioError::of(OriginalAudioError::Kind::UnsupportedGainIndex,
                                                  static_cast<std::uint32_t>(index)));
  }
  // Every sound start asks for one of these 65 values: they are worked out once.
  static const std::array<float, kFullGainIndex + 1> amplitudes = [] {
    // The zero fill supplies the silent entry 0; the loop starts at 1 because the logarithm of 0
    // is not finite.
    std::array<float, kFullGainIndex + 1> table{};
    for (std::uint32_t i = 1; i <= kFullGainIndex; ++i) {
      // The attenuation is in hundredths of a decibel, with 1,000 units for each halving of the
      // index. Index 32 gives -1000 and an amplitude of about 0.316; index 48 gives -415.04,
      // truncated to -415, and about 0.620.
      const double raw = std::trunc(1000.0 * std::log2(static_cast<double>(i) / kFullGainIndex));
      const std::int64_t attenuation =
          std::clamp<std::int64_t>(static_cast<std::int64_t>(raw), -32768, 32767);
      table[i] = attenuation < kSilentAttenuation
                     ? 0.0F
                     : static_cast<float>(std::pow(10.0, static_cast<double>(attenuation) / 2000.0));
    }
    return table;
  }();
  return amplitudes[static_cast<std::size_t>(index)];
}

// Any free slot wins, whatever the group. With all slots taken, the lowest priority is the
// candidate, and the group must be at least equal to it to evict. For priorities 9, 9, 8, 10, 8,
// 10, 9, 8 a group of 8 gets slot 7 and a group of 7 is refused.
std::expected<std::size_t, OriginalAudioError> choose_original_slot(const OriginalAudioModel& model,
                                                                    std::int32_t group) noexcept {
  for (std::size_t slot = 0; slot < kOriginalSlotCount; ++slot) {
    if (model.slots[slot].in_use == 0) return slot;
  }
  std::size_t lowest = 0;
  for (std::size_t slot = 1; slot < kOriginalSlotCount; ++slot) {
    // The `<=` makes the last of several equal slots win; with `<` the example would give slot 2.
    if (model.slots[slot].priority <= model.slots[lowest].priority) lowest = slot;
  }
  if (group < model.slots[lowest].priority) {
    return std::unexpected(OriginalAudioError::of(OriginalAudioError::Kind::AllVoicesHigherPriority));
  }
  return lowest;
}

// Leaves the model as it is, so callers follow it with `free_slot` to keep both sides in step.
void stop_original_slot(AudioHost& host, std::size_t slot) {
  host.remove_original_voices(slot);
}

// Brings the model in line with the host by freeing slots whose voice has gone, which also unbinds
// their handles. The prune has to come before the census for the census to reflect it.
void reconcile_original_slots(OriginalAudioModel& model, AudioHost& host) {
  (void)audio::prune_voices(host);
  // The host's census marks the slots that still have a voice.
  const std::uint64_t voiced = host.voice_census().original_slots;
  // Slot n is bit n of the mask, so slot 3 is still voiced when bit 3 is set.
  for (std::size_t slot = 0; slot < kOriginalSlotCount; ++slot) {
    if (model.slots[slot].in_use != 0 && ((voiced >> slot) & 1U) == 0) free_slot(model, slot);
  }
}

// Requests are checked for sample and channel before a slot is chosen, so those refusals evict
// nothing. Failures after the eviction leave the chosen slot free and do not bring the old sound
// back. The slot's fields are written only once the voice has started, so a failed start never
// leaves a slot marked in use.
std::expected<std::size_t, OriginalAudioError> start_original_request(OriginalAudioModel& model,
                                                                      AudioHost& host,
                                                                      const OriginalAudioRequest& request,
                                                                      OriginalSource source, bool keep) {
  using Kind = OriginalAudioError::Kind;
  // Slots of sounds that have ended must be freed first, or the choice below could evict a live
  // sound or refuse the request.
  reconcile_original_slots(model, host);
  (void)audio::prune_voices(host);
  if (!output_usable(host)) return std::unexpected(OriginalAudioError::of_audio(AudioError::OutputNotOpen));
  const std::uint32_t sample = request.sound & kSampleMask;
  // The flag bits are masked off before the comparison, and the source has to be registered under
  // the very sample that the request names.
  if (sample < kFirstSample || sample > kLastSample || sample != source.sample) {
    return std::unexpected(OriginalAudioError::of(Kind::SampleMismatch));
  }
  if (source.channel != AudioChannel::Effects && source.channel != AudioChannel::Speech) {
    return std::unexpected(OriginalAudioError::of(Kind::WrongChannel));
  }
  const std::size_t slot = ZK_TRY(choose_original_slot(model, request.group));
  if (model.slots[slot].in_use != 0) {
    // The evicted sound's handle stays allocated: its owner still releases it.
    stop_original_slot(host, slot);
    free_slot(model, slot);
  }
  (void)audio::prune_voices(host);
  // The eviction and the prune have run since the first check, so the earlier answer may no longer
  // hold.
  if (!output_usable(host)) return std::unexpected(OriginalAudioError::of_audio(AudioError::OutputNotOpen));
  if (source.source.length > kMaxOriginalSourceBytes) {
    return std::unexpected(OriginalAudioError::of_audio(AudioError::SourceSize));
  }
  const bool loop = (request.sound & kLoopBit) != 0;
  std::expected<audio::VoiceHandle, AudioError> played =
      host.play_source(source.channel, std::move(source.source), loop);
  if (!played) {
    host.set_last_error(audio_store::code(played.error()));
    return std::unexpected(OriginalAudioError::of_audio(played.error()));
  }
  audio::VoiceHandle handle = std::move(*played);
  // From here a refusal stops the new sink; dropping the handle releases it.
  const std::int64_t rate = handle.sample_rate();
  // Pitch is a fraction of 65,536: 0x8000 at a recorded rate of 22,050 gives 11,025.
  const std::int64_t frequency = static_cast<std::int64_t>(request.pitch) * rate / kUnitPitch;
  const std::uint32_t index = start_gain_index(request.volume, request.sound, model.master_gain);
  std::expected<float, OriginalAudioError> amplitude = gain_amplitude(index);
  // The start index can pass 64 only through a raised master gain: doubling it turns 48 into 96,
  // which is refused here.
  if (!amplitude) {
    handle.stop();
    return std::unexpected(amplitude.error());
  }
  // A pitch low enough to round to 0 skips the range check and the speed change, so the sound
  // plays at its recorded rate and the slot stores frequency 0.
  if (frequency != 0) {
    if (frequency < kMinFrequency || frequency > kMaxFrequency || rate == 0) {
      handle.stop();
      return std::unexpected(OriginalAudioError::of_audio(AudioError::OriginalUnsupported));
    }
    // The recorded rate needs no converter of its own: the sink already plays at it.
    if (frequency != rate) {
      (void)handle.set_playback_speed(static_cast<double>(frequency) / static_cast<double>(rate));
    }
  }
  if (auto started =
          audio::start_original_voice(host, slot, source.channel, std::move(handle), *amplitude, keep);
      !started) {
    return std::unexpected(OriginalAudioError::of_audio(started.error()));
  }
  OriginalSlot& s = model.slots[slot];
  s.priority = request.group;
  // The whole sound word is kept because a later volume change needs its absolute bit.
  s.request_flags = request.sound;
  s.volume = static_cast<std::int32_t>(std::clamp<std::int64_t>(request.volume, 0, kUnitVolume) * 3 / 4);
  s.frequency = static_cast<std::int32_t>(frequency);
  // The slot starts without a handle; `start_with_presentation_handle` links one afterwards.
  s.bound = 0;
  s.handle_entry = 0;
  s.in_use = 1;
  return slot;
}

// The pool is checked before the start, so no sound begins that could not get a handle. The entry
// is popped only after the start succeeds, so a refused request uses none up.
std::expected<std::uint32_t, OriginalAudioError> start_with_presentation_handle(
    OriginalAudioModel& model, AudioHost& host, const OriginalAudioRequest& request, OriginalSource source) {
  if (model.free_count == 0) {
    return std::unexpected(OriginalAudioError::of(OriginalAudioError::Kind::HandlesExhausted));
  }
  const std::size_t slot = ZK_TRY(start_original_request(model, host, request, std::move(source), true));
  const std::uint8_t entry = model.free_handles[--model.free_count];
  model.allocated[entry] = 1;
  // Handle and slot point at each other: calls by handle find the slot, and `free_slot` finds the
  // handle to unbind.
  model.handles[entry] = HandleEntry{1, slot};
  model.slots[slot].bound = 1;
  model.slots[slot].handle_entry = entry;
  // Numbers begin at 1, which leaves 0 free to be refused as never allocated.
  return static_cast<std::uint32_t>(entry) + 1;
}

std::expected<std::size_t, OriginalAudioError> check_presentation_handle(const OriginalAudioModel& model,
                                                                         std::uint32_t handle) noexcept {
  // The range tests must stand before the lookup, since handle 0 would otherwise index far outside
  // the array.
  if (handle < 1 || handle > kPresentationHandleCount || model.allocated[handle - 1] == 0) {
    return std::unexpected(OriginalAudioError::of(OriginalAudioError::Kind::HandleNotAllocated, handle));
  }
  return static_cast<std::size_t>(handle - 1);
}

// Works on a const model and so does not reconcile; a handle may still be bound after its sound
// ended, which is why the host's voices decide. An unallocated handle gives false, not an error.
bool presentation_handle_playing(const OriginalAudioModel& model, const AudioHost& host,
                                 std::uint32_t handle) noexcept {
  auto entry = check_presentation_handle(model, handle);
  if (!entry || model.handles[*entry].bound == 0) return false;
  const std::uint64_t slot = model.handles[*entry].slot;
  return std::ranges::any_of(host.voices(), [&](const audio::AudioVoice& voice) {
    return voice.original_slot == slot && voice.handle.queued() != 0;
  });
}

// Reconciling first unbinds the handle of an ended sound, and the call then succeeds without
// effect. The amplitude is worked out before anything is written, so a refused volume leaves slot
// and voice unchanged.
std::expected<void, OriginalAudioError> set_presentation_volume(OriginalAudioModel& model, AudioHost& host,
                                                                std::uint32_t handle, std::int32_t volume) {
  reconcile_original_slots(model, host);
  const std::size_t entry = ZK_TRY(check_presentation_handle(model, handle));
  if (model.handles[entry].bound == 0) return {};
  const std::size_t slot = static_cast<std::size_t>(model.handles[entry].slot);
  OriginalSlot& s = model.slots[slot];
  const float amplitude =
      ZK_TRY(gain_amplitude(change_gain_index(volume, s.request_flags, model.master_gain)));
  s.volume = volume;
  if (audio::AudioVoice* voice = slot_voice(host, slot); voice != nullptr) {
    // The voice keeps its gain without the channel factor, which is applied only to the value sent
    // to the sink.
    voice->gain = amplitude;
    voice->handle.set_volume(host.channel_factor(voice->channel) * amplitude);
  }
  return {};
}

// Stops the sound only while the handle is bound; after an eviction the slot belongs to another
// sound and must be left alone. The allocation check also keeps a second release from pushing the
// same entry onto the free stack twice.
std::expected<void, OriginalAudioError> release_presentation_handle(OriginalAudioModel& model,
                                                                    AudioHost& host, std::uint32_t handle) {
  const std::size_t entry = ZK_TRY(check_presentation_handle(model, handle));
  if (model.handles[entry].bound != 0) {
    const std::size_t slot = static_cast<std::size_t>(model.handles[entry].slot);
    stop_original_slot(host, slot);
    free_slot(model, slot);
  }
  model.handles[entry] = HandleEntry{};
  model.allocated[entry] = 0;
  model.free_handles[model.free_count++] = static_cast<std::uint8_t>(entry);
  return {};
}

// For each item a non-zero level starts it or, if it is active, changes its volume, while zero
// releases an active item and skips an inactive one. Each start adds an outcome, whether it worked
// or not; volume changes and releases add one only when they fail.
void set_ambient_layer(AmbientContext& context, std::array<std::size_t, 2> items, std::int32_t group,
                       std::int32_t level) {
  for (const std::size_t item : items) {
    AmbientItem& state = context.items[item];
    if (level != 0) {
      if (state.active != 0) {
        if (auto set = set_presentation_volume(context.model, context.host, state.handle, level); !set) {
          context.outcomes.emplace_back(std::unexpected(set.error().message()));
        }
        continue;
      }
      // The level is used as a start volume here and so is cut to three quarters, which a later
      // change to the same level is not: at unit master gain, 0x8000 gives index 24 now and 32
      // then.
      const OriginalAudioRequest request{kAmbientSounds[item], group, kUnitPitch, level, 0};
      AmbientOutcome started =
          context.start
              ? context.start(request)
              : AmbientOutcome(std::unexpected(std::string(audio_store::message(AudioError::OutputNotOpen))));
      // A failed start leaves the item inactive, so the next call with a non-zero level tries
      // again.
      if (started) state = AmbientItem{1, *started};
      context.outcomes.push_back(std::move(started));
    } else if (state.active != 0) {
      if (auto released = release_presentation_handle(context.model, context.host, state.handle); !released) {
        context.outcomes.emplace_back(std::unexpected(released.error().message()));
      }
      // The item is cleared even when the release failed, so the next zero level does not repeat
      // the error.
      state = AmbientItem{};
    }
  }
}

}  // namespace zk::original_audio
