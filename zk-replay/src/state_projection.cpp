// The engine projection: the header, then the sections in record order, then the size limit; the
// configuration and resources digests, directly in named mode and through the replay cache in
// compact mode.
#include "zk/replay/state_projection.h"

#include <algorithm>
#include <chrono>

#include "record_digest.h"
#include "sections.h"
#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/config_section.h"
#include "zk/replay/configuration_projection.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::replay {
namespace {

using detail::FieldOut;

std::vector<std::uint32_t> configuration_weapon_words(const engine::MatchEngine& engine) {
  const configuration::EngineConfigurationWords& c = engine.world_configuration;
  const auto words = weapons::weapon_scheme_words(c.lead, c.descriptor, c.initial_inventory);
  return {words.begin(), words.end()};
}

// A terrain digest is available when the terrain has an indexed plane: the one of its cluster layer
// (the staged copy), which a tick that changes the terrain replaces by a copy of another instance.
std::optional<Sha256Digest> terrain_digest(ReplayCache& cache, const engine::MatchEngine& engine) {
  const terrain_source::TerrainSource* cluster = engine.terrain.staged.get();
  if (cluster == nullptr) {
    cache.terrain.reset();
    return std::nullopt;
  }
  if (cache.terrain.has_value() && cache.terrain->instance == cluster->instance())
    return cache.terrain->digest;
  ++cache.terrain_digests;
  cache.terrain = ReplayCache::TerrainEntry{cluster->instance(), base::sha256(cluster->second_plane)};
  return cache.terrain->digest;
}

// Holds the cache for one call; a second holder is a broken invariant.
class CacheBorrow {
 public:
  explicit CacheBorrow(ReplayCache& cache) : cache_(cache) {
    ZK_CHECK(!cache.borrowed, "the replay cache is borrowed once at a time");
    cache_.borrowed = true;
  }
  ~CacheBorrow() { cache_.borrowed = false; }
  CacheBorrow(const CacheBorrow&) = delete;
  CacheBorrow& operator=(const CacheBorrow&) = delete;

 private:
  ReplayCache& cache_;
};

}  // namespace

std::expected<ReplayIdentity, std::string> project_configuration_fields(const engine::MatchEngine& engine) {
  SnapshotWriter configuration;
  project_configuration_buffer(configuration, engine);
  SnapshotWriter resources;
  if (auto projected = project_resource_buffer(resources, match_resource_fields(engine)); !projected) {
    return std::unexpected(std::move(projected).error());
  }

  ReplayIdentity identity;
  identity.configuration_digest = base::sha256(configuration.buffer);
  identity.resources_digest = base::sha256(resources.buffer);
  identity.profile = engine.profile;
  identity.seed = engine.seed;
  identity.schema_version = kSnapshotVersion;
  return identity;
}

ReplayCache::ConfigurationKey snapshot_engine_configuration(const engine::MatchEngine& engine) {
  return ReplayCache::ConfigurationKey{engine.configuration,
                                       engine.profile,
                                       engine.seed,
                                       engine.seed_provenance,
                                       configuration_weapon_words(engine),
                                       engine.resource_fields};
}

std::expected<CachedDigests, std::string> replay_cache_digests(ReplayCache& cache,
                                                               const engine::MatchEngine& engine) {
  const CacheBorrow borrow(cache);
  const std::vector<std::uint32_t> words = configuration_weapon_words(engine);
  const bool hit = cache.key.has_value() && cache.identity.has_value() &&
                   cache.key->configuration == engine.configuration && cache.key->seed == engine.seed &&
                   cache.key->seed_provenance == engine.seed_provenance &&
                   cache.key->profile == engine.profile && cache.key->weapon_words == words &&
                   cache.key->resources == engine.resource_fields;
  if (!hit) {
    auto identity = project_configuration_fields(engine);
    if (!identity) return std::unexpected(std::move(identity).error());
    ++cache.configuration_projections;
    cache.identity = *identity;
    cache.key = snapshot_engine_configuration(engine);
    cache.config_section.reset();
  }
  return CachedDigests{*cache.identity, terrain_digest(cache, engine)};
}

std::expected<void, std::string> check_snapshot_limit(const SnapshotWriter& writer) {
  if (writer.buffer.size() > kSnapshotLimit) return std::unexpected(std::string(kSnapshotTooLarge));
  return {};
}

