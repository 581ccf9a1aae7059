// The terrain resource catalogue: the level theme and water colour archives and texts that the
// index holds under Data/LEVEL and Data/Water, found without opening any file, and the other files
// under those folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"

namespace zk::assets {

enum class TerrainResourceKind : std::uint8_t { Level, Water };

[[nodiscard]] std::string_view terrain_resource_kind_debug(TerrainResourceKind kind) noexcept;

inline constexpr std::size_t kTerrainResourceRecordCount = 21;
inline constexpr std::uint64_t kTerrainArchiveByteLimit = 4194304;
inline constexpr std::uint64_t kTerrainTextByteLimit = 4096;
inline constexpr std::uint64_t kMaxCatalogueFiles = 65536;
inline constexpr std::uint64_t kMaxCataloguePathBytes = 4194304;
inline constexpr std::size_t kMaxExtraThemeFiles = 256;

struct TerrainResourceFile {
  std::string path;                                            // the expected path
  std::optional<std::pair<std::string, std::uint64_t>> found;  // indexed path and length
  std::uint64_t byte_limit = 0;
  friend bool operator==(const TerrainResourceFile&, const TerrainResourceFile&) = default;
};

struct TerrainResourceRecord {
  TerrainResourceFile archive;
  TerrainResourceFile text;
  std::string_view name;
  TerrainResourceKind kind = TerrainResourceKind::Level;
};

struct ExtraTerrainFile {
  std::string path;
  std::uint64_t length = 0;
  friend bool operator==(const ExtraTerrainFile&, const ExtraTerrainFile&) = default;
};

struct TerrainResourceCatalogue {
  std::vector<TerrainResourceRecord> records;  // the 21 fixed records in their order
  std::vector<ExtraTerrainFile> extras;        // in index key order, at most 256
};

struct TerrainCatalogueError {
  enum class Cause : std::uint8_t { Asset, LimitExceeded, AllocationFailed };
  Cause cause = Cause::AllocationFailed;
  AssetError asset;   // Asset
  std::string label;  // LimitExceeded

  // "cannot catalogue terrain resources: " and the debugging form.
  [[nodiscard]] std::string message() const;
  // Asset(<asset error's debugging form>), LimitExceeded("label") or AllocationFailed.
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const TerrainCatalogueError&, const TerrainCatalogueError&) = default;
};

// The catalogue of a sequence of index entries given in key order.
[[nodiscard]] std::expected<TerrainResourceCatalogue, TerrainCatalogueError> catalogue_terrain_resources(
    std::span<const AssetIndexEntry> entries);

// The catalogue of the store's whole index.
[[nodiscard]] std::expected<TerrainResourceCatalogue, TerrainCatalogueError> catalogue_root_terrain_resources(
    const AssetStore& store);

// The indexed files whose last component is level.dir or water.dir in any letter case, as a lazy
// range in key order.
class ThemeArchivePaths {
 public:
  using Index = std::map<std::string, AssetIndexEntry, std::less<>>;

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = AssetPath;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    iterator(Index::const_iterator at, Index::const_iterator end) : at_(at), end_(end) { settle(); }
    const AssetPath& operator*() const { return current_; }
    const AssetPath* operator->() const { return &current_; }
    iterator& operator++() {
      ++at_;
      settle();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    void settle();
    Index::const_iterator at_;
    Index::const_iterator end_;
    AssetPath current_;
  };

  explicit ThemeArchivePaths(const Index& index) : index_(&index) {}
  [[nodiscard]] iterator begin() const { return iterator(index_->begin(), index_->end()); }
  [[nodiscard]] iterator end() const { return iterator(index_->end(), index_->end()); }

 private:
  const Index* index_;
};

[[nodiscard]] ThemeArchivePaths theme_archive_paths(const AssetStore& store);

}  // namespace zk::assets
