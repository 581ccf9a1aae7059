// Committed cue translation. The engine plays no sounds: during a tick (and a base visit) it commits
// cue requests and cue markers in a fixed order, each marker pointing into one of three sidecar
// lists (raw actor cues, entity cues, common cues). After the tick the runtime checks every cue
// against the sources it admits and every marker against its sidecar, consumed first in, first out,
// and assembles the tick's cue record for audio and for the cue event queue. Any disagreement fails
// the step: the engine and the runtime have drifted apart, and nothing of the record is used.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/fixed.h"
#include "zk/base/text_error.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/request_journal.h"

namespace zk::runtime {

// Entity identities: 0 to 47 the actor slots, 48 to 559 the first 512 engine principals, 560 to 607
// the 48 attachment records, 609 to 63,860 the further principals; 608 names nothing.
inline constexpr std::uint64_t kActorIdentityLimit = 48;
inline constexpr std::uint64_t kFirstPrincipalIdentity = 48;
inline constexpr std::uint64_t kFirstAttachmentIdentity = 560;
inline constexpr std::uint64_t kLastAttachmentIdentity = 607;
inline constexpr std::uint64_t kUnusedIdentity = 608;
inline constexpr std::uint64_t kLastEntityIdentity = 63860;
inline constexpr std::size_t kCueSidecarLimit = 8192;

// Committed cue request kinds that produce cues.
inline constexpr std::uint32_t kPlainCueKind = 9;
inline constexpr std::uint32_t kLoopEffectKind = 11;
inline constexpr std::uint32_t kBankEffectKind = 12;
inline constexpr std::uint32_t kQueuedCueKind = 20;
inline constexpr std::uint32_t kToolSoundKind = 25;
inline constexpr std::uint32_t kToolStopKind = 26;

// Cue marker kinds.
inline constexpr std::uint32_t kRawActorMarker = 13;
inline constexpr std::uint32_t kRawActorMarkerAlt = 22;
inline constexpr std::uint32_t kEntityMarker = 17;
inline constexpr std::uint32_t kEntityMarkerAlt = 21;
inline constexpr std::uint32_t kCommonMarker = 19;
inline constexpr std::uint32_t kDirectCommonMarker = 23;
inline constexpr std::uint32_t kDirectCommonMarkerAlt = 24;

// The refusals, in the order the checks meet them.
inline constexpr std::string_view kNoPhysicalSourceText =
    "The committed cue has no admitted physical source.";
inline constexpr std::string_view kToolSoundWordsText = "The committed tool sound words are unsupported.";
inline constexpr std::string_view kEffectParametersText =
    "The committed queued effect parameters are unsupported.";
inline constexpr std::string_view kBankSelectorText =
    "The committed queued cue bank selector is unsupported.";
inline constexpr std::string_view kNoSpeechBankText = "The environment has no speech bank.";
inline constexpr std::string_view kNoCommonSourceText =
    "The common cue has no admitted physical or team source.";
inline constexpr std::string_view kRawOrderText =
    "Committed raw actor cue markers are out of order or exceed capacity.";
inline constexpr std::string_view kRawSourceText = "Committed raw actor cue has no admitted physical source.";
inline constexpr std::string_view kRawSidecarText = "Committed raw actor cue marker exceeds its sidecar.";
inline constexpr std::string_view kRawWordsText = "Committed raw actor cue source or words are invalid.";
inline constexpr std::string_view kEntityOrderText =
    "Committed entity cue markers are out of order or exceed capacity.";
inline constexpr std::string_view kEntitySidecarText = "Committed entity cue marker exceeds its sidecar.";
inline constexpr std::string_view kEntityAppearanceText =
    "Committed entity cue appearance or source is invalid.";
inline constexpr std::string_view kCommonCapacityText = "Committed common cue capacity exceeded.";
inline constexpr std::string_view kCommonOrderText =
    "Committed common cue markers are duplicated or out of order.";
inline constexpr std::string_view kCommonSidecarText = "Committed common cue marker exceeds its sidecar.";
inline constexpr std::string_view kCommonWordsText =
    "Committed common cue marker source or words are invalid.";
inline constexpr std::string_view kDirectCommonText = "Direct common cues need an admitted actor source.";
inline constexpr std::string_view kUnconsumedSidecarText =
    "Committed cue sidecars have missing or unconsumed FIFO markers.";

// One source a cue may come from: its entity identity, its physical identity with the identity's
// second word, and a flag byte (set for a principal whose state word is 1).
struct CueSource {
  std::uint64_t entity = 0;
  std::uint64_t physical = 0;
  std::uint64_t second = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const CueSource&, const CueSource&) = default;
};

