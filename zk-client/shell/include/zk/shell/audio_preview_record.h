// The desktop's audio: the audio records loaded at start, the audio host the settings page acts on
// (the program's once attached, before that a host on the null device), the request to retry the
// audio device, the match audio step the program installs, and the sound bank page's speech
// preview with its catalogue file and its services.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "zk/bank_preview/speech_preview.h"
#include "zk/shell/audio_records.h"

namespace zk::audio {
class AudioHost;
}

namespace zk::shell {

struct AudioPreviewRecord {
  bank_preview::SpeechPreviewState speech_preview;
  std::string speech_catalogue_file{bank_preview::kDefaultCatalogue};
  std::unique_ptr<bank_preview::SpeechPreviewServices> speech_services;
  DesktopAudioRecords records;
  std::unique_ptr<audio::AudioHost> null_host;
  audio::AudioHost* host = nullptr;
  bool retry_requested = false;
  std::function<void()> music_step;
};

}  // namespace zk::shell
