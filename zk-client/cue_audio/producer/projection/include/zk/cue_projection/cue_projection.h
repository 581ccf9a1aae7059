// The audio roster of a match (one entry per tumbet with the speech bank folder of its side) and the
// projection that carries it with the match's asset store. The projection is built once when the
// match is configured, checked against the engine's 48 actor slots, and shared read-only between the
// runtime's queued frames and the desktop's cue audio state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk::assets {
struct AssetStore;
}

namespace zk::cue_projection {

inline constexpr std::size_t kAudioRosterLimit = 128;
inline constexpr std::size_t kActorSlotCount = 48;

inline constexpr std::string_view kAmbiguousRosterText =
    "Audio roster identities are ambiguous or exceed capacity.";
inline constexpr std::string_view kAmbiguousActorsText =
    "Movement actors share an ambiguous raw audio identity.";
inline constexpr std::string_view kUnboundActorText = "A movement actor has no explicit speech bank binding.";

struct AudioIdentity {
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  friend bool operator==(const AudioIdentity&, const AudioIdentity&) = default;
};

struct AudioRosterEntry {
  std::string bank;  // the speech bank folder of the tumbet's side
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  friend bool operator==(const AudioRosterEntry&, const AudioRosterEntry&) = default;
};

struct ActorAudioBinding {
  std::uint64_t slot = 0;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  friend bool operator==(const ActorAudioBinding&, const ActorAudioBinding&) = default;
};

struct CueProjection {
  std::vector<AudioRosterEntry> roster;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t session = 0;

  // The roster entry of an identity, if any.
  [[nodiscard]] const AudioRosterEntry* find(std::uint32_t team, std::uint32_t member) const noexcept;
};

struct BuiltCueProjection {
  std::vector<ActorAudioBinding> bindings;
  std::shared_ptr<const CueProjection> projection;
};

// Checks the roster (at most 128 distinct identities) and every live slot's identity against it;
// `slots` holds the identity of each live actor slot and none for an empty one.
[[nodiscard]] std::expected<BuiltCueProjection, std::string> build_cue_projection(
    std::span<const std::optional<AudioIdentity>> slots, std::shared_ptr<const assets::AssetStore> store,
    std::vector<AudioRosterEntry> roster);

// A copy of the projection stamped with another session, as a restarted presentation clock makes.
[[nodiscard]] std::shared_ptr<const CueProjection> stamp_cue_projection(const CueProjection& projection,
                                                                        std::uint64_t session);

}  // namespace zk::cue_projection