// A registered physical identity of the engine, as cue lookups see it: the entity identity, the
// physical identity and its second word, and the 64-bit identity of the team of the body's owner
// (0 when it has none).
struct RegisteredCueSource {
  std::uint64_t entity = 0;
  std::uint64_t physical = 0;
  std::uint64_t second = 0;
  std::uint64_t team = 0;
  friend bool operator==(const RegisteredCueSource&, const RegisteredCueSource&) = default;
};

// The sources of one step: the admitted ones (occupied actor slots, engine principals and
// attachment records that are not vacant) and the registered identities used for lookups.
struct CueSourceRegistry {
  std::vector<CueSource> admitted{};
  std::vector<RegisteredCueSource> registered{};

  // The source of a cue's identity: an identity of 47 or less that names an occupied actor slot is
  // that slot; any other identity (a vacant slot too) must be registered.
  [[nodiscard]] std::optional<CueSource> find(std::uint64_t entity) const;
  // An admitted actor slot of that identity.
  [[nodiscard]] std::optional<CueSource> admitted_actor(std::uint64_t entity) const;
};

// Whether an identity names an engine principal or attachment record (48 to 607, 609 to 63,860).
[[nodiscard]] constexpr bool valid_non_actor_identity(std::uint64_t entity) noexcept {
  return (entity >= kFirstPrincipalIdentity && entity <= kLastAttachmentIdentity) ||
         (entity > kUnusedIdentity && entity <= kLastEntityIdentity);
}

// The types of a resolved cue that committed requests produce.
enum class ResolvedCueType : std::uint8_t {
  kPlain = 0,
  kToolSound = 1,
  kEffect = 2,
  kToolStop = 3,
};

// A common cue to resolve: type 0 names a physical identity and its second word, type 1 a team
// identity, type 2 an entity (never admitted here), type 3 the environment.
struct CommonCue {
  std::uint32_t type = 0;
  std::uint64_t physical = 0;
  std::uint64_t second = 0;
  std::uint64_t team = 0;
  std::uint32_t sound = 0;
  std::uint32_t bank = 0;
  std::int32_t volume = base::kFixedOne.raw();
  std::int32_t pitch = base::kFixedOne.raw();
  bool speech = false;
  friend bool operator==(const CommonCue&, const CommonCue&) = default;
};

// The audio side's sound registry: the sound a common cue with an admitted source plays, as a handle
// the audio side understands, or its refusal.
class CueSoundRegistry {
 public:
  CueSoundRegistry() = default;
  CueSoundRegistry(const CueSoundRegistry&) = delete;
  CueSoundRegistry& operator=(const CueSoundRegistry&) = delete;
  virtual ~CueSoundRegistry() = default;

  [[nodiscard]] virtual std::expected<std::uint64_t, base::TextError> resolve_sound_source(
      const CommonCue& cue) const = 0;
};

// The source a common cue resolved to, with its sound.
struct ResolvedCommonCue {
  std::uint64_t physical = 0;
  std::uint64_t second = 0;
  std::uint64_t sound = 0;
  friend bool operator==(const ResolvedCommonCue&, const ResolvedCommonCue&) = default;
};

