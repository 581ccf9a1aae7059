// The folder listings over the asset index.

#include "zk/terrain_editor/terrain_themes.h"

#include <algorithm>
#include <expected>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/assets/folder_search.h"
#include "zk/base/ascii.h"

namespace zk::terrain_editor {

// A null store and a refused iteration both end in the empty list, so callers see them exactly as
// they see no match.
std::vector<std::string> list_folders_with_file(const assets::AssetStore* store, std::string_view file_name) {
  std::vector<std::string> folders;
  if (store == nullptr) return folders;
  std::expected<assets::AssetFolderIteration, assets::AssetError> iteration =
      assets::folder_with_file_iteration(*store, file_name, kMaxListedFolders);
  if (!iteration) return folders;
  std::vector<assets::AssetPath> found;
  while (std::optional<assets::AssetPath> folder = assets::next_folder_with_file(*iteration))
    found.push_back(std::move(*folder));
  // `unique` drops only neighbours, so the sort by the same key has to come first: keys b, a, b
  // become a, b, b and then a, b. It also gives the returned list its order.
  std::ranges::sort(found, {}, &assets::AssetPath::key);
  const auto repeated = std::ranges::unique(found, {}, &assets::AssetPath::key);
  found.erase(repeated.begin(), repeated.end());
  folders.reserve(found.size());
  for (assets::AssetPath& folder : found) folders.push_back(std::move(folder.normalised));
  return folders;
}

// A replaced invalid sequence is never '-', so the first byte decides.
bool is_hidden_name(std::span<const std::uint8_t> name) noexcept {
  return !name.empty() && name.front() == '-';
}

bool is_hidden_name(std::string_view name) noexcept {
  return !name.empty() && name.front() == '-';
}

std::vector<std::string> list_terrain_themes(const assets::AssetStore* store, bool additional_themes_shown) {
  std::vector<std::string> themes = list_folders_with_file(store, kThemeArchiveName);
  if (additional_themes_shown) return themes;
  // Only the last path component counts: "Data/Level/-Old" is dropped, while "Data/-Old/Art"
  // stays. A name without a slash is tested whole.
  std::erase_if(themes, [](const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    const std::string_view last =
        slash == std::string::npos ? std::string_view(folder) : std::string_view(folder).substr(slash + 1);
    return is_hidden_name(last);
  });
  return themes;
}

std::vector<std::string> list_water_folders(const assets::AssetStore* store) {
  return list_folders_with_file(store, kWaterArchiveName);
}

// Returns true only when `folder` was replaced. An empty list leaves it as it is, and a match that
// differs only in ASCII case keeps the caller's spelling.
bool start_on_listed_folder(std::string& folder, const std::vector<std::string>& listed) {
  if (listed.empty()) return false;
  const auto same = [&folder](const std::string& other) {
    return base::ascii_equal_ignoring_case(folder, other);
  };
  if (std::ranges::any_of(listed, same)) return false;
  folder = listed.front();
  return true;
}

// The theme is matched against the filtered list, so a theme starting with '-' gives way to the
// first visible one unless additional themes are shown. With a null store both lists are empty and
// both names stay.
void start_on_listed_folders(std::string& theme, std::string& water, const assets::AssetStore* store,
                             bool additional_themes_shown) {
  (void)start_on_listed_folder(theme, list_terrain_themes(store, additional_themes_shown));
  (void)start_on_listed_folder(water, list_water_folders(store));
}

}  // namespace zk::terrain_editor
