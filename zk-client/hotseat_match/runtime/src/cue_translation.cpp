// Resolution of committed cue requests and the FIFO walk of the cue markers over their sidecars.
#include "zk/runtime/cue_translation.h"

#include <algorithm>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"

namespace zk::runtime {
namespace {

// Volume and pitch are stored as raw fixed-point words, so these are 1.0 and 2.0 in that form. A
// pitch of 2.0 is the octave up.
constexpr std::int32_t kOne = base::kFixedOne.raw();
constexpr std::int32_t kTwo = 2 * base::kFixedOne.raw();
// The fixed parameters of a tool sound.
constexpr std::array<std::uint32_t, 2> kToolSoundParameters{1, 3};
// The loop effect's admitted channels, and the bank effect's admitted banks.
constexpr std::array<std::uint32_t, 2> kLoopEffectChannels{25, 26};
constexpr std::array<std::uint32_t, 3> kBankEffectBanks{1, 3, 5};
// The bank effect that plays an octave up: bank 5, sound 23.
constexpr std::uint32_t kHighBank = 5;
constexpr std::uint32_t kHighBankSound = 23;
// Markers that are resolved where they stand, as committed requests.
constexpr std::array<std::uint32_t, 5> kInPlaceMarkers{14, 15, 16, 18, kQueuedCueKind};

[[nodiscard]] base::TextError refusal(std::string_view text) {
  return base::TextError(text);
}

// Gates resolve_cue_request: a kind outside this list yields no cue and no error, and one inside
// it must resolve or the translation is refused.
[[nodiscard]] bool taken_kind(std::uint32_t kind) noexcept {
  switch (kind) {
    case kPlainCueKind:
    case kLoopEffectKind:
    case kBankEffectKind:
    case kQueuedCueKind:
    case kToolSoundKind:
    case kToolStopKind:
      return true;
    default:
      return false;
  }
}

template <std::size_t N>
[[nodiscard]] bool one_of(std::uint32_t value, const std::array<std::uint32_t, N>& values) noexcept {
  return std::ranges::find(values, value) != values.end();
}

// Reads the first four of the twenty bytes, lowest byte first, whatever the host's byte order.
// Bytes 0x78, 0x56, 0x34, 0x12 give 0x12345678.
[[nodiscard]] std::uint32_t le32(const std::array<std::uint8_t, 20>& bytes) noexcept {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Fills what every kind shares and copies the three request words unchanged. Sound, volume, pitch
// and parameters keep their defaults until the caller sets them.
[[nodiscard]] ResolvedCue cue_of(ResolvedCueType type, const CueSource& source,
                                 const engine::JournalIndexEntry& r) {
  ResolvedCue cue;
  cue.type = type;
  cue.physical = source.physical;
  cue.second = source.second;
  cue.words = r.data;
  return cue;
}

// The FIFO positions of the three sidecars while the markers are walked.
struct SidecarCursor {
  // For the raw and entity sidecars the count consumed is also the position the next marker must
  // name.
  std::size_t raw = 0;
  std::size_t entity = 0;
  std::size_t common = 0;  // common entries consumed
  // Empty until the first common marker, so that position 0 is accepted as a start.
  std::optional<std::uint32_t> last_common{};
};

// Matches one marker to the next raw entry. The record and the cursor change only after every
// check has passed.
[[nodiscard]] std::expected<void, base::TextError> consume_raw_actor(const engine::JournalIndexEntry& marker,
                                                                     const CommittedCues& committed,
                                                                     const CueSourceRegistry& sources,
                                                                     SidecarCursor& cursor,
                                                                     CueRecord& record) {
  const std::uint32_t position = marker.data[2];
  // The position must equal the cursor, which refuses repeats and gaps alike: after two markers
  // the cursor is 2, and a marker naming 1 or 3 is refused.
  if (committed.raw_actor.size() > kCueSidecarLimit || position != cursor.raw) {
    return std::unexpected(refusal(kRawOrderText));
  }
  // Only the existence of the source matters here; the values found are not stored in the record.
  if (!sources.find(marker.entity)) return std::unexpected(refusal(kRawSourceText));
  // The position equals the cursor by now, so this catches one marker more than the sidecar has
  // entries. It must precede the indexing below.
  if (position >= committed.raw_actor.size()) return std::unexpected(refusal(kRawSidecarText));
  const std::array<std::uint8_t, 20>& entry = committed.raw_actor[position];
  // The marker repeats the entry's source word.
  if (marker.data[1] != le32(entry)) return std::unexpected(refusal(kRawWordsText));
  record.raw_actor.push_back(RawActorCue{marker, entry});
  ++cursor.raw;
  return {};
}

// Follows the same strict order as the raw walk, but the marker carries its position in word 0 and
// the appearance in words 1 and 2.
[[nodiscard]] std::expected<void, base::TextError> consume_entity(const engine::JournalIndexEntry& marker,
                                                                  const CommittedCues& committed,
                                                                  const CueSourceRegistry&,
                                                                  SidecarCursor& cursor, CueRecord& record) {
  const std::uint32_t position = marker.data[0];
  if (committed.entity.size() > kCueSidecarLimit || position != cursor.entity) {
    return std::unexpected(refusal(kEntityOrderText));
  }
  if (position >= committed.entity.size()) return std::unexpected(refusal(kEntitySidecarText));
  const engine::EntityEffect& entry = committed.entity[position];
  // Word 1 is the low half and word 2 the high half. Words 5 and 1 give 4294967301, which must
  // equal the entry's handle.
  const std::uint64_t appearance = std::uint64_t{marker.data[1]} | (std::uint64_t{marker.data[2]} << 32);
  // The entry's third word is the engine's owner or effect word (a body's owner team and member, a
  // burst's sprite), never a cue source of its own, so it is not looked up: the cue's source is the
  // entity itself. Looked up, every cue of an owned mine or a bursting vase stopped the match.
  if (entry.entity != marker.entity || !valid_non_actor_identity(entry.entity) ||
      entry.handle != appearance) {
    return std::unexpected(refusal(kEntityAppearanceText));
  }
  record.entity.push_back(EntityCue{marker, entry});
  ++cursor.entity;
  return {};
}

// Unlike the other two walks, this one asks only for rising positions and counts the entries
// separately. The final count check in translate_committed_cues then rules out gaps.
[[nodiscard]] std::expected<void, base::TextError> consume_common(const engine::JournalIndexEntry& marker,
                                                                  const CommittedCues& committed,
                                                                  SidecarCursor& cursor, CueRecord& record) {
  const std::uint32_t position = marker.data[0];
  if (committed.common.size() > kCueSidecarLimit) return std::unexpected(refusal(kCommonCapacityText));
  // Positions 0 and then 2 pass here, but entry 1 stays unconsumed and the whole translation is
  // refused at the end. A repeated position is refused at once.
  if (cursor.last_common && position <= *cursor.last_common)
    return std::unexpected(refusal(kCommonOrderText));
  if (position >= committed.common.size()) return std::unexpected(refusal(kCommonSidecarText));
  // A common marker is the journal's common-cue entry: the all-ones source, its position and two
  // zero words.
  if (marker.entity != engine::kCommonCueEntity || marker.data[1] != 0 || marker.data[2] != 0) {
    return std::unexpected(refusal(kCommonWordsText));
  }
  record.common.push_back(CommonMarkerCue{marker, committed.common[position]});
  cursor.last_common = position;
  ++cursor.common;
  return {};
}

}  // namespace

// An identity at or above the actor limit is turned away before the search, so it is never
// admitted as an actor even if the list holds it.
std::optional<CueSource> CueSourceRegistry::admitted_actor(std::uint64_t entity) const {
  if (entity >= kActorIdentityLimit) return std::nullopt;
  const auto it = std::ranges::find(admitted, entity, &CueSource::entity);
  if (it == admitted.end()) return std::nullopt;
  return *it;
}

// Admitted actors take precedence: an entity in both lists gets its admitted values. The
// registered list serves the rest, and an entity in neither gives an empty result.
std::optional<CueSource> CueSourceRegistry::find(std::uint64_t entity) const {
  if (std::optional<CueSource> actor = admitted_actor(entity)) return actor;
  const auto it = std::ranges::find(registered, entity, &RegisteredCueSource::entity);
  if (it == registered.end()) return std::nullopt;
  return CueSource{it->entity, it->physical, it->second, 0};
}

// Type 0 looks for an exact pair of physical and second, type 1 for a team, and type 3 needs no
// source and leaves both at their defaults. Other types, such as 2, are refused. The sound is
// resolved last, once the source is settled.
std::expected<ResolvedCommonCue, base::TextError> resolve_common_cue(const CueSourceRegistry& sources,
                                                                     const CueSoundRegistry& sounds,
                                                                     const CommonCue& cue) {
  constexpr std::uint32_t kPhysicalCue = 0;
  constexpr std::uint32_t kTeamCue = 1;
  constexpr std::uint32_t kEnvironmentCue = 3;
  // Refused before any lookup, because an environment cue has no source whose speech bank could be
  // used.
  if (cue.type == kEnvironmentCue && cue.speech) return std::unexpected(refusal(kNoSpeechBankText));

  ResolvedCommonCue resolved;
  if (cue.type == kTeamCue) {
    // The first registered source of the team speaks for it. Team 0 means no team: without the
    // first test, a cue of team 0 would match the first teamless source instead of being refused.
    const auto it = std::ranges::find_if(
        sources.registered, [&](const RegisteredCueSource& r) { return r.team != 0 && r.team == cue.team; });
    if (it == sources.registered.end()) return std::unexpected(refusal(kNoCommonSourceText));
    resolved.physical = it->physical;
    resolved.second = it->second;
  } else if (cue.type == kPhysicalCue) {
    const auto it = std::ranges::find_if(sources.registered, [&](const RegisteredCueSource& r) {
      return r.physical == cue.physical && r.second == cue.second;
    });
    if (it == sources.registered.end()) return std::unexpected(refusal(kNoCommonSourceText));
    resolved.physical = it->physical;
    resolved.second = it->second;
  } else if (cue.type != kEnvironmentCue) {
    return std::unexpected(refusal(kNoCommonSourceText));
  }
  resolved.sound = ZK_TRY(sounds.resolve_sound_source(cue));
  return resolved;
}

// There are three outcomes: an empty optional for a kind that is not taken, a cue, or a refusal
// when a taken kind has no source or carries words that do not fit it.
std::expected<std::optional<ResolvedCue>, base::TextError> resolve_cue_request(
    const engine::JournalIndexEntry& request, const CueSourceRegistry& sources,
    const CueSoundRegistry& sounds) {
  // This test comes before the source lookup, so an entry of another kind passes even when its
  // entity is unknown.
  if (!taken_kind(request.kind)) return std::optional<ResolvedCue>{};
  const std::optional<CueSource> source = sources.find(request.entity);
  if (!source) return std::unexpected(refusal(kNoPhysicalSourceText));
  const auto [a, b, c] = request.data;

  switch (request.kind) {
    case kPlainCueKind:
      return cue_of(ResolvedCueType::kPlain, *source, request);
    case kToolSoundKind:
    case kToolStopKind: {
      const bool stop = request.kind == kToolStopKind;
      // The first word must repeat the source's physical value and the third must be zero. A stop
      // has no use for the second word either, so that must be zero too.
      if (a != source->physical || c != 0 || (stop && b != 0))
        return std::unexpected(refusal(kToolSoundWordsText));
      if (stop) return cue_of(ResolvedCueType::kToolStop, *source, request);
      ResolvedCue cue = cue_of(ResolvedCueType::kToolSound, *source, request);
      cue.volume = kOne;
      cue.pitch = kOne;
      cue.parameters = kToolSoundParameters;
      return cue;
    }
    case kLoopEffectKind:
    case kBankEffectKind: {
      const bool loop = request.kind == kLoopEffectKind;
      // The two effects use the last two words differently. A loop has its channel in b and its
      // volume in c; a bank effect has its sound in b and its bank in c.
      const bool admitted =
          a == source->physical && (loop ? one_of(b, kLoopEffectChannels) : one_of(c, kBankEffectBanks));
      if (!admitted) return std::unexpected(refusal(kEffectParametersText));
      ResolvedCue cue = cue_of(ResolvedCueType::kEffect, *source, request);
      // Bank 5 with sound 23 gets 2.0; bank 5 with another sound, or sound 23 in bank 1 or 3, gets
      // 1.0.
      cue.pitch = (!loop && c == kHighBank && b == kHighBankSound) ? kTwo : kOne;
      // The loop's third word is taken as a raw fixed-point volume without a range check; a bank
      // effect plays at 1.0.
      cue.volume = loop ? static_cast<std::int32_t>(c) : kOne;
      return cue;
    }
    default: {  // a queued cue
      // The third word is a flag: 0 selects the ordinary sounds and 1 speech. A larger value is
      // refused rather than read as true.
      if (c > 1) return std::unexpected(refusal(kBankSelectorText));
      // The queued cue is recast as a common cue of type 0. The source's pair must therefore also
      // be in the registered list: an admitted actor whose pair is not registered is refused by
      // resolve_common_cue.
      CommonCue common;
      common.type = 0;
      common.physical = source->physical;
      common.second = source->second;
      common.sound = a;
      common.bank = b;
      common.speech = c == 1;
      const ResolvedCommonCue resolved = ZK_TRY(resolve_common_cue(sources, sounds, common));
      // Only the source pair and the sound are filled in; volume and pitch stay at the defaults of
      // ResolvedCue.
      ResolvedCue cue = cue_of(ResolvedCueType::kEffect, *source, request);
      cue.physical = resolved.physical;
      cue.second = resolved.second;
      cue.sound = resolved.sound;
      return cue;
    }
  }
}

// Keeps the order of the requests and skips kinds that are not taken. The first refusal ends the
// batch, and the cues resolved before it are discarded.
std::expected<std::vector<ResolvedCue>, base::TextError> resolve_committed_cue_requests(
    std::span<const engine::JournalIndexEntry> requests, const CueSourceRegistry& sources,
    const CueSoundRegistry& sounds) {
  std::vector<ResolvedCue> cues;
  for (const engine::JournalIndexEntry& request : requests) {
    if (std::optional<ResolvedCue> cue = ZK_TRY(resolve_cue_request(request, sources, sounds))) {
      cues.push_back(*cue);
    }
  }
  return cues;
}

// All or nothing: the record is local until the end, so a refusal at any step leaves the caller
// with no partial record. Requests come first, then the marker walk, then the checks that need the
// walk finished.
std::expected<CueRecord, base::TextError> translate_committed_cues(
    const CommittedCues& committed, std::shared_ptr<const CueSourceRegistry> sources,
    const CueSoundRegistry& sounds, const CueTickBlock& tick, std::uint64_t serial,
    std::span<const engine::CueRequest> queued) {
  ZK_CHECK(sources != nullptr, "cue translation without a source registry");
  // The reference stays valid after the pointer is moved into the record, because the record then
  // shares ownership of the same registry.
  const CueSourceRegistry& registry = *sources;
  CueRecord record;
  record.cues = ZK_TRY(resolve_committed_cue_requests(committed.requests, registry, sounds));

  // Collected in a pass of its own and checked only after the walk, so a refusal from the sidecars
  // is reported before one from a direct marker.
  for (const engine::JournalIndexEntry& marker : committed.markers) {
    if (marker.kind == kDirectCommonMarker || marker.kind == kDirectCommonMarkerAlt) {
      record.direct_common.push_back(marker);
    }
  }

  // The consumed markers are at most the sidecars' lengths, which the walk refuses beyond the limit.
  record.raw_actor.reserve(std::min(committed.raw_actor.size(), kCueSidecarLimit));
  record.entity.reserve(std::min(committed.entity.size(), kCueSidecarLimit));
  record.common.reserve(std::min(committed.common.size(), kCueSidecarLimit));
  SidecarCursor cursor;
  for (const engine::JournalIndexEntry& marker : committed.markers) {
    switch (marker.kind) {
      case kRawActorMarker:
      case kRawActorMarkerAlt:
        ZK_TRY(consume_raw_actor(marker, committed, registry, cursor, record));
        break;
      case kEntityMarker:
      case kEntityMarkerAlt:
        ZK_TRY(consume_entity(marker, committed, registry, cursor, record));
        break;
      case kCommonMarker:
        ZK_TRY(consume_common(marker, committed, cursor, record));
        break;
      default:
        // Resolved in place as committed requests: only the queued cue produces one.
        if (!one_of(marker.kind, kInPlaceMarkers)) break;
        // Cues resolved in place follow those of the committed requests in the list, in marker
        // order.
        if (std::optional<ResolvedCue> cue = ZK_TRY(resolve_cue_request(marker, registry, sounds))) {
          record.cues.push_back(*cue);
        }
        break;
    }
  }

  // A direct marker must come from an admitted actor. A source that is merely registered does not
  // do, which is why this does not use find.
  for (const engine::JournalIndexEntry& direct : record.direct_common) {
    if (!registry.admitted_actor(direct.entity)) return std::unexpected(refusal(kDirectCommonText));
  }
  // Every sidecar entry must have been claimed by a marker. Three entity entries with two markers
  // leave the cursor at 2, and the record is refused.
  if (cursor.raw != committed.raw_actor.size() || cursor.entity != committed.entity.size() ||
      cursor.common != committed.common.size()) {
    return std::unexpected(refusal(kUnconsumedSidecarText));
  }

  // Copied, not referenced, so the caller may clear its queue once the record is returned.
  record.queued.assign(queued.begin(), queued.end());
  record.tick = tick;
  record.serial = serial;
  record.sources = std::move(sources);
  return record;
}

}  // namespace zk::runtime
