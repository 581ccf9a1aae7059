// The front end's menu cue on the data-job worker: the cue's WAV file of the game data is opened as
// an effects sample (at most 16 MiB) and decoded into a playable source, which the result pump hands
// to the front end's cue handler with the request's token and slot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::frontend_waveform {

struct FrontendCueRequest {
  std::shared_ptr<const assets::AssetStore> store;
  std::uint8_t slot = 0;
  std::uint64_t token = 0;
  // The slot's path in the audio subsystem's front-end cue table.
  std::string path;
};

// Sends `FrontendCueDecoded` whose source is a boxed `audio_store::AudioSource`, or `Failed`.
[[nodiscard]] data_source::DataJobMessage run_frontend_cue_job(FrontendCueRequest request,
                                                               const data_source::DataJobContext& context);

}  // namespace zk::frontend_waveform
