// The audio queues of the runtime and the commit of a translated cue record.
#include "zk/runtime/cue_queues.h"

#include <utility>

#include "zk/base/try.h"

namespace zk::runtime {

// A request that arrives at the limit is dropped without a signal, so the queue keeps the earliest
// ones.
void queue_audio_cue(CueQueues& queues, const engine::CueRequest& request) {
  if (queues.requests.size() >= kQueuedCueRequestLimit) return;
  queues.requests.push_back(request);
}

void commit_cue_record(CueQueues& queues, MatchCueAudio& audio, CueRecord record) {
  // Dropping the oldest entry first keeps the queue within its limit after the push.
  if (queues.environment.size() >= kEnvironmentAudioLimit) queues.environment.pop_front();
  // The commit reads the record before the move on the next line hands its contents to the event
  // queue.
  queues.environment.push_back(audio.commit_match_cues(record));
  queues.cue_events.push_back(std::move(record));
}

std::expected<void, base::TextError> commit_visit_cues(CueQueues& queues, MatchCueAudio& audio,
                                                       const CommittedCues& visit,
                                                       std::shared_ptr<const CueSourceRegistry> sources,
                                                       const CueSoundRegistry& sounds,
                                                       const CueTickBlock& tick, std::uint64_t serial) {
  CueRecord record =
      ZK_TRY(translate_committed_cues(visit, std::move(sources), sounds, tick, serial, queues.requests));
  // Cleared only after the translation has succeeded: a refusal returns above and leaves the
  // requests queued. The record holds its own copy by now.
  queues.requests.clear();
  commit_cue_record(queues, audio, std::move(record));
  return {};
}

}  // namespace zk::runtime