namespace {

// The header and the sections in record order. The FieldOut hands its last staged fields to the
// buffer when it goes out of scope, before the caller looks at the record.
std::expected<void, std::string> project_sections(SnapshotWriter& writer, const engine::MatchEngine& engine,
                                                  ReplayCache* cache) {
  FieldOut out(writer);
  out.raw("schema.magic", std::span(reinterpret_cast<const std::uint8_t*>(kSnapshotMagic.data()), 4));
  out.u32("schema.version", kSnapshotVersion);

  detail::project_cpu_and_environment(out, engine);
  detail::project_actor_mobility(out, engine);

  std::optional<CachedDigests> digests;
  if (cache != nullptr) {
    auto cached = replay_cache_digests(*cache, engine);
    if (!cached) return std::unexpected(std::move(cached).error());
    digests = std::move(*cached);
  } else {
    auto identity = project_configuration_fields(engine);
    if (!identity) return std::unexpected(std::move(identity).error());
    digests = CachedDigests{*identity, std::nullopt};
  }
  out.raw("configuration.digest", digests->identity.configuration_digest);
  out.raw("resources.digest", digests->identity.resources_digest);
  if (cache != nullptr && cache->config_section.has_value()) {
    out.raw("config", *cache->config_section);
  } else {
    SnapshotWriter& direct = out.writer();
    const std::size_t start = direct.buffer.size();
    project_config_section(direct, engine.configuration);
    if (cache != nullptr)
      cache->config_section.emplace(direct.buffer.begin() + static_cast<std::ptrdiff_t>(start),
                                    direct.buffer.end());
  }

  if (auto movement = detail::project_movement(out, engine); !movement) {
    return std::unexpected(std::move(movement).error());
  }
  detail::project_terrain(out, engine, digests->terrain);
  detail::project_turn_and_weapon_use(out, engine);
  detail::project_inventory_and_registries(out, engine);
  detail::project_projectiles(out, engine);
  detail::project_tail(out, engine);
  return {};
}

}  // namespace

namespace {

// The sections and the size limit, into a writer the caller owns (and so outlives any digest
// reading it).
std::expected<void, std::string> project_into(SnapshotWriter& writer, const engine::MatchEngine& engine,
                                              ReplayCache* cache) {
  writer.named = cache == nullptr;
  if (cache != nullptr) {
    ZK_CHECK(!cache->borrowed, "no one holds the replay cache while the engine is projected");
    writer.buffer.reserve(std::max<std::uint64_t>(cache->last_length, 4096));
  }
  if (auto sections = project_sections(writer, engine, cache); !sections) {
    return std::unexpected(std::move(sections).error());
  }
  return check_snapshot_limit(writer);
}

}  // namespace

std::expected<SnapshotWriter, std::string> project_engine_state(const engine::MatchEngine& engine,
                                                                ReplayCache* cache) {
  SnapshotWriter writer;
  if (auto projected = project_engine_state_into(writer, engine, cache); !projected) {
    return std::unexpected(std::move(projected).error());
  }
  return writer;
}

std::expected<void, std::string> project_engine_state_into(SnapshotWriter& writer,
                                                           const engine::MatchEngine& engine,
                                                           ReplayCache* cache) {
  ZK_CHECK(writer.buffer.empty() && writer.trace.empty() && writer.digest == nullptr,
           "an engine projection starts on an empty writer");
  return project_into(writer, engine, cache);
}

Sha256Digest projection_digest(std::span<const std::uint8_t> record) {
  return base::sha256(record);
}

void expect_engine_state_digest(const ReplayCache& cache) {
  if (cache.last_length < detail::kPipelinedDigestMinimum || !detail::digest_pace().pipelined_faster()) {
    return;
  }
  detail::record_digest_pool().expect_record();
}

std::expected<Sha256Digest, std::string> engine_state_digest(const engine::MatchEngine& engine,
                                                             ReplayCache& cache) {
  // The last record's length foretells this one's: a small record is hashed once it is written, and
  // so is a large one when that has been the faster way lately or no worker is free.
  const auto start = std::chrono::steady_clock::now();
  const bool large = cache.last_length >= detail::kPipelinedDigestMinimum;
  const bool pipelined = large && detail::digest_pace().pipelined_next();
  std::optional<detail::BorrowedDigestWorker> worker;
  if (pipelined) worker.emplace(detail::record_digest_pool());
  if (!worker.has_value() || worker->get() == nullptr) {
    auto writer = project_engine_state(engine, &cache);
    if (!writer) return std::unexpected(std::move(writer).error());
    cache.last_length = writer->buffer.size();
    const Sha256Digest digest = projection_digest(writer->buffer);
    if (large && !pipelined) {
      detail::digest_pace().record(false, std::chrono::steady_clock::now() - start, writer->buffer.size());
    }
    return digest;
  }

  // The job is declared after the writer, so that it ends first: the worker has stopped reading
  // the buffer before the buffer is freed, on every path, and before the worker is given back.
  SnapshotWriter writer;
  detail::RecordDigestJob job(*worker->get());
  writer.digest = &job;
  if (auto projected = project_into(writer, engine, &cache); !projected) {
    return std::unexpected(std::move(projected).error());
  }
  writer.digest = nullptr;
  cache.last_length = writer.buffer.size();
  const Sha256Digest digest = job.finish(writer.buffer);
  detail::digest_pace().record(true, std::chrono::steady_clock::now() - start, writer.buffer.size());
  return digest;
}

}  // namespace zk::replay
