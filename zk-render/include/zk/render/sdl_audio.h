// The SDL backend of the audio device seam: SDL's audio subsystem with the default output device,
// opened in 32-bit float at the device's own rate and channel count and pulled by SDL's callback,
// and SDL's audio streams as the converters of each source's rate and channels. SDL reports no stream
// errors of its own: a removed output device (its SDL_AUDIODEVICEREMOVED event, seen through an event
// watch whenever the window's event loop pumps) and a device that SDL reports stopped count as lost.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "zk/platform/audio.h"

namespace zk::render {

// Initialises SDL's audio subsystem; call on the main thread. The error is SDL's own description.
[[nodiscard]] std::expected<std::shared_ptr<platform::AudioOutput>, std::string> open_sdl_audio();

// The configuration used when the driver names a default device but cannot tell its format.
inline constexpr platform::AudioDeviceConfig kFallbackAudioConfig{{48'000, 2}, 1'024};

}  // namespace zk::render
