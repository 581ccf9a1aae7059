// SDL's audio output behind the audio device seam.
#include "zk/render/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace zk::render {
namespace {

using platform::AudioConverter;
using platform::AudioDeviceConfig;
using platform::AudioFormatSpec;
using platform::AudioStreamError;

constexpr int kFloatBytes = static_cast<int>(sizeof(float));

// The open streams, so that the event watch can tell a stream its device went away.
struct StreamRegistry {
  struct Entry {
    SDL_AudioDeviceID device = 0;
    platform::AudioStreamErrorCallback* on_error = nullptr;
  };
  std::mutex lock;
  std::vector<Entry> entries;
};

int sa_watch(void* user, SDL_Event* event) {
  auto& registry = *static_cast<StreamRegistry*>(user);
  if (event->type != SDL_AUDIODEVICEREMOVED && event->type != SDL_AUDIODEVICEADDED) return 0;
  std::lock_guard guard(registry.lock);
  for (const StreamRegistry::Entry& entry : registry.entries) {
    const bool removed = event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0 &&
                         event->adevice.which == entry.device;
    if (removed || SDL_GetAudioDeviceStatus(entry.device) == SDL_AUDIO_STOPPED) {
      (*entry.on_error)(AudioStreamError::kDeviceLost);
    }
  }
  return 0;
}

void sa_callback(void* user, Uint8* stream, int length) {
  auto* renderer = static_cast<platform::AudioRenderer*>(user);
  renderer->render(
      std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length / kFloatBytes)));
}

class SdlStream final : public platform::AudioStream {
 public:
  SdlStream(StreamRegistry& registry, SDL_AudioDeviceID device,
            std::shared_ptr<platform::AudioRenderer> renderer, platform::AudioStreamErrorCallback on_error)
      : registry_(registry), device_(device), renderer_(std::move(renderer)), on_error_(std::move(on_error)) {
    std::lock_guard guard(registry_.lock);
    registry_.entries.push_back({device_, &on_error_});
  }
  ~SdlStream() override {
    {
      std::lock_guard guard(registry_.lock);
      std::erase_if(registry_.entries, [&](const StreamRegistry::Entry& e) { return e.device == device_; });
    }
    // Closing waits for a running callback, after which the renderer is no longer used.
    SDL_CloseAudioDevice(device_);
  }
  std::expected<void, std::string> start() override {
    SDL_PauseAudioDevice(device_, 0);
    if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING)
      return std::unexpected(std::string(SDL_GetError()));
    return {};
  }

 private:
  StreamRegistry& registry_;
  SDL_AudioDeviceID device_;
  std::shared_ptr<platform::AudioRenderer> renderer_;
  platform::AudioStreamErrorCallback on_error_;
};

class SdlConverter final : public AudioConverter {
 public:
  explicit SdlConverter(SDL_AudioStream* stream) noexcept : stream_(stream) {}
  ~SdlConverter() override { SDL_FreeAudioStream(stream_); }
  SdlConverter(const SdlConverter&) = delete;
  SdlConverter& operator=(const SdlConverter&) = delete;
  bool put(std::span<const float> samples) noexcept override {
    fed_ = true;
    return SDL_AudioStreamPut(stream_, samples.data(), static_cast<int>(samples.size_bytes())) == 0;
  }
  void flush() noexcept override { static_cast<void>(SDL_AudioStreamFlush(stream_)); }
  // Clearing drops the queued data and the resampler's history, which is all a new sound must not see.
  // A stream that was never fed since it was made or cleared has neither: a sound stopped before its
  // first buffer gives its converter back without the clear, which frees and refills SDL's queue.
  bool reset() noexcept override {
    if (!fed_) return true;
    SDL_AudioStreamClear(stream_);
    fed_ = false;
    return true;
  }
  std::size_t available() const noexcept override {
    return static_cast<std::size_t>(std::max(0, SDL_AudioStreamAvailable(stream_))) / sizeof(float);
  }
  std::size_t take(std::span<float> out) noexcept override {
    const int got = SDL_AudioStreamGet(stream_, out.data(), static_cast<int>(out.size_bytes()));
    return got > 0 ? static_cast<std::size_t>(got) / sizeof(float) : 0;
  }

 private:
  SDL_AudioStream* stream_;
  // Written by the device callback in `put`; read by the UI thread in `reset`, which the mixer calls
  // only after the callback handed the sink back through its slot's state (release, then acquire).
  bool fed_ = false;
};

class SdlAudioOutput final : public platform::AudioOutput {
 public:
  SdlAudioOutput() { SDL_AddEventWatch(sa_watch, &registry_); }
  // The audio subsystem stays initialised until SDL_Quit: the last holder of the facility may be the
  // output thread, and SDL's subsystems are shut down on the main thread only.
  ~SdlAudioOutput() override { SDL_DelEventWatch(sa_watch, &registry_); }

  std::expected<AudioDeviceConfig, std::string> default_output() override {
    char* name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
      SDL_free(name);
      if (spec.freq <= 0 || spec.channels == 0)
        return std::unexpected(std::string("no default output format"));
      return AudioDeviceConfig{{static_cast<std::uint32_t>(spec.freq), spec.channels},
                               spec.samples != 0 ? spec.samples : kFallbackAudioConfig.buffer_frames};
    }
    // Drivers that cannot describe their default device (the disk and dummy drivers among them)
    // still name one; it takes the usual desktop format.
    if (SDL_GetNumAudioDevices(0) <= 0) return std::unexpected(std::string("no audio output device"));
    return kFallbackAudioConfig;
  }

  std::expected<std::unique_ptr<platform::AudioStream>, std::string> open_output(
      const AudioDeviceConfig& config, std::shared_ptr<platform::AudioRenderer> renderer,
      platform::AudioStreamErrorCallback on_error) override {
    SDL_AudioSpec desired{};
    desired.freq = static_cast<int>(config.format.sample_rate);
    desired.format = AUDIO_F32SYS;
    desired.channels = static_cast<Uint8>(config.format.channels);
    desired.samples = static_cast<Uint16>(config.buffer_frames);
    desired.callback = sa_callback;
    desired.userdata = renderer.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to the device itself, and the mixer's format stays the one asked.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    if (device == 0) return std::unexpected(std::string(SDL_GetError()));
    return std::make_unique<SdlStream>(registry_, device, std::move(renderer), std::move(on_error));
  }

  std::expected<std::unique_ptr<AudioConverter>, std::string> make_converter(AudioFormatSpec from,
                                                                             AudioFormatSpec to) override {
    if (from.channels == 0 || from.channels > 8 || to.channels == 0 || to.channels > 8) {
      return std::unexpected(std::string("unsupported channel count"));
    }
    SDL_AudioStream* stream = SDL_NewAudioStream(
        AUDIO_F32SYS, static_cast<Uint8>(from.channels), static_cast<int>(from.sample_rate), AUDIO_F32SYS,
        static_cast<Uint8>(to.channels), static_cast<int>(to.sample_rate));
    if (stream == nullptr) return std::unexpected(std::string(SDL_GetError()));
    return std::make_unique<SdlConverter>(stream);
  }

  // SDL keeps an error text per thread; a thread SDL did not create must free it itself.
  void release_thread_state() noexcept override { SDL_TLSCleanup(); }

 private:
  StreamRegistry registry_;
};

}  // namespace

std::expected<std::shared_ptr<platform::AudioOutput>, std::string> open_sdl_audio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::unexpected(std::string(SDL_GetError()));
  return std::make_shared<SdlAudioOutput>();
}

}  // namespace zk::render
