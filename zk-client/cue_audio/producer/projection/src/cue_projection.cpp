// The audio roster's checks and the projection built from it.
#include "zk/cue_projection/cue_projection.h"

#include <algorithm>

namespace zk::cue_projection {

// The returned pointer aims into this projection's own roster, so it is valid only while the
// projection lives; nullptr means the pair is not listed.
const AudioRosterEntry* CueProjection::find(std::uint32_t team, std::uint32_t member) const noexcept {
  const auto it = std::ranges::find_if(
      roster, [&](const AudioRosterEntry& entry) { return entry.team == team && entry.member == member; });
  return it == roster.end() ? nullptr : &*it;
}

std::expected<BuiltCueProjection, std::string> build_cue_projection(
    std::span<const std::optional<AudioIdentity>> slots, std::shared_ptr<const assets::AssetStore> store,
    std::vector<AudioRosterEntry> roster) {
  // The size check comes first because it bounds the pairwise scan below: 128 entries need at most
  // 128 x 127 / 2 = 8,128 comparisons.
  if (roster.size() > kAudioRosterLimit) return std::unexpected(std::string(kAmbiguousRosterText));
  for (std::size_t i = 0; i < roster.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (roster[i].team == roster[j].team && roster[i].member == roster[j].member) {
        return std::unexpected(std::string(kAmbiguousRosterText));
      }
    }
  }
  BuiltCueProjection built;
  built.bindings.reserve(std::min(slots.size(), kActorSlotCount));
  for (std::size_t slot = 0; slot < slots.size() && slot < kActorSlotCount; ++slot) {
    // An empty slot adds no binding, yet later ones keep their real index: live slots 0 and 3 give
    // bindings for 0 and 3, not 0 and 1.
    if (!slots[slot]) continue;
    const AudioIdentity identity = *slots[slot];
    if (std::ranges::any_of(built.bindings, [&](const ActorAudioBinding& b) {
          return b.team == identity.team && b.member == identity.member;
        })) {
      return std::unexpected(std::string(kAmbiguousActorsText));
    }
    built.bindings.push_back(ActorAudioBinding{slot, identity.team, identity.member});
    // An actor missing from the roster fails here at its first slot, so two actors that share an
    // unlisted identity report the unbound text, not the ambiguous one.
    if (std::ranges::none_of(roster, [&](const AudioRosterEntry& e) {
          return e.team == identity.team && e.member == identity.member;
        })) {
      return std::unexpected(std::string(kUnboundActorText));
    }
  }
  built.projection =
      std::make_shared<const CueProjection>(CueProjection{std::move(roster), std::move(store), 0});
  return built;
}

// Projections are shared as const, so a new session number needs a new object; the roster is
// copied and the store stays shared.
std::shared_ptr<const CueProjection> stamp_cue_projection(const CueProjection& projection,
                                                          std::uint64_t session) {
  return std::make_shared<const CueProjection>(CueProjection{projection.roster, projection.store, session});
}

}  // namespace zk::cue_projection
