// The asset index and its lookups. Every check compares a stamp recorded at indexing with a fresh
// one read without following links. Files are opened one component at a time from the root with
// links refused, and each opened folder and the file itself are matched against their entries, so a
// link or a different object swapped in after the path checks is never read.
#include "zk/assets/asset_store.h"

#include <new>
#include <vector>

#include "io_error_at.h"
#include "verified_chain.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"

namespace zk::assets {

using platform::FileHandle;
using platform::FileMetadata;
using platform::FileSystem;
using platform::IoErrorKind;
using platform::OpenTarget;

// Turns an asset path into an open, checked file or an error, given a store whose index already
// exists. lookup_asset_entry normalises the path and finds its entry; resolve_native_asset_path
// then walks the names on disk, and VerifiedChain repeats the walk with open handles. Both walks
// look up each prefix below the root in store.index by its lower-case key and demand an equal
// stamp. open_indexed_asset_file runs the two in that order. locate_asset_beyond_index adds a
// folder listing, to tell a path that is absent from one the index does not know yet.
FileStamp file_stamp(const FileMetadata& metadata) noexcept {
  // A link never counts as a directory here, even where the metadata says both, so a link put in a
  // folder's place does not carry that folder's stamp. Device and inode tell apart two objects
  // that share length and times.
  return FileStamp{.length = metadata.size,
                   .modified = metadata.modified,
                   .created = metadata.created,
                   .directory = metadata.directory && !metadata.link,
                   .device = metadata.device,
                   .inode = metadata.inode};
}

// Equality alone is not enough: a recorded stamp without a modified or created time matches
// nothing, not even an identical fresh one, because two absent times would compare equal and prove
// nothing.
bool file_stamp_equal(const FileStamp& recorded, const FileStamp& fresh) noexcept {
  return recorded.modified.has_value() && recorded.created.has_value() && recorded == fresh;
}

// Tests upper bounds only, and the bound itself is allowed: a depth equal to kMaxAssetDepthBound
// passes, one more fails. The first limit over its bound, in the order written, names the error.
std::expected<void, AssetError> validate_asset_source_limits(const AssetSourceLimits& limits) {
  if (limits.entries > kMaxAssetEntriesBound) return std::unexpected(AssetError::invalid_limits("entries"));
  if (limits.path_bytes > kMaxAssetPathBytesBound)
    return std::unexpected(AssetError::invalid_limits("path bytes"));
  if (limits.depth > kMaxAssetDepthBound) return std::unexpected(AssetError::invalid_limits("depth"));
  if (limits.file_bytes > kMaxAssetFileBytesBound)
    return std::unexpected(AssetError::invalid_limits("file bytes"));
  return {};
}

// Reads the object at `path` itself and turns a link into an error, so callers get metadata only
// for something that is not a link. `path` goes to the system, while `label` is the name handed to
// the errors.
std::expected<FileMetadata, AssetError> metadata_without_links(const FileSystem& file_system,
                                                               const std::string& path,
                                                               std::string_view label) {
  const FileMetadata metadata = ZK_TRY_WITH(file_system.metadata_without_links(path), io_error_at(label));
  if (metadata.link) return std::unexpected(AssetError::symlink(asset_path_excerpt(label)));
  return metadata;
}

// Searches by normalised key, so spellings that normalise alike reach the same entry. A folder is
// an error, since callers go on to read bytes. The result refers into store.index and is valid
// only while the store keeps that entry.
std::expected<std::reference_wrapper<const AssetIndexEntry>, AssetError> lookup_asset_entry(
    const AssetStore& store, std::string_view path) {
  AssetPath normalised = ZK_TRY(normalize_asset_path(path));
  const auto found = store.index.find(normalised.key);
  if (found == store.index.end())
    return std::unexpected(AssetError::missing(std::move(normalised.normalised)));
  if (found->second.stamp.directory) return std::unexpected(AssetError::not_a_file(found->second.path));
  return std::cref(found->second);
}

// The root is compared with root_stamp rather than with an index entry, so the walks below it have
// to call this, or check the root's handle, before their first component.
std::expected<void, AssetError> verify_asset_root_unchanged(const AssetStore& store) {
  const FileMetadata metadata = ZK_TRY(metadata_without_links(*store.file_system, store.root, "asset root"));
  if (!file_stamp_equal(store.root_stamp, file_stamp(metadata))) {
    return std::unexpected(AssetError::source_changed("asset root"));
  }
  return {};
}

namespace {

// True when `path` equals `root` or lies below it, compared component by component.
bool lies_under(std::string_view path, std::string_view root) {
  if (!path.starts_with(root)) return false;
  if (path.size() == root.size()) return true;
  // A shared beginning is not enough: with root /game, /game/a passes but /game2/a fails, because
  // the character after the root is 2. A root that ends in a slash already includes the separator.
  return root.ends_with('/') || path[root.size()] == '/';
}

}  // namespace

// Extends the native path one component at a time and stops at the first that is a link, is not
// indexed or has another stamp. For data/a.bin it tests data, then data/a.bin. An empty path skips
// the loop and yields the root's canonical path.
std::expected<std::string, AssetError> resolve_native_asset_path(const AssetStore& store,
                                                                 std::string_view path) {
  ZK_TRY(verify_asset_root_unchanged(store));
  const FileSystem& fs = *store.file_system;
  std::string native = store.root;
  std::string prefix;
  std::size_t start = 0;
  while (start <= path.size() && !path.empty()) {
    // After the last slash find gives npos, which min turns into the path's end; start then
    // becomes size + 1 and ends the loop.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view component = path.substr(start, end - start);
    native = fs.join(native, component);
    if (!prefix.empty()) prefix += '/';
    prefix += component;
    const FileMetadata metadata = ZK_TRY(metadata_without_links(fs, native, prefix));
    const auto found = store.index.find(asset_key_lower_case(prefix));
    if (found == store.index.end() || !file_stamp_equal(found->second.stamp, file_stamp(metadata))) {
      return std::unexpected(AssetError::source_changed(prefix));
    }
    start = end + 1;
  }
  // The canonical form is what the caller receives, so it is compared with the root once more.
  // This needs store.root to be in canonical form itself.
  std::string canonical = ZK_TRY_WITH(fs.canonical_path(native), io_error_at(path));
  if (!lies_under(canonical, store.root))
    return std::unexpected(AssetError::symlink(asset_path_excerpt(path)));
  return canonical;
}

// ---- The verified chain of open folders.

VerifiedChain::VerifiedChain(const AssetStore& store) : store_(store) {}

// Opens the root as the first level, with an empty prefix. The level is added only after the
// handle's stamp matches, so a failed call leaves levels_ empty and directory will try again.
std::expected<void, AssetError> VerifiedChain::open_root() {
  const FileSystem& fs = *store_.file_system;
  auto handle = fs.open_directory_without_links(store_.root);
  if (!handle) {
    if (handle.error().kind == IoErrorKind::FilesystemLoop) {
      return std::unexpected(AssetError::symlink("asset root"));
    }
    return std::unexpected(asset_io_error("asset root", handle.error()));
  }
  const FileMetadata metadata = ZK_TRY_WITH(fs.handle_metadata(*handle), io_error_at("asset root"));
  if (!file_stamp_equal(store_.root_stamp, file_stamp(metadata))) {
    return std::unexpected(AssetError::source_changed("asset root"));
  }
  levels_.push_back(Level{.prefix = {}, .handle = std::move(*handle)});
  return {};
}

// Opens `name` relative to a parent that has been checked. `prefix` is the same object's whole
// path from the root and serves the index lookup and the errors, so the two must belong together.
std::expected<FileHandle, AssetError> VerifiedChain::open_checked(const FileHandle& parent,
                                                                  std::string_view name,
                                                                  const std::string& prefix,
                                                                  OpenTarget target) {
  const FileSystem& fs = *store_.file_system;
  auto handle = fs.open_at_without_links(parent, name, target);
  if (!handle) {
    switch (handle.error().kind) {
      case IoErrorKind::FilesystemLoop:
        return std::unexpected(AssetError::symlink(asset_path_excerpt(prefix)));
      case IoErrorKind::NotADirectory: {
        // A folder refuses a link that replaced it with NotADirectory rather than a loop.
        auto metadata = fs.metadata_at_without_links(parent, name);
        if (metadata && metadata->link)
          return std::unexpected(AssetError::symlink(asset_path_excerpt(prefix)));
        // Reached when the name is no link or its metadata cannot be read: a folder was expected
        // and something else is there, which counts as a change.
        return std::unexpected(AssetError::source_changed(prefix));
      }
      case IoErrorKind::NotFound:
        return std::unexpected(AssetError::source_changed(prefix));
      default:
        return std::unexpected(asset_io_error(prefix, handle.error()));
    }
  }
  // Metadata comes from the handle just opened, not from the name, so the object that matches is
  // the object that will be read.
  const FileMetadata metadata = ZK_TRY_WITH(fs.handle_metadata(*handle), io_error_at(prefix));
  // The stamp only tells directories from everything else, so a file must also be reported as
  // regular.
  const bool kind_matches = target == OpenTarget::Directory ? metadata.directory : metadata.regular;
  const auto found = store_.index.find(asset_key_lower_case(prefix));
  if (!kind_matches || found == store_.index.end() ||
      !file_stamp_equal(found->second.stamp, file_stamp(metadata))) {
    return std::unexpected(AssetError::source_changed(prefix));
  }
  // Set only after the checks have passed. open_file copies it right after its own call, before
  // another open can replace it.
  last_metadata_ = metadata;
  return std::move(*handle);
}

// Reuses the levels shared with the previous request: after data/level/art, a request for
// data/water drops two levels, keeps data and opens only water. If an open fails midway, the
// levels already checked stay. The reference points into levels_, so it must not be kept across
// another call.
std::expected<std::reference_wrapper<const FileHandle>, AssetError> VerifiedChain::directory(
    std::string_view prefix) {
  if (levels_.empty()) ZK_TRY(open_root());
  // Keep the open folders that lead to `prefix`; the root always does.
  while (levels_.size() > 1) {
    const std::string& top = levels_.back().prefix;
    // The slash test keeps data/wat from passing as a parent of data/water.
    if (prefix == top || (prefix.starts_with(top) && prefix.size() > top.size() && prefix[top.size()] == '/'))
      break;
    levels_.pop_back();
  }
  // Adds one level per round. With data on top and data/level/art wanted, start is 5 and end is
  // 10, so data/level comes next.
  while (levels_.back().prefix.size() < prefix.size()) {
    const std::string& top = levels_.back().prefix;
    const std::size_t start = top.empty() ? 0 : top.size() + 1;
    const std::size_t end = std::min(prefix.find('/', start), prefix.size());
    std::string next(prefix.substr(0, end));
    FileHandle handle = ZK_TRY(
        open_checked(levels_.back().handle, prefix.substr(start, end - start), next, OpenTarget::Directory));
    levels_.push_back(Level{.prefix = std::move(next), .handle = std::move(handle)});
  }
  return std::cref(levels_.back().handle);
}

// A name without a slash gets the empty parent, which is the root. `folder` refers into levels_
// and stays valid because open_checked does not touch that vector.
std::expected<OpenAssetFile, AssetError> VerifiedChain::open_file(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view parent =
      slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const FileHandle& folder = ZK_TRY(directory(parent)).get();
  FileHandle handle = ZK_TRY(open_checked(folder, name, std::string(path), OpenTarget::File));
  return OpenAssetFile{.handle = std::move(handle), .metadata = last_metadata_};
}

// `path` must already be indexed; a missing one breaks the precondition and is not returned as an
// error. The chain lives only for this call, and the file handle is moved out of it.
std::expected<OpenAssetFile, AssetError> open_indexed_asset_file(const AssetStore& store,
                                                                 std::string_view path) {
  ZK_CHECK(store.index.contains(asset_key_lower_case(path)),
           "An unindexed path was opened as an indexed file.");
  ZK_TRY(resolve_native_asset_path(store, path));
  VerifiedChain chain(store);
  return chain.open_file(path);
}

// ---- Availability beyond the index.

std::expected<void, AssetError> locate_asset_beyond_index(const AssetStore& store, std::string_view path) {
  // An indexed path is settled by opening it; the handle is dropped, since only success matters.
  auto entry = lookup_asset_entry(store, path);
  if (entry) {
    ZK_TRY(open_indexed_asset_file(store, entry->get().path));
    return {};
  }
  // Only a missing entry justifies looking at the disk. A path that cannot be normalised or that
  // names a folder is reported as it is.
  if (entry.error().cause != AssetError::Cause::Missing) return std::unexpected(std::move(entry.error()));
  AssetError missing = std::move(entry.error());
  ZK_TRY(verify_asset_root_unchanged(store));

  const std::string& normalised = missing.path;
  std::string parent_native = store.root;
  std::size_t wanted_start = 0;
  // Climbs to the nearest indexed ancestor. For data/new/x.bin with only data indexed, data/new is
  // tried at slash 8 and data at slash 4, so wanted_start becomes 5. With no indexed ancestor the
  // root is listed.
  for (std::size_t slash = normalised.rfind('/'); slash != std::string::npos && slash > 0;
       slash = normalised.rfind('/', slash - 1)) {
    const auto found = store.index.find(asset_key_lower_case(std::string_view(normalised).substr(0, slash)));
    if (found != store.index.end()) {
      parent_native = ZK_TRY(resolve_native_asset_path(store, found->second.path));
      wanted_start = slash + 1;
      break;
    }
  }
  const std::string_view rest = std::string_view(normalised).substr(wanted_start);
  // Only the first component below that ancestor is sought, new in the example, because nothing
  // deeper can exist without it.
  const std::string wanted_key = asset_key_lower_case(rest.substr(0, rest.find('/')));

  const std::string excerpt = asset_path_excerpt(normalised);
  const auto listing = ZK_TRY_WITH(store.file_system->list_directory(parent_native), io_error_at(normalised));
  for (std::uint64_t examined = 0;; ++examined) {
    const std::optional<std::string> name = ZK_TRY_WITH(listing->next(), io_error_at(normalised));
    if (!name) break;
    // Tested after the end check, so a folder with exactly limits.entries names passes and one
    // more name fails.
    if (examined == store.limits.entries) {
      return std::unexpected(AssetError::index_limit("cached missing asset parent", excerpt));
    }
    if (!zk::base::is_utf8(*name)) continue;
    // The disk holds a name that the index lacks, so the index is out of date and the answer is a
    // change, not a missing file.
    if (asset_key_lower_case(*name) == wanted_key)
      return std::unexpected(AssetError::source_changed(excerpt));
  }
  return std::unexpected(std::move(missing));
}

}  // namespace zk::assets
