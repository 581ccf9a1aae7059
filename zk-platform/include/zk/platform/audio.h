// The audio device seam: the platform's sound output as the program's audio host uses it. A backend
// reports the default output device's format, opens an output stream on it that pulls interleaved
// 32-bit float frames from a renderer on the facility's own thread, reports stream errors through a
// callback, and converts a source's channel count and sample rate into the device's. Everything the
// program decides about sound (the mixer, voices, channels, checks and budgets) sits above this
// interface. `NullAudioOutput` is the form without any device, for headless runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace zk::platform {

// Interleaved frames of `channels` samples at `sample_rate` frames per second.
struct AudioFormatSpec {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  friend bool operator==(const AudioFormatSpec&, const AudioFormatSpec&) = default;
};

// The default output device's configuration: its format and the frames it asks for per callback.
struct AudioDeviceConfig {
  AudioFormatSpec format{};
  std::uint32_t buffer_frames = 0;
};

// What an open output stream pulls its samples from, on the facility's own thread. It must fill the
// whole buffer (silence where it has nothing) without blocking.
class AudioRenderer {
 public:
  virtual ~AudioRenderer() = default;
  virtual void render(std::span<float> interleaved) noexcept = 0;
};

// The stream errors a backend reports. An underrun or overrun only means a late buffer; every other
// error means the device can no longer play.
enum class AudioStreamError : std::uint8_t { kUnderrunOrOverrun = 0, kDeviceLost = 1 };
using AudioStreamErrorCallback = std::function<void(AudioStreamError)>;

// An open output stream; destroying it stops playback and releases the device, after which the
// renderer is never called again.
class AudioStream {
 public:
  AudioStream() = default;
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;
  virtual ~AudioStream() = default;
  [[nodiscard]] virtual std::expected<void, std::string> start() = 0;
};

// Converts interleaved float frames of one format into another. Samples put in come out converted,
// in order; `flush` marks the end of the input so that the last frames come out too. Used by one
// thread at a time.
class AudioConverter {
 public:
  virtual ~AudioConverter() = default;
  [[nodiscard]] virtual bool put(std::span<const float> samples) noexcept = 0;
  virtual void flush() noexcept = 0;
  // Converted samples waiting to be taken.
  [[nodiscard]] virtual std::size_t available() const noexcept = 0;
  // Takes at most `out.size()` converted samples; returns how many it wrote.
  [[nodiscard]] virtual std::size_t take(std::span<float> out) noexcept = 0;
  // Empties the converter and returns it to the state it was made in, so that it can serve another
  // sound of the same format; false when it cannot, and then it must not be used again.
  [[nodiscard]] virtual bool reset() noexcept { return false; }
};

class AudioOutput {
 public:
  AudioOutput() = default;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  virtual ~AudioOutput() = default;

  // The default output device and its default configuration; an error when there is none.
  [[nodiscard]] virtual std::expected<AudioDeviceConfig, std::string> default_output() = 0;
  // Opens a stream on the default device with `config`, pulling from `renderer`; `on_error` may be
  // called on any thread while the stream exists.
  [[nodiscard]] virtual std::expected<std::unique_ptr<AudioStream>, std::string> open_output(
      const AudioDeviceConfig& config, std::shared_ptr<AudioRenderer> renderer,
      AudioStreamErrorCallback on_error) = 0;
  // A converter from `from` to `to`; an error when the facility cannot convert between them.
  [[nodiscard]] virtual std::expected<std::unique_ptr<AudioConverter>, std::string> make_converter(
      AudioFormatSpec from, AudioFormatSpec to) = 0;
  // Called by a thread of the program that used the facility, as its last call into it, so that a
  // backend can release what it kept for that thread.
  virtual void release_thread_state() noexcept {}
};

// The program's own converter: channels mapped by position (a channel the source lacks repeats the
// source's channels in turn, extra source channels are averaged into the channel of their position)
// and linear interpolation between frames. The null form and test doubles convert with it.
[[nodiscard]] std::expected<std::unique_ptr<AudioConverter>, std::string> make_linear_audio_converter(
    AudioFormatSpec from, AudioFormatSpec to);

// No device: the default output is absent, so the audio host reports its output unavailable.
class NullAudioOutput final : public AudioOutput {
 public:
  [[nodiscard]] std::expected<AudioDeviceConfig, std::string> default_output() override {
    return std::unexpected(std::string("no audio output device"));
  }
  [[nodiscard]] std::expected<std::unique_ptr<AudioStream>, std::string> open_output(
      const AudioDeviceConfig&, std::shared_ptr<AudioRenderer>, AudioStreamErrorCallback) override {
    return std::unexpected(std::string("no audio output device"));
  }
  [[nodiscard]] std::expected<std::unique_ptr<AudioConverter>, std::string> make_converter(
      AudioFormatSpec from, AudioFormatSpec to) override {
    return make_linear_audio_converter(from, to);
  }
};

}  // namespace zk::platform
