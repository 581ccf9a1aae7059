// The folder searches. Both pass over folders and top-level files; the water search compares the
// last component with "water.dir" byte by byte with only ASCII letters folded, while the search for
// a file compares the normalised keys that the store's own lookups use.
#include "zk/assets/folder_search.h"

#include <algorithm>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/ascii.h"

namespace zk::assets {

namespace {

constexpr std::string_view kWaterArchive = "water.dir";

[[nodiscard]] bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a file name can have the wanted key. An ASCII name's key is its ASCII lower case, so a
// name that differs there cannot match and is passed over without the full normalisation, which
// is then run only on the few names that may match.
[[nodiscard]] bool may_match(std::string_view name, std::string_view wanted_key) {
  if (!is_ascii(name)) return true;
  if (name.size() != wanted_key.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (base::ascii_lower(name[i]) != wanted_key[i]) return false;
  return true;
}

}  // namespace

AssetFolderIteration water_folder_iteration(const AssetStore& store, std::uint32_t bound) {
  return AssetFolderIteration{store.index.begin(), store.index.end(), bound, {}};
}

std::expected<AssetFolderIteration, AssetError> folder_with_file_iteration(const AssetStore& store,
                                                                           std::string_view file_name,
                                                                           std::uint32_t bound) {
  std::expected<AssetPath, AssetError> wanted = normalize_asset_path(file_name);
  if (!wanted) return std::unexpected(wanted.error());
  return AssetFolderIteration{store.index.begin(), store.index.end(), bound, std::move(*wanted)};
}

std::optional<std::string> next_water_folder(AssetFolderIteration& iteration) {
  if (iteration.remaining == 0) return std::nullopt;
  --iteration.remaining;
  for (; iteration.at != iteration.end; ++iteration.at) {
    const AssetIndexEntry& entry = iteration.at->second;
    if (entry.stamp.directory) continue;
    const std::size_t slash = entry.path.rfind('/');
    if (slash == std::string::npos) continue;
    if (!base::ascii_equal_ignoring_case(std::string_view(entry.path).substr(slash + 1), kWaterArchive))
      continue;
    std::string folder = entry.path.substr(0, slash);
    ++iteration.at;
    return folder;
  }
  return std::nullopt;
}

std::optional<AssetPath> next_folder_with_file(AssetFolderIteration& iteration) {
  if (iteration.remaining == 0) return std::nullopt;
  --iteration.remaining;
  for (; iteration.at != iteration.end; ++iteration.at) {
    const AssetIndexEntry& entry = iteration.at->second;
    if (entry.stamp.directory) continue;
    const std::size_t slash = entry.path.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string_view path(entry.path);
    if (!may_match(path.substr(slash + 1), iteration.wanted.key)) continue;
    const std::expected<AssetPath, AssetError> name = normalize_asset_path(path.substr(slash + 1));
    if (!name || name->key != iteration.wanted.key) continue;
    std::expected<AssetPath, AssetError> folder = normalize_asset_path(path.substr(0, slash));
    if (!folder) continue;
    ++iteration.at;
    return std::move(*folder);
  }
  return std::nullopt;
}

}  // namespace zk::assets
