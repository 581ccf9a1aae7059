// The desktop's single owner of sound output, used only on the UI thread. The output device is owned
// by the thread "zk-audio-output", which opens the default device, hands the UI thread the device's
// mixer through a one-message ready channel and then waits on a one-message stop channel before it
// closes the device. Every sound becomes a sink attached to that mixer; the host counts the attached
// sinks, notices a lost device, and holds the live voices and the three channel levels.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/audio/mixer.h"
#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"
#include "zk/platform/audio.h"

namespace zk::audio_store {
class ReadAhead;
}

namespace zk::audio {

using audio_store::AudioChannel;
using audio_store::AudioError;
using audio_store::AudioSource;

enum class AudioOutputState : std::uint8_t { Unavailable = 0, Ready = 1, Suspended = 2, Lost = 3 };

// The state's name, which is also its display text.
[[nodiscard]] std::string_view audio_output_state_name(AudioOutputState state) noexcept;

struct ChannelLevel {
  std::uint8_t muted = 0;     // 0 or 1
  std::uint8_t volume = 100;  // percent, 0 to 100
  friend bool operator==(const ChannelLevel&, const ChannelLevel&) = default;
};

// The level of a channel as a factor: 0 when muted, else the volume percent over 100.
[[nodiscard]] float channel_factor(ChannelLevel level) noexcept;

// The handle of one playing sink: its fault cell, its controls and the rate of its source. Dropping a
// handle that was not detached stops its sink.
class VoiceHandle {
 public:
  VoiceHandle(std::shared_ptr<MixerSink> sink, audio_store::PlaybackFault fault, std::uint32_t sample_rate,
              std::shared_ptr<audio_store::ReadAhead> ahead) noexcept;
  VoiceHandle(VoiceHandle&&) noexcept = default;
  VoiceHandle& operator=(VoiceHandle&& other) noexcept;
  VoiceHandle(const VoiceHandle&) = delete;
  VoiceHandle& operator=(const VoiceHandle&) = delete;
  ~VoiceHandle();

  [[nodiscard]] const audio_store::PlaybackFault& playback_state() const noexcept { return fault_; }
  [[nodiscard]] std::uint8_t fault() const noexcept { return fault_->value(); }
  [[nodiscard]] std::uint32_t sample_rate() const noexcept { return sample_rate_; }

  void set_volume(float volume) noexcept;
  [[nodiscard]] float volume() const noexcept;
  void set_paused(bool paused) noexcept;
  [[nodiscard]] bool paused() const noexcept;
  void stop() noexcept;
  [[nodiscard]] bool stopped() const noexcept;
  // Sources still queued in the sink: 1 while its sound plays, 0 once it has finished.
  [[nodiscard]] std::uint32_t queued() const noexcept;
  [[nodiscard]] bool ended() const noexcept;
  // Lets the sink play on when the handle is dropped.
  void detach() noexcept { detached_ = true; }
  [[nodiscard]] bool detached() const noexcept { return detached_; }
  // Plays the source at `speed` times its rate; only before the sink was first released.
  [[nodiscard]] bool set_playback_speed(double speed);
  // Decodes ahead of need what a sound that is decoded while it plays will play next, a looping
  // sound's next pass among it (UI thread).
  void prepare_ahead();

 private:
  friend class AudioHost;
  std::shared_ptr<MixerSink> sink_;
  audio_store::PlaybackFault fault_;
  std::uint32_t sample_rate_ = 0;
  std::shared_ptr<audio_store::ReadAhead> ahead_;
  std::shared_ptr<Mixer> mixer_;
  bool detached_ = false;
};

struct AudioVoice {
  std::optional<std::uint64_t> original_slot;
  VoiceHandle handle;
  std::uint32_t sample_rate = 0;
  float gain = 1.0F;
  bool keep = false;
  AudioChannel channel = AudioChannel::Effects;
};

// The voices of each channel and the original slots (below 64) that have a voice, bit n for slot n.
struct VoiceCensus {
  std::array<std::uint64_t, audio_store::kAudioChannelCount> voices{};  // Music, Effects, Speech
  std::uint64_t original_slots = 0;
};

inline constexpr std::size_t kReservedVoices = 21;
inline constexpr std::uint8_t kPollNothingYet = 254;
inline constexpr std::uint8_t kPollReceived = 255;
inline constexpr std::string_view kAudioOutputThreadName = "zk-audio-output";
inline constexpr std::size_t kAudioOutputThreadStack = 2 * 1024 * 1024;

struct OutputThreadLink;

// The release flag of one sink and the fault cell of its voice, made together in one block. The
// host keeps a block whose sink was let go and which nothing else holds, so that the next sound
// start takes it again instead of allocating.
struct SinkCells {
  std::atomic<bool> released{false};
  audio_store::PlaybackFaultCell fault;
};

class AudioHost {
 public:
  explicit AudioHost(std::shared_ptr<platform::AudioOutput> facility);
  AudioHost(const AudioHost&) = delete;
  AudioHost& operator=(const AudioHost&) = delete;
  ~AudioHost();

  // Starts a host thread unless one is usable: false when the output is already usable, true when a
  // thread is starting (or was already starting).
  [[nodiscard]] std::expected<bool, AudioError> start_audio_output();
  // 254 nothing received yet, 255 the mixer arrived and is kept, any other value an error code.
  [[nodiscard]] std::uint8_t poll_audio_output();
  void close_audio_output();
  [[nodiscard]] bool audio_output_lost() const noexcept;

