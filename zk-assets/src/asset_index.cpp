// Building the asset index: the limits are checked before the disk is touched, the root is read
// without following links, and the walk refuses links, undecodable or ambiguous names and anything
// past a limit before it stores an entry. A final pass re-checks every indexed path against the
// disk, so no store is handed out for a folder that changed while it was walked.
#include <new>
#include <vector>

#include "verified_chain.h"
#include "zk/assets/asset_store.h"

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
      if (auto listed = list_folder(folder, pending); !listed) return listed;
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
      auto folder = chain.directory(parent);
      if (!folder) return std::unexpected(std::move(folder.error()));
      const std::string_view name = slash == std::string::npos
                                        ? std::string_view(entry.path)
                                        : std::string_view(entry.path).substr(slash + 1);
      auto metadata = fs.metadata_at_without_links(folder->get(), name);
      if (!metadata) return std::unexpected(asset_io_error(entry.path, metadata.error()));
      if (metadata->link) return std::unexpected(AssetError::symlink(asset_path_excerpt(entry.path)));
      if (!file_stamp_equal(entry.stamp, file_stamp(*metadata))) {
        return std::unexpected(AssetError::source_changed(entry.path));
      }
    }
    return {};
  }

 private:
  std::expected<void, AssetError> list_folder(const PendingFolder& folder,
                                              std::vector<PendingFolder>& pending) {
    const FileSystem& fs = *store_.file_system;
    auto handle = chain_.directory(folder.path);
    if (!handle) return std::unexpected(std::move(handle.error()));
    auto listing = fs.list_directory(handle->get());
    if (!listing) return std::unexpected(asset_io_error(folder.path, listing.error()));
    const std::uint64_t level = folder.level + 1;
    for (;;) {
      auto next = (*listing)->next();
      if (!next) return std::unexpected(asset_io_error(folder.path, next.error()));
      if (!next->has_value()) return {};
      const std::string& name = **next;
      if (!valid_utf8(name)) {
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
      auto normalised = normalize_asset_path(relative);
      if (!normalised) return std::unexpected(std::move(normalised.error()));
      if (store_.index.size() >= store_.limits.entries) {
        return std::unexpected(AssetError::index_limit("entry count", relative));
      }
      path_bytes_ += relative.size();
      if (path_bytes_ > store_.limits.path_bytes) {
        return std::unexpected(AssetError::index_limit("path bytes", relative));
      }
      // One search serves both the collision test and the insertion below.
      const auto place = store_.index.lower_bound(normalised->key);
      if (place != store_.index.end() && place->first == normalised->key) {
        const std::string& other = place->second.path;
        return std::unexpected(other < relative ? AssetError::case_collision(other, relative)
                                                : AssetError::case_collision(relative, other));
      }
      auto metadata = fs.metadata_at_without_links(handle->get(), name);
      if (!metadata) return std::unexpected(asset_io_error(relative, metadata.error()));
      if (metadata->link) return std::unexpected(AssetError::symlink(asset_path_excerpt(relative)));
      if (!metadata->directory && !metadata->regular) {
        return std::unexpected(AssetError::unsupported_entry(relative));
      }
      if (metadata->directory) {
        try {
          pending.push_back(PendingFolder{.path = relative, .level = level});
        } catch (const std::bad_alloc&) {
          return std::unexpected(AssetError::allocation_failed());
        }
      }
      const std::uint64_t length = metadata->directory ? 0 : metadata->size;
      store_.index.emplace_hint(
          place, std::move(normalised->key),
          AssetIndexEntry{.path = std::move(relative), .length = length, .stamp = file_stamp(*metadata)});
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
  if (auto valid = validate_asset_source_limits(limits); !valid)
    return std::unexpected(std::move(valid.error()));
  const std::string given(root);
  const std::string given_label = lossy_path_excerpt(given);
  auto metadata = metadata_without_links(file_system, given, given_label);
  if (!metadata) return std::unexpected(std::move(metadata.error()));
  if (!metadata->directory) return std::unexpected(AssetError::not_a_directory(given_label));

  auto canonical = file_system.canonical_path(given);
  if (!canonical) return std::unexpected(asset_io_error(given_label, canonical.error()));
  const std::string canonical_label = lossy_path_excerpt(*canonical);
  auto canonical_metadata = metadata_without_links(file_system, *canonical, canonical_label);
  if (!canonical_metadata) return std::unexpected(std::move(canonical_metadata.error()));
  if (!same_folder(*metadata, *canonical_metadata))
    return std::unexpected(AssetError::source_changed(given_label));

  AssetStore store;
  store.root = std::move(*canonical);
  store.root_stamp = file_stamp(*canonical_metadata);
  store.limits = limits;
  store.file_system = &file_system;
  {
    IndexBuilder builder(store);
    if (auto walked = builder.walk(); !walked) return std::unexpected(std::move(walked.error()));
    if (auto root_check = verify_asset_root_unchanged(store); !root_check) {
      return std::unexpected(std::move(root_check.error()));
    }
    if (auto checked = builder.final_pass(); !checked) return std::unexpected(std::move(checked.error()));
  }
  return store;
}

std::expected<AssetStore, std::string> asset_store_result_to_text(
    std::expected<AssetStore, AssetError> result) {
  if (!result) return std::unexpected(result.error().message());
  return std::move(*result);
}

}  // namespace zk::assets
