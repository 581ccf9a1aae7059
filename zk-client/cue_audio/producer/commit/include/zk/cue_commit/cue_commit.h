// The audio of one match step as the desktop presents it, and its commit. A `CueFrame` carries the
// step's cue records (actor, entity, common, silent and failed cues), the pending environment
// requests, the ambient levels and the match's projection; `commit_match_cues` summarises it into a
// `CommittedCueBatch` of at most the last 8 cues with their names, records before requests.
//
// `OriginalMatchCueAudio` is the runtime's audio side: it reads each committed runtime cue record as
// such a frame over the match's projection, and its environment audio record is the batch's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/cue_projection/cue_projection.h"
#include "zk/engine/blast_sparks.h"
#include "zk/runtime/cue_queues.h"

namespace zk::cue_commit {

using cue_projection::AudioIdentity;
using cue_projection::CueProjection;

inline constexpr std::size_t kBatchCueLimit = 8;
inline constexpr std::uint32_t kNoSourceKind = 0xFFFFFFFF;
inline constexpr std::uint32_t kUnitWord = 0x10000;

enum class CueRecordKind : std::uint64_t { Actor = 0, Entity = 1, Common = 2, Silent = 3, Failed = 4 };

// Source kinds of a common or failed cue, and of a resolved cue (3 there: an environment request).
enum class CueSourceKind : std::uint32_t { Actor = 0, Team = 1, Producer = 2, Unnamed = 3 };

// The fields of an actor or entity cue.
struct MovementCue {
  std::array<std::uint64_t, 2> producer{};  // entity cues only
  std::uint32_t water = 0;
  std::uint32_t water_pitch = kUnitWord;
  std::uint32_t effect = 0;
  std::uint32_t effect_kind = 0;
  std::uint8_t raw_present = 0;
  std::uint32_t raw_sound = 0;
  std::uint32_t selector = 0;
  std::uint32_t raw_volume = kUnitWord;
  std::uint32_t raw_pitch = kUnitWord;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::uint32_t owner_team = 0;
  std::uint32_t sound = 0;
  std::uint32_t speech_mode = 0;

  [[nodiscard]] bool voice_like() const noexcept { return water == 0 && effect == 0; }
  friend bool operator==(const MovementCue&, const MovementCue&) = default;
};

struct CommonCue {
  std::uint32_t source_kind = 0;
  std::uint32_t team = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::uint32_t sound = 0;
  std::uint32_t group = 3;
  std::uint32_t volume = kUnitWord;
  std::uint32_t pitch = kUnitWord;
  std::uint32_t extra = 0;
  std::uint8_t speech = 0;
  std::uint8_t direct_speech = 0;
  friend bool operator==(const CommonCue&, const CommonCue&) = default;
};

struct FailedCue {
  std::string text;
  std::uint32_t source_kind = kNoSourceKind;
  std::uint32_t team = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::uint32_t sound = 0;
  friend bool operator==(const FailedCue&, const FailedCue&) = default;
};

struct CueRecord {
  CueRecordKind kind = CueRecordKind::Silent;
  MovementCue movement{};  // Actor and Entity
  CommonCue common{};      // Common
  FailedCue failed{};      // Failed
  friend bool operator==(const CueRecord&, const CueRecord&) = default;
};

struct VolumeRecord {
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::int32_t volume = 0x10000;
  friend bool operator==(const VolumeRecord&, const VolumeRecord&) = default;
};

using ProducerWords = std::array<std::uint64_t, 2>;

struct CueFrame {
  std::vector<CueRecord> records;
  std::vector<std::array<std::uint32_t, 6>> events;
  std::vector<std::vector<std::uint8_t>> sidecars;
  std::vector<VolumeRecord> volumes;
  std::optional<std::vector<AudioIdentity>> continuing_loops;
  std::optional<std::vector<ProducerWords>> live_producers;
  std::optional<std::vector<ProducerWords>> looping_producers;
  std::optional<std::vector<engine::CueRequest>> requests;
  std::uint32_t nuke_level = 0;
  std::uint32_t crowd_level = 0;
  std::shared_ptr<const CueProjection> projection;
  std::uint64_t step = 0;
};

struct ResolvedCue {
  std::uint32_t source_kind = 0;  // 0 actor, 1 team, 2 producer, 3 environment request
  std::uint32_t team = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::optional<std::string_view> name{};  // a static text
  std::uint32_t sound = 0;
  std::uint8_t speech = 0;
  friend bool operator==(const ResolvedCue&, const ResolvedCue&) = default;
};

struct CommittedCueBatch {
  std::vector<ResolvedCue> cues;  // at most 8, oldest first
  std::vector<std::array<std::uint32_t, 6>> events;
  std::vector<std::vector<std::uint8_t>> sidecars;
  std::shared_ptr<const CueProjection> projection;
  std::uint64_t step = 0;
};

[[nodiscard]] CommittedCueBatch commit_match_cues(const CueFrame& frame);

// The batch's cues as the bytes of an environment audio record, and back; names are read back from
// the sound tables, so the decoded names are the same static texts.
[[nodiscard]] std::vector<std::uint8_t> encode_committed_cues(std::span<const ResolvedCue> cues);
[[nodiscard]] std::expected<std::vector<ResolvedCue>, std::string> decode_committed_cues(
    std::span<const std::uint8_t> bytes);

// A committed runtime cue record read as the frame of its step: its resolved cues, raw actor,
// entity and common markers become cue records, its queued requests the request list.
[[nodiscard]] CueFrame cue_frame_of_record(const runtime::CueRecord& record,
                                           std::shared_ptr<const CueProjection> projection);

// The runtime's audio side of one match, over the match's projection.
class OriginalMatchCueAudio final : public runtime::MatchCueAudio {
 public:
  explicit OriginalMatchCueAudio(std::shared_ptr<const CueProjection> projection,
                                 std::vector<cue_projection::ActorAudioBinding> bindings = {});

  [[nodiscard]] runtime::EnvironmentAudioRecord commit_match_cues(const runtime::CueRecord& record) override;

  [[nodiscard]] const std::shared_ptr<const CueProjection>& projection() const noexcept {
    return projection_;
  }
  [[nodiscard]] const std::vector<cue_projection::ActorAudioBinding>& bindings() const noexcept {
    return bindings_;
  }
  // Stamps the projection with the desktop's match session, as a restarted presentation clock does.
  void restart_presentation(std::uint64_t session);
  // The frame of a drained cue event.
  [[nodiscard]] CueFrame frame_of(const runtime::CueRecord& record) const {
    return cue_frame_of_record(record, projection_);
  }

 private:
  std::shared_ptr<const CueProjection> projection_;
  std::vector<cue_projection::ActorAudioBinding> bindings_;
};

}  // namespace zk::cue_commit