struct ResolvedCue {
  ResolvedCueType type = ResolvedCueType::kPlain;
  std::uint64_t physical = 0;
  std::uint64_t second = 0;
  std::array<std::uint32_t, 3> words{};         // the request's words A, B and C
  std::int32_t volume = base::kFixedOne.raw();  // 16.16
  std::int32_t pitch = base::kFixedOne.raw();   // 16.16
  std::array<std::uint32_t, 2> parameters{};    // the tool sound's fixed parameters
  std::optional<std::uint64_t> sound{};         // a queued cue's resolved sound
  friend bool operator==(const ResolvedCue&, const ResolvedCue&) = default;
};

// What the engine committed in one tick or base visit. Requests and markers are journal index
// entries (source identity, kind, words A, B and C); the sidecars are the journal's committed actor
// requests, entity effects and common cues.
struct CommittedCues {
  std::span<const engine::JournalIndexEntry> requests{};
  std::span<const engine::JournalIndexEntry> markers{};
  std::span<const std::array<std::uint8_t, 20>> raw_actor{};
  std::span<const engine::EntityEffect> entity{};
  std::span<const engine::CommonCueRecord> common{};
};

// The engine's cue words that travel with a record.
struct CueTickBlock {
  std::uint64_t cue_epoch = 0;
  std::uint32_t music_fade = 0;  // 16.16
  friend bool operator==(const CueTickBlock&, const CueTickBlock&) = default;
};

struct RawActorCue {
  engine::JournalIndexEntry marker{};
  std::array<std::uint8_t, 20> entry{};
  friend bool operator==(const RawActorCue&, const RawActorCue&) = default;
};
struct EntityCue {
  engine::JournalIndexEntry marker{};
  engine::EntityEffect entry{};
  friend bool operator==(const EntityCue&, const EntityCue&) = default;
};
struct CommonMarkerCue {
  engine::JournalIndexEntry marker{};
  engine::CommonCueRecord entry{};
  friend bool operator==(const CommonMarkerCue&, const CommonMarkerCue&) = default;
};

// The cue record of one step.
struct CueRecord {
  std::vector<ResolvedCue> cues{};
  std::vector<engine::JournalIndexEntry> direct_common{};
  // The markers that carry presentation events, each with the sidecar entry it consumed.
  std::vector<RawActorCue> raw_actor{};
  std::vector<EntityCue> entity{};
  std::vector<CommonMarkerCue> common{};
  std::vector<engine::CueRequest> queued{};
  CueTickBlock tick{};
  std::uint64_t serial = 0;
  std::shared_ptr<const CueSourceRegistry> sources{};
};

// The common cue's source, and its sound.
[[nodiscard]] std::expected<ResolvedCommonCue, base::TextError> resolve_common_cue(
    const CueSourceRegistry& sources, const CueSoundRegistry& sounds, const CommonCue& cue);

// The cue of one committed request, nothing for a kind that produces none.
[[nodiscard]] std::expected<std::optional<ResolvedCue>, base::TextError> resolve_cue_request(
    const engine::JournalIndexEntry& request, const CueSourceRegistry& sources,
    const CueSoundRegistry& sounds);

// The cues of the committed requests, in order.
[[nodiscard]] std::expected<std::vector<ResolvedCue>, base::TextError> resolve_committed_cue_requests(
    std::span<const engine::JournalIndexEntry> requests, const CueSourceRegistry& sources,
    const CueSoundRegistry& sounds);

// The whole translation; `queued` are the CueRequests waiting in the runtime's queue, which the
// caller empties only when the translation succeeded.
[[nodiscard]] std::expected<CueRecord, base::TextError> translate_committed_cues(
    const CommittedCues& committed, std::shared_ptr<const CueSourceRegistry> sources,
    const CueSoundRegistry& sounds, const CueTickBlock& tick, std::uint64_t serial,
    std::span<const engine::CueRequest> queued);

}  // namespace zk::runtime
