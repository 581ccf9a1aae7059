// The runtime's audio queues: the CueRequests the menus queue for the next step (at most 64), the
// environment audio records the audio side made of each committed cue record (at most 64, the
// oldest dropped), and the cue events that the music playlist drains each frame. A committed cue
// record goes to the audio side's cue commit and then to the cue event queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/runtime/cue_translation.h"

namespace zk::runtime {

inline constexpr std::size_t kQueuedCueRequestLimit = 64;
inline constexpr std::size_t kEnvironmentAudioLimit = 64;

// What the audio side keeps of one committed cue record; its bytes are the audio side's own.
struct EnvironmentAudioRecord {
  std::uint64_t serial = 0;
  std::vector<std::uint8_t> bytes{};
  friend bool operator==(const EnvironmentAudioRecord&, const EnvironmentAudioRecord&) = default;
};

// The audio side's commit of a step's cues. It reports no failure.
class MatchCueAudio {
 public:
  MatchCueAudio() = default;
  MatchCueAudio(const MatchCueAudio&) = delete;
  MatchCueAudio& operator=(const MatchCueAudio&) = delete;
  virtual ~MatchCueAudio() = default;

  [[nodiscard]] virtual EnvironmentAudioRecord commit_match_cues(const CueRecord& record) = 0;
};

struct CueQueues {
  std::vector<engine::CueRequest> requests{};
  std::deque<EnvironmentAudioRecord> environment{};
  std::deque<CueRecord> cue_events{};
};

// Appends the request unless 64 are already waiting, in which case it is dropped.
void queue_audio_cue(CueQueues& queues, const engine::CueRequest& request);

// Commits a translated record: the oldest environment audio record is dropped when 64 are queued,
// the audio side's record of this one is appended, and the record joins the cue events.
void commit_cue_record(CueQueues& queues, MatchCueAudio& audio, CueRecord record);

// The translation of a base visit's cues with the queued CueRequests, then their commit. A failed
// translation changes nothing: the queued requests stay and nothing reaches audio.
[[nodiscard]] std::expected<void, base::TextError> commit_visit_cues(
    CueQueues& queues, MatchCueAudio& audio, const CommittedCues& visit,
    std::shared_ptr<const CueSourceRegistry> sources, const CueSoundRegistry& sounds,
    const CueTickBlock& tick, std::uint64_t serial);

}  // namespace zk::runtime
