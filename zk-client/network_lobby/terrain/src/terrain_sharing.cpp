// The rebuild of a terrain record through the terrain pipeline, its one-entry cache, and the host's
// check that its selected terrain rebuilds.
#include "zk/network_terrain/terrain_sharing.h"

#include <fmt/core.h>

#include <mutex>
#include <optional>
#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain/theme_archive.h"

namespace zk::network_terrain {
namespace {

using network_lobby::SetupDigest;
using network_lobby::TerrainRecord;

// The two kinds a record can describe. terrain_build_request chooses between them by whether the
// record holds a drawing, and share_selected_terrain refuses any other kind.
constexpr std::uint32_t kGeneratedKind = 0;
constexpr std::uint32_t kDrawingKind = 1;
// A drawing has one bit per pixel, so a row takes 1920 / 8 = 240 bytes and a whole plane 240 * 696
// = 167040.
constexpr std::uint16_t kDrawingWidth = 1920;
constexpr std::uint16_t kDrawingHeight = 696;

// The last record rebuilt and its landscape, shared by every thread that rebuilds terrains.
struct TerrainCache {
  // Guards entry. It is held only to read or replace the entry, not during a generation.
  std::mutex lock;
  // Keyed by the digest of the serialized record. It is empty until the first successful rebuild,
  // and failures are not stored.
  std::optional<std::pair<base::Digest, Landscape>> entry;
};

// The static is built on first use, and the language makes that thread safe, so two threads
// arriving together get the same cache.
TerrainCache& terrain_cache() {
  static TerrainCache cache;
  return cache;
}

base::Digest record_digest(const TerrainRecord& record) {
  base::ByteWriter out;
  network_lobby::write_terrain_record(out, record);
  return base::sha256(out.bytes());
}

}  // namespace

// Turns a record back into a pipeline request, reversing the field copies in
// share_selected_terrain. It checks nothing itself; regenerate_terrain checks the drawing's size
// before calling it.
terrain::TerrainBuildRequest terrain_build_request(const TerrainRecord& record) {
  terrain::TerrainBuildRequest request;
  request.theme = record.theme_name;
  request.water = record.water_name;
  request.kind = record.drawing ? kDrawingKind : kGeneratedKind;
  // The lowest bit comes from seed_flag, the other 31 from shape_seed: 0x0001E241 with flag 0
  // gives 0x0001E240, with flag 1 it stays. Sharing sets the flag from that same bit, so a shared
  // seed comes back unchanged.
  request.shape_seed = (record.shape_seed & ~std::uint32_t{1}) | (record.seed_flag & 1u);
  request.decoration_seed = record.request_word_1;
  request.top_border = record.request_word_2;
  request.object_amount = record.percentage_1;
  request.roughness_short = record.percentage_2;
  request.roughness_long = record.percentage_3;
  if (record.drawing) {
    // The plane is copied, so the request does not depend on the record staying alive.
    request.drawing = std::make_shared<const terrain::OneBitPlane>(
        terrain::OneBitPlane{*record.drawing, kDrawingWidth, kDrawingHeight});
  }
  return request;
}

// Checks the record against this program and this store, then answers from the cache or generates.
// The theme check must come before the cache lookup: the key covers the record but not the store,
// so a hit would otherwise hide that this store's theme is missing or different.
std::expected<Landscape, std::string> regenerate_terrain(const TerrainRecord& record,
                                                         const assets::AssetStore& store) {
  if (record.generator_revision != network_lobby::kTerrainGeneratorRevision) {
    return std::unexpected(
        fmt::format("The host's terrain generator (revision {}) differs from this game's ({}).",
                    record.generator_revision, network_lobby::kTerrainGeneratorRevision));
  }
  // A record from a decoded Setup always holds a whole plane; any other caller's is refused here.
  if (record.drawing && record.drawing->size() != network_lobby::kTerrainDrawingBytes)
    return std::unexpected(std::string(network_lobby::kMalformedTerrainText));
  const std::expected<std::array<std::uint8_t, 32>, base::TextError> theme =
      terrain::load_terrain_theme(store, record.theme_name);
  if (!theme)
    return std::unexpected(
        fmt::format("The host's terrain theme is missing here: {}", theme.error().message()));
  // An equal name says nothing about the contents, so the digests are compared as well.
  if (*theme != record.theme_digest) {
    return std::unexpected(fmt::format(
        "Your terrain theme {} differs from the host's. Both players need the same game data; original "
        "files are never transferred.",
        record.theme_name));
  }

  const base::Digest key = record_digest(record);
  TerrainCache& cache = terrain_cache();
  {
    const std::lock_guard guard(cache.lock);
    // A Landscape is a shared pointer, so a hit hands out the cached buffer itself. A caller's
    // copy keeps that buffer alive after another record has replaced the entry.
    if (cache.entry && cache.entry->first == key) return cache.entry->second;
  }
  // The generation runs outside the lock; two threads rebuilding one record at once both generate the
  // same bytes, and the later one's entry replaces the earlier one's.
  std::expected<terrain::TerrainBuildResult, base::TextError> built =
      terrain::build_terrain(store, terrain_build_request(record));
  // Both failure returns come before the cache is written, so the previous entry survives and the
  // next call with this record tries again.
  if (!built) return std::unexpected(std::move(built).error().message());
  if (built->encoded == nullptr || built->encoded->empty())
    return std::unexpected(std::string(kNoLandscapeText));
  Landscape landscape = std::move(built->encoded);
  {
    const std::lock_guard guard(cache.lock);
    cache.entry.emplace(key, landscape);
  }
  return landscape;
}

// Puts the free function behind the interface that rebuild_host_terrain takes. The namespace must
// stay on the call: without it the name would find this member and recurse without end.
std::expected<Landscape, std::string> PipelineTerrainRegeneration::regenerate_terrain(
    const TerrainRecord& record, const assets::AssetStore& store) const {
  return network_terrain::regenerate_terrain(record, store);
}

// Describes the host's terrain as a record, then proves the description by rebuilding from it. The
// values are validated first, then the kind and the drawing, then the theme is loaded; the costly
// rebuild comes last.
std::expected<TerrainShare, std::string> share_selected_terrain(const terrain::TerrainBuildRequest* request,
                                                                std::span<const std::uint8_t> landscape,
                                                                const assets::AssetStore& store) {
  // A landscape held without the request that built it cannot be described to others.
  if (request == nullptr) return std::unexpected(std::string(kImportedTerrainText));
  terrain::TerrainRequest checked;
  checked.theme = request->theme;
  checked.water = request->water;
  checked.shape_seed = request->shape_seed;
  checked.cavern = static_cast<std::uint8_t>(request->shape_seed & 1u);
  checked.decoration_seed = request->decoration_seed;
  checked.top_border = request->top_border;
  checked.object_amount = request->object_amount;
  checked.roughness_short = request->roughness_short;
  checked.roughness_long = request->roughness_long;
  // Any other kind also gets 0 here and can pass the validation; the kind check after it refuses
  // it.
  checked.drawing_mode = request->kind == kDrawingKind ? 1 : 0;
  if (auto valid = terrain::validate_terrain_request(checked); !valid)
    return std::unexpected(std::move(valid).error().message());
  // Only complete landscapes, generated or drawn, are rebuilt from a record.
  const bool drawn = request->kind == kDrawingKind;
  if (request->kind != kGeneratedKind && !drawn) return std::unexpected(std::string(kImportedTerrainText));
  // The null test must stay first, because the others read through the pointer.
  if (drawn && (request->drawing == nullptr || request->drawing->width != kDrawingWidth ||
                request->drawing->height != kDrawingHeight ||
                request->drawing->bytes.size() != network_lobby::kTerrainDrawingBytes))
    return std::unexpected(std::string(kImportedTerrainText));

  const std::expected<std::array<std::uint8_t, 32>, base::TextError> theme =
      terrain::load_terrain_theme(store, request->theme);
  if (!theme) return std::unexpected(theme.error().message());

  TerrainShare share;
  share.record.generator_revision = network_lobby::kTerrainGeneratorRevision;
  share.record.shape_seed = request->shape_seed;
  share.record.seed_flag = checked.cavern;
  share.record.request_word_1 = request->decoration_seed;
  share.record.request_word_2 = request->top_border;
  share.record.percentage_1 = request->object_amount;
  share.record.percentage_2 = request->roughness_short;
  share.record.percentage_3 = request->roughness_long;
  share.record.theme_name = request->theme;
  share.record.water_name = request->water;
  // The digest of the host's own theme lets a member detect different game data before generating
  // anything.
  share.record.theme_digest = *theme;
  if (drawn) share.record.drawing = request->drawing->bytes;
  share.landscape_path = std::string(terrain::kSelectedUserTerrain);
  // Taken from the bytes passed in, not from the rebuild, so the comparison at the end sets two
  // independent results against each other.
  share.landscape_digest = base::sha256(landscape);

  // This is the path a member's rebuild takes, cache included, so after a success the cache holds
  // this record's landscape.
  const std::expected<Landscape, std::string> rebuilt = regenerate_terrain(share.record, store);
  if (!rebuilt) return std::unexpected(rebuilt.error());
  // Catches a valid request that does not belong to these bytes, for example when another
  // landscape was loaded after the request was made.
  if (base::sha256(**rebuilt) != share.landscape_digest)
    return std::unexpected(std::string(kImportedTerrainText));
  return share;
}

}  // namespace zk::network_terrain
