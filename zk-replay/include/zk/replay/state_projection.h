// The canonical projection of the whole match engine state into one little-endian record ("ZKHS",
// version 37), in named mode (with a trace naming every field) or compact mode (bytes only), and the
// digest that replays and network peers compare. Both modes give byte-identical records.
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

#include "zk/configuration/match_configuration.h"
#include "zk/replay/snapshot_writer.h"

namespace zk::engine {
struct MatchEngine;
struct MatchResourceFields;
}  // namespace zk::engine

namespace zk::replay {

inline constexpr std::string_view kSnapshotMagic = "ZKHS";
inline constexpr std::uint32_t kSnapshotVersion = 37;
inline constexpr std::size_t kSnapshotLimit = 2'097'152;  // 2 MiB per record
inline constexpr std::string_view kSnapshotTooLarge = "The match snapshot exceeds the replay limit.";

using Sha256Digest = std::array<std::uint8_t, 32>;

// What a replay or a peer must share with this match before their records can be compared.
struct ReplayIdentity {
  Sha256Digest configuration_digest{};
  Sha256Digest resources_digest{};
  std::uint64_t profile = 0;
  std::uint32_t seed = 0;
  std::uint32_t schema_version = kSnapshotVersion;
  friend bool operator==(const ReplayIdentity&, const ReplayIdentity&) = default;
};

// The match's replay cache: the digests of the configuration and resources projections (recomputed
// only when their key changed), the terrain digest (recomputed only when the terrain data changed)
// and the length of the last record, which sizes the next one. Handing it to the projection selects
// compact mode. Only one user may hold it at a time.
struct ReplayCache {
  struct ConfigurationKey {
    configuration::MatchConfiguration configuration;
    std::uint64_t profile = 0;
    std::uint32_t seed = 0;
    std::uint8_t seed_provenance = 0;
    std::vector<std::uint32_t> weapon_words;
    // The match's resource fields, held so that no other record can take their place unnoticed.
    std::shared_ptr<const engine::MatchResourceFields> resources;
  };
  struct TerrainEntry {
    std::uint64_t instance = 0;  // the identity of the terrain data the digest was taken of
    Sha256Digest digest{};
  };
  bool borrowed = false;
  std::uint64_t last_length = 0;
  std::optional<ConfigurationKey> key;
  std::optional<ReplayIdentity> identity;
  std::optional<TerrainEntry> terrain;
  // The configuration section of the compact record, projected once under the key: it is a
  // function of the configuration alone, which the key holds.
  std::optional<std::vector<std::uint8_t>> config_section;
  // How often each digest was computed, for the callers that check the cache works.
  std::uint64_t configuration_projections = 0;
  std::uint64_t terrain_digests = 0;
};

struct CachedDigests {
  ReplayIdentity identity;
  std::optional<Sha256Digest> terrain;  // present when the terrain has an indexed plane
};

// Projects the configuration and the resources into records of their own (configuration_projection.h)
// and digests each. A sprite resource whose timing the match sprite loader could not read ends it
// with the loader's text.
[[nodiscard]] std::expected<ReplayIdentity, std::string> project_configuration_fields(
    const engine::MatchEngine& engine);

// A copy of the engine's configuration as the replay cache keys the configuration and resources
// digests with it: the configuration, the engine profile, the seed with its origin, the weapon
// scheme words and the resource fields (held, not copied).
[[nodiscard]] ReplayCache::ConfigurationKey snapshot_engine_configuration(const engine::MatchEngine& engine);

// The digests through the cache: reused while the configuration key and the terrain data are
// unchanged, recomputed otherwise. A failure leaves the cache as it was.
[[nodiscard]] std::expected<CachedDigests, std::string> replay_cache_digests(
    ReplayCache& cache, const engine::MatchEngine& engine);

// The engine part of the record: named mode without a cache, compact mode with one. The writer is
// handed back open, for the runtime's own fields.
[[nodiscard]] std::expected<SnapshotWriter, std::string> project_engine_state(
    const engine::MatchEngine& engine, ReplayCache* cache);
// The same into a writer the caller holds, empty, whose buffer may keep the room of an earlier
// record.
[[nodiscard]] std::expected<void, std::string> project_engine_state_into(SnapshotWriter& writer,
                                                                         const engine::MatchEngine& engine,
                                                                         ReplayCache* cache);

// Success when the record fits the replay limit, else the sentence.
[[nodiscard]] std::expected<void, std::string> check_snapshot_limit(const SnapshotWriter& writer);

// The SHA-256 digest of a projection record.
[[nodiscard]] Sha256Digest projection_digest(std::span<const std::uint8_t> record);

// Projects the engine in compact mode through the cache and digests the record.
[[nodiscard]] std::expected<Sha256Digest, std::string> engine_state_digest(const engine::MatchEngine& engine,
                                                                           ReplayCache& cache);

// Says that engine_state_digest follows soon with this cache, as a caller that checks every tick
// says when its tick starts: the worker that would hash a large record wakes now, so that its
// wake-up is over when the record starts instead of delaying it. It changes no digest, and costs
// nothing when the record is small or is hashed after writing.
void expect_engine_state_digest(const ReplayCache& cache);

}  // namespace zk::replay
