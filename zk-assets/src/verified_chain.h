// The chain of open folders from the root to the folder being read. Each folder is opened relative
// to its parent with links refused and matched against its index entry, so that what is read is the
// very object that was indexed, whatever happens to the paths meanwhile.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_store.h"

namespace zk::assets {

class VerifiedChain {
 public:
  explicit VerifiedChain(const AssetStore& store);

  // The open folder at the relative path `prefix` ("" is the root), reusing the folders already
  // open on the way. Errors name the prefix at which the difference was found.
  [[nodiscard]] std::expected<std::reference_wrapper<const platform::FileHandle>, AssetError> directory(
      std::string_view prefix);

  // The indexed file at `path`, opened read-only and checked against its entry.
  [[nodiscard]] std::expected<OpenAssetFile, AssetError> open_file(std::string_view path);

 private:
  struct Level {
    std::string prefix;
    platform::FileHandle handle;
  };

  std::expected<void, AssetError> open_root();
  std::expected<platform::FileHandle, AssetError> open_checked(const platform::FileHandle& parent,
                                                               std::string_view name,
                                                               const std::string& prefix,
                                                               platform::OpenTarget target);

  const AssetStore& store_;
  std::vector<Level> levels_;
  platform::FileMetadata last_metadata_;
};

}  // namespace zk::assets
