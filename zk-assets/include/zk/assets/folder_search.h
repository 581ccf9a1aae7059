// Lazy searches over a store's index for the folders that hold a given file: the water folders
// (those holding a water.dir file) and the folders holding a file of any wanted name. Each is a
// step over a bounded iteration in the index's key order; the bound limits the folders yielded,
// however many entries are passed over on the way.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"

namespace zk::assets {

// The water folders a terrain page lists, and the folders with a wanted file.
inline constexpr std::uint32_t kWaterFolderBound = 32;
inline constexpr std::uint32_t kFolderWithFileBound = 64;

struct AssetFolderIteration {
  using Index = std::map<std::string, AssetIndexEntry, std::less<>>;
  Index::const_iterator at;
  Index::const_iterator end;
  // Folders still to be yielded.
  std::uint32_t remaining = 0;
  // The wanted file name of a search for a file; empty for the water folders.
  AssetPath wanted;
};

// The iteration of the water folders over the whole index.
[[nodiscard]] AssetFolderIteration water_folder_iteration(const AssetStore& store,
                                                          std::uint32_t bound = kWaterFolderBound);
// The iteration of the folders holding `file_name`; InvalidPath when the name fails normalisation.
[[nodiscard]] std::expected<AssetFolderIteration, AssetError> folder_with_file_iteration(
    const AssetStore& store, std::string_view file_name, std::uint32_t bound = kFolderWithFileBound);

// The folder part of the next water.dir file's on-disk path, in its on-disk letter case.
[[nodiscard]] std::optional<std::string> next_water_folder(AssetFolderIteration& iteration);
// The next folder holding the wanted file, normalised.
[[nodiscard]] std::optional<AssetPath> next_folder_with_file(AssetFolderIteration& iteration);

}  // namespace zk::assets
