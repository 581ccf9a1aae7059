// The front-end samples' desktop view and their playback.
#include "zk/settings_desk/frontend_samples_row.h"

#include <memory>
#include <utility>

#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/result_pump.h"
#include "zk/shell/desktop_state.h"

namespace zk::settings_desk {
namespace {

[[nodiscard]] std::string audio_error(audio_store::AudioError error) {
  return std::string(data_source::audio_error_text(audio_store::code(error)));
}

}  // namespace

frontend_samples::SampleDesktop sample_desktop(shell::DesktopState& desktop,
                                               frontend_samples::FrontendSampleFields& fields,
                                               std::uint8_t settings_page_choice) {
  // The desktop hands its retry request only to its taker: it is read here by taking it and asking
  // again, so that the root frame's pump still finds it.
  const bool retry_requested = desktop.take_audio_retry_request();
  if (retry_requested) desktop.request_audio_retry();
  return frontend_samples::SampleDesktop{
      .fields = &fields,
      .voices = &desktop.audio_host().voices(),
      .show_audio_status =
          [&desktop](std::string sentence) { desktop.show_audio_status(std::move(sentence)); },
      .data_root = desktop.asset_store(),
      .shell_page = static_cast<std::uint8_t>(desktop.page()),
      .settings_page_choice = settings_page_choice,
      .audio_retry_requested = retry_requested,
      .audio_opening = desktop.audio_host().pending(),
      .output_state = desktop.audio_host().output_state(),
  };
}

std::expected<void, std::string> play_frontend_sample(shell::DesktopState& desktop,
                                                      frontend_samples::FrontendSampleFields& fields,
                                                      std::uint16_t id, bool repeat) {
  const auto& samples = desktop.data().artwork().samples;
  const auto it = samples.find(id);
  if (it == samples.end() || it->second == nullptr)
    return std::unexpected(audio_error(audio_store::AudioError::ReadFailed));
  audio_store::AudioSource source{.reader = std::make_unique<audio_store::MemoryAudioReader>(it->second),
                                  .length = it->second->size(),
                                  .format = audio_store::AudioFormat::Wav};
  audio::AudioHost& host = desktop.audio_host();
  auto played = audio::play_on_channel(host, audio::AudioChannel::Effects, std::move(source), false, repeat);
  if (!played) return std::unexpected(audio_error(played.error()));
  // The voice just started is the last one; its tag keeps it apart from the other effect cues and
  // lifts the channel's cap of ordinary voices from it.
  host.voices().back().original_slot = frontend_samples::sample_voice_tag(id);
  fields.playback = frontend_samples::SamplePlayback{.data_root = desktop.asset_store(), .repeat = repeat};
  return {};
}

}  // namespace zk::settings_desk
