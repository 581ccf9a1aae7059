// The opened game-data folder: a bounded, case-insensitive, link-free index of every file and
// folder below a root, built once by `build_asset_index` and read-only afterwards, with the lookups
// and the native resolution that prove nothing on disk was swapped since indexing.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/text_error.h"
#include "zk/platform/file_system.h"

namespace zk::assets {

using platform::FileTime;

// What "unchanged" means for a file or folder. The device and inode pin the very object that was
// indexed, so that a file replaced by another with equal size and times is still noticed.
struct FileStamp {
  std::uint64_t length = 0;
  std::optional<FileTime> modified;  // last-write time
  std::optional<FileTime> created;   // creation time
  bool directory = false;            // a folder that is not a link
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of metadata read without following links.
[[nodiscard]] FileStamp file_stamp(const platform::FileMetadata& metadata) noexcept;

// The re-check: both recorded times present and every field equal to the fresh stamp.
[[nodiscard]] bool file_stamp_equal(const FileStamp& recorded, const FileStamp& fresh) noexcept;

// Hard bounds of the four source limits.
inline constexpr std::uint64_t kMaxAssetEntriesBound = 65536;
inline constexpr std::uint64_t kMaxAssetPathBytesBound = 16777216;
inline constexpr std::uint64_t kMaxAssetDepthBound = 32;
inline constexpr std::uint64_t kMaxAssetFileBytesBound = 67108864;

struct AssetSourceLimits {
  std::uint64_t entries = 0;
  std::uint64_t path_bytes = 0;
  std::uint64_t depth = 0;
  std::uint64_t file_bytes = 0;
  friend bool operator==(const AssetSourceLimits&, const AssetSourceLimits&) = default;
};

// The limits every store of the program is built with: 16,384 entries, 4 MiB of path bytes,
// depth 32 and 16 MiB per whole-file read.
[[nodiscard]] constexpr AssetSourceLimits standard_asset_source_limits() noexcept {
  return AssetSourceLimits{.entries = 16384, .path_bytes = 4194304, .depth = 32, .file_bytes = 16777216};
}

// InvalidLimits with the label of the first limit above its hard bound ("entries", "path bytes",
// "depth", "file bytes").
[[nodiscard]] std::expected<void, AssetError> validate_asset_source_limits(const AssetSourceLimits& limits);

struct AssetIndexEntry {
  std::string path;          // relative, "/" separators, the letter case found on disk
  std::uint64_t length = 0;  // the file's length; 0 for a folder
  FileStamp stamp;
  friend bool operator==(const AssetIndexEntry&, const AssetIndexEntry&) = default;
};

struct AssetStore {
  std::string root;  // canonical native path of the folder
  FileStamp root_stamp;
  std::map<std::string, AssetIndexEntry, std::less<>> index;  // key (lower-case path) → entry
  AssetSourceLimits limits;
  // The disk behind the store; the machine's own unless a test stands in for it.
  const platform::FileSystem* file_system = &platform::native_file_system();
};

// Walks `root` into a store, refusing links, case collisions, unsupported entries and anything past
// `limits`; every indexed path is re-checked against the disk before the store is returned.
[[nodiscard]] std::expected<AssetStore, AssetError> build_asset_index(std::string_view root,
                                                                      const AssetSourceLimits& limits);
[[nodiscard]] std::expected<AssetStore, AssetError> build_asset_index(const platform::FileSystem& file_system,
                                                                      std::string_view root,
                                                                      const AssetSourceLimits& limits);

// A failed build becomes its message text; a store passes through.
[[nodiscard]] std::expected<AssetStore, zk::base::TextError> asset_store_result_to_text(
    std::expected<AssetStore, AssetError> result);

// The entry of a path in any letter case: InvalidPath, Missing, or NotAFile for a folder.
[[nodiscard]] std::expected<std::reference_wrapper<const AssetIndexEntry>, AssetError> lookup_asset_entry(
    const AssetStore& store, std::string_view path);

// Symlink or SourceChanged (path "asset root") when the root is no longer the indexed folder.
[[nodiscard]] std::expected<void, AssetError> verify_asset_root_unchanged(const AssetStore& store);

// Metadata of a native path without following a final link; `label` names the path in errors.
[[nodiscard]] std::expected<platform::FileMetadata, AssetError> metadata_without_links(
    const platform::FileSystem& file_system, const std::string& path, std::string_view label);

// The canonical native path of an indexed relative path, after every component was re-checked.
[[nodiscard]] std::expected<std::string, AssetError> resolve_native_asset_path(const AssetStore& store,
                                                                               std::string_view path);

// An indexed file opened read-only, with the metadata of the open handle.
struct OpenAssetFile {
  platform::FileHandle handle;
  platform::FileMetadata metadata;
};

// Opens an indexed file (the path of an entry just found) without following any link on the way and
// checks the opened object against the entry's stamp.
[[nodiscard]] std::expected<OpenAssetFile, AssetError> open_indexed_asset_file(const AssetStore& store,
                                                                               std::string_view path);

// Nothing when the asset is indexed and readable; SourceChanged when an unindexed name now exists on
// disk; otherwise the lookup's error.
[[nodiscard]] std::expected<void, AssetError> locate_asset_beyond_index(const AssetStore& store,
                                                                        std::string_view path);

}  // namespace zk::assets
