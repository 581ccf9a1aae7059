// Building the asset index: the limits are checked before the disk is touched, the root is read
// without following links, and the walk refuses links, undecodable or ambiguous names and anything
// past a limit before it stores an entry. A final pass re-checks every indexed path against the
// disk, so no store is handed out for a folder that changed while it was walked.
#include <new>
#include <vector>

#include "io_error_at.h"
#include "verified_chain.h"
#include "zk/assets/asset_store.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"

namespace zk::assets {

using platform::FileMetadata;
using platform::FileSystem;

namespace {

struct PendingFolder {
  std::string path;  // relative; empty for the root
  std::uint64_t level = 0;
};

// The metadata of the root as the user named it and of its canonical form must describe the same
// folder.
bool same_folder(const FileMetadata& given, const FileMetadata& canonical) {
  return canonical.directory && given.size == canonical.size && given.modified == canonical.modified &&
         given.created == canonical.created && given.device == canonical.device &&
         given.inode == canonical.inode;
}

class IndexBuilder {
 public:
  explicit IndexBuilder(AssetStore& store) : store_(store), chain_(store) {}

  std::expected<void, AssetError> walk() {
    std::vector<PendingFolder> pending;
    pending.push_back(PendingFolder{});
    while (!pending.empty()) {
      PendingFolder folder = std::move(pending.back());
      pending.pop_back();
      ZK_TRY(list_folder(folder, pending));
    }
    return {};
  }

  // Every entry in key order: its folder chain opened and checked, then the entry itself read
  // without following links and matched against its stamp. A folder's key sorts before the keys
  // below it, so each folder is checked before anything inside it is.
  std::expected<void, AssetError> final_pass() {
    VerifiedChain chain(store_);
    const FileSystem& fs = *store_.file_system;
    for (const auto& [key, entry] : store_.index) {
      const std::size_t slash = entry.path.rfind('/');
      const std::string_view parent =
          slash == std::string::npos ? std::string_view{} : std::string_view(entry.path).substr(0, slash);
      const platform::FileHandle& folder = ZK_TRY(chain.directory(parent)).get();
      const std::string_view name = slash == std::string::npos
                                        ? std::string_view(entry.path)
                                        : std::string_view(entry.path).substr(slash + 1);
      const FileMetadata metadata =
          ZK_TRY_WITH(fs.metadata_at_without_links(folder, name), io_error_at(entry.path));
      if (metadata.link) return std::unexpected(AssetError::symlink(asset_path_excerpt(entry.path)));
      if (!file_stamp_equal(entry.stamp, file_stamp(metadata))) {
        return std::unexpected(AssetError::source_changed(entry.path));
      }
    }
    return {};
  }

 private:
  std::expected<void, AssetError> list_folder(const PendingFolder& folder,
                                              std::vector<PendingFolder>& pending) {
    const FileSystem& fs = *store_.file_system;
    const platform::FileHandle& handle = ZK_TRY(chain_.directory(folder.path)).get();
    const auto listing = ZK_TRY_WITH(fs.list_directory(handle), io_error_at(folder.path));
    const std::uint64_t level = folder.level + 1;
    for (;;) {
      const std::optional<std::string> next = ZK_TRY_WITH(listing->next(), io_error_at(folder.path));
      if (!next) return {};
      const std::string& name = *next;
      if (!zk::base::is_utf8(name)) {
        return std::unexpected(AssetError::unsupported_entry(lossy_path_excerpt(folder.path + "/" + name)));
      }
      if (name.find('\\') != std::string::npos) {
        return std::unexpected(AssetError::unsupported_entry(asset_path_excerpt(name)));
      }
      std::string relative = folder.path.empty() ? name : folder.path + "/" + name;
      // The depth is tested before the path rules so that an entry below the deepest allowed folder
      // is reported as a depth limit even when its path has more components than a path may have.
      if (level > store_.limits.depth)
        return std::unexpected(AssetError::index_limit("directory depth", relative));
      AssetPath normalised = ZK_TRY(normalize_asset_path(relative));
      if (store_.index.size() >= store_.limits.entries) {
        return std::unexpected(AssetError::index_limit("entry count", relative));
      }
      path_bytes_ += relative.size();
      if (path_bytes_ > store_.limits.path_bytes) {
        return std::unexpected(AssetError::index_limit("path bytes", relative));
      }
      // One search serves both the collision test and the insertion below.
      const auto place = store_.index.lower_bound(normalised.key);
      if (place != store_.index.end() && place->first == normalised.key) {
        const std::string& other = place->second.path;
        return std::unexpected(other < relative ? AssetError::case_collision(other, relative)
                                                : AssetError::case_collision(relative, other));
      }
      const FileMetadata metadata =
          ZK_TRY_WITH(fs.metadata_at_without_links(handle, name), io_error_at(relative));
      if (metadata.link) return std::unexpected(AssetError::symlink(asset_path_excerpt(relative)));
      if (!metadata.directory && !metadata.regular) {
        return std::unexpected(AssetError::unsupported_entry(relative));
      }
      if (metadata.directory) {
        try {
          pending.push_back(PendingFolder{.path = relative, .level = level});
        } catch (const std::bad_alloc&) {
          return std::unexpected(AssetError::allocation_failed());
        }
      }
      const std::uint64_t length = metadata.directory ? 0 : metadata.size;
      store_.index.emplace_hint(
          place, std::move(normalised.key),
          AssetIndexEntry{.path = std::move(relative), .length = length, .stamp = file_stamp(metadata)});
    }
  }

  AssetStore& store_;
  VerifiedChain chain_;
  std::uint64_t path_bytes_ = 0;
};

}  // namespace

std::expected<AssetStore, AssetError> build_asset_index(std::string_view root,
                                                        const AssetSourceLimits& limits) {
  return build_asset_index(platform::native_file_system(), root, limits);
}

std::expected<AssetStore, AssetError> build_asset_index(const FileSystem& file_system, std::string_view root,
                                                        const AssetSourceLimits& limits) {
  ZK_TRY(validate_asset_source_limits(limits));
  const std::string given(root);
  const std::string given_label = lossy_path_excerpt(given);
  const FileMetadata metadata = ZK_TRY(metadata_without_links(file_system, given, given_label));
  if (!metadata.directory) return std::unexpected(AssetError::not_a_directory(given_label));

  std::string canonical = ZK_TRY_WITH(file_system.canonical_path(given), io_error_at(given_label));
  const std::string canonical_label = lossy_path_excerpt(canonical);
  const FileMetadata canonical_metadata =
      ZK_TRY(metadata_without_links(file_system, canonical, canonical_label));
  if (!same_folder(metadata, canonical_metadata))
    return std::unexpected(AssetError::source_changed(given_label));

  AssetStore store;
  store.root = std::move(canonical);
  store.root_stamp = file_stamp(canonical_metadata);
  store.limits = limits;
  store.file_system = &file_system;
  {
    IndexBuilder builder(store);
    ZK_TRY(builder.walk());
    ZK_TRY(verify_asset_root_unchanged(store));
    ZK_TRY(builder.final_pass());
  }
  return store;
}

std::expected<AssetStore, zk::base::TextError> asset_store_result_to_text(
    std::expected<AssetStore, AssetError> result) {
  if (!result) return std::unexpected(zk::base::TextError(result.error().message()));
  return std::move(*result);
}

}  // namespace zk::assets
