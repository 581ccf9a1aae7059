// The front-end cue job. The sample is opened on the effects channel, so its stream is bounded to
// 16 MiB; its bytes are then decoded from memory, which is what the effects channel plays from.
#include "zk/frontend_waveform/frontend_cue_job.h"

#include <utility>
#include <vector>

#include "zk/assets/asset_stream.h"
#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"
#include "zk/audio_store/playback_source.h"
#include "zk/data_source/load_cancelled.h"
#include "zk/jobs/source_jobs.h"

namespace zk::frontend_waveform {
namespace {

// Turns one cue file into a playable source: open_audio_sample finds the file, the loop gathers
// its whole stream into memory, and open_audio_source decodes from there. A failure at any step
// returns its text at once. The token and slot pass through unchanged, so the receiver can match
// the answer to its request.
constexpr std::uint8_t kEffectsChannel = 1;
constexpr std::size_t kReadChunkBytes = 65'536;

data_source::DataJobMessage failed(std::string text) {
  return data_source::Failed{std::move(text)};
}

}  // namespace

// Cancellation is looked at before the open and after the decode, not between chunks.
data_source::DataJobMessage run_frontend_cue_job(FrontendCueRequest request,
                                                 const data_source::DataJobContext& context) {
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  auto opened = jobs::open_audio_sample(*request.store, request.path, kEffectsChannel);
  if (!opened) return failed(opened.error());
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(opened->length));
  std::vector<std::uint8_t> chunk(kReadChunkBytes);
  for (;;) {
    auto read = opened->source->read(chunk);
    if (!read) return failed(read.error().message());
    // Zero bytes marks the end of the stream; the declared length is used only for the
    // reservation.
    if (*read == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*read));
  }
  audio_store::AudioSource source;
  // Taken before the vector is moved into the reader, and from the bytes really read.
  source.length = bytes.size();
  // The format crosses over as a plain cast, so its values must agree with those of AudioFormat.
  source.format = static_cast<audio_store::AudioFormat>(opened->format);
  source.reader = std::make_unique<audio_store::MemoryAudioReader>(std::move(bytes));
  auto decoded = audio_store::open_audio_source(audio_store::AudioChannel::Effects, std::move(source));
  if (!decoded) return failed(std::string(audio_store::message(decoded.error())));
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  return data_source::FrontendCueDecoded{std::move(opened->path),
                                         std::make_shared<audio_store::AudioSource>(*std::move(decoded)),
                                         request.token, request.slot};
}

}  // namespace zk::frontend_waveform
