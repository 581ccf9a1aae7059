// The read cache of a match preparation. Every whole-file read of game data during a preparation
// goes through it: each normalised path is read from the game-data folder at most once, and a file
// that is missing is remembered as missing, so loaders that read the same archive again get a copy
// without touching the disk. The cache holds at most 256 paths and 64 MiB of file bytes; a read that
// would cross either bound fails, and what is cached stays valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"

namespace zk::preparation_reads {

inline constexpr std::size_t kMaxCachedReads = 256;
inline constexpr std::uint64_t kMaxCachedBytes = 67'108'864;  // 64 MiB
inline constexpr std::string_view kCacheLimitName = "match preparation cache";

// The whole-file reader behind the cache: the asset store's reader in a match, a stand-in in tests.
class AssetFileReader {
 public:
  virtual ~AssetFileReader() = default;
  [[nodiscard]] virtual std::expected<assets::AssetFile, assets::AssetError> read_file(
      std::string_view path) = 0;
  // The identity the folder's index gives the file at `path` (its size, times, device and inode), so
  // that a cached copy can later be told from a file that was replaced; none where the reader keeps
  // no index.
  [[nodiscard]] virtual std::optional<assets::FileStamp> file_stamp(std::string_view path);
};

// Reads whole files from an opened game-data folder.
class StoreFileReader final : public AssetFileReader {
 public:
  explicit StoreFileReader(std::shared_ptr<const assets::AssetStore> store);
  [[nodiscard]] std::expected<assets::AssetFile, assets::AssetError> read_file(
      std::string_view path) override;
  [[nodiscard]] std::optional<assets::FileStamp> file_stamp(std::string_view path) override;
  [[nodiscard]] const std::shared_ptr<const assets::AssetStore>& store() const noexcept { return store_; }

 private:
  std::shared_ptr<const assets::AssetStore> store_;
};

// A cached file with the identity its store's index gave it when it was read (none from a reader
// without an index).
struct CachedFile {
  assets::AssetFile file;
  std::optional<assets::FileStamp> stamp;
};

// A cached file, or the missing-file error of a path that does not exist.
using CachedRead = std::variant<CachedFile, assets::AssetError>;

// Deep copies of what the cache hands out: it always keeps its own value.
[[nodiscard]] assets::AssetError clone_asset_error(const assets::AssetError& error);
[[nodiscard]] assets::AssetFile clone_asset_file(const assets::AssetFile& file);

class PreparationReads {
 public:
  explicit PreparationReads(std::shared_ptr<AssetFileReader> reader);
  // A cache that starts with earlier reads (the desktop keeps them between preparations); the count
  // and the total are recomputed from the entries. Entries beyond the bounds are a broken invariant.
  PreparationReads(std::shared_ptr<AssetFileReader> reader, std::map<std::string, CachedRead> entries);

  // A copy of the file at `path`, read from the folder only the first time; a remembered missing
  // file gives its error again. Errors of the path rules and of the reader other than a missing file
  // are returned and not remembered.
  [[nodiscard]] std::expected<assets::AssetFile, assets::AssetError> read(std::string_view path);

  [[nodiscard]] std::size_t entry_count() const noexcept { return entries_.size(); }
  [[nodiscard]] std::uint64_t total_bytes() const noexcept { return total_bytes_; }
  [[nodiscard]] const std::map<std::string, CachedRead>& entries() const noexcept { return entries_; }
  // Hands the cached reads back (the cache is empty afterwards).
  [[nodiscard]] std::map<std::string, CachedRead> take_entries() noexcept;

 private:
  std::shared_ptr<AssetFileReader> reader_;
  std::map<std::string, CachedRead> entries_;
  std::uint64_t total_bytes_ = 0;
};

// The read operation the resource loaders call wherever they would read from the asset store.
[[nodiscard]] std::expected<assets::AssetFile, assets::AssetError> read_through_preparation_cache(
    PreparationReads& reads, std::string_view path);

}  // namespace zk::preparation_reads
