// The terrain resource catalogue: one pass over the index in key order, with no disk access,
// bounded by its own limits whatever the index's own limits were.
#include "zk/assets/terrain_resources.h"

#include <array>
#include <new>

#include <fmt/format.h>

#include "zk/base/ascii.h"
#include "zk/base/debug_text.h"
#include "zk/base/try.h"

namespace zk::assets {
namespace {

// Builds a catalogue of terrain files from index entries alone. Cataloguer starts with a fixed
// table of level and water records, each expecting an archive and a text at a known path; visit
// marks those that an entry matches and lists the other files below the two folders as extras.
// Both catalogue functions feed it entry by entry and stop at the first error, so a catalogue is
// returned only after a complete pass. ThemeArchivePaths works apart from this: its iterator
// searches the index for level.dir and water.dir in whatever folder holds them.
struct FixedRecord {
  TerrainResourceKind kind;
  std::string_view name;
};

// The array's size comes from kTerrainResourceRecordCount, so change the two together: with too
// few rows the remainder would be filled with empty names.
constexpr std::array<FixedRecord, kTerrainResourceRecordCount> kRecords = {{
    {TerrainResourceKind::Level, "-BEACH"},    {TerrainResourceKind::Level, "-DESERT"},
    {TerrainResourceKind::Level, "-FARM"},     {TerrainResourceKind::Level, "-FOREST"},
    {TerrainResourceKind::Level, "-HELL"},     {TerrainResourceKind::Level, "ART"},
    {TerrainResourceKind::Level, "CHEESE"},    {TerrainResourceKind::Level, "CONSTRUCTION"},
    {TerrainResourceKind::Level, "GULF"},      {TerrainResourceKind::Level, "HELL"},
    {TerrainResourceKind::Level, "MANHATTAN"}, {TerrainResourceKind::Level, "MEDIEVAL"},
    {TerrainResourceKind::Level, "PIRATE"},    {TerrainResourceKind::Level, "SNOW"},
    {TerrainResourceKind::Level, "SPORTS"},    {TerrainResourceKind::Level, "TIME"},
    {TerrainResourceKind::Water, "Blue"},      {TerrainResourceKind::Water, "Green"},
    {TerrainResourceKind::Water, "Purple"},    {TerrainResourceKind::Water, "Red"},
    {TerrainResourceKind::Water, "Yellow"},
}};

// ART becomes Data/LEVEL/ART/LEVEL.DIR with FRICTION.TXT beside it, and Blue becomes
// Data/Water/Blue/Water.dir with colour.txt. `found` starts empty and stays so for a file the
// index lacks, which is not an error.
std::vector<TerrainResourceRecord> fixed_records() {
  std::vector<TerrainResourceRecord> records;
  records.reserve(kRecords.size());
  for (const auto& fixed : kRecords) {
    const bool level = fixed.kind == TerrainResourceKind::Level;
    const std::string_view folder = level ? "LEVEL" : "Water";
    const std::string_view archive = level ? "LEVEL.DIR" : "Water.dir";
    const std::string_view text = level ? "FRICTION.TXT" : "colour.txt";
    records.push_back(TerrainResourceRecord{
        .archive = {fmt::format("Data/{}/{}/{}", folder, fixed.name, archive), std::nullopt,
                    kTerrainArchiveByteLimit},
        .text = {fmt::format("Data/{}/{}/{}", folder, fixed.name, text), std::nullopt, kTerrainTextByteLimit},
        .name = fixed.name,
        .kind = fixed.kind});
  }
  return records;
}

TerrainCatalogueError asset_failure(AssetError error) {
  return TerrainCatalogueError{
      .cause = TerrainCatalogueError::Cause::Asset, .asset = std::move(error), .label = {}};
}

TerrainCatalogueError limit_failure(std::string_view label) {
  return TerrainCatalogueError{
      .cause = TerrainCatalogueError::Cause::LimitExceeded, .asset = {}, .label = std::string(label)};
}

// Meant for one pass: visit each entry, then call take once, which moves the catalogue out.
class Cataloguer {
 public:
  Cataloguer() { catalogue_.records = fixed_records(); }