  // Attaches a paused sink playing `source` on `channel`; the caller sets its volume and releases it.
  [[nodiscard]] std::expected<VoiceHandle, AudioError> play_source(AudioChannel channel, AudioSource source,
                                                                   bool repeat);
  [[nodiscard]] std::expected<VoiceHandle, AudioError> play_source_once(AudioChannel channel,
                                                                        AudioSource source) {
    return play_source(channel, std::move(source), false);
  }
  [[nodiscard]] std::expected<VoiceHandle, AudioError> play_source_repeated(AudioChannel channel,
                                                                            AudioSource source) {
    return play_source(channel, std::move(source), true);
  }

  // The voice list for changes. A voice added or changed may be one that pruning must remove, so the
  // next prune looks at every voice again.
  [[nodiscard]] std::vector<AudioVoice>& voices() noexcept {
    voices_scanned_ = false;
    census_valid_ = false;
    return voices_;
  }
  // The census of the voice list, counted again only after the list was taken for changes or
  // voices were removed.
  [[nodiscard]] const VoiceCensus& voice_census() noexcept;
  [[nodiscard]] const std::vector<AudioVoice>& voices() const noexcept { return voices_; }
  // Stops and removes every voice of an original slot. Removing voices leaves nothing new for a
  // prune to find, so the list keeps its scanned mark.
  void remove_original_voices(std::uint64_t slot) noexcept;
  // Whether a prune must look at every voice: the list was taken for changes, or `mixer` (the
  // current one, with `renders` buffers rendered so far) is not the mixer that had rendered the same
  // number of buffers when the list was last looked at. Only the mixer's thread ends a sink or raises a
  // voice's playback fault, and it does so while it renders.
  [[nodiscard]] bool voices_need_scan(const Mixer* mixer, std::uint64_t renders) const noexcept {
    return !voices_scanned_ || mixer == nullptr || mixer != scanned_mixer_ || renders != scanned_renders_;
  }
  void mark_voices_scanned(const Mixer* mixer, std::uint64_t renders) noexcept {
    voices_scanned_ = true;
    scanned_mixer_ = mixer;
    scanned_renders_ = renders;
  }
  [[nodiscard]] ChannelLevel level(AudioChannel channel) const noexcept {
    return levels_[static_cast<std::size_t>(channel)];
  }
  [[nodiscard]] const std::array<ChannelLevel, audio_store::kAudioChannelCount>& levels() const noexcept {
    return levels_;
  }
  // Sets a channel's level and the volume of every live voice of it (its factor times the voice's gain).
  void set_level(AudioChannel channel, ChannelLevel level) noexcept;
  [[nodiscard]] float channel_factor(AudioChannel channel) const noexcept {
    return audio::channel_factor(level(channel));
  }

  [[nodiscard]] bool pending() const noexcept { return pending_; }
  void set_pending(bool pending) noexcept { pending_ = pending; }
  [[nodiscard]] bool paused() const noexcept { return paused_; }
  // The user pauses or resumes all audio: every voice paused and the output `Suspended`, or the
  // voices of `Music` (and of the other channels unless the match is paused) released and `Ready`.
  void set_paused(bool paused) noexcept;
  [[nodiscard]] bool match_paused() const noexcept { return match_paused_; }
  void set_match_paused(bool paused) noexcept { match_paused_ = paused; }
  [[nodiscard]] AudioOutputState output_state() const noexcept { return output_state_; }
  void set_output_state(AudioOutputState state) noexcept { output_state_ = state; }
  [[nodiscard]] std::uint8_t last_error() const noexcept { return last_error_; }
  void set_last_error(std::uint8_t code) noexcept { last_error_ = code; }

  [[nodiscard]] std::size_t live_mixer_inputs() const noexcept { return live_mixer_inputs_.size(); }
  // Whether the last sound start took a cell block the host had kept rather than a new one. An
  // address cannot tell this: a new block may be allocated where a freed one was.
  [[nodiscard]] bool last_start_reused_cells() const noexcept { return last_start_reused_cells_; }
  [[nodiscard]] const std::shared_ptr<Mixer>& mixer() const noexcept { return mixer_; }
  [[nodiscard]] bool has_host() const noexcept { return host_ != nullptr; }
  [[nodiscard]] bool has_closing_host() const noexcept { return closing_host_ != nullptr; }

 private:
  struct HostEnds;
  std::shared_ptr<platform::AudioOutput> facility_;
  std::unique_ptr<HostEnds> host_;
  std::unique_ptr<HostEnds> closing_host_;
  std::vector<std::shared_ptr<SinkCells>> live_mixer_inputs_;
  std::vector<std::shared_ptr<SinkCells>> spare_cells_;
  // Cells of let-go sinks that a voice or a sink still held when they were looked at.
  std::vector<std::shared_ptr<SinkCells>> held_cells_;
  bool last_start_reused_cells_ = false;
  std::shared_ptr<std::atomic<bool>> lost_;
  std::shared_ptr<Mixer> mixer_;
  std::vector<AudioVoice> voices_;
  bool voices_scanned_ = false;
  bool census_valid_ = false;
  VoiceCensus census_{};
  const Mixer* scanned_mixer_ = nullptr;
  std::uint64_t scanned_renders_ = 0;
  std::array<ChannelLevel, audio_store::kAudioChannelCount> levels_{};
  bool pending_ = false;
  bool paused_ = false;
  bool match_paused_ = false;
  AudioOutputState output_state_ = AudioOutputState::Unavailable;
  std::uint8_t last_error_ = audio_store::kAudioSuccess;
};

// Every stream error except an underrun or overrun raises the lost flag.
void raise_output_lost(std::atomic<bool>& lost, platform::AudioStreamError error) noexcept;

// The body of the host thread; nothing but `start_audio_output` runs it.
void run_audio_output(std::shared_ptr<OutputThreadLink> link) noexcept;

}  // namespace zk::audio