  std::expected<void, TerrainCatalogueError> visit(const AssetIndexEntry& entry) {
    if (entry.stamp.directory) return {};
    // Files outside the terrain folders count too, since this bounds the work and not the result.
    // Exactly kMaxCatalogueFiles files pass; the next one fails.
    if (examined_ == kMaxCatalogueFiles) return std::unexpected(limit_failure("catalogue files"));
    path_bytes_ += entry.path.size();
    if (path_bytes_ > kMaxCataloguePathBytes) return std::unexpected(limit_failure("catalogue path bytes"));
    AssetPath normalised = ZK_TRY_WITH(normalize_asset_path(entry.path), asset_failure);
    ++examined_;
    const std::string_view key = normalised.key;
    // The closing slash matters: data/levels/x is passed over, data/level/x is not.
    if (!key.starts_with("data/level/") && !key.starts_with("data/water/")) return {};
    for (auto& record : catalogue_.records) {
      for (TerrainResourceFile* file : {&record.archive, &record.text}) {
        if (!zk::base::ascii_equal_ignoring_case(normalised.normalised, file->path)) continue;
        // A second entry for the same record differs at most in letter case, so neither can be
        // preferred and both paths go into the error.
        if (file->found) {
          return std::unexpected(asset_failure(AssetError::case_collision(file->found->first, entry.path)));
        }
        file->found.emplace(entry.path, entry.length);
        return {};
      }
    }
    // Extras are compared by key, because their stored paths keep the entry's own spelling.
    for (std::size_t i = 0; i < catalogue_.extras.size(); ++i) {
      if (extra_keys_[i] == key) {
        return std::unexpected(
            asset_failure(AssetError::case_collision(catalogue_.extras[i].path, entry.path)));
      }
    }
    // Comes after the duplicate search, so a collision is reported as one even when the list is
    // full.
    if (catalogue_.extras.size() == kMaxExtraThemeFiles)
      return std::unexpected(limit_failure("extra theme files"));
    try {
      catalogue_.extras.push_back(ExtraTerrainFile{.path = entry.path, .length = entry.length});
      // extra_keys_ runs parallel to extras, key i belonging to extra i, so both must grow
      // together. The key is moved only here, after its last use through `key`.
      extra_keys_.push_back(std::move(normalised.key));
    } catch (const std::bad_alloc&) {
      return std::unexpected(TerrainCatalogueError{});
    }
    return {};
  }

  TerrainResourceCatalogue take() { return std::move(catalogue_); }

 private:
  TerrainResourceCatalogue catalogue_;
  std::vector<std::string> extra_keys_;
  std::uint64_t examined_ = 0;
  std::uint64_t path_bytes_ = 0;
};

}  // namespace

std::string_view terrain_resource_kind_debug(TerrainResourceKind kind) noexcept {
  return kind == TerrainResourceKind::Level ? "Level" : "Water";
}

std::string TerrainCatalogueError::debug_string() const {
  switch (cause) {
    case Cause::Asset:
      return fmt::format("Asset({})", asset.debug_string());
    case Cause::LimitExceeded:
      return fmt::format("LimitExceeded({})", zk::base::quoted(label));
    case Cause::AllocationFailed:
      return "AllocationFailed";
  }
  // Reached only if `cause` holds a value outside the cases above.
  return "AllocationFailed";
}

std::string TerrainCatalogueError::message() const {
  return fmt::format("cannot catalogue terrain resources: {}", debug_string());
}

// The records keep the table's order, while extras follow the order of `entries`.
std::expected<TerrainResourceCatalogue, TerrainCatalogueError> catalogue_terrain_resources(
    std::span<const AssetIndexEntry> entries) {
  Cataloguer cataloguer;
  for (const auto& entry : entries) {
    ZK_TRY(cataloguer.visit(entry));
  }
  return cataloguer.take();
}

std::expected<TerrainResourceCatalogue, TerrainCatalogueError> catalogue_root_terrain_resources(
    const AssetStore& store) {
  Cataloguer cataloguer;
  for (const auto& [key, entry] : store.index) {
    ZK_TRY(cataloguer.visit(entry));
  }
  return cataloguer.take();
}

// Moves at_ to the next theme archive and stores its path in current_. The entry at_ already
// stands on is tested first, so step past a match before calling again. At the end at_ equals end_
// and current_ keeps its old value.
void ThemeArchivePaths::iterator::settle() {
  for (; at_ != end_; ++at_) {
    const AssetIndexEntry& entry = at_->second;
    if (entry.stamp.directory) continue;
    const std::size_t slash = entry.path.rfind('/');
    if (slash == std::string::npos) continue;
    const auto last = normalize_asset_path(std::string_view(entry.path).substr(slash + 1));
    // Only the last component decides, so the archive may lie in any folder but not at the top
    // level. A name that cannot be normalised is skipped, not reported.
    if (!last || (last->key != "level.dir" && last->key != "water.dir")) continue;
    auto whole = normalize_asset_path(entry.path);
    if (!whole) continue;
    current_ = std::move(*whole);
    return;
  }
}

ThemeArchivePaths theme_archive_paths(const AssetStore& store) {
  return ThemeArchivePaths(store.index);
}

}  // namespace zk::assets
